/*
 * Tests the recovery copies of unsaved work through their whole life: written on a timer, at exit
 * and on restoring, offered again at the next start, and deleted once the work is saved or
 * discarded. Copies are files in a Recovery folder named after the run's session tag and the tab,
 * and a lock file per run tells living runs from crashed ones. Most tests move time on by passing
 * seconds to frame() and then look at the folder itself. Those about starting up fill the data
 * folder in a callback, so that the copies are there before the app looks for them.
 */
#include "app/recovery.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/tabs.hpp"
#include "design/project/project.hpp"
#include "production/library.hpp"
#include "ui/access.hpp"

namespace {

using apptest::Harness;
using app::platform::RawInput;
namespace fs = std::filesystem;

using apptest::setup_done;

using apptest::named;

// The copies in the Recovery folder, by file name.
std::vector<std::string> copies_in(const fs::path& data) {
  std::vector<std::string> out;
  // A missing or unreadable folder yields an empty list rather than an exception, because the
  // iterator is given an error code.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(data / "Recovery", ec)) {
    if (e.path().extension() == ".vlm") out.push_back(e.path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted to make lists comparable.
  std::sort(out.begin(), out.end());
  return out;
}

// One frame of input with two events: the pointer moves to a spot in the window, then button 0
// goes down or up there.
RawInput mouse(bool down) {
  RawInput raw;
  app::platform::Event e;
  e.kind = app::platform::Event::Kind::Pointer;
  e.pointer = {800, 500};
  raw.events.push_back(e);
  e.kind = app::platform::Event::Kind::Button;
  e.button.button = 0;
  e.button.down = down;
  raw.events.push_back(e);
  return raw;
}

TEST(RecoveryAge, ReadsInMomentsMinutesAndHours) {
  // A fixed instant, so the table doesn't depend on the clock of the machine. Minutes start at 120
  // seconds and hours at 7200, both rounded down: 7199 / 60 gives 119 minutes.
  const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {
      {0, "a moment ago"},        {119, "a moment ago"},         {120, "2 minutes ago"},
      {7199, "119 minutes ago"},  {7200, "2 hours ago"},         {-3600, "a moment ago"},  // clock behind the file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::tabs::age_text(t0, t0 + std::chrono::seconds(c.seconds)), c.text) << c.seconds;
  }
}

TEST(RecoveryCopies, FromDiskKeepsSourceAndFile) {
  Harness h(1600, 1000, setup_done);
  ASSERT_TRUE(design::project::write_recovery("1000000000000000-0001", named("Rose"), fs::path("/x/rose.vlm")));
  const auto found = design::project::read_recoveries();
  ASSERT_EQ(found.size(), 1u);
  // The present time is passed in as 600 seconds after the file's own time, which makes the age
  // exactly 10 minutes however long the test takes.
  const auto w = app::tabs::RecoveredWork::from_disk(found[0], found[0].modified + std::chrono::seconds(600));
  EXPECT_EQ(w.design.name, "Rose");
  EXPECT_EQ(w.age, "10 minutes ago");
  EXPECT_EQ(w.source, fs::path("/x/rose.vlm"));
  EXPECT_EQ(w.file, found[0].path);
}

// Save writes JSON over the source: a copy naming a text file, or any other
// file than a design document, comes back untitled.
TEST(RecoveryCopies, OnlyADesignDocumentIsTakenAsTheSource) {
  Harness h(1600, 1000, setup_done);
  const struct {
    const char* source;
    bool kept;
  } cases[] = {{"/x/rose.vlm", true}, {"/x/ROSE.VLM", true},   {"/x/notes.txt", false}, {"/x/rose.vlm.txt", false},
               {"/x/rose", false},    {"/x/.vlm", false},      {"/x/rose.sfp", false}};
  for (const auto& c : cases) {
    // The key is the same in each round, so a copy replaces the one before and exactly one is
    // found. The extension is compared without regard to case, and "/x/.vlm" fails because a name
    // that only starts with a dot has no extension.
    ASSERT_TRUE(design::project::write_recovery("1000000000000000-0001", named("Rose"), fs::path(c.source)));
    const auto found = design::project::read_recoveries();
    ASSERT_EQ(found.size(), 1u);
    const auto w = app::tabs::RecoveredWork::from_disk(found[0]);
    EXPECT_EQ(w.source.has_value(), c.kept) << c.source;
    // A refused source costs only the path; the recovered design itself is kept.
    EXPECT_EQ(w.design.name, "Rose");
  }
}

TEST(RecoveryCopies, WrittenOnlyWithNoButtonHeldAndAfterThirtySeconds) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design = named("Work");
  a.mark_edited();
  h.frame({}, 29.0f);  // toolkit time about 29 s
  EXPECT_TRUE(copies_in(h.data.path).empty());
  // The idle loop is woken just after the deadline.
  ASSERT_TRUE(a.tk.repaint_after);
  // About 29 of the 30 seconds have passed, so the next wake-up is due in roughly one second.
  // Without it an idle window would draw no frame and the copy would wait for the next input.
  EXPECT_GT(*a.tk.repaint_after, 0.9);
  EXPECT_LT(*a.tk.repaint_after, 1.2);
  h.frame(mouse(true), 2.0f);  // held: no copy even past 30 s
  EXPECT_TRUE(copies_in(h.data.path).empty());
  // The copy that fell due while the button was held is made up for after the release, not put off
  // for another 30 seconds.
  h.frame(mouse(false));
  h.settle();
  const auto made = copies_in(h.data.path);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], a.recovery_key(a.tab_id) + ".vlm");
  const double first = a.last_recovery;
  EXPECT_GT(first, 30.0);
  // Not again until 30 s after that copy.
  h.frame({}, 29.0f);
  EXPECT_EQ(a.last_recovery, first);
  // 29 and 1.5 seconds add up to 30.5 since the last copy, which is just past the interval.
  h.frame({}, 1.5f);
  EXPECT_GT(a.last_recovery, first);
}

TEST(RecoveryCopies, AFailedWriteIsOneErrorToast) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // A plain file in the folder's place makes each write fail, without relying on file permissions.
  fs::remove_all(h.data.path / "Recovery");
  std::ofstream(h.data.path / "Recovery") << "not a folder";
  a.design = named("Work");
  a.mark_edited();
  // With a second unsaved tab two writes fail in the same round, yet only one toast may come of
  // them.
  a.docs.push_back(app::Doc::with_design(named("Other"), a.next_tab_id++));
  a.docs.back().unsaved = true;
  // Toasts from the start are cleared, so the count below covers the failed writes alone.
  a.toasts.clear();
  h.frame({}, 31.0f);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_TRUE(a.toasts[0].text.starts_with("Couldn't write the recovery copy: ")) << a.toasts[0].text;
}

TEST(RecoveryCopies, ExitFailuresGoToTheErrorStream) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.run_lock.release();
  fs::remove_all(h.data.path / "Recovery");
  std::ofstream(h.data.path / "Recovery") << "not a folder";
  a.design = named("Work");
  a.mark_edited();
  // At exit no further frame can draw a toast, so the failure has to be reported on the error
  // stream, which is captured here.
  testing::internal::CaptureStderr();
  a.write_exit_copies();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("Couldn't write the recovery copy: ")) << err;
}

TEST(RecoveryCopies, QuittingWithAnEmptyUnsavedTabDeletesItsCopy) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design = named("Work");
  a.mark_edited();
  h.frame({}, 31.0f);
  ASSERT_EQ(copies_in(h.data.path).size(), 1u);
  // The tab stays marked unsaved but has no objects left. Such a tab isn't worth a copy, so exit
  // must also remove the one written earlier, along with this run's lock file.
  a.design.objects.clear();
  a.on_exit();
  EXPECT_TRUE(copies_in(h.data.path).empty());
  EXPECT_FALSE(fs::exists(h.data.path / "Recovery" / (a.session_tag + ".lock")));
}

TEST(RecoveryStart, RecoverComesBeforeSetupAndNoDialogWithoutCopies) {
  {
    // The callback leaves the setup undone, so both dialogs have a reason to open; the recovery
    // has to win.
    Harness h(1600, 1000, [](const fs::path&) {
      ASSERT_TRUE(design::project::write_recovery("1000000000000000-0001", named("Lost"), std::nullopt));
    });
    EXPECT_EQ(h.app->forms.dialog, app::Dialog::Recover);
    // Discard goes on to the setup while it is not done.
    h.app->discard_recovered();
    EXPECT_TRUE(copies_in(h.data.path).empty());
  }
  // The block above has ended the first harness, so this start has its own data folder, without
  // copies.
  Harness done(1600, 1000, setup_done);
  EXPECT_EQ(done.app->forms.dialog, app::Dialog::None);
}

TEST(RecoveryStart, DiscardButtonGoesOnToTheSetup) {
  Harness h(1600, 1000, [](const fs::path&) {
    ASSERT_TRUE(design::project::write_recovery("1000000000000000-0001", named("Lost"), std::nullopt));
  });
  h.frame();
  const ui::access::Node* discard = ui::access::find("Discard");
  ASSERT_NE(discard, nullptr);
  // The request only queues the click; the frame after it carries it out.
  ui::access::request(discard->id, ui::access::Action::Click);
  h.frame();
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::Setup);
  EXPECT_TRUE(h.app->forms.recovered.empty());
  EXPECT_TRUE(copies_in(h.data.path).empty());
}

TEST(RecoveryRestore, FreshStartReusesTheFirstTabAndKeepsOnlyThisRunsCopies) {
  Harness h(1600, 1000, [](const fs::path& dir) {
    setup_done(dir);
    ASSERT_TRUE(design::project::write_recovery("1000000000000000-0001", named("Lost"), std::nullopt));
  });
  app::App& a = *h.app;
  ASSERT_EQ(a.forms.dialog, app::Dialog::Recover);
  h.frame();
  RawInput ret;
  // Return presses the restoring button of the dialog, as the restored tab below shows.
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  EXPECT_EQ(a.tab_count(), 1u);
  EXPECT_EQ(a.design.name, "Lost");
  EXPECT_TRUE(a.unsaved);
  // The copy was written without a source, so the restored tab is untitled and has no path.
  EXPECT_FALSE(a.path);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Restored. Save to keep it.");
  // The copy from the old run has been replaced by one under this run's key. The work is therefore
  // still covered by exactly one copy until it is saved.
  EXPECT_EQ(copies_in(h.data.path), std::vector<std::string>{a.recovery_key(a.tab_id) + ".vlm"});
  // Saving the restored tab deletes its copy.
  const fs::path target = h.data.path / "lost.vlm";
  a.path = target;
  a.save_project(false);
  EXPECT_FALSE(a.unsaved);
  EXPECT_TRUE(copies_in(h.data.path).empty());
}

TEST(RecoveryRestore, TwoCopiesOfOneSourceBecomeTwoTabs) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const fs::path src = h.data.path / "rose.vlm";
  ASSERT_TRUE(design::project::save(named("Rose"), src));
  // The source is already open and unchanged, so the first entry takes over its tab. That is why
  // two entries end up as two tabs and not three.
  a.open_project(src);
  a.forms.recovered.push_back({named("Rose A"), "a moment ago", src, std::nullopt});
  a.forms.recovered.push_back({named("Rose B"), "a moment ago", src, std::nullopt});
  a.restore_recovered();
  ASSERT_EQ(a.tab_count(), 2u);
  EXPECT_EQ(a.front, 0u);  // the first entry's tab
  EXPECT_EQ(a.tab_at(0).design.name, "Rose A");
  EXPECT_EQ(a.tab_at(0).path, src);
  EXPECT_EQ(a.tab_at(1).design.name, "Rose B");
  // If both tabs kept the path, saving one would overwrite the other, so only the first entry
  // keeps it.
  EXPECT_FALSE(a.tab_at(1).path);  // saving asks for a name
  EXPECT_TRUE(a.tab_at(0).unsaved && a.tab_at(1).unsaved);
  // No frame has run since the restore, so both copies were written by the restore itself and not
  // by the timer.
  EXPECT_EQ(copies_in(h.data.path).size(), 2u);
}

TEST(RecoveryRestore, SeveralEntriesShowOneToastWithTheirNumber) {
  Harness h(1600, 1000, [](const fs::path& dir) {
    setup_done(dir);
    ASSERT_TRUE(design::project::write_recovery("1000000000000000-0001", named("One"), std::nullopt));
    ASSERT_TRUE(design::project::write_recovery("1000000000000000-0002", named("Two"), std::nullopt));
  });
  h.frame();
  RawInput ret;
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  EXPECT_EQ(h.app->tab_count(), 2u);
  // The first entry goes to the front, here the copy with the lower number.
  EXPECT_EQ(h.app->design.name, "One");
  EXPECT_EQ(h.app->toasts.back().text, "Restored 2 designs. Save each to keep it.");
}

TEST(RecoveryLock, ALiveRunsCopiesAreNotOfferedToASecondStart) {
  Harness h(1600, 1000, setup_done);
  app::App& first = *h.app;
  first.design = named("Live");
  first.mark_edited();
  h.frame({}, 31.0f);
  ASSERT_EQ(copies_in(h.data.path).size(), 1u);
  // A crashed run: a copy and a lock file nobody holds.
  ASSERT_TRUE(design::project::write_recovery("1000000000000000-0001", named("Crashed"), std::nullopt));
  // The temporary stream closes at once, which leaves an empty lock file that no process holds.
  std::ofstream(h.data.path / "Recovery" / "1000000000000000.lock");
  {
    // A second app on the same data folder while the first still runs. It must offer the crashed
    // copy only, since the first app's copy is guarded by a lock that is held.
    app::App second;
    ASSERT_EQ(second.forms.recovered.size(), 1u);
    EXPECT_EQ(second.forms.recovered[0].design.name, "Crashed");
    // Starting up clears away the lock file nobody holds but leaves that of the live run alone.
    EXPECT_FALSE(fs::exists(h.data.path / "Recovery" / "1000000000000000.lock"));
    EXPECT_TRUE(fs::exists(h.data.path / "Recovery" / (first.session_tag + ".lock")));
    EXPECT_TRUE(fs::exists(h.data.path / "Recovery" / (second.session_tag + ".lock")));
  }
  // Once the first run has let go, its copy is crashed work like any other.
  first.run_lock.release();
  app::App third;
  // The second app neither restored nor discarded the crashed copy, so it is offered again, next
  // to the one whose run has let go: two in all.
  EXPECT_EQ(third.forms.recovered.size(), 2u);
}

// The tag is everything before the last hyphen, provided that at least four digits follow it.
// "a-b-12345" therefore gives "a-b", while "x-003" is too short and "x-00a3" contains a letter;
// both give an empty tag, as does a name without a hyphen.
TEST(RecoveryLock, TagsComeFromCopyNames) {
  EXPECT_EQ(app::recovery::tag_of_copy("/r/1765000000000001-0003.vlm"), "1765000000000001");
  EXPECT_EQ(app::recovery::tag_of_copy("/r/a-b-12345.vlm"), "a-b");
  EXPECT_EQ(app::recovery::tag_of_copy("/r/plain.vlm"), "");
  EXPECT_EQ(app::recovery::tag_of_copy("/r/x-003.vlm"), "");
  EXPECT_EQ(app::recovery::tag_of_copy("/r/x-00a3.vlm"), "");
}

}  // namespace
