/*
 * Tests the title band at two levels. Its rules for undo, redo, menu width, logo size and the
 * export caption are called directly with plain values, while the band itself is drawn in a
 * harness window and read back through the accessibility nodes. There, a test changes the app's
 * state, draws a frame and looks the button up again, because the nodes describe what was drawn.
 */
#include "app/panels/title_bar.hpp"

#include <gtest/gtest.h>

#include "app/harness.hpp"
#include "app/workflow/controls.hpp"
#include "ui/access.hpp"

namespace {

namespace title = app::title;

// Uncommitted edits outrank the stacks: with two redo entries and dirty set, undo is on and redo
// off; clearing dirty reverses both.
TEST(TitleBar, UndoAndRedoEnabled) {
  const design::Design d;
  const struct {
    std::size_t undo, redo;
    bool dirty, undo_on, redo_on;
  } cases[] = {
      {0, 0, false, false, false},
      {0, 0, true, true, false},   // an edit not yet committed can be undone
      {0, 2, true, true, false},   // and redo waits for it
      {0, 2, false, false, true},
      {3, 0, false, true, false},
  };
  for (const auto& c : cases) {
    history::History h;
    h.undo_stack.assign(c.undo, d);
    h.redo_stack.assign(c.redo, d);
    h.dirty = c.dirty;
    EXPECT_EQ(title::undo_enabled(h), c.undo_on) << c.undo << c.redo << c.dirty;
    EXPECT_EQ(title::redo_enabled(h), c.redo_on) << c.undo << c.redo << c.dirty;
  }
}

// The width is the first argument less the second, held to 120 to 330: 450 - 400 = 50 is raised to
// 120, and 1000 - 400 = 600 is cut to 330.
TEST(TitleBar, MenuWidthAndLogoSize) {
  EXPECT_FLOAT_EQ(title::menu_width_after(400, 400), 120);  // no menus yet
  EXPECT_FLOAT_EQ(title::menu_width_after(450, 400), 120);
  EXPECT_FLOAT_EQ(title::menu_width_after(599, 400), 200);
  EXPECT_FLOAT_EQ(title::menu_width_after(1000, 400), 330);
  EXPECT_EQ(title::logo_pixels(1), 22u);
  EXPECT_EQ(title::logo_pixels(2), 44u);
  EXPECT_EQ(title::logo_pixels(1.25f), 28u);  // 27.5 rounds up
  // 22 * 0.01 is 0.22, yet the logo keeps at least one pixel.
  EXPECT_EQ(title::logo_pixels(0.01f), 1u);
}

TEST(TitleBar, ExportCaption) {
  EXPECT_EQ(app::workflow::plain(title::export_caption(formats::Format::Dst)), "Export DST");
  EXPECT_EQ(app::workflow::plain(title::export_caption(formats::Format::Pes)), "Export PES");
}

// Compares names after plain(), and gives null when none matches.
const ui::access::Node* shown(std::string_view name) {
  for (const auto& n : ui::access::nodes()) {
    if (app::workflow::plain(n.name) == name) return &n;
  }
  return nullptr;
}

// The assertion leaves just this helper, so a test goes on after a missing name. The frame lets
// the band act on the request.
void click(apptest::Harness& h, std::string_view name) {
  const ui::access::Node* n = shown(name);
  ASSERT_NE(n, nullptr) << name;
  ui::access::request(n->id, ui::access::Action::Click);
  h.frame();
}

TEST(TitleBar, TheBandInTheWindow) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  h.settle();
  for (const char* name : {"Velmora", "Export DST", "Auto-digitize", "Undo", "Redo", "New design"}) {
    EXPECT_NE(shown(name), nullptr) << name;
  }
  EXPECT_FALSE(shown("Undo")->enabled);
  a.history.dirty = true;
  // With a redo entry waiting, dirty alone is what keeps Redo off.
  a.history.redo_stack.push_back(a.design);
  h.frame();
  EXPECT_TRUE(shown("Undo")->enabled);
  EXPECT_FALSE(shown("Redo")->enabled);
  // The menus' slot is measured for the next frame.
  EXPECT_GE(a.menu_bar_width, title::MENU_MIN);
  EXPECT_LE(a.menu_bar_width, title::MENU_MAX);

  click(h, "Export DST");
  EXPECT_EQ(a.forms.dialog, app::Dialog::Export);
  // Closed by hand so that the next check sees the dialog opened by the second click.
  a.forms.dialog = app::Dialog::None;
  a.design.backdrop = design::Backdrop{};
  h.frame();
  click(h, "Auto-digitize");
  EXPECT_EQ(a.forms.dialog, app::Dialog::Auto);
}

// Going to scale 2 and back shows that the texture is remade in both directions, within one frame
// of each change.
TEST(TitleBar, LogoFollowsTheDisplayDensity) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(2, 2);
  h.frame();
  ASSERT_TRUE(a.logo_texture);
  EXPECT_EQ(a.logo_texture->pixels, 44u);
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1);
  h.frame();
  EXPECT_EQ(a.logo_texture->pixels, 22u);
}

}  // namespace
