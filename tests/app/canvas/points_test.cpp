// The Points tool in headless frames: node and handle drags, switching and
// inserting nodes by double-click, letters of lettering and clicks.
#include <gtest/gtest.h>

#include <cmath>

#include "app/canvas/rules.hpp"
#include "app/canvas_harness.hpp"

namespace {

using apptest::Canvas;
using design::geometry::Node;
using design::geometry::NodeKind;

// A line whose middle node is smooth with handles 5 mm either side.
std::uint64_t add_curve(app::App& a) {
  // Handles are offsets from their node, not positions: the outgoing one is drawn at (5, 30).
  Node mid{{0, 30}, NodeKind::Smooth, geom::Pt{-5, 0}, geom::Pt{5, 0}};
  return a.design.add(design::Path{{Node::corner({-20, 30}), mid, Node::corner({20, 30})}, false},
                      design::params::Style::Run, 0);
}

// Puts one object under the Points tool. Leaving out the node clears an earlier choice, and the
// closing settle() lets the frames catch up, which the lettering test needs before it reads the
// letter boxes.
void edit(Canvas& c, std::uint64_t id, std::optional<std::size_t> node = std::nullopt) {
  c.app->tool = app::Tool::Points;
  c.app->selection = {id};
  c.app->selected_node = node;
  c.settle();
}

TEST(CanvasPoints, ShiftKeepsTheAxisOfTheLargerMove) {
  struct Case {
    geom::Pt to;
    bool keeps_y;
  };
  // From (10, -10) the first drag moves 4 across and 2 down, so y is held; the second moves 1
  // across and 6 down, so x is held.
  for (const Case k : {Case{{14, -8}, true}, Case{{11, -4}, false}}) {
    Canvas c;
    edit(c, c.right);
    c.queue.modifiers({.shift = true});
    c.drag(0, {10, -10}, k.to);
    const geom::Pt p = c.first_point(c.right);
    if (k.keeps_y) {
      // The held coordinate is compared exactly: it must be the old value itself, not one rebuilt
      // from the pointer's pixel.
      EXPECT_EQ(p.y, -10);
      EXPECT_NE(p.x, 10);
    } else {
      EXPECT_EQ(p.x, 10);
      EXPECT_NE(p.y, -10);
    }
    EXPECT_EQ(c.app->selected_node, 0u);
    EXPECT_FALSE(c.app->drag_state);
    EXPECT_TRUE(c.app->unsaved);
  }
}

TEST(CanvasPoints, ASmoothHandleTurnsTheOtherUnlessAltMakesACorner) {
  for (const bool alt : {false, true}) {
    Canvas c;
    const std::uint64_t id = add_curve(*c.app);
    // With snapping off the handle follows the pointer, so the expected offset needs no grid
    // rounding.
    c.app->snap = false;
    edit(c, id, 1);
    c.queue.modifiers({.alt = alt});
    // Grabs the outgoing handle at node plus offset, (0, 30) + (5, 0), and leaves it 5 below,
    // which makes the offset (5, 5).
    c.drag(0, {5, 30}, {5, 35});
    c.queue.modifiers({});
    const Node& n = c.app->design.find(id)->shape.get_if<design::Path>()->nodes[1];
    ASSERT_TRUE(n.h_out && n.h_in);
    // The toolkit puts the pointer on whole pixels.
    const double px = 1.5 / c.app->zoom;
    EXPECT_NEAR(n.h_out->x, 5, px);
    EXPECT_NEAR(n.h_out->y, 5, px);
    if (alt) {
      EXPECT_EQ(n.kind, NodeKind::Corner);
      // Alt breaks the link, so the incoming handle keeps its exact old value.
      EXPECT_EQ(*n.h_in, (geom::Pt{-5, 0}));
    } else {
      EXPECT_EQ(n.kind, NodeKind::Smooth);
      // The linked handle turns but keeps its own length of 5, although the dragged one has grown
      // to about 7.07. The next two checks fix its direction: a zero cross product and a negative
      // dot product mean exactly opposite.
      EXPECT_NEAR(n.h_in->len(), 5, 1e-9);
      EXPECT_NEAR(n.h_in->x * n.h_out->y - n.h_in->y * n.h_out->x, 0, 1e-9);  // on one line
      EXPECT_LT(n.h_in->x * n.h_out->x + n.h_in->y * n.h_out->y, 0);         // opposite
    }
  }
}

TEST(CanvasPoints, DoubleClickSwitchesANodeAndBackToAutomaticTangents) {
  Canvas c;
  const std::uint64_t id = add_curve(*c.app);
  edit(c, id);
  c.click({0, 30}, 2);
  // Looks the object up again and copies its nodes on each call, so a check never reads nodes from
  // before a click.
  const auto nodes = [&] { return c.app->design.find(id)->shape.get_if<design::Path>()->nodes; };
  EXPECT_EQ(nodes()[1].kind, NodeKind::Corner);
  EXPECT_FALSE(nodes()[1].h_in || nodes()[1].h_out);
  c.frame({}, 1.0f);  // past the double-click time
  c.click({0, 30}, 2);
  EXPECT_EQ(nodes()[1].kind, NodeKind::Smooth);
  // Going back to smooth does not restore the 5 mm handles; they were dropped with the switch to a
  // corner.
  EXPECT_FALSE(nodes()[1].h_in || nodes()[1].h_out);
  // A double-click on a node switches it and must not also insert one.
  EXPECT_EQ(nodes().size(), 3u);
}

TEST(CanvasPoints, ADoubleClickNearAnEdgeInsertsAndSelectsANodeFartherNothing) {
  struct Case {
    float points;  // beside the right edge
    std::size_t nodes;
    std::optional<std::size_t> selected;
  };
  // The new node lands on the right edge, between corners 1 and 2, and so takes number 2. At 30
  // points the click is out of the edge's reach and the four corners stay.
  for (const Case k : {Case{10, 5, 2}, Case{30, 4, std::nullopt}}) {
    Canvas c;
    edit(c, c.right);
    // Dividing by the zoom turns screen points into design units, so the reach is tested in points
    // whatever the zoom.
    c.click({30 + k.points / c.app->zoom, 0}, 2);
    EXPECT_EQ(c.app->design.find(c.right)->shape.points().size(), k.nodes) << k.points;
    EXPECT_EQ(c.app->selected_node, k.selected) << k.points;
  }
}

TEST(CanvasPoints, InAHoleTheNodeNumberCountsTheOuterRingFirst) {
  Canvas c;
  auto ring = [](double x0, double y0, double x1, double y1) {
    return design::geometry::Nodes{Node::corner({x0, y0}), Node::corner({x1, y0}), Node::corner({x1, y1}),
                                   Node::corner({x0, y1})};
  };
  const std::uint64_t id =
      c.app->design.add(design::Area{{ring(-20, 20, 20, 60), ring(-5, 35, 5, 45)}}, design::params::Style::Tatami, 0);
  edit(c, id);
  // Ten points right of the hole's right edge, at its middle height: the hole's ring is the near
  // one, the outer edge is far off.
  c.click({5 + 10 / c.app->zoom, 40}, 2);
  const auto* area = c.app->design.find(id)->shape.get_if<design::Area>();
  EXPECT_EQ(area->rings[0].size(), 4u);
  ASSERT_EQ(area->rings[1].size(), 5u);
  // Four outer nodes come first, then place 2 within the hole: number 6.
  EXPECT_EQ(c.app->selected_node, 4u + 2u);
  EXPECT_EQ(c.app->selection, std::vector<std::uint64_t>{id});
}

TEST(CanvasPoints, ALetterDraggedBackLosesItsAdjustment) {
  Canvas c;
  design::Lettering l;
  l.text = "AB";
  l.origin = {-20, 40};
  l.height = 12;
  const std::uint64_t id = c.app->design.add(design::Text{l}, design::params::Style::SatinFill, 0);
  edit(c, id);
  ASSERT_EQ(c.app->letter_boxes.size(), 2u);
  // Copied before any drag, so the later checks and the way back use the box where the letter
  // started.
  const app::LetterBox b = c.app->letter_boxes[1];
  const geom::Pt centre{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2};
  const auto glyphs = [&] { return c.app->design.find(id)->shape.get_if<design::Text>()->lettering.glyphs; };
  c.drag(0, centre, centre + geom::Pt{6, 3});
  // Just the moved letter gets a record; the untouched one has none.
  ASSERT_EQ(glyphs().size(), 1u);
  EXPECT_EQ(glyphs()[0].index, b.letter);
  // The toolkit puts the pointer on whole pixels, at both ends.
  const double px = 2.5 / c.app->zoom;
  EXPECT_NEAR(glyphs()[0].dx, 6, px);
  EXPECT_NEAR(std::abs(glyphs()[0].dy), 3, px);
  EXPECT_EQ(c.app->selected_letter, b.letter);
  c.drag(0, centre + geom::Pt{6, 3}, centre);
  // A letter back within reach of its start loses its record altogether instead of keeping one
  // near zero.
  EXPECT_TRUE(glyphs().empty());
}

TEST(CanvasPoints, AnEmptyClickEmptiesTheSelectionAndAnotherObjectIsTakenAlone) {
  Canvas c;
  edit(c, c.right, 0);
  // This lands inside the left square; node 0 belonged to the right one, so the node choice has to
  // go with the old selection.
  c.click({-20, 0});
  EXPECT_EQ(c.app->selection, std::vector<std::uint64_t>{c.left});
  EXPECT_FALSE(c.app->selected_node);
  c.click({0, 80});
  EXPECT_TRUE(c.app->selection.empty());
}

TEST(CanvasPoints, ANodeOrLetterOutOfRangeLeavesTheFrameAlone) {
  Canvas c;
  edit(c, c.right, 99);
  c.drag(0, {10, -10}, {14, -6});
  // The drag began on a real corner, yet with the stale node number 99 it moves nothing.
  EXPECT_EQ(c.first_point(c.right), (geom::Pt{10, -10}));
  c.app->selected_node.reset();
  // Planted drags name item 99 of a four-cornered square, one for each kind that carries an index,
  // as if the shape had shrunk in mid-drag.
  c.app->drag_state = app::Drag{app::drag::Node{c.right, 99, {0, 0}}};
  c.drag(0, {40, 40}, {44, 44});
  c.app->drag_state = app::Drag{app::drag::Handle{1, c.right, 99}};
  c.drag(0, {40, 40}, {44, 44});
  c.app->drag_state = app::Drag{app::drag::Letter{c.right, 99, {40, 40}}};
  c.drag(0, {40, 40}, {44, 44});
  EXPECT_EQ(c.app->design.find(c.right)->shape.points().size(), 4u);
  // One flag covers the whole run: had any of the drags counted as an edit, it would be set.
  EXPECT_FALSE(c.app->unsaved);
}

}  // namespace
