// Absurd but finite designs: far-away coordinates and huge lengths give a
// bounded plan inside the working range, quickly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stitch/fixture.hpp"
#include "stitch/plan_check.hpp"
#include "stitch/run.hpp"

using stitch::MAX_COORD_MM;

TEST(WorkingRange, UnitsClampInsteadOfWrapping) {
  const std::int32_t edge = static_cast<std::int32_t>(MAX_COORD_MM * 10.0);
  const struct {
    double mm;
    std::int32_t units;
  } cases[] = {
      {1e12, edge},
      {-1e12, -edge},
      {1e300, edge},
      {-std::numeric_limits<double>::infinity(), -edge},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {MAX_COORD_MM, edge},
      {-12.34, -123},
  };
  for (const auto& c : cases) EXPECT_EQ(stitch::to_units(c.mm), c.units) << c.mm;
  EXPECT_EQ(stitch::within_range({1e12, -3.5}), (geom::Pt{MAX_COORD_MM, -3.5}));
}

// A line whose end lies far outside any hoop: stitches stay in range, no move
// exceeds the longest move, and the plan is built in bounded time.
TEST(WorkingRange, FarCoordinatesGiveBoundedPlans) {
  const double far[] = {1e12, -1e300, 3e6, 5e4};
  for (double v : far) {
    for (auto style : {design::params::Style::Run, design::params::Style::Bean, design::params::Style::Zigzag}) {
      design::Design d;
      auto& o = stitch_test::add_line(d, {{0, 0}, {v, 1.0}, {1.0, v}, {5, 5}}, 0, style);
      o.params.stitch_len = 1e-300;  // kept at the shortest stitch by validation
      o.params.validate();
      const auto plan = stitch_test::build(d);
      ASSERT_TRUE(stitch_test::check_plan(plan, d.sewing.max_move * 10.0)) << v;
      EXPECT_LT(plan.stitches.size(), 5'000'000u) << v;
      for (const auto& s : plan.stitches) {
        ASSERT_LE(std::abs(s.x), MAX_COORD_MM * 10.0);
        ASSERT_LE(std::abs(s.y), MAX_COORD_MM * 10.0);
      }
    }
  }
}

// A run longer than a million stitches takes longer stitches instead.
TEST(WorkingRange, RunStitchCountIsBounded) {
  const std::vector<geom::Pt> long_line = {{0, 0}, {1e9, 0}};
  const auto pts = stitch::run::run_stitch(long_line, 0.3);
  EXPECT_LE(pts.size(), 1'000'001u);
  EXPECT_EQ(pts.back(), long_line.back());
  const auto limited = stitch::run::limit(long_line, 0.3, 12.0);
  EXPECT_LE(limited.size(), 1'000'001u);
  EXPECT_EQ(limited.back(), long_line.back());
  // Ordinary lengths are untouched: 10 mm at 2.5 mm is 4 stitches.
  EXPECT_EQ(stitch::run::run_stitch({{0, 0}, {10, 0}}, 2.5).size(), 5u);
}
