/*
 * Covers the way from a mask to the columns sewn along its strokes: the distance field, strokes
 * read from a pruned skeleton, cuts at corners, resampling, conversion to millimetres, and the
 * rails and rungs across a stroke. Each stroke records what kind of end it has; cutting turns the
 * new ends into corners, and a column may run on past a tip until the shape ends. Positions are in
 * pixels with y down and a pixel's centre at + 0.5, until a frame maps them to millimetres as
 * origin + scale × position.
 */
#include "autodigitize/strokes/strokes.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "autodigitize/raster/skeleton.hpp"
#include "support/masks.hpp"

namespace {

using namespace autodigitize::strokes;
using autodigitize::raster::Mask;
using autodigitize::raster::Skeleton;
using geom::Pt;

Mask blank(std::size_t w, std::size_t h) { return Mask::sized(w, h); }

// The upper bounds are exclusive: 2, 2, 8, 5 sets six columns and three rows.
void fill(Mask& m, std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1) {
  for (std::size_t y = y0; y < y1; ++y)
    for (std::size_t x = x0; x < x1; ++x) m.set(x, y, true);
}

// The skeleton chain the satin and run builders use.
Skeleton skeleton_of(const Mask& m, const Field& f) {
  // The order matters: tidying works on the thinned trace, and the graph is read after the corner
  // pixels are gone. The field must belong to the same mask, since the spur limit is taken from
  // it.
  Mask t = autodigitize::raster::thin(m);
  autodigitize::raster::tidy_skeleton(t);
  return autodigitize::raster::prune(autodigitize::raster::skeleton_graph(t), spur_limit(f), false);
}

TEST(Field, InsideAndSignedDistancesAndSampling) {
  Mask m = blank(10, 7);
  fill(m, 2, 2, 8, 5);  // 6 × 3 block
  const Field f = Field::of(m);
  // The nearest unset pixels, (4, 1) and (4, 5), are 2 away. The signed distance measures to the
  // edge between pixels, half a pixel less: 1.5 inside, and negative outside.
  EXPECT_FLOAT_EQ(f.inside.at(4, 3), 2.0f);
  EXPECT_FLOAT_EQ(f.signed_distance.at(4, 3), 1.5f);
  EXPECT_FLOAT_EQ(f.signed_distance.at(4, 1), -0.5f);
  EXPECT_FLOAT_EQ(f.signed_distance.at(0, 3), -1.5f);
  // A pixel's value applies at its centre, so 4.5, 3.5 gives exactly pixel (4, 3), and 5.0 lies
  // midway between two pixels that both hold 2.
  EXPECT_DOUBLE_EQ(Field::sample(f.inside, 4.5, 3.5, 0.0f), 2.0);
  EXPECT_DOUBLE_EQ(Field::sample(f.inside, 5.0, 3.5, 0.0f), 2.0);
  // y = 2.0 is midway between the centres of row 1 at -0.5 and row 2 at +0.5.
  EXPECT_DOUBLE_EQ(Field::sample(f.signed_distance, 4.5, 2.0, -1.0f), 0.0) << "zero on the edge between pixels";
  // Off the grid the last argument is returned.
  EXPECT_DOUBLE_EQ(Field::sample(f.inside, -3.0, 3.5, 7.0f), 7.0);
}

TEST(Strokes, NodesWithoutEdgesGiveSinglePointTips) {
  Skeleton s;
  s.nodes = {{3, 4}, {7, 1}};
  const Field f = Field::of(blank(10, 10));
  const auto out = strokes(s, f, true);
  ASSERT_EQ(out.size(), 2u);
  // Nodes are pixel positions and strokes hold points, so pixel (3, 4) becomes its centre (3.5,
  // 4.5).
  EXPECT_EQ(out[0].pts, (std::vector<Pt>{{3.5, 4.5}}));
  EXPECT_EQ(out[0].start_kind, EndKind::Tip);
  EXPECT_EQ(out[0].end_kind, EndKind::Tip);
  EXPECT_TRUE(strokes(Skeleton{}, f, true).empty());
}

TEST(Strokes, TeeGivesATipToTipBarAndAStemThroughAtTheJunction) {
  Mask m = blank(70, 50);
  fill(m, 4, 4, 66, 9);    // bar, 5 px thick
  fill(m, 33, 9, 38, 46);  // stem
  const Field f = Field::of(m);
  const auto out = strokes(skeleton_of(m, f), f, true);
  ASSERT_EQ(out.size(), 2u);
  const Stroke& bar = out[0];
  const Stroke& stem = out[1];
  EXPECT_EQ(bar.start_kind, EndKind::Tip);
  EXPECT_EQ(bar.end_kind, EndKind::Tip);
  EXPECT_FALSE(bar.closed);
  EXPECT_LT(std::min(bar.pts.front().x, bar.pts.back().x), 10.0);
  EXPECT_GT(std::max(bar.pts.front().x, bar.pts.back().x), 60.0);
  // The bar covers rows 4 to 8, so its middle is y = 6.5. A path pulled down towards the stem
  // would leave the tolerance.
  for (const Pt& p : bar.pts) EXPECT_NEAR(p.y, 6.5, 1.01) << "straightened through the junction";
  // Which way the stem runs is left open, so the end at the top may be its first or its last.
  const bool through_at_top = (stem.start_kind == EndKind::Through && stem.pts.front().y < 12) ||
                              (stem.end_kind == EndKind::Through && stem.pts.back().y < 12);
  EXPECT_TRUE(through_at_top);
}

TEST(Strokes, CrossJoinsBothStraightPairs) {
  Mask m = blank(50, 50);
  fill(m, 4, 22, 46, 27);
  fill(m, 22, 4, 27, 46);
  const Field f = Field::of(m);
  const auto out = strokes(skeleton_of(m, f), f, false);
  ASSERT_EQ(out.size(), 2u);
  for (const Stroke& s : out) {
    EXPECT_EQ(s.start_kind, EndKind::Tip);
    EXPECT_EQ(s.end_kind, EndKind::Tip);
    // The arms are about 20 px long. Two neighbouring arms joined at a right angle would have tips
    // no more than about 29 px apart, so more than 30 means that opposite arms were paired.
    EXPECT_GT(s.pts.front().dist(s.pts.back()), 30.0);
  }
}

TEST(Strokes, RingShapeIsOneClosedStroke) {
  const Mask outer = testing_masks::disc(40, 20, 20, 15);
  const Mask inner = testing_masks::disc(40, 20, 20, 11);
  Mask m = outer;
  for (std::size_t i = 0; i < m.data.size(); ++i) m.data[i] = outer.data[i] && !inner.data[i];
  const Field f = Field::of(m);
  const auto out = strokes(skeleton_of(m, f), f, true);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].closed);
  // The middle of the band has radius 13 and a circumference of about 82; a pixel path with
  // diagonal steps has fewer points than that.
  EXPECT_GT(out[0].pts.size(), 60u);
}

std::vector<Pt> ell() {
  std::vector<Pt> pts;
  for (int x = 0; x <= 20; ++x) pts.push_back({double(x) + 0.5, 0.5});
  // Starts at 1 so that the corner (20.5, 0.5), already added by the first run, is not repeated.
  for (int y = 1; y <= 20; ++y) pts.push_back({20.5, double(y) + 0.5});
  return pts;
}

TEST(SplitCorners, LShapeIsCutOnceWithBisectorsIntoTheAngle) {
  const Field f = Field::of(blank(30, 30));
  const auto pieces = split_corners(Stroke{ell(), EndKind::Tip, EndKind::Junction, {}, {}, false}, f);
  ASSERT_EQ(pieces.size(), 2u);
  // Both pieces keep the corner point, so they still meet there. The outer ends keep the kinds
  // they had before the cut.
  EXPECT_EQ(pieces[0].pts.back(), (Pt{20.5, 0.5}));
  EXPECT_EQ(pieces[1].pts.front(), (Pt{20.5, 0.5}));
  EXPECT_EQ(pieces[0].start_kind, EndKind::Tip);
  EXPECT_EQ(pieces[0].end_kind, EndKind::Corner);
  EXPECT_EQ(pieces[1].start_kind, EndKind::Corner);
  EXPECT_EQ(pieces[1].end_kind, EndKind::Junction);
  ASSERT_TRUE(pieces[0].end_bisector && pieces[1].start_bisector);
  // From the corner the stroke leads back along (-1, 0) and on along (0, 1). Their sum (-1, 1),
  // scaled to length 1, points into the angle.
  const Pt want = Pt{-1, 1} / std::sqrt(2.0);
  EXPECT_NEAR(pieces[0].end_bisector->x, want.x, 1e-9);
  EXPECT_NEAR(pieces[0].end_bisector->y, want.y, 1e-9);
  EXPECT_FALSE(pieces[0].start_bisector.has_value());
}

TEST(SplitCorners, ShortStrokesStayWholeAndSquareRingsCutIntoFour) {
  const Field f = Field::of(blank(30, 30));
  // The hook has two right angles but only four points, and it must come back as it was.
  const Stroke hook{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, EndKind::Tip, EndKind::Tip, {}, {}, false};
  EXPECT_EQ(split_corners(hook, f), std::vector<Stroke>{hook});

  std::vector<Pt> square;
  // Each side stops one point before the next corner, so the 80 points hold no duplicate and the
  // ring closes from the last point to the first.
  for (int i = 0; i < 20; ++i) square.push_back({double(i), 0});
  for (int i = 0; i < 20; ++i) square.push_back({20, double(i)});
  for (int i = 0; i < 20; ++i) square.push_back({20 - double(i), 20});
  for (int i = 0; i < 20; ++i) square.push_back({0, 20 - double(i)});
  const auto pieces = split_corners(Stroke{square, EndKind::Tip, EndKind::Tip, {}, {}, true}, f);
  ASSERT_EQ(pieces.size(), 4u);
  for (const Stroke& p : pieces) {
    EXPECT_FALSE(p.closed);
    EXPECT_EQ(p.start_kind, EndKind::Corner);
    EXPECT_EQ(p.end_kind, EndKind::Corner);
    // Each side has 20 points and also takes the corner that starts the next one.
    EXPECT_EQ(p.pts.size(), 21u);
  }
}

TEST(SplitCorners, CircleStaysClosedStartingAtItsStraightestPoint) {
  std::vector<Pt> circle;
  // Ninety points turn by 4° each, too gently for any corner. The first point is not repeated at
  // the end, and moving the start must neither add nor drop a point.
  for (int i = 0; i < 90; ++i) {
    const double a = 2 * 3.141592653589793 * i / 90.0;
    circle.push_back({20 + 12 * std::cos(a), 20 + 12 * std::sin(a)});
  }
  const Field f = Field::of(blank(40, 40));
  const auto out = split_corners(Stroke{circle, EndKind::Tip, EndKind::Tip, {}, {}, true}, f);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].closed);
  EXPECT_EQ(out[0].pts.size(), 90u);
}

TEST(SmoothResample, EndsAndSpacing) {
  const std::vector<Pt> two = {{0, 0}, {3, 4}};
  // A path of two points is returned as it is, although its length of 5 would hold more at this
  // spacing.
  EXPECT_EQ(smooth_resample(two, false, 1.0), two);
  // Length 10.2 at spacing 1: the remainder 0.2 is within 0.3 spacing, so no extra end point.
  const std::vector<Pt> line = {{0, 0}, {5.1, 0}, {10.2, 0}};
  const auto a = smooth_resample(line, false, 1.0);
  ASSERT_EQ(a.size(), 11u);
  EXPECT_NEAR(a.back().x, 10.0, 1e-9);
  // Length 10.5: the remainder 0.5 adds the end point.
  const auto b = smooth_resample({{0, 0}, {5.25, 0}, {10.5, 0}}, false, 1.0);
  ASSERT_EQ(b.size(), 12u);
  EXPECT_NEAR(b.back().x, 10.5, 1e-9);
}

TEST(Centreline, ConvertsToMillimetres) {
  const Stroke s{{{0.5, 0.5}, {10.5, 0.5}}, EndKind::Tip, EndKind::Tip, {}, {}, false};
  const auto mm = centreline(s, {{5, 6}, 0.25});
  ASSERT_EQ(mm.size(), 2u);
  // 5 + 0.25 × 0.5 = 5.125 and 6 + 0.25 × 0.5 = 6.125.
  EXPECT_EQ(mm[0], (Pt{5.125, 6.125}));
  EXPECT_EQ(mm[1], (Pt{7.625, 6.125}));
}

// Ten pixels make a millimetre, and pixel position (0, 0) lies at (1, 2) mm.
const autodigitize::trace::PixelFrame FRAME{{1, 2}, 0.1};

TEST(Column, BarGivesEqualRailsAndItsWidth) {
  Mask m = blank(80, 20);
  fill(m, 5, 7, 75, 13);  // 6 px tall
  const Field f = Field::of(m);
  const Stroke s{{{10, 10}, {40, 10}, {70, 10}}, EndKind::Junction, EndKind::Through, {}, {}, false};
  const auto g = column(s, f, FRAME, true, 1.0, 1.0);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->left.size(), g->right.size());
  EXPECT_EQ(g->rungs.size(), g->left.size());
  // Six pixels at 0.1 mm. The edges at y = 7 and y = 13 become 2.7 and 3.3 mm once the origin is
  // added.
  EXPECT_NEAR(g->width_mid, 0.6, 0.02);
  for (std::size_t i = 0; i < g->left.size(); ++i) {
    EXPECT_NEAR(g->left[i].y, 2.0 + 1.3, 0.02) << "left rail is the lower edge (y down)";
    EXPECT_NEAR(g->right[i].y, 2.0 + 0.7, 0.02);
  }
}

TEST(Column, SinglePointStrokeGivesASmallColumn) {
  Mask m = blank(20, 20);
  fill(m, 7, 7, 13, 13);
  const Field f = Field::of(m);
  // One point gives no direction to follow, yet the column must have at least two rungs and stay
  // about as wide as the 6 px block.
  const auto g = column(Stroke{{{10, 10}}, EndKind::Tip, EndKind::Tip, {}, {}, false}, f, FRAME, false, 1.0, 1.0);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->left.size(), g->right.size());
  EXPECT_GE(g->rungs.size(), 2u);
  EXPECT_LE(g->width_max, 0.65);
}

TEST(Column, NoColumnWithoutRungs) {
  Mask m = blank(20, 20);
  fill(m, 2, 2, 6, 6);
  const Field f = Field::of(m);
  // Three ways to end up with no column: a stroke without points, a centre line wholly outside the
  // shape, and a closed ring of only three points.
  EXPECT_FALSE(column(Stroke{}, f, FRAME, true, 1.0, 1.0));
  const Stroke outside{{{15, 15}, {18, 15}, {18, 18}}, EndKind::Tip, EndKind::Tip, {}, {}, false};
  EXPECT_FALSE(column(outside, f, FRAME, true, 1.0, 1.0));
  const Stroke tiny_ring{{{3, 3}, {4, 3}, {4, 4}}, EndKind::Tip, EndKind::Tip, {}, {}, true};
  EXPECT_FALSE(column(tiny_ring, f, FRAME, true, 1.0, 1.0));
}

TEST(Column, TipExtensionStopsAfter201Rungs) {
  Mask m = blank(700, 20);
  // The bar runs on to x = 695, far past the last centre point at 50, so it is the limit on steps
  // that stops the extension and not the end of the shape.
  fill(m, 5, 7, 695, 13);
  const Field f = Field::of(m);
  const Stroke s{{{10, 10}, {30, 10}, {50, 10}}, EndKind::Through, EndKind::Tip, {}, {}, false};
  const auto g = column(s, f, FRAME, true, 1.0, 1.0);
  ASSERT_TRUE(g);
  // The far rail ends 201 steps of one pixel beyond the last centre point.
  EXPECT_NEAR(g->left.back().x, 1.0 + (50.0 + 201.0) * 0.1, 0.05);
}

TEST(Column, TipNarrowingToAPointClosesOnOneRung) {
  // A wedge pointing right: the column ends in a rung whose two points meet.
  Mask m = blank(60, 30);
  for (std::size_t x = 5; x < 55; ++x) {
    // The half height falls from 6 at x = 5. Pixel centres lie 0.5 from the axis, so column 50,
    // with 0.6, is the last to be filled, and column 51, with 0.48, stays empty.
    const double half = 6.0 * double(55 - x) / 50.0;
    for (std::size_t y = 0; y < 30; ++y)
      if (std::abs(double(y) + 0.5 - 15.0) <= half) m.set(x, y, true);
  }
  const Field f = Field::of(m);
  const Stroke s{{{8, 15}, {25, 15}, {40, 15}}, EndKind::Through, EndKind::Tip, {}, {}, false};
  const auto g = column(s, f, FRAME, true, 1.0, 1.0);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->left.back(), g->right.back());
  // The closing rung must lie past x = 50 px, although the centre line stops at 40.
  EXPECT_GT(g->left.back().x, 1.0 + 50 * 0.1);
}

}  // namespace
