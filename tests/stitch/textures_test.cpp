#include "stitch/textures.hpp"

#include "stitch/area.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

using design::params::MotifKind;
using design::params::Params;
using geom::Pt;
namespace tx = stitch::textures;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

geom::Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

Params with(double spacing, double stitch_len) {
  Params p;
  p.spacing = spacing;
  p.stitch_len = stitch_len;
  return p;
}

double longest_stitch(const tx::Paths& paths) {
  double m = 0.0;
  for (const auto& p : paths) {
    for (std::size_t i = 1; i < p.size(); ++i) m = std::max(m, p[i].dist(p[i - 1]));
  }
  return m;
}

double total_length(const tx::Paths& paths) {
  double t = 0.0;
  for (const auto& p : paths) {
    for (std::size_t i = 1; i < p.size(); ++i) t += p[i].dist(p[i - 1]);
  }
  return t;
}

bool any_point_near(const tx::Paths& paths, Pt q, double tol) {
  for (const auto& p : paths) {
    if (std::ranges::any_of(p, [&](Pt a) { return a.dist(q) < tol; })) return true;
  }
  return false;
}

// ---- line operations ------------------------------------------------------

struct ShiftCase {
  const char* name;
  std::vector<Pt> line;
  double step, shift;
  std::vector<double> want_x;  // needle points along the x axis
};

class RunShifted : public testing::TestWithParam<ShiftCase> {};

TEST_P(RunShifted, NeedlePoints) {
  const auto& c = GetParam();
  const auto pts = tx::run_shifted(c.line, c.step, c.shift);
  ASSERT_EQ(pts.size(), c.want_x.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_NEAR(pts[i].x, c.want_x[i], 1e-9) << i;
    EXPECT_NEAR(pts[i].y, 0.0, 1e-9) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Textures, RunShifted,
    testing::Values(ShiftCase{"ShortLineIsItsEnds", {{0, 0}, {1, 0}}, 3, 0, {0, 1}},
                    ShiftCase{"NoShift", {{0, 0}, {10, 0}}, 3, 0, {0, 3, 6, 9, 10}},
                    ShiftCase{"ThirdShift", {{0, 0}, {10, 0}}, 3, 1, {0, 1, 4, 7, 10}},
                    ShiftCase{"TwoThirdsShift", {{0, 0}, {10, 0}}, 3, 2, {0, 2, 5, 8, 10}},
                    // A shift within 0.3 of a step starts a full step in.
                    ShiftCase{"TinyShift", {{0, 0}, {10, 0}}, 3, 0.5, {0, 3, 6, 9, 10}},
                    // No last stitch shorter than 0.3 of a step: 9.2 is left out.
                    ShiftCase{"ShortEndLeftOut", {{0, 0}, {9.8, 0}}, 3, 0.2, {0, 3, 6, 9.8}},
                    ShiftCase{"BendFollowed", {{0, 0}, {4, 0}, {4, 0}, {8, 0}}, 2, 0, {0, 2, 4, 6, 8}},
                    ShiftCase{"NaNStepIsHalfAMillimetre", {{0, 0}, {1, 0}}, kNaN, kNaN, {0, 0.5, 1}},
                    ShiftCase{"SinglePoint", {{3, 0}}, 3, 0, {3}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(OffsetPolyline, MovesToTheLeftOfTheTangent) {
  const auto out = tx::offset_polyline({{0, 0}, {5, 0}, {10, 0}}, 2.0);
  ASSERT_EQ(out.size(), 3u);
  for (const Pt& p : out) EXPECT_NEAR(p.y, 2.0, 1e-12);
  // A right angle: the middle point moves along the averaged normal.
  const auto bent = tx::offset_polyline({{0, 0}, {10, 0}, {10, 10}}, 1.0);
  EXPECT_NEAR(bent[1].x, 10 - std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(bent[1].y, std::sqrt(0.5), 1e-12);
  EXPECT_EQ(tx::offset_polyline({{3, 4}}, 2.0), (std::vector<Pt>{{3, 4}}));
  EXPECT_EQ(tx::offset_polyline({{3, 4}, {3, 4}}, 2.0), (std::vector<Pt>{{3, 4}, {3, 4}}));
}

// ---- contour --------------------------------------------------------------

TEST(Contour, InsetsEverySpacingFromTheEdge) {
  const auto paths = tx::contour({rect(0, 0, 10, 10)}, with(1.0, 2.5));
  ASSERT_FALSE(paths.empty());
  std::set<long> depths;
  for (const auto& p : paths) {
    for (const Pt& q : p) {
      const double d = std::min({q.x, 10 - q.x, q.y, 10 - q.y});
      depths.insert(std::lround(d * 100));
    }
  }
  EXPECT_EQ(depths, (std::set<long>{50, 150, 250, 350, 450}));
  // Rings 1 mm apart are within 2.5 spacings: one continuous path.
  EXPECT_EQ(paths.size(), 1u);
}

TEST(Contour, SpacingBelowTheSmallestActsAsIt) {
  const geom::RingSet sq = {rect(0, 0, 4, 4)};
  EXPECT_EQ(tx::contour(sq, with(0.1, 2.5)), tx::contour(sq, with(0.2, 2.5)));
  EXPECT_EQ(tx::contour(sq, with(kNaN, 2.5)), tx::contour(sq, with(0.2, 2.5)));
}

TEST(Contour, NextRingStartsNearestThePreviousEnd) {
  const auto paths = tx::contour({rect(0, 0, 10, 10)}, with(1.0, 2.5));
  ASSERT_EQ(paths.size(), 1u);
  // Each ring closes on its start; the largest stitch is the step to the next ring.
  EXPECT_LE(longest_stitch(paths), 2.5 + 1e-9);
}

TEST(Contour, RingsAroundAHoleFollowTheirNeighbours) {
  // In inset order the rings alternate between the outline and the hole, each
  // too far from the last to join it: sixteen paths, a trim between each two.
  geom::Ring hole;
  for (int i = 0; i < 72; ++i) hole.push_back(Pt{15, 12} + Pt{std::cos(i * M_PI / 36), std::sin(i * M_PI / 36)} * 5.0);
  const auto paths = tx::contour({rect(0, 0, 30, 24), hole}, with(0.8, 2.5));
  EXPECT_LE(paths.size(), 8u);
  // Every ring is still sewn: the outline's first ring and the hole's.
  EXPECT_TRUE(any_point_near(paths, {0.4, 12}, 0.05));
  const bool around_hole = std::ranges::any_of(paths, [](const auto& p) {
    return std::ranges::any_of(p, [](Pt q) { return std::abs(q.dist({15, 12}) - 5.4) < 0.05; });
  });
  EXPECT_TRUE(around_hole);
}

TEST(Contour, VanishingAreaGivesNothing) {
  EXPECT_TRUE(tx::contour({rect(0, 0, 0.3, 10)}, with(1.0, 2.5)).empty());
  EXPECT_TRUE(tx::contour({}, with(1.0, 2.5)).empty());
}

TEST(Contour, InsetLevelsAreBounded) {
  // 10 m at 0.2 mm would need 25 000 rings; 2000 are made, with longer
  // stitches keeping the points within budget.
  const auto paths = tx::contour({rect(-5000, -5000, 5000, 5000)}, with(0.2, 2.5));
  std::size_t points = 0;
  double deepest = 0.0;
  for (const auto& p : paths) {
    points += p.size();
    for (const Pt& q : p) deepest = std::max(deepest, 5000 - std::max(std::abs(q.x), std::abs(q.y)));
  }
  EXPECT_LE(points, 3'000'000u);
  EXPECT_NEAR(deepest, 0.1 + 1999 * 0.2, 1e-3);
}

// ---- guided ---------------------------------------------------------------

TEST(Guided, ShortOrMissingGuideFollowsTheArch) {
  const geom::RingSet area = {rect(0, 0, 30, 20)};
  const Params p = with(1.0, 3.0);
  const auto arch = tx::guided(area, std::nullopt, p);
  ASSERT_FALSE(arch.empty());
  EXPECT_EQ(tx::guided(area, geom::Polyline{{5, 5}, {5.4, 5}}, p), arch);
  EXPECT_EQ(tx::guided(area, geom::Polyline{{5, 5}}, p), arch);
  // A real straight guide gives straight rows: differs from the arch.
  EXPECT_NE(tx::guided(area, geom::Polyline{{0, 10}, {30, 10}}, p), arch);
}

TEST(Guided, StraightGuideGivesParallelRowsInsideTheArea) {
  const auto paths = tx::guided({rect(0, 0, 30, 20)}, geom::Polyline{{0, 10}, {30, 10}}, with(1.0, 3.0));
  ASSERT_FALSE(paths.empty());
  std::set<long> ys;
  for (const auto& p : paths) {
    for (const Pt& q : p) {
      EXPECT_GE(q.x, -1e-6);
      EXPECT_LE(q.x, 30 + 1e-6);
      ys.insert(std::lround(q.y * 1000));
    }
  }
  // Rows at whole millimetres from the guide (the edges themselves may or may not be kept).
  for (long y : ys) EXPECT_EQ(y % 1000, 0) << y;
  EXPECT_GE(ys.size(), 19u);
  EXPECT_LE(longest_stitch(paths), 3.0 * 1.3 + 1e-6);
}

TEST(Guided, HoleSplitsRowsIntoPiecesSewnBackAndForth) {
  const geom::RingSet ring = {rect(0, 0, 40, 20), rect(10, 5, 30, 15)};
  const auto paths = tx::guided(ring, geom::Polyline{{0, 10}, {40, 10}}, with(1.0, 3.0));
  ASSERT_FALSE(paths.empty());
  for (const auto& p : paths) {
    for (const Pt& q : p) EXPECT_FALSE(q.x > 10.01 && q.x < 29.99 && q.y > 5.01 && q.y < 14.99) << q.x << "," << q.y;
  }
  // Pieces across the hole are 20 mm apart, beyond max(4 spacings, 1.2 steps):
  // no stitch jumps over the hole.
  EXPECT_LE(longest_stitch(paths), 4.0 + 1e-6);
}

// The most needle points in any 1 mm square cell, the grid tried at quarter
// millimetre offsets.
int most_points_per_mm2(const tx::Paths& paths) {
  int most = 0;
  for (double ox : {0.0, 0.25, 0.5, 0.75}) {
    for (double oy : {0.0, 0.25, 0.5, 0.75}) {
      std::map<std::pair<long, long>, int> cells;
      for (const auto& p : paths) {
        for (const Pt& q : p) most = std::max(most, ++cells[{std::lround(std::floor(q.x + ox)), std::lround(std::floor(q.y + oy))}]);
      }
    }
  }
  return most;
}

TEST(Guided, RowsPastABendAreNotFoldedOver) {
  // Rows offset further than a bend's radius fold back over themselves and
  // over the rows beside them; a fill lays 4 to 6 points in a square millimetre.
  const Params p = design::params::Params::for_style(design::params::Style::Guided);
  for (const geom::Polyline& v : {geom::Polyline{{0, 0}, {20, 30}, {40, 0}}, geom::Polyline{{0, 30}, {20, 0}, {40, 30}}}) {
    const auto paths = tx::guided({rect(0, 0, 40, 30)}, v, p);
    ASSERT_FALSE(paths.empty());
    EXPECT_LE(most_points_per_mm2(paths), 9) << "V through (" << v[1].x << ", " << v[1].y << ")";
  }
}

TEST(Guided, NonFiniteSpacingCountsAsTheSmallest) {
  const geom::RingSet area = {rect(0, 0, 6, 4)};
  const geom::Polyline guide = {{0, 2}, {6, 2}};
  EXPECT_EQ(tx::guided(area, guide, with(kNaN, kNaN)), tx::guided(area, guide, with(0.2, 0.5)));
  EXPECT_TRUE(tx::guided({}, guide, with(1.0, 3.0)).empty());
}

TEST(Guided, RowsAreBoundedOnAHugeArea) {
  // A 10 m square at 0.1 mm would need 140 000 rows of 257 points; rows move
  // apart instead, and the needle points stay within the budget.
  const auto paths = tx::guided({rect(-5000, -5000, 5000, 5000)}, std::nullopt, with(0.1, 0.3));
  ASSERT_FALSE(paths.empty());
  std::size_t points = 0;
  for (const auto& path : paths) {
    points += path.size();
    for (const Pt& q : path) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
  }
  EXPECT_LE(points, 3'000'000u);
}

// ---- motif ----------------------------------------------------------------

Params motif_params(MotifKind kind, double spacing, double scale) {
  Params p = with(spacing, 2.0);
  p.motif = kind;
  p.motif_scale = scale;
  p.angle = 0.0;
  return p;
}

TEST(Motif, SizesBelowAMillimetreActAsOne) {
  const geom::RingSet area = {rect(0, 0, 20, 10)};
  EXPECT_EQ(tx::motif(area, motif_params(MotifKind::Wave, 0.5, 0.2)), tx::motif(area, motif_params(MotifKind::Wave, 1.0, 1.0)));
  EXPECT_EQ(tx::motif(area, motif_params(MotifKind::Wave, kNaN, kNaN)), tx::motif(area, motif_params(MotifKind::Wave, 1.0, 1.0)));
}

TEST(Motif, DiamondSewsTwiceTheCurvesOfZigzag) {
  const geom::RingSet area = {rect(0, 0, 40, 30)};
  const double zig = total_length(tx::motif(area, motif_params(MotifKind::Zigzag, 3.0, 4.0)));
  const double dia = total_length(tx::motif(area, motif_params(MotifKind::Diamond, 3.0, 4.0)));
  EXPECT_NEAR(dia / zig, 2.0, 0.1);
}

TEST(Motif, CurvesOfAllRowsAreInStep) {
  // Spacing 2 and repeat 4 over a box from 0: rows at y = −2 + 2n, zigzag
  // troughs 0.9 above each row at every whole repeat of x.
  const auto paths = tx::motif({rect(0, 0, 40, 20)}, motif_params(MotifKind::Zigzag, 2.0, 4.0));
  for (double x : {8.0, 20.0, 32.0}) {
    for (double y : {3.1, 9.1, 15.1}) EXPECT_TRUE(any_point_near(paths, {x, y}, 1e-6)) << x << "," << y;
  }
}

TEST(Motif, WaveCrestsAQuarterRepeatOn) {
  // Row 4 lies at y = −2 + 4·2 = 6; its crests (y 6.9) are a quarter repeat
  // after every whole repeat: x = 4m + 1.
  Params p = motif_params(MotifKind::Wave, 2.0, 4.0);
  p.stitch_len = 0.5;
  const auto paths = tx::motif({rect(0, 0, 40, 20)}, p);
  int near_crest = 0;
  for (const auto& path : paths) {
    for (const Pt& q : path) {
      if (q.y < 6.85 || q.y > 7.05) continue;  // the next row dips to 7.1
      ++near_crest;
      EXPECT_LT(std::abs(std::remainder(q.x - 1.0, 4.0)), 0.3) << q.x;
      EXPECT_LE(q.y, 6.9 + 1e-6);
    }
  }
  EXPECT_GE(near_crest, 5);
}

struct MotifCase {
  const char* name;
  MotifKind kind;
  double spacing, scale, angle;
};

class MotifStitches : public testing::TestWithParam<MotifCase> {};

TEST_P(MotifStitches, WithinMinimumAndMaximumLength) {
  const auto& c = GetParam();
  Params p = motif_params(c.kind, c.spacing, c.scale);
  p.angle = c.angle;
  p.stitch_len = 11.0;  // joins up to 13.2 mm apart: the 12 mm limit splits them
  const geom::RingSet area = {rect(0, 0, 60, 40), rect(20, 10, 40, 30)};
  const auto paths = tx::motif(area, p);
  ASSERT_FALSE(paths.empty());
  EXPECT_LE(longest_stitch(paths), 12.0 + 1e-9);
  for (const auto& path : paths) {
    ASSERT_GE(path.size(), 2u);
    // Only the stitch into a path's last point may be shorter than the minimum.
    for (std::size_t i = 1; i + 1 < path.size(); ++i) EXPECT_GE(path[i].dist(path[i - 1]), 0.3 - 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Textures, MotifStitches,
                         testing::Values(MotifCase{"Wave", MotifKind::Wave, 3.0, 4.0, 0.0},
                                         MotifCase{"Zigzag", MotifKind::Zigzag, 3.0, 8.0, 30.0},
                                         MotifCase{"Diamond", MotifKind::Diamond, 2.0, 5.0, 45.0},
                                         MotifCase{"Scallop", MotifKind::Scallop, 4.0, 6.0, 90.0}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// ---- stipple --------------------------------------------------------------

Params stipple_params(double spacing, std::uint64_t seed) {
  Params p = with(spacing, 2.0);
  p.seed = seed;
  return p;
}

TEST(Stipple, SeedDecidesTheMeander) {
  const geom::RingSet area = {rect(0, 0, 30, 30)};
  const auto a = tx::stipple(area, stipple_params(1.0, 7));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(tx::stipple(area, stipple_params(1.0, 7)), a);
  EXPECT_NE(tx::stipple(area, stipple_params(1.0, 8)), a);
  const auto zero = tx::stipple(area, stipple_params(1.0, 0));
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_GT(zero[0].size(), 100u);
}

TEST(Stipple, OneClosedLinePerSeparateGroup) {
  const auto paths = tx::stipple({rect(0, 0, 10, 10), rect(20, 0, 30, 10)}, stipple_params(1.0, 1));
  ASSERT_EQ(paths.size(), 2u);
  for (const auto& p : paths) EXPECT_EQ(p.front(), p.back());
}

TEST(Stipple, SingleCellIsOneSmallLoop) {
  // Shrunk by 0.5 the area is a 0.2 mm square: one cell, whose square of side
  // 1 (0.1 … 1.1) is rounded by the corner cutting.
  Params p = stipple_params(1.0, 1);
  p.stitch_len = 0.3;
  const auto paths = tx::stipple({rect(0, 0, 1.2, 1.2)}, p);
  ASSERT_EQ(paths.size(), 1u);
  const auto box = geom::BBox::of(paths[0]);
  EXPECT_GT(box.width(), 0.9);
  EXPECT_GE(box.min_x, 0.1 - 1e-9);
  EXPECT_LE(box.max_y, 1.1 + 1e-9);
  EXPECT_FALSE(any_point_near(paths, {0.1, 0.1}, 0.15));  // corners cut
  EXPECT_EQ(paths[0].front(), paths[0].back());
}

TEST(Stipple, NeverCrossesItself) {
  const auto paths = tx::stipple({rect(0, 0, 20, 20), rect(6, 6, 12, 12)}, stipple_params(1.0, 3));
  ASSERT_EQ(paths.size(), 1u);
  const auto& p = paths[0];
  const auto crosses = [](Pt a, Pt b, Pt c, Pt d) {
    const double d1 = (b - a).cross(c - a), d2 = (b - a).cross(d - a);
    const double d3 = (d - c).cross(a - c), d4 = (d - c).cross(b - c);
    return d1 * d2 < -1e-12 && d3 * d4 < -1e-12;
  };
  for (std::size_t i = 1; i < p.size(); ++i) {
    for (std::size_t j = i + 2; j < p.size(); ++j) {
      ASSERT_FALSE(crosses(p[i - 1], p[i], p[j - 1], p[j])) << i << " " << j;
    }
  }
}

TEST(Stipple, SmallLoopSizesActAsTheSmallest) {
  const geom::RingSet area = {rect(0, 0, 8, 8)};
  EXPECT_EQ(tx::stipple(area, stipple_params(0.2, 5)), tx::stipple(area, stipple_params(0.5, 5)));
  EXPECT_EQ(tx::stipple(area, stipple_params(kNaN, 5)), tx::stipple(area, stipple_params(0.5, 5)));
}

TEST(Stipple, GridIsCappedAtItsCellLimit) {
  // 700 × 700 cells of 1 mm is over the limit: nothing; 500 × 700 is under.
  EXPECT_TRUE(tx::stipple({rect(0, 0, 700.5, 700.5)}, stipple_params(0.5, 1)).empty());
  EXPECT_FALSE(tx::stipple({rect(0, 0, 500.5, 700.5)}, stipple_params(0.5, 1)).empty());
  EXPECT_TRUE(tx::stipple({rect(-1e300, -1e300, 1e300, 1e300)}, stipple_params(0.5, 1)).empty());
}

// ---- as area blocks ------------------------------------------------------

class TextureBlocks : public testing::TestWithParam<design::params::Style> {};

TEST_P(TextureBlocks, ReversibleTopBlocksTurnedToTheirNeighbours) {
  const auto style = GetParam();
  Params p = Params::for_style(style);
  p.underlay.clear();
  p.overlap = 0.5;
  // Two squares: every texture sews at least one path in each.
  const geom::RingSet area = {rect(0, 0, 20, 20), rect(30, 0, 50, 20)};
  const auto blocks = stitch::area_blocks(area, style, p, std::nullopt);
  ASSERT_GE(blocks.size(), 2u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto& b = blocks[i];
    EXPECT_EQ(b.stage, stitch::Stage::Top);
    EXPECT_TRUE(b.reversible);
    EXPECT_FALSE(b.closed);
    EXPECT_FALSE(b.walk_alt.has_value());
    EXPECT_GE(b.points.size(), 2u);
    // The overlap grows the area by half a millimetre.
    for (const Pt& q : b.points) EXPECT_GE(q.x, -0.5 - 1e-6);
    if (i == 0) continue;
    const Pt from = blocks[i - 1].points.back();
    EXPECT_LE(b.points.front().dist(from), b.points.back().dist(from)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Textures, TextureBlocks,
                         testing::Values(design::params::Style::Contour, design::params::Style::Guided,
                                         design::params::Style::Motif, design::params::Style::Stipple),
                         [](const auto& tp) {
                           switch (tp.param) {
                             case design::params::Style::Contour: return std::string("Contour");
                             case design::params::Style::Guided: return std::string("Guided");
                             case design::params::Style::Motif: return std::string("Motif");
                             default: return std::string("Stipple");
                           }
                         });

TEST(TextureBlocks, GuideCurveIsFollowed) {
  const geom::RingSet area = {rect(0, 0, 30, 20)};
  Params p = Params::for_style(design::params::Style::Guided);
  p.underlay.clear();
  const design::geometry::Nodes straight = design::geometry::corners({{0, 10}, {30, 10}});
  const auto with_guide = stitch::area_blocks(area, design::params::Style::Guided, p, straight);
  const auto arch = stitch::area_blocks(area, design::params::Style::Guided, p, std::nullopt);
  ASSERT_FALSE(with_guide.empty());
  // Rows parallel to a horizontal guide: each row's points share one y.
  std::set<long> ys;
  for (const auto& b : with_guide) {
    for (const Pt& q : b.points) ys.insert(std::lround(q.y * 100));
  }
  EXPECT_LE(ys.size(), 50u);
  EXPECT_NE(with_guide.front().points, arch.front().points);
}

}  // namespace
