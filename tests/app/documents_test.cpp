/*
 * Checks what saving, opening and the recent list leave in the app, on disk and in the toasts.
 * File dialogs go through a replaceable runner, and Answering installs one that returns a fixed
 * path or a cancel and records each request. It has to exist before the command that asks, and its
 * destructor puts back a runner that fails. Documents are written below the harness's data
 * directory, and saved results are checked by loading them again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "design/project/project.hpp"
#include "production/library.hpp"

namespace {

using apptest::Harness;
namespace platform = app::platform;

using apptest::setup_done;

// A document with one object and the given revision.
std::filesystem::path write_design(const std::filesystem::path& p, std::uint32_t revision = 0) {
  design::Design d;
  // The design is named after its file, so "logo.vlm" holds a design called "logo".
  d.name = p.stem().string();
  d.info.revision = revision;
  d.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  EXPECT_TRUE(design::project::save(d, p));
  return p;
}

// Answers every dialog with the path and keeps what was asked.
struct Answering {
  std::vector<platform::FileDialog> asked;
  explicit Answering(std::optional<std::filesystem::path> answer) {
    // The runner keeps a pointer to this object, so it must be replaced before the object dies;
    // the destructor does that.
    platform::set_dialog_runner([this, answer](const platform::FileDialog& d) {
      asked.push_back(d);
      return std::expected<std::optional<std::filesystem::path>, std::string>(answer);
    });
  }
  ~Answering() {
    platform::set_dialog_runner([](const platform::FileDialog&) {
      return std::expected<std::optional<std::filesystem::path>, std::string>(std::unexpect, "no dialog tool in tests");
    });
  }
  // A copy would get its own list while the runner kept filling the original's, and destroying
  // either one would uninstall the runner.
  Answering(const Answering&) = delete;
  Answering& operator=(const Answering&) = delete;
};

// Each option is one element of the vector, so names with spaces need no quoting. Unset fields add
// no argument: the first dialog has no title and the folder dialog no filter.
TEST(FileDialogs, ZenityArgumentVectors) {
  platform::FileDialog open;
  open.filter_name = "Velmora design";
  open.extensions = {"vlm", "sfp", "json"};
  EXPECT_EQ(platform::file_dialog_args(open),
            (std::vector<std::string>{"zenity", "--file-selection", "--file-filter=Velmora design | *.vlm *.sfp *.json"}));
  platform::FileDialog save;
  save.kind = platform::FileDialog::Kind::Save;
  save.filter_name = "Velmora design";
  save.extensions = {"vlm"};
  save.default_name = "Untitled 2.vlm";
  EXPECT_EQ(platform::file_dialog_args(save),
            (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                      "--filename=Untitled 2.vlm", "--file-filter=Velmora design | *.vlm"}));
  platform::FileDialog folder;
  folder.kind = platform::FileDialog::Kind::Folder;
  folder.title = "Choose a folder";
  EXPECT_EQ(platform::file_dialog_args(folder),
            (std::vector<std::string>{"zenity", "--file-selection", "--directory", "--title=Choose a folder"}));
}

// Without the dialog tool on the path the answer says what is missing and how to get it.
TEST(FileDialogs, AMissingToolSaysHowToGetIt) {
  const test_support::TempDir empty{"velmora-no-tools"};
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", empty.path.c_str(), 1);
  // An empty runner makes file_dialog take the real route, which looks for the tool on the emptied
  // path.
  platform::set_dialog_runner({});
  const auto answer = platform::file_dialog(platform::FileDialog{});
  ::setenv("PATH", path.c_str(), 1);
  // The path and the failing runner are put back before the first ASSERT, because a failed ASSERT
  // leaves the test at once and would let the changed state reach later tests.
  platform::set_dialog_runner([](const platform::FileDialog&) {
    return std::expected<std::optional<std::filesystem::path>, std::string>(std::unexpect, "no dialog tool in tests");
  });
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(),
            "zenity, which shows the file dialogs, is not installed; install it with your package manager "
            "(sudo apt install zenity)");
}

TEST(Saving, AnUntitledDesignOffersItsNameInTheSaveDialog) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.new_design();
  Answering dialog(std::nullopt);  // cancelled
  a.save_project(false);
  ASSERT_EQ(dialog.asked.size(), 1u);
  EXPECT_EQ(dialog.asked[0].kind, platform::FileDialog::Kind::Save);
  // The second untitled tab is "Untitled 2", and the dialog offers that name with the extension
  // added.
  EXPECT_EQ(dialog.asked[0].default_name, "Untitled 2.vlm");
  EXPECT_EQ(dialog.asked[0].extensions, (std::vector<std::string>{"vlm"}));
  // A cancel changes nothing and says nothing.
  EXPECT_FALSE(a.path);
  EXPECT_TRUE(a.toasts.empty());
}

TEST(Saving, ADialogThatCannotBeShownIsAnErrorToast) {
  Harness h(1600, 1000, setup_done);
  // No Answering is set up, so the runner in place returns its error, and the toast carries that
  // text after its own prefix.
  h.app->save_project(true);
  ASSERT_EQ(h.app->toasts.size(), 1u);
  EXPECT_EQ(h.app->toasts[0].text, "Couldn't show the file dialog: no dialog tool in tests");
}

// The revision goes up with a successful save only: 4 on disk becomes 5, the failed attempt leaves
// 5 in memory, and the retry writes 6 rather than 7.
TEST(Saving, AFailedSaveKeepsTheRevisionCount) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto dir = h.data.path / "docs";
  std::filesystem::create_directories(dir);
  const auto file = write_design(dir / "logo.vlm", 4);
  a.open_project(file);
  a.mark_edited();
  a.save_project(false);
  EXPECT_EQ(design::project::load(file)->design.info.revision, 5u);
  EXPECT_EQ(a.toasts.back().text, "Saved logo.vlm (revision 5)");
  // The folder is away for a moment: no temporary sibling can be made there.
  std::filesystem::rename(dir, h.data.path / "away");
  a.mark_edited();
  a.save_project(false);
  // The folder returns before the checks, so the retry below can reach the same path.
  std::filesystem::rename(h.data.path / "away", dir);
  EXPECT_TRUE(a.toasts.back().error);
  EXPECT_TRUE(a.toasts.back().text.starts_with("Couldn't save: ")) << a.toasts.back().text;
  EXPECT_EQ(a.design.info.revision, 5u);
  // The document must stay marked as unsaved after the failure, or the user could close it
  // believing the edit was on disk.
  EXPECT_TRUE(a.unsaved);
  a.save_project(false);
  EXPECT_EQ(design::project::load(file)->design.info.revision, 6u);
  EXPECT_FALSE(a.unsaved);
}

TEST(Saving, SaveAsMovesTheTabAndHeadsTheRecentList) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto old_file = write_design(h.data.path / "old.vlm");
  a.open_project(old_file);
  a.mark_edited();
  ASSERT_TRUE(design::project::write_recovery(a.recovery_key(a.tab_id), a.design, a.path));
  // Taken before saving so that the same recovery file can be looked for afterwards.
  const auto copy = design::project::recovery_file(a.recovery_key(a.tab_id)).value();
  Answering dialog(h.data.path / "new.vlm");
  a.save_project(true);
  EXPECT_EQ(a.path, h.data.path / "new.vlm");
  EXPECT_EQ(a.library.recent.front(), (h.data.path / "new.vlm").string());
  EXPECT_FALSE(std::filesystem::exists(copy));
  // Loading the library afresh shows that the list was written to disk and not just changed in
  // memory.
  EXPECT_EQ(production::Library::load().library.recent, a.library.recent);
}

TEST(Opening, AnOpenFileIsOnlySwitchedTo) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto file = write_design(h.data.path / "logo.vlm");
  a.open_project(file);
  EXPECT_EQ(a.toasts.back().text, "Opened logo.vlm");
  EXPECT_EQ(a.tab_count(), 1u);  // the untouched first tab took it
  a.new_design();
  // The file sits in tab 0 while the new design is active, so opening it again has to move the
  // front back to 0 without adding a tab.
  a.open_project(file);
  EXPECT_EQ(a.tab_count(), 2u);
  EXPECT_EQ(a.front, 0u);
  EXPECT_EQ(a.toasts.back().text, "logo.vlm is already open");
  EXPECT_FALSE(a.toasts.back().error);
}

TEST(Opening, ALoaderErrorChangesNoTab) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  std::ofstream(h.data.path / "bad.vlm") << "{ not a design";
  a.open_project(h.data.path / "bad.vlm");
  EXPECT_EQ(a.tab_count(), 1u);
  EXPECT_FALSE(a.path);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_TRUE(a.toasts[0].text.starts_with("Couldn't open the design: ")) << a.toasts[0].text;
  // A file that could not be read must not enter the recent list.
  EXPECT_TRUE(a.library.recent.empty());
}

// The parser's message once quoted the whole bad token, and a toast that long
// aborted the window when it was drawn.
TEST(Opening, ATwentyKilobyteDamagedDocumentGivesAShortMessage) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // The string is never closed, so the parser's last token runs to the end of the file, some 20000
  // characters.
  std::ofstream(h.data.path / "bad.vlm") << "{\"design\": \"" << std::string(20000, 'q');
  for (int twice = 0; twice < 2; ++twice) {
    a.open_project(h.data.path / "bad.vlm");
    // The toasts have to be drawn, not just created, for a problem with long text to show up.
    for (int i = 0; i < 3; ++i) h.frame();
  }
  ASSERT_EQ(a.toasts.size(), 2u);
  for (const app::Toast& t : a.toasts) {
    EXPECT_TRUE(t.text.starts_with("Couldn't open the design: not a Velmora project (")) << t.text.substr(0, 200);
    // The quoted token is cut to 40 characters: the opening quote, 38 letters and the ellipsis.
    EXPECT_TRUE(t.text.ends_with("last read: '\"" + std::string(38, 'q') + "\u2026')")) << t.text.substr(0, 200);
    EXPECT_LT(t.text.size(), 300u);
  }
}

TEST(Opening, TheDialogOpensWhatIsChosenWithTheOneDesignFilter) {
  Harness h(1600, 1000, setup_done);
  const auto file = write_design(h.data.path / "cap.vlm");
  Answering dialog(file);
  h.app->open_project_dialog();
  ASSERT_EQ(dialog.asked.size(), 1u);
  EXPECT_EQ(dialog.asked[0].filter_name, "Velmora design");
  // Opening accepts three extensions, while the save dialog offers vlm alone.
  EXPECT_EQ(dialog.asked[0].extensions, (std::vector<std::string>{"vlm", "sfp", "json"}));
  EXPECT_EQ(h.app->path, file);
}

TEST(Opening, SetDesignStartsAFreshHistoryAndSaysArtworkIsNotShownYet) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.selection = {1, 2};
  a.current_thread = 3;
  a.unsaved = true;
  design::Design d;
  // The backdrop is what triggers the error toast; the design is still taken over in full.
  d.backdrop = design::Backdrop{};
  a.set_design(d);
  EXPECT_TRUE(a.selection.empty());
  EXPECT_EQ(a.current_thread, 0u);
  EXPECT_FALSE(a.unsaved);
  EXPECT_TRUE(a.needs_rebuild && a.fit_pending);
  EXPECT_TRUE(a.history.undo_stack.empty());
  EXPECT_TRUE(a.design.backdrop.has_value());  // its placement is kept
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_TRUE(a.toasts[0].error);
}

TEST(RecentFiles, TenNewestWithoutDuplicatesAndNoTextThatNamesNoFile) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // Eleven entries go in, so "/d/1.vlm" falls off the end and "/d/2.vlm" is the oldest left.
  for (int i = 1; i <= 11; ++i) a.note_recent("/d/" + std::to_string(i) + ".vlm");
  ASSERT_EQ(a.library.recent.size(), 10u);
  EXPECT_EQ(a.library.recent.front(), "/d/11.vlm");
  EXPECT_EQ(a.library.recent.back(), "/d/2.vlm");
  // Noting a known path moves it to the front instead of adding it twice, so the length stays at
  // ten.
  a.note_recent("/d/5.vlm");
  EXPECT_EQ(a.library.recent.size(), 10u);
  EXPECT_EQ(a.library.recent.front(), "/d/5.vlm");
  EXPECT_EQ(std::ranges::count(a.library.recent, "/d/5.vlm"), 1);
  // A path that is not UTF-8 is skipped, not stored as a lossy text.
  a.note_recent("/d/caf\xe9.vlm");
  EXPECT_EQ(a.library.recent.front(), "/d/5.vlm");
  EXPECT_EQ(production::Library::load().library.recent, a.library.recent);
}

}  // namespace
