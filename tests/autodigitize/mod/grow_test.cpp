#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "autodigitize/mod/regions.hpp"
#include "support/masks.hpp"

namespace {

using namespace autodigitize;
using design::geometry::Node;
using design::geometry::Nodes;
using geom::Pt;
using testing_masks::draw;
using testing_masks::picture;

raster::Mask all(std::size_t w, std::size_t h, bool v) { return raster::Mask::sized(w, h, v); }

TEST(GrowInto, LeavesAMaskWithoutPixelsAndAMaskWithNothingGrowableAsTheyAre) {
  const auto empty = all(5, 5, false);
  EXPECT_EQ(grow_into(empty, all(5, 5, true), 3.0f), empty);
  const auto dot = draw({".....", "..#..", "....."});
  EXPECT_EQ(grow_into(dot, all(5, 3, false), 3.0f), dot);
}

TEST(GrowInto, ReachOneTakesTheAxesOnlyAndReachTwoTheDiagonals) {
  const auto dot = draw({".......", ".......", ".......", "...#...", ".......", ".......", "......."});
  const auto free = all(7, 7, true);
  EXPECT_EQ(picture(grow_into(dot, free, 1.0f)),
            (std::vector<std::string>{".......", ".......", "...#...", "..###..", "...#...", ".......", "......."}));
  EXPECT_EQ(picture(grow_into(dot, free, 2.0f)),
            (std::vector<std::string>{".......", "...#...", "..###..", ".#####.", "..###..", "...#...", "......."}));
}

TEST(GrowInto, PassesOnlyThroughGrowablePixels) {
  // A wall of forbidden pixels: growth does not go round it within the reach.
  const auto mask = draw({"#......", "#......", "#......"});
  const auto growable = draw({"##.####", "##.####", "#######"});
  EXPECT_EQ(picture(grow_into(mask, growable, 3.0f)),
            (std::vector<std::string>{"##.....", "##.....", "####..."}));
}

TEST(CloseGaps, FillsANotchTowardsLaterWorkOnly) {
  // A one-pixel notch between two arms of the grown fill: closed where
  // growable, left open where the pixel belongs to earlier work.
  const auto notch = draw({"#####", "##.##", "#####"});
  auto grown = notch;
  close_gaps(grown, all(5, 3, true), 1.0f);
  EXPECT_EQ(testing_masks::count_set(grown), 15u);
  grown = notch;
  close_gaps(grown, all(5, 3, false), 1.0f);
  EXPECT_EQ(grown, notch);
}

TEST(Pieces, SplitsAtCornerContactsInFirstPixelOrder) {
  EXPECT_TRUE(pieces(all(4, 4, false)).empty());
  const auto two = pieces(draw({"#.", ".#"}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(picture(two[0]), (std::vector<std::string>{"#.", ".."}));
  EXPECT_EQ(picture(two[1]), (std::vector<std::string>{"..", ".#"}));
}

TEST(TracePieces, TracesEveryPieceAndDropsTinyOnes) {
  const auto m = draw({"##########..........", "##########..........", "##########..........",
                       "##########.......##.", "##########.......##.", "##########.........."});
  trace::TraceOpts opts;
  const auto rings = trace_pieces(m, {{0, 0}, 0.5}, opts);
  EXPECT_EQ(rings.size(), 2u);  // at 0.5 mm a pixel the small square (1 mm²) is a piece of its own
  EXPECT_EQ(trace_pieces(m, {{0, 0}, 0.1}, opts).size(), 1u);  // at 0.1 mm (0.04 mm²) it is dropped
}

// A 30° spike pointing right, its tip at (10, 10).
Nodes spike() {
  const double half = std::tan(15.0 * std::numbers::pi / 180.0) * 8.0;
  return {Node::corner({10, 10}), Node::corner({2, 10 + half}), Node::corner({2, 10 - half})};
}

TEST(HoldBack, MovesASpikeOverEarlierWorkOnly) {
  constexpr double PULL = 0.25;
  constexpr double DISTANCE = PULL + HOLD_BACK_EXTRA;
  // Owners on a 12 × 20 grid of 1 mm pixels; the pixel past the tip is (10, 10).
  struct Case {
    const char* what;
    std::uint32_t owner_past_tip;
    std::size_t grid_w;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"earlier entry", 1, 12, true},
      {"later entry", 5, 12, false},
      {"no entry", raster::NO_COMPONENT, 12, false},
      {"outside the grid", 1, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto owners = raster::Ids::sized(c.grid_w, 20, raster::NO_COMPONENT);
    if (c.grid_w > 10) owners.set(10, 10, c.owner_past_tip);
    const Geometry g{c.grid_w, 20, {0, 0}, 1.0};
    std::vector<Nodes> rings = {spike()};
    hold_back_points(rings, DISTANCE, sewn_before(owners, g, 3));
    const Pt tip = rings[0][0].p;
    if (c.moved) {
      EXPECT_NEAR(tip.x, 10.0 - DISTANCE, 1e-12);
      EXPECT_NEAR(tip.y, 10.0, 1e-12);
    } else {
      EXPECT_EQ(tip, (Pt{10, 10}));
    }
    EXPECT_EQ(rings[0][1].p, spike()[1].p);  // the base corners are wide: never moved
  }
}

TEST(HoldBack, LeavesRightAnglesConcaveCornersAndUnmatchedAnchors) {
  const auto everywhere = [](Pt) { return true; };
  // A square: every corner is 90°.
  std::vector<Nodes> square = {{Node::corner({0, 0}), Node::corner({4, 0}), Node::corner({4, 4}), Node::corner({0, 4})}};
  const auto before = square;
  hold_back_points(square, 0.4, everywhere);
  EXPECT_EQ(square, before);
  // A notch cut into a block: its tip is a sharp concave corner.
  std::vector<Nodes> notch = {{Node::corner({0, 0}), Node::corner({10, 0}), Node::corner({10, 10}),
                               Node::corner({6, 10}), Node::corner({5, 2}), Node::corner({4, 10}),
                               Node::corner({0, 10})}};
  const auto notch_before = notch;
  hold_back_points(notch, 0.4, everywhere);
  EXPECT_EQ(notch, notch_before);
  // An anchor that is not a number matches no flattened point.
  std::vector<Nodes> odd = {spike()};
  odd[0][0].p = {std::numeric_limits<double>::quiet_NaN(), 10};
  hold_back_points(odd, 0.4, everywhere);
  EXPECT_TRUE(std::isnan(odd[0][0].p.x));
}

TEST(HoldBack, MovesHandlesWithTheirAnchorAndSkipsSmoothNodes) {
  const auto everywhere = [](Pt) { return true; };
  std::vector<Nodes> rings = {spike()};
  rings[0][0].h_in = Pt{-0.5, -0.134};  // back along the incoming side
  hold_back_points(rings, 0.4, everywhere);
  EXPECT_NEAR(rings[0][0].p.x, 9.6, 1e-9);
  EXPECT_EQ(rings[0][0].h_in, (Pt{-0.5, -0.134}));
  std::vector<Nodes> smooth = {spike()};
  smooth[0][0].kind = design::geometry::NodeKind::Smooth;
  const auto smooth_before = smooth;
  hold_back_points(smooth, 0.4, everywhere);
  EXPECT_EQ(smooth[0][0].p, smooth_before[0][0].p);
}

}  // namespace
