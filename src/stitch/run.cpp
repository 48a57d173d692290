#include "stitch/run.hpp"

#include <algorithm>
#include <cmath>

#include "stitch/types/pieces.hpp"

namespace stitch::run {
namespace {

using geom::Pt;

double safe_min(double v, double floor) { return std::isnan(v) ? floor : std::max(v, floor); }

Pt unit_or_zero(Pt d) {
  double l = d.len();
  return l < 1e-12 ? Pt{} : d / l;
}

// Point at arc length s along pts[first..last] (s in [0, total]); walks forward
// from a cursor so that increasing queries cost linear time overall.
struct Walker {
  const std::vector<Pt>& pts;
  const std::vector<double>& lengths;  // of each segment of pts
  std::size_t seg;
  std::size_t last;
  double before = 0.0;  // arc length at the start of segment `seg`

  Pt at(double s) {
    while (seg + 1 < last) {
      double l = lengths[seg];
      if (l > 1e-12 && s <= before + l) break;
      before += l;
      ++seg;
    }
    const Pt a = pts[seg], b = pts[seg + 1];
    double l = lengths[seg];
    if (l <= 1e-12) return b;
    double f = std::clamp((s - before) / l, 0.0, 1.0);
    return a + (b - a) * f;
  }
};

// Point at arc length s of a whole polyline (clamped to its ends).
Pt point_at(const std::vector<Pt>& pts, double s) {
  auto [p, t] = geom::sample_polyline(pts, s);
  (void)t;
  return p;
}

}  // namespace

double length(const std::vector<Pt>& points) {
  double t = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) t += points[i - 1].dist(points[i]);
  return t;
}

std::vector<Pt> run_stitch(const std::vector<Pt>& points, double len) {
  // Points within 1e-6 of the last kept one are dropped; each kept segment's
  // length is taken once, here.
  std::vector<Pt> p;
  std::vector<double> seg;
  p.reserve(points.size());
  seg.reserve(points.size());
  for (const Pt& q : points) {
    if (p.empty()) {
      p.push_back(q);
      continue;
    }
    const double l = q.dist(p.back());
    if (l > 1e-6) {
      p.push_back(q);
      seg.push_back(l);
    }
  }
  if (p.size() < 2) return p;
  const std::size_t n = p.size();
  double total = 0.0;
  for (double l : seg) total += l;
  // Longer stitches where a run would otherwise need more than kMaxPieces of them.
  const double L = std::max(safe_min(len, 0.3), total / kMaxPieces);

  // Every kept segment is longer than 1e-6, so each has a direction; a
  // segment's direction is taken once, leaving one point and reaching the next.
  const auto unit = [&](std::size_t i) { return (p[i + 1] - p[i]) / seg[i]; };
  std::vector<std::size_t> corners{0};
  double acc = 0.0;
  Pt din = unit(0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    acc += seg[i - 1];
    const Pt dout = unit(i);
    if (din.dot(dout) < 0.7 && acc >= 0.4 * L) {
      corners.push_back(i);
      acc = 0.0;
    }
    din = dout;
  }
  corners.push_back(n - 1);

  std::vector<Pt> out{p[0]};
  for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
    const std::size_t c0 = corners[c], c1 = corners[c + 1];
    double S = 0.0;
    for (std::size_t i = c0; i < c1; ++i) S += seg[i];
    const double kf = piece_count(S / L);
    auto k = static_cast<std::size_t>(kf);
    Walker w{p, seg, c0, c1};
    for (std::size_t j = 1; j < k; ++j) out.push_back(w.at(S * static_cast<double>(j) / kf));
    out.push_back(p[c1]);
  }
  return out;
}

std::vector<Pt> repeat_run(const std::vector<Pt>& points, std::uint8_t passes, double len) {
  std::vector<Pt> base = run_stitch(points, len);
  std::vector<Pt> out = base;
  if (base.empty()) return out;
  for (unsigned k = 1; k < passes; ++k) {
    if (k % 2 == 1) {
      out.insert(out.end(), base.rbegin() + 1, base.rend());
    } else {
      out.insert(out.end(), base.begin() + 1, base.end());
    }
  }
  return out;
}

std::vector<Pt> bean(const std::vector<Pt>& points, std::uint8_t count, double len) {
  std::vector<Pt> base = run_stitch(points, len);
  if (base.empty()) return base;
  const unsigned e = static_cast<unsigned>(count) | 1u;
  std::vector<Pt> out{base[0]};
  out.reserve(1 + (base.size() - 1) * e);
  for (std::size_t i = 1; i < base.size(); ++i) {
    for (unsigned j = 0; j < e; ++j) out.push_back(j % 2 == 0 ? base[i] : base[i - 1]);
  }
  return out;
}

std::vector<Pt> zigzag(const std::vector<Pt>& points, double width, double spacing) {
  const double T = length(points);
  if (!(T >= 0.1)) return {};
  const double kf = piece_count(T / safe_min(spacing, 0.3));
  const auto k = static_cast<std::size_t>(kf);
  std::vector<Pt> out;
  out.reserve(k + 1);
  for (std::size_t i = 0; i <= k; ++i) {
    double s = std::min(T * static_cast<double>(i) / kf, T);
    Pt P = point_at(points, s);
    Pt a = point_at(points, std::max(s - 0.5, 0.0));
    Pt b = point_at(points, std::min(s + 0.5, T));
    Pt t = unit_or_zero(b - a);
    double h = (i % 2 == 1 ? 0.5 : -0.5) * width;
    out.push_back(P + Pt{-t.y, t.x} * h);
  }
  return out;
}

std::vector<Pt> limit(const std::vector<Pt>& points, double min, double max) {
  if (points.empty()) return {};
  const double M = std::max(safe_min(max, 0.5), length(points) / kMaxPieces);
  std::vector<Pt> out{points[0]};
  auto connect = [&](Pt q) {
    Pt a = out.back();
    double d = q.dist(a);
    const double kf = piece_count(d / M);
    auto k = static_cast<std::size_t>(kf);
    for (std::size_t j = 1; j < k; ++j) out.push_back(a + (q - a) * static_cast<double>(j) / kf);
    out.push_back(q);
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Pt q = points[i];
    const bool is_final = i + 1 == points.size();
    if (q.dist(out.back()) < min) {
      if (!is_final) continue;
      if (out.size() > 1) out.pop_back();
    }
    connect(q);
  }
  return out;
}

}  // namespace stitch::run
