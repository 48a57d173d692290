// The options bar's wrapping row and its labelled fields.
#include "app/panels/options_row.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/panels/status_bar.hpp"
#include "ui/editors.hpp"
#include "ui/theme.hpp"

namespace app::panels {
namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;

// Size of the bar's labels and small texts.
constexpr float LABEL_PT = 12;
// Space between a label and its field.
constexpr float LABEL_GAP = 4;
// Inner padding of a text button either side of its caption.
constexpr float BUTTON_PAD = 10;

// Uses the same family and size as `bar_text` paints with, so the space reserved fits the text
// drawn.
ImVec2 label_size(std::string_view text) { return w::text_size(Family::Proportional, LABEL_PT, text); }

}  // namespace

// Returns where an item should start but does not move past it; `finish` does that. With a gap of
// 6, x at 100 and the right edge at 200, a width of 90 starts at 106, while 100 would end at 206
// and wraps to the left edge. On an empty line even an item that is too wide stays, so no blank
// line is made.
float Flow::keep(float width) {
  if (!line_empty && x + gap + width > right) {
    ++line;
    x = left;
    line_empty = true;
  }
  return line_empty ? x : x + gap;
}

void Flow::finish(float end) {
  x = end;
  line_empty = false;
}

// Starts at the window's current cursor, so that must be set before the row is built. Heights
// below `BAR_ROW` are raised to it.
BarRow::BarRow(float height) : height_(std::max(height, BAR_ROW)) {
  const ImGuiWindow* win = ImGui::GetCurrentWindow();
  flow_.left = flow_.x = win->DC.CursorPos.x;
  flow_.right = win->WorkRect.Max.x;
  flow_.gap = BAR_GAP;
  top_ = win->DC.CursorPos.y;
}

float BarRow::keep(float width) {
  const std::size_t line = flow_.line;
  const float start = flow_.keep(width);
  // Moves down only if the flow began a new line: a row 32 high with a gap of 6 moves by 38.
  top_ += static_cast<float>(flow_.line - line) * (height_ + BAR_GAP);
  return start;
}

void BarRow::place(ImVec2 size) {
  const float x = keep(size.x);
  // Centres the item on the line and rounds to a whole pixel: an item 26 high on a line of 32
  // starts 3 below the top.
  ImGui::SetCursorScreenPos(ImVec2(x, std::round(top_ + (height_ - size.y) / 2)));
}

// Reads the toolkit's last item, so it must run after the item is drawn and before another one is.
void BarRow::finish_item() { flow_.finish(ImGui::GetItemRectMax().x); }

// The line does not count as used, so this also indents the first item of an empty line.
void BarRow::space(float width) { flow_.x += width; }

void BarRow::end() {
  ImGui::SetCursorScreenPos(ImVec2(flow_.left, top_));
  // Setting the cursor alone does not grow the window's content; an item of the line's height
  // does, so the last line is counted.
  ImGui::Dummy(ImVec2(0, height_));
}

w::Response last_item() {
  w::Response r;
  r.id = ImGui::GetItemID();
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  r.hovered = r.tip_hovered = ImGui::IsItemHovered();
  return r;
}

w::Response bar_text(BarRow& row, std::string_view text, ui::theme::Rgba colour) {
  const ImVec2 size = label_size(text);
  row.place(size);
  w::Response r = w::allocate(size, w::Sense::Hover);
  w::paint_text(r.min, Family::Proportional, LABEL_PT, colour, text);
  w::name(r, w::Role::Label, text);
  row.finish_item();
  return r;
}

w::Response bar_label(BarRow& row, std::string_view text) { return bar_text(row, text, palette().text); }

w::Response bar_label(BarRow& row, std::string_view text, std::string_view tip) {
  w::Response r = bar_label(row, text);
  w::hover_text(r, tip);
  return r;
}

void bar_vsep(BarRow& row) {
  row.place(ImVec2(VSEP_W, VSEP_H));
  vsep();
  row.finish_item();
}

namespace {

// A label and a field kept on one line; `draw` draws the field and returns it.
template <class F>
w::Response labelled(BarRow& row, std::string_view label, std::string_view name, std::string_view tip, F&& draw) {
  // Reserves label, gap and field together, so a wrap happens before the label and not between the
  // two. A label 30 wide asks for 30 + 6 + 76 = 112.
  row.keep(label_size(label).x + BAR_GAP + BAR_FIELD_W);
  bar_label(row, label);
  row.place(ImVec2(BAR_FIELD_W, ImGui::GetFrameHeight()));
  // The name, not the visible label, sets the scope of the field's identity, so two fields may
  // show the same label. Both ends are passed because a string view need not end in a null.
  ImGui::PushID(name.data(), name.data() + name.size());
  ImGui::PushItemWidth(BAR_FIELD_W);
  w::Response r = draw();
  ImGui::PopItemWidth();
  ImGui::PopID();
  if (!tip.empty()) w::hover_text(r, tip);
  row.finish_item();
  return r;
}

}  // namespace

// The value stays in millimetres whichever unit is shown; `inches` is only handed to the field.
bool length_field(BarRow& row, std::string_view label, std::string_view name, double& mm, double lo, double hi,
                  double speed, bool inches, std::string_view tip) {
  const w::Response r = labelled(row, label, name, tip, [&] { return w::length(mm, {lo, hi}, inches, speed); });
  w::name_value(r, name, mm);
  return r.changed;
}

bool value_field(BarRow& row, std::string_view label, std::string_view name, double& v, double lo, double hi,
                 std::string_view suffix, double speed, int decimals, std::string_view tip) {
  const w::Response r =
      labelled(row, label, name, tip, [&] { return w::value(v, {lo, hi}, suffix, speed, decimals); });
  w::name_value(r, name, v);
  return r.changed;
}

bool count_field(BarRow& row, std::string_view label, std::string_view name, std::uint8_t& v, std::uint8_t lo,
                 std::uint8_t hi, double speed, std::string_view tip) {
  // The field edits a copy that keeps its place between frames: the field's
  // identity follows its address.
  static double edited;
  edited = v;
  const bool changed = value_field(row, label, name, edited, lo, hi, "", speed, 0, tip);
  // Rounds before clamping, so 3.6 becomes 4 and the result fits the range before the cast to a
  // byte.
  const auto whole = static_cast<std::uint8_t>(std::clamp(std::round(edited), double(lo), double(hi)));
  // Reports a change only when the whole number differs: going from 3 to 3.2 rounds back to 3 and
  // leaves `v` alone.
  if (!changed || whole == v) return false;
  v = whole;
  return true;
}

w::Response icon_button(BarRow& row, std::string_view glyph, std::string_view tip, bool selected) {
  row.place(ImVec2(BAR_ICON, BAR_ICON));
  w::Response r = w::icon_button_sized(glyph, tip, selected, BAR_ICON);
  row.finish_item();
  return r;
}

bool text_button(BarRow& row, std::string_view caption, std::string_view tip) {
  // Measured with both ends given, as the caption may lack a closing null. A caption 60 wide gives
  // a button 80 wide.
  const ImVec2 ts = ImGui::CalcTextSize(caption.data(), caption.data() + caption.size());
  const ImVec2 size(ts.x + 2 * BUTTON_PAD, ImGui::GetFrameHeight());
  row.place(size);
  // The button takes a C string, so the view is copied into a string that ends in a null.
  const std::string id(caption);
  const bool clicked = w::button(id.c_str(), size);
  // Read straight after the button, while it is still the toolkit's last item.
  if (!tip.empty()) w::hover_text(last_item(), tip);
  row.finish_item();
  return clicked;
}

}  // namespace app::panels
