#pragma once
// The options bar's drawing pieces: the wrapping row and the labelled fields
// placed on it, shared by the bar's files.
#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/panels/options.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"

namespace app::panels {

// The least height of a line of the bar.
inline constexpr float BAR_ROW = 26;
// Square icon buttons of the bar.
inline constexpr float BAR_ICON = 32;
// Width of the bar's number fields.
inline constexpr float BAR_FIELD_W = 76;
// Space between items of a line.
inline constexpr float BAR_GAP = 6;

// The modifier keys as the bar's texts name them.
inline constexpr std::string_view MOD_ALT = "Alt", MOD_COMMAND = "Ctrl";

// The wrapping row in the toolkit's window: every item is centred on its
// line; lines are `height` high.
class BarRow {
 public:
  explicit BarRow(float height);
  // Keeps the next items, `width` wide in all, on one line.
  float keep(float width);
  // Puts the cursor for an item of that size; `finish_item` moves past it.
  void place(ImVec2 size);
  void finish_item();
  void space(float width);
  float available() const { return flow_.right - flow_.x; }
  // Moves the window's cursor below the last line.
  void end();

 private:
  Flow flow_;
  float top_ = 0, height_ = 0;
};

// The response of the toolkit's last item.
ui::widgets::Response last_item();

// A faint label before a field, and the same with hover text.
ui::widgets::Response bar_label(BarRow& row, std::string_view text);
ui::widgets::Response bar_label(BarRow& row, std::string_view text, std::string_view tip);
// Text in a colour at the small size, as a label.
ui::widgets::Response bar_text(BarRow& row, std::string_view text, ui::theme::Rgba colour);
void bar_vsep(BarRow& row);

// Labelled fields: the label, then the field named `name`. True when changed.
bool length_field(BarRow& row, std::string_view label, std::string_view name, double& mm, double lo, double hi,
                  double speed, bool inches, std::string_view tip = {});
bool value_field(BarRow& row, std::string_view label, std::string_view name, double& v, double lo, double hi,
                 std::string_view suffix, double speed, int decimals, std::string_view tip = {});
bool count_field(BarRow& row, std::string_view label, std::string_view name, std::uint8_t& v, std::uint8_t lo,
                 std::uint8_t hi, double speed, std::string_view tip = {});
ui::widgets::Response icon_button(BarRow& row, std::string_view glyph, std::string_view tip, bool selected);
bool text_button(BarRow& row, std::string_view caption, std::string_view tip);

// A segmented control on the row; the picked value.
template <class T>
std::optional<T> bar_segmented(BarRow& row, std::string_view name, std::optional<T> current,
                               const std::vector<ui::widgets::Choice<T>>& table) {
  const ui::widgets::ChoiceLists lists = ui::widgets::choice_lists(current, table);
  const float natural = ui::widgets::track_width(lists.labels, ui::widgets::SEGMENT_PAD_COMPACT);
  row.keep(natural);
  row.place(ImVec2(natural, ImGui::GetFrameHeight()));
  const auto picked = ui::widgets::segmented_index(name, lists.labels, lists.tooltips, lists.selected);
  row.finish_item();
  if (!picked) return std::nullopt;
  return table[*picked].value;
}

// The fields of the tools and the groups shared by several.
void area_style_picker(App& a, BarRow& row);
void snap_group(App& a, BarRow& row);
void select_fields(App& a, BarRow& row, bool inches);
void direction_fields(App& a, BarRow& row);
void measure_fields(App& a, BarRow& row, bool inches);
void point_fields(App& a, BarRow& row, bool inches);
void stitch_fields(App& a, BarRow& row, bool inches);

}  // namespace app::panels
