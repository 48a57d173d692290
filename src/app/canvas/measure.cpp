// The Angle tool (a line across a fill sets its stitch angle) and the Measure
// tool (a snapped line with its length and angle).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/canvas/rules.hpp"
#include "ui/cursor.hpp"
#include "ui/degrees.hpp"

namespace app {
namespace {

// Turns pointer gestures into two kinds of line drag. The start of a drag stores the pressed point
// in drag_state, later frames move the end, and the release drops the drag. The measuring drag
// keeps its latest line in measurement, which outlives the drag, while the direction drag writes
// its angle on release to the objects fixed when it began. Holding Shift locks the line to 15°
// steps in both.
constexpr double STEP_15 = std::numbers::pi / 12;

// The end point keeping its distance from the start with the angle on 15°.
geom::Pt locked(geom::Pt start, geom::Pt p) {
  const geom::Pt d = p - start;
  // Rounding the angle in units of one step picks the nearest one: 50° becomes 45° and 53° becomes
  // 60°. A zero-length line stays at start, since the unit vector is scaled by d.len().
  const double a = std::round(std::atan2(d.y, d.x) / STEP_15) * STEP_15;
  return start + geom::Pt{std::cos(a), std::sin(a)} * d.len();
}

}  // namespace

namespace canvas {

double whole_degrees_in_range(double deg) {
  constexpr double TURN = 360, HALF = 180;
  // fmod keeps the sign of its input, so t lies strictly between -360 and 360 and a single turn
  // brings it into (-180, 180]: 270 becomes -90, -190 becomes 170 and -180 becomes 180.
  double t = std::fmod(std::round(deg), TURN);
  if (t > HALF) t -= TURN;
  if (t <= -HALF) t += TURN;
  return t;
}

bool is_direction_target(const design::EmbObject& o) {
  using design::params::Style;
  if (o.manual || o.shape.is<design::Stitches>()) return false;
  return o.style == Style::Tatami || o.style == Style::SatinFill || o.style == Style::Motif ||
         (o.style == Style::Guided && !o.guide);
}

}  // namespace canvas

std::vector<std::uint64_t> App::angle_targets() const {
  std::vector<std::uint64_t> out;
  for (const design::EmbObject& o : design.objects) {
    if (std::ranges::find(selection, o.id) != selection.end() && canvas::is_direction_target(o)) out.push_back(o.id);
  }
  return out;
}

void App::measure_input(const canvas::Gesture& g, const canvas::View& v) {
  if (g.hovered) ui::cursor::set(ui::cursor::Shape::Crosshair);
  if (g.drag_started && g.press) {
    drag_state = Drag{drag::Measure{snap_target(v.to_design(*g.press), std::nullopt, v.zoom).p}};
  }
  if (drag_state && g.pointer) {
    if (const auto* m = drag_state->get<drag::Measure>()) {
      const geom::Pt p = v.to_design(*g.pointer);
      // The lock replaces snapping here, because a snapped end would pull the line off its 15°
      // step.
      const geom::Pt end = shift_held ? locked(m->start, p) : snap_target(p, std::nullopt, v.zoom).p;
      measurement = std::pair{m->start, end};
    }
  }
  if (g.drag_stopped && drag_state && drag_state->is<drag::Measure>()) drag_state.reset();
}

void App::direction_tool_input(const canvas::Gesture& g, const canvas::View& v, double tol) {
  if (g.hovered) ui::cursor::set(ui::cursor::Shape::Crosshair);
  if (g.drag_started && g.press) {
    const geom::Pt p = v.to_design(*g.press);
    std::vector<std::uint64_t> targets = angle_targets();
    // With no suitable selection, the object under the press becomes both selection and target if
    // it passes the same test. Otherwise targets stays empty, which the release reports.
    if (targets.empty()) {
      if (const auto hit = hit_test(p, tol)) {
        const design::EmbObject* o = design.find(*hit);
        if (o && canvas::is_direction_target(*o)) {
          selection = {*hit};
          targets = {*hit};
        }
      }
    }
    drag_state = Drag{drag::DirectionLine{p, p, targets}};
  }
  if (drag_state && g.pointer) {
    if (auto* d = drag_state->get<drag::DirectionLine>()) {
      const geom::Pt p = v.to_design(*g.pointer);
      d->end = shift_held ? locked(d->start, p) : p;
    }
  }
  if (g.drag_stopped && drag_state) {
    const Drag ended = std::move(*drag_state);
    drag_state.reset();
    if (const auto* d = ended.get<drag::DirectionLine>()) {
      // Lines shorter than this on the screen set nothing.
      constexpr double MIN_POINTS = 6;
      if (d->targets.empty()) {
        toast_err("Start the line on a fill, or select fills first. Satins follow their column, contours their outline.");
      } else if (d->end.dist(d->start) * v.zoom >= MIN_POINTS) {
        const geom::Pt dd = d->end - d->start;
        const double theta = canvas::whole_degrees_in_range(std::atan2(dd.y, dd.x) * 180 / std::numbers::pi);
        std::size_t n = 0;
        // Targets are held by id and looked up again, so one that is gone by now is skipped and
        // left out of the count.
        for (std::uint64_t id : d->targets) {
          if (design::EmbObject* o = design.find(id)) {
            o->params.angle = theta;
            o->invalidate();
            ++n;
          }
        }
        mark_edited();
        toast("Stitch direction " + ui::widgets::degrees_text(theta) + " for " + std::to_string(n) + " object" +
              (n == 1 ? "" : "s"));
      }
    }
  }
  if ((g.clicked || g.double_clicked) && g.pointer) {
    if (const auto hit = hit_test(v.to_design(*g.pointer), tol)) {
      canvas::select_object(*this, *hit, shift_held);
    } else {
      selection.clear();
    }
  }
}

}  // namespace app
