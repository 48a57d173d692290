/*
 * Checks the grid that counts stitches per cell. The grid starts one cell before the lowest corner
 * of the plan's box and has ⌈extent / cell⌉ + 3 cells each way, so even an empty plan gives 3 × 3.
 * Jumps widen the box but add no counts.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "stitch/diagnostics.hpp"
#include "stitch/hand_plan.hpp"

namespace {

using stitch::diagnostics::DensityMap;
using stitch_test::HandPlan;

// Cells are stored row by row, so the column is added to the row times the column count.
std::uint32_t at(const DensityMap& m, std::uint32_t c, std::uint32_t r) { return m.counts[c + m.cols * r]; }

TEST(DensityMap, NoStitchesGiveThreeByThreeZerosAroundTheOrigin) {
  HandPlan h;
  h.trim().color_change().end();
  const DensityMap m = DensityMap::of(h.plan, 2.0);
  EXPECT_EQ(m.cols, 3u);
  EXPECT_EQ(m.rows, 3u);
  EXPECT_EQ(m.counts, std::vector<std::uint32_t>(9, 0));
  EXPECT_EQ(m.origin, (geom::Pt{-2.0, -2.0}));
  EXPECT_EQ(m.cell, 2.0);
}

TEST(DensityMap, SingleStitchLandsInTheMiddleCell) {
  HandPlan h;
  h.stitch(0, 0, 0).end();
  const DensityMap m = DensityMap::of(h.plan, 2.0);
  ASSERT_EQ(m.cols * m.rows, 9u);
  EXPECT_EQ(at(m, 1, 1), 1u);
  EXPECT_EQ(std::accumulate(m.counts.begin(), m.counts.end(), 0u), 1u);
  // One stitch in a 2 × 2 mm cell is 1 / 4 = 0.25 per mm².
  EXPECT_DOUBLE_EQ(m.density(1, 1), 0.25);
}

TEST(DensityMap, SizeFollowsTheStitchBoxAndJumpsAreNotCounted) {
  HandPlan h;
  h.stitch(0, 0, 0).stitch(10, 4, 0).jump(13, -3).end();
  const DensityMap stitched = DensityMap::of(h.plan, 2.0);
  // The jump widens the box to 13 × 7 mm: ⌈6.5⌉ + 3 columns, ⌈3.5⌉ + 3 rows.
  EXPECT_EQ(stitched.cols, 10u);
  EXPECT_EQ(stitched.rows, 7u);
  EXPECT_EQ(stitched.origin, (geom::Pt{-2.0, -5.0}));
  EXPECT_EQ(std::accumulate(stitched.counts.begin(), stitched.counts.end(), 0u), 2u);
  // From the origin (−2, −5), y = 0 gives (0 + 5) / 2 = 2.5, so row 2.
  EXPECT_EQ(at(stitched, 1, 2), 1u);  // (0, 0)
  EXPECT_EQ(at(stitched, 6, 4), 1u);  // (10, 4)

  HandPlan w;
  w.stitch(0, 0, 0).stitch(10, 4, 0).end();
  const DensityMap m = DensityMap::of(w.plan, 2.0);
  EXPECT_EQ(m.cols, 8u);
  EXPECT_EQ(m.rows, 5u);
}

TEST(DensityMap, AbsurdExtentsGetLargerCells) {
  // A machine file spanning hundreds of metres still makes a small map that
  // counts every stitch.
  stitch::Pattern p;
  // The two ends are 4,000,000,000 units apart, more than a signed 32-bit difference can hold.
  p.stitches = {{-2'000'000'000, -2'000'000'000, stitch::Cmd::Stitch},
                {2'000'000'000, 2'000'000'000, stitch::Cmd::Stitch}};
  const DensityMap m = DensityMap::of(p, 2.0);
  // One factor is widened first so the product can't wrap in 32 bits and pass by accident.
  EXPECT_LE(std::uint64_t{m.cols} * m.rows, std::uint64_t{1} << 22);
  EXPECT_EQ(m.counts.size(), std::size_t{m.cols} * m.rows);
  EXPECT_GT(m.cell, 2.0);
  EXPECT_EQ(std::accumulate(m.counts.begin(), m.counts.end(), 0u), 2u);
}

}  // namespace
