// Whole frames of the real window at 1600 x 1000 with the sample "routed-logo"
// open: the application's frame, drawing and waiting for the GPU. Skipped
// without a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/platform.hpp"
#include "app/shell.hpp"
#include "fixtures/samples.hpp"
#include "production/library.hpp"

namespace {

// Frames before timing: the layout, the fitted view and the first plan settle.
constexpr int WARM_FRAMES = 10;
constexpr double MOVE_MM = 0.1;

app::Shell* rig() {
  static std::unique_ptr<app::Shell> shell;
  static bool tried = false;
  if (tried) return shell.get();
  tried = true;
  if (!std::getenv("DISPLAY")) return nullptr;
  const auto data = std::filesystem::temp_directory_path() / "velmora-frame-bench";
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  ::setenv("VELMORA_DATA_DIR", data.c_str(), 1);
  production::Library lib;
  lib.setup_done = true;
  if (!production::save_to(lib, data)) return nullptr;
  app::Settings s;
  s.window.width = 1600;
  s.window.height = 1000;
  s.window.background = true;
  auto opened = app::Shell::open(s);
  if (!opened) return nullptr;
  shell = std::move(*opened);
  app::App& a = shell->app();
  auto sample = fixtures::build("routed-logo", a.fonts);
  if (!sample) return nullptr;
  a.design = *sample;
  a.history.reset(a.design);
  a.needs_rebuild = true;
  for (int i = 0; i < WARM_FRAMES; ++i) shell->frame(0);
  return shell.get();
}

void whole_frame(app::Shell& s) {
  s.frame(0);
  app::platform::finish_drawing();
}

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
