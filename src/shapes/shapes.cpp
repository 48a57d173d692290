// Node outlines of parametric shapes fitted into a box.
#include "shapes/shapes.hpp"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace shapes {

namespace {

using design::geometry::Node;
using design::geometry::NodeKind;
using design::geometry::Nodes;

// A point of an outline before it is fitted to a box; smooth decides whether its node becomes
// Smooth or stays a corner.
struct UnitPt {
  geom::Pt p;
  bool smooth = false;
};

std::vector<UnitPt> unit_outline(const ShapeSpec& spec) {
  constexpr double pi = std::numbers::pi;
  std::vector<UnitPt> u;
  switch (spec.kind) {
    case ShapeKind::Rect:
      u = {{{-1, -1}, false}, {{1, -1}, false}, {{1, 1}, false}, {{-1, 1}, false}};
      break;
    case ShapeKind::Ellipse:
      for (int k = 0; k < 12; ++k) {
        const double th = k * 30.0 * pi / 180.0;
        u.push_back({{std::cos(th), std::sin(th)}, true});
      }
      break;
    case ShapeKind::Polygon: {
      const int n = spec.sides > 3 ? spec.sides : 3;
      for (int k = 0; k < n; ++k) {
        // The quarter turn back puts the first corner at (0, -1); with four sides the corners fall
        // at -90, 0, 90 and 180 degrees.
        const double th = k * 2.0 * pi / n - pi / 2.0;
        u.push_back({{std::cos(th), std::sin(th)}, false});
      }
      break;
    }
    case ShapeKind::Star: {
      const int z = spec.points > 3 ? spec.points : 3;
      // Floor for the inner radius, with the tips at radius 1. A curved five-point star gets
      // cos(36 degrees) / 3 + 0.04, about 0.31, while a straight one may go down to 0.05.
      const double r_min = spec.curved ? std::cos(pi / z) / 3.0 + 0.04 : 0.05;
      double r = spec.inner;
      if (!(r >= r_min)) r = r_min;  // NaN takes the minimum too
      if (r > 0.95) r = 0.95;
      for (int k = 0; k < 2 * z; ++k) {
        const double th = k * pi / z - pi / 2.0;
        const geom::Pt dir{std::cos(th), std::sin(th)};
        if (k % 2 == 0) u.push_back({dir, false});
        else u.push_back({dir * r, spec.curved});
      }
      break;
    }
  }
  return u;
}

}  // namespace

Nodes outline(const ShapeSpec& spec, geom::Pt a, geom::Pt b) {
  const std::vector<UnitPt> unit = unit_outline(spec);
  geom::BBox ub;
  for (const UnitPt& u : unit) ub.extend(u.p);
  const geom::BBox box = geom::BBox::spanning(a, b);
  // Scales from the outline's own extent, not the unit square, so the shape touches all four sides
  // of the box: a triangle spans only -1 to 0.5 in y. The 1e-9 floor avoids a division by zero.
  const double sx = box.width() / std::fmax(ub.width(), 1e-9);
  const double sy = box.height() / std::fmax(ub.height(), 1e-9);
  Nodes out;
  out.reserve(unit.size());
  for (const UnitPt& u : unit) {
    Node n = Node::corner({box.min_x + (u.p.x - ub.min_x) * sx, box.min_y + (u.p.y - ub.min_y) * sy});
    if (u.smooth) n.kind = NodeKind::Smooth;
    out.push_back(n);
  }
  return out;
}

// Rebuilds the outline in the nodes' bounding box and compares index by index, so the same shape
// started at another node does not match.
bool is_pristine(const ShapeSpec& spec, const Nodes& nodes) {
  if (nodes.empty()) return false;
  geom::BBox box;
  for (const Node& n : nodes) box.extend(n.p);
  const Nodes ref = outline(spec, {box.min_x, box.min_y}, {box.max_x, box.max_y});
  if (ref.size() != nodes.size()) return false;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const Node& n = nodes[i];
    // Negated so that a NaN distance counts as a mismatch.
    if (!(n.p.dist(ref[i].p) < 1e-6) || n.kind != ref[i].kind || n.h_in || n.h_out) return false;
  }
  return true;
}

}  // namespace shapes
