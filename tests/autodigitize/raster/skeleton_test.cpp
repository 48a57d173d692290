/*
 * Follows a mask on its way to a graph: thinning to narrow traces, removing right-angle corner
 * pixels, reading off nodes and edges, and pruning short spurs. The stages are tested apart on
 * drawn pictures, and the last test chains the later ones. Edges name their nodes by index and
 * carry their pixel path with both end pixels, so pruning removes or joins edges but leaves the
 * node list alone. Lengths are measured along the path, with a diagonal step counting √2.
 */
#include "autodigitize/raster/skeleton.hpp"

#include <gtest/gtest.h>

#include "support/masks.hpp"

namespace {

using namespace autodigitize::raster;
using testing_masks::draw;
using testing_masks::picture;

// Reads the rows exactly as drawn, with no thinning or tidying first, so a test sees the graph of
// the raw picture.
Skeleton graph_of(const std::vector<std::string>& rows) { return skeleton_graph(draw(rows)); }

TEST(Thin, BarThreePixelsHighKeepsSevenMiddlePixels) {
  const Mask bar = draw({
      "............",
      ".##########.",
      ".##########.",
      ".##########.",
      "............",
  });
  // Ten columns shrink to seven unevenly: one pixel goes on the left and two on the right.
  EXPECT_EQ(picture(thin(bar)), (std::vector<std::string>{
                                    "............",
                                    "............",
                                    "..#######...",
                                    "............",
                                    "............",
                                }));
  // Against the grid edge the result is the same.
  const Mask edge = draw({"##########", "##########", "##########"});
  EXPECT_EQ(picture(thin(edge)), (std::vector<std::string>{"..........", ".#######..", ".........."}));
}

TEST(Thin, SmallBlockVanishesAndThinLinesStay) {
  // A 2 × 2 block leaves no pixel at all, so a shape that has pixels can still have an empty
  // skeleton.
  EXPECT_EQ(testing_masks::count_set(thin(draw({"....", ".##.", ".##.", "...."}))), 0u);
  const Mask line = draw({"......", ".####.", "......"});
  EXPECT_EQ(thin(line), line);
  EXPECT_TRUE(thin(Mask{}).data.empty());
}

TEST(Thin, ThickDiscLeavesOneConnectedPixelTrace) {
  const Mask d = testing_masks::disc(41, 20.5, 20.5, 15.0);
  const Mask t = thin(d);
  const std::size_t n = testing_masks::count_set(t);
  // The disc covers about π × 15² ≈ 707 pixels. Just where its trace ends up is left open, and
  // only the size is bounded, from 1 to 9 pixels.
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, 10u);
}

TEST(Tidy, RemovesRightAngleCornersButKeepsStraightRuns) {
  Mask corner = draw({"...", ".##", ".#."});
  tidy_skeleton(corner);
  // The pixels right of and below the corner touch diagonally, so the trace stays connected
  // without it. In the straight run below, the middle pixel's neighbours do not touch, and
  // removing it would cut the line.
  EXPECT_FALSE(corner.at(1, 1));
  Mask straight = draw({"...", "###", "..."});
  tidy_skeleton(straight);
  EXPECT_EQ(straight, draw({"...", "###", "..."}));
}

TEST(Tidy, StairStepBecomesADiagonalReadAsOneEdge) {
  // Set pixels (0,1) (1,1) (1,2) (1,3) (2,3).
  const std::vector<std::string> rows = {"...", "##.", ".#.", ".##", "..."};
  const Skeleton untidied = graph_of(rows);
  ASSERT_FALSE(untidied.nodes.empty());
  EXPECT_NE(std::find(untidied.nodes.begin(), untidied.nodes.end(), PixelPos{1, 2}), untidied.nodes.end())
      << "untidied, the middle pixel has four neighbours and is a junction";

  Mask m = draw(rows);
  tidy_skeleton(m);
  // The corners (1, 1) and (1, 3) go, which leaves the middle pixel with two neighbours, so it is
  // no longer a junction.
  EXPECT_EQ(picture(m), (std::vector<std::string>{"...", "#..", ".#.", "..#", "..."}));
  const Skeleton s = skeleton_graph(m);
  ASSERT_EQ(s.nodes.size(), 2u);
  ASSERT_EQ(s.edges.size(), 1u);
  EXPECT_EQ(s.edges[0].pixels, (std::vector<PixelPos>{{0, 1}, {1, 2}, {2, 3}}));
}

TEST(SkeletonGraph, EmptyAndSinglePixel) {
  const Skeleton none = graph_of({"...", "..."});
  EXPECT_TRUE(none.nodes.empty());
  EXPECT_TRUE(none.edges.empty());
  const Skeleton one = graph_of({"...", ".#.", "..."});
  // An isolated pixel still becomes a node, so it is not lost even though no edge leads to it.
  EXPECT_EQ(one.nodes, (std::vector<PixelPos>{{1, 1}}));
  EXPECT_TRUE(one.edges.empty());
}

TEST(SkeletonGraph, StraightLineIsOneEdgeFromTheFirstEnd) {
  const Skeleton s = graph_of({".....", ".###.", "....."});
  EXPECT_EQ(s.nodes, (std::vector<PixelPos>{{1, 1}, {3, 1}}));
  ASSERT_EQ(s.edges.size(), 1u);
  EXPECT_EQ(s.edges[0].from, 0u);
  EXPECT_EQ(s.edges[0].to, 1u);
  EXPECT_EQ(s.edges[0].pixels, (std::vector<PixelPos>{{1, 1}, {2, 1}, {3, 1}}));
}

TEST(SkeletonGraph, ClosedLoopIsOneLoopEdgeAtItsFirstPixel) {
  const Skeleton s = graph_of({
      ".......",
      "..###..",
      ".#...#.",
      ".#...#.",
      "..###..",
      ".......",
  });
  ASSERT_EQ(s.nodes.size(), 1u);
  // A loop has neither ends nor junctions to start from, so its first pixel in row-major order is
  // made the node.
  EXPECT_EQ(s.nodes[0], (PixelPos{2, 1}));
  ASSERT_EQ(s.edges.size(), 1u);
  EXPECT_EQ(s.edges[0].from, 0u);
  EXPECT_EQ(s.edges[0].to, 0u);
  EXPECT_EQ(s.edges[0].pixels.front(), (PixelPos{2, 1}));
  EXPECT_EQ(s.edges[0].pixels.back(), (PixelPos{2, 1}));
  // The loop has ten pixels, and the first is repeated at the end to close it.
  EXPECT_EQ(s.edges[0].pixels.size(), 11u);
}

TEST(SkeletonGraph, PlusCrossHasOneJunctionAndFourEdges) {
  const Skeleton s = graph_of({
      ".......",
      "...#...",
      "...#...",
      ".#####.",
      "...#...",
      "...#...",
      ".......",
  });
  ASSERT_EQ(s.edges.size(), 4u);
  ASSERT_EQ(s.nodes.size(), 5u);
  // The junction cluster (the centre and its four edge neighbours) is one node.
  std::size_t junction = 0;
  for (std::size_t n = 0; n < s.nodes.size(); ++n)
    if (degree(s, n) == 4) junction = n;
  // The node takes the position of the cluster's first pixel in row-major order, (3, 2), and not
  // of the crossing at (3, 3).
  EXPECT_EQ(s.nodes[junction], (PixelPos{3, 2}));
  for (std::size_t n = 0; n < s.nodes.size(); ++n)
    if (n != junction) {
      EXPECT_EQ(degree(s, n), 1u);
    }
}

TEST(SkeletonGraph, TouchingNodesJoinOnceByATwoPixelEdge) {
  // Two end pixels side by side: each is a node with one neighbour.
  const Skeleton s = graph_of({"....", ".##.", "...."});
  ASSERT_EQ(s.nodes.size(), 2u);
  ASSERT_EQ(s.edges.size(), 1u);
  EXPECT_EQ(s.edges[0].pixels, (std::vector<PixelPos>{{1, 1}, {2, 1}}));
}

// A junction at (20, 20) with two long arms (left, right) and a spur upwards.
Skeleton junction_with_spur(std::vector<PixelPos> spur) {
  Skeleton s;
  // The spur must not be empty and has to start at the junction. Its tip is read here, before the
  // path is moved into its edge further down.
  s.nodes = {{20, 20}, {0, 20}, {40, 20}, spur.back()};
  SkeletonEdge left{{}, 0, 1}, right{{}, 0, 2};
  // The counter is unsigned: after 0 it wraps to the largest value and the condition fails, so the
  // pixel at x = 0 is still included.
  for (std::uint32_t x = 20; x + 1 > 0 && x <= 20; --x) left.pixels.push_back({x, 20});
  for (std::uint32_t x = 20; x <= 40; ++x) right.pixels.push_back({x, 20});
  s.edges = {left, SkeletonEdge{std::move(spur), 0, 3}, right};
  return s;
}

// The strokes module's rule at a junction of inside distance 5: 1.6 × 5 + 2 = 10.
const SpurLimit STROKE_RULE = [](PixelPos) { return 1.6 * double(5.0f) + 2.0; };

TEST(Prune, SpurBelowTheLimitGoesAndTheJunctionDissolves) {
  std::vector<PixelPos> diagonal;  // 7 diagonal steps: length 9.8995
  for (std::uint32_t k = 0; k <= 7; ++k) diagonal.push_back({20 + k, 20 - k});
  const Skeleton pruned = prune(junction_with_spur(diagonal), STROKE_RULE, false);
  ASSERT_EQ(pruned.edges.size(), 1u);
  // With the spur gone only two edges meet at node 0, so they are joined into one from node 1 to
  // node 2.
  EXPECT_EQ(pruned.edges[0].from, 1u);
  EXPECT_EQ(pruned.edges[0].to, 2u);
  // Each arm has 21 pixels and both contain the junction, which is kept once: 21 + 21 - 1 = 41.
  EXPECT_EQ(pruned.edges[0].pixels.size(), 41u);
  EXPECT_EQ(pruned.nodes.size(), 4u) << "node numbers never change";
}

TEST(Prune, SpurAtTheLimitStays) {
  std::vector<PixelPos> straight;  // 10 straight steps: length 10.0
  for (std::uint32_t k = 0; k <= 10; ++k) straight.push_back({20, 20 - k});
  const Skeleton s = junction_with_spur(straight);
  // Only spurs strictly shorter than the limit go: a length of 10.0 is not below 10, and the
  // skeleton comes back unchanged.
  EXPECT_EQ(prune(s, STROKE_RULE, false), s);
  EXPECT_EQ(prune(Skeleton{}, STROKE_RULE, true), Skeleton{});
}

TEST(Prune, AllShortSpursLeaveTheLongestAndTheJunctionBecomesAnEnd) {
  Skeleton s;
  s.nodes = {{10, 10}, {10, 6}, {13, 10}, {5, 10}};
  // Builds a path of steps + 1 pixels from (dx, dy), moving by (sx, sy) each time. The sum is made
  // in signed integers because a step may be negative.
  auto arm = [](std::uint32_t dx, std::uint32_t dy, int steps, int sx, int sy) {
    std::vector<PixelPos> px;
    for (int k = 0; k <= steps; ++k)
      px.push_back({static_cast<std::uint32_t>(int(dx) + sx * k), static_cast<std::uint32_t>(int(dy) + sy * k)});
    return px;
  };
  // The arms are 4, 3 and 5 long, all below the limit of 10, so pruning by length alone would
  // leave nothing.
  s.edges = {SkeletonEdge{arm(10, 10, 4, 0, -1), 0, 1}, SkeletonEdge{arm(10, 10, 3, 1, 0), 0, 2},
             SkeletonEdge{arm(10, 10, 5, -1, 0), 0, 3}};
  const Skeleton one = prune(s, STROKE_RULE, false);
  EXPECT_EQ(one.edges.size(), 1u) << "one spur removed, then the two left are joined";

  const Skeleton all = prune(s, STROKE_RULE, true);
  ASSERT_EQ(all.edges.size(), 1u);
  EXPECT_EQ(all.edges[0].to, 3u) << "the longest spur survives";
  EXPECT_EQ(degree(all, 0), 1u);
}

TEST(Prune, FullChainFromThinnedCross) {
  Mask m = draw({
      "...............",
      ".......#.......",
      ".......#.......",
      ".......#.......",
      ".......#.......",
      ".......#.......",
      ".......#.......",
      ".#############.",
      "...............",
  });
  // The picture is already one pixel wide, so it can be tidied without being thinned first.
  tidy_skeleton(m);
  const Skeleton s = prune(skeleton_graph(m), [](PixelPos) { return 7.0; }, false);
  // The arms of 6 pixels are spurs below 7; the first one in edge order goes, the rest join.
  EXPECT_EQ(s.edges.size(), 1u);
}

}  // namespace
