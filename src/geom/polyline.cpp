// Small polyline algorithms: simplification, smoothing, sampling, distances, inside test.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "geom/geom.hpp"

namespace geom {

namespace {

// The greatest of lengths offered in turn, as comparing each length with the
// best so far finds it, without taking the length (a square root and a
// correction) of an offset whose square is clearly shorter than the best's.
class Longest {
 public:
  // Whether v is longer than the best so far (or as long, with `ties`); if so
  // it becomes the best.
  bool offer(Pt v, bool ties) {
    const double sq = v.dot(v);
    if (sq < best_sq_ * kSurelyShorter && best_sq_ >= kLeastSquare && best_sq_ < kInfinity) return false;
    const double len = v.len();
    if (!(ties ? len >= best_ : len > best_)) return false;
    best_ = len;
    best_sq_ = sq;
    return true;
  }
  double best() const { return best_; }

 private:
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // A square this far below the best's belongs to a length below the best's
  // length: rounding moves a square by a few parts in 1e16 and the length by
  // less than one in 1e15, far inside this margin.
  static constexpr double kSurelyShorter = 1.0 - 1e-12;
  // Below this the squares' rounding is no longer relative (underflow), so
  // every length is taken.
  static constexpr double kLeastSquare = 1e-200;
  double best_ = -kInfinity;
  double best_sq_ = -kInfinity;
};

}  // namespace

Pt from_segment(Pt p, Pt a, Pt b) {
  const Pt d = b - a;
  const double l = d.dot(d);
  if (l < 1e-12) return p - a;
  double t = (p - a).dot(d) / l;
  if (t < 0.0) t = 0.0;
  if (t > 1.0) t = 1.0;
  return p - (a + d * t);
}

double dist_to_segment(Pt p, Pt a, Pt b) { return from_segment(p, a, b).len(); }

Polyline simplify(const Polyline& pts, double tol) {
  const std::size_t n = pts.size();
  if (n < 3) return pts;
  std::vector<bool> keep(n, false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
  while (!stack.empty()) {
    const auto [s, e] = stack.back();
    Longest longest;
    std::size_t idx = s;
    for (std::size_t j = s + 1; j < e; ++j) {
      if (longest.offer(from_segment(pts[j], pts[s], pts[e]), false)) idx = j;
    }
    const double best = idx == s ? 0.0 : longest.best();  // nothing between s and e (or only NaN distances)
    if (idx != s && best > tol) {
      keep[idx] = true;
      stack.back() = {s, idx};
      stack.emplace_back(idx, e);
    } else {
      stack.pop_back();
    }
  }
  Polyline out;
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(pts[i]);
  return out;
}

namespace {

// Index of the ring point farthest from its first (the last of equals), where
// a ring is divided for simplification.
std::size_t farthest_from_first(const Ring& ring) {
  std::size_t far = 1;
  Longest longest;
  for (std::size_t j = 1; j < ring.size(); ++j) {
    if (longest.offer(ring[j] - ring[0], true)) far = j;
  }
  return far;
}

}  // namespace

Ring simplify_ring(const Ring& ring, double tol) {
  const std::size_t n = ring.size();
  if (n < 4) return ring;
  const std::size_t far = farthest_from_first(ring);
  const Polyline first(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(far) + 1);
  Polyline second(ring.begin() + static_cast<std::ptrdiff_t>(far), ring.end());
  second.push_back(ring[0]);
  Polyline a = simplify(first, tol);
  Polyline b = simplify(second, tol);
  Ring out;
  out.reserve(a.size() + b.size());
  out.insert(out.end(), a.begin(), a.end() - 1);
  out.insert(out.end(), b.begin(), b.end() - 1);
  return out;
}

namespace {

// `len` points of a ring from `start` on, wrapping past its end: one of the
// two chains simplify_ring divides the ring into, read in place.
struct Chain {
  const Ring& ring;
  std::size_t start, len;
  const Pt& operator[](std::size_t i) const {
    const std::size_t k = start + i;
    return ring[k < ring.size() ? k : k - ring.size()];
  }
};

// The weight of every point of a chain: simplify keeps exactly the points
// whose weight exceeds tol, for every tol of at least `floor` (the end points
// weigh +inf, points never kept -inf). A point's weight is the least distance
// among the splits that lead to it, its own included, each split made as
// simplify makes it.
std::vector<double> simplify_weights(const Chain& pts, double floor) {
  constexpr double kAlways = std::numeric_limits<double>::infinity();
  const std::size_t n = pts.len;
  if (n < 3) return std::vector<double>(n, kAlways);
  std::vector<double> weight(n, -kAlways);
  weight.front() = weight.back() = kAlways;
  struct Span {
    std::size_t s, e;
    double reach;  // the least split distance above this span
  };
  std::vector<Span> stack{{0, n - 1, kAlways}};
  while (!stack.empty()) {
    const Span span = stack.back();
    stack.pop_back();
    Longest longest;
    std::size_t idx = span.s;
    const Pt a = pts[span.s], b = pts[span.e];
    for (std::size_t j = span.s + 1; j < span.e; ++j) {
      if (longest.offer(from_segment(pts[j], a, b), false)) idx = j;
    }
    const double best = longest.best();
    if (idx == span.s || !(best > floor)) continue;
    const double reach = std::min(span.reach, best);
    weight[idx] = reach;
    stack.push_back({span.s, idx, reach});
    stack.push_back({idx, span.e, reach});
  }
  return weight;
}

// The points of the chain but its last that simplify keeps at tol, appended to out.
void append_kept(Ring& out, const Chain& pts, const std::vector<double>& weight, double tol) {
  constexpr double kAlways = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < pts.len; ++i) {
    if (weight[i] == kAlways || weight[i] > tol) out.push_back(pts[i]);
  }
}

}  // namespace

std::vector<Ring> simplify_ring_each(const Ring& ring, std::span<const double> tols) {
  const std::size_t n = ring.size();
  if (n < 4) return std::vector<Ring>(tols.size(), ring);
  // The ring is divided as simplify_ring divides it: from its first point to
  // the farthest one, and from there back round to the first.
  const std::size_t far = farthest_from_first(ring);
  const Chain first{ring, 0, far + 1}, second{ring, far, n - far + 1};
  // Splits are explored down to the least tolerance; a tolerance that is not a
  // number keeps only the end points, as in simplify.
  double floor = std::numeric_limits<double>::infinity();
  for (double t : tols) floor = std::fmin(floor, t);
  const std::vector<double> wa = simplify_weights(first, floor);
  const std::vector<double> wb = simplify_weights(second, floor);
  std::vector<Ring> out(tols.size());
  for (std::size_t k = 0; k < tols.size(); ++k) {
    append_kept(out[k], first, wa, tols[k]);
    append_kept(out[k], second, wb, tols[k]);
  }
  return out;
}

Ring chaikin_ring(const Ring& ring) {
  const std::size_t n = ring.size();
  if (n < 3) return ring;
  Ring out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const Pt a = ring[i];
    const Pt b = ring[(i + 1) % n];
    out.push_back(a + (b - a) * 0.25);
    out.push_back(a + (b - a) * 0.75);
  }
  return out;
}

PolySample sample_polyline(const Polyline& pts, double s) {
  const std::size_t n = pts.size();
  if (n == 0) return {{0.0, 0.0}, {1.0, 0.0}};
  if (n == 1) return {pts[0], {1.0, 0.0}};
  double total = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Pt a = pts[i];
    const Pt b = pts[i + 1];
    const double l = a.dist(b);
    if (l > 1e-12 && s <= total + l) return {a + (b - a) * ((s - total) / l), (b - a) / l};
    total += l;
  }
  const Pt d = pts[n - 1] - pts[n - 2];
  const double l = d.len();
  return {pts[n - 1], l < 1e-12 ? Pt{} : d / l};
}

double dist_to_polyline(const Polyline& pts, bool closed, Pt p) {
  const std::size_t n = pts.size();
  if (n == 0) return std::numeric_limits<double>::infinity();
  if (n == 1) return p.dist(pts[0]);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < n; ++i) best = std::fmin(best, dist_to_segment(p, pts[i], pts[i + 1]));
  if (closed && n >= 3) best = std::fmin(best, dist_to_segment(p, pts[n - 1], pts[0]));
  return best;
}

namespace {

// Whether the ray from p towards +x crosses the edge from a to b.
bool crosses(Pt a, Pt b, Pt p) {
  if ((a.y > p.y) == (b.y > p.y)) return false;
  const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
  return p.x < x;
}

template <class Fn>
void each_edge(const RingSet& rings, Fn&& fn) {
  for (const Ring& ring : rings) {
    const std::size_t n = ring.size();
    if (n < 3) continue;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) fn(ring[i], ring[j]);
  }
}

// Bands per edge listed, and at most this many: a point meets about two edges.
constexpr std::size_t kEdgesPerBand = 2;
constexpr std::size_t kMaxBands = 1024;

}  // namespace

bool point_in_rings(const RingSet& rings, Pt p) {
  bool inside = false;
  each_edge(rings, [&](Pt a, Pt b) {
    if (crosses(a, b, p)) inside = !inside;
  });
  return inside;
}

// An edge can only be crossed by a ray at a height from its lower end up to
// (not including) its upper end, so one that is level is never crossed, and
// one whose ends are finite need only be listed in the bands of those
// heights: band_of never decreases with y.
RingLocator::RingLocator(const RingSet& rings) {
  std::vector<Edge> bounded;
  each_edge(rings, [&](Pt a, Pt b) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
      unbounded_.push_back({a, b});
    } else if (a.y != b.y) {
      bounded.push_back({a, b});
    }
  });
  listed_ = HeightBands<Edge>(bounded, kEdgesPerBand, kMaxBands, [](const Edge& e) {
    return std::pair{std::min(e.a.y, e.b.y), std::max(e.a.y, e.b.y)};
  });
}

bool RingLocator::contains(Pt p) const {
  bool inside = false;
  for (const Edge& e : unbounded_) {
    if (crosses(e.a, e.b, p)) inside = !inside;
  }
  // Outside the listed heights (or no height at all) no listed edge is crossed.
  if (listed_.empty() || !(p.y >= listed_.low() && p.y <= listed_.high())) return inside;
  for (const Edge& e : listed_.band(listed_.band_of(p.y))) {
    if (crosses(e.a, e.b, p)) inside = !inside;
  }
  return inside;
}

}  // namespace geom
