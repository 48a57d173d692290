/*
 * Drives the "Save changes" question through the harness, for quitting with several unsaved tabs
 * and for closing a single tab. A close request brings each unsaved tab to the front in turn, and
 * the answer either moves on to the next tab or abandons the whole quit. The tests follow that
 * through the front tab, the open dialog, the quitting flag and the queue, and check files and
 * recovery copies on disk. Clicks work on what has been drawn, so a frame has to run between an
 * answer and the next question.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "design/project/project.hpp"
#include "production/library.hpp"
#include "ui/access.hpp"

namespace {

using apptest::Harness;
using app::platform::RawInput;
namespace fs = std::filesystem;

using apptest::setup_done;

using apptest::named;

// Three unsaved tabs with objects, "A" in front.
void three_unsaved(app::App& a) {
  a.design = named("A");
  a.unsaved = true;
  for (const char* n : {"B", "C"}) {
    // Each tab takes a fresh id, because recovery copies are named from it and two tabs with one
    // id would share a copy.
    a.docs.push_back(app::Doc::with_design(named(n), a.next_tab_id++));
    a.docs.back().unsaved = true;
  }
}

// The close request is part of the first frame's input only; the second frame has none, so the
// window is not asked to close twice.
void request_close(Harness& h) {
  RawInput close;
  close.close_requested = true;
  h.frame(close);
  h.frame();  // the question is drawn
}

// Built from the tab in front, so finding this title also proves that the question is about the
// tab being shown.
std::string title(const app::App& a) { return "Save changes to \u201c" + a.tab_name() + "\u201d?"; }

TEST(Questions, ThreeTabsAreAskedLeftToRightAndCancelKeepsThemAll) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  three_unsaved(a);
  request_close(h);
  EXPECT_EQ(a.forms.dialog, app::Dialog::ConfirmDiscard);
  EXPECT_EQ(a.front, 0u);
  ASSERT_NE(ui::access::find(title(a)), nullptr);
  EXPECT_EQ(title(a), "Save changes to \u201cA\u201d?");
  h.click("Don't save");
  h.frame();
  EXPECT_EQ(a.front, 1u);
  EXPECT_EQ(a.forms.dialog, app::Dialog::ConfirmDiscard);
  h.click("Don't save");
  h.frame();
  EXPECT_EQ(a.front, 2u);
  h.click("Cancel");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  EXPECT_FALSE(a.quitting);
  EXPECT_TRUE(a.quit_queue.empty());
  // The two "Don't save" answers given before the cancel have thrown nothing away. A tab answered
  // that way loses its unsaved mark only when the quit goes through.
  for (std::size_t p = 0; p < 3; ++p) EXPECT_TRUE(a.tab_at(p).unsaved) << p;
  // The next quit starts again from the first tab.
  request_close(h);
  EXPECT_EQ(a.front, 0u);
  EXPECT_EQ(a.forms.dialog, app::Dialog::ConfirmDiscard);
}

TEST(Questions, DontSaveOnEveryTabClosesWithNoCopiesLeft) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  three_unsaved(a);
  h.frame({}, 31.0f);  // every tab has its copy now
  std::error_code ec;
  // With an error code passed in, a folder that can't be read gives an empty walk instead of an
  // exception. Only .vlm files count, so the run's lock file in the same folder doesn't disturb
  // the number.
  auto count = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(h.data.path / "Recovery", ec)) n += e.path().extension() == ".vlm";
    return n;
  };
  ASSERT_EQ(count(), 3u);
  request_close(h);
  for (int i = 0; i < 3; ++i) {
    h.click("Don't save");
    h.frame();
  }
  EXPECT_TRUE(a.quitting);
  EXPECT_TRUE(a.tk.close_command || a.forms.dialog == app::Dialog::None);
  for (std::size_t p = 0; p < 3; ++p) EXPECT_FALSE(a.tab_at(p).unsaved) << p;
  a.on_exit();
  EXPECT_EQ(count(), 0u);
}

TEST(Questions, SaveOnAnUntitledTabWithItsDialogCancelledAbandonsTheQuit) {
  Harness h(1600, 1000, setup_done);
  // An empty optional inside a successful result means the user closed the dialog without choosing
  // a file; a dialog that failed would return the error string instead.
  app::platform::set_dialog_runner([](const app::platform::FileDialog&) {
    return std::expected<std::optional<fs::path>, std::string>(std::nullopt);
  });
  app::App& a = *h.app;
  three_unsaved(a);
  // A staged update depends on the quit: it survives when every tab has been answered and is
  // dropped when the quit is abandoned.
  a.staged_update = "/tmp/update";
  request_close(h);
  // The tab has no path, so saving must ask for one. No name comes back, nothing is written, and
  // the quit ends here with the design still unsaved.
  h.click("Save");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  EXPECT_FALSE(a.pending_discard);
  EXPECT_FALSE(a.staged_update);
  EXPECT_FALSE(a.quitting);
  EXPECT_TRUE(a.unsaved);
}

TEST(Questions, SaveMovesTheQuitOnToTheNextTab) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  three_unsaved(a);
  // With a path set, "Save" writes straight to the file and needs no dialog.
  a.path = h.data.path / "a.vlm";
  request_close(h);
  RawInput ret;
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  h.frame();
  EXPECT_TRUE(fs::exists(h.data.path / "a.vlm"));
  EXPECT_FALSE(a.tab_at(0).unsaved);
  EXPECT_EQ(a.front, 1u);
  EXPECT_EQ(a.forms.dialog, app::Dialog::ConfirmDiscard);
}

TEST(Questions, ClosingATab) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  three_unsaved(a);
  a.tab_at(1).unsaved = false;
  // A clean tab goes without a question.
  a.close_tab(1);
  EXPECT_EQ(a.tab_count(), 2u);
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  a.close_tab(7);  // no such position
  EXPECT_EQ(a.tab_count(), 2u);
  // An unsaved one is shown and asked about; "Don't save" removes it and its copy.
  h.frame({}, 31.0f);
  // The key is taken while the tab still exists, since its id can't be read from the tab list
  // after the close. With B gone, position 1 now holds C.
  const std::string key = a.recovery_key(a.tab_at(1).tab_id);
  ASSERT_TRUE(fs::exists(*design::project::recovery_file(key)));
  a.close_tab(1);
  EXPECT_EQ(a.front, 1u);
  // The pending close names the tab by id, not by position. It equals a.tab_id because the tab
  // being asked about has been brought to the front.
  EXPECT_EQ(a.pending_discard, (app::CloseTarget{app::CloseTarget::Kind::CloseTab, a.tab_id}));
  h.frame();
  h.click("Don't save");
  EXPECT_EQ(a.tab_count(), 1u);
  EXPECT_EQ(a.design.name, "A");
  EXPECT_FALSE(fs::exists(*design::project::recovery_file(key)));
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
}

// Answers to a three-tab quit, one per tab in order; each tab has a file so
// "Save" needs no dialog.
TEST(Questions, AnswersToAQuitOfThreeTabs) {
  struct Case {
    const char* answers[3];
    bool quits;
    bool saved[3];
  };
  // In the first case A and C are written, B is thrown away and the quit goes through. In the
  // second A is written at once, and the cancel at B doesn't undo that: A.vlm stays on disk while
  // B and C remain unsaved.
  const Case cases[] = {
      {{"Save", "Don't save", "Save"}, true, {true, false, true}},
      {{"Save", "Cancel", nullptr}, false, {true, false, false}},
  };
  for (const Case& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    three_unsaved(a);
    a.path = h.data.path / "A.vlm";
    // docs holds the tabs that are not in front. With A in front, docs[0] is B and docs[1] is C;
    // once the front moves, the tabs have to be reached by position through tab_at().
    a.docs[0].path = h.data.path / "B.vlm";
    a.docs[1].path = h.data.path / "C.vlm";
    a.staged_update = "/tmp/update";
    h.frame({}, 31.0f);  // every tab has its recovery copy
    const std::string key_b = a.recovery_key(a.tab_at(1).tab_id);
    ASSERT_TRUE(fs::exists(*design::project::recovery_file(key_b)));
    request_close(h);
    // A null answer ends the list early, as after the cancel, when no further question is
    // expected.
    for (std::size_t t = 0; t < 3 && c.answers[t]; ++t) {
      ASSERT_EQ(a.forms.dialog, app::Dialog::ConfirmDiscard) << t;
      EXPECT_EQ(a.front, t);
      EXPECT_EQ(title(a), "Save changes to \u201c" + std::string(1, static_cast<char>('A' + t)) + "\u201d?");
      h.click(c.answers[t]);
      h.frame();
    }
    EXPECT_EQ(a.quitting, c.quits);
    EXPECT_EQ(a.forms.dialog, app::Dialog::None);
    EXPECT_EQ(a.staged_update.has_value(), c.quits);
    for (std::size_t t = 0; t < 3; ++t) {
      const fs::path file = h.data.path / (std::string(1, static_cast<char>('A' + t)) + ".vlm");
      EXPECT_EQ(fs::exists(file), c.saved[t]) << t;
    }
    if (c.quits) {
      // The thrown-away tab is clean and its copy is gone.
      EXPECT_FALSE(a.tab_at(1).unsaved);
      EXPECT_FALSE(fs::exists(*design::project::recovery_file(key_b)));
    } else {
      // Only B and C are checked here, because A was saved before the cancel and is no longer
      // unsaved.
      EXPECT_TRUE(a.tab_at(1).unsaved);
      EXPECT_TRUE(a.tab_at(2).unsaved);
      EXPECT_TRUE(a.quit_queue.empty());
    }
  }
}

// Escape has to undo the same state as the Cancel button: the dialog, the pending target, the
// staged update and the quit. The second half opens the dialog without a target, which it can't
// ask about.
TEST(Questions, EscapeCancelsAndNothingPendingClosesUndrawn) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  three_unsaved(a);
  a.staged_update = "/tmp/update";
  request_close(h);
  RawInput esc;
  esc.press(app::platform::KEY_ESCAPE);
  h.frame(esc);
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  EXPECT_FALSE(a.pending_discard);
  EXPECT_FALSE(a.staged_update);
  EXPECT_FALSE(a.quitting);
  h.frame();
  // Opened with nothing pending: it closes before it is drawn.
  a.forms.dialog = app::Dialog::ConfirmDiscard;
  h.frame();
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  EXPECT_EQ(ui::access::find("Don't save"), nullptr);
}

// A close from the keyboard: the focus starts on "Save", the button Return presses.
TEST(Questions, TheFocusStartsOnTheButtonReturnPresses) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design = named("A");
  a.unsaved = true;
  const app::platform::Mods ctrl{false, true, false, false};
  RawInput close;
  // Pressed and released within one frame, so the key isn't still down when the question takes the
  // focus.
  close.press('W', ctrl);
  close.release('W', ctrl);
  h.frame(close);
  h.settle();
  ASSERT_EQ(a.forms.dialog, app::Dialog::ConfirmDiscard);
  const ui::access::Node* save = ui::access::find("Save");
  const ui::access::Node* dont = ui::access::find("Don't save");
  // Both nodes are dereferenced below, so a missing button has to end the test here.
  ASSERT_NE(save, nullptr);
  ASSERT_NE(dont, nullptr);
  EXPECT_TRUE(save->focused);
  EXPECT_FALSE(dont->focused);
}

}  // namespace
