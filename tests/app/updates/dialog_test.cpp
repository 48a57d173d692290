/*
 * Checks how the window shows and steers an update: the chip in the bar, the Updates dialog, the
 * install step and the states staged for screenshots. The updater's state decides what is drawn,
 * so a test usually sets that state directly, runs a frame and looks up the texts and buttons in
 * the access tree that the frame filled. fake() swaps in an updater whose source holds its jobs at
 * a closed gate, which keeps a state still until the test calls release(). The install tests work
 * on real folders below the harness's data folder and change environment variables, which they put
 * back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <variant>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/updates/text.hpp"
#include "production/library.hpp"
#include "ui/access.hpp"
#include "update/fake_source.hpp"
#include "update/place.hpp"
#include "update/source.hpp"

namespace {

using apptest::Harness;
using apptest::setup_done;
namespace us = update::state;

// A manifest for the platform the test runs on. The checksum has the length of a SHA-256 in hex
// but belongs to no archive. The notes have blanks around them on purpose: the dialog must show
// "Faster fills." without them.
update::Manifest release(std::string version, std::uint64_t size = 1000) {
  update::Manifest m;
  m.version = std::move(version);
  m.channel = "stable";
  m.platform = update::platform();
  m.url = update::download_base() + m.version + "/Velmora.zip";
  m.size = size;
  m.sha256 = std::string(64, 'a');
  m.notes = "  Faster fills.\n";
  return m;
}

// The window's updater with a scripted source that holds its jobs.
std::shared_ptr<update_test::FakeSource> fake(app::App& a) {
  auto source = std::make_shared<update_test::FakeSource>();
  // Closed before the updater gets the source, so no job can finish before the test lets it.
  source->gate.close();
  // The folder is read from the old updater before the assignment replaces it, so the new one
  // keeps working in the same place.
  a.updater = update::Updater::with(source, {}, "stable", update::platform(), a.updater.folder, std::nullopt);
  a.updater.last_check = update::wall_seconds();  // no automatic check in these frames
  return source;
}

TEST(UpdatePrompts, TheCheckCommandInReadyOnlyOpensTheDialog) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  a.updater.state = us::Ready{release("0.3.0"), "/nowhere/Velmora"};
  const std::uint64_t before = a.updater.last_check;
  // A staged copy is already waiting, and a check would replace that state. No running job and an
  // unchanged last_check show that none was started.
  a.check_for_updates_now();
  EXPECT_FALSE(a.updater.job_running());
  EXPECT_EQ(a.updater.last_check, before);
  EXPECT_EQ(a.forms.dialog, app::Dialog::Updates);
  h.frame();
  EXPECT_NE(ui::access::find("Velmora 0.3.0 is ready to install"), nullptr);
  EXPECT_NE(ui::access::find("Install and relaunch"), nullptr);
  source->gate.release();
}

TEST(UpdatePrompts, InstallInOfferedDownloadsAndAsksToInstallWhenReady) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  a.updater.state = us::Offered{release("0.3.0")};
  // Installing from an offer can only start the download. The wish to install is remembered in
  // install_when_ready for when the copy is staged.
  a.install_update();
  EXPECT_TRUE(std::holds_alternative<us::Downloading>(a.updater.state));
  EXPECT_TRUE(a.install_when_ready);
  // The download is still held at the gate; opening it lets the job go on instead of leaving it
  // blocked.
  source->gate.release();
}

TEST(UpdatePrompts, TheChipShowsOnlyForAnOfferADownloadOrAStagedCopy) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // The three bytes are U+E03E in UTF-8. A space follows the last escape; a hex digit there would
  // be read as part of it.
  const std::string glyph = "\xee\x80\xbe  ";  // U+E03E
  struct Case {
    update::State state;
    std::optional<std::string> notice;
  };
  // A check, its good result and a failure stay out of the bar. The download's notice carries no
  // figure, so it reads the same from start to end.
  const std::vector<Case> cases = {
      {us::Idle{}, std::nullopt},
      {us::Checking{}, std::nullopt},
      {us::UpToDate{}, std::nullopt},
      {us::Failed{"x"}, std::nullopt},
      {us::Offered{release("0.3.0")}, glyph + "Velmora 0.3.0 is available"},
      {us::Downloading{release("0.3.0")}, glyph + "Downloading the update"},
      {us::Ready{release("0.3.0"), "/x"}, glyph + "Update ready to install"},
  };
  for (const Case& c : cases) {
    a.updater.state = c.state;
    // The state's index is printed to tell which row failed.
    EXPECT_EQ(a.update_notice(), c.notice) << c.state.index();
  }
}

TEST(UpdateDialog, DownloadFigures) {
  // A total of 0 gives 0 instead of a division by zero, and more bytes than the total, 2000 of
  // 1000, stop at 1. 5,872,025 of 14,680,064 falls just short of 0.4, hence the comparison with a
  // tolerance.
  EXPECT_EQ(app::updates::fraction(0, 0), 0.0f);
  EXPECT_EQ(app::updates::fraction(5, 0), 0.0f);
  EXPECT_EQ(app::updates::fraction(2000, 1000), 1.0f);
  EXPECT_FLOAT_EQ(app::updates::fraction(5'872'025, 14'680'064), 0.4f);
  EXPECT_EQ(app::updates::megabytes(0) + " of " + app::updates::megabytes(0), "0.0 MB of 0.0 MB");
  // A megabyte is 1,048,576 bytes here: 14,680,064 is exactly 14 of them, and 3,355,443 is just
  // under 3.2, which rounds to one decimal.
  EXPECT_EQ(app::updates::megabytes(3'355'443), "3.2 MB");
  EXPECT_EQ(app::updates::megabytes(14'680'064), "14.0 MB");
}

TEST(UpdateDialog, ASizeZeroDownloadShowsAnEmptyBar) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  // The manifest's size is the total for the bar, so 0 takes the zero branch of fraction().
  a.updater.state = us::Downloading{release("0.3.0", 0)};
  a.forms.dialog = app::Dialog::Updates;
  h.frame();
  const ui::access::Node* bar = ui::access::find("Download");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->numeric, 0.0);
  EXPECT_NE(ui::access::find("Downloading Velmora 0.3.0"), nullptr);
  EXPECT_NE(ui::access::find("Cancel"), nullptr);
  EXPECT_EQ(ui::access::find("Install and relaunch"), nullptr);
  source->gate.release();
}

TEST(UpdateDialog, CheckAgainWaitsForTheRunningJobAndDoneCloses) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  // The job waits at the gate, so the state stays at checking for as long as the test needs to see
  // the disabled button.
  a.updater.check(1);
  a.forms.dialog = app::Dialog::Updates;
  h.frame();
  EXPECT_NE(ui::access::find("Checking for updates\u2026"), nullptr);
  const ui::access::Node* again = ui::access::find("Check again");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->enabled);
  source->gate.release();
  // Frames go on until the job is over, but at most 200 of them, so a stuck job fails the checks
  // below instead of hanging the test.
  for (int i = 0; i < 200 && a.updater.job_running(); ++i) h.frame();
  // One more frame, so that the dialog is drawn from the finished state.
  h.frame();
  EXPECT_TRUE(std::holds_alternative<us::UpToDate>(a.updater.state));
  EXPECT_NE(ui::access::find("Velmora is up to date"), nullptr);
  // Looked up again, because `again` points at a node from an earlier frame.
  ASSERT_NE(ui::access::find("Check again"), nullptr);
  EXPECT_TRUE(ui::access::find("Check again")->enabled);
  h.click("Done");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
}

TEST(UpdateDialog, SkipThisVersionIsSavedAndTheDialogCloses) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  a.updater.releases = {release("0.3.0"), release("0.2.5")};
  a.updater.state = us::Offered{release("0.3.0")};
  a.forms.dialog = app::Dialog::Updates;
  h.frame();
  EXPECT_NE(ui::access::find("What's new"), nullptr);
  EXPECT_NE(ui::access::find("Faster fills."), nullptr);
  h.click("Skip this version");
  // This is the library in memory; the next check loads it from disk and so shows that the click
  // also saved it.
  EXPECT_EQ(a.library.skipped_version, "0.3.0");
  EXPECT_EQ(production::Library::load().library.skipped_version, "0.3.0");
  // A skipped version counts as up to date, a state for which the bar shows no chip.
  EXPECT_TRUE(std::holds_alternative<us::UpToDate>(a.updater.state));
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  source->gate.release();
}

TEST(UpdateDialog, AnOfferWithoutNotesHasNoHeading) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  update::Manifest m = release("0.3.0");
  // Notes made only of blanks count as none, so the heading must go too and not stand over an
  // empty space.
  m.notes = " \n ";
  a.updater.state = us::Offered{m};
  a.forms.dialog = app::Dialog::Updates;
  h.frame();
  EXPECT_NE(ui::access::find("Velmora 0.3.0 is available"), nullptr);
  EXPECT_EQ(ui::access::find("What's new"), nullptr);
  source->gate.release();
}

TEST(UpdateDialog, FailedOffersTheDownloadPageOrTheManualCopy) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  // With no manual copy the dialog can only point to the download page.
  a.updater.state = us::Failed{"Something went wrong."};
  a.forms.dialog = app::Dialog::Updates;
  h.frame();
  EXPECT_NE(ui::access::find("Couldn't update Velmora"), nullptr);
  EXPECT_NE(ui::access::find("Something went wrong."), nullptr);
  EXPECT_NE(ui::access::find("Download from velmora.example"), nullptr);
  EXPECT_NE(ui::access::find("Try again"), nullptr);
  EXPECT_EQ(ui::access::find("Show in folder"), nullptr);
  // Once an unpacked copy is known, showing its folder takes the place of the download button. The
  // path need not exist for the dialog to be drawn.
  a.updater.manual_copy = "/nowhere/0.3.0/unpacked/Velmora";
  h.frame();
  EXPECT_NE(ui::access::find("Show in folder"), nullptr);
  EXPECT_EQ(ui::access::find("Download from velmora.example"), nullptr);
  h.click("Close");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  source->gate.release();
}

TEST(UpdateDialog, TurningAutomaticChecksOffIsSaved) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  a.updater.state = us::UpToDate{};
  a.forms.dialog = app::Dialog::Updates;
  h.frame();
  // The setting is on at first, so one click turns it off. It is then checked both in memory and
  // as loaded from disk.
  h.click("Check for updates automatically");
  EXPECT_FALSE(a.library.check_updates);
  EXPECT_FALSE(production::Library::load().library.check_updates);
  source->gate.release();
}

TEST(UpdateInstall, BeginInstallTable) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // The Trash is made in the test's own folder.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> xdg_before = xdg ? std::optional<std::string>(xdg) : std::nullopt;
  ::setenv("XDG_DATA_HOME", h.data.path.c_str(), 1);
  const std::filesystem::path staged = h.data.path / "Updates" / "0.3.0" / "unpacked" / "Velmora";
  const std::filesystem::path placed = h.data.path / "opt" / "Velmora";
  std::filesystem::create_directories(placed);
  std::filesystem::create_directories(staged);
  const std::string tail =
      ", so the new version can't take this one's place by itself. Click Show in folder, then move the new Velmora "
      "folder into the place of this one.";
  // An empty `message` isn't the same as none: it stands for a failure whose text holds the
  // system's own reason, so only its beginning and end are compared.
  struct Case {
    std::string name;
    std::optional<std::filesystem::path> bundle;
    std::optional<std::string> message;  // none: the swap is queued
    bool manual_copy;
  };
  const std::vector<Case> cases = {
      {"no bundle", std::nullopt,
       "This copy of Velmora isn't installed in a folder of its own, so it can't update itself. Download the new "
       "version from velmora.example.",
       false},
      {"an unwritable folder", std::filesystem::path("/proc/1/Velmora"), "", true},
      {"a writable folder", placed, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // A new updater for each row. The app is shared by all rows, so the queued swap and the close
    // request are cleared below as well; otherwise one row's result could pass for the next one's.
    fake(a);
    a.updater.bundle = c.bundle;
    a.updater.state = us::Ready{release("0.3.0"), staged};
    a.staged_update.reset();
    a.tk.close_command = false;
    a.begin_install(staged);
    if (c.message) {
      // std::get below throws on any other state, so the test has to stop here first.
      ASSERT_TRUE(std::holds_alternative<us::Failed>(a.updater.state)) << c.name;
      const std::string& got = std::get<us::Failed>(a.updater.state).message;
      if (c.message->empty()) {
        EXPECT_TRUE(got.starts_with("Velmora can't change /proc/1 (") && got.ends_with(tail)) << got;
      } else {
        EXPECT_EQ(got, *c.message) << c.name;
      }
      // A refused install must leave the window open and queue nothing.
      EXPECT_FALSE(a.staged_update) << c.name;
      EXPECT_FALSE(a.tk.close_command) << c.name;
    } else {
      // The swap is only queued at this point: the state stays Ready, and the window is asked to
      // close.
      EXPECT_TRUE(std::holds_alternative<us::Ready>(a.updater.state)) << c.name;
      // The swap is queued with the copy placed beside the installed folder.
      EXPECT_EQ(a.staged_update, update::beside(placed).fresh) << c.name;
      EXPECT_TRUE(std::filesystem::is_directory(update::beside(placed).fresh)) << c.name;
      EXPECT_TRUE(a.tk.close_command) << c.name;
    }
    // An empty optional never equals a path, so the row without a bundle gives false here. Only
    // the unwritable folder leaves the staged copy for the user to move by hand.
    EXPECT_EQ(a.updater.manual_copy == staged, c.manual_copy) << c.name;
    a.updater.manual_copy.reset();
  }
  // The row that succeeds prepares the Trash under XDG_DATA_HOME, which still points at the test's
  // folder. The variable is put back only after this.
  EXPECT_TRUE(std::filesystem::is_directory(h.data.path / "Trash" / "files"));
  if (xdg_before) {
    ::setenv("XDG_DATA_HOME", xdg_before->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST(UpdateInstall, WithoutHomeThereIsNoTrash) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  fake(a);
  // Both values are copied before the variables are unset, since the pointers from getenv may not
  // outlive that.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string xdg_value = xdg ? xdg : "";
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  // The data folder can be written to, so the missing Trash is what stops this install. Without
  // XDG_DATA_HOME its place is derived from HOME, and that is gone too.
  a.updater.bundle = h.data.path / "Velmora";
  a.begin_install(h.data.path / "new");
  // Put back before the first ASSERT, which leaves the test at once when it fails and would pass
  // the changed environment on to later tests.
  if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
  if (xdg) ::setenv("XDG_DATA_HOME", xdg_value.c_str(), 1);
  ASSERT_TRUE(std::holds_alternative<us::Failed>(a.updater.state));
  EXPECT_TRUE(std::get<us::Failed>(a.updater.state)
                  .message.starts_with("there's no Trash folder to keep this version in (HOME isn't set), so the new"));
}

// The start-up tidy's report of a failed swap opens the dialog; the automatic
// check of the first frame must not replace it before the user has read it.
TEST(UpdateInstall, AFailedSwapFoundAtStartIsShownBeforeAnyCheck) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const std::filesystem::path version = h.data.path / "Updates" / "0.3.0";
  std::filesystem::create_directories(version / "unpacked" / "Velmora");
  // The log's last line, "failed", next to an unpacked copy is what tidy() finds and reports as a
  // failed swap.
  std::ofstream(version / "install.log") << "mv: cannot move\nfailed\n";
  auto source = std::make_shared<update_test::FakeSource>();
  source->gate.close();
  // Built by hand and not with fake(), which would set last_check to now. Here the automatic check
  // is due, so only the open dialog holds it back.
  a.updater = update::Updater::with(source, {}, "stable", update::platform(), h.data.path / "Updates", std::nullopt);
  // Runs before the first frame, as at a real start, so the failure is already there when that
  // frame could begin its check.
  a.updater.tidy();
  a.updater_live = true;
  a.library.check_updates = true;
  h.frame();
  ASSERT_TRUE(std::holds_alternative<us::Failed>(a.updater.state));
  EXPECT_EQ(std::get<us::Failed>(a.updater.state).message, update::swap_failed("0.3.0"));
  EXPECT_EQ(a.forms.dialog, app::Dialog::Updates);
  h.frame();
  EXPECT_NE(ui::access::find("Couldn't update Velmora"), nullptr);
  EXPECT_NE(ui::access::find("Show in folder"), nullptr);
  // Two frames have passed with the dialog open and still no check has begun.
  EXPECT_FALSE(a.updater.job_running());
  // Once the dialog is closed, the day's check goes ahead.
  a.forms.dialog = app::Dialog::None;
  h.frame();
  EXPECT_TRUE(a.updater.job_running());
  source->gate.release();
}

TEST(UpdateStaging, ScreenshotStatesTable) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  struct Case {
    std::string arg;
    std::size_t state;
    std::uint64_t progress;
    bool manual_copy;
  };
  // `state` is the index of the alternative in update::State, so reordering that variant breaks
  // this table. An empty or unknown argument gives state 1. "install-failed" and "failed" share
  // state 6 and differ in whether there is a manual copy to show.
  const std::vector<Case> cases = {
      {"available", 3, 0, false}, {"downloading", 4, 5'872'025, false}, {"ready", 5, 0, false},
      {"install-failed", 6, 0, true}, {"uptodate", 2, 0, false}, {"failed", 6, 0, false},
      {"", 1, 0, false}, {"other", 1, 0, false},
  };
  for (const Case& c : cases) {
    // A new offline updater for each row, so that no progress or manual copy is left from the row
    // before.
    a.updater = update::Updater::offline();
    a.stage_update(c.arg);
    EXPECT_EQ(a.updater.state.index(), c.state) << c.arg;
    EXPECT_EQ(a.updater.progress->load(), c.progress) << c.arg;
    EXPECT_EQ(a.updater.manual_copy.has_value(), c.manual_copy) << c.arg;
  }
  a.stage_update("ready");
  const auto& ready = std::get<us::Ready>(a.updater.state);
  // The staged path leads to nothing on disk; the state is there to be drawn.
  EXPECT_FALSE(std::filesystem::exists(ready.app));
  EXPECT_EQ(ready.release.platform, update::platform());
  // Only the beginning is compared, because the rest of the name depends on the machine the test
  // runs on.
  EXPECT_TRUE(ready.release.url.starts_with(update::download_base() + "0.3.0/Velmora-0.3.0-linux-"));
  a.stage_update("failed");
  EXPECT_EQ(std::get<us::Failed>(a.updater.state).message,
            "Couldn't check for updates (failed to look up velmora.example). Check the internet connection and try "
            "again.");
}

}  // namespace

// Stands outside the unnamed namespace, whose helpers can still be used in the rest of the file.
// It goes from the drawn chip to the dialog by a click, where the table of notices asks only for
// the text.
TEST(UpdatePrompts, TheBarShowsOneChipThatOpensTheDialog) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto source = fake(a);
  a.updater.state = us::Offered{release("0.3.0")};
  h.frame();
  // The frame must not have moved the state on, or the count below would be of some other notice.
  ASSERT_EQ(a.updater.state.index(), update::State(us::Offered{}).index());
  std::size_t chips = 0;
  std::uint64_t chip = 0;
  // All nodes are counted, because find() gives back one node and would not reveal a second chip.
  // The names are compared by their end, which leaves room for the glyph in front.
  for (const auto& n : ui::access::nodes()) {
    if (n.name.ends_with("Velmora 0.3.0 is available")) {
      ++chips;
      chip = n.id;
    }
  }
  ASSERT_EQ(chips, 1u);
  // The click is only requested here; the next frame carries it out.
  ui::access::request(chip, ui::access::Action::Click);
  h.frame();
  EXPECT_EQ(a.forms.dialog, app::Dialog::Updates);
  source->gate.release();
}
