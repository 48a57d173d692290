// The options bar over two thousand selected satins, headless: one "Spacing"
// change carried to every one of them and committed as one undo step, and the
// bar's frame when nothing changes (follow, snapshots and compare).
#include <benchmark/benchmark.h>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/panels/options.hpp"

namespace {

constexpr float WIDTH = 1600, HEIGHT = 1000;
constexpr std::size_t SATINS = 2000;
// The satins lie in rows of this many, this far apart (mm).
constexpr std::size_t PER_ROW = 50;
constexpr double STEP = 4;

struct Rig : apptest::Harness {
  Rig() : Harness(WIDTH, HEIGHT, apptest::write_setup_done) {
    design::Design d;
    for (std::size_t i = 0; i < SATINS; ++i) {
      const double x = static_cast<double>(i % PER_ROW) * STEP, y = static_cast<double>(i / PER_ROW) * STEP;
      design::geometry::Nodes nodes{design::geometry::Node::corner({x, y}),
                                    design::geometry::Node::corner({x + 3, y + 2})};
      d.add(design::Path{nodes, false}, design::params::Style::Satin, 0);
    }
    app->design = d;
    app->history.reset(app->design);
    app->select_all();
    app->tool = app::Tool::Satin;
    app->needs_rebuild = false;  // the bar alone is timed, not the stitching
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void canvas_bar_apply_2000(benchmark::State& state) {
  Rig& r = rig();
  app::App& a = *r.app;
  for (auto _ : state) {
    // Each run starts from what the last one left.
    const double spacing = a.design.objects.front().params.spacing == 0.6 ? 0.4 : 0.6;
    const std::size_t steps = a.history.undo_stack.size();
    app::panels::run_bar(a, [&](const app::panels::BarInput&) { a.new_params.spacing = spacing; });
    a.history.commit(a.design);
    if (a.history.undo_stack.size() != std::min(steps + 1, history::kMaxUndo) ||
        a.design.objects.back().params.spacing != spacing) {
      state.SkipWithError("the change did not reach every satin in one undo step");
      break;
    }
  }
  state.counters["targets"] = static_cast<double>(a.selection.size());
}
BENCHMARK(canvas_bar_apply_2000)->Unit(benchmark::kMillisecond);

// Aim: under 0.2 ms a frame.
void canvas_bar_idle_2000(benchmark::State& state) {
  Rig& r = rig();
  app::App& a = *r.app;
  a.history.dirty = false;
  for (auto _ : state) app::panels::run_bar(a, [](const app::panels::BarInput&) {});
  if (a.history.dirty) state.SkipWithError("an unchanged bar marked the design edited");
}
BENCHMARK(canvas_bar_idle_2000)->Unit(benchmark::kMicrosecond);

}  // namespace
