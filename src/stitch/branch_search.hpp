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
// priced, and the cost found is the least. least(u, v) is a lower bound of the
// edge's own cost: what relax gives is never below dist[u] + least(u, v).
//
// Each settled node relaxes every node not yet settled, in the order they were
// settled, and the next node settled is the first of least cost plus estimate.
// The relax calls into a node are put off until that node may be the next one
// settled (the least costs bound what they can give), and then made in that
// order: nodes never near the front are never priced, and every relax call
// made sees the distances it would have seen had the calls been made at once.
// The node indices from 0 to 1, or nothing when node 1 cannot be reached.
template <class Relax, class Reached, class Estimate, class Least>
std::optional<std::vector<std::size_t>> dense_shortest_path(std::size_t n, Relax&& relax, Reached&& reached,
                                                            Estimate&& estimate, Least&& least) {
  assert(n >= 2);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> dist(n, kInf);
  std::vector<std::size_t> pred(n, n);
  std::vector<double> ahead(n);  // estimate per node
  for (std::size_t i = 0; i < n; ++i) ahead[i] = estimate(i);
  std::vector<double> bound(n, kInf);  // dist + estimate
  std::vector<char> settled(n, 0);
  std::vector<std::size_t> order;           // the settled nodes, in order
  std::vector<std::size_t> relaxed(n, 0);   // per node: how many of them have relaxed it
  std::vector<double> unpriced(n, kInf);    // per node: the least dist[u] + least(u, v) of the others
  dist[0] = 0.0;
  bound[0] = ahead[0];
  // Makes the relax calls into v put off so far.
  const auto price = [&](std::size_t v) {
    for (; relaxed[v] < order.size(); ++relaxed[v]) {
      const std::size_t u = order[relaxed[v]];
      const std::optional<double> cand = relax(u, v, dist);
      if (cand && *cand < dist[v]) {
        dist[v] = *cand;
        bound[v] = *cand + ahead[v];
        pred[v] = u;
        reached(u, v);
      }
    }
    unpriced[v] = kInf;
  };
  for (;;) {
    // The first node of least bound, telling apart a node's bound from the
    // floor its unmade relax calls put under it: a floor at the front is
    // priced, and the front looked for again.
    std::size_t u = n;
    for (;;) {
      u = n;
      double front = kInf;
      for (std::size_t i = 0; i < n; ++i) {
        if (settled[i]) continue;
        const double floor = std::min(bound[i], unpriced[i] + ahead[i]);
        if (!std::isfinite(std::min(dist[i], unpriced[i]))) continue;
        if (u == n || floor < front) {
          u = i;
          front = floor;
        }
      }
      if (u == n || relaxed[u] == order.size()) break;
      price(u);
    }
    if (u == n || u == 1) break;
    settled[u] = 1;
    order.push_back(u);
    for (std::size_t v = 0; v < n; ++v) {
      if (v == u || settled[v]) continue;
      unpriced[v] = std::min(unpriced[v], dist[u] + least(u, v));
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
