// Snapping of a design point: to earlier draft points, the hoop centre, the
// anchor points of visible objects, else to the snap grid.
#include <cmath>

#include "app/canvas/rules.hpp"

namespace app {

canvas::Snap App::snap_target(geom::Pt p, std::optional<std::pair<std::uint64_t, std::size_t>> exclude,
                              float at_zoom) const {
  if (!snap || command_held) return {p, false};
  // The capture radius, screen points.
  constexpr double CAPTURE = 7;
  double best = CAPTURE / at_zoom;
  std::optional<geom::Pt> found;
  auto consider = [&](geom::Pt q) {
    const double d = q.dist(p);
    if (d < best) {
      best = d;
      found = q;
    }
  };
  for (std::size_t i = draft.size() >= 1 ? draft.size() - 1 : 0; i-- > 0;) consider(draft[i]);
  consider({0, 0});
  for (const design::EmbObject& o : design.objects) {
    const design::ShapeKind k = o.shape.kind();
    if (!o.visible || (k != design::ShapeKind::Path && k != design::ShapeKind::Area && k != design::ShapeKind::Column)) {
      continue;
    }
    const std::vector<geom::Pt> pts = o.shape.points();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (exclude && exclude->first == o.id && exclude->second == i) continue;
      consider(pts[i]);
    }
  }
  if (found) return {*found, true};
  const double s = canvas::snap_step(at_zoom);
  return {{std::round(p.x / s) * s, std::round(p.y / s) * s}, false};
}

}  // namespace app
