// Drawing helpers of the properties panel.
#include "app/properties_parts.hpp"

#include <imgui.h>

#include <string>

#include "ui/fields.hpp"
#include "ui/segmented.hpp"

namespace app::properties {

namespace w = ui::widgets;

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Once the arguments run out, a further "{}" is copied as it stands, and arguments left over
    // are ignored. Inserted text isn't searched again, so a chart name containing "{}" comes
    // through unchanged.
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
  // Position 0 wraps at the right edge of the content area. The three pushes must each be popped
  // before returning, or they would affect whatever is drawn next.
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
  // The first item stays where the cursor is, as SameLine would join it to whatever came before.
  if (first) return;
  ImGui::SameLine();
  // The free width can be measured only on the joined line: with 20 points left, a 24-point swatch
  // goes to a new line.
  if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

// Buttons paint their caption themselves: a caption (a saved style's name) is
// never read by the toolkit as a label with an identity suffix.
bool small_button(std::string_view caption, bool enabled, std::string_view tooltip) {
  const auto& p = ui::theme::palette();
  ImGui::BeginDisabled(!enabled);
  // The identity is the caption itself, so equal captions under the same ID scope would clash.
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
  // small_button takes its own width from here, so callers can pass the same figure to wrap_next
  // beforehand.
  return w::text_size(ui::theme::Family::Proportional, BODY_PT, caption).x + 2 * ImGui::GetStyle().FramePadding.x;
}

}  // namespace app::properties
