/*
 * Checks the geometry of the stitch, underlay and direction pictograms without drawing them: each
 * builder returns a list of shapes, and the tests read points, widths and colours from it. The
 * list mixes several kinds of shape, so a filter pulls out one kind before the checks index into
 * it. Those indices follow the order in which a builder emits its shapes, so reordering them can
 * fail a test even if the picture looks the same.
 */
#include "ui/icons.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ui::icons;
using ui::theme::Rgba;

const Rgba INK{10, 20, 30, 255};
// With a 100-unit square at the origin, inset fractions read as coordinates: 0.18 leaves 18 to 82,
// a width of 64.
const Rect BOX{0, 0, 100, 100};

// Keeps the shapes of kind T in their emitted order. It returns copies because callers often pass
// a temporary list, which is gone when the statement ends.
template <class T>
std::vector<T> only(const Shapes& s) {
  std::vector<T> out;
  for (const Shape& x : s) {
    if (const T* t = std::get_if<T>(&x)) out.push_back(*t);
  }
  return out;
}

TEST(Pictograms, RunningStitchIsTwelveDashesOnOneSinePeriod) {
  const auto strokes = only<Stroke>(stitch_icon(BOX, 0, INK));
  ASSERT_EQ(strokes.size(), 12u);  // segments 0,1,4,5,... of 24
  // Inner rectangle at 0.18: x from 18 to 82; first dash starts at the left edge on the centre line.
  EXPECT_FLOAT_EQ(strokes[0].points[0].x, 18);
  EXPECT_FLOAT_EQ(strokes[0].points[0].y, 50);
  EXPECT_FLOAT_EQ(strokes[1].points[0].x, 18 + 64.f * 1 / 24);
  // Two segments are drawn, then two skipped, so the third dash is segment 4 and starts at 18 +
  // 10.67 = 28.67.
  EXPECT_FLOAT_EQ(strokes[2].points[0].x, 18 + 64.f * 4 / 24);
  EXPECT_FLOAT_EQ(strokes[0].width, 1.6f);
}

TEST(Pictograms, SatinZigzagRisesAndBowsRight) {
  const auto strokes = only<Stroke>(stitch_icon(BOX, 1, INK));
  ASSERT_EQ(strokes.size(), 1u);
  const auto& p = strokes[0].points;
  ASSERT_EQ(p.size(), 10u);
  EXPECT_FLOAT_EQ(p[0].y, 82);
  EXPECT_FLOAT_EQ(p[9].y, 18);
  EXPECT_FLOAT_EQ(p[0].x, 18 + 0.22f * 64);
  // The first right-hand point: 82 - 14.08 + 11.52 * sin 20 degrees, about 71.86.
  EXPECT_NEAR(p[1].x, 82 - 0.22f * 64 + 0.18f * 64 * std::sin(20 * 3.14159265f / 180), 1e-3);
}

TEST(Pictograms, UnknownStyleDrawsRunningStitchAndHighUnderlayDrawsFill) {
  const auto run = stitch_icon(BOX, 0, INK);
  EXPECT_EQ(only<Stroke>(style_icon(BOX, 0, INK)).size(), only<Stroke>(run).size());
  EXPECT_EQ(only<Stroke>(style_icon(BOX, 42, INK)).size(), only<Stroke>(run).size());
  const auto fill3 = only<Stroke>(underlay_icon(BOX, 3, INK));
  const auto fill9 = only<Stroke>(underlay_icon(BOX, 9, INK));
  ASSERT_EQ(fill3.size(), fill9.size());
  // Blob plus vertical strokes every w/3.5 inside the 0.44 w circle: 3 strokes.
  EXPECT_EQ(fill3.size(), 1u + 3u);
  EXPECT_EQ(fill3[1].points[0].x, fill3[1].points[1].x);
}

TEST(Pictograms, BlobRadiusFollowsTheThreeLobeWave) {
  const auto strokes = only<Stroke>(style_icon(BOX, 6, INK));  // contour: three blobs
  ASSERT_EQ(strokes.size(), 3u);
  const auto& outer = strokes[0];
  ASSERT_EQ(outer.points.size(), 24u);
  EXPECT_TRUE(outer.closed);
  // Inner rectangle at 0.16: w = 68, centre 50; k = 0 lies at R (0.88 + 0.12 sin 0.6).
  EXPECT_NEAR(outer.points[0].x, 50 + 34 * (0.88 + 0.12 * std::sin(0.6)), 1e-4);
  EXPECT_NEAR(outer.points[0].y, 50, 1e-4);
}

TEST(Pictograms, TransparentColourStrokesHaveNoWidth) {
  for (int style = 0; style <= 10; ++style) {
    for (const Stroke& s : only<Stroke>(style_icon(BOX, style, Rgba{0, 0, 0, 0}))) EXPECT_EQ(s.width, 0);
  }
}

TEST(Pictograms, GuidedRowsKeepOnlyPointsInsideTheEllipse) {
  const auto rows = only<Stroke>(style_icon(BOX, 7, INK));
  ASSERT_EQ(rows.size(), 5u);  // outline and four rows
  // Inner rectangle at 0.16: w = h = 68, centre 50.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    for (const Pt& p : rows[r].points) {
      // Height from the centre as a fraction of the half height. Beyond 1 the max keeps the root
      // real and makes the bound 0, which no point can pass.
      const float q = (p.y - 50) / 34;
      EXPECT_LT(std::abs(p.x - 50), 0.44f * 68 * std::sqrt(std::max(0.f, 1 - q * q)));
    }
  }
  // The outer rows bow past the ellipse and keep fewer of their 13 points.
  EXPECT_LT(rows[1].points.size(), rows[2].points.size());
}

TEST(Pictograms, DirectionArrowHeadIsADiamondAtTheShaftEnd) {
  const Shapes s = direction_icon(BOX, INK);
  const auto fills = only<Fill>(s);
  ASSERT_EQ(fills.size(), 1u);
  // Extent of the shaft along each axis, 42.43, which puts the tip at (71.21, 28.79), up and to
  // the right since y grows downwards.
  const float k = 0.7071f * 60;
  const Pt tip{50 + k / 2, 50 - k / 2};
  ASSERT_EQ(fills[0].points.size(), 4u);
  EXPECT_FLOAT_EQ(fills[0].points[0].y, tip.y - 3.6f);
  EXPECT_FLOAT_EQ(fills[0].points[1].x, tip.x + 3.6f);
  const auto strokes = only<Stroke>(s);
  ASSERT_EQ(strokes.size(), 3u);
  EXPECT_EQ(strokes[0].colour, ui::theme::scaled(INK, 0.7));
}

TEST(Pictograms, AppliqueHasFilledAndOutlinedBoxWithDashedInset) {
  const Shapes s = style_icon(BOX, 10, INK);
  const auto boxes = only<RoundRect>(s);
  ASSERT_EQ(boxes.size(), 2u);
  // The filled box must come before the outlined one in the list.
  EXPECT_TRUE(boxes[0].filled);
  EXPECT_EQ(boxes[0].colour, ui::theme::scaled(INK, 0.22));
  EXPECT_FLOAT_EQ(boxes[1].width, 2.2f);
  EXPECT_GT(only<Stroke>(s).size(), 20u);  // dashes of 2 with gaps of 2 around the inset
}

TEST(Pictograms, LabelJoinsGlyphAndCaptionWithTwoSpaces) {
  EXPECT_EQ(label("\xEE\x84\xBA", "Open"), "\xEE\x84\xBA  Open");
}

}  // namespace
