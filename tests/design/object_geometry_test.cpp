/*
 * Checks how shapes and whole objects answer questions about their geometry and how they move. A
 * Shape numbers its points in one flat sequence across its node lists, and locate, points,
 * set_point and handles share that numbering; EmbObject adds a style, parameters and cached
 * results, from which paths, rings and the bounding boxes are derived. The transform and translate
 * tests check that everything with a position moves together and that cached stitches and outlines
 * are dropped. Expected values are small enough to follow by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "design/design.hpp"

namespace {

using design::EmbObject;
using design::ManualCmd;
using design::Mat2;
using design::Shape;
using design::geometry::Node;
using design::geometry::NodeKind;
using design::params::Style;
using geom::Pt;

Node corner(double x, double y) { return Node::corner({x, y}); }

// Goes through Design::add so the object is set up as in a real design. The return value is a
// copy, since the design ends with this function.
EmbObject object(Shape shape, Style style) {
  design::Design d;
  d.add(std::move(shape), style, 0);
  return d.objects[0];
}

void expect_near(Pt a, Pt b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

// Flat indices count nodes ring after ring, and an empty ring takes up none. Ring 0 holds 0 to 3,
// so index 4 is node 0 of ring 2, and 7 is one past the end. The empty ring still counts as a node
// list, so list numbers match the position in the Area.
TEST(FlatNumbering, AreaWithEmptyRing) {
  const Shape s = design::Area{{{corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)},
                                {},
                                {corner(5, 5), corner(6, 5), corner(6, 6)}}};
  EXPECT_EQ(s.locate(4), (design::PointLoc{2, 0, true}));
  EXPECT_EQ(s.locate(3), (design::PointLoc{0, 3, true}));
  EXPECT_FALSE(s.locate(7));
  EXPECT_EQ(s.points()[4], (Pt{5, 5}));
  EXPECT_EQ(s.points().size(), 7u);
  EXPECT_EQ(s.node_lists().size(), 3u);
  EXPECT_FALSE(Shape(design::Area{}).locate(0));
}

// The left rail comes first, then the right one, so with three left nodes index 3 is the first
// right node. The rails are open lists, as the false in PointLoc shows, although the outline built
// from them is closed.
TEST(FlatNumbering, ColumnRailsAndOutline) {
  Shape s = design::Column{{corner(0, 0), corner(0, 5), corner(0, 10)}, {corner(4, 0), corner(4, 10)}, {}};
  EXPECT_EQ(s.locate(3), (design::PointLoc{1, 0, false}));
  EXPECT_EQ(s.points()[3], (Pt{4, 0}));
  s.set_point(3, {5, 0});
  EXPECT_EQ(s.get_if<design::Column>()->right[0].p, (Pt{5, 0}));

  const EmbObject obj = object(s, Style::Satin);
  const auto paths = obj.paths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_TRUE(paths[0].closed);
  // The outline runs up the left rail and back down the right one. Joining both in their stored
  // order would make the ring cross itself.
  EXPECT_EQ(paths[0].pts, (geom::Polyline{{0, 0}, {0, 5}, {0, 10}, {4, 10}, {5, 0}}));
  EXPECT_EQ(obj.rings(), (geom::RingSet{paths[0].pts}));
}

TEST(FlatNumbering, TextHasOnlyItsOrigin) {
  design::Text t;
  t.lettering.origin = {3, 4};
  Shape s = t;
  EXPECT_EQ(s.points(), (std::vector<Pt>{{3, 4}}));
  EXPECT_EQ(s.nodes(), (design::geometry::Nodes{corner(3, 4)}));
  // The origin can be read as a point and a node, but no stored node stands behind it. Callers
  // must expect null here even for an index that points() covers.
  EXPECT_EQ(s.node_mut(0), nullptr);
  EXPECT_FALSE(s.locate(0));
  const Shape before = s;
  // Index 0 is the only one a text accepts; others are ignored without an error.
  s.set_point(1, {9, 9});
  EXPECT_EQ(s, before);
  s.set_point(0, {9, 9});
  EXPECT_EQ(s.get_if<design::Text>()->lettering.origin, (Pt{9, 9}));
  EXPECT_EQ(s.handles(0), design::Handles{});
}

TEST(FlatNumbering, NodeMutAndSetPointKeepHandles) {
  Node n = corner(1, 1);
  n.h_out = Pt{2, 0};
  Shape s = design::Path{{corner(0, 0), n}, false};
  ASSERT_NE(s.node_mut(1), nullptr);
  EXPECT_EQ(s.node_mut(2), nullptr);
  s.set_point(1, {5, 5});
  // This is a reference into the shape, so it would also show a change made by a later call. The
  // handle keeps its value because it is an offset that moves along with the anchor.
  const Node& moved = s.get_if<design::Path>()->nodes[1];
  EXPECT_EQ(moved.p, (Pt{5, 5}));
  EXPECT_EQ(moved.h_out, (Pt{2, 0}));
  s.set_point(7, {0, 0});  // past the end: nothing
  EXPECT_EQ(s.points()[1], (Pt{5, 5}));
}

// handles() returns absolute positions, or nothing where the control point practically sits on its
// anchor. A node at (10, 0) with h_in = (-2, 2) therefore reports (8, 2). An index past the end
// gives two empty handles.
TEST(Handles, OpenTwoNodePath) {
  Node first = corner(0, 0);
  Shape plain = design::Path{{first, corner(10, 0)}, false};
  EXPECT_EQ(plain.handles(0), design::Handles{});

  first.h_out = Pt{3, 1};
  Shape with = design::Path{{first, corner(10, 0)}, false};
  EXPECT_EQ(with.handles(0), (design::Handles{std::nullopt, Pt{3, 1}}));

  first.h_out = Pt{5e-7, 0};  // too short to count
  Shape tiny = design::Path{{first, corner(10, 0)}, false};
  EXPECT_EQ(tiny.handles(0), design::Handles{});

  Node last = corner(10, 0);
  last.h_in = Pt{-2, 2};
  Shape end = design::Path{{corner(0, 0), last}, false};
  EXPECT_EQ(end.handles(1), (design::Handles{Pt{8, 2}, std::nullopt}));
  EXPECT_EQ(end.handles(2), design::Handles{});
}

TEST(Handles, SmoothNodeShowsAutomaticTangents) {
  Node mid{{10, 0}, NodeKind::Smooth, std::nullopt, std::nullopt};
  const Shape s = design::Path{{corner(0, 0), mid, corner(20, 10)}, false};
  const design::Handles h = s.handles(1);
  ASSERT_TRUE(h.in && h.out);
  expect_near(*h.out, {10 + 20 / 6.0, 10 / 6.0});  // one sixth of (20, 10)
  // The incoming side is capped at a third of the 10 long segment, while the outgoing side uses
  // the full sixth.
  EXPECT_NEAR(h.in->dist({10, 0}), 10.0 / 3.0, 1e-9);
}

// A jump starts a new run at its own point, so (5, 5) opens the second path. The trim's point (9,
// 9) ends up in neither run. Runs are open and a stitch list has no rings, so it can't be filled.
TEST(Paths, StitchesSplitIntoRuns) {
  design::Stitches st{{{{0, 0}, ManualCmd::Stitch},
                       {{1, 0}, ManualCmd::Stitch},
                       {{5, 5}, ManualCmd::Jump},
                       {{6, 5}, ManualCmd::Stitch},
                       {{9, 9}, ManualCmd::Trim}}};
  const EmbObject obj = object(st, Style::Run);
  const auto paths = obj.paths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].pts, (geom::Polyline{{0, 0}, {1, 0}}));
  EXPECT_EQ(paths[1].pts, (geom::Polyline{{5, 5}, {6, 5}}));
  EXPECT_FALSE(paths[0].closed || paths[1].closed);
  EXPECT_TRUE(obj.rings().empty());
}

// Paths of a text come from the cached outline and not from the lettering itself. Until
// obj.outline is set there are none; afterwards each contour is a closed path and also a ring.
TEST(Paths, TextUsesTheOutlineCache) {
  EmbObject obj = object(design::Text{}, Style::SatinFill);
  EXPECT_TRUE(obj.paths().empty());
  obj.outline = std::make_shared<const design::OutlineList>(design::OutlineList{{{0, 0}, {1, 0}, {1, 1}}});
  ASSERT_EQ(obj.paths().size(), 1u);
  EXPECT_TRUE(obj.paths()[0].closed);
  EXPECT_EQ(obj.rings().size(), 1u);
}

// Being closed does not turn a path into an area: the closed flag reaches paths(), but rings()
// stays empty.
TEST(Rings, ClosedPathHasNone) {
  const EmbObject obj = object(design::Path{{corner(0, 0), corner(5, 0), corner(5, 5)}, true}, Style::Run);
  EXPECT_TRUE(obj.rings().empty());
  ASSERT_EQ(obj.paths().size(), 1u);
  EXPECT_TRUE(obj.paths()[0].closed);
}

// The box grows on all four sides, past the line's ends as well, by half of the larger width.
// Width 4 gives 2; with width_end = 6 it gives 3 everywhere, even at the narrower end. A running
// stitch ignores both widths.
TEST(Boxes, OutlineBoxOfSatinLineGrowsByHalfWidth) {
  EmbObject obj = object(design::Path{{corner(0, 0), corner(10, 0)}, false}, Style::Satin);
  obj.params.width = 4.0;
  EXPECT_EQ(design::outline_bbox(obj), (geom::BBox{-2, -2, 12, 2}));
  obj.params.width_end = 6.0;
  EXPECT_EQ(design::outline_bbox(obj), (geom::BBox{-3, -3, 13, 3}));
  obj.style = Style::Run;
  EXPECT_EQ(design::outline_bbox(obj), (geom::BBox{0, 0, 10, 0}));
}

TEST(Boxes, ObjectBoxPrefersStitchPoints) {
  EmbObject obj = object(design::Path{{corner(0, 0), corner(10, 0)}, false}, Style::Satin);
  // Without blocks the plain geometry counts, so unlike outline_bbox the satin width adds nothing
  // here.
  EXPECT_EQ(design::object_bbox(obj), (geom::BBox{0, 0, 10, 0}));
  stitch::Block b;
  // The last point has no usable x, but its y still counts and pushes the box up to 50.
  b.points = {{0, -2}, {10, 2}, {std::nan(""), 50}};
  obj.blocks = std::make_shared<const design::BlockList>(design::BlockList{b});
  EXPECT_EQ(design::object_bbox(obj), (geom::BBox{0, -2, 10, 50}));

  // Generated but empty blocks fall back to the geometry.
  obj.blocks = std::make_shared<const design::BlockList>();
  EXPECT_EQ(design::object_bbox(obj), (geom::BBox{0, 0, 10, 0}));

  // Text without an outline: the origin alone.
  design::Text t;
  t.lettering.origin = {4, 5};
  EXPECT_EQ(design::object_bbox(object(t, Style::SatinFill)), (geom::BBox{4, 5, 4, 5}));
  // With no points at all the box is empty, which is not the same as the zero-sized box of a text
  // origin.
  EXPECT_TRUE(design::object_bbox(object(design::Stitches{}, Style::Run)).is_empty());
  EXPECT_TRUE(design::outline_bbox(object(design::Stitches{}, Style::Run)).is_empty());
}

// The box of a stitch list is that of its runs: points left alone between
// jumps do not count, and a coordinate that is not a number is skipped alone.
TEST(Boxes, StitchListBoxIsTheBoxOfItsRuns) {
  using S = design::ManualStitch;
  const double nan = std::nan("");
  struct Case {
    std::vector<S> pts;
    geom::BBox box;
  };
  // In the second row the jump to (-3, -3) is followed straight away by another jump, so that
  // point stands alone and is left out; the run is (0, 0) to (2, 1). In the third row only the x
  // of (nan, 7) is skipped, so y reaches 7.
  const Case cases[] = {
      {{{{0, 0}, ManualCmd::Stitch}, {{1, 0}, ManualCmd::Stitch}, {{5, 5}, ManualCmd::Jump},
        {{6, 5}, ManualCmd::Stitch}, {{9, 9}, ManualCmd::Trim}},
       {0, 0, 6, 5}},
      {{{{-3, -3}, ManualCmd::Jump}, {{0, 0}, ManualCmd::Jump}, {{2, 1}, ManualCmd::Stitch}}, {0, 0, 2, 1}},
      {{{{0, 0}, ManualCmd::Stitch}, {{nan, 7}, ManualCmd::Stitch}, {{4, 1}, ManualCmd::Stitch}}, {0, 0, 4, 7}},
  };
  for (const Case& c : cases) {
    const EmbObject obj = object(design::Stitches{c.pts}, Style::Run);
    // The box is built a second time from paths(), so outline_bbox and the drawn runs can't drift
    // apart unnoticed.
    geom::BBox from_paths;
    for (const auto& fp : obj.paths()) {
      for (const Pt& p : fp.pts) from_paths.extend(p);
    }
    EXPECT_EQ(from_paths, c.box);
    EXPECT_EQ(design::outline_bbox(obj), c.box);
  }
}

// The fill direction is carried through the matrix and folded into (-180, 180]. Matrices are given
// row by row, so rot90 maps (x, y) to (-y, x). For example 170 + 90 = 260 becomes -100, and
// mirroring x turns 30 into 180 - 30 = 150. Tatami, satin fill, guided and motif follow the turn;
// the other styles in the table keep their angle.
TEST(Transform, FillAngle) {
  const Mat2 rot90{0, -1, 1, 0};
  const Mat2 rot180{-1, 0, 0, -1};
  const Mat2 scale2{2, 0, 0, 2};
  const Mat2 mirror_x{-1, 0, 0, 1};
  const Mat2 mirror_y{1, 0, 0, -1};
  struct Row {
    Style style;
    double angle;
    Mat2 m;
    double want;
  };
  const Row rows[] = {
      {Style::Tatami, 45, rot90, 135},
      {Style::Tatami, 0, rot180, 180},  // never -180
      {Style::SatinFill, 90, rot180, -90},
      {Style::Guided, 170, rot90, -100},
      {Style::Motif, 30, mirror_x, 150},
      {Style::Tatami, 30, mirror_y, -30},
      {Style::Tatami, 45, scale2, 45},     // a pure scale keeps the direction
      {Style::Contour, 45, mirror_x, 45},  // only directed fills change
      {Style::Stipple, 45, rot90, 45},
      {Style::Applique, 10, rot90, 10},
      {Style::Tatami, 400, Mat2{1, 0, 0, -1}, -40},  // folded into (-180, 180]
  };
  for (const Row& r : rows) {
    EmbObject obj = object(design::Area{{{corner(0, 0), corner(10, 0), corner(10, 10)}}}, r.style);
    obj.params.angle = r.angle;
    obj.transform(r.m, {0, 0});
    EXPECT_DOUBLE_EQ(obj.params.angle, r.want) << static_cast<int>(r.style) << " " << r.angle;
  }
}

// Both angles must turn: the lettering's own rotation goes from 0 to 90, and the fill angle from
// 170 to 260, stored as -100. Turning just one would change how the fill lies in the letters.
TEST(Transform, TextAngleFollowsTheRotation) {
  EmbObject obj = object(design::Text{}, Style::Tatami);
  obj.params.angle = 170;
  obj.transform({0, -1, 1, 0}, {0, 0});
  EXPECT_DOUBLE_EQ(obj.params.angle, -100);
  EXPECT_DOUBLE_EQ(obj.shape.get_if<design::Text>()->lettering.rotation, 90);
}

TEST(Transform, RotationMovesNodesHandlesRungsAndExtras) {
  Node n = corner(10, 0);
  n.h_in = Pt{1, 0};
  n.h_out = Pt{0, 2};
  design::Column col{{n, corner(10, 10)}, {corner(20, 0), corner(20, 10)}, {{Pt{10, 5}, Pt{20, 5}}}};
  EmbObject obj = object(col, Style::Satin);
  obj.guide = design::geometry::Nodes{n};
  obj.manual = std::vector<design::ManualStitch>{{{12, 0}, ManualCmd::Stitch}};
  obj.seq.entry = Pt{10, 0};
  obj.seq.exit = Pt{20, 10};
  obj.blocks = std::make_shared<const design::BlockList>();
  const double width = obj.params.width;

  const Pt pivot{10, 0};
  // A position (x, y) goes to (10 - y, x - 10), so left node (10, 10) lands on (0, 0). Handles are
  // offsets and get the matrix without the pivot: (0, 2) becomes (-2, 0). Cached blocks describe
  // the old position and are dropped.
  obj.transform({0, -1, 1, 0}, pivot);  // 90 degrees about (10, 0)
  const auto& c = *obj.shape.get_if<design::Column>();
  expect_near(c.left[0].p, {10, 0});
  expect_near(*c.left[0].h_in, {0, 1});
  expect_near(*c.left[0].h_out, {-2, 0});
  expect_near(c.left[1].p, {0, 0});
  expect_near(c.right[0].p, {10, 10});
  expect_near(c.rungs[0][0], {5, 0});
  expect_near(c.rungs[0][1], {5, 10});
  expect_near((*obj.guide)[0].p, {10, 0});
  expect_near(*(*obj.guide)[0].h_out, {-2, 0});
  expect_near((*obj.manual)[0].p, {10, 2});
  expect_near(*obj.seq.entry, {10, 0});
  expect_near(*obj.seq.exit, {0, 10});
  EXPECT_DOUBLE_EQ(obj.params.width, width);  // only path widths scale
  EXPECT_FALSE(obj.blocks);
}

TEST(Transform, MirrorOfStitchesAndPathWidths) {
  EmbObject st = object(design::Stitches{{{{1, 2}, ManualCmd::Stitch}, {{3, 4}, ManualCmd::Jump}}}, Style::Run);
  st.transform({-1, 0, 0, 1}, {0, 0});
  EXPECT_EQ(st.shape.points(), (std::vector<Pt>{{-1, 2}, {-3, 4}}));

  EmbObject line = object(design::Path{{corner(0, 0), corner(10, 0)}, false}, Style::Zigzag);
  line.params.width = 2.0;
  line.params.width_end = 1.0;
  // The factor for widths is 2, the size of the scaling without its sign. A mirror must not
  // produce a negative width, so 2 becomes 4 and 1 becomes 2.
  line.transform({-2, 0, 0, 2}, {0, 0});  // mirrored and doubled
  EXPECT_DOUBLE_EQ(line.params.width, 4.0);
  EXPECT_DOUBLE_EQ(*line.params.width_end, 2.0);
  EXPECT_EQ(line.shape.points(), (std::vector<Pt>{{0, 0}, {-20, 0}}));
}

// A text can't take up a matrix directly, so it is reduced to a scale for height and arc radius, a
// rotation, and a moved origin. Letter spacing is left as it is.
TEST(Transform, TextScaleRotationAndArc) {
  design::Text t;
  t.lettering.height = 10;
  t.lettering.origin = {2, 0};
  t.lettering.baseline = design::BaselineArc{50, true};
  t.lettering.letter_spacing = 1.5;
  Shape s = t;
  s.transform({0.001, 0, 0, 0.001}, {0, 0});
  const auto& l = s.get_if<design::Text>()->lettering;
  EXPECT_DOUBLE_EQ(l.height, 0.1);  // the scale is at least 0.01
  EXPECT_DOUBLE_EQ(std::get<design::BaselineArc>(l.baseline).radius, 0.5);
  // The lower limit applies to the size only. The origin goes through the real matrix, so 2
  // becomes 0.002 and not 0.02.
  expect_near(l.origin, {0.002, 0});
  EXPECT_DOUBLE_EQ(l.letter_spacing, 1.5);

  Shape r = t;
  r.transform({0, -2, 2, 0}, {0, 0});
  const auto& lr = r.get_if<design::Text>()->lettering;
  EXPECT_DOUBLE_EQ(lr.height, 20);
  EXPECT_DOUBLE_EQ(lr.rotation, 90);
  // The matrix {0, -2, 2, 0} is a quarter turn with scale 2: it doubles the height to 20 and maps
  // (2, 0) to (0, 4).
  expect_near(lr.origin, {0, 4});
}

// Shape nodes, rungs, guide, manual stitches and the exit point all shift by the same offset.
// Handles are relative and stay, and an absent entry point must not come into being. Both caches
// are dropped because they hold absolute positions.
TEST(Translate, MovesEverythingButHandlesAndParameters) {
  Node n = corner(1, 1);
  n.h_out = Pt{1, 0};
  EmbObject obj = object(design::Column{{n}, {corner(5, 1)}, {{Pt{1, 1}, Pt{5, 1}}}}, Style::Satin);
  obj.guide = design::geometry::Nodes{n};
  obj.manual = std::vector<design::ManualStitch>{{{0, 0}, ManualCmd::Jump}};
  obj.seq.exit = Pt{2, 2};
  obj.blocks = std::make_shared<const design::BlockList>();
  obj.outline = std::make_shared<const design::OutlineList>();
  const auto params = obj.params;
  obj.translate({10, -1});
  const auto& c = *obj.shape.get_if<design::Column>();
  EXPECT_EQ(c.left[0].p, (Pt{11, 0}));
  EXPECT_EQ(c.left[0].h_out, (Pt{1, 0}));
  EXPECT_EQ(c.right[0].p, (Pt{15, 0}));
  EXPECT_EQ(c.rungs[0], (design::Rung{Pt{11, 0}, Pt{15, 0}}));
  EXPECT_EQ((*obj.guide)[0].p, (Pt{11, 0}));
  EXPECT_EQ((*obj.manual)[0].p, (Pt{10, -1}));
  EXPECT_EQ(obj.seq.exit, (Pt{12, 1}));
  EXPECT_FALSE(obj.seq.entry);
  EXPECT_EQ(obj.params, params);
  EXPECT_FALSE(obj.blocks || obj.outline);

  Shape text = design::Text{};
  text.translate({1, 2});
  EXPECT_EQ(text.points(), (std::vector<Pt>{{1, 2}}));
}

}  // namespace
