#include "stitch/branch.hpp"

#include <cmath>

#include "polyops/polyops.hpp"
#include "stitch/pieces.hpp"

namespace stitch::branch {

std::optional<std::vector<geom::Pt>> route_cached(const Cover&, geom::Pt, geom::Pt) { return std::nullopt; }

double shown_length(const std::vector<geom::Pt>& path, const geom::RingSet& rings) {
  const geom::RingSet inner = polyops::offset(rings, -0.15);
  double total = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const geom::Pt a = path[i - 1], b = path[i];
    const double len = a.dist(b);
    const auto n = static_cast<std::size_t>(piece_count(len / 0.1));
    for (std::size_t j = 0; j < n; ++j) {
      const geom::Pt mid = a + (b - a) * ((static_cast<double>(j) + 0.5) / static_cast<double>(n));
      if (!geom::point_in_rings(inner, mid)) total += len / static_cast<double>(n);
    }
  }
  return total;
}

std::vector<geom::RingSet> reachable(std::vector<geom::RingSet> candidates, const std::vector<geom::Pt>&,
                                     const std::vector<geom::RingSet>&) {
  std::vector<geom::RingSet> out;
  for (auto& c : candidates) {
    if (!c.empty()) out.push_back(std::move(c));
  }
  return out;
}

geom::RingSet union_all(const std::vector<geom::RingSet>& sets) {
  geom::RingSet acc;
  for (const auto& s : sets) {
    if (s.empty()) continue;
    acc = polyops::boolean(acc, s, polyops::BoolOp::Union);
  }
  return acc;
}

}  // namespace stitch::branch
