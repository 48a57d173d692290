#pragma once
// Joining consecutive runs of a texture fill into continuously sewn paths.
#include <algorithm>
#include <vector>

#include "geom/geom.hpp"

namespace stitch::textures {

// Needle points of one texture fill; a fill whose lines would need more (a
// huge area at a tiny spacing) takes longer stitches instead.
inline constexpr double kMaxTexturePoints = 2'000'000.0;

// The stitch length raised so that lines of this total length stay within the budget.
inline double bounded_step(double step, double total_length) {
  return std::max(step, total_length / kMaxTexturePoints);
}

inline double total_length(const std::vector<std::vector<geom::Pt>>& lines) {
  double t = 0.0;
  for (const auto& l : lines) {
    for (std::size_t i = 1; i < l.size(); ++i) t += l[i - 1].dist(l[i]);
  }
  return t;
}

// Runs of fewer than two points are left out; a run whose start lies within
// `gap` of the current path's end continues it (an exactly repeated point is
// not sewn twice), any other starts a new path.
inline std::vector<std::vector<geom::Pt>> join(std::vector<std::vector<geom::Pt>> runs, double gap) {
  std::vector<std::vector<geom::Pt>> paths;
  for (auto& run : runs) {
    if (run.size() < 2) continue;
    if (!paths.empty() && paths.back().back().dist(run.front()) <= gap) {
      auto& path = paths.back();
      const bool repeated = path.back() == run.front();
      path.insert(path.end(), run.begin() + (repeated ? 1 : 0), run.end());
    } else {
      paths.push_back(std::move(run));
    }
  }
  return paths;
}

}  // namespace stitch::textures
