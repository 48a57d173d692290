/*
 * Checks how satin columns are made, in millimetres and before anything is rounded to machine
 * units. A centre line or two side rails are first turned into matched pairs of points, and finish
 * then sews across the pairs, shortens inner points, splits wide stitches and adds foam caps.
 * Underlay is made from the same pairs and comes before the top. path and column_synced run the
 * whole chain, so their tests check counts and positions that follow from the single steps tested
 * before them. Broken numbers such as NaN are passed in on purpose and have to give bounded
 * results.
 */
#include "stitch/satin.hpp"

#include <gtest/gtest.h>

#include "stitch/underlay.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace {

using design::params::Corner;
using design::params::Params;
using geom::Pt;

// Without pull compensation the rails lie exactly half a width from the line, which keeps the
// expected numbers simple. The other parameters keep their defaults.
Params plain(double width) {
  Params p;
  p.width = width;
  p.pull_comp = 0.0;
  return p;
}

TEST(CentreRails, StraightLineOffsetsBothSides) {
  // After the parameters come the switch for pull compensation, the step along the line and the
  // inset. 10 mm at a step of 2.5 makes four intervals and so five pairs.
  const auto [l, r] = stitch::satin::centre_rails({{0, 0}, {10, 0}}, plain(4.0), false, 2.5, 0.0);
  ASSERT_EQ(l.size(), 5u);
  ASSERT_EQ(r.size(), 5u);
  for (std::size_t i = 0; i < l.size(); ++i) {
    EXPECT_NEAR(l[i].x, 2.5 * static_cast<double>(i), 1e-9);
    EXPECT_NEAR(l[i].y, 2.0, 1e-9);  // the left rail lies on the normal (0, 1)
    EXPECT_NEAR(r[i].y, -2.0, 1e-9);
  }
}

// Half the width runs from 2.5 to 0.5 between the ends of the tapered line. The inset is taken off
// after compensation has been added, and what is left has a lower limit.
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
  // The 10 % counts for the whole width, so 0.4 mm is shared by two sides. 2.0 + 0.3 + 0.2 - 0.5
  // leaves 2.0.
  std::tie(l, r) = stitch::satin::centre_rails({{0, 0}, {10, 0}}, c, true, 10.0, 0.5);
  EXPECT_NEAR(l[0].y, 2.0 + 0.3 + 0.2 - 0.5, 1e-9);
  // An inset of 9 would take the half width of 2 far below zero. It stops at 0.05, so the rails
  // keep a small distance and do not change sides.
  std::tie(l, r) = stitch::satin::centre_rails({{0, 0}, {10, 0}}, c, false, 10.0, 9.0);
  EXPECT_NEAR(l[0].y, 0.05, 1e-9);
}

// Half the width is 1 mm and the line turns by 90 degrees, so the outer edges meet 1 / cos(45) =
// 1.414 mm from the corner. The step of 10 puts the middle pair exactly on the corner.
TEST(CentreRails, MitredCornerWidens) {
  Params p = plain(2.0);
  p.corner = Corner::Miter;
  const auto [l, r] = stitch::satin::centre_rails({{0, 0}, {10, 0}, {10, 10}}, p, false, 10.0, 0.0);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_NEAR(l[1].dist({10, 0}), std::sqrt(2.0), 1e-9);
}

// No point, one point or two equal points have no direction, so there is no normal to offset
// along.
TEST(CentreRails, DegenerateLinesGiveEmptyRails) {
  for (const std::vector<Pt>& line : {std::vector<Pt>{}, std::vector<Pt>{{1, 1}}, std::vector<Pt>{{1, 1}, {1, 1}}}) {
    const auto [l, r] = stitch::satin::centre_rails(line, plain(3.0), false, 1.0, 0.0);
    EXPECT_TRUE(l.empty());
    EXPECT_TRUE(r.empty());
  }
}

// Without the wrap the first normal would come from the first side alone, and the left point would
// be (0, 1). With it the last side counts as well, and the start is treated like the other
// corners.
TEST(CentreRails, ClosedLineWrapsTheNormal) {
  const std::vector<Pt> sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const auto [l, r] = stitch::satin::centre_rails(sq, plain(2.0), false, 5.0, 0.0);
  // At the start the tangent averages (0, -1) and (1, 0): the left point moves along (1, 1)/sqrt(2).
  EXPECT_NEAR(l[0].x, 1.0 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(l[0].y, 1.0 / std::sqrt(2.0), 1e-9);
}

}  // namespace

namespace {

// One row of the table: a stitch of the given length, the longest piece allowed, and where the
// breaks are expected as fractions of the stitch.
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
  // (0.6, 0.8) has length 1, so the stitch is exactly c.length long and slanted, starting away
  // from the origin.
  const Pt p{1, 2}, q{1 + c.length * 0.6, 2 + c.length * 0.8};
  const auto pts = stitch::satin::split_points(c.phase, p, q, c.longest);
  ASSERT_EQ(pts.size(), c.fractions.size());
  for (std::size_t j = 0; j < pts.size(); ++j) {
    EXPECT_NEAR(pts[j].dist(p), c.fractions[j] * c.length, 1e-9) << j;
    // The distances to both ends add up to the length only for a point lying on the stitch itself.
    EXPECT_NEAR(pts[j].dist(p) + pts[j].dist(q), c.length, 1e-9) << "on the stitch " << j;
  }
}

const double kNan = std::numeric_limits<double>::quiet_NaN();

// 9 mm at a limit of 4 needs three pieces, with even breaks at 1/3 and 2/3. Phase 0 moves them
// back by 0.3 of a piece, phase 1 forward by as much, phase 2 not at all, and phase 3 starts
// again. The longest piece is then 1.3 x 3 = 3.9 mm and still fits. Staggering keeps the breaks of
// neighbouring stitches from lining up. With a limit of 0.05, 0.21 mm makes five pieces.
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
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace

namespace {

using design::params::Style;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;
using stitch::Block;
using stitch::Stage;
namespace satin = stitch::satin;

struct MiterCase {
  const char* name;
  Corner corner;
  double turn_deg;  // how far the line turns at the corner
  double factor;    // expected push of the rail point, in half widths
};

class CornerWidening : public ::testing::TestWithParam<MiterCase> {};

// The width of 2 mm makes the half width 1, so the measured distance equals the factor. Both legs
// are 10 mm long and so is the step, which puts pair 1 on the corner.
TEST_P(CornerWidening, RailPointAtTheCorner) {
  const auto& c = GetParam();
  Params p = plain(2.0);
  p.corner = c.corner;
  const double a = c.turn_deg * std::acos(-1.0) / 180.0;
  const std::vector<Pt> line = {{0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}};
  const auto [l, r] = satin::centre_rails(line, p, false, 10.0, 0.0);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_NEAR(l[1].dist({10, 0}), c.factor, 1e-9);
  EXPECT_NEAR(r[1].dist({10, 0}), c.factor, 1e-9);
}

// A miter grows as 1 / cos(half the turn): 1.414 at 90 degrees, 1 on a straight line, and about
// 11.5 at 170, where the cap of 2 takes over. A blunt corner stays at the half width.
INSTANTIATE_TEST_SUITE_P(Table, CornerWidening,
                         ::testing::Values(MiterCase{"miter_right_angle", Corner::Miter, 90, std::sqrt(2.0)},
                                           MiterCase{"miter_reversal_capped", Corner::Miter, 170, 2.0},
                                           MiterCase{"miter_straight", Corner::Miter, 0, 1.0},
                                           MiterCase{"blunt_right_angle", Corner::Blunt, 90, 1.0}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// 0.5 - 3.0 would be negative. Each side stops at 0.05 mm, so the rails stay 0.1 mm apart.
TEST(CentreRails, HalfWidthFloorUnderNegativeCompensation) {
  Params p = plain(1.0);
  p.pull_comp = -3.0;
  const auto [l, r] = satin::centre_rails({{0, 0}, {10, 0}}, p, true, 5.0, 0.0);
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_NEAR(l[i].dist(r[i]), 0.1, 1e-9);
}

// The width follows the length along the line and not the number of vertices: the vertex at 4 mm
// has no effect, and the pairs at 0, 2.5, 5, 7.5 and 10 mm are 5, 4, 3, 2 and 1 mm wide.
TEST(CentreRails, TaperIsLinearAlongTheLine) {
  Params p = plain(5.0);
  p.width_end = 1.0;
  const auto [l, r] = satin::centre_rails({{0, 0}, {4, 0}, {10, 0}}, p, false, 2.5, 0.0);
  ASSERT_EQ(l.size(), 5u);
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_NEAR(l[i].dist(r[i]), 5.0 - static_cast<double>(i), 1e-9) << i;
}

// NaN compares false with everything, so an ordinary minimum or maximum could let it through into
// the step or the width. Here the step falls back to 0.05 mm, which bounds the number of pairs,
// and each half width to 0.05.
TEST(CentreRails, BrokenNumbersCountAsTheSmallest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Params p = plain(nan);
  p.pull_comp = inf;
  p.pull_pct = nan;
  const auto [l, r] = satin::centre_rails({{0, 0}, {1, 0}}, p, true, nan, inf);
  ASSERT_EQ(l.size(), 21u);  // 1 mm at the smallest step, 0.05 mm
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_NEAR(l[i].dist(r[i]), 0.1, 1e-9);
}

// The longer rail sets the number of intervals: 20 mm at 5 makes four. The shorter rail is divided
// into the same number, so its points lie 2.5 mm apart and point i on the left belongs to point i
// on the right.
TEST(MatchRails, UnequalRailsDividedInProportion) {
  const std::vector<Pt> left = {{0, 0}, {10, 0}};
  const std::vector<Pt> right = {{0, 3}, {20, 3}};
  const auto [l, r] = satin::match_rails_synced(left, right, {}, 5.0);
  ASSERT_EQ(l.size(), 5u);
  ASSERT_EQ(r.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(l[i].x, 2.5 * static_cast<double>(i), 1e-9);
    EXPECT_NEAR(r[i].x, 5.0 * static_cast<double>(i), 1e-9);
  }
  // A rail of one point has no length to divide, so both results are empty.
  EXPECT_TRUE(satin::match_rails_synced({{0, 0}}, right, {}, 1.0).first.empty());
}

TEST(MatchRails, SyncPairsAreAnchors) {
  const std::vector<Pt> left = {{0, 0}, {10, 0}};
  const std::vector<Pt> right = {{0, 3}, {10, 3}};
  // (2, 8) pulls pair 1 to 2 mm on the left and 8 mm on the right; the pairs at
  // the rail ends are no anchors of their own.
  const auto [l, r] = satin::match_rails_synced(left, right, {{0.0, 0.0}, {2.0, 8.0}, {10.0, 10.0}}, 10.0);
  // A step of 10 gives one interval on each side of the anchor, so the three pairs are the start,
  // the anchor and the end.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_NEAR(l[1].x, 2.0, 1e-9);
  EXPECT_NEAR(r[1].x, 8.0, 1e-9);
  EXPECT_NEAR(l[2].x, 10.0, 1e-9);
  EXPECT_NEAR(r[2].x, 10.0, 1e-9);
  // 8 mm on the right at step 2 needs 4 intervals: the left follows in proportion.
  const auto fine = satin::match_rails_synced(left, right, {{2.0, 8.0}}, 2.0);
  // The section after the anchor has 8 mm on the left and 2 mm on the right, and again the longer
  // side decides: four more intervals, nine pairs in all. Pair 2 is halfway to the anchor, at 1 mm
  // and 4 mm.
  ASSERT_EQ(fine.first.size(), 9u);
  EXPECT_NEAR(fine.first[2].x, 1.0, 1e-9);
  EXPECT_NEAR(fine.second[2].x, 4.0, 1e-9);
}

// The rungs are projected onto the rails in order. The second one lies at 3 on the left, behind
// the 5 already reached, so the whole rung is left out although its right end would move forward.
// Keeping it would make the pairs run back along the rail.
TEST(PairSync, RungsProjectForwardAndBackwardOnesAreIgnored) {
  const std::vector<Pt> left = {{0, 0}, {10, 0}, {20, 0}};
  const std::vector<Pt> right = {{0, 4}, {10, 4}, {20, 4}};
  const auto s = satin::pair_sync(left, right, {{{5, -1}, {6, 5}}, {{3, 0}, {9, 4}}, {{15, 0}, {14, 4}}});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[0].first, 5.0, 1e-9);
  EXPECT_NEAR(s[0].second, 6.0, 1e-9);
  EXPECT_NEAR(s[1].first, 15.0, 1e-9);
  EXPECT_NEAR(s[1].second, 14.0, 1e-9);
}

TEST(ProjectForward, WindowKeepsTheRungOffALoopingRail) {
  // The rail runs out and comes back 1 mm beside itself.
  const std::vector<Pt> rail = {{0, 0}, {30, 0}, {30, 1}, {0, 1}};
  // The point is 0.9 mm from the outward leg and 0.1 mm from the return leg. The small window ends
  // the search before the return leg comes into reach, so the nearer but wrong leg is not taken.
  const auto near = satin::project_forward(rail, 0, {5, 0.9}, 3.0);
  ASSERT_TRUE(near);
  EXPECT_NEAR(near->arc, 5.0, 1e-9);
  EXPECT_EQ(near->segment, 0u);
  // With a wide window the return leg wins: 30 mm out, 1 mm across and 25 mm back make 56.
  const auto wide = satin::project_forward(rail, 0, {5, 0.9}, 100.0);
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->arc, 56.0, 1e-9);
  EXPECT_EQ(wide->segment, 2u);
  // The rail has segments 0 to 2, so a search from 3 has nothing left to look at. A single point
  // has no segment at all.
  EXPECT_FALSE(satin::project_forward(rail, 3, {5, 0}, 3.0));
  EXPECT_FALSE(satin::project_forward({{1, 1}}, 0, {5, 0}, 3.0));
}

// A rung counts where it crosses each rail, and the results are put in order along the left rail.
// The third rung crosses at 6.5 and 8.5. The first would follow with 7 and 7, which goes back on
// the right, so it is dropped. The last one misses both rails.
TEST(RungSync, CrossingsSortedAlongTheLeftRail) {
  const std::vector<Pt> left = {{0, 0}, {10, 0}};
  const std::vector<Pt> right = {{0, 4}, {10, 4}};
  const auto s = satin::rung_sync(left, right,
                                  {{{7, -1}, {7, 5}},          // second along the rails
                                   {{2, -1}, {3, 5}},          // first
                                   {{6, -1}, {9, 5}},          // left past 2 but right not past... kept
                                   {{20, -1}, {20, 5}}});      // misses both rails
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[0].first, 2.0 + 1.0 / 6.0, 1e-9);
  EXPECT_NEAR(s[1].first, 6.0 + 0.5, 1e-9);
  EXPECT_NEAR(s[1].second, 6.0 + 2.5, 1e-9);
  // This segment runs beside the rail without touching it, so there is no crossing. The next one
  // cuts it and gives the distance along the rail.
  EXPECT_FALSE(satin::crossing(left, {{3, 1}, {4, 1}}));
  EXPECT_NEAR(*satin::crossing(left, {{3, -1}, {3, 1}}), 3.0, 1e-12);
}

// Two straight rails 3 mm apart along x, paired every `step`.
satin::Rails straight_pairs(double length, double step, double width = 3.0) {
  // The left rail lies at y = 0 and the right one at y = width. The number of pairs is length /
  // step + 1: nine for 4 mm at 0.5 and 21 for 10 mm.
  return satin::match_rails_synced({{0, 0}, {length, 0}}, {{0, width}, {length, width}}, {}, step);
}

// finish takes one needle point from each pair, left from even pairs and right from odd ones. The
// rails advance equally, so neither side is crowded and no point is pulled in.
TEST(Finish, StraightColumnZigzagsWithoutShortStitches) {
  const auto [l, r] = straight_pairs(4.0, 0.5);
  Params p = plain(3.0);
  const auto blocks = satin::finish({}, l, r, p);
  ASSERT_EQ(blocks.size(), 1u);
  const auto& b = blocks[0];
  EXPECT_EQ(b.stage, Stage::Top);
  EXPECT_TRUE(b.reversible);
  EXPECT_FALSE(b.stop);
  ASSERT_EQ(b.points.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(b.points[i], i % 2 == 0 ? l[i] : r[i]) << i;
  }
}

TEST(Finish, InnerPointsOnABendAreShortened) {
  // Left rail advances 0.2 per pair, right 1.0: the left is inner.
  std::vector<Pt> l, r;
  for (int i = 0; i < 9; ++i) {
    l.push_back({0.2 * i, 0});
    r.push_back({1.0 * i, 3});
  }
  Params p = plain(3.0);
  // Some slanted stitches here are over 6 mm long. The high limit keeps them whole, so there is
  // still one point for each pair.
  p.max_len = 12.0;
  const auto on = satin::finish({}, l, r, p)[0].points;
  p.short_stitch = false;
  const auto off = satin::finish({}, l, r, p)[0].points;
  ASSERT_EQ(on.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(off[i], i % 2 == 0 ? l[i] : r[i]) << i;
    // Every second left point, apart from the start, is pulled 40 % of the way to the right rail,
    // so that needle points do not pile up on the inner side. For i = 4 that is from (0.8, 0)
    // toward (4, 3), ending at (2.08, 1.2).
    const bool pulled = i > 0 && i % 4 == 0;
    const Pt want = pulled ? l[i] + (r[i] - l[i]) * 0.4 : (i % 2 == 0 ? l[i] : r[i]);
    EXPECT_NEAR(on[i].dist(want), 0.0, 1e-12) << i;
  }
}

// max_len is what the parameters ask for, limit what finish is expected to use instead, and pieces
// the number of parts that follows from it.
struct WidthCase {
  const char* name;
  double width;
  double max_len;
  double limit;        // the limit that applies
  std::size_t pieces;  // sub-stitches of each crossing stitch
};

class WidthSplit : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WidthSplit, WideStitchesBreakStaggered) {
  const auto& c = GetParam();
  // Pairs straight across: every stitch crosses the full width.
  std::vector<Pt> l, r;
  for (int i = 0; i < 6; ++i) {
    l.push_back({0, 0});
    r.push_back({0, c.width});
  }
  Params p = plain(c.width);
  p.max_len = c.max_len;
  const auto pts = satin::finish({}, l, r, p)[0].points;
  // One starting point, then five crossings that each add as many points as they have pieces.
  ASSERT_EQ(pts.size(), 1 + 5 * c.pieces);
  for (std::size_t i = 1; i <= 5; ++i) {
    const Pt from = pts[(i - 1) * c.pieces], to = pts[i * c.pieces];
    // The number of the pair is the phase of the split, so breaks repeat after three stitches.
    // Comparing with split_points itself checks the phase and the limit that finish passes on.
    const auto want = satin::split_points(static_cast<unsigned>(i % 3), from, to, c.limit);
    for (std::size_t j = 0; j + 1 < c.pieces; ++j) EXPECT_EQ(pts[(i - 1) * c.pieces + 1 + j], want[j]) << i;
  }
}

// 7 mm at 4 makes two pieces. 3 mm at the lowest limit of 2 also makes two, and NaN is treated
// like a limit that is too small. At 6.5 the 3 mm stay whole.
INSTANTIATE_TEST_SUITE_P(Table, WidthSplit,
                         ::testing::Values(WidthCase{"seven_at_four", 7.0, 4.0, 4.0, 2},
                                           WidthCase{"below_two_acts_as_two", 3.0, 0.5, 2.0, 2},
                                           WidthCase{"nan_acts_as_two", 3.0, std::numeric_limits<double>::quiet_NaN(),
                                                     2.0, 2},
                                           WidthCase{"within_the_limit", 3.0, 6.5, 6.5, 1}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The width of the column end and how many cross stitches should close it; the count does not fall
// below three.
struct CapCase {
  const char* name;
  double width;
  std::size_t stitches;
};

class FoamCap : public ::testing::TestWithParam<CapCase> {};

// The cap runs from one rail end to the other, with stitches 1.2 mm deep into the column. Even
// ones go inward and odd ones come back out, so the thread moves on along the side where it
// already is. 3.6 mm with 11 stitches puts them 0.36 mm apart.
TEST_P(FoamCap, CrossStitchesAcrossTheEnd) {
  const auto& c = GetParam();
  const auto pts = satin::cap({0, 0}, {0, c.width}, {1, 0});
  ASSERT_EQ(pts.size(), 2 * c.stitches);
  // There is one gap fewer than there are stitches. At width zero the gap is zero, and the three
  // stitches lie on top of one another.
  const double gap = c.width / static_cast<double>(c.stitches - 1);
  for (std::size_t j = 0; j < c.stitches; ++j) {
    const Pt edge{0, gap * static_cast<double>(j)}, inner{1.2, gap * static_cast<double>(j)};
    // c0, g0, g1, c1, c2, g2, ...
    EXPECT_NEAR(pts[2 * j].dist(j % 2 == 0 ? edge : inner), 0.0, 1e-12) << j;
    EXPECT_NEAR(pts[2 * j + 1].dist(j % 2 == 0 ? inner : edge), 0.0, 1e-12) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FoamCap,
                         ::testing::Values(CapCase{"wide", 3.6, 11}, CapCase{"narrow_still_three", 0.5, 3},
                                           CapCase{"zero_still_three", 0.0, 3}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// An underlay block that may be sewn from either end, so the tests can see whether ordering turns
// it.
Block under(std::vector<Pt> pts) {
  Block b;
  b.points = std::move(pts);
  b.reversible = true;
  b.stage = Stage::Underlay;
  return b;
}

// The foam goes on after the underlay and before the first cap, so the stop sits on that cap. The
// order is underlay, cap at the start, top, cap at the far end. The top has to run from the first
// cap to the last, which is why it may not be turned round here.
TEST(Finish, FoamCapsTheEndsAndStopsForTheFoam) {
  const auto [l, r] = straight_pairs(10.0, 0.5, 3.6);
  Params p = plain(3.6);
  p.foam = true;
  // The underlay ends at the column's far end: without foam the top would turn.
  const auto blocks = satin::finish({under({{0, 1}, {10, 1}})}, l, r, p);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[1].stage, Stage::FoamCap);
  EXPECT_EQ(blocks[1].stop, std::optional<std::string>("Place the 3D foam over the underlay"));
  // The 3.6 mm end takes 11 cross stitches of two points each, as in the FoamCap table.
  EXPECT_EQ(blocks[1].points.size(), 22u);
  EXPECT_NEAR(blocks[1].points[1].x, 1.2, 1e-12);  // stands into the column
  EXPECT_EQ(blocks[2].stage, Stage::Top);
  EXPECT_FALSE(blocks[2].reversible);
  EXPECT_EQ(blocks[2].points.front(), l.front());  // never reversed
  EXPECT_EQ(blocks[3].stage, Stage::FoamCap);
  EXPECT_FALSE(blocks[3].stop);
  // At the far end the column lies on the other side, so the cap points back, toward smaller x.
  EXPECT_NEAR(blocks[3].points[1].x, 10.0 - 1.2, 1e-12);
  for (const auto& b : blocks) EXPECT_FALSE(b.trim);

  // Without foam the top may be turned. The underlay ends at x = 10, so sewing starts there and
  // finishes at the first left point.
  p.foam = false;
  const auto plain_blocks = satin::finish({under({{0, 1}, {10, 1}})}, l, r, p);
  ASSERT_EQ(plain_blocks.size(), 2u);
  EXPECT_EQ(plain_blocks[1].points.back(), l.front());  // sewn backwards
}

// Without pairs finish still returns a top block, with no points. A single pair gives no direction
// for the caps, so both are left out and the stop for the foam moves to the top block.
TEST(Finish, NoPairs) {
  Params p = plain(3.0);
  auto blocks = satin::finish({}, {}, {}, p);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].points.empty());
  p.foam = true;
  blocks = satin::finish({}, {{0, 0}}, {{0, 3}}, p);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].stop, std::optional<std::string>("Place the 3D foam over the underlay"));
  EXPECT_EQ(blocks[0].stage, Stage::Top);
  EXPECT_EQ(blocks[0].points.size(), 1u);
}

// The blocks are judged one after another. The first ends at (10, 0), so the second is turned to
// begin at (10, 1) and now ends at (0, 1). The third therefore fits as it is. Judged by the ends
// as given, it would have been turned as well.
TEST(Orient, EachBlockStartsNearThePreviousEnd) {
  std::vector<Block> blocks = {under({{0, 0}, {10, 0}}), under({{0, 1}, {10, 1}}), under({{0, 2}, {10, 2}})};
  Block closed = under({{10, 3}, {0, 3}});
  closed.closed = true;
  blocks.push_back(closed);
  Block fixed = under({{0, 4}, {10, 4}});
  fixed.reversible = false;
  blocks.push_back(fixed);
  satin::orient(blocks);
  EXPECT_EQ(blocks[1].points.front(), (Pt{10, 1}));  // turned
  EXPECT_EQ(blocks[2].points.front(), (Pt{0, 2}));   // judged after its predecessor turned
  EXPECT_EQ(blocks[3].points.front(), (Pt{10, 3}));  // closed: kept
  EXPECT_EQ(blocks[4].points.front(), (Pt{0, 4}));   // not reversible: kept
}

// Builds one underlay layer; the field between spacing and length is not varied in these tests and
// stays 0.
UnderlayLayer layer(UnderlayKind kind, double inset, double spacing, double len = 2.0) {
  return UnderlayLayer{kind, inset, spacing, 0.0, len};
}

// spacing is what the layer asks for, and every is how many pairs the zigzag moves on for each
// point.
struct ZigzagStepCase {
  const char* name;
  double spacing;
  std::size_t every;
};

class ColumnZigzagUnderlay : public ::testing::TestWithParam<ZigzagStepCase> {};

TEST_P(ColumnZigzagUnderlay, UsesEveryHthPairAlternately) {
  const auto& c = GetParam();
  const auto [l, r] = straight_pairs(10.0, 0.5, 4.0);  // 21 pairs
  Params p = plain(4.0);
  p.underlay = {layer(UnderlayKind::Zigzag, 0.5, c.spacing)};
  const auto blocks = stitch::underlay::column(l, r, {{0, 2}, {10, 2}}, p);
  ASSERT_EQ(blocks.size(), 1u);
  const auto& pts = blocks[0].points;
  // Rounds up, so that a started group still counts: 21 pairs give 7 points at every third, 6 at
  // every fourth and 2 at every twelfth.
  ASSERT_EQ(pts.size(), (21 + c.every - 1) / c.every);
  for (std::size_t k = 0; k < pts.size(); ++k) {
    EXPECT_NEAR(pts[k].x, 0.5 * static_cast<double>(k * c.every), 1e-9) << k;
    // The rails lie at y = 0 and y = 4, and the inset of 0.5 moves both toward the middle.
    EXPECT_NEAR(pts[k].y, k % 2 == 0 ? 0.5 : 3.5, 1e-9) << k;
  }
  EXPECT_EQ(blocks[0].stage, Stage::Underlay);
}

// The pairs are 0.5 mm apart, so a spacing of 1.25 is 2.5 pairs and becomes 3, while 2.0 is
// exactly 4. A spacing below one pair, or NaN, falls back to 1, since a step of 0 would never move
// on.
INSTANTIATE_TEST_SUITE_P(Table, ColumnZigzagUnderlay,
                         ::testing::Values(ZigzagStepCase{"spacing_1_25_every_third", 1.25, 3},
                                           ZigzagStepCase{"spacing_0_2_every_pair", 0.2, 1},
                                           ZigzagStepCase{"spacing_2_every_fourth", 2.0, 4},
                                           ZigzagStepCase{"spacing_nan_every_pair",
                                                          std::numeric_limits<double>::quiet_NaN(), 1},
                                           ZigzagStepCase{"spacing_6_every_twelfth", 6.0, 12}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(ColumnUnderlay, LayersInOrderEdgeLoopAndCentre) {
  const auto [l, r] = straight_pairs(10.0, 0.5, 4.0);
  Params p = plain(4.0);
  // The layers are sewn in the order listed, and the same kind may appear twice. A fill layer has
  // no meaning for a column and is skipped without leaving an empty block.
  p.underlay = {layer(UnderlayKind::Center, 0, 2.0, 2.5), layer(UnderlayKind::Edge, 0.5, 2.0, 2.5),
                layer(UnderlayKind::Fill, 0, 2.0), layer(UnderlayKind::Center, 0, 2.0, 2.5)};
  const auto blocks = stitch::underlay::column(l, r, {{0, 2}, {10, 2}}, p);
  ASSERT_EQ(blocks.size(), 3u);  // the fill layer makes nothing
  EXPECT_EQ(blocks[0].points, (std::vector<Pt>{{0, 2}, {2.5, 2}, {5, 2}, {7.5, 2}, {10, 2}}));
  // The edge loop starts at the end nearer the centre run's end and goes round.
  const auto& e = blocks[1].points;
  EXPECT_EQ(e.front(), (Pt{0, 0.5}));
  EXPECT_EQ(e.back(), (Pt{0, 3.5}));
  // The loop runs along one inset rail, crosses over at x = 10 and returns along the other, so a
  // point off both rails is allowed only at that end.
  for (const Pt& q : e) EXPECT_TRUE(std::abs(q.y - 0.5) < 1e-9 || std::abs(q.y - 3.5) < 1e-9 || q.x == 10.0);
  // The second centre run turns to start where the loop ended.
  EXPECT_EQ(blocks[2].points.front(), (Pt{0, 2}));
  for (const auto& b : blocks) {
    EXPECT_EQ(b.stage, Stage::Underlay);
    EXPECT_TRUE(b.reversible);
    EXPECT_FALSE(b.closed);
  }
  // Without layers there are no blocks at all, not even an empty one.
  p.underlay.clear();
  EXPECT_TRUE(stitch::underlay::column(l, r, {{0, 2}, {10, 2}}, p).empty());
}

// An inset of 3 on a half width of 0.5 would put the two sides beyond each other. Each one stops
// 0.05 mm before the middle at y = 0.5, which gives 0.45 and 0.55.
TEST(ColumnUnderlay, InsetPastTheMiddleStaysBesideTheCentre) {
  const auto [l, r] = straight_pairs(10.0, 0.5, 1.0);
  Params p = plain(1.0);
  p.underlay = {layer(UnderlayKind::Zigzag, 3.0, 0.5)};
  // The zigzag takes its points from the rails alone, so the centre line can be empty.
  const auto pts = stitch::underlay::column(l, r, {}, p)[0].points;
  for (std::size_t k = 0; k < pts.size(); ++k) EXPECT_NEAR(pts[k].y, k % 2 == 0 ? 0.45 : 0.55, 1e-9);
}

// A single pair has no length along the rails, which leaves edge and zigzag with nothing to
// follow. The centre pass uses its own line, here 6 mm long.
TEST(ColumnUnderlay, OnePairMakesOnlyTheCentrePass) {
  Params p = plain(4.0);
  p.underlay = {layer(UnderlayKind::Edge, 0, 2), layer(UnderlayKind::Zigzag, 0, 2),
                layer(UnderlayKind::Center, 0, 2)};
  const auto blocks = stitch::underlay::column({{0, 0}}, {{0, 4}}, {{0, 2}, {6, 2}}, p);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].points.back(), (Pt{6, 2}));
}

TEST(SatinPath, UnderlayThenTopAlongTheLine) {
  Params p = Params::for_style(Style::Satin);  // 3.5 mm: edge and zigzag underlay
  const auto blocks = satin::path({{0, 0}, {20, 0}}, p);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].stage, Stage::Underlay);
  EXPECT_EQ(blocks[1].stage, Stage::Underlay);
  EXPECT_EQ(blocks[2].stage, Stage::Top);
  // Top points alternate sides, one spacing apart on each rail, compensated.
  const auto& top = blocks[2].points;
  // The line lies on y = 0, so the distance of a point from it is half the width plus the
  // compensation for one side.
  const double half = 3.5 / 2 + p.pull_comp;
  // Pairs lie half a spacing apart, since neighbouring needle points are on opposite rails: 20 mm
  // at 0.2 makes 100 intervals and 101 points. Two points further on is the same rail again, which
  // gives the full 0.4.
  ASSERT_EQ(top.size(), 101u);
  for (std::size_t i = 0; i < top.size(); ++i) EXPECT_NEAR(std::abs(top[i].y), half, 1e-9) << i;
  for (std::size_t i = 2; i < top.size(); ++i) EXPECT_NEAR(top[i].dist(top[i - 2]), 0.4, 1e-9) << i;
  // The product of the two heights is negative only if the points lie on opposite sides of the
  // line.
  for (std::size_t i = 1; i < top.size(); ++i) EXPECT_LT(top[i].y * top[i - 1].y, 0.0) << i;
  // A line of 0.05 mm is too short for a column, so there are no blocks and no underlay without a
  // top.
  EXPECT_TRUE(satin::path({{0, 0}, {0.05, 0}}, p).empty());
  EXPECT_TRUE(satin::path({{0, 0}}, p).empty());
}

TEST(SatinPath, LongLineAtTheSmallestSpacingStaysBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Params p = Params::for_style(Style::Satin);
  p.spacing = nan;
  p.width = std::numeric_limits<double>::infinity();
  p.max_len = nan;
  // 10 m of line or column, sampled at the smallest step, 0.05 mm; the
  // column's stitches cross 15 mm and split at 2 mm.
  const std::vector<std::vector<Block>> made = {
      satin::path({{-5000, 0}, {5000, 0}}, p),
      satin::column_synced({{-5000, 0}, {5000, 0}}, {{-5000, 15}, {5000, 15}}, {}, p, Style::Satin),
      satin::column_synced({{-5000, 0}, {5000, 0}}, {{-5000, 9000}, {5000, 9000}}, {}, p, Style::Satin)};
  for (const auto& blocks : made) {
    ASSERT_FALSE(blocks.empty());
    std::size_t total = 0;
    for (const auto& b : blocks) total += b.points.size();
    // At 0.05 mm the 10 m make 200,000 intervals, and 15 mm crossed at 2 mm takes 8 pieces each,
    // already 1.6 million points. The 9 m wide column would need 4500 pieces for each crossing. So
    // the bound has to be kept by sewing fewer crossings.
    EXPECT_LE(total, 1'100'000u);
    const auto& top = blocks.back().points;
    EXPECT_GT(top.size(), 100'000u);
    for (std::size_t i = 1; i < top.size(); ++i) {
      ASSERT_TRUE(std::isfinite(top[i].x) && std::isfinite(top[i].y));
      // The limit for one stitch still holds, so the count may not be brought down by making
      // stitches longer. The small extra allows for rounding.
      ASSERT_LE(top[i].dist(top[i - 1]), 2.0 + 1e-9) << i;
    }
  }
}

// The parameters are made for satin and ask for two underlay layers. The style argument decides
// instead: a zigzag leaves them out and sets its points 0.8 mm apart, while the satin has both
// layers and then a top at 0.2.
TEST(ColumnSynced, ZigzagColumnHasOpenStitchesAndNoUnderlay) {
  Params p = Params::for_style(Style::Satin);
  p.pull_comp = 0.0;
  const std::vector<Pt> left = {{0, 0}, {8, 0}}, right = {{0, 3}, {8, 3}};
  const auto zz = satin::column_synced(left, right, {}, p, Style::Zigzag);
  ASSERT_EQ(zz.size(), 1u);
  EXPECT_EQ(zz[0].points.size(), 11u);  // 8 mm at 0.8
  const auto sat = satin::column_synced(left, right, {}, p, Style::Satin);
  ASSERT_EQ(sat.size(), 3u);
  EXPECT_EQ(sat[2].points.size(), 41u);  // 8 mm at 0.2
}

// Each pair is moved apart along its own line, 0.2 + 0.15 = 0.35 mm on each side. The rails at 0
// and 3 become -0.35 and 3.35.
TEST(ColumnSynced, PullCompensationWidensEachPair) {
  Params p = plain(3.0);
  p.pull_comp = 0.2;
  p.pull_pct = 10.0;  // 10 % of 3 mm over two sides: 0.15 each
  const auto b = satin::column_synced({{0, 0}, {8, 0}}, {{0, 3}, {8, 3}}, {}, p, Style::Satin);
  ASSERT_EQ(b.size(), 1u);
  for (std::size_t i = 0; i < b[0].points.size(); ++i) {
    EXPECT_NEAR(b[0].points[i].y, i % 2 == 0 ? -0.35 : 3.35, 1e-9) << i;
  }
}

}  // namespace

namespace {

using geom::Pt;

// Projects q onto the line through a and b and keeps the foot between the two ends. For q = (3, 4)
// on the segment from (0, 0) to (2, 0), t is 6 / 4 and becomes 1, so the distance is taken from
// (2, 0). Two equal points have length zero; t is then 0, which avoids dividing by zero.
double distance_to_segment(Pt q, Pt a, Pt b) {
  const Pt d = b - a;
  const double len2 = d.dot(d);
  const double t = len2 > 0.0 ? std::clamp((q - a).dot(d) / len2, 0.0, 1.0) : 0.0;
  return q.dist(a + d * t);
}

// With fewer than two points the result stays infinite, so an empty top cannot pass as covering a
// spot.
double distance_to_stitches(Pt q, const std::vector<Pt>& pts) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < pts.size(); ++i) best = std::min(best, distance_to_segment(q, pts[i - 1], pts[i]));
  return best;
}

// The outer square of every corner of a closed 20 mm square satin, 3 mm wide,
// is sewn: no spot there lies further than half a spacing from a stitch.
TEST(SatinPath, SharpCornersAreCoveredOnTheOutside) {
  for (const design::params::Corner corner : {Corner::Miter, Corner::Blunt}) {
    design::params::Params p;
    p.width = 3.0;
    p.spacing = 0.4;
    p.pull_comp = 0.0;
    p.corner = corner;
    const std::vector<Pt> square = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
    const auto blocks = stitch::satin::path(square, p);
    ASSERT_FALSE(blocks.empty());
    // The top comes last, after any underlay, so underlay stitches do not count as cover.
    const std::vector<Pt>& top = blocks.back().points;
    // Blunt corners are rounded: only the part of the corner square within
    // the half width of the corner point is theirs to cover.
    const double reach = corner == Corner::Miter ? 1.4 : 1.0;
    for (const Pt v : {Pt{0, 0}, Pt{20, 0}, Pt{20, 20}, Pt{0, 20}}) {
      // Points away from the square in both directions, for example (-1, -1) at the corner (0, 0).
      // The spots tested lie in the small square outside the corner.
      const Pt out{v.x == 0 ? -1.0 : 1.0, v.y == 0 ? -1.0 : 1.0};
      // Goes through the corner in steps of 0.1 mm. For a miter it reaches 1.4, just short of the
      // half width of 1.5.
      for (double a = 0.1; a <= reach; a += 0.1) {
        for (double b = 0.1; b <= reach; b += 0.1) {
          const Pt q{v.x + out.x * a, v.y + out.y * b};
          // A blunt corner is tested within a quarter circle, so the far tip of the small square
          // is passed over.
          if (corner == Corner::Blunt && std::hypot(a, b) > reach) continue;
          // Half the spacing is 0.2 mm; the limit leaves 0.05 more.
          EXPECT_LE(distance_to_stitches(q, top), 0.25) << (corner == Corner::Miter ? "miter " : "blunt ") << q.x << ","
                                                        << q.y;
        }
      }
    }
  }
}

}  // namespace
