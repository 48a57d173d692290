// The menu model, which the in-window bar builds every frame: a design of 500
// objects with one of them selected, three tabs and ten recent files (aim: under 50 µs).
#include <benchmark/benchmark.h>

#include <string>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "ops/ops_fixtures.hpp"
#include "production/library.hpp"

namespace {

constexpr int OBJECTS = 500, RECENT = 10, OTHER_TABS = 2;
constexpr double PITCH_MM = 3;  // squares on a grid of this pitch

void BM_MenuModel(benchmark::State& state) {
  // The first-run setup done, so no dialog blocks the menus.
  apptest::Harness h(1600, 1000, [](const std::filesystem::path& dir) {
    production::Library lib;
    lib.setup_done = true;
    (void)production::save_to(lib, dir);
  });
  app::App& a = *h.app;
  for (int i = 0; i < OBJECTS; ++i) {
    a.selection = {ops_test::add_square(a.design, (i % 25) * PITCH_MM, (i / 25) * PITCH_MM, 2)};
  }
  for (int i = 0; i < RECENT; ++i) a.library.recent.push_back("/home/user/designs/cap-" + std::to_string(i) + ".vlm");
  for (int i = 0; i < OTHER_TABS; ++i) a.docs.push_back(app::Doc::fresh(a.next_tab_id++));
  for (auto _ : state) benchmark::DoNotOptimize(a.menu_model(false));
}
BENCHMARK(BM_MenuModel)->Unit(benchmark::kMicrosecond);

}  // namespace
