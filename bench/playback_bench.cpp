// The sew-out playing on a design of about 100,000 stitches: whole headless
// frames of the application at 1600 x 1000 with the bottom bar drawn, and the
// bar's own counting, extent and hoop test per frame. The counter `replans`
// counts plans made while playing: advancing the position never regenerates.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <ctime>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/panels/status_bar.hpp"

namespace {

constexpr int WARM_FRAMES = 5;
// Two layers of tatami squares of this side (mm), in a grid with this pitch,
// give about 100,000 stitches in the largest hoop.
constexpr double SQUARE_MM = 37, PITCH_MM = 44, TOP_ANGLE = 135;
constexpr int COLUMNS = 8, ROWS = 4, LAYERS = 2;

void add_square(design::Design& d, geom::Pt centre, std::size_t colour, double angle) {
  const double h = SQUARE_MM / 2;
  design::geometry::Nodes ring;
  for (const geom::Pt p : {geom::Pt{centre.x - h, centre.y - h}, {centre.x + h, centre.y - h},
                           {centre.x + h, centre.y + h}, {centre.x - h, centre.y + h}}) {
    ring.push_back(design::geometry::Node::corner(p));
  }
  const std::uint64_t id = d.add(design::Shape{design::Shape::Area{{ring}}}, design::params::Style::Tatami, colour);
  d.find(id)->params.angle = angle;
}

design::Design big_design() {
  design::Design d;
  d.hoop = {"Large 360\u00d7200", 360, 200, design::HoopShape::Rect};
  const double base_angle = design::params::Params::for_style(design::params::Style::Tatami).angle;
  for (int layer = 0; layer < LAYERS; ++layer) {
    for (int k = 0; k < ROWS * COLUMNS; ++k) {
      const geom::Pt centre{(k % COLUMNS - (COLUMNS - 1) / 2.0) * PITCH_MM, (k / COLUMNS - (ROWS - 1) / 2.0) * PITCH_MM};
      add_square(d, centre, static_cast<std::size_t>(k + layer) % 4, layer > 0 ? TOP_ANGLE : base_angle);
    }
  }
  return d;
}

// CPU time of this thread: the figure the aim is set in, unmoved by other load.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Rig : apptest::Harness {
  Rig() : Harness(1600, 1000, apptest::write_setup_done) {
    app->set_design(big_design());
    for (int i = 0; i < WARM_FRAMES; ++i) frame();
  }
};

void BM_CanvasPlayback100k(benchmark::State& state) {
  Rig rig;
  app::App& a = *rig.app;
  a.sim_pos = 0;
  a.sim_active = a.sim_playing = true;
  std::int64_t replans = 0, frames = 0;
  double bar_seconds = 0;
  app::panels::BoxMemo memo;
  for (auto _ : state) {
    if (!a.sim_playing) a.sim_pos = 0, a.sim_active = a.sim_playing = true;
    const auto* before = a.pattern.stitches.data();
    rig.frame();
    replans += a.pattern.stitches.data() != before;
    ++frames;
    // The bar's own work of the frame, once more on its own, outside the frame time.
    state.PauseTiming();
    const double t0 = thread_seconds();
    const app::panels::Counts c = app::panels::count(a.pattern);
    const auto fit = app::panels::hoop_fit(a.pattern, a.design, &memo);
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(fit);
    bar_seconds += thread_seconds() - t0;
    state.ResumeTiming();
  }
  state.counters["stitches"] = static_cast<double>(a.pattern.stitches.size());
  state.counters["replans"] = static_cast<double>(replans);
  state.counters["bar_cpu_ms_per_frame"] = frames > 0 ? bar_seconds * 1000 / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_CanvasPlayback100k)->Name("canvas_playback_100k")->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
