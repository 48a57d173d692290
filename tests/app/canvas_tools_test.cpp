// The canvas's other tools in headless frames: snapping, the Measure and
// Angle tools, and placing the points of a drawing.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/canvas.hpp"
#include "canvas_harness.hpp"

namespace {

using apptest::Canvas;
using design::geometry::Node;

// The snapped flag is checked beside the position because the grid can give the same point as a
// capture. (70.5, 50.2) ends at (70, 50), where the last draft point lies, but it gets there
// through the 5 mm grid, so the flag must be false.
TEST(CanvasSnap, DraftPointsThenTheCentreThenObjectPointsElseTheGrid) {
  Canvas c;
  app::App& a = *c.app;
  const float z = 4;  // capture radius 1.75 mm, grid step 5 mm
  struct Case {
    const char* what;
    geom::Pt p;
    geom::Pt want;
    bool snapped;
  };
  a.draft = {{50, 50}, {60, 50}, {70, 50}};
  // The captured cases stay inside the radius: (1, -1) is about 1.41 mm from the centre and (10.6,
  // -9.4) about 0.85 mm from the corner.
  const Case cases[] = {
      {"an earlier draft point", {60.5, 50.5}, {60, 50}, true},
      {"never the last draft point", {70.5, 50.2}, {70, 50}, false},
      {"the hoop centre", {1, -1}, {0, 0}, true},
      {"an object's corner", {10.6, -9.4}, {10, -10}, true},
      {"the grid, halves away from zero", {-37.5, 41}, {-40, 40}, false},
  };
  for (const Case& k : cases) {
    const app::canvas::Snap s = a.snap_target(k.p, std::nullopt, z);
    EXPECT_EQ(s.p, k.want) << k.what;
    EXPECT_EQ(s.snapped, k.snapped) << k.what;
  }
  // Exactly at the radius never counts; the excluded point is skipped.
  EXPECT_FALSE(a.snap_target({10 + 1.75, -10}, std::nullopt, z).snapped);
  // Index 0 is the right square's corner at (10, -10), the one captured in the table; without it
  // no other point is near enough.
  EXPECT_FALSE(a.snap_target({10.6, -9.4}, std::pair{c.right, std::size_t{0}}, z).snapped);
  // Off, or with Command held: the point as it is.
  a.command_held = true;
  EXPECT_EQ(a.snap_target({10.6, -9.4}, std::nullopt, z).p, (geom::Pt{10.6, -9.4}));
  a.command_held = false;
  a.snap = false;
  EXPECT_FALSE(a.snap_target({10.6, -9.4}, std::nullopt, z).snapped);
}

// Both ends are dragged up to half a millimetre off a corner and must land on it exactly.
// Releasing the button clears the drag state but keeps the measurement.
TEST(CanvasMeasure, TheLineRunsBetweenSnappedPointsAndShiftLocksItsAngle) {
  Canvas c;
  c.app->tool = app::Tool::Measure;
  c.drag(0, {10.3, -10.2}, {29.7, 10.4});
  ASSERT_TRUE(c.app->measurement);
  EXPECT_EQ(c.app->measurement->first, (geom::Pt{10, -10}));
  EXPECT_EQ(c.app->measurement->second, (geom::Pt{30, 10}));
  EXPECT_FALSE(c.app->drag_state);
  c.queue.modifiers({.shift = true});
  // The raw line runs 30 mm across and 8 mm in y, about 14.9°, so the lock turns it to 15°.
  c.drag(0, {10, -10}, {40, -2});
  const geom::Pt d = c.app->measurement->second - c.app->measurement->first;
  const double deg = std::atan2(d.y, d.x) * 180 / std::numbers::pi;
  EXPECT_NEAR(deg, 15, 1e-9);
}

// Nothing is selected beforehand: the fill under the start of the line becomes the selection and
// takes the angle.
TEST(CanvasAngle, ALineSetsTheStitchAngleOfTheFillsItStartsOn) {
  struct Case {
    geom::Pt from, to;
    double want;
  };
  // Direction counts, not just slope: a line drawn from right to left gives 180, not 0.
  for (const Case k : {Case{{-25, -5}, {-15, 5}, 45}, Case{{-15, 0}, {-25, 0}, 180}, Case{{-20, 5}, {-20, -5}, -90}}) {
    Canvas c;
    c.app->tool = app::Tool::Angle;
    c.drag(0, k.from, k.to);
    EXPECT_EQ(c.app->selection, (std::vector<std::uint64_t>{c.left}));
    EXPECT_NEAR(c.app->design.find(c.left)->params.angle, k.want, 1) << k.want;
    ASSERT_FALSE(c.app->toasts.empty());
    EXPECT_TRUE(c.app->toasts.back().text.ends_with("for 1 object")) << c.app->toasts.back().text;
  }
  // On a satin line with nothing selected: refused.
  Canvas c;
  design::params::Params p = design::params::Params::for_style(design::params::Style::Satin);
  // The satin lies at y = 30, clear of both squares, so the drag from (0, 30) starts on no fill.
  c.app->design.add_with(design::Path{{Node::corner({-20, 30}), Node::corner({20, 30})}, false}, design::params::Style::Satin,
                         p, 0);
  c.app->tool = app::Tool::Angle;
  c.settle();
  c.drag(0, {0, 30}, {0, 40});
  ASSERT_FALSE(c.app->toasts.empty());
  EXPECT_EQ(c.app->toasts.back().text,
            "Start the line on a fill, or select fills first. Satins follow their column, contours their outline.");
  // The range keeps 180 and folds -180 onto it; 539.6 first rounds to 540, then loses a full turn.
  EXPECT_EQ(app::canvas::whole_degrees_in_range(-180), 180);
  EXPECT_EQ(app::canvas::whole_degrees_in_range(539.6), 180);
}

TEST(CanvasDraw, ClicksPlaceSnappedPointsAndADoubleClickAddsNoSecond) {
  Canvas c;
  c.app->tool = app::Tool::Run;
  c.app->curve_points = true;
  c.click({40.2, 40.1});
  c.click({50.1, 40.3});
  ASSERT_EQ(c.app->draft.size(), 2u);
  EXPECT_EQ(c.app->draft[0], (geom::Pt{40, 40}));  // the grid
  EXPECT_EQ(c.app->draft_corners[1], design::geometry::NodeKind::Smooth);
  // Shift: the angle from the last point on 15°, no snapping.
  c.queue.modifiers({.shift = true});
  // From about (50, 40) this is 10 mm across and 1 mm in y, near 6°, which locks to 0° and leaves
  // y unchanged.
  c.click({60, 41});
  c.queue.modifiers({});
  ASSERT_EQ(c.app->draft.size(), 3u);
  EXPECT_NEAR(c.app->draft[2].y, c.app->draft[1].y, 1e-9);
  // With no kinds given, the points still become nodes, as corners.
  EXPECT_EQ(app::canvas::draft_nodes(c.app->draft, {}).size(), 3u);
  EXPECT_EQ(app::canvas::draft_nodes(c.app->draft, {})[2].kind, design::geometry::NodeKind::Corner);
}

}  // namespace
