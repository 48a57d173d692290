#include "stitch/satin.hpp"

#include <gtest/gtest.h>

#include <cmath>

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
