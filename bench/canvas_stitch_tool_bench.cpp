// The Stitches tool over a 100,000-point stitch object on a 1600 x 1000
// window: a whole window frame with the pointer resting over the list (the
// hover search and painting the editable list with a selection).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/harness.hpp"
#include "stitch_rows.hpp"

namespace {

constexpr std::size_t POINTS = 100000;
constexpr float WIDTH = 1600, HEIGHT = 1000;
// Every 100th point of the rows selected.
constexpr std::size_t SELECT_EVERY = 100;

design::Design big_list() {
  design::Design d;
  d.hoop.width = d.hoop.height = 200;
  d.add(benchdata::stitch_rows(POINTS, true), design::params::Style::Run, 0);
  return d;
}

struct Rig : apptest::Harness {
  Rig() : Harness(WIDTH, HEIGHT) {
    app->forms.dialog = app::Dialog::None;
    app->design = big_list();
    app->history.reset(app->design);
    app->needs_rebuild = true;
    app->fit_pending = true;
    app->tool = app::Tool::Stitches;
    app->selection = {app->design.objects[0].id};
    for (std::size_t i = 0; i < POINTS; i += SELECT_EVERY) app->stitch_selection.push_back(i);
    for (int i = 0; i < 3; ++i) frame();
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

// A whole window frame with the tool, the pointer resting over the list.
void canvas_stitch_tool_100k(benchmark::State& state) {
  Rig& r = rig();
  const app::Rect c = r.app->canvas_rect;
  r.queue.move((c.x0 + c.x1) / 2 + 3, (c.y0 + c.y1) / 2 + 3);
  r.frame();
  for (auto _ : state) r.frame();
  state.counters["points"] = static_cast<double>(POINTS);
  state.counters["replans"] = static_cast<double>(r.app->needs_rebuild);
}
BENCHMARK(canvas_stitch_tool_100k)->Unit(benchmark::kMillisecond);

}  // namespace
