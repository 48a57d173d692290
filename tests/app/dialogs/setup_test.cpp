/*
 * Checks the first-start wizard in two ways: its caption and matching helpers as plain functions,
 * then the dialog itself through a Harness that feeds key presses and clicks into frames. The
 * dialog tests set the app's state, call first_start to draw the wizard, and then act on controls
 * found by name in the access tree. Results are read from the app's fields and, where saving
 * matters, from the library loaded again from the harness's data folder. A page, chart or design
 * has to be in place before first_start draws it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "production/presets.hpp"
#include "ui/access.hpp"

namespace {

namespace dlg = app::dialogs;
namespace fs = std::filesystem;
using apptest::Harness;
using app::Dialog;
using app::platform::RawInput;

const ui::access::Node* node(std::string_view name) { return ui::access::find(name); }

RawInput key(app::platform::Key k) {
  RawInput r;
  r.press(k);
  return r;
}

// Reads the library back from disk instead of looking at h.app->library, so a flag that was set in
// memory but not written shows up as a difference.
production::Library saved_library(const Harness& h) {
  return production::load_from(h.data.path, [] { return std::chrono::system_clock::now(); }).library;
}

// A first start: the wizard is open at page 0.
void first_start(Harness& h) {
  ASSERT_EQ(h.app->forms.dialog, Dialog::Setup);
  h.frame();
  h.frame();
}

TEST(SetupParts, CaptionsOfThePagesAndEntries) {
  const char* subtitles[] = {"Step 1 of 4: Your machine", "Step 2 of 4: Your threads", "Step 3 of 4: Units and hoop",
                             "Step 4 of 4: Ready", "Step 4 of 4: Ready"};
  // The fifth round passes 9 instead of 4, so a page number far past the end must still read as
  // step 4.
  for (std::size_t p = 0; p < 5; ++p) EXPECT_EQ(dlg::setup_subtitle(p == 4 ? 9 : p), subtitles[p]) << p;
  EXPECT_EQ(dlg::needles_text(1), "1 needle");
  EXPECT_EQ(dlg::needles_text(15), "15 needles");
  const production::MachinePreset first = production::machines().at(0);
  EXPECT_EQ(dlg::machine_entry(first), first.name + "   15 needles, DST");
  production::Palette p;
  p.name = "Spools";
  p.threads.resize(3);
  EXPECT_EQ(dlg::chart_entry(p), "Spools (3 colours)");
  const std::vector<design::Hoop> presets = design::hoop_presets();
  EXPECT_EQ(dlg::hoop_entry(presets, presets.at(1)), 1u);
  design::Hoop own = presets.at(1);
  own.name = "My frame";
  EXPECT_FALSE(dlg::hoop_entry(presets, own));
  own = presets.at(1);
  // Name and size both have to agree: the renamed hoop above and this one, half a unit wider under
  // the preset's own name, match no entry.
  own.width += 0.5;
  EXPECT_FALSE(dlg::hoop_entry(presets, own));
}

TEST(SetupDialog, ReturnWalksThePagesAndFinishesWithoutTheTutorials) {
  Harness h;
  first_start(h);
  EXPECT_EQ(node("Back"), nullptr);
  EXPECT_NE(node("Skip"), nullptr);
  EXPECT_NE(node("Step 1 of 4: Your machine"), nullptr);
  for (std::size_t page = 1; page <= 3; ++page) {
    h.frame(key(app::platform::KEY_ENTER));
    h.frame();
    EXPECT_EQ(h.app->forms.setup_page, page);
    EXPECT_NE(node("Back"), nullptr) << page;
  }
  EXPECT_EQ(node("Next"), nullptr);
  EXPECT_EQ(node("Skip"), nullptr);
  EXPECT_NE(node("Start designing"), nullptr);
  EXPECT_NE(node("Open the tutorials"), nullptr);
  h.click("Back", 2);
  EXPECT_EQ(h.app->forms.setup_page, 2u);
  h.click("Next", 2);
  // Back went from page 3 to 2 and Next returned to 3, so this Return falls on the last page and
  // finishes the setup.
  h.frame(key(app::platform::KEY_ENTER));
  EXPECT_EQ(h.app->forms.dialog, Dialog::None);
  EXPECT_TRUE(h.app->library.setup_done);
  EXPECT_TRUE(saved_library(h).setup_done);
}

TEST(SetupDialog, SkipKeepsTheMachineAndSavesTheChart) {
  struct Case {
    std::size_t chart;
    bool applied;
  };
  const Case cases[] = {{1, true}, {999, false}};
  for (const Case& c : cases) {
    Harness h;
    app::App& a = *h.app;
    a.library.chart = "Before";
    // The form holds a position in all_palettes(), while the library stores a name. Position 1 is
    // turned into that palette's name; 999 has no palette, so "Before" stays.
    a.forms.setup_chart = c.chart;
    const production::MachinePreset machine = a.machine;
    first_start(h);
    h.click("Skip");
    EXPECT_EQ(a.forms.dialog, Dialog::None);
    EXPECT_EQ(a.machine, machine);
    const production::Library saved = saved_library(h);
    EXPECT_TRUE(saved.setup_done);
    EXPECT_EQ(saved.chart, c.applied ? a.library.all_palettes().at(c.chart).name : "Before") << c.chart;
  }
}

// Unlike Skip, Escape closes the dialog without setting setup_done, in memory or on disk.
TEST(SetupDialog, EscapeLeavesTheSetupUndone) {
  Harness h;
  first_start(h);
  h.frame(key(app::platform::KEY_ESCAPE));
  EXPECT_EQ(h.app->forms.dialog, Dialog::None);
  EXPECT_FALSE(h.app->library.setup_done);
  EXPECT_FALSE(saved_library(h).setup_done);
}

TEST(SetupDialog, TheLastPageOpensTheTutorialsOrSaysWhyTheSaveFailed) {
  Harness h;
  app::App& a = *h.app;
  a.forms.setup_page = 3;
  first_start(h);
  // The updates choice is saved as it changes.
  ASSERT_TRUE(a.library.check_updates);
  h.click("Check for updates automatically", 2);
  EXPECT_FALSE(a.library.check_updates);
  EXPECT_FALSE(saved_library(h).check_updates);
  EXPECT_FALSE(saved_library(h).setup_done);
  fs::remove(h.data.path / "library.json");
  fs::create_directory(h.data.path / "library.json");  // nothing can be written there
  h.click("Open the tutorials");
  EXPECT_EQ(a.forms.dialog, Dialog::Tutorials);
  // A failed save doesn't hold the user back: the tutorials open and setup_done stays true in
  // memory, with the error left to a toast.
  EXPECT_TRUE(a.library.setup_done);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_TRUE(a.toasts.back().text.starts_with("Couldn't save your setup: ")) << a.toasts.back().text;
  EXPECT_TRUE(a.toasts.back().error);
}

TEST(SetupDialog, TheMachineListMarksTheFamilyByName) {
  Harness h;
  app::App& a = *h.app;
  const auto families = production::machines();
  ASSERT_GE(families.size(), 2u);
  a.machine.needles = 3;  // the name alone decides
  first_start(h);
  ASSERT_NE(node(dlg::machine_entry(families[0])), nullptr);
  EXPECT_TRUE(node(dlg::machine_entry(families[0]))->selected.value_or(false));
  h.click(dlg::machine_entry(families[1]), 2);
  // Picking a row takes over the whole preset, so the odd 3 needles are gone as well, and the
  // export format follows the machine.
  EXPECT_EQ(a.machine, families[1]);
  EXPECT_EQ(a.export_format, families[1].format);
  EXPECT_TRUE(node(dlg::machine_entry(families[1]))->selected.value_or(false));
}

TEST(SetupDialog, TheStartingHoopIsAnEditAndAnOwnHoopShowsItsName) {
  Harness h;
  app::App& a = *h.app;
  design::Design own = a.design;
  own.hoop = {"My frame", 123, 77, design::HoopShape::Rect};
  a.set_design(own);
  a.forms.setup_page = 2;
  first_start(h);
  const auto& all = ui::access::nodes();
  const auto found = std::ranges::find_if(
      all, [](const ui::access::Node& n) { return n.name == "Starting hoop" && n.role == ui::access::Role::ComboBox; });
  ASSERT_NE(found, all.end());
  const ui::access::Node* hoop = &*found;
  EXPECT_EQ(hoop->value, "My frame");
  // Open the list with a click on it, then choose the first preset.
  RawInput down, up;
  app::platform::Event move, press;
  move.kind = app::platform::Event::Kind::Pointer;
  move.pointer = {(hoop->x0 + hoop->x1) / 2, (hoop->y0 + hoop->y1) / 2};
  press.kind = app::platform::Event::Kind::Button;
  // The move comes before the press so that the pointer is already over the box's middle when the
  // button goes down. The events are copied into the list, so flipping press afterwards for the
  // release leaves this one alone.
  down.events = {move, press};
  press.button.down = false;
  up.events = {press};
  h.frame(down);
  h.frame(up);
  h.frame();
  const design::Hoop first = design::hoop_presets().at(0);
  ASSERT_NE(node(first.name), nullptr);
  EXPECT_FALSE(node(first.name)->selected.value_or(false));
  a.fit_pending = false;
  h.click(first.name, 1);
  EXPECT_EQ(a.design.hoop, first);
  EXPECT_TRUE(a.fit_pending);
  // The frame after the change lets the edit reach the history, which the undo below needs.
  h.frame();
  EXPECT_TRUE(a.unsaved);
  ASSERT_TRUE(a.history.undo(a.design));
  EXPECT_EQ(a.design.hoop.name, "My frame");
}

}  // namespace
