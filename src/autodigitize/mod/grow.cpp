// Fill masks grown under their later neighbours, split into pieces, traced,
// and their sharp corners held back from earlier work.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

#include "autodigitize/mod/regions.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize {

namespace {

using design::geometry::Nodes;
using geom::Pt;

// Growth steps: an axis neighbour, and a diagonal one (deliberately 1.414,
// not √2, so that a reach of exactly two steps still takes the diagonal).
constexpr float AXIS_STEP = 1.0f;
constexpr float DIAGONAL_STEP = 1.414f;
// Slack on the reach, so whole-pixel reaches are not lost to rounding.
constexpr float REACH_SLACK = 0.01f;

// A corner anchor matches a flattened point this close, mm.
constexpr double ANCHOR_MATCH_MM = 1e-9;
// The sides of a corner are judged this far along the outline, mm.
constexpr double SIDE_REACH_MM = 0.5;
// Sides meeting at less than 60° (cosine above one half) make a sharp corner.
constexpr double SHARP_COS = 0.5;
// Shorter side vectors count as zero, mm.
constexpr double MIN_SIDE_MM = 1e-12;
// A bisector shorter than this means the sides point apart.
constexpr double MIN_BISECTOR = 1e-6;
// The probe inside the corner and the probe just beyond its tip, mm.
constexpr double INSIDE_PROBE_MM = 0.1;
constexpr double TIP_PROBE_MM = 0.3;

struct Step {
  int dx;
  int dy;
  float cost;
};
// E, W, S, N, then the diagonals, in this order.
constexpr std::array<Step, 8> STEPS = {{{1, 0, AXIS_STEP},
                                        {-1, 0, AXIS_STEP},
                                        {0, 1, AXIS_STEP},
                                        {0, -1, AXIS_STEP},
                                        {1, 1, DIAGONAL_STEP},
                                        {1, -1, DIAGONAL_STEP},
                                        {-1, 1, DIAGONAL_STEP},
                                        {-1, -1, DIAGONAL_STEP}}};

Pt unit_or_zero(Pt v) {
  const double n = v.len();
  return n < MIN_SIDE_MM ? Pt{} : v / n;
}

// The point reached walking `dir` (−1 back, +1 forward) from index j until the
// walked length reaches SIDE_REACH_MM or the walk comes back to j.
Pt walk_side(const geom::Polyline& ring, std::size_t j, int dir) {
  const std::size_t n = ring.size();
  std::size_t k = j;
  double walked = 0.0;
  do {
    const std::size_t next = dir < 0 ? (k + n - 1) % n : (k + 1) % n;
    walked += ring[k].dist(ring[next]);
    k = next;
  } while (walked < SIDE_REACH_MM && k != j);
  return ring[k];
}

// The new anchor of a corner node, when it must be held back.
std::optional<Pt> held_back(const geom::Polyline& flat, const geom::RingSet& all, Pt p, double distance,
                            const SewnEarlier& earlier) {
  const auto at = std::find_if(flat.begin(), flat.end(), [&](Pt q) { return q.dist(p) <= ANCHOR_MATCH_MM; });
  if (at == flat.end()) return std::nullopt;
  const auto j = static_cast<std::size_t>(at - flat.begin());
  const Pt a = unit_or_zero(walk_side(flat, j, -1) - p);
  const Pt b = unit_or_zero(walk_side(flat, j, +1) - p);
  if (!(a.dot(b) > SHARP_COS)) return std::nullopt;
  const Pt m = a + b;
  if (m.len() < MIN_BISECTOR) return std::nullopt;
  const Pt u = m / m.len();
  if (!geom::point_in_rings(all, p + u * INSIDE_PROBE_MM)) return std::nullopt;  // a concave corner
  if (!earlier(p - u * TIP_PROBE_MM)) return std::nullopt;
  return p + u * distance;
}

}  // namespace

raster::Mask grow_into(const raster::Mask& mask, const raster::Mask& growable, float reach) {
  raster::Mask out = mask;
  const std::size_t w = mask.w, h = mask.h;
  if (mask.empty() || growable.w != w || growable.h != h) return out;
  std::vector<float> dist(mask.data.size(), std::numeric_limits<float>::infinity());
  std::deque<std::size_t> queue;
  for (std::size_t k = 0; k < mask.data.size(); ++k) {
    if (!mask.data[k]) continue;
    dist[k] = 0.0f;
    queue.push_back(k);
  }
  const float limit = reach + REACH_SLACK;
  while (!queue.empty()) {
    const std::size_t f = queue.front();
    queue.pop_front();
    const auto x = static_cast<std::ptrdiff_t>(f % w), y = static_cast<std::ptrdiff_t>(f / w);
    for (const Step& s : STEPS) {
      const std::ptrdiff_t nx = x + s.dx, ny = y + s.dy;
      if (nx < 0 || ny < 0 || nx >= static_cast<std::ptrdiff_t>(w) || ny >= static_cast<std::ptrdiff_t>(h)) continue;
      const auto n = static_cast<std::size_t>(ny) * w + static_cast<std::size_t>(nx);
      const float d = dist[f] + s.cost;
      if (d <= limit && growable.data[n] && d < dist[n]) {
        dist[n] = d;
        out.data[n] = 1;
        queue.push_back(n);
      }
    }
  }
  return out;
}

void close_gaps(raster::Mask& grown, const raster::Mask& growable, float r) {
  if (grown.empty() || growable.w != grown.w || growable.h != grown.h) return;
  const raster::Distances d = raster::distance_to(grown);
  raster::Mask dilated = raster::Mask::like(grown);
  for (std::size_t k = 0; k < d.data.size(); ++k) dilated.data[k] = d.data[k] <= r ? 1 : 0;
  const raster::Distances e = raster::edt(dilated, true);
  for (std::size_t k = 0; k < e.data.size(); ++k)
    if (e.data[k] > r && growable.data[k]) grown.data[k] = 1;
}

std::vector<raster::Mask> pieces(const raster::Mask& mask) {
  std::vector<raster::Mask> out;
  if (mask.empty()) return out;
  raster::Labels labels = raster::Labels::like(mask, raster::NO_LABEL);
  for (std::size_t k = 0; k < mask.data.size(); ++k)
    if (mask.data[k]) labels.data[k] = 0;
  const raster::Components comps = raster::components(labels, false);
  out.reserve(comps.pixels.size());
  for (const auto& px : comps.pixels) {
    raster::Mask piece = raster::Mask::like(mask);
    for (const std::uint32_t k : px) piece.data[k] = 1;
    out.push_back(std::move(piece));
  }
  return out;
}

std::vector<Nodes> trace_pieces(const raster::Mask& mask, const trace::PixelFrame& frame, const trace::TraceOpts& opts,
                                double min_area) {
  std::vector<Nodes> rings;
  for (const raster::Mask& piece : pieces(mask)) {
    auto traced = trace::outline(piece, frame, opts, min_area);
    for (auto& ring : traced) rings.push_back(std::move(ring));
  }
  return rings;
}

SewnEarlier sewn_before(const raster::Ids& owners, const Geometry& grid, std::uint32_t entry) {
  return [&owners, grid, entry](Pt p) {
    const auto k = pixel_at(grid, p);
    return k && *k < owners.data.size() && owners.data[*k] < entry;
  };
}

void hold_back_points(std::vector<Nodes>& rings, double distance, const SewnEarlier& earlier) {
  geom::RingSet flat;
  flat.reserve(rings.size());
  for (const Nodes& ring : rings) flat.push_back(design::geometry::flatten(ring, true));
  struct Move {
    std::size_t ring;
    std::size_t node;
    Pt to;
  };
  std::vector<Move> moves;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    for (std::size_t k = 0; k < rings[i].size(); ++k) {
      const auto& node = rings[i][k];
      if (node.kind != design::geometry::NodeKind::Corner) continue;
      if (auto to = held_back(flat[i], flat, node.p, distance, earlier)) moves.push_back({i, k, *to});
    }
  }
  for (const Move& m : moves) rings[m.ring][m.node].p = m.to;
}

}  // namespace autodigitize
