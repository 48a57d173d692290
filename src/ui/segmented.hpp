#pragma once
// Segmented controls (a rounded track of choices that turns into a dropdown when
// too narrow) and the choice rows built on them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/widgets.hpp"

namespace ui::widgets {

// Natural padding per segment; the compact padding when that does not fit.
inline constexpr float SEGMENT_PAD = 20, SEGMENT_PAD_COMPACT = 10;
// A compact track this much wider than the room still shows as a track.
inline constexpr float SEGMENT_FIT_TOLERANCE = 0.5f;
inline constexpr float DROPDOWN_MAX_WIDTH = 220;
inline constexpr std::string_view MIXED = "Mixed";

struct TrackResult {
  std::optional<std::size_t> clicked;
  Response response;
};

// Paints and drives a track; tooltips may be fewer than labels.
TrackResult segment_track(std::string_view id_text, const std::vector<std::string>& labels,
                          const std::vector<std::string>& names, const std::vector<std::string>& tooltips,
                          std::optional<std::size_t> selected);

// Width of labels measured for segments: sum of (label width + padding) + 4.
float track_width(const std::vector<std::string>& labels, float padding);
// True when a compact track fits the room (with the half-pixel tolerance).
bool track_fits(float compact_width, float available);

// The track-or-dropdown core shared by every value type: returns the picked index.
std::optional<std::size_t> segmented_index(std::string_view name, const std::vector<std::string>& labels,
                                           const std::vector<std::string>& tooltips,
                                           std::optional<std::size_t> selected);

template <class T>
struct Choice {
  T value;
  std::string label;
  std::string tooltip;
};

// A choice table as the labels, tooltips and selected index the controls draw.
struct ChoiceLists {
  std::vector<std::string> labels;
  std::vector<std::string> tooltips;
  std::optional<std::size_t> selected;  // the first entry equal to the current value
};

template <class T>
ChoiceLists choice_lists(std::optional<T> current, const std::vector<Choice<T>>& table) {
  ChoiceLists out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    out.labels.push_back(table[i].label);
    out.tooltips.push_back(table[i].tooltip);
    if (!out.selected && current && table[i].value == *current) out.selected = i;
  }
  return out;
}

// A value that may be mixed (none); returns the value picked this frame.
template <class T>
std::optional<T> segmented_of(std::string_view name, std::optional<T> current, const std::vector<Choice<T>>& table) {
  const ChoiceLists lists = choice_lists(current, table);
  const auto picked = segmented_index(name, lists.labels, lists.tooltips, lists.selected);
  if (!picked) return std::nullopt;
  return table[*picked].value;
}

template <class T>
std::vector<Choice<T>> plain_choices(const std::vector<std::pair<T, std::string>>& table) {
  std::vector<Choice<T>> out;
  for (const auto& [v, label] : table) out.push_back({v, label, {}});
  return out;
}

// One value edited in place; true when a different value was picked.
template <class T>
bool segmented(std::string_view name, T& value, const std::vector<std::pair<T, std::string>>& table) {
  const auto picked = segmented_of<T>(name, value, plain_choices(table));
  if (!picked || *picked == value) return false;
  value = *picked;
  return true;
}

// Choice rows.
enum class ChoiceLayout { Row, Stacked };
// Label column of a row: min(0.42 x available, 112).
float label_column(float available);
// Stacked when the track fits alone but not beside the label.
ChoiceLayout choice_layout(float track_width, float available);

// Lays out the row label and a segmented control; returns the picked index.
std::optional<std::size_t> choice_index(std::string_view label, const std::vector<std::string>& labels,
                                        const std::vector<std::string>& tooltips,
                                        std::optional<std::size_t> selected);

template <class T>
std::optional<T> choice_of(std::string_view label, std::optional<T> current, const std::vector<Choice<T>>& table) {
  const ChoiceLists lists = choice_lists(current, table);
  const auto picked = choice_index(label, lists.labels, lists.tooltips, lists.selected);
  if (!picked) return std::nullopt;
  return table[*picked].value;
}

template <class T>
bool choice(std::string_view label, T& value, const std::vector<std::pair<T, std::string>>& table) {
  const auto picked = choice_of<T>(label, value, plain_choices(table));
  if (!picked || *picked == value) return false;
  value = *picked;
  return true;
}

// A label over a row of caller-drawn choices.
void begin_choices(std::string_view label);
void end_choices();
template <class F>
auto choices(std::string_view label, F&& content) {
  begin_choices(label);
  if constexpr (std::is_void_v<decltype(content())>) {
    content();
    end_choices();
  } else {
    auto result = content();
    end_choices();
    return result;
  }
}

}  // namespace ui::widgets
