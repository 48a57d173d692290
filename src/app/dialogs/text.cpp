// The dialogs' text routines and the measures of their frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/dialogs/frame.hpp"
#include "ui/access.hpp"
#include "ui/icons.hpp"

namespace app::dialogs {
namespace {

namespace w = ui::widgets;
using ui::theme::palette;

// Window content narrower than the card plus this stays clear at the sides.
constexpr float WINDOW_MARGIN = 60;
// No card is narrower, whatever the window.
constexpr float MIN_WIDTH = 260;
// Under the title band, or from the window top when the band is not drawn.
constexpr float BELOW_TITLE = 6, NO_TITLE_TOP = 16;
// Room left under the card: a margin and the status bar.
constexpr float BOTTOM_MARGIN = 16, STATUS_ROOM = 28;
// The footer before one was measured, and the body's least height.
constexpr float FIRST_FOOTER = 46, MIN_BODY = 90;
// Text sizes: body text and headings.
constexpr float BODY_PT = 13;
// The gap above a heading.
constexpr float HEADING_GAP = 2;
// Secondary buttons.
constexpr float BUTTON_MIN_H = 28, BUTTON_RADIUS = 7;

}  // namespace

// The minimum is applied last and so wins over the margin: with a maximum of 640, a window 800
// wide gives 640, one 500 wide gives 440, and one 300 wide gives 260 rather than 240.
float dialog_width(float window_width, float max_width) {
  return std::max(std::min(window_width - WINDOW_MARGIN, max_width), MIN_WIDTH);
}

float dialog_top(float title_bottom, float title_height) {
  return title_height > 0 ? title_bottom + BELOW_TITLE : NO_TITLE_TOP;
}

// May come out small or negative in a low window; body_limit puts the floor under it. A bottom of
// 800 and a top of 50 leave 706.
float height_budget(float window_bottom, float top) { return window_bottom - top - BOTTOM_MARGIN - STATUS_ROOM; }

// With a budget of 706, a title of 40 and no footer measured yet, the body gets 706 - 40 - 46 =
// 620. A budget of 150 would leave 64, so the floor of 90 applies and the card runs past its
// budget.
float body_limit(float budget, float title_used, std::optional<float> footer_height) {
  return std::max(budget - title_used - footer_height.value_or(FIRST_FOOTER), MIN_BODY);
}

w::Response faint(std::string_view text) {
  const w::Response r = w::faint(text);
  w::register_item(w::Role::Label, text);
  return r;
}

void semibold(std::string_view text, float size, ui::theme::Rgba colour, float wrap_width) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, size));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  // ImGui takes the wrap position as an x within the window, not as a width, so the cursor's x is
  // added.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap_width);
  w::text(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Builds a response for a widget drawn by plain ImGui. Only the id and rectangle are filled in,
// not hover or click, and it must be called before another item is submitted.
ui::widgets::Response last_item() {
  ui::widgets::Response r;
  r.id = ImGui::GetItemID();
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  return r;
}

void heading(std::string_view text) {
  ImGui::Dummy(ImVec2(0, HEADING_GAP));
  semibold(text, BODY_PT, palette().strong_text, ImGui::GetContentRegionAvail().x);
}

void heading_with_note(std::string_view text, std::string_view note_text) {
  ImGui::Dummy(ImVec2(0, HEADING_GAP));
  semibold(text, BODY_PT, palette().strong_text, ImGui::GetContentRegionAvail().x);
  ImGui::SameLine();
  info(note_text);
}

// Draws an info glyph that shows the text on hover. The text is also registered as the glyph's
// name, since the glyph alone tells a screen reader nothing.
w::Response info(std::string_view text) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, BODY_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().faint_text));
  const std::string g = ui::icons::glyph(GLYPH_INFO);
  ImGui::TextUnformatted(g.c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  w::Response r;
  // The rectangle and hover state belong to the last item, so they are read straight after the
  // glyph.
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  r.hovered = r.tip_hovered = ImGui::IsItemHovered();
  w::name(r, w::Role::Label, text);
  w::hover_text(r, text);
  return r;
}

void note(char32_t glyph, ui::theme::Rgba colour, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  ImGui::BeginGroup();
  ImGui::TextUnformatted(ui::icons::glyph(glyph).c_str());
  ImGui::EndGroup();
  ImGui::SameLine();
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, BODY_PT));
  ImGui::PushTextWrapPos(0);
  // The group moves the line start to the right of the glyph, so whatever follows the first line
  // does not slip back under it.
  ImGui::BeginGroup();
  w::text(text);
  ImGui::EndGroup();
  ImGui::PopTextWrapPos();
  ImGui::PopFont();
  ImGui::PopStyleColor();
}

bool plain_button(const char* caption) {
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, BUTTON_RADIUS);
  // Never lower than the frame height, so a large font still fits: a frame of 24 gives 28, a frame
  // of 34 stays 34.
  const float h = std::max(BUTTON_MIN_H, ImGui::GetFrameHeight());
  const bool clicked = w::button(caption, ImVec2(0, h));
  ImGui::PopStyleVar();
  return clicked;
}

// Computes the width ahead of drawing so that footers can right-align buttons. It uses the current
// font, so call it under the font the button will have; text after "##" is not counted.
float plain_width(std::string_view caption) {
  return ImGui::CalcTextSize(caption.data(), caption.data() + caption.size(), true).x +
         2 * ImGui::GetStyle().FramePadding.x;
}

// Measured in the semibold font with the theme's own padding, unlike plain_width, so the two are
// not interchangeable.
float primary_width(std::string_view caption) {
  const auto& s = ui::theme::DARK_MODE ? ui::theme::dark_style() : ui::theme::light_style();
  return w::text_size(ui::theme::Family::Semibold, BODY_PT, caption).x + 2 * s.button_padding_x;
}

bool hinted_field(const char* id, std::string_view name, std::string& value, float width, const char* hint) {
  ImGui::SetNextItemWidth(width);
  // ImGui edits the string's own buffer, whose size is the capacity plus the closing null; when
  // the text outgrows it, the resize callback enlarges the string passed as user data.
  const bool edited = ImGui::InputTextWithHint(id, hint, value.data(), value.capacity() + 1,
                                               ImGuiInputTextFlags_CallbackResize, w::grow_string, &value);
  w::register_item(w::Role::TextField, name);
  // Relies on register_item having just appended this field's node, so nothing may be registered
  // between the two lines.
  ui::access::at(ui::access::nodes().size() - 1).value = value;
  return edited;
}

void rename(const ui::widgets::Response& r, std::string_view name) {
  // Searches from the newest node back, so the latest one wins if an id occurs twice. An empty
  // list or an unknown id changes nothing.
  for (std::size_t k = ui::access::nodes().size(); k-- > 0;) {
    ui::access::Node& n = ui::access::at(k);
    if (n.id != r.id) continue;
    n.name = std::string(name);
    return;
  }
}

}  // namespace app::dialogs
