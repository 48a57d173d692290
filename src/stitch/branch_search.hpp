#pragma once
// Shortest paths over small complete graphs (internal to hidden travel routing).
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace stitch::branch {

// A shortest path from node 0 to node 1 over the complete graph of n nodes,
// quadratic in n (the node lists are bounded to a few hundred). relax(u, v,
// dist) gives the cost of reaching v through u, or nothing when the edge is
// closed or cannot improve on dist[v]; reached(u, v) hears of each improvement
// right after the relax call that found it. estimate(v) is a lower bound of the
// cost from v to node 1 that no edge breaks (estimate(u) ≤ cost(u, v) +
// estimate(v), as the straight distance is for costs never below the length):
// nodes are settled by cost plus estimate, so those far off the way are never
// priced, and the cost found is the least. The node indices from 0 to 1, or
// nothing when node 1 cannot be reached.
template <class Relax, class Reached, class Estimate>
std::optional<std::vector<std::size_t>> dense_shortest_path(std::size_t n, Relax&& relax, Reached&& reached,
                                                            Estimate&& estimate) {
  assert(n >= 2);
  std::vector<double> dist(n, std::numeric_limits<double>::infinity());
  std::vector<std::size_t> pred(n, n);
  std::vector<double> bound(n, std::numeric_limits<double>::infinity());  // dist + estimate
  std::vector<char> settled(n, 0);
  dist[0] = 0.0;
  bound[0] = estimate(std::size_t{0});
  for (;;) {
    std::size_t u = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (settled[i] || !std::isfinite(dist[i])) continue;
      if (u == n || bound[i] < bound[u]) u = i;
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
  std::vector<std::size_t> path;
  for (std::size_t i = 1;; i = pred[i]) {
    path.push_back(i);
    if (i == 0) break;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace stitch::branch
