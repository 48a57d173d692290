#include "stitch/branch_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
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
  f.path = dense_shortest_path(g.pts.size(), relax, [](std::size_t, std::size_t) {}, estimate,
                               [&](std::size_t u, std::size_t v) { return g.pts[u].dist(g.pts[v]); });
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

// The search that relaxes every node from each node it settles, at once.
template <class Relax, class Reached, class Estimate>
std::optional<std::vector<std::size_t>> plain_shortest_path(std::size_t n, Relax&& relax, Reached&& reached,
                                                            Estimate&& estimate) {
  std::vector<double> dist(n, std::numeric_limits<double>::infinity()), bound(n, dist[0]);
  std::vector<std::size_t> pred(n, n);
  std::vector<char> settled(n, 0);
  dist[0] = 0.0;
  bound[0] = estimate(std::size_t{0});
  for (;;) {
    std::size_t u = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!settled[i] && std::isfinite(dist[i]) && (u == n || bound[i] < bound[u])) u = i;
    }
    if (u == n || u == 1) break;
    settled[u] = 1;
    for (std::size_t v = 0; v < n; ++v) {
      if (v == u || settled[v]) continue;
      const std::optional<double> cand = relax(u, v, dist);
      if (cand && *cand < dist[v]) {
        dist[v] = *cand;
        bound[v] = *cand + estimate(v);
        pred[v] = u;
        reached(u, v);
      }
    }
  }
  if (!std::isfinite(dist[1])) return std::nullopt;
  std::vector<std::size_t> path{1};
  while (path.back() != 0) path.push_back(pred[path.back()]);
  return std::vector<std::size_t>(path.rbegin(), path.rend());
}

// Relax calls put off until their node may be settled next find the path the
// plain search finds, the same node for node, ties included (points on a
// coarse lattice, or on one line where every cost is a whole number, with
// penalties in whole steps tie often), and price fewer edges on the way to
// the end. With the end cut off every node reached is settled, and each is
// last reached through the same node in both. The relax refuses edges that cannot improve, as the
// routes' do (their cost stops counting once it reaches the distance shown).
TEST(DenseShortestPath, PutOffRelaxCallsFindThePlainSearchsPath) {
  test_support::Rng rng{0x1A2Bu};
  std::size_t priced_plain = 0, priced_put_off = 0, reached = 0, cut_off = 0;
  for (const unsigned closed : {0u, 50u, 90u, 97u}) {
    for (int trial = 0; trial < 80; ++trial) {
      Graph g;
      const std::size_t n = 50;
      const bool on_a_line = trial % 2 == 1, end_cut_off = trial % 4 >= 2;
      for (std::size_t i = 0; i < n; ++i) {
        g.pts.push_back({double(rng.below(8)), on_a_line ? 0.0 : double(rng.below(8))});
      }
      g.penalty.assign(n * n, 0.0);
      for (std::size_t u = 0; u < n; ++u) {
        for (std::size_t v = 0; v < n; ++v) {
          if (u == v || (end_cut_off && v == 1) || rng.below(100) < closed) continue;
          g.penalty[u * n + v] = 1.0 + double(rng.below(3));
        }
      }
      std::size_t priced = 0;
      const auto relax = [&](std::size_t u, std::size_t v, const std::vector<double>& dist) -> std::optional<double> {
        if (!(dist[u] + g.pts[u].dist(g.pts[v]) < dist[v]) || g.penalty[u * n + v] == 0.0) return std::nullopt;
        ++priced;
        const double cand = dist[u] + g.cost(u, v);
        if (!(cand < dist[v])) return std::nullopt;
        return cand;
      };
      const auto estimate = [&](std::size_t v) { return g.pts[v].dist(g.pts[1]); };
      std::vector<std::size_t> last_plain(n, n), last_put_off(n, n);
      const auto plain = plain_shortest_path(
          n, relax, [&](std::size_t u, std::size_t v) { last_plain[v] = u; }, estimate);
      const std::size_t plain_priced = std::exchange(priced, 0);
      const auto put_off = dense_shortest_path(
          n, relax, [&](std::size_t u, std::size_t v) { last_put_off[v] = u; }, estimate,
          [&](std::size_t u, std::size_t v) { return g.pts[u].dist(g.pts[v]); });
      if (!end_cut_off) {
        priced_plain += plain_priced;
        priced_put_off += priced;
      }
      ASSERT_EQ(put_off, plain) << closed << " " << trial;
      if (end_cut_off) {
        ASSERT_EQ(last_put_off, last_plain) << closed << " " << trial;
        ++cut_off;
      }
      reached += plain ? 1 : 0;
    }
  }
  EXPECT_GT(reached, 100u);
  EXPECT_GT(cut_off, 100u);
  EXPECT_LT(priced_put_off * 2, priced_plain);
}

}  // namespace
