#pragma once
// Small drawing helpers shared by the properties panel's files.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/editors.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace app::properties {

// Point sizes of the panel's texts.
inline constexpr float NOTE_PT = 11, BODY_PT = 13;

// The pattern with each "{}" replaced by the next argument, in order.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args);
// A whole number as text.
std::string num(std::uint64_t n);

// A wrapping text in a colour and size, reported as a label.
void note(std::string_view text, ui::theme::Rgba colour, float size = NOTE_PT);
// The faint wrapping note.
void faint_note(std::string_view text);
// The row label of a labelled row; the content follows on the same line.
void row_caption(std::string_view label);
// Starts the next item on the same line when `width` still fits, else on a new line.
void wrap_next(float width, bool first);
// A small push button registered by its caption, with optional hover text
// (shown also while disabled); true when clicked.
bool small_button(std::string_view caption, bool enabled = true, std::string_view tooltip = {});
// The width a small button of the caption takes.
float small_button_width(std::string_view caption);

// A dropdown `width` wide whose closed text `shown` is painted, never read as a
// label, named `name` with `shown` as its value; true while its list is open
// (then end it with ImGui::EndCombo).
bool begin_menu(const char* id, std::string_view name, std::string_view shown, float width);
// One line of a menu of user text: the text is painted, never read as a label.
bool menu_entry(std::string_view text, bool marked);

// Width of the whole-number fields.
inline constexpr float COUNT_FIELD_W = 90;

// A whole-number field in a labelled row over an integer value, its text
// followed by `suffix`; true when the value changed.
template <class T>
bool count_row(std::string_view label, T& value, ui::widgets::Range range, double speed, std::string_view tooltip,
               std::string_view suffix = {}, float width = COUNT_FIELD_W) {
  row_caption(label);
  double v = static_cast<double>(value);
  ImGui::PushID(label.data(), label.data() + label.size());
  ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, width));
  const ui::widgets::Response r = ui::widgets::value(v, range, suffix, speed, 0);
  ImGui::PopID();
  ui::widgets::name_value(r, label, v);
  ui::widgets::hover_text(r, tooltip);
  const T next = static_cast<T>(std::clamp(std::round(v), range.low, range.high));
  if (next == value) return false;
  value = next;
  return true;
}

// The warning row: the warning glyph and the wrapping text, in the warning colour.
void warn(std::string_view text);
// The result row: a faint arrow glyph and the wrapping text at the note size.
void outcome(std::string_view text);

}  // namespace app::properties
