// The design canvas's frame: its area, the view (fit and wheel zoom), the
// pointer gesture, the routing of the pointer to the tools, and the hint
// card, sew-out read-out and drop hint.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "app/canvas/rules.hpp"
#include "app/canvas/tools.hpp"
#include "app/layout.hpp"
#include "app/rules.hpp"
#include "ui/cursor.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
using canvas::packed;
using ui::cursor::Shape;
using ui::theme::palette;
using ui::theme::Rgba;
using ui::theme::scaled;

// The wheel must not scroll this window because canvas() uses it to zoom, and focusing it must not
// lift it over the panels and other windows that lie on top.
constexpr ImGuiWindowFlags CANVAS_FLAGS =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoScrollWithMouse;

// The press in progress on the canvas, kept in the toolkit's per-widget memory.
struct PressMemory {
  // Base of five consecutive storage slots: key holds the button, key + 1 and key + 2 the press
  // position, key + 3 the dragging flag, key + 4 the double-click flag. A new field needs a slot
  // of its own after these.
  ImGuiID key;
  ImGuiStorage* store;
  // -1, also the default for a slot never written, means no press is being followed; otherwise 0,
  // 1 or 2.
  int button() const { return store->GetInt(key, -1); }
  void set_button(int b) { store->SetInt(key, b); }
  ImVec2 origin() const { return ImVec2(store->GetFloat(key + 1), store->GetFloat(key + 2)); }
  void set_origin(ImVec2 p) {
    store->SetFloat(key + 1, p.x);
    store->SetFloat(key + 2, p.y);
  }
  bool dragging() const { return store->GetBool(key + 3); }
  void set_dragging(bool v) { store->SetBool(key + 3, v); }
  bool twice() const { return store->GetBool(key + 4); }
  void set_twice(bool v) { store->SetBool(key + 4, v); }
};

// Reads one frame of the pointer over the canvas: presses that begin over it
// are followed until their release, wherever the pointer goes.
canvas::Gesture read_gesture(ImGuiID id, bool hovered) {
  ImGuiContext& g = *GImGui;
  const ImGuiIO& io = g.IO;
  canvas::Gesture out;
  out.hovered = hovered;
  if (ImGui::IsMousePosValid()) out.pointer = io.MousePos;
  out.delta = io.MouseDelta;
  out.primary_down = io.MouseDown[0];
  out.secondary_down = io.MouseDown[1];
  out.middle_down = io.MouseDown[2];
  PressMemory mem{id, ImGui::GetStateStorage()};
  // Hover matters only for starting a press. While one button is followed, presses of the others
  // are not picked up; if two go down in the same frame, the lower number wins.
  if (mem.button() < 0 && hovered) {
    for (int b = 0; b < 3; ++b) {
      if (!io.MouseClicked[b]) continue;
      mem.set_button(b);
      mem.set_origin(io.MouseClickedPos[b]);
      mem.set_dragging(false);
      mem.set_twice(io.MouseDoubleClicked[b]);
      // Claiming the active id keeps other widgets from reacting to the pointer while the press
      // lasts.
      ImGui::SetActiveID(id, g.CurrentWindow);
      ImGui::SetFocusID(id, g.CurrentWindow);
      break;
    }
  }
  // Read again, since the loop above may just have stored a press; that press is then handled in
  // this same frame.
  const int b = mem.button();
  if (b < 0) return out;
  // The toolkit drops an active id that is not renewed in a frame, so this runs for as long as the
  // press is followed.
  ImGui::KeepAliveID(id);
  out.button = b;
  out.press = mem.origin();
  if (!mem.dragging() && io.MouseDown[b]) {
    const ImVec2 o = mem.origin();
    // Squared lengths avoid a root. With a threshold of 6, an offset of (4, 4) gives 32 < 36 and
    // is still a click, while (4, 5) gives 41 and starts a drag. Once set, the flag stays until
    // release, even if the pointer returns to where it began.
    const float dx = io.MousePos.x - o.x, dy = io.MousePos.y - o.y;
    if (ImGui::IsMousePosValid() && dx * dx + dy * dy >= io.MouseDragThreshold * io.MouseDragThreshold) {
      mem.set_dragging(true);
      out.drag_started = true;
    }
  }
  // The frame that reports drag_started also reports dragging, so a tool can handle both steps in
  // one pass.
  out.dragging = mem.dragging();
  // On release a drag reports drag_stopped with dragging already false; a press that never became
  // a drag reports a click instead. The middle button has no click. button and press stay filled
  // in this frame so the receiver knows which press ended.
  if (!io.MouseDown[b]) {
    if (mem.dragging()) {
      out.drag_stopped = true;
      out.dragging = false;
    } else if (b == 0) {
      (mem.twice() ? out.double_clicked : out.clicked) = true;
    } else if (b == 1) {
      out.secondary_clicked = true;
    }
    mem.set_button(-1);
    mem.set_dragging(false);
    // Another widget may have taken the active id meanwhile, and its claim must not be cleared.
    if (g.ActiveId == id) ImGui::ClearActiveID();
  }
  return out;
}

// A card centred on `centre_x` with its top edge at `top`; returns its bottom edge.
float card(ImDrawList* dl, const std::string& text, float centre_x, float top, float wrap) {
  // PAD_W and PAD_H count both sides together: text 100 wide gives a card 128 wide with the text
  // starting 14 in. The same px and wrap must go to the measuring and the drawing call, or the
  // text will not fit its box. A wrap of 0 means no wrapping.
  constexpr float SIZE = 13, PAD_W = 28, PAD_H = 14, RADIUS = 13, OPACITY = 0.95f;
  const auto& pal = palette();
  ImFont* font = ui::theme::font(ui::theme::Family::Proportional, SIZE);
  const float px = ui::theme::text_px(SIZE);
  const ImVec2 ts = font->CalcTextSizeA(px, FLT_MAX, wrap, text.c_str());
  const float w = ts.x + PAD_W, h = ts.y + PAD_H;
  // Whole coordinates keep the card's edges sharp and its text from shimmering as the centre
  // shifts by fractions.
  const ImVec2 a(std::round(centre_x - w / 2), std::round(top)), b(a.x + w, a.y + h);
  dl->AddRectFilled(a, b, packed(scaled(pal.panel_fill, OPACITY)), RADIUS);
  dl->AddRect(a, b, packed(pal.hairline), RADIUS, 0, 1);
  dl->AddText(font, px, ImVec2(a.x + PAD_W / 2, a.y + PAD_H / 2), packed(pal.strong_text), text.c_str(), nullptr, wrap);
  w::Response r;
  r.min = a;
  r.max = b;
  w::describe(r, ui::access::Role::Label, text);
  return b.y;
}


// The object under the pointer as last found, with the objects it was found
// among: found again only when the pointer, the tolerance or an object
// changes. An object's generated blocks stand for its shape (an edit drops
// them); without them nothing is kept.
class HoverMemo {
 public:
  std::optional<std::uint64_t> find(const App& a, geom::Pt p, double tol) {
    // valid_ is tested first, so the kept entries are not consulted before the first search or
    // after a failed keep(). A search that found nothing is remembered like a hit.
    if (!(valid_ && p.x == at_.x && p.y == at_.y && tol == tol_ && same_objects(a.design.objects))) {
      hit_ = a.hit_test(p, tol);
      at_ = p;
      tol_ = tol;
      valid_ = keep(a.design.objects);
    }
    return hit_;
  }

 private:
  // What must be unchanged for the old answer to stand. Weak pointers do not prolong the life of
  // the lists, yet they hold on to the control block, so a new list cannot be mistaken for a freed
  // one at the same address. If hit testing comes to depend on another property that can change
  // without replacing these lists, it belongs here too.
  struct Entry {
    std::uint64_t id;
    bool visible;
    double width;
    std::weak_ptr<const design::BlockList> blocks;
    std::weak_ptr<const design::OutlineList> outline;
  };

  template <class T>
  static bool same_owner(const std::weak_ptr<T>& a, const std::shared_ptr<T>& b) {
    // Neither ordered before the other means the same control block. Two empty pointers also
    // match, so an object without an outline does not spoil the memo.
    return !a.owner_before(b) && !b.owner_before(a);
  }

  // Compared position by position, so reordering the objects also forces a new search, as it
  // should when overlapping objects change places.
  bool same_objects(const std::vector<design::EmbObject>& objects) const {
    if (objects.size() != kept_.size()) return false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const design::EmbObject& o = objects[i];
      const Entry& e = kept_[i];
      if (e.id != o.id || e.visible != o.visible || e.width != o.params.width || e.blocks.expired() ||
          !same_owner(e.blocks, o.blocks) || !same_owner(e.outline, o.outline)) {
        return false;
      }
    }
    return true;
  }

  bool keep(const std::vector<design::EmbObject>& objects) {
    kept_.clear();
    for (const design::EmbObject& o : objects) {
      // One object without blocks makes the whole memo invalid, so each later call searches again
      // until blocks exist. The partly filled kept_ is not read meanwhile.
      if (!o.blocks) return false;
      kept_.push_back({o.id, o.visible, o.params.width, o.blocks, o.outline});
    }
    return true;
  }

  std::vector<Entry> kept_;
  geom::Pt at_{0, 0};
  double tol_ = 0;
  std::optional<std::uint64_t> hit_;
  bool valid_ = false;
};

}  // namespace

// With no pan the design's (0, 0) sits in the middle of the canvas. For a rectangle from (0, 0) to
// (800, 600), a pan of (10, 0) and zoom 4, the origin is (410, 300) and the point (5, 0) shows at
// x = 430. The result is a copy, so take a new one after zoom, pan or canvas_rect changes.
canvas::View App::view() const {
  canvas::View v;
  v.min = ImVec2(canvas_rect.x0, canvas_rect.y0);
  v.max = ImVec2(canvas_rect.x1, canvas_rect.y1);
  v.origin = ImVec2((v.min.x + v.max.x) / 2 + pan.first, (v.min.y + v.max.y) / 2 + pan.second);
  v.zoom = zoom;
  return v;
}

ImVec2 App::screen_at(geom::Pt p) const { return view().to_screen(p); }

// Replaces zoom and pan together and clears the request. canvas() holds a pending request back
// until the area has a positive size.
void App::fit_view(const Rect& area) {
  const View v = fitted_view(design, area.width(), area.height());
  zoom = v.zoom;
  pan = v.pan;
  fit_pending = false;
}

// Runs every frame before the hint and the tools. Clearing first leaves the list empty whenever no
// lettering is being edited with the Points tool, which hint_text() relies on.
void App::fill_letter_boxes() {
  letter_boxes.clear();
  if (tool != Tool::Points || selection.empty()) return;
  const design::EmbObject* o = design.find(selection[0]);
  if (!o) return;
  const auto* text = o->shape.get_if<design::Text>();
  if (!text) return;
  for (const lettering::Glyph& g : fonts.layout_text(text->lettering)) {
    geom::BBox b;
    // The box covers outlines and needle points alike, since a glyph may carry stitches.
    for (const geom::Ring& r : g.rings) b.extend(geom::BBox::of(r));
    if (g.stitches) {
      for (const design::ManualStitch& s : *g.stitches) b.extend(s.p);
    }
    // A glyph with nothing to show gets no box. Positions in letter_boxes can therefore differ
    // from letter numbers, which is why g.index is stored along.
    if (b.is_empty()) continue;
    letter_boxes.push_back({{b.min_x, b.min_y}, {b.max_x, b.max_y}, g.dir, g.index});
  }
}

// Zoom changes come before painting, but the tools run after it, so what they change in the design
// shows in the scene on the next frame. canvas_rect must be set first because view() is computed
// from it.
void App::canvas(const Rect& area) {
  // The area, named for workflows, and its rectangle.
  canvas_rect = area;
  ImGui::SetNextWindowPos(ImVec2(area.x0, area.y0));
  ImGui::SetNextWindowSize(ImVec2(area.width(), area.height()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, w::col(palette().backdrop));
  ImGui::Begin("canvas", nullptr, CANVAS_FLAGS);
  // Begin has already used these styles; dropping them here keeps them off anything drawn later.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  const ImGuiID canvas_id = ImGui::GetID("design");
  const w::Response r = w::allocate(ImVec2(area.width(), area.height()), w::Sense::Hover, canvas_id);
  w::describe(r, w::Role::Canvas, "Design canvas").id = canvas_id;
  // The dial's grips are widgets of their own on top of the canvas.
  const bool over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                    ImGui::IsMouseHoveringRect(r.min, r.max, false) &&
                    !(ImGui::IsMousePosValid() && canvas::on_dial_grip(*this, view(), ImGui::GetIO().MousePos));
  if (over) ui::access::hovered(canvas_id);
  canvas::Gesture g = read_gesture(canvas_id, over);
  // Such a click involves no mouse press, so g.button stays 0 and it is routed like a primary
  // click. g.pointer may be empty, and receivers have to check it.
  if (ui::access::take(canvas_id, ui::access::Action::Click)) g.clicked = true;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // A pending fit.
  if (fit_pending && area.width() > 0 && area.height() > 0) fit_view(area);
  // Wheel zoom about the pointer (no pinch on this platform).
  const ImGuiIO& io = ImGui::GetIO();
  if (over && g.pointer && io.MouseWheel != 0) {
    const canvas::View before = view();
    // The offset from the canvas centre, the same reference pan uses: on a canvas 800 wide
    // starting at 0, a pointer at x = 500 gives 100. If zoom_about returns nothing, the view stays
    // as it is.
    const ImVec2 q(g.pointer->x - (before.min.x + before.max.x) / 2, g.pointer->y - (before.min.y + before.max.y) / 2);
    if (auto z = canvas::zoom_about(zoom, pan, q, canvas::wheel_factor(io.MouseWheel))) {
      zoom = z->zoom;
      pan = z->pan;
    }
  }
  // Letter boxes of the lettering being edited.
  fill_letter_boxes();
  // The scene, the stitches, the marks and the tools' feedback.
  const canvas::View v = view();
  dl->PushClipRect(v.min, v.max, true);
  paint_scene(dl, v);
  paint_marks(dl, v);
  paint_node_snap(dl, v, over ? g.pointer : std::nullopt);
  paint_drafts(dl, v, over ? g.pointer : std::nullopt);
  // The hint and the modifiers of this frame.
  canvas_hint.reset();
  // Stored before route_pointer so the tools see this frame's keys; snap_target, for one, stops
  // snapping while command_held is set. The painting calls above still ran with the previous
  // frame's values.
  shift_held = io.KeyShift;
  alt_held = io.KeyAlt;
  command_held = io.KeyCtrl;
  // While a text field has the focus, a space is typed text and must not turn the pointer into the
  // hand.
  g.space = !text_focused() && ImGui::IsKeyDown(io.KeyMap[ImGuiKey_Space]);
  // The pointer to the pan drag, the entry/exit pick or the tool.
  route_pointer(g, v);
  // The stitch-direction dial, lines of the direction and measure tools, the rulers.
  const canvas::View after = view();
  // These use a view read again after routing, because a pan drag may just have moved it.
  direction_input(dl, after, ImGui::GetTime());
  paint_tool_lines(dl, after);
  paint_rulers(dl, after);
  // Cards over the canvas.
  paint_cards(dl, after);
  dl->PopClipRect();
  ImGui::End();
  canvas_overlays();
}

void App::route_pointer(const canvas::Gesture& g, const canvas::View& v) {
  const bool pan_tool = tool == Tool::Pan || g.space;
  // Pan drags come first, with any tool.
  if (g.drag_started && (g.button == 2 || g.button == 1 || (g.button == 0 && pan_tool))) {
    // Space matters only at this moment: once the pan drag is stored, it runs until the button is
    // released, even if the key is let go earlier.
    drag_state = Drag{drag::Pan{}};
  }
  // A pan drag takes the whole frame.
  if (drag_state && drag_state->is<drag::Pan>()) {
    // pan is in screen points, so the movement is added without dividing by zoom. The release
    // frame has dragging false and adds nothing, but still ends the drag below.
    if (g.dragging) {
      pan.first += g.delta.x;
      pan.second += g.delta.y;
    }
    ui::cursor::set(Shape::Grabbing);
    if (g.drag_stopped) drag_state.reset();
    return;
  }
  // Presses of the other buttons reach no tool.
  canvas::Gesture tg = g;
  // Only the drag flags are cleared; secondary_clicked passes through, so a tool can still answer
  // a right click.
  if (g.button != 0) tg.drag_started = tg.dragging = tg.drag_stopped = false;
  // The hand.
  if (g.pointer && pan_tool) {
    // The cursor changes only over the canvas, but the return applies anywhere, so clicks with the
    // hand active do not reach the tool.
    if (g.hovered) ui::cursor::set(Shape::OpenHand);
    return;
  }
  // The entry/exit pick.
  if (marker_pick) {
    if (g.hovered) ui::cursor::set(Shape::Crosshair);
    marker_pick_input(tg, v);
    return;
  }
  // The tool.
  const double tol = canvas::PICK_POINTS / v.zoom;
  const bool pointer_over = g.pointer && g.hovered;
  switch (tool) {
    case Tool::Select:
    case Tool::Points:
    case Tool::Stitches:
      static HoverMemo hover;  // the interface thread's alone
      // No object is highlighted during a drag or off the canvas, which also spares the search.
      // The tolerance shrinks as zoom grows: 8 screen points are 2 mm at zoom 4 and 1 mm at zoom
      // 8.
      hovered = drag_state || !pointer_over ? std::nullopt : hover.find(*this, v.to_design(*g.pointer), tol);
      if (tool == Tool::Select) {
        select_input(tg, v, shift_held, tol);
      } else if (tool == Tool::Points) {
        points_input(tg, v, tol);
      } else {
        stitches_input(tg, v, shift_held, tol);
      }
      break;
    case Tool::Run:
    case Tool::Satin:
    case Tool::Fill:
    case Tool::Shape:
    case Tool::Text:
      hovered.reset();
      draw_input(tg, v);
      break;
    case Tool::Angle:
      hovered.reset();
      direction_tool_input(tg, v, tol);
      break;
    case Tool::Measure:
      hovered.reset();
      measure_input(tg, v);
      break;
    case Tool::Pan: hovered.reset(); break;
  }
}

std::optional<std::string> App::hint_text() const {
  // The first match wins: a hint set during this frame's input, then the entry/exit pick, then
  // drawing or a guide curve, and last the current tool.
  if (canvas_hint) return canvas_hint;
  if (marker_pick) {
    return std::string("Click where this object should ") +
           (marker_pick->end == MarkerPick::End::Entry ? "start" : "end") + ". Esc cancels.";
  }
  if (guide_target || canvas::is_drawing_tool(tool)) return canvas::draw_hint(*this);
  const design::EmbObject* first = selection.empty() ? nullptr : design.find(selection[0]);
  switch (tool) {
    case Tool::Select: return std::nullopt;
    case Tool::Points:
      if (!first) return "Click a shape to edit its points.";
      // Lettering that produced no boxes has no letter to click, so it falls through to the
      // general hint.
      if (first->shape.is<design::Text>() && !letter_boxes.empty()) {
        return "Click a letter to adjust it, or drag it into place. Esc returns to Select.";
      }
      return "Drag points or their handles. Double-click a point to switch corner and curve, or an edge to add one. "
             "Alt-drag a handle for a sharp corner.";
    case Tool::Stitches:
      if (!first) return "Click an object to edit its stitches one by one.";
      return "Click or drag across stitches to select them. Drag to move, double-click a line to add a stitch, "
             "Backspace deletes.";
    case Tool::Measure:
      return "Measure: drag between two points. They snap to the grid and to shape points; Shift locks the angle.";
    case Tool::Pan: return "Drag to move around the hoop.";
    case Tool::Angle:
      if (!angle_targets().empty()) {
        return "Stitch direction: drag a line the way the stitches should run, or turn the diamond handle. Shift snaps "
               "to 15\u00b0, [ and ] turn it 1\u00b0.";
      }
      return "Stitch direction: drag a line across a fill, the way its stitches should run. Shift snaps to 15\u00b0.";
    default: return std::nullopt;
  }
}

std::optional<std::string> App::sew_readout() const {
  if (!sim_active) return std::nullopt;
  return canvas::readout(pattern, design, sim_pos);
}

void App::paint_cards(ImDrawList* dl, const canvas::View& v) {
  const float W = v.max.x - v.min.x;
  const float cx = (v.min.x + v.max.x) / 2;
  // The hint card near the top, and the sew-out read-out under it: the
  // bottom of the canvas holds the hoop's caption, the pills and the toasts.
  constexpr float TOP = 14, TOP_RULERS = 32, CARD_GAP = 8;
  float top = v.min.y + (show_rulers ? TOP_RULERS : TOP);
  if (auto hint = hint_text()) {
    // Wrap width: the canvas less a margin, never narrower than this.
    constexpr float MARGIN = 80, MIN_WRAP = 200;
    // A canvas 600 wide wraps at 520; one 250 wide would give 170 and is held at 200. The read-out
    // then starts 8 below this card, or takes its place when there is no hint.
    top = card(dl, *hint, cx, top, std::max(W - MARGIN, MIN_WRAP)) + CARD_GAP;
  }
  if (auto text = sew_readout()) card(dl, *text, cx, top, 0);
  if (files_over) {
    constexpr float INSET = 10, RADIUS = 16, BORDER = 2, OPACITY = 0.8f, ICON = 34, ICON_UP = 14, TEXT_DOWN = 20,
                    TEXT = 13;
    const auto& pal = palette();
    // The foreground list is drawn over all windows and ignores the canvas's clip rectangle, so
    // panels cannot cover the drop hint.
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    const ImVec2 a(v.min.x + INSET, v.min.y + INSET), b(v.max.x - INSET, v.max.y - INSET);
    const Rgba fill = ui::theme::DARK_MODE ? ui::theme::hex(0x151a24) : ui::theme::hex(0xffffff);
    fg->AddRectFilled(a, b, packed(scaled(fill, OPACITY)), RADIUS);
    fg->AddRect(a, b, packed(pal.accent), RADIUS, 0, BORDER);
    const ImVec2 c((a.x + b.x) / 2, (a.y + b.y) / 2);
    const std::string icon = ui::icons::glyph(0xE2CA);
    ImFont* ifont = ui::theme::font(ui::theme::Family::Proportional, ICON);
    const ImVec2 is = ifont->CalcTextSizeA(ui::theme::text_px(ICON), FLT_MAX, 0, icon.c_str());
    // Subtracting half the measured size centres the glyph on its point. With the middle at y =
    // 300, the icon is centred at 286 and the line of text below at 320.
    fg->AddText(ifont, ui::theme::text_px(ICON), ImVec2(c.x - is.x / 2, c.y - ICON_UP - is.y / 2), packed(pal.accent),
                icon.c_str());
    const char* line = "Drop artwork (PNG, JPG, SVG), a .vlm design, or a DST/PES/JEF file to edit";
    ImFont* sfont = ui::theme::font(ui::theme::Family::Semibold, TEXT);
    const ImVec2 ts = sfont->CalcTextSizeA(ui::theme::text_px(TEXT), FLT_MAX, 0, line);
    fg->AddText(sfont, ui::theme::text_px(TEXT), ImVec2(c.x - ts.x / 2, c.y + TEXT_DOWN - ts.y / 2),
                packed(pal.strong_text), line);
  }
}

}  // namespace app
