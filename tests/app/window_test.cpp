// The real window under a display (skipped without one): opening, closing from
// outside, and screenshots of both themes with a sample design open.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>

#include "app/platform.hpp"
#include "app/shell.hpp"
#include "app/tabs.hpp"
#include "design/project/project.hpp"
#include "fixtures/samples.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"
#include "support/temp_dir.hpp"

namespace {

// Frames that let the layout, the fitted view and the fades settle.
constexpr int SETTLE_FRAMES = 30;
// Caps the frames run after a close request, so a window that ignores it fails the test instead of
// looping for good.
constexpr int MAX_CLOSE_FRAMES = 10;

// This looks at DISPLAY alone: a variable that is set but empty still counts as a display, and the
// test then goes on to open a window.
bool have_display() { return std::getenv("DISPLAY") != nullptr; }

// The fallback is a fixed folder, not a TempDir, so the pictures are still there after the test.
// The folder may not exist yet; callers create it before saving.
std::filesystem::path shots_dir() {
  const char* v = std::getenv("VELMORA_SHOTS_DIR");
  return v ? std::filesystem::path(v) : std::filesystem::temp_directory_path() / "velmora-app-shots";
}

// The state directory is the test's own temporary folder, which is where the closing test later
// finds window-state.ini.
app::Settings settings_1600(const std::filesystem::path& state) {
  app::Settings s;
  s.window.width = 1600;
  s.window.height = 1000;
  s.window.background = true;
  s.state_dir = state;
  return s;
}

TEST(Window, ClosingFromOutsideEndsTheLoopAndWritesTheLibrary) {
  if (!have_display()) GTEST_SKIP() << "no display";
  test_support::TempDir data("velmora-window");
  ::setenv("VELMORA_DATA_DIR", data.path.c_str(), 1);
  auto shell = app::Shell::open(settings_1600(data.path));
  ASSERT_TRUE(shell) << shell.error();
  app::Shell& s = **shell;
  // The data folder starts out empty, so no saved library says that setup is done and the wizard
  // opens. The screenshot and session tests save such a library first to avoid this.
  EXPECT_EQ(s.app().forms.dialog, app::Dialog::Setup);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.frame(0));
  ASSERT_TRUE(app::platform::close_button());
  int frames = 0;
  // frame() returns false once the loop should end, and the short circuit leaves that last call
  // uncounted. If the window closes on the third call, frames is 2; a window that stays open stops
  // the loop at 10 and fails the check below.
  while (s.frame(0) && ++frames < MAX_CLOSE_FRAMES) {
  }
  EXPECT_LT(frames, MAX_CLOSE_FRAMES);
  EXPECT_TRUE(s.app().tk.closing);
  // This has to run before the reset below, which destroys the shell and leaves s dangling.
  s.app().on_exit();
  shell->reset();
  // The files are checked after the shell is gone, so both on_exit() and the shell's own teardown
  // have had their chance to write.
  EXPECT_TRUE(std::filesystem::exists(data.path / "library.json"));
  EXPECT_TRUE(std::filesystem::exists(data.path / "window-state.ini"));
}

TEST(Window, NeverSmallerThanTheMinimum) {
  if (!have_display()) GTEST_SKIP() << "no display";
  test_support::TempDir data("velmora-window");
  ::setenv("VELMORA_DATA_DIR", data.path.c_str(), 1);
  app::Settings s = settings_1600(data.path);
  s.window.width = 500;
  s.window.height = 400;
  auto shell = app::Shell::open(s);
  ASSERT_TRUE(shell) << shell.error();
  // One frame runs first, so that DisplaySize holds the size the window really got rather than the
  // 500 by 400 asked for.
  ASSERT_TRUE((*shell)->frame(0));
  EXPECT_GE(ImGui::GetIO().DisplaySize.x, 980);
  EXPECT_GE(ImGui::GetIO().DisplaySize.y, 640);
}

TEST(Window, ScreenshotsOfBothThemesWithASampleOpen) {
  if (!have_display()) GTEST_SKIP() << "no display";
  test_support::TempDir data("velmora-window");
  ::setenv("VELMORA_DATA_DIR", data.path.c_str(), 1);
  production::Library lib;
  lib.setup_done = true;
  // The library must be on disk before the shell opens, because the application reads it at its
  // start.
  ASSERT_TRUE(production::save_to(lib, data.path));
  auto shell = app::Shell::open(settings_1600(data.path));
  ASSERT_TRUE(shell) << shell.error();
  app::Shell& s = **shell;
  app::App& a = s.app();
  auto sample = fixtures::build("routed-logo", a.fonts);
  ASSERT_TRUE(sample) << sample.error();
  // The design is put in place directly instead of being opened from a file, so the test also does
  // what goes with it: it restarts the history from this design and asks for a rebuild and a
  // fitted view in the coming frames.
  a.design = *sample;
  a.history.reset(a.design);
  a.needs_rebuild = true;
  a.fit_pending = true;
  const std::filesystem::path out = shots_dir();
  std::filesystem::create_directories(out);
  struct Shot {
    const char* name;
    ui::theme::Preference theme;
    app::Dialog dialog;
    bool job;
  };
  for (const Shot& shot : {Shot{"window-light", ui::theme::Preference::Light, app::Dialog::None, false},
                           Shot{"window-dark", ui::theme::Preference::Dark, app::Dialog::None, false},
                           Shot{"dialog-light", ui::theme::Preference::Light, app::Dialog::Export, true},
                           Shot{"dialog-dark", ui::theme::Preference::Dark, app::Dialog::Setup, false}}) {
    a.tk.theme = shot.theme;
    a.forms.dialog = shot.dialog;
    // Clearing first keeps messages from piling up over the four shots: each picture shows one
    // plain message and one error.
    a.toasts.clear();
    a.toast("Saved routed-logo.vlm");
    a.toast_err("Couldn't open artwork.png: the file is not a PNG, JPEG, WebP, BMP or GIF image");
    if (shot.job) {
      a.job = app::Job{};
      a.job->label = "Digitizing artwork";
      a.job->progress->store(420);
    } else {
      // Without this the job started for dialog-light would still be running in the dialog-dark
      // picture.
      a.job.reset();
    }
    imageio::Image img;
    // Only the last frame, i = 29, gets an image to fill; the 29 before it pass null and just let
    // the window settle.
    for (int i = 0; i < SETTLE_FRAMES; ++i) ASSERT_TRUE(s.frame(0, i + 1 == SETTLE_FRAMES ? &img : nullptr));
    ASSERT_EQ(img.width, 1600u);
    ASSERT_EQ(img.height, 1000u);
    ASSERT_TRUE(imageio::save(out / (std::string(shot.name) + ".png"), img));
  }
  a.forms.dialog = app::Dialog::None;
}

TEST(Window, ADocumentOpenedAtStartComesBackAtTheNextStart) {
  if (!have_display()) GTEST_SKIP() << "no display";
  test_support::TempDir data("velmora-window");
  ::setenv("VELMORA_DATA_DIR", data.path.c_str(), 1);
  production::Library lib;
  lib.setup_done = true;
  ASSERT_TRUE(production::save_to(lib, data.path));
  const std::filesystem::path logo = data.path / "routed-logo.vlm";
  {
    // The sample is built before any shell exists, so it needs a font cache of its own, which is
    // gone again before the window opens.
    lettering::FontCache fonts;
    auto sample = fixtures::build("routed-logo", fonts);
    ASSERT_TRUE(sample) << sample.error();
    ASSERT_TRUE(design::project::save(*sample, logo));
  }
  {
    // The file is queued before the shell opens, since the application takes up the queue as it
    // starts. The frames below give it time to load.
    app::tabs::open_later({logo});
    auto shell = app::Shell::open(settings_1600(data.path));
    ASSERT_TRUE(shell) << shell.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE((*shell)->frame(0));
    EXPECT_EQ((*shell)->app().path, logo);
    (*shell)->app().on_exit();
  }
  // The session is read once the first shell's scope has ended, so on_exit() and the destructor
  // have both run.
  const auto kept = app::tabs::session_from_text(test_support::slurp(data.path / "session.json"));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->files, std::vector<std::filesystem::path>{logo});
  EXPECT_EQ(kept->front, 0u);
  // This second start queues no file, so the tab found below comes from the saved session.
  auto shell = app::Shell::open(settings_1600(data.path));
  ASSERT_TRUE(shell) << shell.error();
  app::Shell& s = **shell;
  // Checked before a single frame has run: the session is restored while the shell opens. The
  // tab's name is the file's name without its extension.
  EXPECT_EQ(s.app().tab_name(), "routed-logo");
  imageio::Image img;
  for (int i = 0; i < SETTLE_FRAMES; ++i) ASSERT_TRUE(s.frame(0, i + 1 == SETTLE_FRAMES ? &img : nullptr));
  const std::filesystem::path out = shots_dir();
  std::filesystem::create_directories(out);
  ASSERT_TRUE(imageio::save(out / "session-reopened.png", img));
}

}  // namespace

