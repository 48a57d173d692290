#pragma once
// Two-dimensional value types shared by the whole program (millimetres, y down).
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "geom/buckets.hpp"

namespace geom {

namespace hypot_detail {

// The C library's double hypot (its method since release 2.35: one square
// root, then one correction step), written out so that the compiler inlines
// it. Its result is the library's to the last bit, which keeps every stitch
// where it was; a plain sqrt(x*x + y*y) differs in the last bit now and then,
// and moves stitches. Contracting a*b + c into one
// fused multiply-add would break that equality too; the build targets plain
// x86-64, which has no such instruction.

// Inputs above kLarge are scaled down by kScale, inputs below kTiny scaled up,
// so that their squares and the correction products neither overflow nor lose
// bits to underflow.
inline constexpr double kScale = 0x1p-600;
inline constexpr double kLarge = 0x1p+511;
inline constexpr double kTiny = 0x1p-459;
// A smaller input at most this fraction of the larger changes nothing but the
// rounding of their sum.
inline constexpr double kEps = 0x1p-54;

// ax >= ay >= 0, with ax*ax and ay*ay neither overflowing nor underflowing.
inline double kernel(double ax, double ay) {
  double h = std::sqrt(ax * ax + ay * ay);
  double t1, t2;
  if (h <= 2.0 * ay) {
    const double delta = h - ay;
    t1 = ax * (2.0 * delta - ax);
    t2 = (delta - 2.0 * (ax - ay)) * delta;
  } else {
    const double delta = h - ax;
    t1 = 2.0 * delta * (ax - 2.0 * ay);
    t2 = (4.0 * delta - ay) * ay + delta * delta;
  }
  h -= (t1 + t2) / (2.0 * h);
  return h;
}

inline bool signaling(double v) {
  constexpr std::uint64_t kQuietBit = 0x0008000000000000;
  constexpr std::uint64_t kInfShifted = 0xfff0000000000000;
  return ((std::bit_cast<std::uint64_t>(v) ^ kQuietBit) << 1) > kInfShifted;
}

}  // namespace hypot_detail

// std::hypot, bit for bit, inlined (distances are taken millions of times per design).
inline double hypot(double x, double y) {
  using namespace hypot_detail;
  if (!std::isfinite(x) || !std::isfinite(y)) [[unlikely]] {
    if ((std::isinf(x) || std::isinf(y)) && !signaling(x) && !signaling(y))
      return std::numeric_limits<double>::infinity();
    return x + y;
  }
  x = std::fabs(x);
  y = std::fabs(y);
  const double ax = x < y ? y : x;
  const double ay = x < y ? x : y;
  if (ax > kLarge) [[unlikely]] {
    if (ay <= ax * kEps) return ax + ay;
    return kernel(ax * kScale, ay * kScale) / kScale;
  }
  if (ay < kTiny) [[unlikely]] {
    if (ax >= ay / kEps) return ax + ay;
    return kernel(ax / kScale, ay / kScale) * kScale;
  }
  if (ay <= ax * kEps) return ax + ay;
  return kernel(ax, ay);
}

struct Pt {
  double x = 0.0;
  double y = 0.0;

  constexpr Pt operator+(Pt o) const { return {x + o.x, y + o.y}; }
  constexpr Pt operator-(Pt o) const { return {x - o.x, y - o.y}; }
  constexpr Pt operator*(double k) const { return {x * k, y * k}; }
  constexpr Pt operator/(double k) const { return {x / k, y / k}; }
  constexpr Pt operator-() const { return {-x, -y}; }
  Pt& operator+=(Pt o) { x += o.x; y += o.y; return *this; }
  Pt& operator-=(Pt o) { x -= o.x; y -= o.y; return *this; }
  Pt& operator*=(double k) { x *= k; y *= k; return *this; }
  constexpr bool operator==(const Pt&) const = default;

  double len() const { return geom::hypot(x, y); }
  double dist(Pt o) const { return geom::hypot(x - o.x, y - o.y); }
  constexpr double dot(Pt o) const { return x * o.x + y * o.y; }
  constexpr double cross(Pt o) const { return x * o.y - y * o.x; }
};

inline constexpr Pt operator*(double k, Pt p) { return {p.x * k, p.y * k}; }

using Polyline = std::vector<Pt>;
using Ring = std::vector<Pt>;
using RingSet = std::vector<Ring>;

struct BBox {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  static BBox empty() { return {}; }
  static BBox of(const std::vector<Pt>& pts) {
    BBox b;
    for (const Pt& p : pts) b.extend(p);
    return b;
  }
  static BBox spanning(Pt a, Pt b) {
    BBox r;
    r.extend(a);
    r.extend(b);
    return r;
  }
  // NaN coordinates are ignored, as std::fmin/fmax ignore them; written out
  // because GCC calls the library for those, and boxes of 100,000 points are
  // taken every frame.
  void extend(Pt p) {
    min_x = lower(min_x, p.x);
    min_y = lower(min_y, p.y);
    max_x = -lower(-max_x, -p.x);
    max_y = -lower(-max_y, -p.y);
  }
  void extend(const BBox& o) {
    if (o.is_empty()) return;
    extend(Pt{o.min_x, o.min_y});
    extend(Pt{o.max_x, o.max_y});
  }
  bool is_empty() const { return min_x > max_x; }
  // std::fmin: the other operand where one is not a number.
  static double lower(double a, double b) { return (b < a || a != a) ? b : a; }
  double width() const { return is_empty() ? 0.0 : max_x - min_x; }
  double height() const { return is_empty() ? 0.0 : max_y - min_y; }
  // Minimum plus half the extent: exact for symmetric boxes and free of the
  // overflow that summing two huge coordinates would give.
  Pt centre() const { return {min_x + (max_x - min_x) * 0.5, min_y + (max_y - min_y) * 0.5}; }
  BBox grown(double m) const { return {min_x - m, min_y - m, max_x + m, max_y + m}; }
  constexpr bool operator==(const BBox&) const = default;
};

// Point at an arc length along a polyline, with the unit tangent there.
struct PolySample {
  Pt p;
  Pt dir;
  constexpr bool operator==(const PolySample&) const = default;
};

// From the nearest point of segment a-b to p (the projection clamped to the
// segment): dist_to_segment is this offset's length.
Pt from_segment(Pt p, Pt a, Pt b);

// Distance from p to the segment a-b (the projection clamped to the segment).
double dist_to_segment(Pt p, Pt a, Pt b);

// Douglas-Peucker simplification of an open polyline; keeps both end points.
Polyline simplify(const Polyline& pts, double tol);

// Simplification of a ring; the result starts with the input's first point.
Ring simplify_ring(const Ring& ring, double tol);

// simplify_ring at each tolerance in turn, in one division of the ring: a
// point kept at a tolerance is kept at every smaller one.
std::vector<Ring> simplify_ring_each(const Ring& ring, std::span<const double> tols);

// One pass of corner cutting: every edge gives its 1/4 and 3/4 points.
Ring chaikin_ring(const Ring& ring);

// Point and unit tangent at arc length s.
PolySample sample_polyline(const Polyline& pts, double s);

// Distance to the nearest segment (closing segment too when closed and >= 3 points).
double dist_to_polyline(const Polyline& pts, bool closed, Pt p);

// Even-odd inside test over all rings; rings of fewer than 3 points are ignored.
bool point_in_rings(const RingSet& rings, Pt p);

// point_in_rings for many points of one ring set: the edges are listed by
// bands of y, and a point is tested, with the same test, only against the
// edges that reach its band, so every answer is point_in_rings' answer.
class RingLocator {
 public:
  explicit RingLocator(const RingSet& rings);
  bool contains(Pt p) const;

 private:
  struct Edge {
    Pt a, b;
  };
  HeightBands<Edge> listed_;     // the edges that reach each band
  std::vector<Edge> unbounded_;  // edges with a coordinate that is not finite, tested for every point
};

}  // namespace geom
