// The drawing tools: placing the points of a run, satin or fill, dragging out
// a parametric shape, placing lettering; their previews and snap feedback.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "app/canvas/rules.hpp"
#include "app/canvas/tools.hpp"
#include "ui/cursor.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

using canvas::packed;
using ui::theme::palette;
using ui::theme::Rgba;
using ui::theme::scaled;

constexpr Rgba WHITE = ui::theme::hex(0xffffff);
constexpr Rgba INK = ui::theme::hex(0x151a24);
// The side of the shape a click makes, mm; boxes thinner than this make nothing.
constexpr double CLICK_SHAPE = 10, THIN_BOX = 0.3;
// Labels stand off the pointer by this much, points.
constexpr float LABEL_OFF = 14;

// The point at the pointer with Shift: the angle from the last point rounded
// to 15°, the length kept.
geom::Pt angle_locked(geom::Pt last, geom::Pt p) {
  // 15° in radians. From (0, 0) to (10, 3) the angle is about 16.7° and the length 10.44, so the
  // locked point is about (10.08, 2.70). A pointer exactly on the last point gives zero length and
  // returns that point.
  constexpr double STEP = std::numbers::pi / 12;
  const geom::Pt d = p - last;
  const double a = std::round(std::atan2(d.y, d.x) / STEP) * STEP;
  return last + geom::Pt{std::cos(a), std::sin(a)} * d.len();
}

// The tools that build up `draft` click by click. Input, preview and snap feedback all ask here,
// so a new point-placing tool has to be added to this test.
bool draws_points(Tool t) { return t == Tool::Run || t == Tool::Satin || t == Tool::Fill; }

// The box of a shape drag from its start and current point and the modifiers.
geom::BBox shape_box(geom::Pt s, geom::Pt c, bool shift, bool alt) {
  geom::Pt d = c - s;
  if (shift) {
    // The longer side wins and each axis keeps its own direction: a drag of (-8, 3) becomes (-8,
    // 8), a square still growing the way the pointer went.
    const double m = std::max(std::abs(d.x), std::abs(d.y));
    d = {std::copysign(m, d.x), std::copysign(m, d.y)};
  }
  // With Alt the start is the centre, so the box is twice the drag: (10, 5) gives 20 by 10 mm.
  // BBox::spanning takes two opposite corners, and a drag may run in any direction.
  return alt ? geom::BBox::spanning(s - d, s + d) : geom::BBox::spanning(s, s + d);
}

Rgba thread_colour(const App& a) {
  return ui::theme::opaque(a.design.thread(a.current_thread).rgb);
}

// Flags of 0 leave the polylines open, so callers that want a closed outline repeat its first
// point at the end.
void stroke_runs(ImDrawList* dl, const std::vector<ImVec2>& pts, float width, Rgba c) {
  for (const auto& run : canvas::strokeable_runs(pts)) {
    dl->AddPolyline(run.data(), static_cast<int>(run.size()), packed(c), 0, width);
  }
}

}  // namespace

namespace canvas {
design::geometry::Nodes draft_nodes(const std::vector<geom::Pt>& pts, const std::vector<design::geometry::NodeKind>& kinds) {
  design::geometry::Nodes out;
  out.reserve(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    design::geometry::Node n = design::geometry::Node::corner(pts[i]);
    // A point without a kind of its own stays a corner, and kinds beyond the last point are
    // ignored.
    if (i < kinds.size()) n.kind = kinds[i];
    out.push_back(n);
  }
  return out;
}
SnapMark snap_mark(const App& a, geom::Pt p, float zoom) {
  const bool feedback = draws_points(a.tool) || (a.tool == Tool::Shape && !a.drag_state) || a.marker_pick.has_value();
  // With Shift held and a point already down, draw_input locks the angle and skips snapping, so a
  // mark here would promise a snap that the click does not make.
  if (!feedback || (a.shift_held && !a.draft.empty() && draws_points(a.tool))) return {};
  const Snap s = a.snap_target(p, std::nullopt, zoom);
  if (s.snapped) return {a.closes_draft(s.p) ? SnapMark::Kind::Closing : SnapMark::Kind::Point, s.p};
  // Nothing was close enough to snap to, but with snapping on and Command up the point still gets
  // the grid cross.
  if (a.snap && !a.command_held) return {SnapMark::Kind::Grid, s.p};
  return {};
}

std::optional<std::string> draw_hint(const App& a) {
  // Indexed by the number of the shape kind, so the names must stay in the order of that enum; a
  // kind past the end is called "Shape" below.
  static constexpr std::array<const char*, 4> SHAPE_NAMES{"Rectangle", "Ellipse", "Polygon", "Star"};
  const std::size_t n = a.draft.size();
  const std::string count = std::to_string(n);
  // Alt gives the opposite of the current point setting, as the kind chosen in draw_input does.
  const std::string opt = std::string("Alt-click for a ") + (a.curve_points ? "corner" : "curve") + " point";
  // Asked before the tool, since a guide curve is drawn with the same draft and would otherwise
  // get the tool's own hint.
  if (a.guide_target) {
    if (n < 2) return "Draw the curve the fill rows should follow: click points, " + opt + ".";
    return "Guide curve: double-click or Enter to finish it. Esc cancels.";
  }
  const std::string name(tool_info(a.tool).title);
  switch (a.tool) {
    case Tool::Satin:
      if (n == 0) {
        return "Satin column: click along the middle of the column, " + opt +
               ". For a filled shape use Fill or Shapes.";
      }
      if (n == 1) return name + ": 1 point. Keep clicking, " + opt + ".";
      return name + ": " + count + " points. Double-click or Enter to finish, Backspace removes the last point.";
    case Tool::Run:
    case Tool::Fill: {
      // A fill closes from its third point on, a run from its second.
      const std::size_t finishes = a.tool == Tool::Fill ? 3 : 2;
      if (n == 0) return name + ": click to place points, " + opt + ". Shift locks angles.";
      if (n < finishes) return name + ": " + count + " point" + (n == 1 ? "" : "s") + ". Keep clicking, " + opt + ".";
      return name + ": " + count + " points. Click the first point to close it, or double-click to finish.";
    }
    case Tool::Shape: {
      const auto kind = static_cast<std::size_t>(a.shape_spec.kind);
      return std::string(kind < SHAPE_NAMES.size() ? SHAPE_NAMES[kind] : "Shape") +
             ": drag out its size. Shift keeps it even, Alt draws from the centre, a click makes a 10 mm one.";
    }
    case Tool::Text: return "Click the fabric where the text should start.";
    default: return std::nullopt;
  }
}

}  // namespace canvas

bool App::closes_draft(geom::Pt p) const {
  constexpr double SAME = 1e-9;
  // The tolerance only absorbs rounding, so `p` has to be a snapped point rather than the raw
  // pointer. Satin columns and guide curves stay open, and three points are the fewest that close.
  return draft.size() >= 3 && !guide_target && (tool == Tool::Run || tool == Tool::Fill) && draft.front().dist(p) < SAME;
}

void App::draw_input(const canvas::Gesture& g, const canvas::View& v) {
  if (g.hovered) ui::cursor::set(tool == Tool::Text ? ui::cursor::Shape::Text : ui::cursor::Shape::Crosshair);
  // Alt flips the setting for this one point: with curves on it places a corner, with curves off a
  // smooth point.
  const auto kind = (curve_points != alt_held) ? design::geometry::NodeKind::Smooth : design::geometry::NodeKind::Corner;
  if (draws_points(tool)) {
    if (g.clicked && (g.press || g.pointer)) {
      const geom::Pt P = v.to_design(g.press.value_or(*g.pointer));
      geom::Pt p = P;
      bool place = true;
      // Locking the angle replaces snapping, so a Shift-click after the first point cannot close
      // the draft.
      if (shift_held && !draft.empty()) {
        p = angle_locked(draft.back(), P);
      } else {
        const canvas::Snap s = snap_target(P, std::nullopt, v.zoom);
        p = s.p;
        if (s.snapped && closes_draft(p)) {
          // The draft is finished closed and the click adds no point, which would repeat the first
          // one.
          finish_draft(true);
          place = false;
        }
      }
      // A second click this close adds nothing (the second half of a double click).
      constexpr double NEAR_POINTS = 3, NEAR_MM = 0.3;
      // The reach is 3 screen points but at most 0.3 mm: at zoom 5 the 0.6 mm is cut to 0.3, at
      // zoom 20 it is 0.15. The cap keeps closely spaced points possible when zoomed out.
      if (place && !draft.empty() && draft.back().dist(p) <= std::min(NEAR_POINTS / v.zoom, NEAR_MM)) place = false;
      if (place) {
        draft.push_back(p);
        // Brings the kinds level with the points before this one, trimming extras and filling gaps
        // with corners, so that the kind pushed next lands at the new point's index.
        draft_corners.resize(draft.size() - 1, design::geometry::NodeKind::Corner);
        draft_corners.push_back(kind);
      }
    }
    // Runs after the click is handled, so a point clicked in the same frame is already in the
    // draft when it is finished.
    if (g.double_clicked || g.secondary_clicked) finish_draft(false);
    return;
  }
  if (tool == Tool::Shape) {
    if (g.drag_started && g.press) {
      // The box is anchored where the button went down, not where the pointer is once the drag is
      // recognised.
      const geom::Pt s = snap_target(v.to_design(*g.press), std::nullopt, v.zoom).p;
      drag_state = Drag{drag::ShapeBox{s, s}};
    }
    // Comes before the end of the drag is handled, so the pointer position of the last frame still
    // counts towards the box.
    if (drag_state && g.pointer) {
      if (auto* b = drag_state->get<drag::ShapeBox>()) b->current = snap_target(v.to_design(*g.pointer), std::nullopt, v.zoom).p;
    }
    if (g.drag_stopped && drag_state) {
      // The drag is taken out and cleared before the shape is added, so add_shape runs with no
      // drag in progress. The reset is needed because moving from an optional leaves it filled.
      const Drag ended = std::move(*drag_state);
      drag_state.reset();
      if (const auto* b = ended.get<drag::ShapeBox>()) {
        // The modifiers count as they are at release; Shift or Alt let go earlier in the drag has
        // no effect on the shape.
        const geom::BBox box = shape_box(b->start, b->current, shift_held, alt_held);
        // Either side being thin is enough to refuse: a box of 40 by 0.2 mm adds nothing and shows
        // the message.
        if (box.width() < THIN_BOX || box.height() < THIN_BOX) {
          toast_err("Drag out both a width and a height, or click for a 10 mm shape");
        } else {
          add_shape(box.min_x, box.min_y, box.max_x, box.max_y);
        }
      }
    }
    if (g.clicked && (g.press || g.pointer)) {
      const geom::Pt p = snap_target(v.to_design(g.press.value_or(*g.pointer)), std::nullopt, v.zoom).p;
      // The click is the centre: at (20, 30) the shape spans 15 to 25 across and 25 to 35 down the
      // other axis.
      constexpr double HALF = CLICK_SHAPE / 2;
      add_shape(p.x - HALF, p.y - HALF, p.x + HALF, p.y + HALF);
    }
    return;
  }
  if (tool == Tool::Text && g.clicked && (g.press || g.pointer)) {
    // Text starts at the clicked point itself; unlike the other tools it does not snap.
    const geom::Pt p = v.to_design(g.press.value_or(*g.pointer));
    add_text(p.x, p.y);
  }
}

void App::paint_drafts(ImDrawList* dl, const canvas::View& v, std::optional<ImVec2> pointer) {
  const auto& pal = palette();
  if (draws_points(tool)) {
    const Rgba c = guide_target ? pal.accent : thread_colour(*this);
    std::vector<geom::Pt> pts = draft;
    std::vector<design::geometry::NodeKind> kinds = draft_corners;
    // Evens out the lengths, since the pointer's point is appended to both lists below and the
    // handles index `kinds` by draft point.
    kinds.resize(pts.size(), design::geometry::NodeKind::Corner);
    bool closing = false;
    std::optional<geom::Pt> extra;
    if (pointer) {
      const geom::Pt P = v.to_design(*pointer);
      // Follows the same choices as draw_input, lock first and snap otherwise, so that the preview
      // shows the point a click would place. Change the two together.
      if (shift_held && !draft.empty()) {
        extra = angle_locked(draft.back(), P);
      } else {
        const canvas::Snap s = snap_target(P, std::nullopt, v.zoom);
        closing = s.snapped && closes_draft(s.p);
        // Over the closing point no extra point is added; the outline is drawn closed through the
        // draft's own points instead.
        if (!closing) extra = s.p;
      }
      if (extra) {
        pts.push_back(*extra);
        kinds.push_back(curve_points != alt_held ? design::geometry::NodeKind::Smooth : design::geometry::NodeKind::Corner);
      }
    }
    const design::geometry::Nodes nodes = canvas::draft_nodes(pts, kinds);
    auto screen = [&](const geom::Polyline& line) {
      std::vector<ImVec2> out;
      out.reserve(line.size() + 1);
      for (const geom::Pt& q : line) out.push_back(v.to_screen(q));
      return out;
    };
    // Shows the area the fill would cover, the pointer's point included, so it appears from two
    // placed points on. When closing, the solid line below already runs all the way round.
    if (tool == Tool::Fill && pts.size() >= 3 && !closing) {
      constexpr float W = 1.5f, DASH = 6, GAP = 4;
      canvas::dashed_polyline(dl, screen(design::geometry::flatten(nodes, true)), true, packed(c), W, DASH, GAP);
    }
    if (pts.size() >= 2) {
      std::vector<ImVec2> line = screen(design::geometry::flatten(nodes, closing));
      // stroke_runs draws open lines, so the closing edge needs the first point again.
      if (closing && !line.empty()) line.push_back(line.front());
      constexpr float MIN_SATIN = 2, SATIN_OPACITY = 0.45f, LINE_W = 2, LINE_OPACITY = 0.9f;
      if (tool == Tool::Satin) {
        // The column is drawn at its real width, mm times zoom, but at least 2 points: 0.4 mm at
        // zoom 4 would be 1.6 and is drawn as 2.
        stroke_runs(dl, line, std::max(v.zoom * static_cast<float>(new_params.width), MIN_SATIN), scaled(c, SATIN_OPACITY));
      } else {
        stroke_runs(dl, line, LINE_W, scaled(c, LINE_OPACITY));
      }
      // A thin white centre line keeps the path readable over fabric or stitches of the thread's
      // own colour.
      stroke_runs(dl, line, 1, WHITE);
    }
    constexpr float HANDLE = 3.5f, BORDER = 1.2f, ROUND = 4, SQUARE = 2;
    // Goes over `draft`, not `pts`: the point under the pointer is not placed yet and gets no
    // handle.
    for (std::size_t i = 0; i < draft.size(); ++i) {
      const ImVec2 p = v.to_screen(draft[i]);
      // The rounding of 4 is more than half the 7-point handle, so a smooth point shows as a disc,
      // while a corner stays a square with softened corners.
      const float r = kinds[i] == design::geometry::NodeKind::Smooth ? ROUND : SQUARE;
      dl->AddRectFilled(ImVec2(p.x - HANDLE, p.y - HANDLE), ImVec2(p.x + HANDLE, p.y + HANDLE), packed(WHITE), r);
      dl->AddRect(ImVec2(p.x - HANDLE, p.y - HANDLE), ImVec2(p.x + HANDLE, p.y + HANDLE), packed(INK), r, 0, BORDER);
    }
    // The length runs from the last placed point to where the next would go; there is none to show
    // while closing.
    if (!draft.empty() && extra) {
      const ImVec2 e = v.to_screen(*extra);
      canvas::widget_label(dl, canvas::length_text(draft.back().dist(*extra), library.units == production::Units::Inches),
                           ImVec2(e.x + LABEL_OFF, e.y + LABEL_OFF));
    }
  }
  if (drag_state) {
    if (const auto* b = drag_state->get<drag::ShapeBox>()) {
      // The same box draw_input makes at release, so the preview changes as Shift or Alt is
      // pressed during the drag.
      const geom::BBox box = shape_box(b->start, b->current, shift_held, alt_held);
      const design::geometry::Nodes outline =
          shapes::outline(shape_spec, {box.min_x, box.min_y}, {box.max_x, box.max_y});
      std::vector<ImVec2> line;
      for (const geom::Pt& q : design::geometry::flatten(outline, true)) line.push_back(v.to_screen(q));
      if (!line.empty()) line.push_back(line.front());
      constexpr float W = 2.5f, OPACITY = 0.9f, BOX_OPACITY = 0.7f, DASH = 4, LABEL_X = 10, LABEL_Y = 8;
      stroke_runs(dl, line, W, scaled(thread_colour(*this), OPACITY));
      stroke_runs(dl, line, 1, WHITE);
      const ImVec2 a = v.to_screen({box.min_x, box.min_y}), z = v.to_screen({box.max_x, box.max_y});
      // The dashed frame shows the box that is measured, which the outline of an ellipse or a star
      // need not fill.
      canvas::dashed_polyline(dl, {a, ImVec2(z.x, a.y), z, ImVec2(a.x, z.y)}, true, packed(scaled(pal.accent, BOX_OPACITY)), 1,
                              DASH, DASH);
      canvas::widget_label(dl, canvas::size_label(box.width(), box.height(), library.units == production::Units::Inches),
                           ImVec2(z.x + LABEL_X, z.y + LABEL_Y));
    }
  }
  // Snap feedback.
  if (!pointer || forms.dialog != Dialog::None) return;
  // Takes the unsnapped pointer position, as snap_mark does its own snapping and returns the point
  // to mark.
  const canvas::SnapMark m = canvas::snap_mark(*this, v.to_design(*pointer), v.zoom);
  constexpr float W = 1.5f, CLOSE_R = 10, SNAP_R = 7, CROSS = 5;
  const ImVec2 q = v.to_screen(m.p);
  const ImU32 c = packed(pal.accent);
  switch (m.kind) {
    case canvas::SnapMark::Kind::None: break;
    case canvas::SnapMark::Kind::Closing:
      dl->AddCircle(q, CLOSE_R, c, 32, W);
      canvas::widget_label(dl, "Click to close the shape", ImVec2(q.x + LABEL_OFF, q.y + LABEL_OFF));
      break;
    case canvas::SnapMark::Kind::Point: dl->AddCircle(q, SNAP_R, c, 24, W); break;
    case canvas::SnapMark::Kind::Grid:
      dl->AddLine(ImVec2(q.x - CROSS, q.y), ImVec2(q.x + CROSS, q.y), c, W);
      dl->AddLine(ImVec2(q.x, q.y - CROSS), ImVec2(q.x, q.y + CROSS), c, W);
      break;
  }
}

}  // namespace app

