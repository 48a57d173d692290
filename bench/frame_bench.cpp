// Whole frames of the real window at 1600 x 1000 with the sample "routed-logo"
// open: the application's frame, drawing and waiting for the GPU. Skipped
// without a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/shell.hpp"
#include "fixtures/samples.hpp"
#include "window_rig.hpp"

namespace {

// Frames before timing: the layout, the fitted view and the first plan settle.
constexpr int WARM_FRAMES = 10;
constexpr double MOVE_MM = 0.1;

app::Shell* rig() {
  static std::unique_ptr<app::Shell> shell;
  static bool tried = false;
  if (tried) return shell.get();
  tried = true;
  shell = benchwindow::open("velmora-frame-bench");
  if (!shell) return nullptr;
  app::App& a = shell->app();
  auto sample = fixtures::build("routed-logo", a.fonts);
  if (!sample) return nullptr;
  a.design = *sample;
  a.history.reset(a.design);
  a.needs_rebuild = true;
  for (int i = 0; i < WARM_FRAMES; ++i) shell->frame(0);
  return shell.get();
}

using benchwindow::whole_frame;

void BM_FrameIdle(benchmark::State& state) {
  app::Shell* s = rig();
  if (!s) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) whole_frame(*s);
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMillisecond);

void BM_FrameAfterEdit(benchmark::State& state) {
  app::Shell* s = rig();
  if (!s) {
    state.SkipWithError("no display");
    return;
  }
  app::App& a = s->app();
  double dx = MOVE_MM;
  for (auto _ : state) {
    a.op("", [&](design::Design& d, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
      d.objects.front().translate({dx, 0});
      return {};
    });
    dx = -dx;
    whole_frame(*s);
  }
}
BENCHMARK(BM_FrameAfterEdit)->Unit(benchmark::kMillisecond);

}  // namespace
