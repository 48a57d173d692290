// Transient messages over the bottom of the canvas.
#include <imgui.h>

#include <cfloat>

#include "app/app.hpp"
#include "app/rules.hpp"
#include "ui/access.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

using ui::theme::palette;
using ui::theme::Rgba;

constexpr float RADIUS = 10, SHADOW_DY = 3, ICON_X = 18, ICON_PT = 15, TEXT_X = 34, TEXT_PT = 13;
constexpr float SHADOW_ALPHA = 60;
// A check mark for confirmations, a warning sign for failures.
constexpr unsigned GLYPH_NORMAL = 0xE182, GLYPH_ERROR = 0xE4E0;

// The painter takes straight alpha: the colour with its alpha scaled.
ImU32 faded(Rgba c, float a) {
  // Adding 0.5 before the truncating cast rounds to the nearest step: an opacity of 0.5 gives
  // 127.5 + 0.5, so 128. The cap keeps an opacity above 1 from spilling into the other channels.
  const int alpha = std::min(255, static_cast<int>(255 * a + 0.5f));
  return IM_COL32(c.r, c.g, c.b, alpha);
}

}  // namespace

void App::paint_toasts() {
  const double now = ImGui::GetTime();
  if (!expire_toasts(toasts, now)) return;
  // Opacity and expiry follow the clock and not input, so another frame has to be asked for while
  // there are toasts; the early return above lets the requests stop.
  tk.request_repaint();
  ImFont* font = ui::theme::font(ui::theme::Family::Proportional, TEXT_PT);
  const float size = font->FontSize;
  // The layout measures with the same font, size and wrapping as the drawing below, so text_height
  // matches the text drawn and centring by it holds.
  const Measure measure = [&](const std::string& text, float wrap) {
    const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
    return std::pair{s.x, s.y};
  };
  const auto cards = layout_toasts(toasts, now, canvas_rect, measure);
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  dl->PushClipRect(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y), false);
  for (const ToastCard& c : cards) {
    // A card refers to its toast by index, so toasts must not change between the layout and the
    // end of this loop.
    const Toast& t = toasts[c.index];
    const float a = c.opacity;
    const ImVec2 lo(c.rect.x0, c.rect.y0), hi(c.rect.x1, c.rect.y1);
    ui::access::Node label;
    label.id = ui::access::next_text_id();
    label.name = t.text;
    label.x0 = lo.x;
    label.y0 = lo.y;
    label.x1 = hi.x;
    label.y1 = hi.y;
    // Registering the card as a text node puts its message among the nodes that a workflow capture
    // reads.
    ui::access::add(std::move(label));
    const int shadow = std::min(255, static_cast<int>(SHADOW_ALPHA * a));
    dl->AddRectFilled(ImVec2(lo.x, lo.y + SHADOW_DY), ImVec2(hi.x, hi.y + SHADOW_DY), IM_COL32(0, 0, 0, shadow), RADIUS);
    dl->AddRectFilled(lo, hi, faded(palette().raised_fill, a), RADIUS);
    // The half-pixel inset centres the one-pixel outline on pixels, which keeps it crisp and
    // inside the fill.
    dl->AddRect(ImVec2(lo.x + 0.5f, lo.y + 0.5f), ImVec2(hi.x - 0.5f, hi.y - 0.5f), faded(palette().hairline, a), RADIUS,
                0, 1);
    const float mid = (lo.y + hi.y) / 2;
    const std::string glyph = ui::icons::glyph(t.error ? GLYPH_ERROR : GLYPH_NORMAL);
    // The icon keeps its 15 to 13 ratio to the text whatever size the font was loaded at.
    const float icon_px = size * ICON_PT / TEXT_PT;
    const ImVec2 gs = font->CalcTextSizeA(icon_px, FLT_MAX, 0, glyph.c_str());
    dl->AddText(font, icon_px, ImVec2(lo.x + ICON_X - gs.x / 2, mid - gs.y / 2),
                faded(t.error ? palette().error : palette().text, a), glyph.c_str());
    if (!t.text.empty()) {
      dl->AddText(font, size, ImVec2(lo.x + TEXT_X, mid - c.text_height / 2), faded(palette().strong_text, a),
                  t.text.data(), t.text.data() + t.text.size(), c.wrap);
    }
  }
  dl->PopClipRect();
}

}  // namespace app
