#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "app/heavy.hpp"
#include "design/project/project.hpp"
#include "ui/access.hpp"
#include "ui/textures.hpp"

namespace {

namespace dlg = app::dialogs;
using apptest::Harness;
using app::Dialog;

TEST(RecoverDialog, PreviewScaleAims300PixelsWithin1And12) {
  struct Case {
    double extent;
    float scale;
  };
  // Beyond 600 mm the picture keeps to 600 pixels a side: a 10 m design once
  // asked for 10,000.
  const Case cases[] = {{0, 12},  {5, 12},  {10, 12},     {25, 12},      {100, 3},
                        {300, 1}, {600, 1}, {1200, 0.5f}, {10000, 0.06f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(dlg::recover_scale(c.extent), c.scale) << c.extent;
}

TEST(RecoverDialog, ObjectsArePlainAndStitchesGrouped) {
  struct Case {
    std::size_t objects;
    std::optional<std::uint64_t> stitches;
    const char* text;
  };
  const Case cases[] = {
      {1234, 12345, "1234 objects, 12,345 stitches"},
      {1, 0, "1 object, 0 stitches"},
      {0, 999, "0 objects, 999 stitches"},
      {2, 1000000, "2 objects, 1,000,000 stitches"},
      {3, 1, "3 objects, 1 stitch"},
      {1, std::nullopt, "1 object"},  // before its preview has counted them
  };
  for (const Case& c : cases) EXPECT_EQ(dlg::objects_and_stitches(c.objects, c.stitches), c.text);
}

TEST(RecoverDialog, APreviewShowsTheStitchesOnTheFabric) {
  lettering::FontCache fonts;
  design::Design d = apptest::named("Square");
  d.objects.clear();
  design::Shape::Path path;
  for (geom::Pt p : {geom::Pt{0, 0}, geom::Pt{20, 0}, geom::Pt{20, 20}}) path.nodes.push_back(design::geometry::Node::corner(p));
  d.add(design::Shape{path}, design::params::Style::Run, 0);
  const dlg::RecoverPreview p = dlg::recover_preview(d, fonts);
  EXPECT_GT(p.stitches, 0u);
  EXPECT_FLOAT_EQ(p.scale, 12);  // 20 mm: under 25 mm
  EXPECT_GT(p.image.width, 200u);
  // An empty design: the bare fabric at 12 px/mm and no stitches.
  design::Design empty;
  const dlg::RecoverPreview e = dlg::recover_preview(empty, fonts);
  EXPECT_EQ(e.stitches, 0u);
  EXPECT_FLOAT_EQ(e.scale, 12);
  ASSERT_FALSE(e.image.rgba.empty());
  EXPECT_EQ(e.image.rgba[0], empty.fabric[0]);
}

void stage(app::App& a, std::size_t n, bool with_source = false) {
  for (std::size_t i = 0; i < n; ++i) {
    a.forms.recovered.push_back({apptest::named("Lost " + std::to_string(i)), std::to_string(i + 2) + " minutes ago",
                                 with_source ? std::optional<std::filesystem::path>("/tmp/x.vlm") : std::nullopt, {}});
  }
  a.forms.dialog = Dialog::Recover;
}

bool shown(std::string_view text) { return ui::access::find(text) != nullptr; }

// Previews are made on a worker for the rows laid out: frames (the first
// lays out nothing) until none is being made any more.
constexpr auto PREVIEW_LIMIT = std::chrono::seconds(60);
constexpr int LAYOUT_FRAMES = 3;
void until_previewed(Harness& h) {
  const auto deadline = std::chrono::steady_clock::now() + PREVIEW_LIMIT;
  for (int i = 0; (i < LAYOUT_FRAMES || h.app->forms.recover_job) && std::chrono::steady_clock::now() < deadline;
       ++i) {
    h.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  h.frame();
}

std::size_t previews_made(const app::App& a) {
  return static_cast<std::size_t>(
      std::ranges::count_if(a.forms.recover_previews, [](const auto& p) { return p.has_value(); }));
}

TEST(RecoverDialog, OneCopyOrSeveral) {
  struct Case {
    std::size_t n;
    bool age_lines;
    const char* explanation;
    const char* toast;
  };
  const Case cases[] = {
      {1, false, "Restore opens it as unsaved work, ready to save. Discard deletes the copy.",
       "Restored. Save to keep it."},
      {3, true, "Restore opens them as unsaved work, ready to save. Discard deletes the copies.",
       "Restored 3 designs. Save each to keep it."},
  };
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    stage(*h.app, c.n);
    until_previewed(h);
    EXPECT_EQ(dlg::recover_side(c.n), c.n == 1 ? 150 : 72);
    EXPECT_EQ(h.app->forms.recover_previews.size(), c.n);
    EXPECT_EQ(ui::textures::size("recovery-0").has_value(), true);
    EXPECT_EQ(shown("Copy from 2 minutes ago"), c.age_lines) << c.n;
    EXPECT_TRUE(shown(c.explanation)) << c.n;
    EXPECT_TRUE(shown("It was never saved to a file."));
    EXPECT_TRUE(shown("1 object, 0 stitches"));  // a path without points sews nothing
    h.click("Restore");
    EXPECT_EQ(h.app->forms.dialog, Dialog::None);
    ASSERT_FALSE(h.app->toasts.empty());
    EXPECT_EQ(h.app->toasts.back().text, c.toast);
    h.frame();
    // Leaving the dialog releases its pictures.
    EXPECT_FALSE(ui::textures::size("recovery-0"));
    EXPECT_TRUE(h.app->forms.recover_previews.empty());
    EXPECT_EQ(h.app->tab_count(), c.n);
  }
}

// Two hundred copies, one of them a design that takes seconds to sew: the
// first frame makes no preview, and the worker makes them one at a time for
// the rows on screen only, never more than the cap.
TEST(RecoverDialog, ManyCopiesArePreviewedOffTheFrameForTheRowsShown) {
  Harness h(1600, 1000, apptest::setup_done);
  stage(*h.app, 200);
  h.app->forms.recovered[0].design = apptest::heavy("Heavy");
  h.frame();
  h.frame();
  EXPECT_EQ(previews_made(*h.app), 0u);
  ASSERT_TRUE(h.app->forms.recover_job.has_value());
  EXPECT_EQ(h.app->forms.recover_job->entry, 0u);
  EXPECT_TRUE(shown("Restore unsaved work?"));
  until_previewed(h);
  const std::size_t made = previews_made(*h.app);
  EXPECT_GT(made, 1u);
  EXPECT_LE(made, 24u);
  EXPECT_FALSE(h.app->forms.recover_previews.back().has_value());
  const auto picture = ui::textures::size("recovery-0");
  ASSERT_TRUE(picture);
  EXPECT_LE(std::max(picture->x, picture->y), 601.0f);  // 600 and the 3 mm margins rounded up
  h.click("Discard");
  h.frame();
  EXPECT_TRUE(h.app->forms.recover_previews.empty());
}

// Thousands of copies: only the rows on screen are laid out, so a frame
// stays short however many copies an earlier run left.
TEST(RecoverDialog, OnlyTheRowsOnScreenAreLaidOut) {
  constexpr std::size_t COPIES = 3000, AT_MOST_ON_SCREEN = 40;
  Harness h(1600, 1000, apptest::setup_done);
  stage(*h.app, COPIES);
  for (int i = 0; i < LAYOUT_FRAMES; ++i) h.frame();
  EXPECT_TRUE(shown("Lost 0"));
  EXPECT_FALSE(shown("Lost " + std::to_string(COPIES - 1)));
  const auto rows = std::ranges::count_if(ui::access::nodes(), [](const auto& n) { return n.name.starts_with("Lost "); });
  EXPECT_GT(rows, 1);
  EXPECT_LE(static_cast<std::size_t>(rows), AT_MOST_ON_SCREEN);
  EXPECT_TRUE(shown("Restore opens them as unsaved work, ready to save. Discard deletes the copies."));
}

// A copy's name and source come from the file: a 17,000-character source once
// filled the dialog with one word.
TEST(RecoverDialog, ALongNameAndSourceAreShortened) {
  Harness h(1600, 1000, apptest::setup_done);
  stage(*h.app, 1, true);
  h.app->forms.recovered[0].design.name = std::string(20000, 'n');
  h.app->forms.recovered[0].source = "/gone/" + std::string(17000, 's') + ".vlm";
  h.frame();
  h.frame();
  EXPECT_TRUE(shown(std::string(79, 'n') + "\u2026"));
  ASSERT_TRUE(shown("Opened from"));
  bool short_source = false;
  for (const auto& n : ui::access::nodes())
    short_source = short_source || (n.name.starts_with("\u2026") && n.name.ends_with("s.vlm") && n.name.size() < 400);
  EXPECT_TRUE(short_source);
  EXPECT_TRUE(shown("Velmora closed before \u201c" + std::string(79, 'n') +
                    "\u2026\u201d was saved. A copy from 2 minutes ago is ready."));
}

TEST(RecoverDialog, ACopyOfAnOpenFileComesBackInItsTab) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  const std::filesystem::path file = h.data.path / "rose.vlm";
  ASSERT_TRUE(design::project::save(apptest::named("Rose"), file));
  a.open_project(file);
  a.new_design();
  ASSERT_EQ(a.tab_count(), 2u);
  a.forms.recovered.push_back({apptest::named("Rose edited"), "a moment ago", file, {}});
  a.forms.dialog = Dialog::Recover;
  h.frame();
  h.frame();
  EXPECT_TRUE(shown("Opened from"));
  h.click("Restore");
  EXPECT_EQ(a.tab_count(), 2u);
  EXPECT_EQ(a.front, 0u);
  EXPECT_EQ(a.design.name, "Rose edited");
  EXPECT_TRUE(a.unsaved);
}

TEST(RecoverDialog, DiscardOnAFirstRunGoesOnToSetupAndRestoreDoesNot) {
  struct Case {
    const char* button;
    Dialog after;
  };
  const Case cases[] = {{"Discard", Dialog::Setup}, {"Restore", Dialog::None}};
  for (const Case& c : cases) {
    Harness h;  // the setup was never finished
    stage(*h.app, 1);
    h.frame();
    h.frame();
    h.click(c.button);
    EXPECT_EQ(h.app->forms.dialog, c.after) << c.button;
    EXPECT_TRUE(h.app->forms.recovered.empty());
  }
}

TEST(RecoverDialog, EscapeLeavesItOpen) {
  Harness h(1600, 1000, apptest::setup_done);
  stage(*h.app, 2);
  h.frame();
  h.frame();
  app::platform::RawInput esc;
  esc.press(app::platform::KEY_ESCAPE);
  h.frame(esc);
  h.frame();
  EXPECT_EQ(h.app->forms.dialog, Dialog::Recover);
  EXPECT_EQ(h.app->forms.recovered.size(), 2u);
  EXPECT_TRUE(shown("Restore"));
}

}  // namespace
