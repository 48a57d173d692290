// The design canvas with a 100,000-stitch design on a 1600 x 1000 window:
// building the stitch and needle meshes of one frame, and frames of wheel zoom
// and panning, which must never regenerate blocks or reassemble the plan.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/harness.hpp"
#include "stitch_rows.hpp"

namespace {

constexpr std::size_t STITCHES = 100000;
constexpr float WIDTH = 1600, HEIGHT = 1000;

design::Design big_design() {
  design::Design d;
  d.hoop.width = d.hoop.height = 200;
  d.add(benchdata::stitch_rows(STITCHES), design::params::Style::Run, 0);
  return d;
}

// Draws three frames up front, so that the rebuild and the fit requested here are not left for the
// first timed frame.
struct Rig : apptest::Harness {
  Rig() : Harness(WIDTH, HEIGHT) {
    app->forms.dialog = app::Dialog::None;
    app->design = big_design();
    app->history.reset(app->design);
    app->needs_rebuild = true;
    app->fit_pending = true;
    for (int i = 0; i < 3; ++i) frame();
  }
};

// One window shared by both benchmarks and built on first use. The view that panning and zooming
// leave behind carries over to whatever runs next in the process.
Rig& rig() {
  static Rig r;
  return r;
}

// Arg 0: the fitted zoom; otherwise that zoom.
void canvas_stitch_mesh_100k(benchmark::State& state) {
  Rig& r = rig();
  app::App& a = *r.app;
  const app::canvas::View v = a.view();
  app::canvas::StitchView sv;
  // Only the zoom is overridden below; the origin and the canvas bounds stay those of the window's
  // current view.
  sv.origin = v.origin;
  sv.zoom = state.range(0) == 0 ? v.zoom : static_cast<float>(state.range(0));
  sv.canvas_min = v.min;
  sv.canvas_max = v.max;
  sv.shading = true;
  app::canvas::Mesh stitches, needles;
  std::size_t quads = 0;
  for (auto _ : state) {
    // Emptied before each build, so that the quad count describes one frame and not a running
    // total.
    stitches.clear();
    needles.clear();
    app::canvas::stitch_mesh(a.pattern, sv, stitches);
    app::canvas::needle_mesh(a.pattern, sv, needles);
    quads = stitches.quads() + needles.quads();
    benchmark::DoNotOptimize(stitches.pos.data());
  }
  state.counters["stitches"] = static_cast<double>(a.pattern.stitches.size());
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["zoom"] = sv.zoom;
}
BENCHMARK(canvas_stitch_mesh_100k)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

void canvas_pan_zoom_100k(benchmark::State& state) {
  constexpr int FRAMES = 60;
  Rig& r = rig();
  app::App& a = *r.app;
  std::size_t replans = 0;
  for (auto _ : state) {
    const app::Rect c = a.canvas_rect;
    r.queue.move((c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2);
    r.frame();
    for (int i = 0; i < FRAMES; ++i) {
      // Taken before the input is queued and compared after the frame: a moved stitch buffer,
      // different blocks or a pending rebuild counts as one replan.
      const stitch::Stitch* plan = a.pattern.stitches.data();
      const auto blocks = a.design.objects[0].blocks;
      if (i % 2 == 0) {
        // Wheel steps alternate: i = 0 turns by +1, i = 2 by -1. The 60 frames hold 15 of each, so
        // the turns cancel out over a pass.
        r.queue.events.emplace_back(ui::input::Wheel{i % 4 == 0 ? 1.0f : -1.0f});
      } else {
        // A right-button drag step: press, move, release over a few frames.
        const float x = (c.x0 + c.x1) / 2 + static_cast<float>(i % 7) * 9, y = (c.y0 + c.y1) / 2;
        r.queue.move(x, y);
        // Up when i is a multiple of 3: i = 5 presses at offset 45, i = 7 is still down at offset
        // 0, and i = 9 releases.
        r.queue.button(1, i % 3 != 0);
      }
      r.frame();
      replans += a.pattern.stitches.data() != plan || a.design.objects[0].blocks != blocks || a.needs_rebuild;
    }
    // The last step, i = 59, leaves the button down (59 % 3 is 2). Without this release the next
    // pass would begin inside a drag.
    r.queue.button(1, false);
    r.frame();
  }
  state.counters["replans"] = static_cast<double>(replans);
  // Shown as frames per second: 60 times the iterations, divided by the time. The first and last
  // frame of each pass are timed but not counted.
  state.counters["frames"] = benchmark::Counter(static_cast<double>(FRAMES), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(canvas_pan_zoom_100k)->Unit(benchmark::kMillisecond);

}  // namespace
