#pragma once
// The frame turned by a fill angle, in which every fill row is horizontal.
#include <cmath>
#include <numbers>
#include <vector>

#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace stitch::fill {

// Degrees to radians; a non-finite angle counts as 0.
inline double radians(double degrees) { return std::isfinite(degrees) ? degrees * std::numbers::pi / 180.0 : 0.0; }

struct Frame {
  double c = 1.0;
  double s = 0.0;

  // A non-finite angle (radians) counts as 0.
  explicit Frame(double angle) {
    if (std::isfinite(angle)) {
      c = std::cos(angle);
      s = std::sin(angle);
    }
  }

  // Design point to rotated frame; points are first pulled into the working
  // range so that every later length and count stays finite and bounded.
  geom::Pt turn(geom::Pt p) const {
    p = within_range(p);
    return {p.x * c + p.y * s, -p.x * s + p.y * c};
  }
  // Rotated frame back to design coordinates.
  geom::Pt back(geom::Pt p) const { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

  geom::RingSet turn(const geom::RingSet& rings) const {
    geom::RingSet out;
    out.reserve(rings.size());
    for (const auto& r : rings) {
      auto& o = out.emplace_back();
      o.reserve(r.size());
      for (const geom::Pt& p : r) o.push_back(turn(p));
    }
    return out;
  }
  void back_in_place(std::vector<geom::Pt>& pts) const {
    for (geom::Pt& p : pts) p = back(p);
  }
};

}  // namespace stitch::fill
