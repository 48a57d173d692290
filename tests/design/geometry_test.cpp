/*
 * Checks the curve functions of design::geometry on short node lists whose results can be worked
 * out by hand. A node holds an anchor and optional handles stored as offsets from it; g::segment
 * turns two neighbouring nodes into a Cubic, and flattening, searching and splitting are checked
 * against such cubics or against known points. g::split_segment, g::freeze_handles,
 * g::align_handles and g::reverse change their argument in place, so tests that compare shapes
 * record the curve before the call. Computed coordinates generally get a tolerance, while anchors
 * and values that must be carried over untouched are compared exactly.
 */
#include "design/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using design::geometry::Cubic;
using design::geometry::Node;
using design::geometry::NodeKind;
using design::geometry::Nodes;
using geom::Pt;
namespace g = design::geometry;

// With both handles empty, g::segment has to derive the tangents from the neighbouring anchors.
Node smooth(Pt p) { return Node{p, NodeKind::Smooth, std::nullopt, std::nullopt}; }

void expect_near(Pt got, Pt want, double tol = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

void expect_cubic_near(const Cubic& got, const Cubic& want, double tol = 1e-9) {
  expect_near(got.p0, want.p0, tol);
  expect_near(got.c1, want.c1, tol);
  expect_near(got.c2, want.c2, tol);
  expect_near(got.p3, want.p3, tol);
}

// Two corner nodes whose handles give the cubic p0, c1, c2, p3.
Nodes cubic_nodes(Pt p0, Pt c1, Pt c2, Pt p3) {
  // Handles are offsets from their own anchor, so the absolute control points are made relative
  // here. The outer handles a.h_in and b.h_out stay empty, since an open list of two nodes has no
  // segment on those sides.
  Node a = Node::corner(p0), b = Node::corner(p3);
  a.h_out = c1 - p0;
  b.h_in = c2 - p3;
  return {a, b};
}

// The direction at a smooth node is the next anchor minus the previous one, here d = (20, 10) with
// |d| = 22.36. Its length is the smaller of |d|/6 = 3.73 and a third of the chord, worked out for
// each side separately. Towards node 2 a third of the chord is 4.71, so 3.73 holds; towards node 0
// it is 3.33, which wins.
TEST(Segment, AutomaticTangentsAreCappedPerSegment) {
  const Nodes nodes{smooth({0, 0}), smooth({10, 0}), smooth({20, 10})};
  const Cubic s0 = g::segment(nodes, false, 0);
  const Cubic s1 = g::segment(nodes, false, 1);
  // End nodes of an open list have no automatic tangent.
  EXPECT_EQ(s0.c1, (Pt{0, 0}));
  EXPECT_EQ(s1.c2, (Pt{20, 10}));
  // Middle node: |d|/6 on the 14.14 mm segment, chord/3 on the 10 mm one, same direction.
  expect_near(s1.c1, {10 + 20.0 / 6, 10.0 / 6});
  // The literal is rounded to four decimals, hence the looser tolerance. The next check gets the
  // same point from the formula at the normal tolerance.
  expect_near(s0.c2, {7.0186, -1.4907}, 1e-4);
  expect_near(s0.c2, Pt{10, 0} - Pt{20, 10} * (10.0 / 3 / std::sqrt(500.0)));
  EXPECT_NEAR(s0.c2.dist({10, 0}), 10.0 / 3, 1e-12);
}

TEST(Segment, ClosedListsWrapAndStoredHandlesWin) {
  Nodes nodes{smooth({0, 0}), Node::corner({10, 0}), smooth({10, 10})};
  // The closing segment runs from node 2 back to node 0; both ends get automatic tangents.
  const Cubic s2 = g::segment(nodes, true, 2);
  EXPECT_EQ(s2.p0, (Pt{10, 10}));
  EXPECT_EQ(s2.p3, (Pt{0, 0}));
  EXPECT_NE(s2.c1, s2.p0);
  EXPECT_NE(s2.c2, s2.p3);
  // A corner node has no automatic tangent, but its stored handle is used.
  EXPECT_EQ(g::segment(nodes, true, 0).c2, (Pt{10, 0}));
  // The stored handle is relative: (10, 0) + (1, 2) gives the control point (11, 2).
  nodes[1].h_in = Pt{1, 2};
  EXPECT_EQ(g::segment(nodes, true, 0).c2, (Pt{11, 2}));
  // A stored handle on a smooth node replaces its automatic tangent.
  nodes[0].h_out = Pt{0, -3};
  EXPECT_EQ(g::segment(nodes, true, 0).c1, (Pt{0, -3}));
}

TEST(Segment, CoincidentNeighboursGiveNoTangent) {
  // prev and next anchors coincide: the direction is undefined, so the control point is the anchor.
  const Nodes nodes{smooth({0, 0}), smooth({5, 5}), smooth({0, 0})};
  EXPECT_EQ(g::segment(nodes, false, 0).c2, (Pt{5, 5}));
  EXPECT_EQ(g::segment(nodes, false, 1).c1, (Pt{5, 5}));
}

// A cubic is cut into k = ceil(sqrt(75 * M)) equal steps of t, where M is the larger length of the
// second differences p0 - 2*c1 + c2 and c1 - 2*c2 + p3. For the first case the difference is (10,
// -10), so M = 14.142, 75 * M = 1060.7, the root is 32.57 and k = 33. The result is held between 1
// and 128.
TEST(Flatten, PointCountFollowsWangsBound) {
  struct Case {
    Pt p0, c1, c2, p3;
    std::size_t pieces;
  };
  const Case cases[] = {
      {{0, 0}, {0, 10}, {10, 10}, {10, 0}, 33},     // M = 14.142
      {{0, 0}, {1, 0}, {2, 1}, {3, 2}, 9},          // M = 1
      {{0, 0}, {0, 218.45}, {0, 0}, {0, 0}, 128},   // just under the cap
      {{0, 0}, {0, 218.5}, {0, 0}, {0, 0}, 128},    // capped
      {{0, 0}, {0, 1e6}, {0, 0}, {0, 0}, 128},
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}, 1},          // straight but with handles: M = 0, one piece
      {{0, 0}, {1.0 / 3, 0.001}, {2.0 / 3, 0.001}, {1, 0}, 1},  // M = 0.001: k rounds up to 1
  };
  for (const Case& c : cases) {
    const Cubic cub{c.p0, c.c1, c.c2, c.p3};
    const geom::Polyline out = g::flatten(cubic_nodes(c.p0, c.c1, c.c2, c.p3), false);
    // The start point comes first and each piece adds its end point. The assertion stops the test
    // before the loop below compares points at the wrong t.
    ASSERT_EQ(out.size(), 1 + c.pieces) << c.c1.y;
    EXPECT_EQ(out.front(), c.p0);
    EXPECT_EQ(out.back(), c.p3);
    // Point m must lie at t = m / pieces, so this also checks that the steps are even in t and not
    // in arc length.
    for (std::size_t m = 1; m < out.size(); ++m)
      expect_near(out[m], g::eval(cub, static_cast<double>(m) / static_cast<double>(c.pieces)), 1e-9);
  }
}

TEST(Flatten, StraightListsGiveTheirAnchors) {
  const std::vector<Pt> pts{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  const Nodes corners = g::corners(pts);
  // The list ends on a second node at (0, 0), so its closing segment has zero length. Closed or
  // open, the result is the same four points, because the closing segment's end, which is the
  // start again, is left out.
  for (bool closed : {false, true}) EXPECT_EQ(g::flatten(corners, closed), pts);
  // Two smooth nodes have no automatic tangents.
  EXPECT_EQ(g::flatten({smooth({0, 0}), smooth({3, 4})}, false), (geom::Polyline{{0, 0}, {3, 4}}));
  // A single node has no segment even in a closed list, but its anchor is still returned.
  EXPECT_EQ(g::flatten({smooth({0, 0})}, true), (geom::Polyline{{0, 0}}));
  EXPECT_TRUE(g::flatten({}, true).empty());
}

// A straight segment adds its end anchor without looking at its length, so callers must cope with
// two equal points in a row. The smooth node makes the later segments curved, which shows that the
// duplicate survives in a mixed list too.
TEST(Flatten, ZeroLengthStraightSegmentDuplicatesItsPoint) {
  const Nodes nodes{Node::corner({0, 0}), Node::corner({0, 0}), smooth({5, 5}), Node::corner({10, 0})};
  const geom::Polyline out = g::flatten(nodes, false);
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[0], (Pt{0, 0}));
  EXPECT_EQ(out[1], (Pt{0, 0}));
}

TEST(Flatten, ClosedCurveDoesNotRepeatItsStart) {
  const Nodes circle{smooth({10, 0}), smooth({0, 10}), smooth({-10, 0}), smooth({0, -10})};
  const geom::Polyline ring = g::flatten(circle, true);
  const geom::Polyline open = g::flatten(circle, false);
  EXPECT_EQ(ring.front(), (Pt{10, 0}));
  EXPECT_NE(ring.back(), (Pt{10, 0}));
  std::size_t expected = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Cubic c = g::segment(circle, true, i);
    const double m = std::fmax((c.p0 - c.c1 * 2 + c.c2).len(), (c.c1 - c.c2 * 2 + c.p3).len());
    // This repeats the step count rule. By symmetry all four segments have M = 7.454, and
    // sqrt(559.0) = 23.6 rounds up to 24 pieces each.
    expected += static_cast<std::size_t>(std::ceil(std::sqrt(m * 75)));
  }
  // One point per piece: the start adds one and the dropped repeat of it takes one away, so the
  // ring has 4 * 24 = 96 points.
  EXPECT_EQ(ring.size(), expected);
  EXPECT_EQ(open.back(), (Pt{0, -10}));
  for (const Pt& p : ring) {
    // Automatic handles here are 20/6 = 3.33 long, too short for a true circle, so the curve sags
    // inwards between nodes. At t = 1/2 on the first segment both coordinates are (10 + 30 + 10) /
    // 8 = 6.25, a radius of 8.84.
    EXPECT_GT(p.len(), 8.5);
    EXPECT_LE(p.len(), 10.0 + 1e-9);
  }
}

// The search measures the distance to sampled points on each segment and returns the segment, t
// and distance of the nearest. A list without segments gives no hit, even when the query point
// lies on its only node.
TEST(NearestSegment, Cases) {
  EXPECT_FALSE(g::nearest_segment({}, false, {0, 0}).has_value());
  EXPECT_FALSE(g::nearest_segment({Node::corner({1, 1})}, true, {1, 1}).has_value());

  const Nodes two = g::corners({{0, 0}, {32, 0}});
  EXPECT_EQ(g::nearest_segment(two, false, {0, 0}), (g::NearestHit{0, 0.0, 0.0}));
  // A straight segment's control points sit on its anchors, so x(t) = 32·(3t² − 2t³): x = 5 at t = 1/4.
  EXPECT_EQ(g::nearest_segment(two, false, {5, 3}), (g::NearestHit{0, 0.25, 3.0}));
  // Between samples there is no refinement.
  const auto between = g::nearest_segment(two, false, {5.5, 0});
  // The query lies on the line, yet the nearest sample is x = 5 and the reported distance is 0.5.
  // Callers can't read a non-zero distance as a miss of the curve.
  ASSERT_TRUE(between);
  EXPECT_DOUBLE_EQ(between->dist, 0.5);

  // A shared node is first reached at the end of the earlier segment.
  const Nodes three = g::corners({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(g::nearest_segment(three, false, {10, 0}), (g::NearestHit{0, 1.0, 0.0}));
  // The closing segment of a closed list is searched too.
  EXPECT_EQ(g::nearest_segment(three, true, {5, 5}), (g::NearestHit{2, 0.5, 0.0}));
  // Without the closing segment, (5, 0) on segment 0 and (10, 5) on segment 1 are both 5 away. On
  // a tie the earlier segment is kept.
  EXPECT_EQ(g::nearest_segment(three, false, {5, 5})->segment, 0u);
}

// g::split_segment inserts one node, returns its index and leaves a straight segment straight: the
// new node is a corner without handles, and so are its neighbours.
TEST(SplitSegment, StraightSegmentGetsACornerAtTheMidpoint) {
  for (bool closed : {false, true}) {
    Nodes nodes = g::corners({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(g::split_segment(nodes, 0, closed, 0.5), 1u);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[1], Node::corner({5, 0}));
    EXPECT_EQ(nodes[0], Node::corner({0, 0}));
    EXPECT_EQ(nodes[2], Node::corner({10, 0}));
  }
  // The closing segment's new node goes at the end of the list.
  Nodes ring = g::corners({{0, 0}, {10, 0}, {10, 10}});
  // Segment 2 runs from (10, 10) back to (0, 0). Inserting after node 2 keeps nodes 0 to 2 at
  // their indices; inserting at the front would shift them all.
  EXPECT_EQ(g::split_segment(ring, 2, true, 0.5), 3u);
  ASSERT_EQ(ring.size(), 4u);
  EXPECT_EQ(ring[3], Node::corner({5, 5}));
}

TEST(SplitSegment, IndexPastTheListChangesNothing) {
  Nodes empty;
  EXPECT_EQ(g::split_segment(empty, 0, true, 0.5), 0u);
  EXPECT_TRUE(empty.empty());
  Nodes two = g::corners({{0, 0}, {1, 0}});
  const Nodes before = two;
  // Such a call returns the size of the unchanged list, which is not a valid node index, so the
  // result has to be checked before use.
  EXPECT_EQ(g::split_segment(two, 5, false, 0.5), 2u);
  EXPECT_EQ(two, before);
}

TEST(SplitSegment, CurvedSegmentSplitsIntoItsDeCasteljauHalves) {
  const Cubic old{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  Nodes nodes = cubic_nodes(old.p0, old.c1, old.c2, old.p3);
  EXPECT_EQ(g::split_segment(nodes, 0, false, 0.5), 1u);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[1].kind, NodeKind::Smooth);
  ASSERT_TRUE(nodes[1].h_in && nodes[1].h_out);
  expect_near(nodes[1].p, {5, 7.5});
  // Halving the control polygon gives (0, 5), (5, 10), (10, 5), then (2.5, 7.5), (7.5, 7.5), and
  // last the split point (5, 7.5). The old end nodes must therefore have their inner handles
  // halved as well, from (0, 10) to (0, 5).
  expect_cubic_near(g::segment(nodes, false, 0), {{0, 0}, {0, 5}, {2.5, 7.5}, {5, 7.5}});
  expect_cubic_near(g::segment(nodes, false, 1), {{5, 7.5}, {7.5, 7.5}, {10, 5}, {10, 0}});
  // The end nodes stay corners.
  EXPECT_EQ(nodes[0].kind, NodeKind::Corner);
  EXPECT_EQ(nodes[2].kind, NodeKind::Corner);
}

// A new node changes who is next to whom, and automatic tangents depend on the neighbours'
// anchors. Unless the split fixes the affected tangents first, the segments beside the split one
// would bend. The cases cover an inner segment, one that starts at a corner, and the closing
// segment.
TEST(SplitSegment, OtherSegmentsKeepTheirShape) {
  struct Case {
    std::size_t seg;
    double t;
  };
  const Case cases[] = {{0, 0.3}, {2, 0.5}, {4, 0.75}};
  for (const Case& c : cases) {
    Nodes nodes{smooth({0, 0}), smooth({10, -3}), Node::corner({20, 0}), smooth({20, 10}), smooth({5, 12})};
    std::vector<Cubic> before;
    for (std::size_t i = 0; i < nodes.size(); ++i) before.push_back(g::segment(nodes, true, i));
    const Pt on_curve = g::eval(before[c.seg], c.t);
    const std::size_t k = g::split_segment(nodes, c.seg, true, c.t);
    ASSERT_EQ(nodes.size(), 6u);
    expect_near(nodes[k].p, on_curve);
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (i == c.seg) continue;
      // Segments behind the split one move up by one index. For segment 4, the closing one, none
      // lie behind it and the new node gets index 5.
      const std::size_t after = i < c.seg ? i : i + 1;
      expect_cubic_near(g::segment(nodes, true, after), before[i], 1e-9);
    }
    // The two halves meet the old end points and pass through the split point.
    expect_near(g::segment(nodes, true, c.seg).p0, before[c.seg].p0);
    expect_near(g::segment(nodes, true, k).p3, before[c.seg].p3);
    // The first half covers t from 0 to c.t of the old curve, so its middle is the old curve at
    // c.t / 2, for example 0.15 when c.t = 0.3.
    expect_near(g::eval(g::segment(nodes, true, c.seg), 0.5), g::eval(before[c.seg], c.t / 2), 1e-9);
  }
}

TEST(FreezeHandles, StoresAutomaticTangentsWithoutMovingTheCurve) {
  Nodes nodes{smooth({0, 0}), smooth({10, 0}), smooth({20, 10})};
  const geom::Polyline before = g::flatten(nodes, false);
  // Freezing one node must not disturb the tangents still to be frozen at the others, so going
  // through the list in order is enough.
  for (std::size_t i = 0; i < nodes.size(); ++i) g::freeze_handles(nodes, i, false);
  // End nodes of an open list have no automatic tangents, so nothing is stored there.
  EXPECT_FALSE(nodes[0].h_in || nodes[0].h_out);
  EXPECT_FALSE(nodes[2].h_in || nodes[2].h_out);
  ASSERT_TRUE(nodes[1].h_in && nodes[1].h_out);
  expect_near(*nodes[1].h_out, {20.0 / 6, 10.0 / 6});
  EXPECT_NEAR(nodes[1].h_in->len(), 10.0 / 3, 1e-12);
  // The comparison is exact, so the stored handles must give the very same control points. The two
  // lengths differ, 3.33 in and 3.73 out, which is why they are stored side by side and not as one
  // tangent.
  EXPECT_EQ(g::flatten(nodes, false), before);
}

TEST(FreezeHandles, LeavesCornersAndStoredHandlesAlone) {
  Nodes nodes{smooth({0, 0}), Node::corner({10, 0}), smooth({20, 10})};
  const Nodes corner_case = nodes;
  g::freeze_handles(nodes, 1, true);
  EXPECT_EQ(nodes, corner_case);

  nodes[0].h_in = Pt{-1, 0};
  g::freeze_handles(nodes, 0, true);
  // Only the missing handle is filled in. In the closed list node 0 has neighbours (20, 10) and
  // (10, 0), so it does have an automatic tangent for h_out.
  EXPECT_EQ(nodes[0].h_in, (Pt{-1, 0}));
  ASSERT_TRUE(nodes[0].h_out);
  EXPECT_GT(nodes[0].h_out->len(), 0.0);

  Nodes single{smooth({1, 1})};
  g::freeze_handles(single, 0, true);
  EXPECT_FALSE(single[0].h_in || single[0].h_out);
}

// The flag names the handle that was moved: true for h_out, false for h_in. The other one is
// turned to point the opposite way and keeps its own length. With h_out = (3, 4) of length 5 and
// h_in of length 2, h_in becomes -(3, 4) * 2/5 = (-1.2, -1.6).
TEST(AlignHandles, TurnsTheOtherHandleOpposite) {
  Node n{{5, 5}, NodeKind::Smooth, Pt{-2, 0}, Pt{3, 4}};
  g::align_handles(n, true);
  expect_near(*n.h_in, {-1.2, -1.6});
  expect_near(*n.h_out, {3, 4});
  n.h_in = Pt{0, 10};
  g::align_handles(n, false);
  expect_near(*n.h_out, {0, -5});
}

TEST(AlignHandles, LeavesTheNodeAloneWhenItCannotApply) {
  // Each row blocks the change in another way: no usable direction, a corner, or one handle
  // absent. The whole node is compared, so a missing handle must not be created either.
  const Node cases[] = {
      {{0, 0}, NodeKind::Smooth, Pt{-2, 0}, Pt{0, 0}},      // moved handle of zero length
      {{0, 0}, NodeKind::Smooth, Pt{-2, 0}, Pt{0, 1e-10}},  // below 1e-9
      {{0, 0}, NodeKind::Corner, Pt{-2, 0}, Pt{3, 4}},
      {{0, 0}, NodeKind::Smooth, std::nullopt, Pt{3, 4}},
      {{0, 0}, NodeKind::Smooth, Pt{-2, 0}, std::nullopt},
  };
  for (const Node& c : cases) {
    Node n = c;
    g::align_handles(n, true);
    EXPECT_EQ(n, c);
  }
}

// Turning the order round is not enough: each node's h_in and h_out must swap as well, or the
// handles would act on the wrong segments. Doing it twice gives back the original exactly.
TEST(Reverse, TracesTheSameCurveBackwards) {
  Nodes nodes{smooth({0, 0}), Node{{10, 0}, NodeKind::Corner, Pt{-1, 2}, std::nullopt}, smooth({20, 10}),
              Node{{30, 0}, NodeKind::Smooth, Pt{0, 3}, Pt{4, 0}}};
  const Nodes original = nodes;
  const geom::Polyline fwd = g::flatten(nodes, false);
  g::reverse(nodes);
  EXPECT_EQ(nodes[0].p, (Pt{30, 0}));
  EXPECT_EQ(nodes[0].h_out, (Pt{0, 3}));
  EXPECT_EQ(nodes[0].h_in, (Pt{4, 0}));
  const geom::Polyline back = g::flatten(nodes, false);
  ASSERT_EQ(back.size(), fwd.size());
  // A tolerance is needed because the same points are now evaluated from the other end, at 1 - t,
  // which rounds differently.
  for (std::size_t i = 0; i < fwd.size(); ++i) expect_near(back[i], fwd[fwd.size() - 1 - i], 1e-9);
  g::reverse(nodes);
  EXPECT_EQ(nodes, original);
}

TEST(Corners, OneCornerNodePerPoint) {
  const Nodes nodes = g::corners({{1, 2}, {3, 4}});
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1], (Node{{3, 4}, NodeKind::Corner, std::nullopt, std::nullopt}));
  EXPECT_TRUE(g::corners({}).empty());
}

}  // namespace
