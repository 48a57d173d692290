#include "stitch/run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using geom::Pt;
using stitch::run::bean;
using stitch::run::limit;
using stitch::run::repeat_run;
using stitch::run::run_stitch;
using stitch::run::zigzag;

void expect_pts(const std::vector<Pt>& got, const std::vector<Pt>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
  }
}

TEST(RunStitch, EvenStitchesWithoutShortLastOne) {
  expect_pts(run_stitch({{0, 0}, {10, 0}}, 3.0), {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}});
}

TEST(RunStitch, LengthFloorsAtPointThree) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double len : {0.1, nan, -4.0}) {
    const auto pts = run_stitch({{0, 0}, {3, 0}}, len);
    EXPECT_EQ(pts.size(), 11u) << len;  // ten stitches of 0.3 mm
  }
}

TEST(RunStitch, SharpCornersAreNeedlePoints) {
  // A 90 degree corner after 10 mm is kept exactly.
  const auto pts = run_stitch({{0, 0}, {10, 0}, {10, 10}}, 3.0);
  EXPECT_NE(std::find(pts.begin(), pts.end(), Pt{10, 0}), pts.end());
  EXPECT_EQ(pts.size(), 9u);
  // Tiny zigzag segments shorter than 0.4 x L are sewn straight through by arc length.
  std::vector<Pt> wiggle;
  for (int i = 0; i <= 40; ++i) wiggle.push_back({i * 0.25, (i % 2) * 0.25});
  // Corners are taken only once 1.2 mm of path has passed: every fourth turn.
  const auto w = run_stitch(wiggle, 3.0);
  ASSERT_EQ(w.size(), 11u);
  for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i], wiggle[4 * i]) << i;
}

TEST(RunStitch, RepeatedPointsNeverGiveZeroStitches) {
  const auto pts = run_stitch({{0, 0}, {0, 0}, {5, 0}, {5, 1e-7}, {5, 0}, {10, 0}}, 2.5);
  for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GT(pts[i].dist(pts[i - 1]), 1e-6);
  expect_pts(run_stitch({{1, 1}, {1, 1 + 1e-7}}, 2.5), {{1, 1}});
  EXPECT_TRUE(run_stitch({}, 2.5).empty());
}

TEST(RepeatRun, PassesGoBackAndForth) {
  const std::vector<Pt> line = {{0, 0}, {5, 0}, {5, 5}};
  const Pt p0{0, 0}, p1{5, 0}, p2{5, 5};
  expect_pts(repeat_run(line, 2, 10.0), {p0, p1, p2, p1, p0});
  expect_pts(repeat_run(line, 3, 10.0), {p0, p1, p2, p1, p0, p1, p2});
  expect_pts(repeat_run(line, 0, 10.0), {p0, p1, p2});
}

TEST(Bean, EveryStitchSewnAnOddNumberOfTimes) {
  const Pt a{0, 0}, b{2, 0};
  expect_pts(bean({a, b}, 3, 2.5), {a, b, a, b});
  expect_pts(bean({a, b}, 4, 2.5), {a, b, a, b, a, b});
  EXPECT_TRUE(bean({}, 3, 2.5).empty());
}

TEST(Zigzag, AlternatesAcrossTheLine) {
  const auto z = zigzag({{0, 0}, {4, 0}}, 2.0, 1.0);
  ASSERT_EQ(z.size(), 5u);
  // The normal of (1, 0) is (0, 1); point 0 lies on the -normal side.
  expect_pts(z, {{0, -1}, {1, 1}, {2, -1}, {3, 1}, {4, -1}});
  EXPECT_TRUE(zigzag({{0, 0}, {0.05, 0}}, 2.0, 1.0).empty());
  EXPECT_EQ(zigzag({{0, 0}, {3, 0}}, 2.0, 0.1).size(), 11u);  // spacing 0.3
}

TEST(Limit, MergesShortAndSplitsLong) {
  // The last point 0.2 mm from the previous one replaces it.
  expect_pts(limit({{0, 0}, {5, 0}, {5.2, 0}}, 0.5, 12.0), {{0, 0}, {5.2, 0}});
  expect_pts(limit({{0, 0}, {30, 0}}, 0.3, 12.0), {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  EXPECT_EQ(limit({{0, 0}, {2, 0}}, 0.0, 0.1).size(), 5u);  // maximum 0.5
  expect_pts(limit({{0, 0}, {0.1, 0}, {3, 0}}, 0.5, 12.0), {{0, 0}, {3, 0}});
  EXPECT_TRUE(limit({}, 0.3, 12.0).empty());
}

}  // namespace
