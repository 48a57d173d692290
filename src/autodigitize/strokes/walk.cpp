/*
 * Turns a skeleton graph into strokes and builds the distance fields they are measured with. At
 * each node, pair_ends joins the edge ends that continue each other most directly. walk_from then
 * follows these links, starting from ends without a partner, and a second pass picks up the edges
 * left over as rings. Both passes share one list of used edges, so an edge enters one stroke only.
 * Straightening comes before split_corners, so bends smoothed out at a junction are not measured
 * as corners.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "autodigitize/raster/raster.hpp"
#include "autodigitize/strokes/strokes.hpp"

namespace autodigitize::strokes {

using geom::Pt;
using raster::PixelPos;
using raster::Skeleton;

namespace {

constexpr double DEG_PER_RAD = 57.29577951308232;
// Floor for divisors: a zero vector stays zero instead of being divided by zero.
constexpr double MIN_LEN = 1e-9;
// Edge-end directions look this many inside distances along the chain, within 3 … 40 pixels.
constexpr double LOOK_PER_INSIDE = 3.0;
constexpr double LOOK_MIN = 3.0;
constexpr double LOOK_MAX = 40.0;
// Largest deviation from a straight continuation that joins two branches, by
// the number of branches at the node.
constexpr double JOIN_FEW = 50.0, JOIN_FOUR = 35.0, JOIN_MANY = 20.0;
// Junction straightening: skip junction blobs wider than 2.5 median half-widths;
// straighten within 1.25 half-widths when the sides agree within 25°.
constexpr double BLOB_FACTOR = 2.5;
constexpr double STRAIGHTEN_RADIUS = 1.25;
constexpr double STRAIGHTEN_MAX_DEG = 25.0;
// The pruning rule: 1.6 inside distances plus 2 pixels.
constexpr double SPUR_PER_INSIDE = 1.6;
constexpr double SPUR_EXTRA = 2.0;

// One end of an edge: its index and whether it is the `to` end.
struct End {
  std::size_t edge = 0;
  bool to = false;
  auto operator<=>(const End&) const = default;
};

Pt centre(PixelPos p) { return {double(p.x) + 0.5, double(p.y) + 0.5}; }

std::size_t node_of(const Skeleton& s, End e) { return e.to ? s.edges[e.edge].to : s.edges[e.edge].from; }

// Unit vector from the node into the edge, so two ends that continue each other straight have
// opposite directions. A one-pixel edge gives a zero vector, which angle_deg reads as 90°; that is
// beyond each joining limit, so such an edge is not joined.
Pt end_direction(const Skeleton& s, const Field& f, End e) {
  const auto& px = s.edges[e.edge].pixels;
  if (px.size() < 2) return {};
  const PixelPos at = e.to ? px.back() : px.front();
  // An inside distance of 5 looks 15 pixels along the chain; 20 would give 60 and is held to 40.
  // The next line shortens this to the length of the chain.
  const double look = std::clamp(LOOK_PER_INSIDE * double(f.inside.at(at.x, at.y)), LOOK_MIN, LOOK_MAX);
  const std::size_t l = std::min(static_cast<std::size_t>(look), px.size() - 1);
  const PixelPos in = e.to ? px[px.size() - 1 - l] : px[l];
  const Pt v = centre(in) - centre(at);
  return v / std::max(v.len(), MIN_LEN);
}

// Expects unit vectors; the clamp keeps rounding from pushing the product outside the domain of
// acos.
double angle_deg(Pt a, Pt b) { return std::acos(std::clamp(a.dot(b), -1.0, 1.0)) * DEG_PER_RAD; }

std::map<End, End> pair_ends(const Skeleton& s, const Field& f) {
  std::vector<std::vector<End>> at(s.nodes.size());
  for (std::size_t e = 0; e < s.edges.size(); ++e) {
    // An edge that returns to its own node is left out, so it is neither joined nor counted as a
    // branch, and becomes a stroke of its own.
    if (s.edges[e].from == s.edges[e].to) continue;
    at[s.edges[e].from].push_back({e, false});
    at[s.edges[e].to].push_back({e, true});
  }
  std::map<End, End> joined;
  for (const auto& ends : at) {
    if (ends.size() < 2) continue;
    std::vector<Pt> dir;
    for (End e : ends) dir.push_back(end_direction(s, f, e));
    std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < ends.size(); ++i)
      for (std::size_t j = i + 1; j < ends.size(); ++j) pairs.emplace_back(180.0 - angle_deg(dir[i], dir[j]), i, j);
    // Straightest pairs come first, and equal deviations fall back to index order, so the result
    // is repeatable. At a T the two arms deviate by 0° and join, while the stem, at 90°, stays
    // free.
    std::sort(pairs.begin(), pairs.end());
    const double limit = ends.size() < 4 ? JOIN_FEW : ends.size() == 4 ? JOIN_FOUR : JOIN_MANY;
    std::vector<bool> taken(ends.size(), false);
    for (const auto& [dev, i, j] : pairs) {
      if (!(dev <= limit) || taken[i] || taken[j]) continue;
      taken[i] = taken[j] = true;
      // Stored both ways, so a walk can cross the node from either side.
      joined[ends[i]] = ends[j];
      joined[ends[j]] = ends[i];
    }
  }
  return joined;
}

struct Walk {
  std::vector<Pt> pts;
  std::vector<std::size_t> junctions;  // indices of points where the walk passed a junction
  std::size_t start_node = 0;
  std::size_t end_node = 0;
  bool back_to_first = false;
};

std::optional<Walk> walk_from(const Skeleton& s, const std::map<End, End>& joined, std::vector<bool>& used, End start) {
  if (used[start.edge]) return std::nullopt;
  Walk w;
  w.start_node = node_of(s, start);
  End cur = start;
  // Each step uses a fresh edge, so the walk ends within the edge count.
  for (std::size_t guard = 0; guard < s.edges.size(); ++guard) {
    used[cur.edge] = true;
    const auto& px = s.edges[cur.edge].pixels;
    // Later edges skip their first pixel, so the point where two edges meet is not entered twice.
    const bool skip_first = !w.pts.empty();
    for (std::size_t k = skip_first ? 1 : 0; k < px.size(); ++k)
      w.pts.push_back(centre(cur.to ? px[px.size() - 1 - k] : px[k]));
    // The walk entered at one end of the edge and leaves by the other.
    const End out{cur.edge, !cur.to};
    w.end_node = node_of(s, out);
    const auto next = joined.find(out);
    if (next == joined.end()) break;
    if (used[next->second.edge]) {
      // Meeting the first edge again means the walk has closed into a ring.
      w.back_to_first = next->second.edge == start.edge;
      break;
    }
    // Recorded before the next edge is appended, while the last point is still the one at the
    // node.
    w.junctions.push_back(w.pts.size() - 1);
    cur = next->second;
  }
  return w;
}

// Through means that some pair is joined at the node, not that this stroke takes part in it: the
// stem of a T also ends as Through.
EndKind node_kind(const Skeleton& s, const std::map<End, End>& joined, std::size_t node) {
  if (raster::degree(s, node) < 2) return EndKind::Tip;
  for (const auto& [end, other] : joined)
    if (node_of(s, end) == node) return EndKind::Through;
  return EndKind::Junction;
}

double median_of(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// First index scanning from `from` by `dir` whose point lies at least d from c, or none.
std::optional<std::size_t> first_beyond(const std::vector<Pt>& p, std::ptrdiff_t from, int dir, Pt c, double d) {
  for (std::ptrdiff_t i = from; i >= 0 && i < std::ptrdiff_t(p.size()); i += dir)
    if (p[std::size_t(i)].dist(c) >= d) return std::size_t(i);
  return std::nullopt;
}

// Replaces the points around each passed junction with a straight run, in place. The number of
// points does not change, so the junction indices stay valid; later junctions see points that
// earlier ones moved.
void straighten_junctions(Walk& w, const Field& f) {
  auto& p = w.pts;
  if (p.empty()) return;
  std::vector<double> widths;
  for (const Pt& q : p) widths.push_back(Field::sample(f.inside, q.x, q.y, 0.0f));
  const double median = median_of(widths);
  const std::size_t last = p.size() - 1;
  for (std::size_t k : w.junctions) {
    const Pt pk = p[k];
    const double hw = Field::sample(f.inside, pk.x, pk.y, 0.0f);
    if (hw > BLOB_FACTOR * median) continue;
    const double r = STRAIGHTEN_RADIUS * hw;
    const auto back = std::ptrdiff_t(k) - 1;
    const auto fwd = std::ptrdiff_t(k) + 1;
    const Pt a = p[first_beyond(p, back, -1, pk, 2 * r).value_or(0)];
    const Pt b = p[first_beyond(p, back, -1, pk, r).value_or(0)];
    const Pt c = p[first_beyond(p, fwd, +1, pk, r).value_or(last)];
    const Pt d = p[first_beyond(p, fwd, +1, pk, 2 * r).value_or(last)];
    // Both vectors follow the walk: u runs towards the junction and v away from it. If a side is
    // too short to give two different points its vector is zero, the angle reads as 90° and the
    // junction is skipped.
    const Pt u = (b - a) / std::max((b - a).len(), MIN_LEN);
    const Pt v = (d - c) / std::max((d - c).len(), MIN_LEN);
    if (angle_deg(u, v) >= STRAIGHTEN_MAX_DEG) continue;
    const std::size_t ia = first_beyond(p, back, -1, pk, r).value_or(0);
    const std::size_t ib = first_beyond(p, fwd, +1, pk, r).value_or(last);
    if (ib <= ia + 1) continue;
    // The points at both ends stay fixed and those between are spaced evenly: from 10 to 14, point
    // 11 lies a quarter of the way.
    for (std::size_t i = ia + 1; i < ib; ++i)
      p[i] = p[ia] + (p[ib] - p[ia]) * (double(i - ia) / double(ib - ia));
  }
}

}  // namespace

// Distances run between pixel centres, so half a pixel is taken off to put zero on the edge: a set
// pixel beside the background gets 0.5, and its unset neighbour −0.5.
Field Field::of(const raster::Mask& shape) {
  Field f{raster::edt(shape, true), raster::Distances::like(shape)};
  const raster::Distances outside = raster::distance_to(shape);
  for (std::size_t k = 0; k < f.inside.data.size(); ++k)
    f.signed_distance.data[k] = f.inside.data[k] > 0.0f ? f.inside.data[k] - 0.5f : 0.5f - outside.data[k];
  return f;
}

// At x = 2.5 the weight falls wholly on column 2; at x = 3.0 columns 2 and 3 count half each.
double Field::sample(const raster::Distances& grid, double x, double y, float outside) {
  const double gx = std::floor(x - 0.5);
  const double gy = std::floor(y - 0.5);
  const double fx = x - 0.5 - gx;
  const double fy = y - 0.5 - gy;
  auto cell = [&](double cx, double cy) -> double {
    // The range is tested before the casts, as converting a negative double to an unsigned index
    // is undefined.
    if (!(cx >= 0.0 && cy >= 0.0 && cx < double(grid.w) && cy < double(grid.h))) return outside;
    return grid.at(static_cast<std::size_t>(cx), static_cast<std::size_t>(cy));
  };
  return (1 - fy) * ((1 - fx) * cell(gx, gy) + fx * cell(gx + 1, gy)) +
         fy * ((1 - fx) * cell(gx, gy + 1) + fx * cell(gx + 1, gy + 1));
}

// The returned function keeps a reference, so the field must outlive it. An inside distance of 5
// gives a limit of 10 pixels.
raster::SpurLimit spur_limit(const Field& field) {
  return [&field](PixelPos at) {
    return SPUR_PER_INSIDE * static_cast<double>(field.inside.at(at.x, at.y)) + SPUR_EXTRA;
  };
}

std::vector<Stroke> strokes(const Skeleton& skeleton, const Field& field, bool straighten) {
  std::vector<Stroke> out;
  // A skeleton without edges gives a one-point stroke for each node.
  if (skeleton.edges.empty()) {
    for (PixelPos n : skeleton.nodes) out.push_back(Stroke{{centre(n)}, EndKind::Tip, EndKind::Tip, {}, {}, false});
    return out;
  }
  const std::map<End, End> joined = pair_ends(skeleton, field);
  std::vector<bool> used(skeleton.edges.size(), false);
  std::vector<Stroke> walked;
  auto finish = [&](Walk w, bool closed) {
    if (straighten && !w.junctions.empty()) straighten_junctions(w, field);
    walked.push_back(Stroke{std::move(w.pts), node_kind(skeleton, joined, w.start_node),
                            node_kind(skeleton, joined, w.end_node), {}, {}, closed});
  };
  // Starts at free ends. Once a walk has run from one free end to another, the used list stops it
  // from being walked again from the far side.
  for (std::size_t e = 0; e < skeleton.edges.size(); ++e) {
    for (bool to : {false, true}) {
      const End start{e, to};
      if (joined.contains(start)) continue;
      const bool loop = skeleton.edges[e].from == skeleton.edges[e].to;
      if (auto w = walk_from(skeleton, joined, used, start)) {
        // Worked out before the walk is moved into finish. A loop needs more than two points to
        // count as closed.
        const bool closed = loop && w->pts.size() > 2;
        finish(std::move(*w), closed);
      }
    }
  }
  // Edges still unused have a partner at both ends, so their links lead round in rings and the
  // starting edge does not matter.
  for (std::size_t e = 0; e < skeleton.edges.size(); ++e) {
    if (used[e]) continue;
    if (auto w = walk_from(skeleton, joined, used, End{e, false})) {
      const bool closed = w->back_to_first;
      finish(std::move(*w), closed);
    }
  }
  for (Stroke& s : walked) {
    std::vector<Stroke> pieces = split_corners(std::move(s), field);
    for (Stroke& piece : pieces) out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace autodigitize::strokes
