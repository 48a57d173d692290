/*
 * Runs the auto-digitize dialog frame by frame in a test harness, with the test itself standing in
 * for the preview worker. Once the settings have been still long enough the dialog launches a
 * task, which Rig keeps; answer() writes a made-up preview into that task's slot, and the next
 * frame with the dialog open collects it. From there the tests hand the preview over, make it
 * stale, click in it, close the dialog or switch tabs, and check both the app's state and the
 * nodes drawn.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app.hpp"
#include "app/auto/workspace.hpp"
#include "app/harness.hpp"
#include "ui/icons.hpp"

namespace {

namespace ws = app::workspace;
using apptest::Harness;
using apptest::setup_done;

const std::string DIGITIZE = ui::icons::label(ui::icons::glyph(0xE6B6), "Digitize artwork");
constexpr float STEP = 0.1f;  // seconds per frame: three frames pass the stillness

// A window whose tab has artwork 40 × 20 on the hoop, with fake vision and a
// launcher that keeps the preview tasks.
struct Rig {
  Harness h{1600, 1000, setup_done};
  // This refers into h, so h has to be declared first: members are initialised in the order they
  // are declared.
  app::App& a = *h.app;
  std::vector<ws::PreviewTask> launched;

  Rig() {
    // The launcher captures this Rig's address, so a Rig must stay where it was made and not be
    // copied or moved.
    a.auto_launch = [this](ws::PreviewTask t) {
      launched.push_back(std::move(t));
      return true;
    };
    a.auto_vision.abilities = [] { return vision::Abilities{false, false}; };
    a.artwork = imageio::Image{40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 200)};
    ++a.artwork_loads;
    // The backdrop is 80 wide and centred on the origin, so the artwork runs from -40 to 40 and
    // its left half has its middle at -20, the anchor that answer() gives its region.
    a.design.backdrop = design::Backdrop{"/art/logo.png", {0, 0}, 80.0, 0.55f, true};
    a.forms.dialog = app::Dialog::Auto;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) h.frame({}, STEP);
  }
  // A preview of the last task's generation: a design of `n` runs, 4 × 2
  // working pixels with one region on the left half.
  void answer(std::size_t n) {
    // A failed ASSERT here only leaves this function and not the test that called it, so callers
    // go on to their own checks.
    ASSERT_FALSE(launched.empty());
    ws::Preview p;
    // The generation ties the answer to the settings it was computed for. It has to match the
    // latest one for the preview to count as current.
    p.generation = launched.back().generation;
    p.design = launched.back().design;
    p.design.threads = {{"Red", {200, 30, 40}, "", "", 0}};
    for (std::size_t i = 0; i < n; ++i) p.design.add(design::Shape{design::Path{}}, design::params::Style::Run, 0);
    p.result.objects = n;
    p.result.colours = 1;
    p.analysis.labels = *autodigitize::raster::Labels::make(4, 2);
    p.analysis.regions.resize(1);
    // Pixels are numbered row by row, 4 to a row, so 0, 1 and 4, 5 are the two left columns of
    // both rows.
    p.analysis.regions[0].pixels = {0, 1, 4, 5};
    p.analysis.regions[0].anchor = {-20, 0};
    p.analysis.threads = {{"Red", {200, 30, 40}, "", "", 0}};
    p.regions = ws::region_map(p.analysis, 4, 2);
    p.image = imageio::Image{4, 2, std::vector<std::uint8_t>(32, 0)};
    std::lock_guard lock(launched.back().slot->lock);
    // The outcome has two layers: the outer one holds a result or an error, the inner one is empty
    // when the job was cancelled.
    launched.back().slot->outcome = ws::PreviewOutcome(std::optional<ws::Preview>(std::move(p)));
  }
  void until_current() {
    // Four frames of 0.1 s pass the stillness and launch the task. The answer can only be written
    // after that, and one more frame collects it.
    frames(4);
    answer(3);
    frames(1);
    ASSERT_TRUE(a.auto_state.current());
  }
  const ui::access::Node* node(std::string_view name) { return ui::access::find(name); }
};

TEST(AutoDialog, WithoutArtworkTheDropZoneAndADisabledPrimary) {
  Harness h(1600, 1000, setup_done);
  h.app->forms.dialog = app::Dialog::Auto;
  h.frame();
  h.frame();
  const auto* subtitle = ui::access::find("Turns artwork into fills, satins and runs you can edit.");
  ASSERT_NE(subtitle, nullptr);
  EXPECT_LE(subtitle->x1 - subtitle->x0, 560);
  ASSERT_NE(ui::access::find("PNG, JPG or SVG; or drop it on the window"), nullptr);
  ASSERT_NE(ui::access::find(ui::icons::label(ui::icons::glyph(0xE2CA), "Choose artwork\u2026")), nullptr);
  const auto* go = ui::access::find(DIGITIZE);
  ASSERT_NE(go, nullptr);
  EXPECT_FALSE(go->enabled);
}

}  // namespace

namespace {

TEST(AutoDialog, ACurrentPreviewIsHandedOverWithoutASecondComputation) {
  Rig r;
  r.until_current();
  ASSERT_EQ(r.launched.size(), 1u);
  // The thread, stitch and trim counts are left at zero by answer(). It does set result.colours to
  // 1, so the number of threads in this sentence comes from somewhere else.
  ASSERT_NE(r.node("3 objects in 0 threads: about 0 stitches and 0 trims."), nullptr);
  EXPECT_EQ(r.node("Updating\u2026"), nullptr);
  const auto* go = r.node(DIGITIZE);
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(go->enabled);
  // Copied now, because the hand-over below empties shown.
  const design::Design previewed = r.a.auto_state.shown->design;
  r.a.start_auto_digitize();
  ASSERT_TRUE(r.a.job);
  EXPECT_EQ(r.a.job->progress->load(), 1000u);
  EXPECT_FALSE(r.a.auto_state.shown) << "the preview stayed in the workspace";
  EXPECT_EQ(r.a.forms.dialog, app::Dialog::None);
  r.frames(1);
  EXPECT_FALSE(r.a.job);
  EXPECT_EQ(r.a.design.objects, previewed.objects);
  EXPECT_EQ(r.launched.size(), 1u) << "a second computation";
  r.a.undo();
  EXPECT_TRUE(r.a.design.objects.empty()) << "the hand-over is one undo step";
}

TEST(AutoDialog, AnEmptyDesignSaysWhyAndKeepsTheDialogOpen) {
  Rig r;
  r.frames(4);
  r.answer(0);
  {
    // Marks of two colours, both dropped with the background.
    auto& p = **r.launched.back().slot->outcome;
    p->analysis.colours_found = 2;
    p->analysis.swatches.resize(2);
    p->analysis.dropped = {0, 1};
  }
  r.frames(1);
  ASSERT_TRUE(r.a.auto_state.current());
  const std::string why =
      "Every colour was dropped as the background or on request; try more colours, or keep the background.";
  EXPECT_NE(r.node(why), nullptr);
  r.a.start_auto_digitize();
  EXPECT_FALSE(r.a.job);
  EXPECT_EQ(r.a.forms.dialog, app::Dialog::Auto);
  EXPECT_TRUE(r.a.auto_state.current()) << "the preview was handed over";
}

TEST(AutoDialog, ANewerGenerationStartsTheFullJob) {
  Rig r;
  r.until_current();
  // Any changed setting makes the preview stale at the next frame, but it stays in shown while the
  // new one is awaited.
  r.a.auto_settings.spacing = 0.6;
  r.frames(1);
  ASSERT_FALSE(r.a.auto_state.current());
  ASSERT_NE(r.node("Updating\u2026"), nullptr);
  r.a.start_auto_digitize();
  ASSERT_TRUE(r.a.job);
  EXPECT_TRUE(r.a.auto_state.shown) << "a stale preview was handed over";
  EXPECT_EQ(r.a.forms.dialog, app::Dialog::None);
  // A real job was started here, so it is told to stop before the Rig goes away.
  r.a.job->cancel->store(true);
}

TEST(AutoDialog, ClicksInTheWellPickAndClearParts) {
  Rig r;
  r.until_current();
  const auto* well = r.node("Preview. Click a part to choose how it's sewn.");
  ASSERT_NE(well, nullptr);
  // The 40 × 20 artwork is drawn 340 × 170 in the middle of the well; the
  // region covers the left half of the 4 × 2 working image.
  const float cx = (well->x0 + well->x1) / 2, cy = (well->y0 + well->y1) / 2;
  struct Click {
    ws::View view;
    float dx;
    std::optional<geom::Pt> part;
  };
  // The image reaches 170 to each side of the centre, so -100 and 100 fall in its left and right
  // halves and 175 is 5 beyond the edge. A click at -100 is about -23.5 on the hoop, yet the part
  // becomes (-20, 0), the region's anchor. The cases share one state: the third sets the part
  // again so that the last two can show it unchanged.
  const Click clicks[] = {
      {ws::View::Stitches, -100, geom::Pt{-20, 0}},
      {ws::View::Stitches, 100, std::nullopt},
      {ws::View::Parts, -100, geom::Pt{-20, 0}},
      {ws::View::Artwork, 100, geom::Pt{-20, 0}},  // ignored
      {ws::View::Stitches, 175, geom::Pt{-20, 0}},  // beside the image: nothing
  };
  for (const Click& c : clicks) {
    r.a.auto_state.view = c.view;
    // The new view has to be drawn once before the click, or the click would meet the old one.
    r.frames(1);
    r.h.queue.click(cx + c.dx, cy);
    r.h.settle();
    EXPECT_EQ(r.a.auto_state.part, c.part) << static_cast<int>(c.view) << " " << c.dx;
  }
}

TEST(AutoDialog, TheKindOfArtworkRebuildsTheSettingsAndClearsThePart) {
  Rig r;
  r.a.auto_settings.threads = {{"Red", {200, 0, 0}, "", "", 0}};
  r.a.auto_state.part = geom::Pt{1, 2};
  r.frames(1);
  r.h.click("Photo", 2);
  EXPECT_EQ(r.a.auto_settings.preset, autodigitize::Preset::Photo);
  // Spacing comes from the new preset, but the thread list chosen earlier is carried over. The
  // chosen part goes.
  EXPECT_DOUBLE_EQ(r.a.auto_settings.spacing, 0.42);
  EXPECT_EQ(r.a.auto_settings.threads.size(), 1u);
  EXPECT_FALSE(r.a.auto_state.part);
  ASSERT_NE(r.node("Photo stitch: a few threads, with the tones sewn as density. Best seen from a little way off."),
            nullptr);
}

TEST(AutoDialog, CancelClosesAndTheJobRunsOn) {
  Rig r;
  r.frames(4);
  ASSERT_EQ(r.launched.size(), 1u);
  r.h.click("Cancel", 1);
  EXPECT_EQ(r.a.forms.dialog, app::Dialog::None);
  // The answer arrives while the dialog is closed and waits in the slot. Reopening collects it in
  // one frame without launching again.
  r.answer(2);
  r.frames(2);
  EXPECT_FALSE(r.a.auto_state.shown) << "polled while closed";
  r.a.forms.dialog = app::Dialog::Auto;
  r.frames(1);
  EXPECT_TRUE(r.a.auto_state.current());
  EXPECT_EQ(r.launched.size(), 1u);
}

// The footer's buttons and checkbox, top-left corner each.
std::vector<std::pair<float, float>> footer_of(Rig& r) {
  std::vector<std::pair<float, float>> at;
  for (const std::string& name : {DIGITIZE, std::string("Cancel"), std::string("Replace the current design")}) {
    const auto* n = r.node(name);
    // One missing item gives an empty list. Callers have to check for three entries first, or two
    // empty lists would compare as equal.
    if (n == nullptr) return {};
    at.emplace_back(n->x0, n->y0);
  }
  return at;
}

TEST(AutoDialog, TheFooterStaysStillWhenThePreviewArrives) {
  for (const auto& [w, h] : {std::pair{1600, 1000}, std::pair{1600, 1400}, std::pair{980, 640}}) {
    Rig r;
    // Set after the Rig is built, because the harness starts at its own size of 1600 × 1000.
    ImGui::GetIO().DisplaySize = ImVec2(float(w), float(h));
    r.frames(4);
    ASSERT_NE(r.node("Updating\u2026"), nullptr);
    const auto before = footer_of(r);
    ASSERT_EQ(before.size(), 3u);
    r.answer(3);
    r.frames(3);
    ASSERT_TRUE(r.a.auto_state.current());
    EXPECT_EQ(footer_of(r), before) << w << " x " << h << ": a click aimed at the footer lands on nothing";
  }
}

TEST(AutoDialog, ATabSwitchSwapsTheWorkspace) {
  Rig r;
  r.until_current();
  r.a.new_design();
  // Each tab has its own workspace, so the new tab starts without a preview and the first tab's is
  // still current on return.
  EXPECT_FALSE(r.a.auto_state.shown);
  r.a.switch_tab(0);
  EXPECT_TRUE(r.a.auto_state.current());
}

}  // namespace
