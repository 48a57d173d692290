/*
 * Checks the preview job from its cancel and pacing gate to the finished Preview. make_preview
 * turns artwork and options into an analysis, a design, a picture and counts; run_preview wraps it
 * for a worker, stores the outcome in the task's slot and then calls the waker. The smaller tests
 * take the gate, the density count and the region map on their own, and the last two run the whole
 * job on a drawn logo and on a blank canvas.
 */
#include <gtest/gtest.h>

#include "app/auto/workspace.hpp"
#include "support/artwork.hpp"

namespace {

namespace ws = app::workspace;
using autodigitize::AutoOpts;
using namespace std::chrono_literals;

ws::PreviewGate gate(bool cancelled = false) {
  return {std::nullopt, std::make_shared<std::atomic<bool>>(cancelled), {}};
}

TEST(PreviewJob, ACancelFlagSetBeforeTheStartGivesNothing) {
  const auto out = ws::make_preview(test_art::logo(200, 40), AutoOpts::for_preset(autodigitize::Preset::Logo),
                                    std::nullopt, design::Design{}, 3, gate(true));
  // A cancelled job isn't an error: the outcome holds a value, and that value is an empty
  // optional.
  ASSERT_TRUE(out.has_value());
  EXPECT_FALSE(out->has_value());
}

// The waker runs after the outcome is stored: the frame it wakes finds it.
TEST(PreviewJob, TheWakerFindsTheOutcomeStored) {
  ws::PreviewTask t;
  t.art = test_art::logo(200, 40);
  t.opts = AutoOpts::for_preset(autodigitize::Preset::Logo);
  // Cancelled from the start, so there is little to compute, yet the outcome must still be stored
  // and the waker called.
  t.cancel = std::make_shared<std::atomic<bool>>(true);
  t.slot = std::make_shared<ws::PreviewSlot>();
  int woken = 0;
  bool stored = false;
  // The slot is copied into the waker because t itself is moved away below.
  t.wake = [&, slot = t.slot] {
    ++woken;
    std::lock_guard lock(slot->lock);
    stored = slot->outcome.has_value();
  };
  ws::run_preview(std::move(t));
  EXPECT_EQ(woken, 1);
  EXPECT_TRUE(stored);
}

TEST(PreviewJob, SlowJobsSleepOnlyOnRisingReports) {
  std::vector<std::chrono::milliseconds> slept;
  ws::PreviewGate g{400ms, std::make_shared<std::atomic<bool>>(false),
                    [&](std::chrono::milliseconds d) { slept.push_back(d); }};
  struct Step {
    float fraction;
    bool sleeps;
  };
  // The gate sleeps only when a report is above the highest so far. The first 0.0 counts as a
  // rise, and after 0.2 neither 0.1 nor a second 0.2 does, so a lower report must not pull the
  // mark down.
  const Step steps[] = {{0.0f, true}, {0.0f, false}, {0.2f, true}, {0.1f, false}, {0.2f, false}, {0.3f, true}};
  for (const Step& s : steps) {
    const std::size_t before = slept.size();
    EXPECT_TRUE(g(s.fraction));
    EXPECT_EQ(slept.size() - before, s.sleeps ? 1u : 0u) << s.fraction;
  }
  g.cancel->store(true);
  // False tells the job to stop, and true, as above, to go on.
  EXPECT_FALSE(g(0.9f));
}

TEST(PreviewJob, DenseCellsCountOnlyAboveElevenPerSquareMillimetre) {
  // Cells of 2 mm: 44 penetrations are exactly 11 per mm², 45 just above.
  struct Case {
    std::vector<std::uint32_t> counts;
    std::size_t dense;
  };
  // A cell of 2 mm covers 4 mm², so 44 / 4 is 11 and not counted, while 45 / 4 is 11.25 and is.
  const Case cases[] = {{{44}, 0}, {{45}, 1}, {{0, 45, 44, 200}, 2}, {{}, 0}};
  for (const Case& c : cases) EXPECT_EQ(ws::dense_cells(c.counts, 2.0), c.dense);
}

TEST(PreviewJob, TheRegionMapHasNoRegionWhereNoneIsAndLaterRegionsWin) {
  autodigitize::Analysis a;
  a.regions.resize(2);
  a.regions[0].pixels = {0, 1, 2};
  a.regions[1].pixels = {2, 3};
  // Both regions claim pixel 2 and the later one gets it. Pixels 4 and 5 belong to neither.
  EXPECT_EQ(ws::region_map(a, 3, 2), (std::vector<std::uint32_t>{0, 0, 1, 1, ws::NO_REGION, ws::NO_REGION}));
}

TEST(PreviewJob, ALogoPreviewsAtTheWorkingResolution) {
  const imageio::Image art = test_art::logo(300, 45);
  AutoOpts o = AutoOpts::for_preset(autodigitize::Preset::Logo);
  o.width_mm = 45;
  const auto out = ws::make_preview(art, o, std::nullopt, design::Design{}, 7, gate());
  ASSERT_TRUE(out.has_value()) << out.error();
  ASSERT_TRUE(out->has_value());
  const ws::Preview& p = **out;
  const std::size_t w = p.analysis.labels.w, h = p.analysis.labels.h;
  EXPECT_EQ(p.generation, 7u);
  EXPECT_EQ(p.image.width, w);
  EXPECT_EQ(p.image.height, h);
  ASSERT_EQ(p.regions.size(), w * h);
  EXPECT_GE(p.analysis.regions.size(), 4u);
  EXPECT_GT(p.stitches, 1000u);
  EXPECT_GE(p.blocks, 4u) << "gold, red, navy and black";
  EXPECT_EQ(p.result.objects, p.design.objects.size());
  for (std::size_t k = 0; k < p.analysis.regions.size(); ++k) {
    // Later regions overwrite earlier ones in the map, so this also shows that no two regions of
    // the logo share a pixel.
    for (const std::uint32_t px : p.analysis.regions[k].pixels) EXPECT_EQ(p.regions[px], k);
  }
}

TEST(PreviewJob, NothingToSewGivesZeroCountsAndAnImageOfTheWorkingSize) {
  const imageio::Image blank = test_art::Canvas(120, 80).image;
  AutoOpts o = AutoOpts::for_preset(autodigitize::Preset::Logo);
  o.width_mm = 30;
  const auto out = ws::make_preview(blank, o, std::nullopt, design::Design{}, 1, gate());
  ASSERT_TRUE(out.has_value()) << out.error();
  ASSERT_TRUE(out->has_value());
  const ws::Preview& p = **out;
  EXPECT_EQ(p.stitches, 0u);
  EXPECT_EQ(p.trims, 0u);
  EXPECT_EQ(p.dense_cells, 0u);
  EXPECT_EQ(p.image.width, p.analysis.labels.w);
  EXPECT_EQ(p.image.height, p.analysis.labels.h);
  // Without this, the two size checks above would also pass for an image of no size at all.
  EXPECT_GT(p.image.width, 0u);
}

}  // namespace
