// Hidden travel routing: a raster of the allowed region and a small graph search
// through corner points of the cover.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "polyops/polyops.hpp"
#include "stitch/branch.hpp"
#include "stitch/branch_memo.hpp"
#include "stitch/branch_raster.hpp"
#include "stitch/branch_search.hpp"
#include "stitch/types/pieces.hpp"

namespace stitch::branch {
namespace {

using geom::Pt;

constexpr double kAllowGrow = 0.5;      // travel may stray this far outside the cover
constexpr double kPreferShrink = 0.15;  // stitching hides travel this far inside its edge
constexpr double kCornerShrink = 0.3;   // corner points sit this far inside, clear of the edge
constexpr double kSnapWithin = 2.0;     // an end point this close to the hidden edge gains a node there
// Simplification tolerances tried in turn to keep the graph small.
constexpr double kCornerTolerances[] = {0.3, 0.8, 2.0};
constexpr std::size_t kMaxCorners = 160;
constexpr double kClearSamplesPerMm = 8.0;
constexpr double kCostSamplesPerMm = 4.0;
constexpr double kExposedPenalty = 3.0;  // a millimetre outside the preferred region costs 4
constexpr double kStraightSlack = 1e-9;
constexpr double kShownSamplesPerMm = 4.0;
// Margin beyond a grown box for the arcs of the growth (far above their error).
constexpr double kBoxSlack = 0.01;

constexpr std::uint8_t kAllowed = 1;
constexpr std::uint8_t kPreferred = 2;
// Cells whose centre lies kCornerCellInside inside the cover: a corner point
// kCornerShrink inside lies in such a cell (a cell's centre lies within half
// its diagonal, 0.18 mm, of each of its points); a point on one of an inset's
// loops, where the cover is narrower than twice the shrink, seldom does.
constexpr std::uint8_t kWellInside = 4;
constexpr double kCornerCellInside = 0.1;

bool has_bit(const Grid& g, Pt p, std::uint8_t bit) {
  const auto c = g.cell_of(p);
  return c && (g.cells[*c] & bit) != 0;
}

std::size_t samples(double per_mm, double len) { return static_cast<std::size_t>(piece_count(per_mm * len)); }

// The bits of the cells under sample points, the same cell Grid::cell_of
// finds, with the grid's pointer, width and bounds read once for a whole
// segment rather than once per sample.
struct CellBits {
  const std::uint8_t* cells;
  Pt origin;
  std::size_t cols;
  double cols_f, rows_f;

  explicit CellBits(const Grid& g)
      : cells(g.cells.data()), origin(g.origin), cols(g.cols), cols_f(static_cast<double>(g.cols)),
        rows_f(static_cast<double>(g.rows)) {}

  bool has(Pt p, std::uint8_t bit) const {
    const double cx = (p.x - origin.x) * Grid::kPerMm, cy = (p.y - origin.y) * Grid::kPerMm;
    if (!(cx >= 0.0 && cy >= 0.0 && cx < cols_f && cy < rows_f)) return false;  // off the grid, or NaN
    // Both lie in [0, kMaxSide): the signed conversion is exact and needs no range test.
    const auto col = static_cast<std::size_t>(static_cast<std::int64_t>(cx));
    const auto row = static_cast<std::size_t>(static_cast<std::int64_t>(cy));
    return (cells[row * cols + col] & bit) != 0;
  }
};

// Sample k of the n pieces of segment ab. Counts stay far below 2^53
// (piece_count caps them), so k and n are exact as doubles.
Pt sample_at(Pt a, Pt ab, double k, double nf) { return a + ab * (k / nf); }

// A segment with its length, measured once for all the tests of it.
struct Segment {
  Pt a, b;
  double len;
};

Segment segment(Pt a, Pt b) { return {a, b, a.dist(b)}; }

bool clear(const Grid& g, const Segment& s) {
  const double nf = static_cast<double>(samples(kClearSamplesPerMm, s.len));
  const CellBits bits(g);
  const Pt ab = s.b - s.a;
  for (double k = 0.0; k <= nf; k += 1.0) {
    if (!bits.has(sample_at(s.a, ab, k, nf), kAllowed)) return false;
  }
  return true;
}

double cost_of(double len, std::size_t exposed, double nf) {
  return len * (1.0 + kExposedPenalty * static_cast<double>(exposed) / (nf + 1.0));
}

// The samples of the segment outside the preferred region.
std::size_t exposed_samples(const Grid& g, const Segment& s) {
  const double nf = static_cast<double>(samples(kCostSamplesPerMm, s.len));
  const CellBits bits(g);
  const Pt ab = s.b - s.a;
  std::size_t exposed = 0;
  for (double k = 0.0; k <= nf; k += 1.0) exposed += bits.has(sample_at(s.a, ab, k, nf), kPreferred) ? 0 : 1;
  return exposed;
}

// Length weighted by the exposed samples: a millimetre outside the preferred
// region costs four.
double cost_with(double len, std::size_t exposed) {
  return cost_of(len, exposed, static_cast<double>(samples(kCostSamplesPerMm, len)));
}

double cost(const Grid& g, const Segment& s) { return cost_with(s.len, exposed_samples(g, s)); }

// base + cost(a, b), or +inf as soon as that sum cannot stay below `limit`
// (the cost only grows with every exposed sample).
double cost_below(const Grid& g, const Segment& s, double base, double limit) {
  const double nf = static_cast<double>(samples(kCostSamplesPerMm, s.len));
  const CellBits bits(g);
  const Pt ab = s.b - s.a;
  std::size_t exposed = 0;
  for (double k = 0.0; k <= nf; k += 1.0) {
    if (bits.has(sample_at(s.a, ab, k, nf), kPreferred)) continue;
    ++exposed;
    if (!(base + cost_of(s.len, exposed, nf) < limit)) return std::numeric_limits<double>::infinity();
  }
  return base + cost_of(s.len, exposed, nf);
}

geom::BBox box_of(const geom::RingSet& set) {
  geom::BBox b;
  for (const auto& r : set) {
    for (const Pt& p : r) b.extend(p);
  }
  return b;
}

// Corner points of the inset sets that lie well inside the cover, coarsened
// until at most `most` remain.
std::vector<Pt> corner_points(const Grid& g, std::span<const geom::RingSet* const> sets, std::size_t most) {
  std::vector<const geom::Ring*> rings;
  for (const geom::RingSet* set : sets) {
    for (const auto& r : *set) rings.push_back(&r);
  }
  // Every ring is divided once for all the tolerances.
  std::vector<std::vector<geom::Ring>> simplified;
  simplified.reserve(rings.size());
  for (const geom::Ring* r : rings) simplified.push_back(geom::simplify_ring_each(*r, kCornerTolerances));
  std::vector<Pt> pts;
  for (std::size_t t = 0; t < std::size(kCornerTolerances); ++t) {
    pts.clear();
    for (const auto& levels : simplified) {
      for (const Pt& p : levels[t]) {
        if (has_bit(g, p, kWellInside)) pts.push_back(p);
      }
    }
    if (pts.size() <= most) return pts;
  }
  const std::size_t k = (pts.size() + most - 1) / most;
  std::vector<Pt> kept;
  for (std::size_t i = 0; i < pts.size(); i += k) kept.push_back(pts[i]);
  return kept;
}

}  // namespace

namespace memo {

// What the searches within one region of a cover share: the raster of the
// allowed and preferred cells, the corner nodes, and what is known of the
// edges between corners (worked out in full the first time a search needs
// them; a cut-short cost would serve only that search).
struct Region {
  Grid grid;
  std::optional<std::vector<Pt>> corners;
  std::vector<std::int32_t> exposed;  // per ordered corner pair: exposed samples, or kUnknown
  std::vector<std::int8_t> clear;     // per ordered corner pair: 1 clear, 0 blocked, or kUnknown
};

// What the searches within one cover share: the raster of the whole cover,
// and the region of each of its islands a search has met.
struct Prepared {
  Grid grid;
  std::optional<geom::RingSet> inset;  // inset_rings of the hidden rings by kCornerShrink
  std::vector<std::unique_ptr<Region>> regions;
};

}  // namespace memo

namespace {

constexpr std::int32_t kUnknown = -1;

// The cheapest clear path from nodes[0] to nodes[1] through the other nodes;
// the nodes from `first` on are the region's corners, in order.
std::optional<std::vector<Pt>> search(memo::Region& r, const std::vector<Pt>& nodes, std::size_t first) {
  const Grid& g = r.grid;
  const std::size_t corners = nodes.size() - first;
  assert(r.corners && r.corners->size() == corners);
  assert(r.exposed.size() == corners * corners && r.clear.size() == corners * corners);
  const auto relax = [&](std::size_t u, std::size_t v, const std::vector<double>& dist) -> std::optional<double> {
    const Segment s = segment(nodes[u], nodes[v]);
    // The cost is never below the length: skip edges that cannot improve.
    if (!(dist[u] + s.len < dist[v])) return std::nullopt;
    if (u < first || v < first) {
      const double cand = cost_below(g, s, dist[u], dist[v]);
      if (!(cand < dist[v]) || !clear(g, s)) return std::nullopt;
      return cand;
    }
    // Between corners the full cost gives the same answer as the cut-short
    // one: that stops only once the sum can no longer stay below dist[v].
    const std::size_t e = (u - first) * corners + (v - first);
    if (r.exposed[e] == kUnknown) r.exposed[e] = static_cast<std::int32_t>(exposed_samples(g, s));
    const double cand = dist[u] + cost_with(s.len, static_cast<std::size_t>(r.exposed[e]));
    if (!(cand < dist[v])) return std::nullopt;
    if (r.clear[e] == kUnknown) r.clear[e] = clear(g, s) ? 1 : 0;
    if (r.clear[e] == 0) return std::nullopt;
    return cand;
  };
  const auto order = dense_shortest_path(
      nodes.size(), relax, [](std::size_t, std::size_t) {}, [&](std::size_t v) { return nodes[v].dist(nodes[1]); },
      [&](std::size_t u, std::size_t v) { return nodes[u].dist(nodes[v]); });
  if (!order) return std::nullopt;
  std::vector<Pt> path;
  path.reserve(order->size());
  for (std::size_t i : *order) path.push_back(nodes[i]);
  return path;
}

}  // namespace

namespace raster {

double clamp_index(double v, std::size_t limit) {
  if (std::isnan(v)) return -1.0;
  return std::clamp(v, -1.0, static_cast<double>(limit));
}

void spans(const geom::RingSet& rings, Pt origin, std::size_t cols, std::size_t row_lo, std::size_t row_hi,
           Right right, const std::function<void(std::size_t, std::size_t, std::size_t)>& fn) {
  if (row_lo >= row_hi || cols == 0) return;
  const auto centre_y = [&](std::size_t r) { return origin.y + (static_cast<double>(r) + 0.5) * Grid::kCell; };
  // Every crossing of a row's centre line with its row, in one list: a list
  // per row would cost an allocation per row of the grid.
  struct Crossing {
    std::size_t row;
    double x;
  };
  std::vector<Crossing> crossings;
  for (const auto& ring : rings) {
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      const Pt p1 = ring[(i + m - 1) % m], p2 = ring[i];
      if (!std::isfinite(p1.x) || !std::isfinite(p1.y) || !std::isfinite(p2.x) || !std::isfinite(p2.y)) continue;
      if (p1.y == p2.y) continue;  // horizontal edges never cross
      const double lo = std::min(p1.y, p2.y), hi = std::max(p1.y, p2.y);
      // Rows whose centre line may cross, widened by one for rounding; tested exactly below.
      const double first = clamp_index(std::ceil((lo - origin.y) * Grid::kPerMm - 0.5) - 1.0, row_hi);
      const double last = clamp_index(std::ceil((hi - origin.y) * Grid::kPerMm - 0.5), row_hi);
      const auto r0 = static_cast<std::size_t>(std::max(first, static_cast<double>(row_lo)));
      const auto r1 = static_cast<std::size_t>(std::max(last + 1.0, 0.0));
      for (std::size_t r = r0; r < std::min(r1, row_hi); ++r) {
        const double y = centre_y(r);
        if ((p1.y <= y) == (p2.y <= y)) continue;
        crossings.push_back({r, p1.x + (y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y)});
      }
    }
  }
  // Grouped by row, each row's crossings in order.
  geom::Buckets<double> rows = geom::bucketed<double>(row_hi - row_lo, [&](auto&& put) {
    for (const Crossing& c : crossings) put(c.row - row_lo, c.x);
  });
  auto& xs = rows.items;
  for (std::size_t r = row_lo; r < row_hi; ++r) {
    const auto row_begin = xs.begin() + static_cast<std::ptrdiff_t>(rows.start[r - row_lo]);
    const auto row_end = xs.begin() + static_cast<std::ptrdiff_t>(rows.start[r - row_lo + 1]);
    std::sort(row_begin, row_end);
    for (auto it = row_begin; it != row_end && it + 1 != row_end; it += 2) {
      const double a = (*it - origin.x) * Grid::kPerMm - 0.5;
      const double b = (*(it + 1) - origin.x) * Grid::kPerMm - 0.5;
      const double last = right == Right::Closed ? std::floor(b) : std::ceil(b) - 1.0;
      const double hi = clamp_index(std::min(last, static_cast<double>(cols) - 1.0), cols);
      const double lo = clamp_index(std::max(std::ceil(a), 0.0), cols);
      if (hi < 0.0 || hi < lo) continue;
      fn(r, static_cast<std::size_t>(lo), static_cast<std::size_t>(hi));
    }
  }
}

}  // namespace raster

Grid Grid::over(const geom::BBox& box) {
  Grid g;
  if (box.is_empty()) return g;
  const auto side = [](double extent) {
    const double n = std::ceil(extent * kPerMm) + 3.0;
    return static_cast<std::size_t>(std::clamp(std::isnan(n) ? 0.0 : n, 0.0, static_cast<double>(kMaxSide)));
  };
  g.cols = side(box.max_x - box.min_x);
  g.rows = side(box.max_y - box.min_y);
  g.origin = {box.min_x - kCell, box.min_y - kCell};
  g.cells.assign(g.cols * g.rows, 0);
  return g;
}

std::optional<std::size_t> Grid::cell_of(Pt p) const {
  const double cx = (p.x - origin.x) * kPerMm, cy = (p.y - origin.y) * kPerMm;
  if (!(cx >= 0.0) || !(cy >= 0.0)) return std::nullopt;  // negative or NaN
  if (cx >= static_cast<double>(cols) || cy >= static_cast<double>(rows)) return std::nullopt;
  return static_cast<std::size_t>(cy) * cols + static_cast<std::size_t>(cx);
}

void Grid::fill(const geom::RingSet& rings, std::uint8_t bit) {
  // The cells, width and bit are copied into the closure: a byte store could
  // alias them otherwise, and the loop over a span would not be vectorised.
  raster::spans(rings, origin, cols, 0, rows, raster::Right::Closed,
                [row0 = cells.data(), width = cols, bit](std::size_t r, std::size_t first, std::size_t last) {
                  std::uint8_t* const row = row0 + r * width;
                  for (std::size_t c = first; c <= last; ++c) row[c] |= bit;
                });
}

namespace {

// Widening of each row's column range beyond its exact bounds, so rounding in
// clipping the edge never drops a cell the distance test would keep.
constexpr double kRowSlack = 1e-6;

// The x range of the part of segment ab within [y0, y1] in y; none when it
// misses the slab.
std::optional<std::pair<double, double>> x_within_slab(Pt a, Pt b, double y0, double y1) {
  double t0 = 0.0, t1 = 1.0;
  const double dy = b.y - a.y;
  if (dy == 0.0) {
    if (a.y < y0 || a.y > y1) return std::nullopt;
  } else {
    const double ta = (y0 - a.y) / dy, tb = (y1 - a.y) / dy;
    t0 = std::max(t0, std::min(ta, tb));
    t1 = std::min(t1, std::max(ta, tb));
    if (!(t0 <= t1)) return std::nullopt;
  }
  const double xa = a.x + (b.x - a.x) * t0, xb = a.x + (b.x - a.x) * t1;
  return std::pair{std::min(xa, xb), std::max(xa, xb)};
}

// A square of a distance this far below (above) d squared belongs to a
// distance below (above) d: rounding moves the square by a few parts in 1e16
// and the distance by less than one in 1e15, far inside this margin.
constexpr double kSurelyCloser = 1.0 - 1e-12;
constexpr double kSurelyFarther = 1.0 + 1e-12;

// How a point's offset from an edge compares with d: a square root is taken
// only when the square lies too near d squared to tell.
struct Reach {
  enum class Side { Closer, AtD, Farther };
  double d, closer_sq, farther_sq;
  explicit Reach(double within)
      : d(within), closer_sq(within * within * kSurelyCloser), farther_sq(within * within * kSurelyFarther) {}
  Side of(Pt off) const {
    const double sq = off.dot(off);
    if (sq < closer_sq) return Side::Closer;
    if (sq > farther_sq) return Side::Farther;
    const double dist = off.len();
    return dist < d ? Side::Closer : dist <= d ? Side::AtD : Side::Farther;
  }
};

// Calls fn(cell, closer, off) for every cell whose centre lies within d of an
// edge of the rings (dist_to_segment at most d), with closer telling whether
// it lies closer than d, for the cells that `open` still asks about (a cell
// near several edges comes once per edge while it stays open). A centre
// within d of the edge lies within d, in x, of the part of the edge less than
// d away in y: only those columns of each row are measured, and a distance is
// taken only when its square lies too near d squared to tell.
template <class Open, class Fn>
void near_edges(const Grid& g, const geom::RingSet& rings, double d, Open&& open, Fn&& fn) {
  if (!(d >= 0.0) || g.cells.empty()) return;
  const Reach reach_of(d);
  // First and last cell whose centre lies in [lo, hi] along an axis.
  const auto cells_between = [](double lo, double hi, double origin, std::size_t n) {
    const double first = raster::clamp_index(std::ceil((lo - origin) * Grid::kPerMm - 0.5), n);
    const double last = raster::clamp_index(std::floor((hi - origin) * Grid::kPerMm - 0.5), n);
    return std::pair{std::max(first, 0.0), std::min(last, static_cast<double>(n) - 1.0)};
  };
  const double reach = d + kRowSlack;
  for (const auto& ring : rings) {
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      const Pt a = ring[i], b = ring[(i + 1) % m];
      const auto [c0, c1] = cells_between(std::min(a.x, b.x) - d, std::max(a.x, b.x) + d, g.origin.x, g.cols);
      const auto [r0, r1] = cells_between(std::min(a.y, b.y) - d, std::max(a.y, b.y) + d, g.origin.y, g.rows);
      if (!(c0 <= c1) || !(r0 <= r1)) continue;
      for (auto r = static_cast<std::size_t>(r0); r <= static_cast<std::size_t>(r1); ++r) {
        const double y = g.origin.y + (static_cast<double>(r) + 0.5) * Grid::kCell;
        const auto span = x_within_slab(a, b, y - reach, y + reach);
        if (!span) continue;
        const auto [s0, s1] = cells_between(span->first - reach, span->second + reach, g.origin.x, g.cols);
        const double from = std::max(c0, s0), to = std::min(c1, s1);
        if (!(from <= to)) continue;
        for (auto c = static_cast<std::size_t>(from); c <= static_cast<std::size_t>(to); ++c) {
          const std::size_t cell = r * g.cols + c;
          if (!open(cell)) continue;
          const Pt centre{g.origin.x + (static_cast<double>(c) + 0.5) * Grid::kCell, y};
          const Pt off = geom::from_segment(centre, a, b);
          const Reach::Side side = reach_of.of(off);
          if (side != Reach::Side::Farther) fn(cell, side == Reach::Side::Closer, off);
        }
      }
    }
  }
}

}  // namespace

// A cell that holds the bit already is not measured again.
void Grid::grow(const geom::RingSet& rings, double d, std::uint8_t bit) {
  near_edges(
      *this, rings, d, [&](std::size_t cell) { return (cells[cell] & bit) == 0; },
      [&](std::size_t cell, bool, Pt) { cells[cell] |= bit; });
}

// A cell without the bit is not measured.
void Grid::shrink(const geom::RingSet& rings, double d, std::uint8_t bit) {
  const auto keep = static_cast<std::uint8_t>(~bit);
  near_edges(
      *this, rings, d, [&](std::size_t cell) { return (cells[cell] & bit) != 0; },
      [&](std::size_t cell, bool closer, Pt) {
        if (closer) cells[cell] &= keep;
      });
}

// A scanline fill: each run of the island's cells in a row is copied whole,
// and the rows above and below are searched for runs from one column before
// it to one after (corner contacts join).
Grid Grid::island(std::size_t seed, std::uint8_t bit) const {
  Grid out;
  out.origin = origin;
  out.cols = cols;
  out.rows = rows;
  out.cells.assign(cells.size(), 0);
  // A cell copied is a cell met: every cell of the island holds `bit`.
  const auto open = [&](std::size_t r, std::size_t c) {
    const std::size_t k = r * cols + c;
    return (cells[k] & bit) != 0 && out.cells[k] == 0;
  };
  struct Seed {
    std::size_t row, col;
  };
  std::vector<Seed> stack{{seed / cols, seed % cols}};
  while (!stack.empty()) {
    const auto [r, c] = stack.back();
    stack.pop_back();
    if (!open(r, c)) continue;
    std::size_t lo = c, hi = c;
    while (lo > 0 && open(r, lo - 1)) --lo;
    while (hi + 1 < cols && open(r, hi + 1)) ++hi;
    std::copy(cells.begin() + static_cast<std::ptrdiff_t>(r * cols + lo),
              cells.begin() + static_cast<std::ptrdiff_t>(r * cols + hi + 1),
              out.cells.begin() + static_cast<std::ptrdiff_t>(r * cols + lo));
    const std::size_t from = lo > 0 ? lo - 1 : lo, to = std::min(hi + 1, cols - 1);
    for (const std::size_t nr : {r - 1, r + 1}) {
      if (nr >= rows) continue;  // past the last row, or wrapped above the first
      // One seed per run of open cells: the fill of that seed's row takes the rest.
      for (std::size_t nc = from; nc <= to; ++nc) {
        if (open(nr, nc) && (nc == from || !open(nr, nc - 1))) stack.push_back({nr, nc});
      }
    }
  }
  return out;
}

namespace {

// Round corners of an inset lie within this of their circle: as fine as the
// library's grown covers, far below the 0.25 mm cells and the 0.3 mm
// simplification of corner rings.
constexpr double kInsetArcError = 0.01;
// Edges shorter than this carry no direction and are skipped.
constexpr double kShortestEdge = 1e-9;
// Normals this near opposite meet at a spike of no width: no mitre point.
constexpr double kNoMitre = 1e-9;
// How far off an edge's middle a point is asked whether the set lies there:
// far below any shape's detail, far above rounding at hoop coordinates.
constexpr double kSideProbe = 1e-5;

// The ring's points without repeats, each differing from the next (and the
// last from the first) by at least kShortestEdge.
geom::Ring distinct_points(const geom::Ring& ring) {
  geom::Ring out;
  out.reserve(ring.size());
  for (const Pt& p : ring) {
    if (out.empty() || out.back().dist(p) >= kShortestEdge) out.push_back(p);
  }
  while (out.size() > 1 && out.back().dist(out.front()) < kShortestEdge) out.pop_back();
  return out;
}

Pt left_normal(Pt a, Pt b) {
  const Pt u = (b - a) * (1.0 / a.dist(b));
  return {-u.y, u.x};
}

// Whether points lie in a set (even-odd): a set of a few rings is asked
// directly, a larger one through its rings listed by bands.
class InsideTest {
 public:
  explicit InsideTest(const geom::RingSet& set) : set_(set) {
    if (set.size() > kFewRings) locator_.emplace(set);
  }
  bool operator()(Pt p) const { return locator_ ? locator_->contains(p) : geom::point_in_rings(set_, p); }

 private:
  // Below this many rings, listing them costs more than asking each once per ring.
  static constexpr std::size_t kFewRings = 4;
  const geom::RingSet& set_;
  std::optional<geom::RingLocator> locator_;
};

// +1 when the set lies to the left of the ring's edges, -1 when to the right:
// asked just off the middle of the ring's longest edge.
double inside_side(const InsideTest& inside, const geom::Ring& ring) {
  std::size_t longest = 0;
  double best = -1.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double len = ring[i].dist(ring[(i + 1) % ring.size()]);
    if (len > best) {
      best = len;
      longest = i;
    }
  }
  const Pt a = ring[longest], b = ring[(longest + 1) % ring.size()];
  return inside((a + b) * 0.5 + left_normal(a, b) * kSideProbe) ? 1.0 : -1.0;
}

// The points of the inset at vertex v between inward normals n1 and n2: the
// mitre point where the boundary turns toward the inside, an arc around v
// where it turns away.
void inset_corner(Pt v, Pt n1, Pt n2, double turn, double d, double arc_step, geom::Ring& out) {
  const double along = n1.dot(n2);
  if (turn >= 0.0) {
    // Mitre: the point d from both moved edges. A full reversal has none.
    if (1.0 + along > kNoMitre) out.push_back(v + (n1 + n2) * (d / (1.0 + along)));
    return;
  }
  const double angle = std::atan2(n1.cross(n2), along);
  const auto steps = std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / arc_step)));
  for (int k = 0; k <= steps; ++k) {
    const double a = angle * static_cast<double>(k) / static_cast<double>(steps);
    const double c = std::cos(a), s = std::sin(a);
    out.push_back(v + Pt{n1.x * c - n1.y * s, n1.x * s + n1.y * c} * d);
  }
}

}  // namespace

geom::RingSet inset_rings(const geom::RingSet& rings, double d) {
  assert(d > 0.0);
  const double arc_step = 2.0 * std::acos(1.0 - std::min(kInsetArcError / d, 1.0));
  const InsideTest inside(rings);
  geom::RingSet out;
  out.reserve(rings.size());
  for (const geom::Ring& raw : rings) {
    const geom::Ring ring = distinct_points(raw);
    const std::size_t m = ring.size();
    if (m < 3) continue;
    const double side = inside_side(inside, ring);
    geom::Ring moved;
    moved.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
      const Pt prev = ring[(i + m - 1) % m], v = ring[i], next = ring[(i + 1) % m];
      const Pt n1 = left_normal(prev, v) * side, n2 = left_normal(v, next) * side;
      // Positive when the boundary turns toward the inside at v.
      const double turn = (v - prev).cross(next - v) * side;
      inset_corner(v, n1, n2, turn, d, arc_step, moved);
    }
    out.push_back(std::move(moved));
  }
  return out;
}

// Points inside are the common answer: the inside test comes first.
bool in_grown(const geom::RingSet& set, Pt p, double grow) {
  if (geom::point_in_rings(set, p)) return true;
  for (const auto& ring : set) {
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      if (geom::dist_to_segment(p, ring[i], ring[(i + 1) % m]) <= grow) return true;
    }
  }
  return false;
}

std::optional<Pt> snap_to_boundary(const geom::RingSet& rings, Pt p, double within) {
  std::optional<Pt> best;
  double best_d = std::numeric_limits<double>::infinity();
  for (const auto& ring : rings) {
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      const Pt a = ring[i], b = ring[(i + 1) % m];
      const Pt ab = b - a;
      const double len2 = ab.dot(ab);
      Pt q = a;
      if (!(len2 < 1e-12)) q = a + ab * std::clamp((p - a).dot(ab) / len2, 0.0, 1.0);
      const double d = q.dist(p);
      if (d < best_d) {
        best_d = d;
        best = q;
      }
    }
  }
  if (best && best_d < within) return best;
  return std::nullopt;
}

namespace {

// Rings whose boxes stay farther apart than this never join when the cover
// grows by kAllowGrow on both sides.
constexpr double kJoinReach = 2 * kAllowGrow + kBoxSlack;
// A ring whose box lies within this of an end may hold the boundary point that
// end snaps to.
constexpr double kSnapReach = kSnapWithin + kBoxSlack;

bool box_holds(const geom::BBox& b, Pt p) {
  return b.min_x <= p.x && p.x <= b.max_x && b.min_y <= p.y && p.y <= b.max_y;
}

// The part of the cover a route between the two ends can use or snap to: the
// rings whose boxes lie near an end, and every ring whose box comes within
// joining reach of one already taken, among the rings whose boxes meet the
// travel's search box. A ring nested in or crossing a taken ring has a box
// meeting its box, so each region keeps its holes. A travel inside one letter
// of a long word, or between two of a row of touching rings, then never
// grows, unites or rasterises the whole word or row.
Cover near_part(const geom::RingSet& hidden, const geom::RingSet& extra, Pt from, Pt to) {
  struct Item {
    const geom::Ring* ring;
    bool extra;
    geom::BBox box;
  };
  const Pt ends[] = {from, to};
  const geom::BBox window = search_box(ends);
  std::vector<Item> items;
  const auto keep = [&](const geom::Ring& r, bool is_extra) {
    const geom::BBox box = geom::BBox::of(r);
    if (boxes_meet(box, window)) items.push_back({&r, is_extra, box});
  };
  for (const auto& r : hidden) keep(r, false);
  for (const auto& r : extra) keep(r, true);
  std::vector<char> taken(items.size(), 0);
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const geom::BBox reach = items[i].box.grown(kSnapReach);
    if (!items[i].box.is_empty() && (box_holds(reach, from) || box_holds(reach, to))) {
      taken[i] = 1;
      stack.push_back(i);
    }
  }
  while (!stack.empty()) {
    const geom::BBox reach = items[stack.back()].box.grown(kJoinReach);
    stack.pop_back();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (taken[i] || items[i].box.is_empty() || !boxes_meet(reach, items[i].box)) continue;
      taken[i] = 1;
      stack.push_back(i);
    }
  }
  Cover part;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (taken[i]) (items[i].extra ? part.extra : part.hidden).push_back(*items[i].ring);
  }
  return part;
}

// True when no chain of rings whose boxes lie within joining reach of each
// other links a ring that may hold `from` once grown to one that may hold
// `to`: rings farther apart never join when grown by kAllowGrow, so the
// grown cover holds the two ends in different islands, or misses one, and
// has no route. A long travel between two far rows of separate shapes is
// then refused without uniting and growing them all.
bool ends_apart(const Cover& cover, Pt from, Pt to) {
  std::vector<geom::BBox> boxes;
  for (const geom::RingSet* set : {&cover.hidden, &cover.extra}) {
    for (const auto& r : *set) {
      const geom::BBox b = geom::BBox::of(r);
      if (!b.is_empty()) boxes.push_back(b);
    }
  }
  const auto may_hold = [](const geom::BBox& b, Pt p) { return box_holds(b.grown(kAllowGrow + kBoxSlack), p); };
  std::vector<char> linked(boxes.size(), 0);
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (!may_hold(boxes[i], from)) continue;
    linked[i] = 1;
    stack.push_back(i);
  }
  while (!stack.empty()) {
    const std::size_t k = stack.back();
    stack.pop_back();
    if (may_hold(boxes[k], to)) return false;
    const geom::BBox reach = boxes[k].grown(kJoinReach);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (linked[i] || !boxes_meet(reach, boxes[i])) continue;
      linked[i] = 1;
      stack.push_back(i);
    }
  }
  return true;
}

std::size_t bytes_of(const memo::Prepared& p) {
  std::size_t n = sizeof(p) + p.grid.cells.capacity() + p.regions.capacity() * sizeof(std::unique_ptr<memo::Region>);
  if (p.inset) {
    for (const geom::Ring& r : *p.inset) n += sizeof(r) + r.capacity() * sizeof(Pt);
  }
  for (const auto& r : p.regions) {
    if (!r) continue;
    n += sizeof(memo::Region) + r->grid.cells.capacity() + r->exposed.capacity() * sizeof(std::int32_t) +
         r->clear.capacity();
    if (r->corners) n += r->corners->capacity() * sizeof(Pt);
  }
  return n;
}

// Remembers the shared part of the searches in a cover again after it grew,
// or forgets it when it outgrows its share of the table.
void remember(std::uint64_t key, std::uint64_t check, const std::shared_ptr<memo::Prepared>& p) {
  auto& table = memo::regions_table();
  const std::size_t bytes = bytes_of(*p);
  if (bytes > kRegionsBytes / 2) {
    table.erase(key);
  } else {
    table.insert(key, check, p, bytes);
  }
}

// Whether p may lie in the set grown by `grow`: inside it, or within `grow`
// (and the slack for the growth's arcs and the grid's rounding) of one of its
// edges. A union of sets grows into the union of the sets grown, so a point no
// set may reach lies outside the grown union: that answer needs no offset.
bool may_reach(const geom::RingSet& set, Pt p, double grow) {
  const double within = grow + kBoxSlack;
  if (!box_holds(box_of(set).grown(within), p)) return false;
  for (const auto& ring : set) {
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      if (geom::dist_to_segment(p, ring[i], ring[(i + 1) % m]) <= within) return true;
    }
  }
  return geom::point_in_rings(set, p);
}

// Grid::shrink of the hidden rings by kPreferShrink for kPreferred and by
// kCornerCellInside for kWellInside, in one pass over the cells near their
// edges: the nearer distance is told from the same offset to the edge by the
// same test as its own pass.
void shrink_hidden(Grid& g, const geom::RingSet& hidden) {
  static_assert(kCornerCellInside < kPreferShrink, "the well-inside cells lie within the preferred reach");
  constexpr std::uint8_t both = kPreferred | kWellInside;
  const Reach well_inside(kCornerCellInside);
  const auto nearer = [&](Pt off) { return well_inside.of(off) == Reach::Side::Closer; };
  near_edges(
      g, hidden, kPreferShrink, [&](std::size_t cell) { return (g.cells[cell] & both) != 0; },
      [&](std::size_t cell, bool closer, Pt off) {
        if (closer) g.cells[cell] &= static_cast<std::uint8_t>(~kPreferred);
        if (nearer(off)) g.cells[cell] &= static_cast<std::uint8_t>(~kWellInside);
      });
}

// The raster of the whole cover: allowed cells within kAllowGrow of the union
// of its parts, preferred cells kPreferShrink inside the hidden part. The
// union grown is the union of the parts grown, so no part is united or offset.
Grid cover_grid(const Cover& cover) {
  geom::BBox box = box_of(cover.hidden);
  box.extend(box_of(cover.extra));
  Grid g = Grid::over(box.grown(kAllowGrow));
  g.fill(cover.hidden, kAllowed | kPreferred | kWellInside);
  g.fill(cover.extra, kAllowed | kWellInside);
  for (const geom::RingSet* part : {&cover.hidden, &cover.extra}) g.grow(*part, kAllowGrow, kAllowed);
  shrink_hidden(g, cover.hidden);
  g.shrink(cover.extra, kCornerCellInside, kWellInside);
  return g;
}

// The region of the island of allowed cells holding p, made when first met;
// none when p's cell is not allowed.
memo::Region* region_at(memo::Prepared& prep, Pt p) {
  if (!has_bit(prep.grid, p, kAllowed)) return nullptr;
  for (const auto& r : prep.regions) {
    if (has_bit(r->grid, p, kAllowed)) return r.get();
  }
  auto made = std::make_unique<memo::Region>();
  made->grid = prep.grid.island(*prep.grid.cell_of(p), kAllowed);
  prep.regions.push_back(std::move(made));
  return prep.regions.back().get();
}

// The route within a cover already cut to its near part.
std::optional<std::vector<Pt>> route_in_part(const Cover& cover, Pt from, Pt to) {
  ++memo::search_count();
  // The union lies within the box of the cover's points: an end outside that
  // box grown past the allowance has no route.
  geom::BBox inputs = box_of(cover.hidden);
  for (const auto& r : cover.extra) {
    for (const Pt& p : r) inputs.extend(p);
  }
  const geom::BBox near = inputs.grown(kAllowGrow + kBoxSlack);
  const auto near_inputs = [&](Pt p) {
    return near.min_x <= p.x && p.x <= near.max_x && near.min_y <= p.y && p.y <= near.max_y;
  };
  if (!near_inputs(from) || !near_inputs(to) || ends_apart(cover, from, to)) return std::nullopt;
  const auto in_cover = [&](Pt p) {
    return in_grown(cover.hidden, p, kAllowGrow) || in_grown(cover.extra, p, kAllowGrow);
  };
  if (!in_cover(from) || !in_cover(to)) return std::nullopt;

  // The raster and its islands depend on the cover alone: searches in one
  // cover share them.
  KeyHasher h;
  h.ring_set(cover.hidden);
  h.ring_set(cover.extra);
  const std::uint64_t key = h.finish(), check = h.check();
  std::shared_ptr<memo::Prepared> prep;
  if (auto hit = memo::regions_table().lookup(key, check)) {
    prep = std::move(*hit);
  } else {
    prep = std::make_shared<memo::Prepared>();
    prep->grid = cover_grid(cover);
    remember(key, check, prep);
  }
  // An end whose cell is not allowed has no clear segment: no route.
  const std::size_t made = prep->regions.size();
  memo::Region* const in = region_at(*prep, from);
  if (prep->regions.size() != made) remember(key, check, prep);
  if (!in || !has_bit(in->grid, to, kAllowed)) return std::nullopt;
  memo::Region& region = *in;

  const Segment straight = segment(from, to);
  if (clear(region.grid, straight) && cost(region.grid, straight) - straight.len < kStraightSlack) {
    return std::vector<Pt>{from, to};
  }

  if (!prep->inset) {
    prep->inset = inset_rings(cover.hidden, kCornerShrink);
    remember(key, check, prep);
  }
  const geom::RingSet& B = *prep->inset;
  std::vector<Pt> nodes{from, to};
  // A point snapped onto one of the inset's loops lies too near the edge to serve.
  for (const Pt end : {from, to}) {
    const auto s = snap_to_boundary(B, end, kSnapWithin);
    if (s && has_bit(region.grid, *s, kWellInside)) nodes.push_back(*s);
  }
  if (!region.corners) {
    // Corners of other islands fall on cleared cells and are left out. The
    // corners of the whole cover and of its hidden part are both nodes; when
    // the cover is its hidden part they are the same points, taken once
    // within half the count.
    if (cover.extra.empty()) {
      const geom::RingSet* sets[] = {&B};
      region.corners = corner_points(region.grid, sets, kMaxCorners / 2);
    } else {
      const geom::RingSet* parts[] = {&cover.hidden, &cover.extra};
      const memo::SharedRings united = memo::union_shared(std::span<const geom::RingSet* const>(parts));
      const geom::RingSet whole = inset_rings(*united, kCornerShrink);
      const geom::RingSet* sets[] = {&whole, &B};
      region.corners = corner_points(region.grid, sets, kMaxCorners);
    }
    const std::size_t pairs = region.corners->size() * region.corners->size();
    region.exposed.assign(pairs, kUnknown);
    region.clear.assign(pairs, kUnknown);
    remember(key, check, prep);
  }
  const std::size_t first = nodes.size();
  nodes.insert(nodes.end(), region.corners->begin(), region.corners->end());
  return search(region, nodes, first);
}

}  // namespace

std::optional<std::vector<Pt>> route(const Cover& cover, Pt from, Pt to) {
  return route_in_part(near_part(cover.hidden, cover.extra, from, to), from, to);
}

std::optional<std::vector<Pt>> route_cached(const Cover& whole, Pt from, Pt to) {
  return route_cached_under(whole.hidden, whole.extra, from, to);
}

// The route is searched with the cover and the ends moved to the origin and
// snapped to the polygon library's grid, so that the same travel met again
// elsewhere (a letter repeated in a word, a copy in a grid of names) is
// searched once, and the path never depends on what the table held before.
// The path returned starts and ends exactly at the ends asked for.
std::optional<std::vector<Pt>> route_cached_under(const geom::RingSet& hidden, const geom::RingSet& extra, Pt from,
                                                  Pt to) {
  const Cover cover = near_part(hidden, extra, from, to);
  const Pt corner = memo::low_corner({&cover.hidden, &cover.extra});
  const Pt start = memo::placed(from, corner), end = memo::placed(to, corner);
  KeyHasher h;
  h.point(start);
  h.point(end);
  memo::hash_placed(h, cover.hidden, corner);
  memo::hash_placed(h, cover.extra, corner);
  const std::uint64_t key = h.finish(), check = h.check();
  std::optional<std::vector<Pt>> found;
  if (auto hit = memo::lookup_both(memo::routes_table(), memo::common().routes, key, check)) {
    found = std::move(*hit);
  } else {
    const Cover at_origin{memo::placed_at_origin(cover.hidden, corner), memo::placed_at_origin(cover.extra, corner)};
    found = route_in_part(at_origin, start, end);
    memo::insert_both(memo::routes_table(), memo::common().routes, key, check, found);
  }
  if (!found) return std::nullopt;
  assert(found->size() >= 2);
  for (Pt& p : *found) p = p + corner;
  found->front() = from;
  found->back() = to;
  return found;
}

// A sample shows when it lies outside the rings or within kPreferShrink of
// one of their edges: outside the rings shrunk by that much. Only the edges
// that come within the shrink of a segment's box are looked at for it.
double shown_length(const std::vector<Pt>& path, const geom::RingSet& rings) {
  if (path.size() < 2) return 0.0;
  const double within = kPreferShrink + kBoxSlack;
  geom::BBox reach;
  for (const Pt& p : path) reach.extend(p);
  reach = reach.grown(within);
  struct Edge {
    Pt a, b;
    geom::BBox box;
  };
  geom::RingSet near;
  std::vector<Edge> edges;
  for (const auto& r : rings) {
    if (!boxes_meet(geom::BBox::of(r), reach)) continue;
    near.push_back(r);
    for (std::size_t i = 0; i < r.size(); ++i) {
      geom::BBox box;
      box.extend(r[i]);
      box.extend(r[(i + 1) % r.size()]);
      if (boxes_meet(box.grown(within), reach)) edges.push_back({r[i], r[(i + 1) % r.size()], box.grown(within)});
    }
  }
  const geom::RingLocator inside(near);
  std::vector<const Edge*> close;
  double total = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Pt a = path[i - 1], b = path[i];
    geom::BBox seg;
    seg.extend(a);
    seg.extend(b);
    close.clear();
    for (const Edge& e : edges) {
      if (boxes_meet(e.box, seg)) close.push_back(&e);
    }
    const double len = a.dist(b);
    const std::size_t n = samples(kShownSamplesPerMm, len);
    const double nf = static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
      const Pt mid = a + (b - a) * ((static_cast<double>(k) + 0.5) / nf);
      const bool near_edge = std::any_of(close.begin(), close.end(), [&](const Edge* e) {
        return geom::dist_to_segment(mid, e->a, e->b) < kPreferShrink;
      });
      if (near_edge || !inside.contains(mid)) total += len / nf;
    }
  }
  return total;
}

namespace {

std::optional<std::vector<Pt>> route_under_connected_uncached(std::span<const Keyed> candidates, Pt from, Pt to,
                                                              double allowance) {
  const Pt path[] = {from, to};
  std::vector<const geom::RingSet*> chosen;
  for (std::size_t i : reachable_indices(candidates, path, {})) chosen.push_back(candidates[i].set);
  // An end no chosen cover reaches has no route: the union is never made.
  const auto reachable_end = [&](Pt p) {
    return std::any_of(chosen.begin(), chosen.end(),
                       [&](const geom::RingSet* c) { return may_reach(*c, p, kAllowGrow); });
  };
  if (!reachable_end(from) || !reachable_end(to)) return std::nullopt;
  const memo::SharedRings united = memo::union_shared(chosen);
  if (united->empty()) return std::nullopt;  // nothing to route under
  auto found = route_cached_under(*united, {}, from, to);
  if (!found || shown_length(*found, *united) > allowance) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::optional<std::vector<Pt>>> recalled_move(std::uint64_t key, std::uint64_t check) {
  return memo::lookup_both(memo::moves_table(), memo::common().moves, key, check);
}

void remember_move(std::uint64_t key, std::uint64_t check, const std::optional<std::vector<Pt>>& route) {
  memo::insert_both(memo::moves_table(), memo::common().moves, key, check, route);
}

std::optional<std::vector<Pt>> route_under_connected(std::span<const Keyed> candidates, Pt from, Pt to,
                                                     double allowance) {
  if (candidates.empty()) return std::nullopt;  // nothing to route under: not worth a memo entry
  KeyHasher h;
  h.point(from);
  h.point(to);
  h.coord(allowance);
  // A candidate without its check would have to be hashed whole: not worth remembering.
  if (!hash_keyed(h, candidates)) return route_under_connected_uncached(candidates, from, to, allowance);
  const std::uint64_t key = h.finish(), check = h.check();
  if (auto hit = recalled_move(key, check)) return std::move(*hit);
  auto found = route_under_connected_uncached(candidates, from, to, allowance);
  remember_move(key, check, found);
  return found;
}

}  // namespace stitch::branch
