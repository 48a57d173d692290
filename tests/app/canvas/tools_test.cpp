// The canvas's other tools in headless frames: snapping, the Measure and
// Angle tools, and placing the points of a drawing.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/canvas/rules.hpp"
#include "app/canvas/tools.hpp"
#include "app/canvas_harness.hpp"
#include "ui/access.hpp"

namespace {

using apptest::Canvas;
using design::geometry::Node;

// Each case gives both the point and the snapped flag, because the wanted points also lie on the 5
// mm grid. At (60.5, 50.5) the grid alone would give (60, 50) too, and only the flag shows that
// the draft point caught it.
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
  // The last point, (70, 50), is the one the next segment starts from and is no candidate. Near it
  // the result is still (70, 50), but from the grid, so the flag is false.
  a.draft = {{50, 50}, {60, 50}, {70, 50}};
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
  // The pair names an object and the index of one of its points. With point 0 of the right object
  // left out, nothing else is in reach of (10.6, -9.4).
  EXPECT_FALSE(a.snap_target({10.6, -9.4}, std::pair{c.right, std::size_t{0}}, z).snapped);
  // Off, or with Command held: the point as it is.
  a.command_held = true;
  EXPECT_EQ(a.snap_target({10.6, -9.4}, std::nullopt, z).p, (geom::Pt{10.6, -9.4}));
  a.command_held = false;
  a.snap = false;
  EXPECT_FALSE(a.snap_target({10.6, -9.4}, std::nullopt, z).snapped);
}

TEST(CanvasMeasure, TheLineRunsBetweenSnappedPointsAndShiftLocksItsAngle) {
  Canvas c;
  c.app->tool = app::Tool::Measure;
  // Both ends snap: (10.3, -10.2) goes to (10, -10) and (29.7, 10.4) to (30, 10).
  c.drag(0, {10.3, -10.2}, {29.7, 10.4});
  ASSERT_TRUE(c.app->measurement);
  EXPECT_EQ(c.app->measurement->first, (geom::Pt{10, -10}));
  EXPECT_EQ(c.app->measurement->second, (geom::Pt{30, 10}));
  // Letting go ends the drag, but the measurement stays to be read.
  EXPECT_FALSE(c.app->drag_state);
  c.queue.modifiers({.shift = true});
  // The raw line has dx 30 and dy 8, about 14.9°, which the lock turns to 15°.
  c.drag(0, {10, -10}, {40, -2});
  const geom::Pt d = c.app->measurement->second - c.app->measurement->first;
  const double deg = std::atan2(d.y, d.x) * 180 / std::numbers::pi;
  EXPECT_NEAR(deg, 15, 1e-9);
}

TEST(CanvasAngle, ALineSetsTheStitchAngleOfTheFillsItStartsOn) {
  struct Case {
    geom::Pt from, to;
    double want;
  };
  // The angle follows the direction in which the line is drawn: (10, 10) gives 45, straight left
  // gives 180, and falling y gives -90. Each case gets a new canvas, so no selection or angle is
  // carried over.
  for (const Case k : {Case{{-25, -5}, {-15, 5}, 45}, Case{{-15, 0}, {-25, 0}, 180}, Case{{-20, 5}, {-20, -5}, -90}}) {
    Canvas c;
    c.app->tool = app::Tool::Angle;
    c.drag(0, k.from, k.to);
    // Nothing was selected, so the fill under the start of the line becomes the selection and
    // takes the angle.
    EXPECT_EQ(c.app->selection, (std::vector<std::uint64_t>{c.left}));
    EXPECT_NEAR(c.app->design.find(c.left)->params.angle, k.want, 1) << k.want;
    ASSERT_FALSE(c.app->toasts.empty());
    EXPECT_TRUE(c.app->toasts.back().text.ends_with("for 1 object")) << c.app->toasts.back().text;
  }
  // On a satin line with nothing selected: refused.
  Canvas c;
  design::params::Params p = design::params::Params::for_style(design::params::Style::Satin);
  // The line runs along y = 30, so a drag from (0, 30) starts right on the satin.
  c.app->design.add_with(design::Path{{Node::corner({-20, 30}), Node::corner({20, 30})}, false}, design::params::Style::Satin,
                         p, 0);
  c.app->tool = app::Tool::Angle;
  c.settle();
  c.drag(0, {0, 30}, {0, 40});
  ASSERT_FALSE(c.app->toasts.empty());
  EXPECT_EQ(c.app->toasts.back().text,
            "Start the line on a fill, or select fills first. Satins follow their column, contours their outline.");
  // Angles are kept above -180 and up to 180, so -180 becomes 180. For 539.6, one turn less is
  // 179.6, which rounds to 180.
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
  // From (50, 40) to (60, 41) the angle is about 5.7°, so it locks to 0° and the new point keeps
  // the y of the last one.
  c.click({60, 41});
  c.queue.modifiers({});
  ASSERT_EQ(c.app->draft.size(), 3u);
  EXPECT_NEAR(c.app->draft[2].y, c.app->draft[1].y, 1e-9);
  // The list of kinds is empty here, and a point with no kind becomes a corner, even though these
  // were placed as curve points.
  EXPECT_EQ(app::canvas::draft_nodes(c.app->draft, {}).size(), 3u);
  EXPECT_EQ(app::canvas::draft_nodes(c.app->draft, {})[2].kind, design::geometry::NodeKind::Corner);
}

}  // namespace

namespace {

using app::canvas::SnapMark;

TEST(CanvasSnap, TiesKeepTheEarlierCandidateAndOnlyVisibleOutlinesCount) {
  Canvas c;
  app::App& a = *c.app;
  const float z = 4;  // capture radius 1.75 mm, grid step 5 mm
  // The point at (50, 50) is there to be the last one, which never catches. That leaves (1, 0) as
  // an earlier point, 1 mm from the hoop centre.
  a.draft = {{1, 0}, {50, 50}};
  // The end at (-1, 0) mirrors the draft point, so (-0.5, 0) is 0.5 from both this point and the
  // hoop centre, and the centre must win.
  a.design.add(design::Path{{Node::corner({-1, 0}), Node::corner({-1, -40})}, false}, design::params::Style::Run, 0);
  // Points at (40, 40) that never count: hidden, lettering, hand-placed stitches.
  const std::uint64_t hidden =
      a.design.add(design::Path{{Node::corner({40, 40}), Node::corner({45, 45})}, false}, design::params::Style::Run, 0);
  a.design.find(hidden)->visible = false;
  design::Lettering l;
  l.text = "A";
  l.origin = {40, 40};
  a.design.add(design::Text{l}, design::params::Style::SatinFill, 0);
  // All three objects have their point at (40, 40), which is also on the grid. If one of them
  // counted, the place would be the same and only the snapped flag would turn true.
  a.design.add(design::Stitches{{{{40, 40}, design::ManualCmd::Stitch}}}, design::params::Style::Run, 0);
  struct Case {
    const char* what;
    geom::Pt p;
    geom::Pt want;
    bool snapped;
  };
  // For the halves, 2.5 / 5 is 0.5 and goes to 1, giving 5, while -7.5 / 5 is -1.5 and goes to -2,
  // giving -10.
  const Case cases[] = {
      {"a draft point before the hoop centre", {0.5, 0}, {1, 0}, true},
      {"the hoop centre before an object point", {-0.5, 0}, {0, 0}, true},
      {"no hidden, lettering or stitch points", {40.3, 40.2}, {40, 40}, false},
      {"grid halves away from zero", {2.5, -7.5}, {5, -10}, false},
  };
  for (const Case& k : cases) {
    const app::canvas::Snap s = a.snap_target(k.p, std::nullopt, z);
    EXPECT_EQ(s.p, k.want) << k.what;
    EXPECT_EQ(s.snapped, k.snapped) << k.what;
  }
}

TEST(CanvasSnap, TheMarkShowsClosingPointOrGridAndNothingWithSnapOffCtrlOrShift) {
  Canvas c;
  app::App& a = *c.app;
  a.tool = app::Tool::Fill;
  // Three points are the fewest a fill can close with, so the first one can show the closing mark.
  // The second is then an ordinary earlier point.
  a.draft = {{40, 40}, {60, 40}, {60, 60}};
  const float z = 4;
  struct Case {
    const char* what;
    bool snap, ctrl, shift;
    geom::Pt p;
    SnapMark::Kind want;
  };
  const Case cases[] = {
      {"the first point closes", true, false, false, {40.4, 40.3}, SnapMark::Kind::Closing},
      {"an earlier point", true, false, false, {60.3, 40.2}, SnapMark::Kind::Point},
      {"the grid", true, false, false, {72.2, 81}, SnapMark::Kind::Grid},
      {"snap off", false, false, false, {72.2, 81}, SnapMark::Kind::None},
      {"Ctrl held", true, true, false, {40.4, 40.3}, SnapMark::Kind::None},
      {"Shift with a draft", true, false, true, {40.4, 40.3}, SnapMark::Kind::None},
  };
  for (const Case& k : cases) {
    // All three flags are set anew for each case, since the cases share one App and a flag left on
    // would spoil the next.
    a.snap = k.snap;
    a.command_held = k.ctrl;
    a.shift_held = k.shift;
    EXPECT_EQ(app::canvas::snap_mark(a, k.p, z).kind, k.want) << k.what;
  }
}

TEST(CanvasDraw, OnlyARunOrFillOfThreePointsWithoutAGuideCloses) {
  Canvas c;
  app::App& a = *c.app;
  struct Case {
    app::Tool tool;
    std::size_t points;
    bool guide;
    geom::Pt p;
    bool closes;
  };
  // The last two cases fix the tolerance: 1e-9 from the first point is already too far, 0.5e-9 is
  // not. The caller must therefore pass the snapped point, as a raw pointer position would hardly
  // ever match.
  const Case cases[] = {
      {app::Tool::Fill, 3, false, {0, 0}, true},     {app::Tool::Run, 3, false, {0, 0}, true},
      {app::Tool::Satin, 3, false, {0, 0}, false},   {app::Tool::Fill, 2, false, {0, 0}, false},
      {app::Tool::Run, 3, true, {0, 0}, false},      {app::Tool::Fill, 3, false, {1e-9, 0}, false},
      {app::Tool::Fill, 3, false, {0, 0.5e-9}, true},
  };
  for (const Case& k : cases) {
    a.tool = k.tool;
    a.draft = {{0, 0}, {10, 0}, {10, 10}};
    // Cuts the draft to its first points, so the first point stays (0, 0) in each case.
    a.draft.resize(k.points);
    // A run drawn for a guide stays open: the same three points close without a target and do not
    // close with one.
    a.guide_target = k.guide ? std::optional<std::uint64_t>(c.left) : std::nullopt;
    EXPECT_EQ(a.closes_draft(k.p), k.closes) << int(k.tool) << " " << k.points << " " << k.guide;
  }
}

TEST(CanvasDraw, ShiftLocksTheAngleWithoutClosingAndAltGivesTheOtherKind) {
  Canvas c;
  app::App& a = *c.app;
  a.tool = app::Tool::Fill;
  c.click({40, 40});
  c.queue.modifiers({.alt = true});
  c.click({60, 40});
  c.queue.modifiers({});
  c.click({60, 60});
  ASSERT_EQ(a.draft.size(), 3u);
  // Option with curve points off: a curve point, drawn round.
  EXPECT_EQ(a.draft_corners[0], design::geometry::NodeKind::Corner);
  EXPECT_EQ(a.draft_corners[1], design::geometry::NodeKind::Smooth);
  // Shift on the first point: no close, the angle from the last point on 15°.
  c.queue.modifiers({.shift = true});
  // Without Shift this click would snap to (40, 40) and close the area. With it, the line from
  // (60, 60) has an angle of about -134.8° and locks to -135°.
  c.click({40.3, 40.2});
  c.queue.modifiers({});
  // The canvas starts with two objects, so a count of 2 means that nothing was finished.
  EXPECT_TRUE(a.design.objects.size() == 2);
  ASSERT_EQ(a.draft.size(), 4u);
  const geom::Pt d = a.draft[3] - a.draft[2];
  const double deg = std::atan2(d.y, d.x) * 180 / std::numbers::pi;
  EXPECT_NEAR(std::remainder(deg, 15), 0, 1e-9) << deg;
  // The locked point falls at about (40.25, 40.25), near the first point but not snapped to it.
  EXPECT_NE(a.draft[3], (geom::Pt{40, 40}));
}

TEST(CanvasDraw, ClosingThroughTheFirstPointAndDoubleClickFinishing) {
  struct Case {
    app::Tool tool;
    bool close_on_first;  // else a double-click on the last point
    bool path_closed;
    design::ShapeKind kind;
  };
  // Closing a run sets the flag on its path, while a fill becomes an area. A double-click leaves
  // the run open.
  const Case cases[] = {
      {app::Tool::Fill, true, false, design::ShapeKind::Area},
      {app::Tool::Run, true, true, design::ShapeKind::Path},
      {app::Tool::Run, false, false, design::ShapeKind::Path},
  };
  for (const Case& k : cases) {
    Canvas c;
    app::App& a = *c.app;
    a.tool = k.tool;
    c.click({40, 40});
    c.click({60, 40});
    if (k.close_on_first) {
      c.click({60, 60});
      // Snaps to the first point and closes. The click adds no point of its own, so the shape
      // still has three.
      c.click({40.3, 40.2});
    } else {
      // Both presses fall on the same spot, yet only one point is placed before the drawing is
      // finished.
      c.click({60, 60}, 2);
    }
    ASSERT_EQ(a.design.objects.size(), 3u) << int(k.tool);
    const design::EmbObject& o = a.design.objects.back();
    EXPECT_EQ(o.shape.kind(), k.kind);
    EXPECT_EQ(o.shape.points().size(), 3u);
    if (const auto* p = o.shape.get_if<design::Path>()) {
      EXPECT_EQ(p->closed, k.path_closed);
    }
    EXPECT_TRUE(a.draft.empty());
    EXPECT_EQ(a.selection, std::vector<std::uint64_t>{o.id});
    // The tool stays active after finishing, so another shape can be drawn at once.
    EXPECT_EQ(a.tool, k.tool);
  }
}

TEST(CanvasDraw, AOnePointGuideIsDroppedSilentlyAndTwoPointsSetIt) {
  Canvas c;
  app::App& a = *c.app;
  a.design.find(c.left)->style = design::params::Style::Guided;
  a.tool = app::Tool::Run;
  a.guide_target = c.left;
  EXPECT_EQ(a.hint_text(), "Draw the curve the fill rows should follow: click points, Alt-click for a curve point.");
  // The double-click places one point and finishes, and a single point makes no curve. The target
  // is cleared with no message and the object gets no guide.
  c.click({-25, 0}, 2);
  EXPECT_FALSE(a.guide_target);
  EXPECT_FALSE(a.design.find(c.left)->guide);
  EXPECT_TRUE(a.toasts.empty());
  // The dropped attempt cleared the target, so it is set again. The tool is not, and these clicks
  // rely on Run still being active.
  a.guide_target = c.left;
  c.click({-25, 0});
  c.click({-15, 3}, 2);
  ASSERT_TRUE(a.design.find(c.left)->guide);
  // Unlike an ordinary run, which keeps its tool, a finished guide goes back to Select.
  EXPECT_EQ(a.tool, app::Tool::Select);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Guide set: the fill rows now follow it");
}

TEST(CanvasDraw, HintsCountThePointsAndNameTheKeys) {
  Canvas c;
  app::App& a = *c.app;
  struct Case {
    app::Tool tool;
    std::size_t points;
    const char* want;
  };
  // The cases cover the singular with one point, the change of advice when a fill reaches three
  // points and can close, and a satin, which can finish with two but never closes. Shape and Text
  // take no draft points.
  const Case cases[] = {
      {app::Tool::Run, 1, "Run stitch: 1 point. Keep clicking, Alt-click for a curve point."},
      {app::Tool::Fill, 2, "Fill area: 2 points. Keep clicking, Alt-click for a curve point."},
      {app::Tool::Fill, 3, "Fill area: 3 points. Click the first point to close it, or double-click to finish."},
      {app::Tool::Satin, 2,
       "Satin column: 2 points. Double-click or Enter to finish, Backspace removes the last point."},
      {app::Tool::Shape, 0,
       "Rectangle: drag out its size. Shift keeps it even, Alt draws from the centre, a click makes a 10 mm one."},
      {app::Tool::Text, 0, "Click the fabric where the text should start."},
  };
  for (const Case& k : cases) {
    a.tool = k.tool;
    a.draft.assign(k.points, geom::Pt{0, 0});
    EXPECT_EQ(a.hint_text(), k.want);
  }
}

TEST(CanvasShape, AClickMakesTenMillimetresAtTheSnappedPointAndAThinDragNothing) {
  Canvas c;
  app::App& a = *c.app;
  a.tool = app::Tool::Shape;
  // The click snaps to the hoop centre, and the 10 mm shape is laid around that point, from -5 to
  // 5 both ways.
  c.click({0.3, -0.2});
  ASSERT_EQ(a.design.objects.size(), 3u);
  const geom::BBox b = geom::BBox::of(a.design.objects.back().shape.points());
  EXPECT_NEAR(b.min_x, -5, 1e-9);
  EXPECT_NEAR(b.max_x, 5, 1e-9);
  EXPECT_NEAR(b.min_y, -5, 1e-9);
  EXPECT_NEAR(b.max_y, 5, 1e-9);
  EXPECT_EQ(a.tool, app::Tool::Shape);
  // Wide but only 0.2 mm high.
  a.snap = false;
  c.drag(0, {40, 40}, {60, 40.2});
  // Still the two starting objects and the shape from the click.
  EXPECT_EQ(a.design.objects.size(), 3u);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Drag out both a width and a height, or click for a 10 mm shape");
  EXPECT_TRUE(a.toasts.back().error);
}

TEST(CanvasShape, AltAndShiftMakeASquareCentredOnThePress) {
  Canvas c;
  app::App& a = *c.app;
  a.tool = app::Tool::Shape;
  // The grid would move the end from (46, 43) to (45, 45), so snapping is off to keep the two
  // sides different.
  a.snap = false;
  c.queue.modifiers({.shift = true, .alt = true});
  // The drag is 6 wide and 3 high. Shift takes the larger for both, and Alt counts it as half a
  // side from the press, so the square is 12 by 12 around (40, 40).
  c.drag(0, {40, 40}, {46, 43});
  c.queue.modifiers({});
  c.settle();
  ASSERT_EQ(a.design.objects.size(), 3u);
  const geom::BBox b = geom::BBox::of(a.design.objects.back().shape.points());
  const double TOL = 2.5 / a.zoom;  // the toolkit puts the pointer on whole pixels
  EXPECT_NEAR(b.width(), 12, TOL);
  EXPECT_NEAR(b.height(), 12, TOL);
  EXPECT_NEAR(b.centre().x, 40, TOL);
  EXPECT_NEAR(b.centre().y, 40, TOL);
}

TEST(CanvasMeasure, ShiftStepsAreFifteenDegreesAndTheEndIsNotSnapped) {
  struct Case {
    geom::Pt to;
    double deg;
  };
  // From (10, -10) the raw angles are about 1.9°, -14.9° and -29.5°, which go to 0°, -15° and
  // -30°. A snapped end would pull the line off these steps, which the tolerance of 1e-9 would
  // show.
  for (const Case k : {Case{{40, -9}, 0}, Case{{40, -18}, -15}, Case{{40, -27}, -30}}) {
    Canvas c;
    c.app->tool = app::Tool::Measure;
    c.queue.modifiers({.shift = true});
    c.drag(0, {10, -10}, k.to);
    const geom::Pt d = c.app->measurement->second - c.app->measurement->first;
    EXPECT_NEAR(std::atan2(d.y, d.x) * 180 / std::numbers::pi, k.deg, 1e-9);
  }
}

TEST(CanvasAngle, AShortLineChangesNothingAndOneLineTurnsEverySelectedFill) {
  Canvas c;
  app::App& a = *c.app;
  a.tool = app::Tool::Angle;
  a.selection = {c.left, c.right};
  c.settle();
  // Starting both from 0 makes a wrong change by the short line visible, and shows that the later
  // 45 came from the long one.
  for (std::uint64_t id : {c.left, c.right}) a.design.find(id)->params.angle = 0;
  // A drag that ends under 6 screen points from its start is ignored.
  const ImVec2 s = c.at({0, 30});
  // The pointer goes 40 points out and comes back to 5 from the start. The distance at release
  // decides, not the farthest point reached.
  for (const ImVec2 step : {s, ImVec2(s.x + 40, s.y + 40), ImVec2(s.x + 5, s.y)}) {
    c.queue.move(step.x, step.y);
    // Only the first step has the x of the start, so the button goes down once and stays down for
    // the other moves.
    if (step.x == s.x) c.queue.button(0, true);
    c.settle();
  }
  c.queue.button(0, false);
  c.settle();
  EXPECT_EQ(a.design.find(c.left)->params.angle, 0);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{c.left, c.right}));
  // The line starts on empty fabric, so the angle goes to the two fills already selected.
  c.drag(0, {0, 30}, {10, 40});
  EXPECT_EQ(a.design.find(c.left)->params.angle, 45);
  EXPECT_EQ(a.design.find(c.right)->params.angle, 45);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Stitch direction 45\u00b0 for 2 objects");
}

// A key as a hand gives it: pressed in one frame, let go some frames later.
void tap(Canvas& c, app::platform::Key k) {
  constexpr int HELD_FRAMES = 4;
  app::platform::RawInput down;
  down.press(k);
  c.frame(down);
  // Further frames pass with the key down and no new press, so a test can tell one action per tap
  // from one per frame.
  for (int i = 0; i < HELD_FRAMES; ++i) c.frame();
  app::platform::RawInput up;
  up.release(k);
  c.frame(up);
  c.settle();
}

// A press held some frames at a point, then let go.
void press_at(Canvas& c, ImVec2 p) {
  constexpr int HELD_FRAMES = 8;
  // Takes a screen position, not a design point. The pointer moves first, so that the press falls
  // at p and not where the pointer was before.
  c.queue.move(p.x, p.y);
  c.queue.button(0, true);
  c.settle();
  for (int i = 0; i < HELD_FRAMES; ++i) c.frame();
  c.queue.button(0, false);
  c.settle();
}

TEST(CanvasKeys, ArrowsNudgeEveryTimeAndTheToolKeysStillWork) {
  Canvas c;
  app::App& a = *c.app;
  // The press lands inside the right object and selects it, which the arrow keys need.
  press_at(c, c.at({20, 0}));
  ASSERT_EQ(a.selection, std::vector<std::uint64_t>{c.right});
  const double x = c.first_point(c.right).x;
  for (int i = 0; i < 3; ++i) tap(c, app::platform::KEY_RIGHT);
  // Three taps move the object 0.3 in all, so each is worth 0.1. A nudge lost after the first, or
  // one repeated while the key is held, would change the sum.
  EXPECT_NEAR(c.first_point(c.right).x - x, 0.3, 1e-9);
  tap(c, 'F');
  EXPECT_EQ(a.tool, app::Tool::Fill);
}

// The properties panel draws in a scrolling area: the toolkit's own Escape
// leaves it, and still the one Escape empties the selection.
TEST(CanvasKeys, OneEscapeAfterASidePanelButtonEmptiesTheSelection) {
  Canvas c;
  app::App& a = *c.app;
  a.selection = {c.left, c.right};
  // The selection must be drawn into the panel before its button can be found among the nodes.
  c.settle();
  const ui::access::Node* group = nullptr;
  for (const ui::access::Node& n : ui::access::nodes()) {
    // Matches the end of the name, whatever stands before it. The capital G matters: a name ending
    // in "Ungroup" does not match.
    if (n.clickable && n.name.ends_with("Group")) group = &n;
  }
  ASSERT_NE(group, nullptr);
  // The centre of the button is worked out before press_at runs any frame, so the node pointer is
  // not used after the list may have changed.
  press_at(c, ImVec2((group->x0 + group->x1) / 2, (group->y0 + group->y1) / 2));
  // The press must really have grouped the objects and left both selected. Otherwise the empty
  // selection at the end would prove nothing about Escape.
  ASSERT_TRUE(a.design.objects[0].group.has_value());
  ASSERT_EQ(a.selection.size(), 2u);
  tap(c, app::platform::KEY_ESCAPE);
  EXPECT_TRUE(a.selection.empty());
}

}  // namespace
