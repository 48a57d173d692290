#pragma once
// Ring-set arithmetic: the program's only gateway to the polygon library.
//
// Ring sets are lists of rings of geom::Pt in millimetres, each ring implicitly
// closed, read with the even-odd rule. Rings of fewer than 3 points are ignored.
// Returned ring sets list, region by region, an outer ring followed by its
// holes; holes are wound opposite to their outer ring, regions are disjoint and
// no ring has fewer than 3 points. Points with a non-finite (or absurdly large)
// coordinate are dropped before anything reaches the library.
//
// Every function is pure and safe to call from several threads at once. When
// the library cannot finish a request (it refuses the coordinates or runs out
// of memory) the function throws Failure rather than return an empty region
// that would read as "the shapes do not overlap"; the document pipeline and the
// editor's operations turn it into their error with guarded().
#include <cmath>
#include <cstdint>
#include <expected>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "geom/geom.hpp"

namespace polyops {

// The library's integer grid: points are rounded to this many steps per
// millimetre (10 nm) before any arithmetic.
inline constexpr double GRID_PER_MM = 1e5;
// A length in millimetres rounded to the nearest step of that grid.
inline double on_grid(double mm) { return std::nearbyint(mm * GRID_PER_MM) / GRID_PER_MM; }
// A shift rounded to whole steps of that grid: shapes moved by it round alike
// wherever they land, so the work remembered for their shapes is shared.
inline geom::Pt on_grid(geom::Pt shift) { return {on_grid(shift.x), on_grid(shift.y)}; }
// The grid step the library rounds a coordinate to, and the coordinate it
// returns for a step: shapes moved by whole steps are the same to the library.
inline std::int64_t grid_step(double mm) {
  // std::llround written out (it is a library call, made for every point the
  // library is given): below 2^52 the fraction after truncation is exact, so
  // halves round away from zero as llround rounds them; larger and
  // non-numeric values go to llround itself.
  constexpr double kExactBelow = 0x1p52;
  const double v = mm * GRID_PER_MM;
  if (!(std::fabs(v) < kExactBelow)) [[unlikely]]
    return std::llround(v);
  const auto whole = static_cast<std::int64_t>(v);
  const double fraction = v - static_cast<double>(whole);
  return whole + (fraction >= 0.5) - (fraction <= -0.5);
}
inline double from_grid(std::int64_t step) { return static_cast<double>(step) / GRID_PER_MM; }

// One closed contour of the library's form, in millimetres.
using Contour = std::vector<geom::Pt>;
// One connected region: the outer contour first, then its holes.
using Shape = std::vector<Contour>;

// The polygon library could not finish a request; what() is one sentence.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class T>
inline constexpr bool is_expected = false;
template <class T>
inline constexpr bool is_expected<std::expected<T, std::string>> = true;

// The value of f() (f's own expected as it is), or the sentence of the Failure it threw.
template <class F>
auto guarded(F&& f) {
  using R = std::invoke_result_t<F>;
  using Out = std::conditional_t<is_expected<R>, R, std::expected<R, std::string>>;
  try {
    if constexpr (std::is_void_v<R>) {
      std::forward<F>(f)();
      return Out{};
    } else {
      return Out(std::forward<F>(f)());
    }
  } catch (const Failure& e) {
    return Out(std::unexpect, e.what());
  }
}

enum class BoolOp : std::uint8_t { Union = 0, Subtract = 1, Intersect = 2, Exclude = 3 };

// The editor's menu label of an operation ("Union", "Subtract front from back", ...).
std::string_view label(BoolOp op);

// ---- the three library requests ----------------------------------------

enum class Overlay : std::uint8_t { Subject, Union, Difference, Intersection, Xor };
enum class FillRule : std::uint8_t { EvenOdd, NonZero };

// Overlay of subject and clip contours under a rule; both lists are read with
// the given fill rule. Returns disjoint shapes, holes wound opposite.
std::vector<Shape> overlay(const std::vector<Contour>& subject, const std::vector<Contour>& clip,
                           Overlay rule, FillRule fill);

// One shape (outer contour then holes) grown by delta millimetres (negative
// shrinks), round joins advancing in steps of 0.05 radian.
std::vector<Shape> outline(const Shape& shape, double delta);
// The same with round joins drawn within arc_error millimetres of their arcs:
// far fewer points, for outlines simplified more coarsely afterwards.
std::vector<Shape> outline(const Shape& shape, double delta, double arc_error);

// Parts of an open path strictly inside the even-odd region of the contours,
// as the library returns them (unordered, direction not guaranteed).
std::vector<std::vector<geom::Pt>> clip_open(const std::vector<geom::Pt>& path,
                                             const std::vector<Contour>& contours);

// ---- ring-set operations --------------------------------------------------

// Regroups the even-odd region into disjoint shapes.
std::vector<Shape> shapes(const geom::RingSet& rings);

// Flattens shapes back into a ring set (contours of at least 3 points, shape by
// shape, outer contour first).
geom::RingSet rings_of(const std::vector<Shape>& shapes);

// Boolean combination of two regions (Subtract: first minus second).
geom::RingSet boolean(const geom::RingSet& a, const geom::RingSet& b, BoolOp op);

// The region grown by d millimetres (negative d shrinks it).
geom::RingSet offset(const geom::RingSet& rings, double d);
// The same for a region already regrouped by shapes(): offsets of one region
// by several distances regroup it once.
geom::RingSet offset(const std::vector<Shape>& norm, double d);
// offset with round joins within arc_error millimetres of their arcs.
geom::RingSet offset_coarse(const geom::RingSet& rings, double d, double arc_error);

// Area of the even-odd region in square millimetres.
double area(const geom::RingSet& rings);

// One ring set per connected region: its outer ring followed by its holes.
std::vector<geom::RingSet> islands(const geom::RingSet& rings);

// Rings read with the nonzero rule, returned as a ring set that reads the same
// region with the even-odd rule.
geom::RingSet from_nonzero(const geom::RingSet& rings);

// True when two of the shapes overlap by more than 1e-9 square millimetres.
bool any_overlap(const std::vector<Shape>& shapes);

// The pieces of an open line inside the region, each oriented along the line
// and ordered by where it starts along the line.
std::vector<geom::Polyline> clip_polyline(const geom::Polyline& line, const geom::RingSet& rings);

}  // namespace polyops
