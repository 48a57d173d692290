// The Stitches tool in headless frames: picking, dragging and marquees of
// needle points, inserting on stitch lines, and the first edit of generated
// stitches.
#include <gtest/gtest.h>

#include <cmath>

#include "app/canvas/rules.hpp"
#include "app/canvas/tools.hpp"
#include "app/canvas_harness.hpp"

namespace {

using apptest::Canvas;
using design::ManualCmd;
using design::ManualStitch;

// A stitch object on whole screen pixels: a jump to (40, 20), stitches to
// (50, 20) and (60, 20), a jump to (60, 30) and a stitch to (70, 30).
struct Needles : Canvas {
  std::uint64_t id = 0;
  Needles() {
    const app::canvas::View v = app->view();
    // Takes a point to the screen, rounds it to a whole pixel and brings it back. The toolkit puts
    // the pointer on whole pixels, so a press or a marquee corner at such a point meets it with no
    // rounding between them.
    auto pixel = [&](geom::Pt p) {
      const ImVec2 s = v.to_screen(p);
      return v.to_design(ImVec2(std::round(s.x), std::round(s.y)));
    };
    design::Stitches s;
    for (const auto& [p, cmd] : {std::pair{geom::Pt{40, 20}, ManualCmd::Jump}, {{50, 20}, ManualCmd::Stitch},
                                 {{60, 20}, ManualCmd::Stitch}, {{60, 30}, ManualCmd::Jump},
                                 {{70, 30}, ManualCmd::Stitch}}) {
      s.pts.push_back({pixel(p), cmd});
    }
    id = app->design.add(s, design::params::Style::Run, 0);
    app->tool = app::Tool::Stitches;
    app->selection = {id};
    settle();
  }
  // Finds the object afresh on each call and returns a reference into the design, so a test that
  // compares before with after must copy the list first.
  const std::vector<ManualStitch>& pts() const { return app->design.find(id)->shape.get_if<design::Stitches>()->pts; }
};

TEST(CanvasStitches, NearestPointWithinReachTakesTheLowerIndexOnTies) {
  const std::vector<ManualStitch> list{{{0, 0}}, {{2, 0}}, {{1, 0}}, {{1, 0}}};
  // Points 2 and 3 both lie 0.1 away and point 1 lies 0.9 away, so the tie goes to index 2.
  EXPECT_EQ(app::canvas::nearest_needle(list, {1.1, 0}, 1), 2u);
  EXPECT_EQ(app::canvas::nearest_needle(list, {-0.5, 0}, 1), 0u);
  // The closest point, (2, 0), is 3 away and the reach is 1.
  EXPECT_EQ(app::canvas::nearest_needle(list, {5, 0}, 1), std::nullopt);
  // Lines end in a Stitch; a jump is no line.
  const std::vector<ManualStitch> lines{{{0, 0}, ManualCmd::Jump}, {{10, 0}, ManualCmd::Jump}, {{10, 10}}};
  // The jump along y = 0 passes only 1 from (5, 1) but is skipped. The line from (10, 0) to (10,
  // 10) is next at distance 5, and it is named by the index of the stitch that ends it.
  const auto hit = app::canvas::nearest_stitch_line(lines, {5, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->end, 2u);
  EXPECT_NEAR(hit->dist, 5, 1e-12);
}

TEST(CanvasStitches, PressingASelectedPointDragsTheSelectionAnUnselectedOneAlone) {
  Needles n;
  app::App& a = *n.app;
  const std::vector<ManualStitch> before = n.pts();
  a.stitch_selection = {1, 2};
  n.drag(0, before[1].p, before[1].p + geom::Pt{2, 3});
  const geom::Pt moved = n.pts()[1].p - before[1].p;
  // The pointer moves in whole pixels, so the offset is checked to 2.5 pixels, turned into design
  // units by the zoom.
  EXPECT_NEAR(moved.x, 2, 2.5 / a.zoom);
  EXPECT_EQ(n.pts()[2].p - before[2].p, moved);
  EXPECT_EQ(n.pts()[4].p, before[4].p);
  EXPECT_EQ(a.stitch_selection, (std::vector<std::size_t>{1, 2}));
  // Point 4 is not in the selection {1, 2}, so pressing it replaces the selection before the drag
  // starts. Points 1 and 2 must keep the offset of the first drag.
  n.drag(0, before[4].p, before[4].p + geom::Pt{0, 4});
  EXPECT_EQ(a.stitch_selection, std::vector<std::size_t>{4});
  EXPECT_NE(n.pts()[4].p, before[4].p);
  EXPECT_EQ(n.pts()[2].p - before[2].p, moved);
  EXPECT_TRUE(a.unsaved);
}

TEST(CanvasStitches, AMarqueeTakesPointsOnItsEdgesAndShiftAdds) {
  Needles n;
  app::App& a = *n.app;
  const std::vector<ManualStitch> pts = n.pts();
  a.stitch_selection = {0};
  // Point 1 lies on the lower edge and point 2 on the corner, and both count. Without Shift the
  // earlier selection {0} is replaced.
  n.drag(0, {45, 10}, pts[2].p);  // its corner exactly on the third point
  EXPECT_EQ(a.stitch_selection, (std::vector<std::size_t>{1, 2}));
  n.queue.modifiers({.shift = true});
  // Only point 4, near (70, 30), is inside, and Shift adds it to the two already held.
  n.drag(0, {65, 25}, {75, 35});
  n.queue.modifiers({});
  EXPECT_EQ(a.stitch_selection, (std::vector<std::size_t>{1, 2, 4}));
  EXPECT_EQ(n.pts(), pts);
}

TEST(CanvasStitches, ClicksToggleWithShiftAndEmptyCanvasKeepsTheObject) {
  Needles n;
  app::App& a = *n.app;
  const std::vector<ManualStitch> pts = n.pts();
  n.click(pts[1].p);
  EXPECT_EQ(a.stitch_selection, std::vector<std::size_t>{1});
  // The long frame sets this click apart from the next, so that the two are not read as a
  // double-click.
  n.frame({}, 1.0f);
  n.queue.modifiers({.shift = true});
  n.click(pts[2].p);
  n.frame({}, 1.0f);
  // With Shift still held, point 2 has joined point 1. This click takes point 1 out again and
  // leaves {2}.
  n.click(pts[1].p);
  n.queue.modifiers({});
  EXPECT_EQ(a.stitch_selection, std::vector<std::size_t>{2});
  n.frame({}, 1.0f);
  n.click({0, 80});
  EXPECT_TRUE(a.stitch_selection.empty());
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{n.id});
}

TEST(CanvasStitches, ADoubleClickInsertsAtThePointerBesideAStitchLineOnly) {
  Needles n;
  app::App& a = *n.app;
  // Beside the jump from (60, 20) to (60, 30): nothing.
  n.click({60.4, 25}, 2);
  // The pointer is 0.4 from the segment, but point 3 is a Jump, so there is no line to insert on.
  EXPECT_EQ(n.pts().size(), 5u);
  n.frame({}, 1.0f);
  // Beside the stitch line to (60, 20): a new point before its end, selected.
  const geom::Pt at{55, 20.5};
  n.click(at, 2);
  // The new point takes index 2, and the old end of the line moves up to index 3.
  ASSERT_EQ(n.pts().size(), 6u);
  EXPECT_NEAR(n.pts()[2].p.x, at.x, 1.5 / a.zoom);
  EXPECT_NEAR(n.pts()[2].p.y, at.y, 1.5 / a.zoom);
  EXPECT_EQ(n.pts()[2].cmd, ManualCmd::Stitch);
  EXPECT_EQ(a.stitch_selection, std::vector<std::size_t>{2});
}

TEST(CanvasStitches, TheFirstEditOfAGeneratedFillMakesItsHandEdits) {
  Canvas c;
  app::App& a = *c.app;
  a.tool = app::Tool::Stitches;
  a.selection = {c.left};
  c.settle();
  const design::EmbObject& o = *a.design.find(c.left);
  ASSERT_TRUE(o.blocks);
  const std::vector<ManualStitch> generated = app::canvas::editable_list(o).list();
  ASSERT_GT(generated.size(), 10u);
  // A point from the middle of the list has generated stitches before and after it.
  const std::size_t i = generated.size() / 2;
  c.click(generated[i].p);
  EXPECT_FALSE(o.manual);  // picking changes nothing
  c.frame({}, 1.0f);
  c.drag(0, generated[i].p, generated[i].p + geom::Pt{3, 3});
  const design::EmbObject& edited = *a.design.find(c.left);
  ASSERT_TRUE(edited.manual);
  EXPECT_EQ(edited.manual->size(), generated.size());
  // The check goes by the index the tool picked, not by i, because another point close to the
  // pointer may have been the one chosen.
  EXPECT_NE((*edited.manual)[a.stitch_selection.front()].p, generated[a.stitch_selection.front()].p);
}

}  // namespace
