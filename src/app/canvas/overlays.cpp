// The panels floating over the canvas: the view pill (what the canvas shows),
// the zoom pill, the selection bar and the empty-state card.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/app.hpp"
#include "app/canvas/overlays.hpp"
#include "app/canvas/rules.hpp"
#include "app/panels/options_row.hpp"
#include "ops/arrange.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace overlays {
namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;
using ui::theme::Rgba;

// Distance of the pills from the canvas corners.
constexpr float PILL_INSET = 14;
// The view pill goes compact when the zoom pill, this much space and the
// pills' insets no longer fit in the canvas.
constexpr float PILLS_GAP = 280, PILLS_INSETS = 42;
// The selection bar keeps this far in from the canvas sides, sits this far
// around the selection box, and needs this much height above it.
constexpr float BAR_SIDE = 200, BOX_GROW = 4, BAR_BELOW = 14, BAR_ABOVE_MIN = 40, BAR_ABOVE_DIAL = 12,
                BAR_HEIGHT = 44;
// The dial's grips lie this far from the selection's centre.
constexpr float DIAL_REACH = 46;
// The rulers' band at the canvas top.
constexpr float RULER_BAND = 18;

}  // namespace

// The two constants add 322 to the zoom pill's width, so a zoom pill 330 wide gives a limit of
// 652. The test is strict: a canvas exactly at the limit keeps the full row of icons.
bool view_pill_compact(float canvas_width, std::optional<float> zoom_pill_width) {
  const float limit = zoom_pill_width ? *zoom_pill_width + PILLS_GAP + PILLS_INSETS : COMPACT_LIMIT_UNKNOWN;
  return canvas_width < limit;
}

std::string_view short_caption(std::string_view tooltip) {
  tooltip = w::tooltip_name(tooltip);
  // Without a colon find returns npos and substr keeps the whole name. "Density map: amber is
  // dense, red is over the limit" comes out as "Density map".
  return tooltip.substr(0, tooltip.find(':'));
}

// Prefers the place above the selection and falls back to below when the bar would reach the
// rulers or the canvas top. Without the dial, on a canvas starting at y 0 with rulers, a box top
// at 200 gives above = 156; 156 - 44 = 112 clears the band of 18, so the bar goes above. A box top
// at 90 gives 46, leaving only 2, so it goes below.
Anchor bar_anchor(ImVec2 box_a, ImVec2 box_b, const Rect& canvas, bool dial, bool rulers) {
  const float l = std::min(box_a.x, box_b.x), r = std::max(box_a.x, box_b.x);
  const float t = std::min(box_a.y, box_b.y), b = std::max(box_a.y, box_b.y);
  // std::clamp needs its lower bound not to exceed the upper one. On a canvas narrower than 400
  // the two would cross, so the inner max collapses both to x0 + 200.
  const float x = std::clamp(((l - BOX_GROW) + (r + BOX_GROW)) / 2, canvas.x0 + BAR_SIDE,
                             std::max(canvas.x1 - BAR_SIDE, canvas.x0 + BAR_SIDE));
  // How far the dial's grips stick out past the grown box, measured from its centre. A box 20 high
  // grows to 28, so 46 - 14 leaves 32 to clear; a box 100 high grows to 108 and already covers the
  // grips, giving 0.
  const float d = dial ? std::max(DIAL_REACH - ((b + BOX_GROW) - (t - BOX_GROW)) / 2, 0.0f) : 0.0f;
  const float above = (t - BOX_GROW) - std::max(d + BAR_ABOVE_DIAL, BAR_ABOVE_MIN);
  const float top = canvas.y0 + (rulers ? RULER_BAND : 0);
  // The pivot decides which edge of the bar sits on the point: (0.5, 1) puts its bottom centre
  // there so it extends upwards, (0.5, 0) its top centre so it hangs down.
  if (above - BAR_HEIGHT > top) return {ImVec2(x, above), ImVec2(0.5f, 1)};
  return {ImVec2(x, (b + BOX_GROW) + BAR_BELOW + d), ImVec2(0.5f, 0)};
}

bool empty_state_shows(const App& a) {
  constexpr std::array DRAWING{Tool::Run, Tool::Satin, Tool::Fill, Tool::Shape, Tool::Text};
  // The card gives way as soon as one of the drawing tools is active, even while the design is
  // still empty.
  return a.design.objects.empty() && !a.design.backdrop && a.draft.empty() && !a.job &&
         std::ranges::find(DRAWING, a.tool) == DRAWING.end();
}

}  // namespace overlays

namespace {

namespace w = ui::widgets;
using ui::icons::glyph;
using ui::theme::Family;
using ui::theme::palette;
using ui::theme::Rgba;

// The row of the pills and the bar.
constexpr float ITEM_GAP = 2, ICON = 32;

// dy moves the shadow down, blur sets how far its layers spread, and alpha is the strength shared
// out among those layers.
struct Shadow {
  float dy, blur;
  std::uint8_t alpha;
};
// One overlay's frame.
struct Frame {
  // Also the ImGui window name. canvas_overlays finds the zoom pill's window by it, so it must be
  // unique among windows.
  const char* id;
  float radius;
  ImVec2 margin;
  std::optional<Shadow> shadow;
  bool card_fill;  // the empty-state card's slightly darker, slightly clear fill
};
const Frame VIEW_PILL{"view_pill", 10, {4, 4}, std::nullopt, false};
const Frame ZOOM_PILL{"zoom_pill", 10, {4, 4}, std::nullopt, false};
const Frame SELECTION_BAR{"selection_bar", 12, {6, 4}, Shadow{6, 18, 90}, false};
const Frame EMPTY_CARD{"empty_state", 14, {22, 22}, Shadow{8, 24, 80}, true};

// A blurred shadow as stacked translucent rounded rectangles, each layer
// grown by a share of the blur.
void paint_shadow(ImDrawList* dl, ImVec2 min, ImVec2 max, float radius, const Shadow& s) {
  constexpr int LAYERS = 8;
  const float layer_alpha = static_cast<float>(s.alpha) / LAYERS;
  for (int i = 0; i < LAYERS; ++i) {
    // The layers run from the widest to the narrowest: a blur of 18 grows the first by 9 and the
    // last by 1.125. An alpha of 90 gives each layer 11, and the overlap makes the shadow denser
    // towards the frame.
    const float grow = s.blur / 2 * (1 - static_cast<float>(i) / LAYERS);
    dl->AddRectFilled(ImVec2(min.x - grow, min.y - grow + s.dy), ImVec2(max.x + grow, max.y + grow + s.dy),
                      IM_COL32(0, 0, 0, static_cast<int>(std::lround(layer_alpha))), radius + grow);
  }
}

Rgba frame_fill(bool card) {
  const Rgba f = palette().panel_fill;
  if (!card) return f;
  // Every channel times 0.96, rounded: 96 % opacity over a slightly darker fill.
  constexpr double CARD_SHADE = 0.96;
  // Alpha is shaded along with the colours, so an opaque 255 becomes 245 and the card lets a
  // little of the canvas through.
  auto shade = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * CARD_SHADE)); };
  return Rgba{shade(f.r), shade(f.g), shade(f.b), shade(f.a)};
}

// Runs `body` in an overlay window whose `pivot` lies on `pos`; the frame is
// painted under the body once its extent is known.
template <class F>
void overlay(const Frame& f, ImVec2 pos, ImVec2 pivot, bool front, F&& body) {
  // Applies to the next Begin only, so it has to come before it. With ImGuiCond_Always the window
  // follows pos every frame, as panning or resizing moves it.
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, f.margin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  // Also sets the spacing inside the body, which is why the empty-state card subtracts ITEM_GAP
  // from its own gaps.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ITEM_GAP, ITEM_GAP));
  constexpr ImGuiWindowFlags FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground |
                                     ImGuiWindowFlags_NoMove;
  ImGui::Begin(f.id, nullptr, FLAGS);
  ImGuiWindow* win = ImGui::GetCurrentWindow();
  if (front) ImGui::BringWindowToDisplayFront(win);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The frame's size is known only after the body has run, yet the frame must lie beneath it. The
  // body therefore draws into channel 1, the frame into channel 0 afterwards, and the merge puts
  // channel 0 first.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  body();
  dl->ChannelsSetCurrent(0);
  const ImVec2 min = win->Pos;
  // Measured from the items just laid out. The size of an auto-resizing window follows its
  // contents a frame late, so using it would make the frame lag when the body changes.
  const ImVec2 max(win->DC.CursorMaxPos.x + f.margin.x, win->DC.CursorMaxPos.y + f.margin.y);
  // The shadow reaches outside the window, whose own clip rectangle would cut it off.
  dl->PushClipRectFullScreen();
  if (f.shadow) paint_shadow(dl, min, max, f.radius, *f.shadow);
  dl->AddRectFilled(min, max, w::col(frame_fill(f.card_fill)), f.radius);
  dl->AddRect(min, max, w::col(palette().hairline), f.radius, 0, 1);
  dl->PopClipRect();
  dl->ChannelsMerge();
  ImGui::End();
  // Matches the three pushes above; a style variable added there must be counted here too.
  ImGui::PopStyleVar(3);
}

const ui::theme::Style& kit_style() { return ui::theme::DARK_MODE ? ui::theme::dark_style() : ui::theme::light_style(); }

// The next item on the same row.
void next() { ImGui::SameLine(0, ITEM_GAP); }

// An icon button that may be disabled.
w::Response icon(char32_t cp, std::string_view tooltip, bool selected = false, bool enabled = true) {
  ImGui::BeginDisabled(!enabled);
  const w::Response r = w::icon_button_sized(glyph(cp), tooltip, selected, ICON);
  ImGui::EndDisabled();
  return r;
}

// "{} {}" of the command key: tooltips naming the key for it.
std::string with_command(std::string_view before, std::string_view after) {
  return std::string(before) + std::string(panels::MOD_COMMAND) + std::string(after);
}

struct Toggle {
  char32_t glyph;
  std::string_view tooltip;
  // A pointer to the App flag that the entry flips, so the icon row and the compact menu share one
  // table and one state.
  bool App::*field;
};
// The array size must match the number of rows. A spare row would be filled with a null member
// pointer, which view_pill would then dereference.
const std::array<Toggle, 8>& toggles() {
  static const std::array<Toggle, 8> table{{
      {0xE566, "Thread shading  (L)", &App::thread_shading},
      {0xE82E, "Stitches", &App::show_stitches},
      {0xE466, "Colour by sewing stage: underlay blue, travel pink, ties orange, applique stages green",
       &App::stage_colours},
      {0xE1D6, "Needle penetrations (zoom in to see them)", &App::show_needles},
      {0xE2E2, "Jumps between objects", &App::show_jumps},
      {0xEAE0, "Trims, stops and colour changes", &App::show_markers},
      {0xE5C6, "Density map: amber is dense, red is over the limit", &App::show_density},
      {0xEE64, "Shape outlines", &App::show_outlines},
  }};
  return table;
}

}  // namespace

void canvas::sep() {
  constexpr float W = 9, H = 22;
  const w::Response r = w::allocate(ImVec2(W, H), w::Sense::Hover);
  // Puts the one-pixel line on a pixel centre so it is not smeared over two columns: edges at
  // 100.3 and 109.3 have their middle at 104.8, which becomes 104.5.
  const float x = std::floor((r.min.x + r.max.x) / 2) + 0.5f;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(x, r.min.y), ImVec2(x, r.max.y), w::col(palette().hairline), 1);
}

void App::view_pill(bool compact) {
  const ImVec2 pos(canvas_rect.x0 + overlays::PILL_INSET, canvas_rect.y1 - overlays::PILL_INSET);
  overlay(VIEW_PILL, pos, ImVec2(0, 1), false, [&] {
    if (!compact) {
      bool first = true;
      for (const Toggle& t : toggles()) {
        // SameLine continues the row of the item before it, so the first icon must go without.
        if (!first) next();
        first = false;
        if (icon(t.glyph, t.tooltip, this->*t.field).clicked) this->*t.field = !(this->*t.field);
      }
      return;
    }
    const std::string caption = glyph(0xE220) + "  View " + glyph(0xE136);
    const bool open = ImGui::Button(caption.c_str(), ImVec2(0, ICON));
    // Read straight after the button, because these calls report the last item submitted and a
    // later item would replace it.
    const ImVec2 below(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y);
    // OpenPopup and BeginPopup derive the popup's id from the current ID stack, so both must stay
    // at the same level of this window.
    if (w::register_item(w::Role::Button, "View") || open) ImGui::OpenPopup("view_menu");
    ImGui::SetNextWindowPos(below, ImGuiCond_Appearing);
    if (ImGui::BeginPopup("view_menu")) {
      for (const Toggle& t : toggles()) {
        const std::string label = glyph(t.glyph) + "  " + std::string(overlays::short_caption(t.tooltip));
        const w::Response box = w::checkbox(this->*t.field, label);
        w::hover_text(box, t.tooltip);
      }
      ImGui::EndPopup();
    }
  });
}

void App::zoom_pill() {
  const ImVec2 pos(canvas_rect.x1 - overlays::PILL_INSET, canvas_rect.y1 - overlays::PILL_INSET);
  overlay(ZOOM_PILL, pos, ImVec2(1, 1), false, [&] {
    // The two factors are reciprocal, so a click out and a click in cancel: 4 becomes 3.2 and then
    // 4 again. At 25 percent per unit of zoom, HOME_ZOOM reads as 100%.
    constexpr float OUT = 0.8f, IN = 1.25f, PERCENT_PER_ZOOM = 25, HOME_ZOOM = 4;
    constexpr float PERCENT_MIN_W = 52, PERCENT_H = 30;
    if (icon(0xE30E, "Zoom out  (\u2212)").clicked) zoom_canvas(OUT);
    next();
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.0f%%", static_cast<double>(zoom * PERCENT_PER_ZOOM));
    const float text_pt = kit_style().button.size;
    const ImVec2 ts = w::text_size(Family::Proportional, text_pt, percent);
    // The minimum width keeps the neighbouring buttons still while short readouts change; only a
    // text that needs more room widens the pill.
    const w::Response p = w::allocate(
        ImVec2(std::max(PERCENT_MIN_W, ts.x + 2 * ImGui::GetStyle().FramePadding.x), PERCENT_H), w::Sense::Click);
    w::paint_button_bg(p.min, p.max, p, false);
    w::paint_text_centred(p.min, p.max, Family::Proportional, text_pt, palette().text, percent);
    w::name(p, w::Role::Button, std::string("Zoom ") + percent);
    w::hover_text(p, "Reset to 100%");
    if (p.clicked) {
      zoom = HOME_ZOOM;
      pan = {0, 0};
    }
    next();
    if (icon(0xE310, "Zoom in  (+)").clicked) zoom_canvas(IN);
    next();
    canvas::sep();
    next();
    if (icon(0xE69A, "Fit the selection  (Shift+2)", false, !selection.empty()).clicked) fit_selection();
    next();
    if (icon(0xE626, "Fit the design  (Shift+1)").clicked) fit_design();
    next();
    if (icon(0xE0A2, with_command("Fit the hoop  (", "+0)")).clicked) fit_hoop();
    next();
    if (icon(0xE024, with_command("Previous view  (", "+[)"), false, !view_history.empty()).clicked) previous_view();
  });
}

void App::selection_bar() {
  const geom::BBox box = selection_bbox();
  if (!selection_actions || tool != Tool::Select || selection.empty() || drag_state || forms.dialog != Dialog::None ||
      sim_active || marker_pick || box.is_empty()) {
    return;
  }
  const canvas::View v = view();
  // The design box's corners may swap order on the screen, which is fine because bar_anchor sorts
  // them itself.
  const overlays::Anchor at =
      overlays::bar_anchor(v.to_screen({box.min_x, box.min_y}), v.to_screen({box.max_x, box.max_y}), canvas_rect,
                           !direction_targets().empty(), show_rulers);
  overlay(SELECTION_BAR, at.pos, at.pivot, true, [&] {
    // The thread of the first selected object in sewing order.
    std::size_t colour = 0;
    // Goes through the design's objects, not the selection, whose order may differ. If no selected
    // id is found, colour stays 0.
    for (const design::EmbObject& o : design.objects) {
      if (std::ranges::find(selection, o.id) == selection.end()) continue;
      colour = o.color;
      break;
    }
    constexpr float SWATCH = 30, DOT = 8, ROW_DOT = 16, POPUP_GAP = 4;
    const w::Response s = w::allocate(ImVec2(SWATCH, SWATCH), w::Sense::Click);
    w::paint_button_bg(s.min, s.max, s, false);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddCircleFilled(s.centre(), DOT, w::col(ui::theme::opaque(design.thread(colour).rgb)));
    dl->AddCircle(s.centre(), DOT, IM_COL32(0, 0, 0, 90), 0, 1);
    w::name(s, w::Role::Button, "Thread");
    w::hover_text(s, "Thread");
    const bool open = ImGui::IsPopupOpen("thread_popup");
    if (s.clicked) {
      if (open) {
        ImGui::ClosePopupToLevel(0, true);
      } else {
        ImGui::OpenPopup("thread_popup");
      }
    }
    ImGui::SetNextWindowPos(ImVec2(s.min.x, s.max.y + POPUP_GAP), ImGuiCond_Appearing);
    if (ImGui::BeginPopup("thread_popup")) {
      // The pick is only noted in the loop and applied after it, when the rows are all drawn and
      // each PushID has met its PopID.
      std::optional<std::size_t> chosen;
      for (std::size_t i = 0; i < design.threads.size(); ++i) {
        // Two threads may carry the same label; the index keeps their ImGui ids apart.
        ImGui::PushID(static_cast<int>(i));
        const std::string label = canvas::thread_label(design.threads[i]);
        if (w::swatch(ui::theme::opaque(design.threads[i].rgb), i == colour, label, ROW_DOT).clicked) chosen = i;
        ImGui::SameLine();
        if (w::selectable(label.c_str(), i == colour)) chosen = i;
        ImGui::PopID();
      }
      if (chosen) {
        set_selected_color(*chosen);
        ImGui::CloseCurrentPopup();
      }
      ImGui::EndPopup();
    }
    next();
    canvas::sep();
    next();
    // Duplicate.
    if (icon(0xE1CA, with_command("Duplicate  (", "+D)")).clicked) duplicate_selected();
    // Group or ungroup.
    if (selection.size() > 1) {
      next();
      if (selection_is_one_group()) {
        if (icon(0xE2E4, with_command("Ungroup  (Shift+", "+G)"), true).clicked) ungroup_selected();
      } else if (icon(0xE2E2, with_command("Group: select and move together  (", "+G)"), false).clicked &&
                 ops::group(design, selection)) {
        // ops::group is called only after a click, and only when it returns true is the design
        // marked as edited.
        mark_edited();
        toast("Grouped");
      }
    }
    // Points and stitches of one object.
    if (selection.size() == 1) {
      next();
      if (icon(0xEE64, "Edit points  (A or Enter)").clicked) set_tool(Tool::Points);
      next();
      if (icon(0xE82E, "Edit stitches one by one  (E)").clicked) set_tool(Tool::Stitches);
    }
    next();
    canvas::sep();
    next();
    if (icon(0xE4A6, "Delete  (Delete)").clicked) delete_selected();
  });
}

void App::empty_state() {
  if (!overlays::empty_state_shows(*this)) return;
  // The card is centred on the design's origin rather than on the canvas, so it moves along when
  // the view is panned.
  const ImVec2 origin = view().to_screen({0, 0});
  overlay(EMPTY_CARD, origin, ImVec2(0.5f, 0.5f), false, [&] {
    constexpr float COLUMN = 320, GLYPH_PT = 30, GLYPH_GAP = 4, TITLE_PT = 18, BUTTONS_GAP = 10, ROW_GAP = 2;
    constexpr float BUTTON_H = 28, BUTTON_RADIUS = 7, ROW_BUTTONS = 270, INDENT_STEP = 32;
    const auto& p = palette();
    // Shifts the cursor so that an item of this width sits in the middle of the column: a width of
    // 100 moves it by 110. It must be called before the item is submitted.
    auto centred = [&](float width) { ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (COLUMN - width) / 2); };
    ImGui::BeginGroup();
    // Has no height but holds the group, and with it the card, at the full column width however
    // narrow the contents are.
    ImGui::Dummy(ImVec2(COLUMN, 0));
    // 1–3. The glyph, a gap and the title.
    const std::string icon_text = glyph(0xE6B6);
    const ImVec2 gs = w::text_size(Family::Proportional, GLYPH_PT, icon_text);
    centred(gs.x);
    const w::Response g = w::allocate(gs, w::Sense::Hover);
    w::paint_text(g.min, Family::Proportional, GLYPH_PT, p.text, icon_text);
    // The dummy is an item with spacing of its own before and after it. Here it is 2 high, so the
    // visible gap is 2 + 2 + 2 = 6.
    ImGui::Dummy(ImVec2(0, GLYPH_GAP - ITEM_GAP));
    constexpr std::string_view TITLE = "Start a design";
    const ImVec2 ts = w::text_size(Family::Semibold, TITLE_PT, TITLE);
    centred(ts.x);
    const w::Response t = w::allocate(ts, w::Sense::Hover);
    w::paint_text(t.min, Family::Semibold, TITLE_PT, p.strong_text, TITLE);
    w::name(t, w::Role::Label, TITLE);
    // The note, wrapped to the column and centred line by line.
    constexpr std::string_view NOTE =
        "Drop a logo or SVG here, draw stitches by hand, or open a sample to see how a finished design is built.";
    const float body_pt = kit_style().body.size;
    ImFont* body = ui::theme::font(Family::Proportional, body_pt);
    const float px = ui::theme::text_px(body_pt);
    const char* line = NOTE.data();
    const char* end = NOTE.data() + NOTE.size();
    bool named = false;
    while (line < end) {
      // The first argument is a scale relative to the font's own size, hence the division. The
      // result points just past the text that fits in COLUMN.
      const char* cut = body->CalcWordWrapPositionA(px / body->FontSize, line, end, COLUMN);
      // Guarantees progress, since the loop would never end if nothing fitted. Stepping one byte
      // suits a plain ASCII note; other text could be cut inside a character.
      if (cut == line) cut = line + 1;
      std::string_view text(line, static_cast<std::size_t>(cut - line));
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      const ImVec2 ls = w::text_size(Family::Proportional, body_pt, text);
      centred(ls.x);
      const w::Response l = w::allocate(ls, w::Sense::Hover);
      w::paint_text(l.min, Family::Proportional, body_pt, p.text, text);
      // The whole note is registered once, on its first line, so it counts as one label and not as
      // several fragments.
      if (!named) w::name(l, w::Role::Label, NOTE);
      named = true;
      line = cut;
      while (line < end && *line == ' ') ++line;
    }
    ImGui::Dummy(ImVec2(0, BUTTONS_GAP - ITEM_GAP));
    // Import.
    const std::string import = glyph(0xE2CA) + "  Import artwork…";
    // The button's width has to be worked out ahead, as the text plus both paddings, because the
    // cursor is placed before the button exists.
    centred(w::text_size(Family::Semibold, body_pt, import).x + 2 * kit_style().button_padding_x);
    if (w::primary_button(import).clicked) pick_artwork();
    ImGui::Dummy(ImVec2(0, ROW_GAP - ITEM_GAP));
    // Three buttons, centred by an indent.
    const float indent = std::round(std::max(COLUMN - ROW_BUTTONS, 0.0f) / 2 * INDENT_STEP) / INDENT_STEP;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, BUTTON_RADIUS);
    // Pads the text so that the button reaches BUTTON_H: a font size of 14 needs 7 above and
    // below. The style's own padding is the minimum, so a large font makes the button taller.
    const float frame_pad = std::max((BUTTON_H - ImGui::GetFontSize()) / 2, ImGui::GetStyle().FramePadding.y);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, frame_pad));
    if (w::button("Draw a fill")) set_tool(Tool::Fill);
    ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x);
    if (w::button("Add text")) set_tool(Tool::Text);
    ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x);
    if (w::button("Samples…")) forms.dialog = Dialog::Tutorials;
    ImGui::PopStyleVar(2);
    ImGui::EndGroup();
  });
}

void App::canvas_overlays() {
  empty_state();
  std::optional<float> zoom_width;
  // The view pill is drawn before the zoom pill but depends on its width, so the size left from
  // the previous frame is used. Before the zoom pill has first been drawn there is no such window,
  // and the fixed limit applies.
  if (const ImGuiWindow* z = ImGui::FindWindowByName(ZOOM_PILL.id)) zoom_width = z->Size.x;
  view_pill(overlays::view_pill_compact(canvas_rect.width(), zoom_width));
  zoom_pill();
  selection_bar();
}

}  // namespace app
