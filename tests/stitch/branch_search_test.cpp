#include "stitch/branch_search.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "geom/geom.hpp"
#include "support/rng.hpp"

namespace {

using geom::Pt;
using stitch::branch::dense_shortest_path;

// A complete graph over random points whose edges cost their length times a
// penalty of at least one, some closed: the kind the travel routes search.
struct Graph {
  std::vector<Pt> pts;
  std::vector<double> penalty;  // per ordered pair; 0 closes the edge

  double cost(std::size_t u, std::size_t v) const { return pts[u].dist(pts[v]) * penalty[u * pts.size() + v]; }
};

Graph random_graph(test_support::Rng& rng, std::size_t n, unsigned closed_percent) {
  Graph g;
  for (std::size_t i = 0; i < n; ++i) g.pts.push_back({double(rng.below(1000)) / 10.0, double(rng.below(1000)) / 10.0});
  g.penalty.assign(n * n, 0.0);
  for (std::size_t u = 0; u < n; ++u) {
    for (std::size_t v = u + 1; v < n; ++v) {
      if (rng.below(100) < closed_percent) continue;
      const double p = 1.0 + double(rng.below(300)) / 100.0;
      g.penalty[u * n + v] = g.penalty[v * n + u] = p;
    }
  }
  return g;
}

struct Found {
  std::optional<std::vector<std::size_t>> path;
  double cost = 0.0;
  std::size_t priced = 0;
};

template <class Estimate>
Found shortest(const Graph& g, Estimate&& estimate) {
  Found f;
  const auto relax = [&](std::size_t u, std::size_t v, const std::vector<double>& dist) -> std::optional<double> {
    if (g.penalty[u * g.pts.size() + v] == 0.0) return std::nullopt;
    ++f.priced;
    return dist[u] + g.cost(u, v);
  };
  f.path = dense_shortest_path(g.pts.size(), relax, [](std::size_t, std::size_t) {}, estimate);
  if (f.path) {
    for (std::size_t i = 1; i < f.path->size(); ++i) f.cost += g.cost((*f.path)[i - 1], (*f.path)[i]);
  }
  return f;
}

// Settled by cost plus the straight distance to the end, the search finds a
// path of the least cost (the one found with no estimate at all), and prices
// fewer edges on the way.
TEST(DenseShortestPath, TheStraightDistanceEstimateKeepsTheLeastCost) {
  test_support::Rng rng{0xA57A2u};
  std::size_t priced_blind = 0, priced_aimed = 0, reached = 0;
  for (const unsigned closed : {0u, 50u, 90u, 97u}) {
    for (int trial = 0; trial < 40; ++trial) {
      const Graph g = random_graph(rng, 60, closed);
      const Found blind = shortest(g, [](std::size_t) { return 0.0; });
      const Found aimed = shortest(g, [&](std::size_t v) { return g.pts[v].dist(g.pts[1]); });
      ASSERT_EQ(blind.path.has_value(), aimed.path.has_value()) << closed << " " << trial;
      if (!blind.path) continue;
      ++reached;
      EXPECT_EQ(aimed.path->front(), 0u);
      EXPECT_EQ(aimed.path->back(), 1u);
      EXPECT_NEAR(aimed.cost, blind.cost, 1e-9 * blind.cost) << closed << " " << trial;
      priced_blind += blind.priced;
      priced_aimed += aimed.priced;
    }
  }
  EXPECT_GT(reached, 100u);
  EXPECT_LT(priced_aimed * 2, priced_blind);
}

}  // namespace
