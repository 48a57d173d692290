// Small polyline algorithms: simplification, smoothing, sampling, distances, inside test.
#include <cstddef>
#include <limits>
#include <utility>

#include "geom/geom.hpp"

namespace geom {

double dist_to_segment(Pt p, Pt a, Pt b) {
  const Pt d = b - a;
  const double l = d.dot(d);
  if (l < 1e-12) return p.dist(a);
  double t = (p - a).dot(d) / l;
  if (t < 0.0) t = 0.0;
  if (t > 1.0) t = 1.0;
  return p.dist(a + d * t);
}

Polyline simplify(const Polyline& pts, double tol) {
  const std::size_t n = pts.size();
  if (n < 3) return pts;
  std::vector<bool> keep(n, false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
  while (!stack.empty()) {
    const auto [s, e] = stack.back();
    double best = -std::numeric_limits<double>::infinity();
    std::size_t idx = s;
    for (std::size_t j = s + 1; j < e; ++j) {
      const double d = dist_to_segment(pts[j], pts[s], pts[e]);
      if (d > best) {
        best = d;
        idx = j;
      }
    }
    if (idx == s) best = 0.0;  // nothing between s and e (or only NaN distances)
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

Ring simplify_ring(const Ring& ring, double tol) {
  const std::size_t n = ring.size();
  if (n < 4) return ring;
  std::size_t far = 1;
  double best = -1.0;
  for (std::size_t j = 1; j < n; ++j) {
    const double d = ring[j].dist(ring[0]);
    if (d >= best) {
      best = d;
      far = j;
    }
  }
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

bool point_in_rings(const RingSet& rings, Pt p) {
  bool inside = false;
  for (const Ring& ring : rings) {
    const std::size_t n = ring.size();
    if (n < 3) continue;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const Pt a = ring[i];
      const Pt b = ring[j];
      if ((a.y > p.y) != (b.y > p.y)) {
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x) inside = !inside;
      }
    }
  }
  return inside;
}

}  // namespace geom
