/*
 * Checks that the limits dialog can be left in four ways without touching the design, and that its
 * text wraps properly in a narrow window. Each way out is a function that feeds one frame of input
 * to a fresh window, after which the same state is checked.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "ui/access.hpp"

namespace {

using apptest::Harness;
using app::Dialog;
using app::platform::RawInput;

TEST(LimitsDialog, ClosesByReturnEscapeBackdropAndCloseChangingNothing) {
  const std::function<void(Harness&)> ways[] = {
      [](Harness& h) {
        RawInput r;
        r.press(app::platform::KEY_ENTER);
        h.frame(r);
      },
      [](Harness& h) {
        RawInput r;
        r.press(app::platform::KEY_ESCAPE);
        h.frame(r);
      },
      [](Harness& h) {
        RawInput r;
        // The pointer moves to the lower left corner first, so the press and release that follow
        // in the same frame land on the backdrop.
        app::platform::Event move, down, up;
        move.kind = app::platform::Event::Kind::Pointer;
        move.pointer = {4, 990};
        down.kind = up.kind = app::platform::Event::Kind::Button;
        up.button.down = false;
        r.events = {move, down, up};
        h.frame(r);
      },
      [](Harness& h) {
        const ui::access::Node* n = ui::access::find("Close");
        // A failed assertion returns from this lambda alone; the checks in the loop below still
        // run.
        ASSERT_NE(n, nullptr);
        ui::access::request(n->id, ui::access::Action::Click);
        h.frame();
      },
  };
  for (const auto& way : ways) {
    Harness h(1600, 1000, apptest::setup_done);
    h.app->design = apptest::named("Rose");
    h.frame();
    h.app->forms.dialog = Dialog::Limits;
    h.frame();
    h.frame();
    // Proves the dialog was really drawn, since the closed state checked below would otherwise
    // hold without it.
    ASSERT_NE(ui::access::find("On the Poolin EOX"), nullptr);
    way(h);
    h.frame();
    EXPECT_EQ(h.app->forms.dialog, Dialog::None);
    EXPECT_FALSE(h.app->unsaved);
    EXPECT_TRUE(h.app->history.undo_stack.empty());
    EXPECT_EQ(h.app->design.name, "Rose");
  }
}

TEST(LimitsDialog, BulletsWrapUnderTheirTextOnANarrowWindow) {
  Harness h(300, 640, apptest::setup_done);
  h.app->forms.dialog = Dialog::Limits;
  h.frame();
  h.frame();
  const ui::access::Node* text = ui::access::find("No trim command: a trim is three jumps that cancel out.");
  ASSERT_NE(text, nullptr);
  // The text's left edge is past the bullet mark and it takes more than one line.
  const ui::access::Node* title = ui::access::find("DST and Poolin EOX limits");
  ASSERT_NE(title, nullptr);
  // The title marks the card's left text edge, so the comparison holds wherever the card is
  // placed.
  EXPECT_GT(text->x0, title->x0 + 4);
  EXPECT_GT(text->y1 - text->y0, 30);
}

}  // namespace
