/*
 * Exercises the polygon operations on small shapes whose areas, boxes and ring counts can be
 * worked out by hand, then on staircases, circles and random coordinates. Most tests build ring
 * sets from the local shape helpers, call one operation and judge the result by its area, because
 * start point and winding of a returned ring are not fixed by these tests. Plain ring sets are
 * read even-odd throughout, so a duplicate ring cancels its twin and a nested one cuts a hole.
 * Later tests cover non-finite input, threads running the same work at once, failure reporting and
 * coordinate rounding.
 */
#include "polyops/polyops.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <thread>

using geom::Pt;
using geom::Ring;
using geom::RingSet;
using polyops::BoolOp;

namespace {

// Corners run so that signed_area is positive when x1 > x0 and y1 > y0. Tests that need the
// opposite winding wrap the result in reversed.
Ring rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
Ring square(double x, double y, double s) { return rect(x, y, x + s, y + s); }
// Takes the ring by value, so the shared constant kSq can be passed without being changed.
Ring reversed(Ring r) {
  std::reverse(r.begin(), r.end());
  return r;
}
// Builds a regular n-gon with its corners on the circle, so its area is slightly below pi r². The
// first point is not repeated at the end, since rings here close implicitly.
Ring circle(Pt c, double r, int n) {
  Ring out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}
// Shoelace sum over consecutive corners, with the modulo joining the last corner back to the
// first. The sign tells the winding: square(0, 0, 10) gives 100 and its reversal gives -100. An
// empty ring skips the loop and gives 0.
double signed_area(const Ring& r) {
  double s = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const Pt& a = r[i];
    const Pt& b = r[(i + 1) % r.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}
geom::BBox box(const RingSet& rs) {
  geom::BBox b;
  for (const auto& r : rs) b.extend(geom::BBox::of(r));
  return b;
}

// Checks the shape of every returned ring set: outer then opposite-wound holes,
// no ring under 3 points.
void expect_well_formed(const RingSet& rs) {
  for (const auto& r : rs) EXPECT_GE(r.size(), 3u);
  for (const auto& island : polyops::islands(rs)) {
    // A fatal assertion in a helper leaves only the helper, not the calling test. It is still
    // needed here, because island[0] is read next.
    ASSERT_FALSE(island.empty());
    const double outer = signed_area(island[0]);
    // The product is negative only when the two windings differ, so the check holds whichever
    // direction the outer ring has. A hole of zero area fails too, as the comparison is strict.
    for (size_t i = 1; i < island.size(); ++i) EXPECT_LT(outer * signed_area(island[i]), 0.0);
  }
}

const Ring kSq = square(0, 0, 10);

}  // namespace

TEST(Polyops, Labels) {
  EXPECT_EQ(polyops::label(BoolOp::Union), "Union");
  EXPECT_EQ(polyops::label(BoolOp::Subtract), "Subtract front from back");
  EXPECT_EQ(polyops::label(BoolOp::Intersect), "Intersect");
  EXPECT_EQ(polyops::label(BoolOp::Exclude), "Exclude overlap");
}

// Area counts points covered an odd number of times, whatever the winding. For the overlap row,
// two squares of 100 share a 5 by 10 strip covered twice, so 100 + 100 - 2 * 50 = 100. Two
// identical squares cover everything twice and leave 0.
TEST(Polyops, AreaFollowsEvenOdd) {
  struct Case {
    const char* what;
    RingSet rings;
    double area;
  } cases[] = {
      {"square", {kSq}, 100},
      {"square wound the other way", {reversed(kSq)}, 100},
      {"square with hole", {kSq, square(4, 4, 2)}, 96},
      {"hole wound the same way", {kSq, reversed(reversed(square(4, 4, 2)))}, 96},
      {"two identical squares", {kSq, kSq}, 0},
      {"overlap strip counts as outside", {kSq, square(5, 0, 10)}, 100},
      {"short rings ignored", {kSq, {{0, 0}, {50, 50}}, {{1, 1}}, {}}, 100},
      {"empty", {}, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(polyops::area(c.rings), c.area, 1e-6) << c.what;
}

TEST(Polyops, BooleanTable) {
  const RingSet a{kSq};
  const RingSet b{square(5, 0, 10)};
  const RingSet two_point{{{0, 0}, {10, 10}}};
  struct Case {
    const char* what;
    // Order matters for Subtract, which removes the second set from the first: a spans x 0 to 10
    // and b spans 5 to 15, so only x 0 to 5 remains. Each set is resolved even-odd before the
    // operation, which is why {kSq, kSq} united with b gives b alone.
    RingSet first, second;
    BoolOp op;
    double area;
    geom::BBox bbox;  // checked unless empty
  } cases[] = {
      {"subtract keeps the left strip", a, b, BoolOp::Subtract, 50, {0, 0, 5, 10}},
      {"exclude leaves two strips", a, b, BoolOp::Exclude, 100, {0, 0, 15, 10}},
      {"union", a, b, BoolOp::Union, 150, {0, 0, 15, 10}},
      {"intersect", a, b, BoolOp::Intersect, 50, {5, 0, 10, 10}},
      {"two-point first ring counts as empty", two_point, a, BoolOp::Union, 100, {0, 0, 10, 10}},
      {"empty first: union", {}, b, BoolOp::Union, 100, {5, 0, 15, 10}},
      {"empty first: exclude", {}, b, BoolOp::Exclude, 100, {5, 0, 15, 10}},
      {"empty first: subtract", {}, b, BoolOp::Subtract, 0, {}},
      {"empty first: intersect", {}, b, BoolOp::Intersect, 0, {}},
      {"empty second: union", a, {}, BoolOp::Union, 100, {0, 0, 10, 10}},
      {"empty second: subtract", a, {}, BoolOp::Subtract, 100, {0, 0, 10, 10}},
      {"empty second: exclude", a, {}, BoolOp::Exclude, 100, {0, 0, 10, 10}},
      {"empty second: intersect", a, {}, BoolOp::Intersect, 0, {}},
      {"identical squares exclude to nothing", a, a, BoolOp::Exclude, 0, {}},
      {"first set read even-odd", {kSq, kSq}, b, BoolOp::Union, 100, {5, 0, 15, 10}},
  };
  for (const auto& c : cases) {
    const RingSet r = polyops::boolean(c.first, c.second, c.op);
    EXPECT_NEAR(polyops::area(r), c.area, 1e-6) << c.what;
    // Zero area alone would also accept leftover degenerate rings, so an empty result must contain
    // no rings at all.
    if (c.area == 0) {
      EXPECT_TRUE(r.empty()) << c.what;
    }
    if (!c.bbox.is_empty()) {
      const geom::BBox got = box(r);
      EXPECT_NEAR(got.min_x, c.bbox.min_x, 1e-6) << c.what;
      EXPECT_NEAR(got.min_y, c.bbox.min_y, 1e-6) << c.what;
      EXPECT_NEAR(got.max_x, c.bbox.max_x, 1e-6) << c.what;
      EXPECT_NEAR(got.max_y, c.bbox.max_y, 1e-6) << c.what;
    }
    expect_well_formed(r);
  }
  // The area and box of the exclusion would also fit one joined outline. The ring count proves
  // that the strips at x 0 to 5 and 10 to 15 stay separate.
  EXPECT_EQ(polyops::boolean(a, b, BoolOp::Exclude).size(), 2u);
}

TEST(Polyops, ResultsListOuterThenOppositeHoles) {
  // A square with a hole, and an island inside that hole.
  const RingSet rs{square(0, 0, 30), square(5, 5, 20), square(10, 10, 10)};
  const auto sh = polyops::shapes(rs);
  // Nesting depth decides the grouping: the 30 square and the 20 hole form one shape, and the 10
  // square inside the hole starts a second one with no hole of its own.
  ASSERT_EQ(sh.size(), 2u);
  EXPECT_EQ(sh[0].size(), 2u);
  EXPECT_EQ(sh[1].size(), 1u);
  EXPECT_LT(signed_area(sh[0][0]) * signed_area(sh[0][1]), 0);
  EXPECT_NEAR(std::fabs(signed_area(sh[0][0])), 900, 1e-6);
  const RingSet flat = polyops::rings_of(sh);
  EXPECT_EQ(flat.size(), 3u);
  EXPECT_NEAR(polyops::area(flat), 900 - 400 + 100, 1e-6);
  EXPECT_TRUE(polyops::shapes({}).empty());
  // Flattening drops rings with fewer than 3 points, so a shape made of one two-point ring leaves
  // nothing.
  EXPECT_TRUE(polyops::rings_of({{{{0, 0}, {1, 1}}}}).empty());
}

TEST(Polyops, Islands) {
  EXPECT_EQ(polyops::islands({kSq, square(20, 0, 10)}).size(), 2u);
  // The hole comes first in the input on purpose: the outer ring must be found by nesting, not by
  // position.
  const auto holed = polyops::islands({square(4, 4, 2), kSq});
  ASSERT_EQ(holed.size(), 1u);
  ASSERT_EQ(holed[0].size(), 2u);
  EXPECT_NEAR(std::fabs(signed_area(holed[0][0])), 100, 1e-6);  // outer first
  EXPECT_NEAR(std::fabs(signed_area(holed[0][1])), 4, 1e-6);
  EXPECT_TRUE(polyops::islands({}).empty());
}

TEST(Polyops, FromNonzero) {
  const Ring inner = square(3, 3, 4);
  // Under the nonzero rule the inner square has winding number 2, which still counts as inside, so
  // its outline disappears and 100 remains. Reversed, the windings cancel to 0 and it becomes a
  // hole: 100 - 16 = 84.
  const RingSet same = polyops::from_nonzero({kSq, inner});
  EXPECT_EQ(same.size(), 1u);
  EXPECT_NEAR(polyops::area(same), 100, 1e-6);
  const RingSet opposite = polyops::from_nonzero({kSq, reversed(inner)});
  EXPECT_EQ(opposite.size(), 2u);
  EXPECT_NEAR(polyops::area(opposite), 84, 1e-6);
  // Overlapping rings of one direction become their union.
  EXPECT_NEAR(polyops::area(polyops::from_nonzero({kSq, square(5, 0, 10)})), 150, 1e-6);
}

TEST(Polyops, OffsetSquare) {
  // Below 1e-6 the region comes back normalised, not grown.
  EXPECT_NEAR(polyops::area(polyops::offset({kSq}, 5e-7)), 100, 1e-6);
  // Even at distance 0 the input is resolved even-odd, so the duplicate squares cancel instead of
  // being passed through.
  EXPECT_TRUE(polyops::offset({kSq, kSq}, 0).empty());

  const RingSet grown = polyops::offset({kSq}, 1);
  ASSERT_EQ(grown.size(), 1u);
  // Growing by 1 adds four 10 by 1 side strips and four quarter circles of radius 1: 100 + 40 +
  // pi. The tolerance is wider than elsewhere because the arcs are made of straight pieces.
  EXPECT_NEAR(polyops::area(grown), 140 + std::numbers::pi, 0.01);
  const geom::BBox gb = box(grown);
  EXPECT_NEAR(gb.min_x, -1, 1e-4);
  EXPECT_NEAR(gb.max_y, 11, 1e-4);
  // Round corners: the grown outline misses the square's corner diagonal.
  for (const Pt& p : grown[0]) EXPECT_LE(std::hypot(std::max(0.0, std::fabs(p.x - 5) - 5),
                                                    std::max(0.0, std::fabs(p.y - 5) - 5)),
                                         1 + 1e-4);

  const RingSet shrunk = polyops::offset({kSq}, -1);
  ASSERT_EQ(shrunk.size(), 1u);
  EXPECT_NEAR(polyops::area(shrunk), 64, 1e-6);
  EXPECT_EQ(shrunk[0].size(), 4u);  // sharp corners
  // An inset of 6 exceeds the half width of 5, so nothing is left; the ring must not turn inside
  // out and come back.
  EXPECT_TRUE(polyops::offset({kSq}, -6).empty());

  // Holes widen when the region shrinks.
  EXPECT_NEAR(polyops::area(polyops::offset({square(0, 0, 20), square(8, 8, 4)}, -1)),
              18 * 18 - (16 + 16 + std::numbers::pi), 0.01);
}

TEST(Polyops, OffsetRoundJoinStep) {
  // A 10 mm circle grown by 10 mm: the join arcs advance by about 0.05 rad.
  const RingSet grown = polyops::offset({square(0, 0, 1)}, 10);
  ASSERT_EQ(grown.size(), 1u);
  // An arc of k steps has k + 1 points, so taking one point off for each of the four arcs leaves
  // the number of steps. A full turn at 0.05 rad is about 126 steps, and the margin of 12 leaves
  // room for rounding the step count in each quarter.
  const double arc_points = static_cast<double>(grown[0].size() - 4);  // four quarter arcs
  EXPECT_NEAR(arc_points, 2 * std::numbers::pi / 0.05, 12);
}

// A pixel staircase (every corner a right angle) grown and shrunk: the coarse
// arcs stay within their error of the exact offset (every point exactly d from
// the staircase), with a fraction of the fine arcs' points.
TEST(Polyops, OffsetCoarseArcsWithinTheirError) {
  // Each step goes right and then up, from (0, 0) to (4, 4). The corner pushed after the loop at
  // (0, 4) closes the region above the stairs, so the corners along the stairs alternate between
  // convex and concave.
  Ring stairs{{0, 0}};
  constexpr int kSteps = 40;
  constexpr double kPixel = 0.1;
  for (int i = 0; i < kSteps; ++i) {
    stairs.push_back({(i + 1) * kPixel, i * kPixel});
    stairs.push_back({(i + 1) * kPixel, (i + 1) * kPixel});
  }
  stairs.push_back({0, kSteps * kPixel});
  // Distance from a point to the nearest edge of the staircase, the closing edge included. It
  // measures against the original outline, so it judges the coarse result without relying on the
  // fine one.
  const auto dist_to_ring = [&](Pt p) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < stairs.size(); ++i) {
      const Pt a = stairs[i], b = stairs[(i + 1) % stairs.size()];
      const Pt ab{b.x - a.x, b.y - a.y};
      // The projection onto the edge is clamped to its ends, so points beyond an end are measured
      // to the corner. The division needs edges of nonzero length, which holds here: they are 0.1
      // or 4 long.
      const double t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0, 1.0);
      best = std::min(best, std::hypot(p.x - a.x - t * ab.x, p.y - a.y - t * ab.y));
    }
    return best;
  };
  constexpr double kError = 0.01;
  for (const double d : {0.3, -0.3, 0.5}) {
    const RingSet coarse = polyops::offset_coarse({stairs}, d, kError);
    const RingSet fine = polyops::offset({stairs}, d);
    ASSERT_FALSE(coarse.empty()) << d;
    size_t coarse_points = 0, fine_points = 0;
    for (const Ring& r : coarse) {
      coarse_points += r.size();
      // The absolute value lets one check serve both growing and shrinking, since the distance to
      // the outline carries no side.
      for (const Pt& p : r) EXPECT_NEAR(dist_to_ring(p), std::fabs(d), kError + 1e-6) << d;
    }
    for (const Ring& r : fine) fine_points += r.size();
    // The allowance is the arc error times the outline's length: the steps add up to 8 and the two
    // straight sides to 8, so 4 * 40 * 0.1 = 16 and the areas may differ by 0.16.
    EXPECT_NEAR(polyops::area(coarse), polyops::area(fine), kError * 4.0 * kSteps * kPixel) << d;
    EXPECT_LT(coarse_points * 3, fine_points) << d;
  }
}

// Both squares grow by 1, so together they close a gap of 2. A gap of 1 overlaps and gives one
// ring, 3 leaves them apart, and exactly 2 only makes them touch, which must not merge them.
TEST(Polyops, OffsetMergesOnlyRealOverlaps) {
  struct Case {
    double gap;
    size_t rings;
  } cases[] = {{1, 1}, {3, 2}, {2, 2}};
  for (const auto& c : cases) {
    const RingSet r = polyops::offset({kSq, square(10 + c.gap, 0, 10)}, 1);
    EXPECT_EQ(r.size(), c.rings) << "gap " << c.gap;
    expect_well_formed(r);
  }
  // Exactly 2 apart the grown rings touch along x = 11.
  const RingSet touching = polyops::offset({kSq, square(12, 0, 10)}, 1);
  ASSERT_EQ(touching.size(), 2u);
  // The index matters: the left square's ring is expected first and the right one second.
  EXPECT_NEAR(box({touching[0]}).max_x, 11, 1e-4);
  EXPECT_NEAR(box({touching[1]}).min_x, 11, 1e-4);
  // Shrinking never merges.
  EXPECT_EQ(polyops::offset({kSq, square(20, 0, 10)}, -1).size(), 2u);
}

TEST(Polyops, AnyOverlap) {
  const polyops::Shape a{kSq};
  EXPECT_TRUE(polyops::any_overlap({a, {square(5, 5, 10)}}));
  EXPECT_FALSE(polyops::any_overlap({a, {square(10, 0, 10)}}));  // touching boxes
  // A single shape has no partner to overlap with; its own area does not count.
  EXPECT_FALSE(polyops::any_overlap({a}));
  // Boxes overlap but the shapes don't (an L-shaped gap).
  EXPECT_FALSE(polyops::any_overlap(
      {{{{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}}}, {square(5, 5, 10)}}));
}

TEST(Polyops, ClipPolyline) {
  const RingSet sq{kSq};
  struct Case {
    const char* what;
    geom::Polyline line;
    RingSet rings;
    // Expected pieces are in order of travel along the line, and their points run in the line's
    // direction, so the backwards rows list the same cuts reversed. A stretch on the region's
    // boundary is not inside and yields nothing, but an edge shared by two adjoining squares has
    // region on both sides and is kept.
    std::vector<geom::Polyline> pieces;
  } cases[] = {
      {"across", {{-5, 5}, {15, 5}}, sq, {{{0, 5}, {10, 5}}}},
      {"across backwards", {{15, 5}, {-5, 5}}, sq, {{{10, 5}, {0, 5}}}},
      {"through a hole",
       {{-5, 5}, {15, 5}},
       {kSq, square(4, 4, 2)},
       {{{0, 5}, {4, 5}}, {{6, 5}, {10, 5}}}},
      {"through a hole backwards",
       {{15, 5}, {-5, 5}},
       {kSq, square(4, 4, 2)},
       {{{10, 5}, {6, 5}}, {{4, 5}, {0, 5}}}},
      {"three entries of a zigzag",
       {{-1, 1}, {11, 1}, {11, 5}, {-1, 5}, {-1, 9}, {11, 9}},
       sq,
       {{{0, 1}, {10, 1}}, {{10, 5}, {0, 5}}, {{0, 9}, {10, 9}}}},
      {"along an edge", {{0, 0}, {10, 0}}, sq, {}},
      {"along an edge, then inside", {{-5, 0}, {5, 0}, {5, 5}, {15, 5}}, sq,
       {{{5, 0}, {5, 5}, {10, 5}}}},
      {"partly on the inner edge of an L",
       {{-5, 5}, {15, 5}},
       {{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}},
       {{{0, 5}, {5, 5}}}},
      {"along a hole's edge",
       {{15, 4}, {-5, 4}},
       {kSq, square(4, 4, 2)},
       {{{10, 4}, {6, 4}}, {{4, 4}, {0, 4}}}},
      {"along a slanted edge, then inside",
       {{-1, -0.7}, {5, 3.5}, {8, 1}},
       {{{0, 0}, {10, 0}, {10, 7}}},
       {{{5, 3.5}, {8, 1}}}},
      {"on an edge shared by two rings", {{10, -5}, {10, 15}}, {kSq, square(10, 0, 10)},
       {{{10, 0}, {10, 10}}}},
      {"one point", {{5, 5}}, sq, {}},
      {"empty ring set", {{-5, 5}, {15, 5}}, {}, {}},
      {"only short rings", {{-5, 5}, {15, 5}}, {{{0, 0}, {10, 10}}}, {}},
      {"outside", {{20, 5}, {30, 5}}, sq, {}},
  };
  for (const auto& c : cases) {
    const auto got = polyops::clip_polyline(c.line, c.rings);
    ASSERT_EQ(got.size(), c.pieces.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      // Sizes are asserted before the points are indexed, so a missing or extra point ends the
      // test instead of reading past the end.
      ASSERT_EQ(got[i].size(), c.pieces[i].size()) << c.what << " piece " << i;
      for (size_t k = 0; k < got[i].size(); ++k) {
        EXPECT_NEAR(got[i][k].x, c.pieces[i][k].x, 1e-6) << c.what << " piece " << i;
        EXPECT_NEAR(got[i][k].y, c.pieces[i][k].y, 1e-6) << c.what << " piece " << i;
      }
    }
  }
}

TEST(Polyops, NonFinitePointsNeverReachTheLibrary) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A bad point is dropped from its ring; the rest of the ring still counts.
  const Ring with_nan{{0, 0}, {nan, 3}, {10, 0}, {10, 10}, {0, 10}};
  // Without the NaN point the remaining four corners are exactly the 10 by 10 square.
  EXPECT_NEAR(polyops::area({with_nan}), 100, 1e-6);
  // A ring left with fewer than 3 points is ignored.
  const Ring mostly_bad{{inf, 0}, {0, -inf}, {1, 1}, {2, 2}};
  EXPECT_NEAR(polyops::area({kSq, mostly_bad}), 100, 1e-6);
  // The tolerance is 0, so the area must be exactly zero: coordinates of 1e300 must not leak into
  // the result as a huge or non-finite number.
  EXPECT_NEAR(polyops::area({square(0, 0, 1e300)}), 0, 0);
  EXPECT_NEAR(polyops::area(polyops::offset({with_nan}, 1)), 140 + std::numbers::pi, 0.01);
  // A NaN distance still returns the region as one ring, while infinite and enormous distances of
  // either sign return an empty set.
  EXPECT_TRUE(polyops::offset({kSq}, nan).size() == 1);
  EXPECT_TRUE(polyops::offset({kSq}, inf).empty());
  EXPECT_TRUE(polyops::offset({kSq}, 1e300).empty());
  EXPECT_TRUE(polyops::offset({kSq}, -1e300).empty());
  // Dropping the NaN point joins its neighbours into one line across the square. Splitting the
  // line there would leave two single points and no piece.
  EXPECT_EQ(polyops::clip_polyline({{-5, 5}, {nan, nan}, {15, 5}}, {kSq}).size(), 1u);
  EXPECT_NEAR(polyops::area(polyops::boolean({with_nan}, {mostly_bad}, BoolOp::Union)), 100, 1e-6);
}

// Computes each input once on the main thread, then has eight threads repeat the work together and
// demands identical results. State shared between calls inside the operations would show up as a
// difference.
TEST(Polyops, ConcurrentCallsAgreeWithSerial) {
  std::vector<RingSet> inputs;
  for (int i = 0; i < 16; ++i) {
    RingSet rs;
    for (int k = 0; k < 12; ++k)
      rs.push_back(circle({k * 3.0 + i * 0.1, (k % 3) * 2.0}, 2.5 + 0.05 * i, 48));
    inputs.push_back(std::move(rs));
  }
  struct Result {
    double unioned, grown, shrunk;
    size_t pieces;
  };
  auto compute = [&](const RingSet& rs) {
    RingSet all;
    // Adds one circle at a time, starting from an empty set, so each union takes the previous
    // result as its input and a small difference early on would carry through to the end.
    for (const auto& r : rs) all = polyops::boolean(all, {r}, BoolOp::Union);
    return Result{polyops::area(all), polyops::area(polyops::offset(rs, 0.7)),
                  polyops::area(polyops::offset(all, -0.4)),
                  polyops::clip_polyline({{-10, 1}, {60, 1}}, all).size()};
  };
  std::vector<Result> serial;
  for (const auto& rs : inputs) serial.push_back(compute(rs));

  constexpr int kThreads = 8;
  // Sized before the threads start, so the outer vector never reallocates while they run. Thread t
  // appends only to got[t], and the inputs are only read, so no lock is needed.
  std::vector<std::vector<Result>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < inputs.size(); ++i)
          got[t].push_back(compute(inputs[(i + t) % inputs.size()]));
    });
  // Joining comes before any read of got, because the appends are finished and visible to this
  // thread only then.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), 3 * inputs.size());
    for (size_t n = 0; n < got[t].size(); ++n) {
      // Repeats the index rule of the worker loop, where thread t starts at input t so that the
      // threads work on different inputs at the same moment. For t = 3 and n = 20 the position
      // within the round is 4, so the result belongs to input 7.
      const Result& want = serial[(n % inputs.size() + t) % inputs.size()];
      // Exact equality on doubles is intended: the same input must take the same steps on
      // whichever thread it runs, so no tolerance is allowed.
      EXPECT_EQ(got[t][n].unioned, want.unioned);
      EXPECT_EQ(got[t][n].grown, want.grown);
      EXPECT_EQ(got[t][n].shrunk, want.shrunk);
      EXPECT_EQ(got[t][n].pieces, want.pieces);
    }
  }
}

TEST(PolyopsFailure, GuardedTurnsAFailureIntoItsSentence) {
  // The return type is spelled out because the body only throws; otherwise it would be deduced as
  // void and guarded would have no ring set to carry.
  const auto failed = polyops::guarded([]() -> RingSet { throw polyops::Failure("The polygon library ran out of memory."); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The polygon library ran out of memory.");
  const auto fine = polyops::guarded([] { return polyops::area({square(0, 0, 2)}); });
  ASSERT_TRUE(fine);
  EXPECT_DOUBLE_EQ(*fine, 4.0);
}

// Contours of no area are refused by the library before it runs; that is an
// empty region, not a failure.
TEST(PolyopsFailure, ContoursOfNoAreaGiveNothingWithoutFailing) {
  // Three points on one line pass the minimum ring size, so this reaches further than the
  // short-ring cases, yet encloses nothing.
  const RingSet flat{{{0, 0}, {5, 0}, {10, 0}}};
  EXPECT_TRUE(polyops::boolean(flat, flat, BoolOp::Union).empty());
  EXPECT_TRUE(polyops::boolean(flat, {}, BoolOp::Intersect).empty());
  EXPECT_TRUE(polyops::offset(flat, -1.0).empty());
  EXPECT_TRUE(polyops::clip_polyline({{0, 0}, {10, 0}}, flat).empty());
  // Here the ring is sound and the line is the degenerate part: two equal points inside the square
  // have no length, so no piece comes back.
  EXPECT_TRUE(polyops::clip_polyline({{1, 1}, {1, 1}}, {square(0, 0, 2)}).empty());
}

// The grid step of a coordinate is the C library's llround of its scaled value,
// halves and all, on both sides of zero and where whole numbers run out.
TEST(Polyops, GridStepRoundsAsTheCLibraryDoes) {
  // This scales to half a grid step, the tie that llround sends away from zero. The odd multiples
  // and the neighbouring doubles in the list test the tie itself and the values right beside it,
  // on both signs.
  const double half_step = 0.5 / polyops::GRID_PER_MM;
  const std::vector<double> cases = {0.0,
                                     -0.0,
                                     1e-9,
                                     -1e-9,
                                     half_step,
                                     -half_step,
                                     3 * half_step,
                                     -3 * half_step,
                                     0.1,
                                     -0.1,
                                     12.345678915,
                                     -12.345678915,
                                     0.499999999999999e-5,
                                     std::nextafter(half_step, 0.0),
                                     std::nextafter(-half_step, 0.0),
                                     0x1p52 / polyops::GRID_PER_MM,
                                     -0x1p52 / polyops::GRID_PER_MM,
                                     (0x1p52 - 0.5) / polyops::GRID_PER_MM,
                                     1e13,
                                     -1e13,
                                     123456.789012345,
                                     std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN()};
  for (const double mm : cases) EXPECT_EQ(polyops::grid_step(mm), std::llround(mm * polyops::GRID_PER_MM)) << mm;
  // The fixed seed gives the same sequence on each run, so a failing value can be reproduced.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> any(-2000.0, 2000.0);
  for (int i = 0; i < 100000; ++i) {
    // Whole and half steps as well as arbitrary values.
    const double mm = i % 3 == 0 ? any(rng) : std::round(any(rng) * 2e5) / 2e5;
    // Asserts instead of expecting, so a broken rounding rule stops at its first value and does
    // not report up to 100000 failures.
    ASSERT_EQ(polyops::grid_step(mm), std::llround(mm * polyops::GRID_PER_MM)) << mm;
  }
}
