/*
 * Draws a caption in a box of given width, measuring it first and, when it is too wide, cutting it
 * from the end until it fits with an ellipsis.
 */
#include "ui/fields.hpp"

namespace ui::widgets {
namespace {
constexpr float LABEL_PT = 13;
constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";
}  // namespace

std::string fit_text(theme::Family family, float size, std::string_view text, float width) {
  if (text_size(family, size, text).x <= width) return std::string(text);
  // Drop whole characters from the end until the text and the ellipsis fit.
  std::size_t end = text.size();
  while (end > 0) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so stepping back past them never
    // splits one: a final "é" (C3 A9) goes as two bytes.
    do {
      --end;
    } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    std::string cut = std::string(text.substr(0, end)) + std::string(ELLIPSIS);
    if (text_size(family, size, cut).x <= width) return cut;
  }
  // Not even the ellipsis fits; it is returned anyway, so the result can be wider than `width`.
  return std::string(ELLIPSIS);
}

Response row_label(std::string_view caption, float width) {
  Response r = allocate(ImVec2(width, ROW_LABEL_HEIGHT), Sense::Hover);
  name(r, Role::Label, caption);
  const float full = text_size(theme::Family::Proportional, LABEL_PT, caption).x;
  const std::string shown = full > width ? fit_text(theme::Family::Proportional, LABEL_PT, caption, width)
                                         : std::string(caption);
  const float h = text_size(theme::Family::Proportional, LABEL_PT, shown).y;
  paint_text(ImVec2(r.min.x, r.centre().y - h / 2), theme::Family::Proportional, LABEL_PT, theme::palette().text, shown);
  if (full > width) hover_text(r, caption);
  return r;
}

}  // namespace ui::widgets
