// The auto-digitize workspace: its tick with nothing changing, the Parts
// texture of a large working image, the first preview of the four-colour
// logo, and headless dialog frames while preview jobs keep restarting.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/app.hpp"
#include "app/auto/workspace.hpp"
#include "app/harness.hpp"
#include "support/artwork.hpp"
#include "ui/frame.hpp"

namespace {

namespace ws = app::workspace;

// The working image of a 90 mm design at 12 px per mm.
constexpr std::size_t PARTS_W = 1080, PARTS_H = 810, PARTS_BAND = 40;
// Artwork of a large photo, and how often the options change in the frame run.
constexpr std::uint32_t ART_W = 2000, ART_H = 1500;
constexpr int CHANGE_EVERY = 30;  // frames: half a second at 60 frames a second

ws::TickEnv still_env(const imageio::Image& art, const design::Design& d, const autodigitize::AutoOpts& settings) {
  ws::TickEnv e;
  e.art = &art;
  e.loads = 1;
  e.options = [&](const ws::AutoState& s) { return ws::run_options(settings, d, &art, s); };
  e.task = [] { return ws::PreviewTask{}; };
  e.launch = [](ws::PreviewTask) { return true; };
  e.vision.abilities = [] { return vision::Abilities{}; };
  return e;
}

void BM_AutoTickStill(benchmark::State& state) {
  const imageio::Image art{ART_W, ART_H, std::vector<std::uint8_t>(std::size_t{ART_W} * ART_H * 4, 90)};
  design::Design d;
  d.backdrop = design::Backdrop{"art.png", {0, 0}, 90, 0.55f, true};
  const auto settings = autodigitize::AutoOpts::for_preset(autodigitize::Preset::Logo);
  ws::AutoState s;
  ws::TickEnv e = still_env(art, d, settings);
  ws::tick(s, e);
  s.shown = ws::Preview{};
  s.shown->generation = s.generation;
  e.now = 1.0;
  for (auto _ : state) benchmark::DoNotOptimize(ws::tick(s, e));
}
BENCHMARK(BM_AutoTickStill)->Unit(benchmark::kMicrosecond);

void BM_PartsTexture(benchmark::State& state) {
  ws::Preview p;
  p.analysis.labels = *autodigitize::raster::Labels::make(PARTS_W, PARTS_H);
  p.analysis.threads = {{"Gold", {232, 178, 40}, "", "", 0}, {"Navy", {20, 35, 110}, "", "", 0}};
  const std::size_t bands = PARTS_W / PARTS_BAND;
  p.analysis.regions.resize(bands);
  for (std::size_t y = 0; y < PARTS_H; ++y)
    for (std::size_t x = 0; x < PARTS_W; ++x)
      p.analysis.regions[x / PARTS_BAND].pixels.push_back(static_cast<std::uint32_t>(y * PARTS_W + x));
  for (std::size_t b = 0; b < bands; ++b) {
    p.analysis.regions[b].colour = b % 2;
    p.analysis.regions[b].kind = static_cast<autodigitize::RegionKind>(b % 4);
  }
  p.analysis.regions[3].anchor = {3.5 * PARTS_BAND, 10};
  p.regions = ws::region_map(p.analysis, PARTS_W, PARTS_H);
  for (auto _ : state) {
    auto img = ws::well_image(p, ws::View::Parts, p.analysis.regions[3].anchor, {10, 120, 240, 255});
    benchmark::DoNotOptimize(img.rgba.data());
  }
}
BENCHMARK(BM_PartsTexture)->Unit(benchmark::kMillisecond);

void BM_FirstPreviewOfTheLogo(benchmark::State& state) {
  const imageio::Image art = test_art::logo();
  auto opts = autodigitize::AutoOpts::for_preset(autodigitize::Preset::Logo);
  for (auto _ : state) {
    auto p = ws::make_preview(art, opts, std::nullopt, design::Design{}, 1,
                              ws::PreviewGate{std::nullopt, std::make_shared<std::atomic<bool>>(false), {}});
    benchmark::DoNotOptimize(p);
  }
  state.counters["debounce_ms"] = ws::STILLNESS * 1000;
}
BENCHMARK(BM_FirstPreviewOfTheLogo)->Unit(benchmark::kMillisecond)->Iterations(3);

// Headless frames of the open dialog on a large photo while real preview
// jobs keep starting and being cancelled.
void BM_AutoDialogFrameWhileJobsRun(benchmark::State& state) {
  apptest::Harness h(1600, 1000, apptest::write_setup_done);
  app::App& a = *h.app;
  a.auto_vision.abilities = [] { return vision::Abilities{}; };
  a.artwork = test_art::noisy_gradient(ART_W, ART_H);
  ++a.artwork_loads;
  a.design.backdrop = design::Backdrop{"photo.png", {0, 0}, 90, 0.55f, true};
  a.forms.dialog = app::Dialog::Auto;
  int frame = 0;
  for (auto _ : state) {
    if (++frame % CHANGE_EVERY == 0) a.auto_settings.spacing = a.auto_settings.spacing == 0.4 ? 0.5 : 0.4;
    h.frame();
  }
  if (a.auto_state.running) a.auto_state.running->cancel->store(true);
}
BENCHMARK(BM_AutoDialogFrameWhileJobsRun)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
