/*
 * Tests how an area becomes blocks: the routing of gaps between sections, the removal of slivers,
 * the choice of whether travel can hide under the rows, blends sewn whole or in two shares, and
 * the underlay layers. The routing and sliver helpers are fed hand-made blocks whose distances can
 * be read off the coordinates. The tests of stitch::area_blocks run the whole path on simple
 * rectangles and check block order, stage, thread and extent. Several expectations compare two
 * calls with each other, or with the fill functions, instead of fixed points.
 */
#include "stitch/area.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "polyops/polyops.hpp"
#include "stitch/fill.hpp"
#include "stitch/underlay.hpp"

namespace {

using design::params::Params;
using design::params::Style;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;
using geom::Pt;
using stitch::Block;
using stitch::Stage;

// Takes two opposite corners and returns an open ring, with the first corner not repeated.
geom::Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// All other fields keep their defaults; the sliver tests below rely on the default stage being
// Top.
Block at(std::vector<Pt> pts) {
  Block b;
  b.points = std::move(pts);
  return b;
}

// Blocks whose gaps are given lengths: each block one point on the x axis.
std::vector<Block> gaps(const std::vector<double>& lengths) {
  // There is one more block than there are lengths, since the first sits at x = 0. Lengths 5, 1
  // and 0.5 put the blocks at 0, 5, 6 and 6.5.
  std::vector<Block> out{at({{0, 0}})};
  double x = 0;
  for (double g : lengths) {
    x += g;
    out.push_back(at({{x, 0}}));
  }
  return out;
}

TEST(RouteGaps, CostsAndPaths) {
  const auto none = [](std::size_t, Pt, Pt) { return std::optional<std::vector<Pt>>{}; };
  const auto straight = [](std::size_t, Pt a, Pt b) { return std::optional<std::vector<Pt>>{{a, b}}; };
  const auto single = [](std::size_t, Pt a, Pt) { return std::optional<std::vector<Pt>>{{a}}; };

  auto b = gaps({5.0, 1.0, 0.5});
  // The failed route alone makes up the 40; the gaps of 1 and 0.5 mm add nothing to the cost.
  EXPECT_DOUBLE_EQ(stitch::area::route_gaps(b, none), 40.0);  // only the 5 mm gap is routed, and fails
  for (const auto& x : b) EXPECT_FALSE(x.walk_in);

  b = gaps({12.0, 1.0});
  // A routed gap costs the length of its path, here 12, and the 1 mm gap is again free.
  EXPECT_DOUBLE_EQ(stitch::area::route_gaps(b, straight), 12.0);
  ASSERT_TRUE(b[1].walk_in);
  EXPECT_EQ(*b[1].walk_in, (std::vector<Pt>{{0, 0}, {12, 0}}));
  EXPECT_FALSE(b[2].walk_in);  // a gap of exactly 1.0 mm gets no path

  b = gaps({3.0});
  // A path of one point has no length and so costs 0, but it still counts as found and is stored.
  EXPECT_DOUBLE_EQ(stitch::area::route_gaps(b, single), 0.0);
  EXPECT_TRUE(b[1].walk_in);
}

TEST(RouteGaps, CheaperLaterOrderWins) {
  EXPECT_EQ(stitch::area::cheapest({40.0, 12.0}), 1u);
  // A later order has to win by more than rounding noise: 1e-10 cheaper counts as a tie, and ties
  // keep the earlier order.
  EXPECT_EQ(stitch::area::cheapest({12.0, 12.0 - 1e-10}), 0u);
  EXPECT_EQ(stitch::area::cheapest({0.0}), 0u);
}

// A routed section block: its points, and the travel into it.
Block section(std::vector<Pt> pts, std::optional<std::vector<Pt>> walk_in = {}) {
  Block b = at(std::move(pts));
  b.walk_in = std::move(walk_in);
  // An empty ring is not the same as no ring: the optional is set, as it is on the sections that
  // area_blocks returns.
  b.walk_alt = geom::Ring{};
  return b;
}

TEST(DropSlivers, ASliverBetweenSectionsBecomesPartOfTheTravel) {
  // Sections 0 and 2 with a 0.4 mm sliver between them, reached by travel.
  std::vector<Block> b{section({{0, 0}, {5, 0}}), section({{6, 0}, {6.4, 0}}, std::vector<Pt>{{5, 0}, {6, 0}}),
                       section({{9, 0}, {9, 5}}, std::vector<Pt>{{6.4, 0}, {8, 1}, {9, 0}})};
  stitch::area::drop_slivers(b);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].points.front(), (Pt{9, 0}));
  ASSERT_TRUE(b[1].walk_in);
  // The new travel joins the way into the sliver, the sliver's own points and the way out of it.
  // The shared points (6, 0) and (6.4, 0) appear once each, so no stitch of zero length arises.
  EXPECT_EQ(*b[1].walk_in, (std::vector<Pt>{{5, 0}, {6, 0}, {6.4, 0}, {8, 1}, {9, 0}}));

  // Without a hidden way into the sliver, the next section keeps no travel.
  b = {section({{0, 0}, {5, 0}}), section({{16, 0}, {16.4, 0}}),
       section({{19, 0}, {19, 5}}, std::vector<Pt>{{16.4, 0}, {19, 0}})};
  stitch::area::drop_slivers(b);
  ASSERT_EQ(b.size(), 2u);
  // The stored travel began at x = 16.4, inside the dropped sliver. The thread is still at (5, 0),
  // from where no hidden way leads there, so keeping the path would expose an 11 mm stretch.
  EXPECT_FALSE(b[1].walk_in);
}

TEST(DropSlivers, KeptWhenNothingLongerOfItsStageIsLeftOrItCarriesAnInstruction) {
  std::vector<Block> b{at({{0, 0}, {5, 0}}), at({{0, 1}, {0.5, 1}})};
  // Moved to the underlay, the 5 mm block no longer counts as a longer block of the sliver's
  // stage.
  b[0].stage = Stage::Underlay;
  stitch::area::drop_slivers(b);
  EXPECT_EQ(b.size(), 2u);  // the only top block, however short

  // Three blocks of 0.5 mm follow a long one. Only the plain one may go, because dropping the
  // others would lose a trim or a thread change.
  std::vector<Block> c{at({{0, 0}, {5, 0}}), at({{0, 1}, {0.5, 1}}), at({{0, 2}, {0.5, 2}}), at({{0, 3}, {0.5, 3}})};
  c[2].trim = true;
  c[3].thread = 1;
  stitch::area::drop_slivers(c);
  ASSERT_EQ(c.size(), 3u);
  // After the removal the indices move down by one: the block with the trim is now at 1 and the
  // one with the thread at 2.
  EXPECT_TRUE(c[1].trim);
  EXPECT_TRUE(c[2].thread);
}

Params tatami() { return Params::for_style(Style::Tatami); }

struct DenseCase {
  const char* name;
  double spacing;
  std::optional<design::params::Gradient> gradient;
  std::optional<std::size_t> blend;
  bool dense;
};

class AreaDense : public testing::TestWithParam<DenseCase> {};

TEST_P(AreaDense, RowsCloseEnoughToHideTravel) {
  const auto& c = GetParam();
  // Plain default parameters are enough, as the table varies only the three fields set below.
  Params p;
  p.spacing = c.spacing;
  p.gradient = c.gradient;
  p.blend = c.blend;
  EXPECT_EQ(stitch::area::dense(p), c.dense);
}

// The limit lies somewhere from 0.8 up to, but not including, 0.9 mm. A gradient replaces the
// plain spacing: 0.4 to 0.8 is dense although the spacing says 2.0. With a blend thread the answer
// is yes even for a gradient that opens to 3.0.
INSTANTIATE_TEST_SUITE_P(
    Area, AreaDense,
    testing::Values(DenseCase{"Spacing1mm", 1.0, std::nullopt, std::nullopt, false},
                    DenseCase{"Spacing0_8mm", 0.8, std::nullopt, std::nullopt, true},
                    DenseCase{"NaNSpacingIsTheSmallest", std::numeric_limits<double>::quiet_NaN(), std::nullopt,
                              std::nullopt, true},
                    // The larger end of a gradient decides.
                    DenseCase{"Gradient0_4To0_9", 0.4, design::params::Gradient{0.4, 0.9}, std::nullopt, false},
                    DenseCase{"Gradient0_9To0_4", 0.4, design::params::Gradient{0.9, 0.4}, std::nullopt, false},
                    DenseCase{"Gradient0_4To0_8", 2.0, design::params::Gradient{0.4, 0.8}, std::nullopt, true},
                    DenseCase{"BlendThreadAlways", 2.0, design::params::Gradient{0.4, 3.0}, 1, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(AreaBlocks, SparseFillGetsNoTravelPaths) {
  Params p = tatami();
  // As the table above shows, 1 mm between rows is too open to hide travel.
  p.spacing = 1.0;
  // Without underlay every block belongs to the top stage, which the loop relies on.
  p.underlay.clear();
  // A ring with a hole: several sections.
  const auto blocks = stitch::area_blocks({rect(0, 0, 30, 30), rect(10, 10, 20, 20)}, Style::Tatami, p, std::nullopt);
  ASSERT_GT(blocks.size(), 1u);
  for (const auto& b : blocks) {
    // No travel is stored for rows this open, but the alternative ring is still present on each
    // block.
    EXPECT_FALSE(b.walk_in);
    EXPECT_TRUE(b.walk_alt);
    EXPECT_EQ(b.stage, Stage::Top);
  }
}

TEST(AreaBlocks, UnderlayThenTopThenBlendRows) {
  Params p = tatami();
  p.gradient = design::params::Gradient{0.4, 1.2};
  p.blend = 3;
  const auto blocks = stitch::area_blocks({rect(0, 0, 20, 20)}, Style::Tatami, p, std::nullopt);
  std::size_t i = 0;
  while (i < blocks.size() && blocks[i].stage == Stage::Underlay) ++i;
  EXPECT_GE(i, 2u);  // edge and fill underlay
  const std::size_t top = i;
  // Rows in the object's own thread leave the thread field empty, so the first block with a thread
  // marks where the blend begins.
  while (i < blocks.size() && !blocks[i].thread) {
    EXPECT_EQ(blocks[i].stage, Stage::Top);
    ++i;
  }
  ASSERT_GT(i, top);
  ASSERT_LT(i, blocks.size());
  // Only the first blend block asks for a trim; the others continue in the same thread.
  EXPECT_TRUE(blocks[i].trim);
  for (std::size_t j = i; j < blocks.size(); ++j) {
    EXPECT_EQ(blocks[j].thread, std::optional<std::size_t>(3));
    EXPECT_EQ(blocks[j].trim, j == i);
    EXPECT_FALSE(blocks[j].walk_alt);
  }
}

struct ShareCase {
  const char* name;
  geom::RingSet rings;
  double angle;
  double from, to;
};

class BlendShares : public testing::TestWithParam<ShareCase> {};

// The rows a list of blocks sews, by their height across the rows (rounded
// to a micrometre), each with how many points lie on it.
std::vector<std::pair<long, std::size_t>> rows_of(const std::vector<Block>& blocks, double angle_deg) {
  // The height of a point is its distance along the normal of the rows, (-sin a, cos a). At angle
  // 0 that is simply y, so a row at 0.4 mm gets the key 400. Rounding lets points of one row share
  // a key despite tiny errors.
  const double a = angle_deg * std::numbers::pi / 180.0;
  std::map<long, std::size_t> rows;
  for (const Block& b : blocks) {
    // Underlay has rows of its own, which would disturb the count.
    if (b.stage != Stage::Top) continue;
    for (const Pt& q : b.points) ++rows[std::lround((-q.x * std::sin(a) + q.y * std::cos(a)) * 1e3)];
  }
  // The map hands its rows out by rising height.
  return {rows.begin(), rows.end()};
}

// Gives a pass one agreed direction, starting at the end with the smaller x, or the smaller y when
// x is equal. Two passes sewn opposite ways then compare equal; a pass whose ends coincide is left
// alone.
std::vector<Pt> forwards(std::vector<Pt> pts) {
  if (pts.size() > 1 && std::pair{pts.back().x, pts.back().y} < std::pair{pts.front().x, pts.front().y})
    std::reverse(pts.begin(), pts.end());
  return pts;
}

TEST_P(BlendShares, TogetherSewTheWholeBlendsRowsOnce) {
  using design::params::BlendShare;
  const auto& c = GetParam();
  Params p = tatami();
  p.angle = c.angle;
  p.gradient = design::params::Gradient{c.from, c.to};
  p.blend = 3;
  // The blend sewn by a single object is the yardstick for both shares.
  const auto whole = stitch::area_blocks(c.rings, Style::Tatami, p, std::nullopt);
  Params first = p, second = p;
  first.share = BlendShare::First;
  second.share = BlendShare::Second;
  second.blend = 0;  // the other thread of the pair
  // The first share already brings the underlay, so the second has to give its top rows only.
  second.underlay.clear();
  const auto own = stitch::area_blocks(c.rings, Style::Tatami, first, std::nullopt);
  const auto other = stitch::area_blocks(c.rings, Style::Tatami, second, std::nullopt);

  // The first share is the whole blend up to its blend-thread rows.
  const auto split = std::find_if(whole.begin(), whole.end(), [](const Block& b) { return b.thread.has_value(); });
  // Has to stop the test here, because the ranges and indices below start from this iterator.
  ASSERT_NE(split, whole.end());
  // Underlay, order, directions and travel all have to agree, since whole blocks are compared.
  EXPECT_EQ(own, std::vector<Block>(whole.begin(), split));
  // The second share sews those rows, in its own colour, without a trim.
  ASSERT_EQ(other.size(), static_cast<std::size_t>(whole.end() - split));
  for (std::size_t i = 0; i < other.size(); ++i) {
    EXPECT_FALSE(other[i].thread);
    EXPECT_FALSE(other[i].trim);
    EXPECT_EQ(other[i].stage, Stage::Top);
    // The blocks must come in the same order, but each pass may be sewn from either end.
    EXPECT_EQ(forwards(other[i].points), forwards(split[i].points)) << "block " << i;
  }
  // Between them every row of the grid once: no row in both, none left bare.
  const auto a = rows_of(own, c.angle), b = rows_of(other, c.angle);
  std::vector<long> all;
  for (const auto& r : a) all.push_back(r.first);
  for (const auto& r : b) {
    // The keys are whole micrometres, so equal rows can be found by plain equality.
    EXPECT_FALSE(std::ranges::any_of(a, [&](const auto& q) { return q.first == r.first; }))
        << "row " << r.first << " sewn twice";
    all.push_back(r.first);
  }
  std::ranges::sort(all);
  // Guards the spacing check below, which would pass without testing anything if there were no
  // rows.
  ASSERT_GT(all.size(), 10u);
  // The two threads together fill an even grid at the denser end of the gradient. For 0.4 to 1.6
  // every neighbouring pair is 0.4 mm apart, whichever thread sews it. The tolerance of 0.002 mm
  // covers the rounding of both heights to a micrometre.
  const double fine = std::min(c.from, c.to);
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_NEAR(double(all[i] - all[i - 1]) / 1e3, fine, 2e-3) << "between rows " << all[i - 1] << " and " << all[i];
}

// The cases cover both directions of the gradient, tilted rows, a hole that splits rows into
// sections, and equal ends where the spacing never changes.
INSTANTIATE_TEST_SUITE_P(
    Area, BlendShares,
    testing::Values(ShareCase{"SquareAcross", {rect(0, 0, 20, 20)}, 0.0, 0.4, 1.6},
                    ShareCase{"TiltedLightToDense", {rect(0, 0, 30, 12)}, 35.0, 1.2, 0.35},
                    ShareCase{"RingWithHole", {rect(0, 0, 30, 30), rect(10, 10, 20, 20)}, 90.0, 0.42, 1.68},
                    ShareCase{"SteepEqualEnds", {rect(-5, 3, 18, 25)}, -60.0, 0.5, 0.5}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(AreaBlocks, NegativeOverlapAndGrowth) {
  Params p = tatami();
  p.underlay.clear();
  // A negative overlap has to give exactly the blocks of a zero overlap, rather than shrink the
  // shape.
  p.overlap = -2.0;
  const auto same = stitch::area_blocks({rect(0, 0, 20, 20)}, Style::Tatami, p, std::nullopt);
  p.overlap = 0.0;
  EXPECT_EQ(same, stitch::area_blocks({rect(0, 0, 20, 20)}, Style::Tatami, p, std::nullopt));
  p.overlap = 1.0;
  geom::BBox box;
  for (const auto& b : stitch::area_blocks({rect(0, 0, 20, 20)}, Style::Tatami, p, std::nullopt)) {
    for (const Pt& q : b.points) box.extend(q);
  }
  // The shape grows by 1 mm on each side, but only half of that is demanded, so the test doesn't
  // depend on where the outermost stitches fall.
  EXPECT_LT(box.min_x, -0.5);
  EXPECT_GT(box.max_x, 20.5);
}

TEST(AreaBlocks, BrokenNumbersNeverCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each style reads other fields, so all three get the whole set of broken values.
  for (Style s : {Style::Tatami, Style::SatinFill, Style::Applique}) {
    Params p = Params::for_style(s);
    p.spacing = nan;
    p.angle = inf;
    p.overlap = nan;
    p.pull_comp = inf;
    p.row_shift = nan;
    p.applique.tack_width = nan;
    p.applique.cover_width = inf;
    for (auto& l : p.underlay) {
      l.spacing = nan;
      l.inset = inf;
      l.angle = nan;
    }
    for (const auto& b : stitch::area_blocks({rect(0, 0, 10, 10)}, s, p, std::nullopt)) {
      // An empty result is acceptable; what is produced must have finite coordinates, and one bad
      // point ends the test.
      for (const Pt& q : b.points) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    }
  }
}

UnderlayLayer layer(UnderlayKind kind, double inset, double spacing, double angle = 0.0, double len = 2.5) {
  return UnderlayLayer{kind, inset, spacing, angle, len};
}

TEST(AreaUnderlay, InsetThatLeavesNothingSkipsOnlyThatLayer) {
  Params p = tatami();
  // The strip is 0.8 mm high, so an inset of 0.5 mm from both sides leaves nothing of the first
  // layer. The second has no inset and is still sewn.
  p.underlay = {layer(UnderlayKind::Edge, 0.5, 2.0), layer(UnderlayKind::Edge, 0.0, 2.0)};
  const auto blocks = stitch::underlay::area({rect(0, 0, 20, 0.8)}, p);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].closed);
  EXPECT_EQ(blocks[0].stage, Stage::Underlay);
  // An edge run repeats its first point at the end, unlike the open rings used as input.
  EXPECT_EQ(blocks[0].points.front(), blocks[0].points.back());
  p.underlay.clear();
  EXPECT_TRUE(stitch::underlay::area({rect(0, 0, 20, 20)}, p).empty());
}

TEST(AreaUnderlay, CentreScansAtMostOneMillimetreApart) {
  Params p = tatami();
  p.angle = 30;
  // The layer's angle is added to the object's, 30 + 15 = 45, and the spacing of 2 mm is cut to 1
  // mm. The expected walks below use those two numbers.
  p.underlay = {layer(UnderlayKind::Center, 0.0, 2.0, 15.0, 2.0)};
  const geom::RingSet l_shape = {{{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 30}, {0, 30}}};
  const auto blocks = stitch::underlay::area(l_shape, p);
  const auto walks = stitch::fill::centre_walks(l_shape, 45.0, 1.0, 2.0);
  ASSERT_EQ(blocks.size(), walks.size());
  ASSERT_FALSE(walks.empty());
  EXPECT_EQ(blocks[0].points, walks[0]);
  // A centre walk is an open line, so it can't be started at an arbitrary point as an edge run
  // can.
  EXPECT_FALSE(blocks[0].closed);
}

TEST(AreaUnderlay, LayersInOrderWithTheirOwnRows) {
  Params p = tatami();
  p.angle = 0;
  p.max_len = 3.0;
  p.underlay = {layer(UnderlayKind::Fill, 0.5, 2.0, 90.0, 3.0), layer(UnderlayKind::Zigzag, 0.5, 2.0),
                layer(UnderlayKind::Fill, 0.5, 2.0, 90.0, 3.0)};
  const geom::RingSet sq = {rect(0, 0, 20, 20)};
  const auto blocks = stitch::underlay::area(sq, p);
  // The expected rows are built on the rings already shrunk by the layer's 0.5 mm.
  const auto inset = polyops::offset(sq, -0.5);
  // Collects the lengths the layers are expected to use: the fill layer's own stitch length and
  // the object's longest stitch, both 3 mm here.
  Params rows = Params{};
  rows.stitch_len = 3.0;
  rows.max_len = 3.0;
  const auto fill = stitch::fill::tatami(inset, rows, {stitch::fill::Rows::Even{2.0}}, 90.0, 0.0);
  // The zigzag takes the object's angle of 0, as its layer adds none.
  const auto zig = stitch::fill::satin(inset, rows, {stitch::fill::Rows::Even{2.0}}, 0.0, 0.0);
  // The fill layer appears twice in the list and is sewn twice, with the zigzag between.
  ASSERT_EQ(blocks.size(), 2 * fill.size() + zig.size());
  // Every pass keeps its points, only its direction may turn.
  auto same_up_to_direction = [](std::vector<Pt> a, const std::vector<Pt>& b) {
    if (a == b) return true;
    std::reverse(a.begin(), a.end());
    return a == b;
  };
  EXPECT_TRUE(same_up_to_direction(blocks[0].points, fill[0]));
  // The zigzag's blocks start right after those of the first fill layer.
  EXPECT_TRUE(same_up_to_direction(blocks[fill.size()].points, zig[0]));
  // The zigzag's stitches cross the square and split at the object's longest stitch.
  for (std::size_t i = 1; i < zig[0].size(); ++i) EXPECT_LE(zig[0][i].dist(zig[0][i - 1]), 3.0 + 1e-9);
}

}  // namespace
