/*
 * Checks how runs of points become cubic segments and then nodes. The tests of fit_polyline_reach
 * go from raw points to nodes, while fit_cubic and beziers_to_nodes are called directly with
 * inputs whose result can be worked out by hand. Handles are optional offsets from their node's
 * point, and a straight side leaves them absent. The tests share no state, so they can run in any
 * order.
 */
#include "autodigitize/trace/fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace autodigitize::trace;
using design::geometry::NodeKind;
using design::geometry::Nodes;
using geom::Pt;

// The size ASSERT leaves this helper but not the calling test; it keeps the loop from indexing
// past a shorter node list.
void expect_plain_corners(const Nodes& nodes, const std::vector<Pt>& at) {
  ASSERT_EQ(nodes.size(), at.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    EXPECT_EQ(nodes[i].kind, NodeKind::Corner) << i;
    EXPECT_NEAR(nodes[i].p.x, at[i].x, 1e-9) << i;
    EXPECT_NEAR(nodes[i].p.y, at[i].y, 1e-9) << i;
    EXPECT_FALSE(nodes[i].h_in.has_value()) << i;
    EXPECT_FALSE(nodes[i].h_out.has_value()) << i;
  }
}

TEST(FitPolyline, DegenerateInputsBecomeCornerNodes) {
  expect_plain_corners(fit_polyline_reach({{1, 2}}, false, 0.1, 60, 0.5), {{1, 2}});
  expect_plain_corners(fit_polyline_reach({{1, 2}, {3, 2}}, true, 0.1, 60, 0.5), {{1, 2}, {3, 2}});
  // Repeated points are cleaned away first.
  expect_plain_corners(fit_polyline_reach({{1, 2}, {1, 2}, {4, 6}}, false, 0.1, 60, 0.5), {{1, 2}, {4, 6}});
  EXPECT_TRUE(fit_polyline_reach({}, false, 0.1, 60, 0.5).empty());
}

TEST(FitPolyline, SquareOfFourCornersStaysFourPlainCorners) {
  // Reach 1, sides 10 ≥ 5 reaches; closing duplicate dropped.
  const std::vector<Pt> sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  expect_plain_corners(fit_polyline_reach(sq, true, 0.05, 80, 1.0), {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
}

std::vector<Pt> circle(double r, std::size_t n, Pt c = {}) {
  std::vector<Pt> pts;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * double(i) / double(n);
    pts.push_back(c + Pt{r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

TEST(FitPolyline, DenseCircleIsFourSmoothSpans) {
  const Nodes nodes = fit_polyline_reach(circle(10.0, 400), true, 0.01, 60, 1.0);
  ASSERT_GE(nodes.size(), 4u);
  for (const auto& n : nodes) {
    EXPECT_EQ(n.kind, NodeKind::Smooth);
    ASSERT_TRUE(n.h_in && n.h_out);
    EXPECT_NEAR(n.p.len(), 10.0, 1e-6);
  }
  const geom::Polyline flat = design::geometry::flatten(nodes, true);
  // The fit may stray 0.01 from the samples; 0.02 leaves room for the flattening error on top of
  // that.
  for (const Pt& p : flat) EXPECT_NEAR(p.len(), 10.0, 0.02);
}

TEST(FitPolyline, RoundedCornerIsRebuiltAtTheMeetingOfItsSides) {
  // An L-turn whose corner was cut off by a small chamfer, densely sampled.
  std::vector<Pt> pts;
  // The sides lie on y = 0 and x = 10 and meet at (10, 0), which is not a sample: the nearest ones
  // are about 0.27 away. A node there must come from extending the sides.
  for (double x = 0; x <= 9.5; x += 0.1) pts.push_back({x, 0});
  pts.push_back({9.75, 0.1});
  pts.push_back({9.9, 0.25});
  for (double y = 0.5; y <= 10.0; y += 0.1) pts.push_back({10, y});
  const Nodes nodes = fit_polyline_reach(pts, false, 0.02, 60, 1.0);
  bool found = false;
  for (const auto& n : nodes) {
    if (n.p.dist({10, 0}) < 1e-6) found = n.kind == NodeKind::Corner;
  }
  EXPECT_TRUE(found) << "a corner node at the sides' intersection";
}

TEST(FitPolyline, OpenTwoPointLineIsTwoPlainCorners) {
  expect_plain_corners(fit_polyline_reach({{0, 0}, {5, 5}}, false, 0.1, 60, 0.5), {{0, 0}, {5, 5}});
}

TEST(FitCubic, SpanThatNeverFitsStopsSplittingAtDepth25) {
  std::vector<Pt> zigzag;
  for (int i = 0; i < 200; ++i) zigzag.push_back({double(i), i % 2 ? 1.0 : -1.0});
  // A negative tolerance is never met, so only the depth limit ends the splitting.
  auto count = [&](int depth) {
    std::vector<Segment> segs;
    // Both tangents point into the span, so the one at the end is -x although the points run
    // towards +x.
    fit_cubic(zigzag, {1, 0}, {-1, 0}, -1.0, depth, segs);
    return segs.size();
  };
  EXPECT_EQ(count(25), 1u) << "beyond depth 24 the span is accepted as it is";
  EXPECT_EQ(count(24), 2u) << "at depth 24 it is split once more";
  // Single edges throughout would be 199 segments; fewer means some branch hit the limit.
  EXPECT_LT(count(0), 199u);
}

TEST(FitCubic, CircleArcFitsWithinTolerance) {
  std::vector<Pt> arc;
  for (int i = 0; i <= 50; ++i) {
    const double a = std::numbers::pi / 2 * i / 50.0;
    arc.push_back({std::cos(a) * 5, std::sin(a) * 5});
  }
  std::vector<Segment> segs;
  // One cubic can follow a quarter circle to about 0.027% of the radius, some 0.0014 at radius 5,
  // so a tolerance of 0.01 needs no split.
  fit_cubic(arc, tangent_at(arc, SpanEnd::Start), tangent_at(arc, SpanEnd::End), 0.01, 0, segs);
  EXPECT_EQ(segs.size(), 1u);
}

TEST(BeziersToNodes, StraightSegmentsHaveNoHandlesAndClosedRingsDropTheDuplicate) {
  const std::vector<Segment> segs = {
      {Pt{0, 0}, Pt{1, 0}, Pt{2, 0}, Pt{3, 0}},
      {Pt{3, 0}, Pt{3, 1}, Pt{0, 1}, Pt{0, 0}},
  };
  const Nodes open = beziers_to_nodes(segs, false);
  ASSERT_EQ(open.size(), 3u);
  EXPECT_FALSE(open[0].h_out.has_value());
  // The handle is relative: control point (3, 1) minus node (3, 0) gives (0, 1).
  EXPECT_EQ(open[1].h_out, (Pt{0, 1}));
  const Nodes closed = beziers_to_nodes(segs, true);
  ASSERT_EQ(closed.size(), 2u);
  // The last segment ends on the first node, so its incoming control (0, 1) becomes that node's
  // h_in instead of making a third node.
  EXPECT_EQ(closed[0].h_in, (Pt{0, 1}));
  EXPECT_TRUE(beziers_to_nodes({}, true).empty());
}

}  // namespace
