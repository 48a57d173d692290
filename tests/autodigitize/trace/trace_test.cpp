/*
 * Follows a mask through the tracing steps: pixel_boundaries turns set pixels into rings of pixel
 * corners, smooth_ring resamples and blurs a ring, and outline goes from the mask to nodes in
 * millimetres. Small masks are drawn as text rows, so the expected corners can be counted off.
 * Discs are checked by distance and area instead, since their exact nodes depend on smoothing and
 * fitting.
 */
#include "autodigitize/trace/trace.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/masks.hpp"

namespace {

using namespace autodigitize::trace;
using design::geometry::NodeKind;
using geom::Pt;
using testing_masks::draw;

// Shoelace sum, with the last point joined back to the first. The absolute value drops the ring's
// direction, so outer rings and holes both give a positive area.
double ring_area(const geom::Polyline& pts) {
  double a = 0.0;
  for (std::size_t i = 0; i < pts.size(); ++i) a += pts[i].cross(pts[(i + 1) % pts.size()]);
  return std::abs(a) * 0.5;
}

TEST(PixelBoundaries, SquareIsOneClockwiseRingFromItsTopLeftCorner) {
  const auto rings = pixel_boundaries(draw({"....", ".##.", ".##.", "...."}));
  ASSERT_EQ(rings.size(), 1u);
  // Coordinates count pixel corners, not centres: set columns 1 and 2 span corners 1 to 3. Points
  // in the middle of a straight side, such as (2, 1), are left out.
  EXPECT_EQ(rings[0], (PixelRing{{1, 1}, {3, 1}, {3, 3}, {1, 3}}));
}

TEST(PixelBoundaries, HoleComesAfterTheOuterBoundary) {
  const auto rings = pixel_boundaries(draw({
      ".....",
      ".###.",
      ".#.#.",
      ".###.",
      ".....",
  }));
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0], (PixelRing{{1, 1}, {4, 1}, {4, 4}, {1, 4}}));
  EXPECT_EQ(rings[1].size(), 4u);
  for (const CornerPt& c : rings[1]) {
    EXPECT_TRUE(c.x == 2 || c.x == 3);
    EXPECT_TRUE(c.y == 2 || c.y == 3);
  }
}

TEST(PixelBoundaries, PixelsTouchingAtACornerStaySeparate) {
  const auto rings = pixel_boundaries(draw({"....", ".#..", "..#.", "...."}));
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0], (PixelRing{{1, 1}, {2, 1}, {2, 2}, {1, 2}}));
  EXPECT_EQ(rings[1], (PixelRing{{2, 2}, {3, 2}, {3, 3}, {2, 3}}));
}

TEST(SmoothRing, RingShorterThanTheStepIsReturnedUnchanged) {
  const geom::Ring tiny = {{0, 0}, {0.1, 0}, {0.1, 0.1}};
  // The perimeter is about 0.34, below the step of 1.0. A step of 0 must also hand the ring back,
  // as no sample count follows from it.
  EXPECT_EQ(smooth_ring(tiny, 1.0, 0.5), tiny);
  EXPECT_TRUE(smooth_ring({}, 1.0, 0.5).empty());
  EXPECT_EQ(smooth_ring(tiny, 0.0, 0.5), tiny);
}

TEST(SmoothRing, NarrowSigmaOnlyResamplesAlongTheEdges) {
  const geom::Ring square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  // The perimeter of 16 holds 10 whole steps of 1.5, so the spacing stretches to 16 / 10 = 1.6.
  // Sample 3 is then 4.8 along the ring, 0.8 past the corner (4, 0).
  const geom::Ring out = smooth_ring(square, 1.5, 0.3);  // m = 10, spacing 1.6, s = 0.19
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[0], (Pt{0, 0}));
  EXPECT_NEAR(out[1].x, 1.6, 1e-12);
  EXPECT_NEAR(out[3].x, 4.0, 1e-12);
  EXPECT_NEAR(out[3].y, 0.8, 1e-12);
}

TEST(SmoothRing, GaussianPullsCornersInAndKeepsTheRingClosed) {
  const geom::Ring square = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  const geom::Ring out = smooth_ring(square, 0.5, 1.0);
  ASSERT_EQ(out.size(), 64u);
  // The first sample sits on the corner; smoothing moves it inside, symmetric about the diagonal.
  EXPECT_GT(out[0].x, 0.1);
  EXPECT_NEAR(out[0].x, out[0].y, 1e-9);
  // A mid-side sample stays on its side.
  EXPECT_NEAR(out[8].y, 0.0, 1e-9);
  // Sample 8 is 8 × 0.5 = 4 along the side, and its neighbours pull equally from left and right,
  // so x does not shift.
  EXPECT_NEAR(out[8].x, 4.0, 1e-9);
}

// Pixel corner (0, 0) lands on (10, 20). At 0.1 mm per pixel, corners 2 and 42 become x = 10.2 and
// 14.2.
PixelFrame frame_mm(double mpp) { return PixelFrame{{10.0, 20.0}, mpp}; }

TEST(Outline, EmptyMaskGivesNoRings) {
  EXPECT_TRUE(outline(draw({"...", "..."}), frame_mm(0.1), TraceOpts{}, 0.0).empty());
  EXPECT_TRUE(outline(autodigitize::raster::Mask{}, frame_mm(0.1), TraceOpts{}, 0.0).empty());
}

TEST(Outline, SquareKeepsFourSharpCornersWithoutHandles) {
  std::vector<std::string> rows(44, std::string(44, '.'));
  for (std::size_t y = 2; y < 42; ++y)
    for (std::size_t x = 2; x < 42; ++x) rows[y][x] = '#';
  const auto rings = outline(draw(rows), frame_mm(0.1), TraceOpts{}, 0.05);
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_EQ(rings[0].size(), 4u);
  const std::vector<Pt> want = {{10.2, 20.2}, {14.2, 20.2}, {14.2, 24.2}, {10.2, 24.2}};
  for (const auto& node : rings[0]) {
    EXPECT_EQ(node.kind, NodeKind::Corner);
    EXPECT_FALSE(node.h_in.has_value());
    EXPECT_FALSE(node.h_out.has_value());
    double nearest = 1e9;
    for (const Pt& w : want) nearest = std::min(nearest, node.p.dist(w));
    EXPECT_LT(nearest, 0.02) << node.p.x << "," << node.p.y;
  }
}

TEST(Outline, DiscTracesToSmoothNodesFollowingTheEdge) {
  const auto rings = outline(testing_masks::disc(64, 32, 32, 25), frame_mm(0.1), TraceOpts{}, 0.05);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_GE(rings[0].size(), 4u);
  for (const auto& node : rings[0]) {
    EXPECT_EQ(node.kind, NodeKind::Smooth);
    // Centre pixel 32 maps to 10 + 3.2 and 20 + 3.2, and the radius of 25 pixels to 2.5 mm.
    EXPECT_NEAR(node.p.dist({13.2, 23.2}), 2.5, 0.08);
  }
  const double area = ring_area(design::geometry::flatten(rings[0], true));
  EXPECT_NEAR(area, std::numbers::pi * 2.5 * 2.5, 0.3);
}

TEST(Outline, RingMaskGivesOuterThenHole) {
  auto mask = testing_masks::disc(60, 30, 30, 25);
  const auto hole = testing_masks::disc(60, 30, 30, 12);
  for (std::size_t i = 0; i < mask.data.size(); ++i)
    if (hole.data[i]) mask.data[i] = 0;
  const auto rings = outline(mask, frame_mm(0.1), TraceOpts{}, 0.05);
  ASSERT_EQ(rings.size(), 2u);
  const double outer = ring_area(design::geometry::flatten(rings[0], true));
  const double inner = ring_area(design::geometry::flatten(rings[1], true));
  EXPECT_NEAR(outer, std::numbers::pi * 2.5 * 2.5, 0.3);
  EXPECT_NEAR(inner, std::numbers::pi * 1.2 * 1.2, 0.2);
}

TEST(Outline, SmallRingsAreDroppedWithoutPlaceholders) {
  std::vector<std::string> rows(30, std::string(40, '.'));
  rows[2][2] = '#';  // a speck: 0.01 mm² at 0.1 mm per pixel, far less after smoothing
  for (std::size_t y = 10; y < 25; ++y)
    for (std::size_t x = 10; x < 35; ++x) rows[y][x] = '#';
  const auto mask = draw(rows);
  const auto kept = outline(mask, frame_mm(0.1), TraceOpts{}, 0.05);
  ASSERT_EQ(kept.size(), 1u);
  // The block starts at 10 + 10 × 0.1 = 11 mm and the speck ends at 10.3 mm, so 10.5 tells them
  // apart.
  EXPECT_GT(kept[0][0].p.x, 10.5);
  // The block covers 25 × 15 pixels, or 2.5 × 1.5 = 3.75 mm², which is below the minimum area of
  // 5.
  const auto none = outline(mask, frame_mm(0.1), TraceOpts{}, 5.0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
