/*
 * Checks the node outlines that shapes builds from a ShapeSpec and two opposite corners of a box,
 * and the test for whether nodes still match their spec. Outlines run clockwise on screen with y
 * pointing down and are stretched to fill the box. The cases cover node counts, exact positions,
 * limits on sides, points and inner ratio, and boxes without extent. is_pristine is then tried on
 * outlines that were moved, resized or edited in one respect.
 */
#include "shapes/shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using design::geometry::Node;
using design::geometry::NodeKind;
using design::geometry::Nodes;
using geom::Pt;
using shapes::ShapeKind;
using shapes::ShapeSpec;

// Fields other than the kind keep the defaults of ShapeSpec.
ShapeSpec spec_of(ShapeKind kind) {
  ShapeSpec s;
  s.kind = kind;
  return s;
}

ShapeSpec star(std::uint8_t points, double inner, bool curved) {
  ShapeSpec s;
  s.kind = ShapeKind::Star;
  s.points = points;
  s.inner = inner;
  s.curved = curved;
  return s;
}

ShapeSpec polygon(std::uint8_t sides) {
  ShapeSpec s;
  s.kind = ShapeKind::Polygon;
  s.sides = sides;
  return s;
}

// Compares only as many nodes as want holds, so a short list checks just the start of an outline.
// The default tolerance suits expected values written with four decimals. A failed size assertion
// leaves this helper but not the calling test.
void expect_anchors(const Nodes& got, const std::vector<Pt>& want, double tol = 1e-4) {
  ASSERT_GE(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].p.x, want[i].x, tol) << "node " << i;
    EXPECT_NEAR(got[i].p.y, want[i].y, tol) << "node " << i;
  }
}

// Looks at positions only, not at kinds or handles; lists of different length never match.
bool same_anchors(const Nodes& a, const Nodes& b, double tol) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].p.dist(b[i].p) > tol) return false;
  return true;
}

// Twice the signed area with y down: positive for a clockwise turn on screen.
double shoelace(const Nodes& n) {
  double s = 0;
  // The modulo pairs the last node with the first, which closes the outline. For (0, 0), (10, 0),
  // (10, 20), (0, 20) the terms are 0, 200, 200 and 0, so the sum is 400, twice the area of 200.
  for (std::size_t i = 0; i < n.size(); ++i) s += n[i].p.cross(n[(i + 1) % n.size()].p);
  return s;
}

TEST(Outline, RectFromCornersInAnyOrder) {
  // The larger corner is given first, yet the outline must start at the smallest x and y.
  const Nodes n = shapes::outline(spec_of(ShapeKind::Rect), {10, 20}, {0, 0});
  ASSERT_EQ(n.size(), 4u);
  const std::vector<Pt> want{{0, 0}, {10, 0}, {10, 20}, {0, 20}};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(n[i], Node::corner(want[i]));
}

TEST(Outline, EllipseHasTwelveSmoothNodes) {
  const Nodes n = shapes::outline(spec_of(ShapeKind::Ellipse), {0, 0}, {20, 10});
  ASSERT_EQ(n.size(), 12u);
  for (const Node& nd : n) {
    EXPECT_EQ(nd.kind, NodeKind::Smooth);
    EXPECT_FALSE(nd.h_in || nd.h_out);
  }
  EXPECT_EQ(n[0].p, (Pt{20, 5}));
  // Twelve nodes lie 30 degrees apart, so every third one is at the end of an axis. Starting on
  // the right, n[3] is the bottom at (10, 10) because y grows downward.
  expect_anchors({n[3], n[6], n[9]}, {{10, 10}, {0, 5}, {10, 0}}, 1e-9);
}

TEST(Outline, PolygonSides) {
  const Nodes tri = shapes::outline(polygon(3), {0, 0}, {10, 10});
  // Fewer than three sides are raised to three, so the results equal the triangle exactly.
  for (std::uint8_t sides : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) EXPECT_EQ(shapes::outline(polygon(sides), {0, 0}, {10, 10}), tri);
  ASSERT_EQ(tri.size(), 3u);
  // An odd polygon is stretched so its lowest edge reaches the bottom.
  expect_anchors(tri, {{5, 0}, {10, 10}, {0, 10}}, 1e-9);

  expect_anchors(shapes::outline(polygon(4), {0, 0}, {10, 10}), {{5, 0}, {10, 5}, {5, 10}, {0, 5}}, 1e-9);

  const Nodes penta = shapes::outline(polygon(5), {0, 0}, {10, 10});
  ASSERT_EQ(penta.size(), 5u);
  // A pentagon in a unit circle is 1.8090 high, from its top corner to its lowest edge. Stretched
  // to 10, the side corners lie at (1 - cos 72°) * 10 / 1.8090 = 3.8197. The width, 1.9021 before
  // stretching, is scaled separately.
  expect_anchors(penta, {{5, 0}, {10, 3.8197}, {8.0902, 10}, {1.9098, 10}, {0, 3.8197}});
  for (const Node& nd : penta) EXPECT_EQ(nd.kind, NodeKind::Corner);

  EXPECT_EQ(shapes::outline(polygon(255), {0, 0}, {10, 10}).size(), 255u);
}

TEST(Outline, StarNodes) {
  const Nodes n = shapes::outline(star(5, 0.5, false), {0, 0}, {10, 10});
  ASSERT_EQ(n.size(), 10u);
  // Tips and inner nodes alternate, starting with the tip at the top, so five points give ten
  // nodes. The stretch is the pentagon's, which is why the second tip is again at (10, 3.8197).
  expect_anchors(n, {{5, 0}, {6.5451, 3.2918}, {10, 3.8197}, {7.5, 6.382}});
  for (const Node& nd : n) EXPECT_EQ(nd.kind, NodeKind::Corner);

  const Nodes curved = shapes::outline(star(5, 0.5, true), {0, 0}, {10, 10});
  // Odd indexes are the inner nodes. A curved star rounds only these, and its tips stay corners.
  for (std::size_t i = 0; i < curved.size(); ++i)
    EXPECT_EQ(curved[i].kind, i % 2 ? NodeKind::Smooth : NodeKind::Corner) << i;

  // Point counts below three are raised to three, which gives six nodes.
  for (std::uint8_t pts : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) EXPECT_EQ(shapes::outline(star(pts, 0.5, false), {0, 0}, {1, 1}).size(), 6u);
  EXPECT_EQ(shapes::outline(star(12, 0.5, false), {0, 0}, {1, 1}).size(), 24u);
}

TEST(Outline, StarInnerRatioIsClamped) {
  const Pt a{0, 0}, b{10, 10};
  // Curved stars have a higher lower limit than straight ones, and it depends on the point count.
  // For five points it is 0.8090 / 3 + 0.04 = 0.3097, against 0.05 for a straight star.
  const double curved5 = std::cos(std::numbers::pi / 5) / 3 + 0.04;
  EXPECT_NEAR(curved5, 0.3097, 1e-4);
  struct Case {
    ShapeSpec given, same_as;
  };
  // Each row pairs a ratio outside the range with the limit it must be replaced by. NaN compares
  // false with every number, so it needs its own row; it ends at the lower limit.
  const Case cases[] = {
      {star(5, 0.01, false), star(5, 0.05, false)},
      {star(5, 0.01, true), star(5, curved5, true)},
      {star(5, 0.99, false), star(5, 0.95, false)},
      {star(5, 0.99, true), star(5, 0.95, true)},
      {star(5, std::nan(""), false), star(5, 0.05, false)},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(same_anchors(shapes::outline(c.given, a, b), shapes::outline(c.same_as, a, b), 1e-12)) << c.given.inner;
  // Inside the range the ratio is used as given.
  EXPECT_FALSE(same_anchors(shapes::outline(star(5, 0.3, false), a, b), shapes::outline(star(5, 0.31, false), a, b), 1e-3));
}

TEST(Outline, SmallestCurvedInnerRatioByPointCount) {
  const Pt a{0, 0}, b{10, 10};
  struct Case {
    std::uint8_t points;
    double r_min;
  };
  const Case cases[] = {{3, 0.2067}, {4, 0.2757}, {5, 0.3097}, {6, 0.3287}, {12, 0.3620}};
  for (const Case& c : cases) {
    // A ratio of 0 is always below the limit, so this outline shows the limit itself.
    const Nodes floor = shapes::outline(star(c.points, 0.0, true), a, b);
    EXPECT_TRUE(same_anchors(floor, shapes::outline(star(c.points, c.r_min, true), a, b), 1e-3)) << int(c.points);
    // The first check alone would also pass if the true limit were above r_min, since both ratios
    // would be raised to it. A slightly larger ratio must therefore already change the outline.
    EXPECT_FALSE(same_anchors(floor, shapes::outline(star(c.points, c.r_min + 0.01, true), a, b), 1e-3));
  }
  // Even the largest count stays below 0.3734.
  EXPECT_FALSE(same_anchors(shapes::outline(star(255, 0.0, true), a, b),
                            shapes::outline(star(255, 0.3734, true), a, b), 1e-9));
}

TEST(Outline, DegenerateBoxes) {
  for (ShapeKind kind : {ShapeKind::Rect, ShapeKind::Ellipse, ShapeKind::Polygon, ShapeKind::Star}) {
    // The box is a single point, so there is no extent to scale to. The exact comparison also
    // fails on NaN, which a division by zero could produce.
    for (const Node& nd : shapes::outline(spec_of(kind), {3, 4}, {3, 4})) EXPECT_EQ(nd.p, (Pt{3, 4}));
    // Zero width, with the corners given from bottom to top: x must stay exactly 3 and y must stay
    // between 1 and 9.
    const Nodes line = shapes::outline(spec_of(kind), {3, 9}, {3, 1});
    for (const Node& nd : line) {
      EXPECT_EQ(nd.p.x, 3.0);
      EXPECT_GE(nd.p.y, 1.0);
      EXPECT_LE(nd.p.y, 9.0);
    }
  }
}

TEST(Outline, EveryKindRunsClockwiseAndFillsTheBox) {
  // Odd polygons and stars do not reach all four sides of their circle's box, so they fill the box
  // here only if they are stretched.
  const ShapeSpec specs[] = {spec_of(ShapeKind::Rect), spec_of(ShapeKind::Ellipse), polygon(3), polygon(7),
                             star(3, 0.4, false), star(8, 0.5, true)};
  for (const ShapeSpec& s : specs) {
    const Nodes n = shapes::outline(s, {-4, 2}, {6, 30});
    EXPECT_GT(shoelace(n), 0.0) << int(s.kind);
    geom::BBox box;
    for (const Node& nd : n) {
      // The box is taken over the nodes alone, so it is the nodes and not the curves between them
      // that must touch each side.
      box.extend(nd.p);
      EXPECT_FALSE(nd.h_in || nd.h_out);
    }
    EXPECT_NEAR(box.min_x, -4, 1e-9);
    EXPECT_NEAR(box.min_y, 2, 1e-9);
    EXPECT_NEAR(box.max_x, 6, 1e-9);
    EXPECT_NEAR(box.max_y, 30, 1e-9);
  }
}

TEST(IsPristine, Cases) {
  const ShapeSpec s = star(5, 0.5, true);
  const Nodes fresh = shapes::outline(s, {0, 0}, {10, 10});
  EXPECT_TRUE(shapes::is_pristine(s, fresh));
  // The box is not part of the spec: the same star drawn at another place and with other
  // proportions still counts.
  EXPECT_TRUE(shapes::is_pristine(s, shapes::outline(s, {-7, 3}, {20, 4.5})));
  Nodes moved = fresh;
  for (Node& n : moved) n.p += Pt{12.5, -3};
  EXPECT_TRUE(shapes::is_pristine(s, moved));

  struct Case {
    const char* what;
    Nodes nodes;
  };
  // Each case makes one change to a fresh outline, apart from the empty list, so a failure names
  // the property that was missed.
  std::vector<Case> cases;
  Nodes one_node = fresh;
  // A shift of 0.001 in a 10 mm box already has to count as an edit, which bounds the tolerance
  // is_pristine may use.
  one_node[3].p.x += 0.001;
  cases.push_back({"one node moved", one_node});
  Nodes handle = fresh;
  // A handle at (0, 0) is still a handle that is set, unlike the empty ones of a fresh outline.
  handle[1].h_out = Pt{0, 0};
  cases.push_back({"handle added", handle});
  Nodes kind = fresh;
  kind[1].kind = NodeKind::Corner;
  cases.push_back({"kind changed", kind});
  Nodes longer = fresh;
  longer.push_back(fresh[0]);
  cases.push_back({"node added", longer});
  Nodes shorter = fresh;
  shorter.pop_back();
  cases.push_back({"node removed", shorter});
  cases.push_back({"empty", {}});
  for (const Case& c : cases) EXPECT_FALSE(shapes::is_pristine(s, c.nodes)) << c.what;

  // Another spec over the same nodes is not pristine either.
  EXPECT_FALSE(shapes::is_pristine(star(5, 0.6, true), fresh));
  // All four nodes lie on one point here, so the check must also cope with a box of zero width and
  // height.
  EXPECT_TRUE(shapes::is_pristine(spec_of(ShapeKind::Rect), shapes::outline(spec_of(ShapeKind::Rect), {1, 1}, {1, 1})));
}

}  // namespace
