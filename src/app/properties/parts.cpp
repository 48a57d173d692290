// Drawing helpers of the properties panel.
#include "app/properties/parts.hpp"

#include <imgui.h>

#include <string>

#include "ui/access.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace app::properties {

namespace w = ui::widgets;

namespace {
// Draws the small pieces the properties tabs are built from: notes, captions, buttons, dropdowns
// and glyph rows. Text goes through note, which sets font, colour and wrapping; the warning and
// result rows put a glyph in front of it on the same line. Buttons and menu entries paint their
// text themselves and take their ImGui identity from it, so captions within one ID scope must
// differ. A dropdown and its entries work as a pair: entries are drawn only while the dropdown
// reports itself open.
constexpr char32_t WARN_GLYPH = 0xE4E0, OUTCOME_GLYPH = 0xE2CE;
// Space above a result row, apart from the row before it.
constexpr float OUTCOME_GAP = 2;

// A glyph then wrapping text, both top-aligned on one line.
void glyph_row(char32_t glyph, float glyph_pt, ui::theme::Rgba glyph_colour, std::string_view text, float text_pt,
               ui::theme::Rgba text_colour) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, glyph_pt));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(w::col(glyph_colour)));
  const std::string g = ui::icons::glyph(glyph);
  ImGui::TextUnformatted(g.c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::SameLine();
  note(text, text_colour, text_pt);
}
}  // namespace

// Scans left to right and copies arguments straight to the output, so a "{}" inside an argument
// isn't filled in turn. Placeholders left without an argument stay as written and spare arguments
// are dropped: "{} of {}" with just "3" gives "3 of {}".
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "{}") == 0 && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string num(std::uint64_t n) { return std::to_string(n); }

void note(std::string_view text, ui::theme::Rgba colour, float size) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, size));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(w::col(colour)));
  // Zero means wrapping at the right edge of the window's content area.
  ImGui::PushTextWrapPos(0);
  w::text(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void faint_note(std::string_view text) { note(text, ui::theme::palette().faint_text); }

void row_caption(std::string_view label) {
  w::row_label(label, w::label_column(ImGui::GetContentRegionAvail().x));
  ImGui::SameLine();
}

void wrap_next(float width, bool first) {
  if (first) return;
  ImGui::SameLine();
  // The room left can be measured only after SameLine has moved the cursor behind the last item.
  // With 60 left and a width of 80 the line breaks; with exactly 80 left the item stays.
  if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

// Buttons paint their caption themselves: a caption (a saved style's name) is
// never read by the toolkit as a label with an identity suffix.
bool small_button(std::string_view caption, bool enabled, std::string_view tooltip) {
  const auto& p = ui::theme::palette();
  ImGui::BeginDisabled(!enabled);
  const w::Response r = w::allocate(ImVec2(small_button_width(caption), ImGui::GetFrameHeight()), w::Sense::Click,
                                    ImGui::GetID(caption.data(), caption.data() + caption.size()));
  ImGui::EndDisabled();
  w::name(r, w::Role::Button, caption);
  w::paint_button_bg(r.min, r.max, r, false);
  w::paint_text_centred(r.min, r.max, ui::theme::Family::Proportional, BODY_PT,
                        !r.enabled ? p.faint_text : r.hovered ? p.strong_text : p.text, caption);
  w::hover_text(r, tooltip);
  return r.clicked && enabled;
}

float small_button_width(std::string_view caption) {
  return w::text_size(ui::theme::Family::Proportional, BODY_PT, caption).x + 2 * ImGui::GetStyle().FramePadding.x;
}

bool begin_menu(const char* id, std::string_view name, std::string_view shown, float width) {
  w::Response r;
  r.min = ImGui::GetCursorScreenPos();
  r.max = ImVec2(r.min.x + width, r.min.y + ImGui::GetFrameHeight());
  // Id, place and draw list are taken before BeginCombo: once the list is open, ImGui's current
  // window is the popup and these calls would answer for it.
  r.id = ImGui::GetID(id);
  r.clickable = true;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo(id, "");
  // While closed the combo is the last item; open, its list takes the pointer.
  if (!open && ImGui::IsItemHovered()) ui::access::hovered(r.id);
  // The closed text, clipped short of the arrow.
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  // The arrow takes a square of one frame height and each side takes a padding: 200 wide with a
  // frame of 20 and a padding of 4 leaves 172 for the text.
  const std::string cut = w::fit_text(ui::theme::Family::Proportional, ImGui::GetFontSize(), shown,
                                      width - ImGui::GetFrameHeight() - 2 * pad.x);
  dl->AddText(ImVec2(r.min.x + pad.x, r.min.y + pad.y), ImGui::GetColorU32(ImGuiCol_Text), cut.data(),
              cut.data() + cut.size());
  w::name_choice(r, name, shown);
  return open;
}

bool menu_entry(std::string_view text, bool marked) {
  // The selectable has a fixed hidden label, so the text on the ID stack is what tells the entries
  // apart.
  ImGui::PushID(text.data(), text.data() + text.size());
  const bool clicked = ImGui::Selectable("##entry", marked);
  const bool asked = w::register_item(w::Role::Button, text, marked);
  const ImVec2 at(ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y);
  ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size());
  ImGui::PopID();
  return clicked || asked;
}

void warn(std::string_view text) {
  const auto& p = ui::theme::palette();
  glyph_row(WARN_GLYPH, ImGui::GetFontSize(), p.warning, text, BODY_PT, p.warning);
}

void outcome(std::string_view text) {
  const auto& p = ui::theme::palette();
  ImGui::Dummy(ImVec2(0, OUTCOME_GAP));
  glyph_row(OUTCOME_GLYPH, NOTE_PT, p.faint_text, text, NOTE_PT, p.text);
}

}  // namespace app::properties
