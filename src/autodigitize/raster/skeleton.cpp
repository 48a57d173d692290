/*
 * Turns a one-pixel-wide mask into a graph of nodes joined by pixel chains, and trims short side
 * branches from that graph. Pixels are sorted by their number of set neighbours: exactly two makes
 * a path pixel, any other count a node pixel. GraphBuild first numbers the nodes, then traces
 * chains out of them, then picks up closed rings, with each step relying on the per-pixel arrays
 * the earlier ones filled. Pruning works on the finished graph alone, in rounds of cutting and
 * merging edges. It leaves the node list untouched, so edge endpoints stay valid and some nodes
 * may end up without edges.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>

#include "autodigitize/raster/skeleton.hpp"

namespace autodigitize::raster {

namespace {

// The neighbour table of the skeleton code, in table order.
constexpr std::array<std::array<int, 2>, 8> NEIGHBOURS = {{
    {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
// Bit k stands for NEIGHBOURS[k], with y growing downwards. Even k are edge neighbours and odd k
// diagonals, which trace also relies on, so the table order must not change alone.
enum : unsigned { E = 1u << 0, S = 1u << 2, W = 1u << 4, N = 1u << 6 };

constexpr std::uint32_t NO_NODE = 0xFFFFFFFF;

struct View {
  const Mask& m;
  bool set(std::ptrdiff_t x, std::ptrdiff_t y) const {
    // Negative values are tested before the casts, which would turn them into huge unsigned
    // numbers. Everything off the grid reads as unset.
    if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= m.w || static_cast<std::size_t>(y) >= m.h) return false;
    return m.data[static_cast<std::size_t>(y) * m.w + static_cast<std::size_t>(x)] != 0;
  }
  // Neighbour bits in table order.
  unsigned code(std::size_t x, std::size_t y) const {
    unsigned c = 0;
    for (unsigned k = 0; k < 8; ++k) {
      const auto nx = static_cast<std::ptrdiff_t>(x) + NEIGHBOURS[k][0];
      const auto ny = static_cast<std::ptrdiff_t>(y) + NEIGHBOURS[k][1];
      c |= unsigned{set(nx, ny)} << k;
    }
    return c;
  }
};

// Whether the set neighbours of a code form one group, two positions being
// linked when their offsets differ by at most one in x and in y.
bool one_group(unsigned code) {
  if (code == 0) return false;
  // Grows a group from one seed bit, adding linked neighbours until a pass adds none. E and S are
  // linked (offsets differ by 1 and 1), while E and W are 2 apart in x and are not.
  unsigned seen = code & (~code + 1);  // lowest set bit
  bool grew = true;
  while (grew) {
    grew = false;
    for (unsigned a = 0; a < 8; ++a) {
      if (!((seen >> a) & 1u)) continue;
      for (unsigned b = 0; b < 8; ++b) {
        if (!((code >> b) & 1u) || ((seen >> b) & 1u)) continue;
        if (std::abs(NEIGHBOURS[a][0] - NEIGHBOURS[b][0]) <= 1 && std::abs(NEIGHBOURS[a][1] - NEIGHBOURS[b][1]) <= 1) {
          seen |= 1u << b;
          grew = true;
        }
      }
    }
  }
  return seen == code;
}

// True when two edge neighbours meet at a right angle and all set neighbours hang together without
// this pixel, so clearing it cannot split them. W, S and the south-east diagonal (code 22) pass;
// E, S and the north-west diagonal (code 37) fail, because the last touches neither.
bool redundant_corner(unsigned code) {
  auto both = [code](unsigned bits) { return (code & bits) == bits; };
  const bool right_angle = both(E | S) || both(S | W) || both(W | N) || both(N | E);
  return right_angle && one_group(code);
}

const std::array<bool, 256>& corner_table() {
  static const auto table = [] {
    std::array<bool, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = redundant_corner(c);
    return t;
  }();
  return table;
}

// Per-pixel bookkeeping of the graph builder.
struct GraphBuild {
  // Held by reference, so the mask must outlive the builder. It is declared before view, which is
  // initialised from it.
  const Mask& m;
  View view{m};
  std::vector<std::uint8_t> count;    // set neighbours of each set pixel
  std::vector<std::uint32_t> node;    // node number per pixel
  std::vector<std::uint8_t> visited;  // path pixels already traced
  Skeleton out;
  std::set<std::pair<std::size_t, std::size_t>> joined;  // node pairs with an edge

  explicit GraphBuild(const Mask& mask)
      : m(mask), count(mask.data.size(), 0), node(mask.data.size(), NO_NODE), visited(mask.data.size(), 0) {
    for (std::size_t y = 0; y < m.h; ++y)
      for (std::size_t x = 0; x < m.w; ++x)
        if (m.data[y * m.w + x]) count[y * m.w + x] = static_cast<std::uint8_t>(std::popcount(view.code(x, y)));
  }

  PixelPos pos(std::size_t i) const { return {static_cast<std::uint32_t>(i % m.w), static_cast<std::uint32_t>(i / m.w)}; }

  // Index of neighbour k of pixel i, or none when it is off the grid or unset.
  std::optional<std::size_t> neighbour(std::size_t i, unsigned k) const {
    const auto nx = static_cast<std::ptrdiff_t>(i % m.w) + NEIGHBOURS[k][0];
    const auto ny = static_cast<std::ptrdiff_t>(i / m.w) + NEIGHBOURS[k][1];
    if (!view.set(nx, ny)) return std::nullopt;
    return static_cast<std::size_t>(ny) * m.w + static_cast<std::size_t>(nx);
  }

  void add_edge(std::vector<std::size_t> chain, std::size_t from, std::size_t to) {
    SkeletonEdge e;
    e.pixels.reserve(chain.size());
    for (std::size_t i : chain) e.pixels.push_back(pos(i));
    e.from = from;
    e.to = to;
    joined.insert(std::minmax(from, to));
    out.edges.push_back(std::move(e));
  }

  // Neighbouring pixels with three or more set neighbours are flooded into one node, placed at its
  // first pixel in row-major order. Ends and isolated pixels each get a node of their own, even
  // beside a junction.
  void find_nodes() {
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < m.data.size(); ++i) {
      if (!m.data[i] || node[i] != NO_NODE || count[i] == 2) continue;
      const auto id = static_cast<std::uint32_t>(out.nodes.size());
      out.nodes.push_back(pos(i));
      node[i] = id;
      if (count[i] < 3) continue;
      stack.assign(1, i);
      while (!stack.empty()) {
        const std::size_t p = stack.back();
        stack.pop_back();
        for (unsigned k = 0; k < 8; ++k) {
          const auto q = neighbour(p, k);
          if (q && node[*q] == NO_NODE && count[*q] >= 3) {
            node[*q] = id;
            stack.push_back(*q);
          }
        }
      }
    }
  }

  // Traces an edge from node g through p0, p1; loop_start is set in loop mode.
  void trace(std::size_t g, std::size_t p0, std::size_t p1, std::optional<std::size_t> loop_start) {
    std::vector<std::size_t> chain = {p0, p1};
    std::size_t prev = p0;
    std::size_t c = p1;
    // Every step marks a fresh path pixel visited, so the walk ends within the pixel count.
    for (std::size_t guard = 0; guard <= m.data.size(); ++guard) {
      if (node[c] != NO_NODE) {
        add_edge(std::move(chain), g, node[c]);
        return;
      }
      // A ring's start has no entry in node, so the walk recognises it by index and closes the
      // loop here.
      if (loop_start && c == *loop_start) {
        add_edge(std::move(chain), g, g);
        return;
      }
      visited[c] = 1;
      std::optional<std::size_t> best;
      int best_rank = 0;
      for (unsigned k = 0; k < 8; ++k) {
        const auto q = neighbour(c, k);
        if (!q || *q == prev) continue;
        const bool is_start = loop_start && *q == *loop_start;
        if (visited[*q] && !is_start) continue;
        // Stops the walk from turning straight back into its own start. The smallest ring, four
        // pixels around a hole, closes with a chain of five entries, the start being listed twice,
        // so a return from a chain of three or fewer is refused.
        if (chain.size() <= 3 && (node[*q] == g || is_start)) continue;
        // Rank: a node pixel first, then an edge neighbour before a diagonal one.
        const int rank = (node[*q] != NO_NODE ? 0 : 2) + (k % 2 == 0 ? 0 : 1);
        if (!best || rank < best_rank) {
          best = q;
          best_rank = rank;
        }
      }
      // Nothing is left to step to, for instance when both neighbours of the path pixel belong to
      // node g. The chain then ends in a new node of its own.
      if (!best) {
        const std::size_t end = out.nodes.size();
        out.nodes.push_back(pos(c));
        add_edge(std::move(chain), g, end);
        return;
      }
      chain.push_back(*best);
      prev = c;
      c = *best;
    }
  }

  void find_edges() {
    for (std::size_t i = 0; i < m.data.size(); ++i) {
      const std::uint32_t g = node[i];
      if (g == NO_NODE) continue;
      for (unsigned k = 0; k < 8; ++k) {
        const auto q = neighbour(i, k);
        if (!q) continue;
        const std::uint32_t u = node[*q];
        if (u == NO_NODE) {
          if (!visited[*q]) trace(g, i, *q, std::nullopt);
        } else if (g < u && !joined.contains({g, u})) {
          add_edge({i, *q}, g, u);
        }
      }
    }
  }

  // Must run after find_edges: path pixels still unvisited then have no node to start from, so
  // they lie on closed rings. One trace goes all the way round, hence the break after the first
  // neighbour.
  void find_loops() {
    for (std::size_t i = 0; i < m.data.size(); ++i) {
      if (!m.data[i] || visited[i] || node[i] != NO_NODE) continue;
      const std::size_t g = out.nodes.size();
      out.nodes.push_back(pos(i));
      visited[i] = 1;
      for (unsigned k = 0; k < 8; ++k) {
        if (const auto q = neighbour(i, k)) {
          trace(g, i, *q, i);
          break;
        }
      }
    }
  }
};

// Lists a loop once, whereas degree counts it twice. Indices come out ascending, which
// dissolve_degree_two needs.
std::vector<std::size_t> incident(const Skeleton& s, std::size_t n) {
  std::vector<std::size_t> out;
  for (std::size_t e = 0; e < s.edges.size(); ++e)
    if (s.edges[e].from == n || s.edges[e].to == n) out.push_back(e);
  return out;
}

bool is_loop(const SkeletonEdge& e) { return e.from == e.to; }

// The far end of a non-loop edge seen from node n.
std::size_t far_end(const SkeletonEdge& e, std::size_t n) { return e.from == n ? e.to : e.from; }

// Edges to cut this round, highest index last; empty when no spur is short enough.
std::vector<std::size_t> choose_spurs(const Skeleton& s, const std::vector<std::size_t>& deg, const SpurLimit& limit,
                                      bool all_spurs) {
  for (std::size_t e = 0; e < s.edges.size(); ++e) {
    const SkeletonEdge& edge = s.edges[e];
    if (is_loop(edge)) continue;
    std::size_t junction = 0;
    // A spur has one free end and one end at a junction. A lone stroke with two free ends never
    // qualifies, so it survives whatever its length.
    if (deg[edge.from] == 1 && deg[edge.to] >= 3) junction = edge.to;
    else if (deg[edge.to] == 1 && deg[edge.from] >= 3) junction = edge.from;
    else continue;
    const double lim = limit(s.nodes[junction]);
    if (!(edge_length(edge) < lim)) continue;
    if (!all_spurs) return {e};
    const std::vector<std::size_t> at = incident(s, junction);
    std::vector<std::size_t> chosen;
    for (std::size_t f : at) {
      const SkeletonEdge& other = s.edges[f];
      if (!is_loop(other) && deg[far_end(other, junction)] == 1 && edge_length(other) < lim) chosen.push_back(f);
    }
    // Cutting every edge would wipe out the whole figure at this junction. With arms of 2, 3 and 5
    // and a limit of 6, the arms of 2 and 3 go and 5 stays.
    if (chosen.size() == at.size()) {
      // Keep the longest; on equal lengths the lowest index stays.
      std::size_t keep = chosen.front();
      for (std::size_t f : chosen)
        if (edge_length(s.edges[f]) > edge_length(s.edges[keep])) keep = f;
      std::erase(chosen, keep);
    }
    return chosen;
  }
  return {};
}

// Merges the two edges at each node of degree two into one. A ring's start node also has degree
// two, through its loop, but is left alone.
void dissolve_degree_two(Skeleton& s) {
  std::vector<std::size_t> candidates;
  for (std::size_t n = 0; n < s.nodes.size(); ++n) {
    const auto at = incident(s, n);
    const bool has_loop = std::any_of(at.begin(), at.end(), [&](std::size_t e) { return is_loop(s.edges[e]); });
    if (!has_loop && degree(s, n) == 2) candidates.push_back(n);
  }
  for (std::size_t n : candidates) {
    // Looked up afresh because earlier merges shift edge indices. Two nodes joined by two edges
    // become a single loop after the first merge, so the second node then finds one edge and is
    // skipped.
    const auto at = incident(s, n);
    if (at.size() != 2) continue;
    SkeletonEdge e1 = s.edges[at[0]];
    SkeletonEdge e2 = s.edges[at[1]];
    if (is_loop(e1) || is_loop(e2)) continue;
    // Both chains are turned to run through n: e1 ends there and e2 starts there.
    if (e1.from == n) {
      std::reverse(e1.pixels.begin(), e1.pixels.end());
      std::swap(e1.from, e1.to);
    }
    if (e2.to == n) {
      std::reverse(e2.pixels.begin(), e2.pixels.end());
      std::swap(e2.from, e2.to);
    }
    // The first pixel of e2 is dropped because e1 already ends at the node; chains of 3 and 4
    // pixels give 6.
    e1.pixels.insert(e1.pixels.end(), e2.pixels.begin() + 1, e2.pixels.end());
    e1.to = e2.to;
    s.edges[at[0]] = std::move(e1);
    // at[1] is the larger index, so erasing it leaves the merged edge in place.
    s.edges.erase(s.edges.begin() + static_cast<std::ptrdiff_t>(at[1]));
  }
}

}  // namespace

// Deletions take effect at once, so later pixels are judged on the updated mask and two adjacent
// corners cannot both go on outdated neighbours. For the stair (0,0), (1,0), (1,1), (2,1), pixel
// (1,0) is cleared and (0,0) then meets (1,1) diagonally. Passes repeat until one clears nothing.
void tidy_skeleton(Mask& mask) {
  require_valid(mask);
  const auto& table = corner_table();
  const View view{mask};
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t y = 0; y < mask.h; ++y) {
      for (std::size_t x = 0; x < mask.w; ++x) {
        if (!mask.data[y * mask.w + x]) continue;
        if (table[view.code(x, y)]) {
          mask.data[y * mask.w + x] = 0;
          changed = true;
        }
      }
    }
  }
}

Skeleton skeleton_graph(const Mask& skeleton) {
  require_valid(skeleton);
  GraphBuild b(skeleton);
  b.find_nodes();
  b.find_edges();
  b.find_loops();
  return std::move(b.out);
}

std::size_t degree(const Skeleton& skeleton, std::size_t node) {
  std::size_t d = 0;
  for (const SkeletonEdge& e : skeleton.edges) d += std::size_t{e.from == node} + std::size_t{e.to == node};
  return d;
}

double edge_length(const SkeletonEdge& edge) {
  double len = 0.0;
  for (std::size_t i = 1; i < edge.pixels.size(); ++i) {
    // Converted before subtracting, since the unsigned coordinates would wrap on a step to the
    // left or up.
    const double dx = double(edge.pixels[i].x) - double(edge.pixels[i - 1].x);
    const double dy = double(edge.pixels[i].y) - double(edge.pixels[i - 1].y);
    len += std::hypot(dx, dy);
  }
  return len;
}

Skeleton prune(Skeleton skeleton, const SpurLimit& limit, bool all_spurs) {
  // Every round removes at least one edge, so there are at most as many rounds as edges.
  while (!skeleton.edges.empty()) {
    // Recounted every round, as cuts and merges change the degrees.
    std::vector<std::size_t> deg(skeleton.nodes.size(), 0);
    for (const SkeletonEdge& e : skeleton.edges) {
      ++deg[e.from];
      ++deg[e.to];
    }
    std::vector<std::size_t> cut = choose_spurs(skeleton, deg, limit, all_spurs);
    if (cut.empty()) break;
    // Descending order keeps the remaining indices valid while edges are erased one by one.
    std::sort(cut.rbegin(), cut.rend());
    for (std::size_t e : cut) skeleton.edges.erase(skeleton.edges.begin() + static_cast<std::ptrdiff_t>(e));
    dissolve_degree_two(skeleton);
  }
  return skeleton;
}

}  // namespace autodigitize::raster
