// Routes between the sections of one fill, kept under sections still to be sewn.
#include <algorithm>
#include <cmath>
#include <limits>

#include "polyops/polyops.hpp"
#include "stitch/branch.hpp"
#include "stitch/branch_memo.hpp"
#include "stitch/branch_raster.hpp"
#include "stitch/branch_search.hpp"
#include "stitch/types/pieces.hpp"

namespace stitch::branch {
namespace {

using geom::Pt;

constexpr double kOwnerGrow = 0.1;     // a section covers cells just past its outline
constexpr double kInsideGrow = 0.15;   // travel may run this far outside the fill
constexpr double kNodeShrink = 0.3;    // corner points sit this far inside the fill
// Simplification tolerances tried in turn to keep at most kMaxNodes corner points.
constexpr double kNodeTolerances[] = {0.5, 1.0, 2.0, 4.0};
constexpr double kSamplesPerMm = 4.0;
constexpr double kMaxBare = 0.3;   // travel over unsewn fabric that still passes for hidden
constexpr double kMaxShown = 1.0;  // bare travel plus travel on top of earlier sections
constexpr double kOverCost = 3.0;  // extra cost per mm on top of an earlier section
constexpr double kBareCost = 15.0; // extra cost per mm over bare fabric

geom::BBox box_of(const geom::RingSet& set) {
  geom::BBox b;
  for (const auto& r : set) {
    for (const Pt& p : r) b.extend(p);
  }
  return b;
}

struct Measure {
  bool passable = true;
  double bare = 0.0;
  double over = 0.0;
};

// Squared distance from p to the segment from a to b.
double segment_dist2(Pt p, Pt a, Pt b) {
  const Pt ab = b - a;
  const double len2 = ab.dot(ab);
  Pt q = a;
  if (len2 > 0.0) q = a + ab * std::clamp((p - a).dot(ab) / len2, 0.0, 1.0);
  const Pt v = p - q;
  return v.dot(v);
}

// True when p lies inside the rings or within d of one of their edges: inside
// the rings grown by d.
bool within(const geom::RingSet& rings, Pt p, double d) {
  if (geom::point_in_rings(rings, p)) return true;
  for (const auto& ring : rings) {
    for (std::size_t k = 0; k < ring.size(); ++k) {
      if (segment_dist2(p, ring[k], ring[(k + 1) % ring.size()]) <= d * d) return true;
    }
  }
  return false;
}

// Corners of the region shrunk by kNodeShrink, simplified (where the shrunk
// region is remembered, so copies of a shape simplify it once) at the least
// tolerance that leaves few enough of them inside the region.
template <class InRegion>
std::vector<Pt> corner_nodes(const geom::RingSet& region, InRegion&& in_region) {
  std::vector<Pt> pts;
  for (double tol : kNodeTolerances) {
    pts.clear();
    for (const auto& ring : *memo::offset_simplified_cached(region, -kNodeShrink, tol)) {
      for (const Pt& p : ring) {
        if (in_region(p)) pts.push_back(p);
      }
    }
    if (pts.size() <= SectionRoutes::kMaxNodes) return pts;
  }
  const std::size_t k = (pts.size() + SectionRoutes::kMaxNodes - 1) / SectionRoutes::kMaxNodes;
  std::vector<Pt> kept;
  for (std::size_t i = 0; i < pts.size(); i += k) kept.push_back(pts[i]);
  return kept;
}

// Each section as a ring set of its own.
std::vector<geom::RingSet> one_ring_sets(const std::vector<geom::Ring>& sections) {
  std::vector<geom::RingSet> sets;
  sets.reserve(sections.size());
  for (const auto& s : sections) sets.push_back(geom::RingSet{s});
  return sets;
}

}  // namespace

SectionRoutes::SectionRoutes(const std::vector<geom::Ring>& sections) {
  const auto sets = one_ring_sets(sections);
  region = union_all(sets);
  build(sets);
}

SectionRoutes::SectionRoutes(const std::vector<geom::Ring>& sections, const SectionRoutes& sibling) {
  const auto sets = one_ring_sets(sections);
  region = union_all(sets);
  if (region != sibling.region) {
    build(sets);
    return;
  }
  origin = sibling.origin;
  cols = sibling.cols;
  rows = sibling.rows;
  inside = sibling.inside;
  nodes = sibling.nodes;
  owner.assign(cols * rows, -1);
  if (cols == 0 || rows == 0) return;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const auto section = static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX));
    stamp_within(sets[i], kOwnerGrow, [&](std::size_t c, double) { owner[c] = std::max(owner[c], section); });
  }
}

void SectionRoutes::build(const std::vector<geom::RingSet>& sets) {
  const geom::RingSet& U = region;
  // A region grown by d holds exactly the points inside it or within d of its
  // boundary: the raster is stamped from the sections' own edges, with no
  // grown outline built (the union's boundary lies on the sections' edges).
  geom::BBox box = box_of(U);
  if (!box.is_empty()) box = box.grown(kInsideGrow);

  const Grid frame = Grid::over(box);
  origin = frame.origin;
  cols = frame.cols;
  rows = frame.rows;
  owner.assign(cols * rows, -1);
  inside.assign(cols * rows, 0);
  if (cols == 0 || rows == 0) return;

  // One pass per section marks both rasters: a cell within kOwnerGrow is also
  // within kInsideGrow.
  constexpr double kOwnerGrow2 = kOwnerGrow * kOwnerGrow;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const auto section = static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX));
    stamp_within(sets[i], kInsideGrow, [&](std::size_t c, double d2) {
      inside[c] = 1;
      if (d2 <= kOwnerGrow2) owner[c] = std::max(owner[c], section);
    });
  }
  const auto in_region = [&](Pt p) { return within(U, p, kInsideGrow); };
  nodes = corner_nodes(U, in_region);
}

template <class Fn>
void SectionRoutes::stamp_within(const geom::RingSet& rings, double d, Fn&& fn) const {
  const geom::BBox b = box_of(rings);
  if (b.is_empty()) return;
  // Cells whose centres lie inside the rings.
  const double lo = raster::clamp_index(std::floor((b.min_y - d - origin.y) * Grid::kPerMm), rows);
  const double hi = raster::clamp_index(std::ceil((b.max_y + d - origin.y) * Grid::kPerMm), rows);
  raster::spans(rings, origin, cols, static_cast<std::size_t>(std::max(lo, 0.0)),
                static_cast<std::size_t>(std::max(hi, 0.0)), raster::Right::Open,
                [&](std::size_t r, std::size_t first, std::size_t last) {
                  for (std::size_t c = first; c <= last; ++c) fn(r * cols + c, 0.0);
                });
  // Cells whose centres lie within d of an edge.
  const double d2 = d * d;
  const auto first_centre = [](double v, std::size_t n) {
    return static_cast<std::size_t>(std::max(raster::clamp_index(std::ceil(v * Grid::kPerMm - 0.5), n), 0.0));
  };
  const auto last_centre = [](double v, std::size_t n) {
    return raster::clamp_index(std::min(std::floor(v * Grid::kPerMm - 0.5), static_cast<double>(n) - 1.0), n);
  };
  for (const auto& ring : rings) {
    const std::size_t m = ring.size();
    for (std::size_t k = 0; k < m; ++k) {
      const Pt a = ring[k], e = ring[(k + 1) % m];
      const double x_last = last_centre(std::max(a.x, e.x) + d - origin.x, cols);
      const double y_last = last_centre(std::max(a.y, e.y) + d - origin.y, rows);
      if (x_last < 0.0 || y_last < 0.0) continue;
      const std::size_t x0 = first_centre(std::min(a.x, e.x) - d - origin.x, cols);
      const std::size_t y0 = first_centre(std::min(a.y, e.y) - d - origin.y, rows);
      for (auto r = y0; static_cast<double>(r) <= y_last; ++r) {
        // Only the columns near the part of the edge within d of this row's centre line.
        const double yc = origin.y + (static_cast<double>(r) + 0.5) * Grid::kCell;
        double xa = std::min(a.x, e.x), xb = std::max(a.x, e.x);
        if (a.y != e.y) {
          const double ta = std::clamp((yc - d - a.y) / (e.y - a.y), 0.0, 1.0);
          const double tb = std::clamp((yc + d - a.y) / (e.y - a.y), 0.0, 1.0);
          const double pa = a.x + (e.x - a.x) * ta, pb = a.x + (e.x - a.x) * tb;
          xa = std::min(pa, pb);
          xb = std::max(pa, pb);
        }
        const double c_last = std::min(last_centre(xb + d - origin.x, cols), x_last);
        for (auto c = std::max(first_centre(xa - d - origin.x, cols), x0); static_cast<double>(c) <= c_last; ++c) {
          const Pt q{origin.x + (static_cast<double>(c) + 0.5) * Grid::kCell,
                     origin.y + (static_cast<double>(r) + 0.5) * Grid::kCell};
          if (const double q2 = segment_dist2(q, a, e); q2 <= d2) fn(r * cols + c, q2);
        }
      }
    }
  }
}

std::optional<std::vector<Pt>> SectionRoutes::route(std::size_t s, Pt from, Pt to) const {
  if (cols == 0 || rows == 0) return std::nullopt;
  const auto section = static_cast<std::int32_t>(std::min<std::size_t>(s, INT32_MAX));
  const auto cell = [&](Pt p) -> std::optional<std::size_t> {
    const double cx = (p.x - origin.x) * Grid::kPerMm, cy = (p.y - origin.y) * Grid::kPerMm;
    if (!(cx >= 0.0) || !(cy >= 0.0) || cx >= static_cast<double>(cols) || cy >= static_cast<double>(rows)) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(cy) * cols + static_cast<std::size_t>(cx);
  };
  const auto measure = [&](Pt a, Pt b) {
    Measure m;
    const double len = a.dist(b);
    const auto n = static_cast<std::size_t>(piece_count(kSamplesPerMm * len));
    const double nf = static_cast<double>(n), step = len / nf;
    for (std::size_t k = 0; k <= n; ++k) {
      const auto c = cell(a + (b - a) * (static_cast<double>(k) / nf));
      if (!c || inside[*c] == 0) return Measure{false, 0.0, 0.0};
      if (k == n) break;
      const std::int32_t o = owner[*c];
      if (o < section) (o < 0 ? m.bare : m.over) += step;
    }
    return m;
  };
  const auto hidden_enough = [](double bare, double over) { return bare <= kMaxBare && bare + over <= kMaxShown; };

  if (const Measure m = measure(from, to); m.passable && hidden_enough(m.bare, m.over)) {
    return std::vector<Pt>{from, to};
  }

  std::vector<Pt> pts{from, to};
  pts.insert(pts.end(), nodes.begin(), nodes.end());
  const std::size_t n = pts.size();
  std::vector<double> bare(n, 0.0), over(n, 0.0);
  Measure last;  // of the edge relax() priced last
  const auto relax = [&](std::size_t u, std::size_t v, const std::vector<double>& dist) -> std::optional<double> {
    const double len = pts[u].dist(pts[v]);
    if (dist[v] <= dist[u] + len) return std::nullopt;
    last = measure(pts[u], pts[v]);
    if (!last.passable) return std::nullopt;
    return dist[u] + len + kOverCost * last.over + kBareCost * last.bare;
  };
  const auto reached = [&](std::size_t u, std::size_t v) {
    bare[v] = bare[u] + last.bare;
    over[v] = over[u] + last.over;
  };
  const auto order = dense_shortest_path(
      n, relax, reached, [&](std::size_t v) { return pts[v].dist(pts[1]); },
      [&](std::size_t u, std::size_t v) { return pts[u].dist(pts[v]); });
  if (!order || !hidden_enough(bare[1], over[1])) return std::nullopt;
  std::vector<Pt> path;
  path.reserve(order->size());
  for (std::size_t i : *order) path.push_back(pts[i]);
  return path;
}

}  // namespace stitch::branch
