#include "stitch/satin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using design::params::Corner;
using design::params::Params;
using geom::Pt;

Params plain(double width) {
  Params p;
  p.width = width;
  p.pull_comp = 0.0;
  return p;
}

TEST(CentreRails, StraightLineOffsetsBothSides) {
  const auto [l, r] = stitch::satin::centre_rails({{0, 0}, {10, 0}}, plain(4.0), false, 2.5, 0.0);
  ASSERT_EQ(l.size(), 5u);
  ASSERT_EQ(r.size(), 5u);
  for (std::size_t i = 0; i < l.size(); ++i) {
    EXPECT_NEAR(l[i].x, 2.5 * i, 1e-9);
    EXPECT_NEAR(l[i].y, 2.0, 1e-9);  // the left rail lies on the normal (0, 1)
    EXPECT_NEAR(r[i].y, -2.0, 1e-9);
  }
}

TEST(CentreRails, TaperCompensationInsetAndFloor) {
  Params p = plain(5.0);
  p.width_end = 1.0;
  auto [l, r] = stitch::satin::centre_rails({{0, 0}, {10, 0}}, p, false, 10.0, 0.0);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NEAR(l[0].y, 2.5, 1e-9);
  EXPECT_NEAR(l[1].y, 0.5, 1e-9);

  Params c = plain(4.0);
  c.pull_comp = 0.3;
  c.pull_pct = 10.0;  // 10 % of 4 mm over two sides: 0.2 per side
  std::tie(l, r) = stitch::satin::centre_rails({{0, 0}, {10, 0}}, c, true, 10.0, 0.5);
  EXPECT_NEAR(l[0].y, 2.0 + 0.3 + 0.2 - 0.5, 1e-9);
  std::tie(l, r) = stitch::satin::centre_rails({{0, 0}, {10, 0}}, c, false, 10.0, 9.0);
  EXPECT_NEAR(l[0].y, 0.05, 1e-9);
}

TEST(CentreRails, MitredCornerWidens) {
  Params p = plain(2.0);
  p.corner = Corner::Miter;
  const auto [l, r] = stitch::satin::centre_rails({{0, 0}, {10, 0}, {10, 10}}, p, false, 10.0, 0.0);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_NEAR(l[1].dist({10, 0}), std::sqrt(2.0), 1e-9);
}

TEST(CentreRails, DegenerateLinesGiveEmptyRails) {
  for (const std::vector<Pt>& line : {std::vector<Pt>{}, std::vector<Pt>{{1, 1}}, std::vector<Pt>{{1, 1}, {1, 1}}}) {
    const auto [l, r] = stitch::satin::centre_rails(line, plain(3.0), false, 1.0, 0.0);
    EXPECT_TRUE(l.empty());
    EXPECT_TRUE(r.empty());
  }
}

TEST(CentreRails, ClosedLineWrapsTheNormal) {
  const std::vector<Pt> sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const auto [l, r] = stitch::satin::centre_rails(sq, plain(2.0), false, 5.0, 0.0);
  // At the start the tangent averages (0, -1) and (1, 0): the left point moves along (1, 1)/sqrt(2).
  EXPECT_NEAR(l[0].x, 1.0 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(l[0].y, 1.0 / std::sqrt(2.0), 1e-9);
}

}  // namespace

namespace {

struct SplitCase {
  const char* name;
  unsigned phase;
  double length;
  double longest;
  std::vector<double> fractions;  // of the stitch, where the breaks fall
};

class SplitPoints : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPoints, BreaksFallAtStaggeredFractions) {
  const auto& c = GetParam();
  const Pt p{1, 2}, q{1 + c.length * 0.6, 2 + c.length * 0.8};
  const auto pts = stitch::satin::split_points(c.phase, p, q, c.longest);
  ASSERT_EQ(pts.size(), c.fractions.size());
  for (std::size_t j = 0; j < pts.size(); ++j) {
    EXPECT_NEAR(pts[j].dist(p), c.fractions[j] * c.length, 1e-9) << j;
    EXPECT_NEAR(pts[j].dist(p) + pts[j].dist(q), c.length, 1e-9) << "on the stitch " << j;
  }
}

const double kNan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, SplitPoints,
    ::testing::Values(SplitCase{"phase0_shifts_back", 0, 9.0, 4.0, {0.7 / 3, 1.7 / 3}},
                      SplitCase{"phase1_shifts_forward", 1, 9.0, 4.0, {1.3 / 3, 2.3 / 3}},
                      SplitCase{"phase2_even", 2, 9.0, 4.0, {1.0 / 3, 2.0 / 3}},
                      SplitCase{"phase3_like_phase0", 3, 9.0, 4.0, {0.7 / 3, 1.7 / 3}},
                      // 8 mm at 4 has no slack: every phase breaks in the middle.
                      SplitCase{"no_slack_no_shift", 0, 8.0, 4.0, {0.5}},
                      SplitCase{"shorter_than_limit", 0, 3.9, 4.0, {}},
                      SplitCase{"exactly_the_limit", 1, 4.0, 4.0, {}},
                      SplitCase{"zero_length", 0, 0.0, 4.0, {}},
                      // A broken limit counts as the smallest piece, 0.05 mm.
                      SplitCase{"nan_limit", 2, 0.21, kNan, {0.2, 0.4, 0.6, 0.8}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
