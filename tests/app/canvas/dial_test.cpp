// The stitch-direction dial: its angle rules, the throttled regeneration by
// the clock handed in, and dragging, releasing and cancelling its grips.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "app/canvas/rules.hpp"
#include "app/canvas/tools.hpp"
#include "app/canvas_harness.hpp"
#include "imgui_internal.h"
#include "ui/access.hpp"

namespace {

using apptest::Canvas;

// A screen offset of the given length: y grows downwards, so 90 degrees points down and positive
// angles turn clockwise as seen.
ImVec2 towards(double deg, float len = 100) {
  const double r = deg * std::numbers::pi / 180;
  return ImVec2(static_cast<float>(std::cos(r)) * len, static_cast<float>(std::sin(r)) * len);
}

TEST(CanvasDial, AnglesRoundHalvesAwayAndStayInTheHalfOpenRange) {
  struct Case {
    ImVec2 v;
    bool far, shift;
    std::optional<double> want;
  };
  // Results lie above -180 up to 180, so a hair under -180 reports 180. The far grip adds half a
  // turn and wraps: 90 + 180 = 270, given as -90. Shift rounds to steps of 15: 22.6 / 15 = 1.51
  // gives 30, 22.4 / 15 = 1.49 gives 15. An offset of 4 points or less has no angle.
  const Case cases[] = {
      {towards(0), false, false, 0},          {ImVec2(-100, -1e-4f), false, false, 180},
      {ImVec2(-100, 0), false, false, 180},   {towards(0), true, false, 180},
      {towards(90), true, false, -90},        {towards(10.6), false, false, 11},
      {towards(-10.6), false, false, -11},    {towards(10.4), false, false, 10},
      {towards(22.6), false, true, 30},       {towards(-22.6), false, true, -30},
      {towards(22.4), false, true, 15},       {ImVec2(4, 0), false, false, std::nullopt},
      {ImVec2(4.01f, 0), false, false, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(app::canvas::dial_angle(k.v, k.far, k.shift), k.want) << k.v.x << "," << k.v.y << " " << k.far;
  }
}

TEST(CanvasDial, ADragRegeneratesAtMostOncePerSixHundredthsOfASecond) {
  Canvas c;
  app::App& a = *c.app;
  const auto cached = std::make_shared<const design::BlockList>();
  // Non-null blocks and a lowered flag are the clean state; a turn that regenerates shows by
  // dropping the blocks and raising the flag.
  const auto cache = [&] {
    for (std::uint64_t id : {c.left, c.right}) a.design.find(id)->blocks = cached;
    a.needs_rebuild = false;
  };
  cache();
  // The drag is planted by hand with 10.0 as its last regeneration time, so no frames or real
  // clock take part.
  a.drag_state = app::Drag{app::drag::DirectionHandle{false, 1, {0, 0}, 10.0, {c.left, c.right}, {}}};
  struct Step {
    double now;
    double deg;
    bool regenerates;
  };
  // The wait counts from the last regeneration, not the last move: 10.06 is 0.06 s after 10.0 and
  // regenerates, 10.10 is 0.04 s after that and waits, 10.121 is 0.061 s after it and regenerates
  // again.
  const Step steps[] = {{10.02, 20, false}, {10.05, 25, false}, {10.06, 30, true},
                        {10.10, 35, false}, {10.121, 40, true}, {10.13, 45, false}};
  for (const Step& s : steps) {
    app::canvas::dial_turn(a, towards(s.deg), ImVec2(0, 0), s.now);
    // The angle follows the pointer even while regeneration is held back; the throttle delays
    // stitches, not the parameter.
    EXPECT_EQ(a.design.find(c.left)->params.angle, s.deg) << s.now;
    EXPECT_EQ(a.design.find(c.right)->params.angle, s.deg) << s.now;
    EXPECT_EQ(a.needs_rebuild, s.regenerates) << s.now;
    EXPECT_EQ(a.design.find(c.right)->blocks == nullptr, s.regenerates) << s.now;
    EXPECT_TRUE(a.history.dirty && a.unsaved);
    // Without this reset the flag raised at 10.06 would still stand at 10.10 and hide the
    // throttling.
    cache();
  }
}

// Two selected objects with unlike angles, 30 and 60, so that the dial starts out mixed and a
// restored angle can be told from a shared one.
struct Dial : Canvas {
  Dial() {
    app->design.find(left)->params.angle = 30;
    app->design.find(right)->params.angle = 60;
    app->selection = {left, right};
    settle();
  }
  // The result is dereferenced unchecked: call it only while the selection and tool give the dial
  // a place.
  app::canvas::DialPlace place() const { return *app::canvas::dial_place(*app, app->view()); }
  // Presses a grip and moves the pointer to `to`, frame by frame; the button stays down.
  void grab(ImVec2 from, ImVec2 to) {
    // The pointer rests on the grip for its own frames before the press, and the press gets its
    // own before any motion, so hover, press and drag arrive in that order.
    queue.move(from.x, from.y);
    settle();
    queue.button(0, true);
    settle();
    // Quarter steps, the last at t = 1, make a drag of several moves that ends on the target.
    for (int i = 1; i <= 4; ++i) {
      const float t = static_cast<float>(i) / 4;
      queue.move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
      settle();
    }
  }
};

// Press and release travel in one input, so a single frame() delivers the whole keystroke.
app::platform::RawInput escape() {
  app::platform::RawInput raw;
  app::platform::Event e;
  e.kind = app::platform::Event::Kind::Keyboard;
  e.key = {app::platform::KEY_ESCAPE, 0, {}, true, false, 0};
  raw.events.push_back(e);
  raw.release(app::platform::KEY_ESCAPE, {});
  return raw;
}

TEST(CanvasDial, GripsAreNamedAndAMixedDialSaysSo) {
  Dial d;
  const app::canvas::DialPlace p = d.place();
  EXPECT_TRUE(p.dial.mixed);
  // A mixed dial still needs one angle to show: that of the first selected object.
  EXPECT_EQ(p.dial.angle, 30);
  d.queue.move(p.dial.a.x, p.dial.a.y);
  d.settle();
  const ui::access::Node* near = ui::access::find("Stitch direction handle");
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(near->numeric, 30);
  EXPECT_NE(ui::access::find("Stitch direction handle, far end"), nullptr);
  ASSERT_TRUE(d.app->hint_text());
  EXPECT_TRUE(d.app->hint_text()->starts_with("Stitch direction mixed: drag to turn the stitches")) << *d.app->hint_text();
}

TEST(CanvasDial, ReleasingGivesEveryTargetTheAngleAndTheFarGripPointsAway) {
  Dial d;
  const app::canvas::DialPlace p = d.place();
  // The far grip dragged straight right of the centre: the stitches point left.
  d.grab(p.dial.b, ImVec2(p.dial.centre.x + 100, p.dial.centre.y));
  // The button is still down here, so the drag must be alive; the release below is what ends it.
  ASSERT_TRUE(d.app->drag_state && d.app->drag_state->is<app::drag::DirectionHandle>());
  d.queue.button(0, false);
  d.settle();
  EXPECT_FALSE(d.app->drag_state);
  for (std::uint64_t id : {d.left, d.right}) EXPECT_EQ(d.app->design.find(id)->params.angle, 180);
  EXPECT_FALSE(d.place().dial.mixed);
  // Several pointer moves over two objects make one undo step.
  EXPECT_EQ(d.app->history.undo_stack.size(), 1u);
}

TEST(CanvasDial, EscapeGivesEachTargetItsOwnStartAngleBack) {
  Dial d;
  const app::canvas::DialPlace p = d.place();
  d.grab(p.dial.a, ImVec2(p.dial.centre.x, p.dial.centre.y + 100));
  // Both targets share 90 in mid-drag, so the 30 and 60 expected after Escape can't be derived
  // from the current angles.
  EXPECT_EQ(d.app->design.find(d.left)->params.angle, 90);
  EXPECT_EQ(d.app->design.find(d.right)->params.angle, 90);
  d.frame(escape());
  EXPECT_FALSE(d.app->drag_state);
  EXPECT_EQ(d.app->design.find(d.left)->params.angle, 30);
  EXPECT_EQ(d.app->design.find(d.right)->params.angle, 60);
  EXPECT_FALSE(d.app->history.dirty);
  ASSERT_FALSE(d.app->toasts.empty());
  EXPECT_EQ(d.app->toasts.back().text, "Stitch direction left as it was");
  // The button outlives the cancelled drag. Its late release must not commit anything, hence the
  // empty undo stack.
  d.queue.button(0, false);
  d.settle();
  EXPECT_TRUE(d.app->history.undo_stack.empty());
}

}  // namespace

namespace {

// Shift is set on the release as well as on the press, so both halves of the stroke carry the same
// modifiers.
app::platform::RawInput arrow(app::platform::Key k, bool shift) {
  app::platform::RawInput raw;
  app::platform::Event e;
  e.kind = app::platform::Event::Kind::Keyboard;
  e.key = {k, 0, {.shift = shift}, true, false, 0};
  raw.events.push_back(e);
  raw.release(k, {.shift = shift});
  return raw;
}

TEST(CanvasDial, AFocusedGripTurnsByArrowsAndArrowsNeverFocusIt) {
  Dial d;
  // Arrows with nothing focused move the selection and leave the grips alone.
  const geom::Pt before = d.first_point(d.left);
  d.frame(arrow(app::platform::KEY_RIGHT, false));
  d.frame(arrow(app::platform::KEY_RIGHT, true));
  d.settle();
  EXPECT_GT(d.first_point(d.left).x, before.x + 1);
  EXPECT_EQ(d.app->design.find(d.left)->params.angle, 30);
  // A focused grip takes them: +1, then -15 with Shift, from the dial's angle.
  const ui::access::Node* near = ui::access::find("Stitch direction handle");
  ASSERT_NE(near, nullptr);
  ui::access::request(near->id, ui::access::Action::Focus);
  d.settle();
  GImGui->NavDisableHighlight = false;  // the focus as the keyboard shows it
  // Taken after the earlier arrows moved the object; the last check compares with it to show that
  // a focused grip keeps arrows from also moving the selection.
  const geom::Pt placed = d.first_point(d.left);
  d.frame(arrow(app::platform::KEY_RIGHT, false));
  d.settle();
  EXPECT_EQ(d.app->design.find(d.left)->params.angle, 31);
  // The step starts from the dial's 30, not from this object's own 60, so both end at 31.
  EXPECT_EQ(d.app->design.find(d.right)->params.angle, 31);
  d.frame(arrow(app::platform::KEY_DOWN, true));
  d.settle();
  // Shift subtracts 15 from 31 without snapping to a multiple of 15, which would have given 15 or
  // 30.
  EXPECT_EQ(d.app->design.find(d.right)->params.angle, 16);
  EXPECT_EQ(d.first_point(d.left), placed);
}

}  // namespace
