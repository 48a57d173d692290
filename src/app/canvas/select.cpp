// The Select tool: picking, click and marquee selection, moving, rotating and
// scaling the selection with its handles, dragging the entry and exit markers,
// and the entry/exit pick.
#include <algorithm>
#include <cmath>

#include "app/canvas/rules.hpp"
#include "polyops/polyops.hpp"
#include "ui/cursor.hpp"

namespace app {
namespace {

using ui::cursor::Shape;

// Pick radii around the handles, screen points: hovering and pressing.
constexpr float ROTATE_HOVER = 10, ROTATE_PRESS = 11, SCALE_HOVER = 8, SCALE_PRESS = 9;
// The marker's head: its centre above the point and its radius, screen points.
constexpr float MARKER_UP = 14, MARKER_R = 8.5f;

float dist(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The edges count as inside; a has to be the upper left corner and b the lower right.
bool inside(ImVec2 p, ImVec2 a, ImVec2 b) { return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y; }

// Returns the index of the first handle in reach, so the earlier one wins when a small selection
// brings them close together. The same index is used to look up SCALE_HANDLES.
std::optional<std::size_t> scale_handle_at(const canvas::SelectionGeometry& g, ImVec2 p, float radius) {
  for (std::size_t i = 0; i < g.scale.size(); ++i) {
    if (dist(g.scale[i], p) <= radius) return i;
  }
  return std::nullopt;
}

Shape resize_cursor(canvas::ScaleHandle h) {
  if (h.sx == 0) return Shape::ResizeNS;
  if (h.sy == 0) return Shape::ResizeEW;
  // Equal signs mean the upper left or lower right corner, because y grows downward.
  return h.sx == h.sy ? Shape::ResizeNWSE : Shape::ResizeNESW;
}

}  // namespace

namespace canvas {
// Works on the whole group of the clicked object. Without toggle the group replaces the selection;
// with it, the clicked object's own state decides whether the group is removed or added.
void select_object(App& a, std::uint64_t id, bool toggle) {
  const std::vector<std::uint64_t> group = a.design.group_of(id);
  if (!toggle) {
    a.selection = group;
  } else if (std::ranges::find(a.selection, id) != a.selection.end()) {
    std::erase_if(a.selection, [&](std::uint64_t s) { return std::ranges::find(group, s) != group.end(); });
  } else {
    for (std::uint64_t g : group) {
      // Members already selected are skipped, so an id does not appear twice.
      if (std::ranges::find(a.selection, g) == a.selection.end()) a.selection.push_back(g);
    }
  }
  // A chosen node or stitch belongs to the earlier selection and would point into the wrong
  // object.
  a.selected_node.reset();
  a.stitch_selection.clear();
}
}  // namespace canvas

namespace {

void move_selection(App& a, geom::Pt d) {
  for (std::uint64_t id : a.selection) {
    if (design::EmbObject* o = a.design.find(id)) o->translate(d);
  }
  a.mark_edited();
}

// Drops everything half done under the old tool before the new one takes over. A measurement
// survives only a switch to the measuring tool.
void switch_tool(App& a, Tool t) {
  if (t != Tool::Measure) a.measurement.reset();
  a.draft.clear();
  a.draft_corners.clear();
  a.guide_target.reset();
  a.marker_pick.reset();
  a.selected_node.reset();
  a.stitch_selection.clear();
  // These two tools work on one object, so just the first selected one is kept.
  if ((t == Tool::Points || t == Tool::Stitches) && a.selection.size() > 1) a.selection.resize(1);
  a.tool = t;
}

// Full copies, in the design's order. Rotating and scaling start from them at each frame of the
// drag.
std::vector<design::EmbObject> snapshot_of(const App& a) {
  std::vector<design::EmbObject> out;
  for (const design::EmbObject& o : a.design.objects) {
    if (std::ranges::find(a.selection, o.id) != a.selection.end()) out.push_back(o);
  }
  return out;
}

// Here 0 means the entry and any other value the exit, matching the order in marker_at.
void set_end(design::EmbObject& o, std::uint8_t which, geom::Pt p) {
  (which == 0 ? o.seq.entry : o.seq.exit) = p;
  o.invalidate();
}

}  // namespace

std::optional<std::uint64_t> App::hit_test(geom::Pt p, double tol) const {
  return canvas::hit_test(design.objects, p, tol);
}

// The second value tells the result: 0 for the entry, 1 for the exit, 2 for no hit. The id may be
// set even without a hit, so callers must test the second value. Markers can be grabbed only with
// exactly one object selected.
std::pair<std::uint64_t, std::uint8_t> App::marker_at(const canvas::View& v, ImVec2 pointer) const {
  constexpr std::uint8_t NONE = 2;
  if (selection.size() != 1) return {0, NONE};
  const design::EmbObject* o = design.find(selection[0]);
  if (!o) return {0, NONE};
  const std::array<std::optional<geom::Pt>, 2> ends{o->seq.entry, o->seq.exit};
  for (std::uint8_t which = 0; which < 2; ++which) {
    if (!ends[which]) continue;
    const ImVec2 p = v.to_screen(*ends[which]);
    // The pointer is tested against the marker's head, 14 points above the stitch position itself.
    if (dist(ImVec2(p.x, p.y - MARKER_UP), pointer) <= MARKER_R) return {o->id, which};
  }
  return {o->id, NONE};
}

// Puts back the untouched copies and applies the whole transform to them, so rounding does not
// build up from frame to frame. Objects that are no longer in the design are skipped.
void App::restore(const std::vector<design::EmbObject>& snapshot, const design::Mat2& m, geom::Pt centre) {
  for (const design::EmbObject& s : snapshot) {
    design::EmbObject* live = design.find(s.id);
    if (!live) continue;
    *live = s;
    live->transform(m, centre);
  }
  mark_edited();
}

void App::select_input(const canvas::Gesture& g, const canvas::View& v, bool shift, double tol) {
  const geom::BBox box = selection_bbox();
  // Built from the selection as it is at the start of the call; the hover and press steps share
  // it.
  const std::optional<canvas::SelectionGeometry> geo =
      box.is_empty() ? std::nullopt : std::optional(canvas::selection_geometry(box, v));
  // Hover.
  if (!drag_state && g.pointer && g.hovered) {
    const ImVec2 p = *g.pointer;
    std::optional<std::size_t> h;
    // Hover tests run in the same order as the press below, so the cursor announces the drag that
    // would start. Their radii are a point smaller for the handles.
    if (marker_at(v, p).second != 2) {
      ui::cursor::set(Shape::OpenHand);
    } else if (geo && dist(geo->rotate, p) <= ROTATE_HOVER) {
      ui::cursor::set(Shape::Alias);
      canvas_hint = "Rotate the shape: drag round. Shift snaps to 15\u00b0, Esc cancels.";
    } else if (geo && (h = scale_handle_at(*geo, p, SCALE_HOVER))) {
      ui::cursor::set(resize_cursor(canvas::SCALE_HANDLES[*h]));
    } else if (geo && inside(p, geo->min, geo->max)) {
      ui::cursor::set(Shape::Move);
    }
  }
  // Press: a drag begins with the primary button.
  if (g.drag_started) {
    // The place where the button went down decides, as the pointer may have moved on before the
    // drag was recognised.
    const ImVec2 sp = g.press.value_or(g.pointer.value_or(ImVec2(0, 0)));
    if (!g.press && !g.pointer) return;
    const geom::Pt p = v.to_design(sp);
    std::optional<std::size_t> h;
    if (const auto [id, which] = marker_at(v, sp); which != 2) {
      drag_state = Drag{drag::Marker{which, id}};
    } else if (geo && dist(geo->rotate, sp) <= ROTATE_PRESS) {
      const geom::Pt c = box.centre();
      // The pointer's angle at the press is kept as the zero of the turn, so the shape does not
      // jump when grabbed off the handle's centre.
      drag_state = Drag{drag::Rotate{history.dirty, c, std::atan2(p.y - c.y, p.x - c.x), snapshot_of(*this)}};
    } else if (geo && (h = scale_handle_at(*geo, sp, SCALE_PRESS))) {
      const canvas::ScaleHandle sh = canvas::SCALE_HANDLES[*h];
      drag_state = Drag{drag::Scale{history.dirty, sh.sx, sh.sy, canvas::scale_pivot(box, sh), box, snapshot_of(*this)}};
    } else if (const auto hit = hit_test(p, tol)) {
      // An object already selected keeps the selection as it is, so dragging one of several moves
      // them all.
      if (std::ranges::find(selection, *hit) == selection.end()) canvas::select_object(*this, *hit, shift);
      drag_state = Drag{drag::Move{p}};
    } else if (geo && inside(sp, geo->min, geo->max)) {
      // Gaps between the selected shapes also move them, as long as the press is inside the
      // selection box.
      drag_state = Drag{drag::Move{p}};
    } else {
      drag_state = Drag{drag::Marquee{p, p}};
    }
  }
  // Drag.
  if (g.dragging && g.primary_down && g.pointer && drag_state) {
    const geom::Pt p = v.to_design(*g.pointer);
    if (auto* m = drag_state->get<drag::Move>()) {
      // Whole grid steps, the rest carried to the next frame: the moved shapes
      // round alike at every frame, so their remembered outlines serve the drag.
      const geom::Pt d = polyops::on_grid(p - m->last);
      if (d.x != 0 || d.y != 0) move_selection(*this, d);
      // Advances by the rounded step only, which leaves the remainder in the next difference.
      m->last += d;
    } else if (auto* r = drag_state->get<drag::Rotate>()) {
      // The angle is the full turn since the press, not the change since the last frame, which is
      // why it is applied to the snapshot.
      const double a = canvas::rotate_angle(p, r->centre, r->start_angle, shift);
      const double c = std::cos(a), s = std::sin(a);
      restore(r->snapshot, {c, -s, s, c}, r->centre);
    } else if (auto* sc = drag_state->get<drag::Scale>()) {
      const auto [fx, fy] =
          canvas::scale_factors(p, sc->start_box, {sc->sx, sc->sy}, sc->pivot, shift != keep_proportions);
      restore(sc->snapshot, {fx, 0, 0, fy}, sc->pivot);
    } else if (auto* mq = drag_state->get<drag::Marquee>()) {
      mq->current = p;
    } else if (auto* mk = drag_state->get<drag::Marker>()) {
      if (design::EmbObject* o = design.find(mk->object)) {
        set_end(*o, mk->which, snap_target(p, std::nullopt, v.zoom).p);
        mark_edited();
      }
    }
  }
  // Release.
  if (g.drag_stopped && drag_state) {
    // Moved out before the reset, since the marquee's corners are still needed to pick the shapes.
    const Drag ended = std::move(*drag_state);
    drag_state.reset();
    if (const auto* mq = ended.get<drag::Marquee>()) {
      selection = canvas::marquee_pick(design, mq->start, mq->current, selection, shift);
    }
  }
  // Clicks.
  if ((g.clicked || g.double_clicked) && g.pointer) {
    const auto hit = hit_test(v.to_design(*g.pointer), tol);
    if (g.double_clicked) {
      if (hit) {
        // Reduced to the one shape before the switch, because the point tool edits a single
        // object.
        selection = {*hit};
        switch_tool(*this, Tool::Points);
      }
    } else if (hit) {
      canvas::select_object(*this, *hit, shift);
    } else if (!shift) {
      // With Shift held, a click on empty canvas leaves the selection alone, so a missed click
      // does not lose it.
      selection.clear();
    }
  }
}

// Must be called only while marker_pick holds a value, because it is read without a check.
void App::marker_pick_input(const canvas::Gesture& g, const canvas::View& v) {
  if (!g.clicked && !g.double_clicked) return;
  const MarkerPick pick = *marker_pick;
  // The click uses up the pick even if the pointer is missing or the object is gone.
  marker_pick.reset();
  if (!g.pointer) return;
  design::EmbObject* o = design.find(pick.object);
  if (!o) return;
  const bool entry = pick.end == MarkerPick::End::Entry;
  set_end(*o, entry ? 0 : 1, snap_target(v.to_design(*g.pointer), std::nullopt, v.zoom).p);
  mark_edited();
  toast(entry ? "Entry point set" : "Exit point set");
}

}  // namespace app
