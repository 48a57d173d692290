// The left panel on large designs: a frame of the Sequence tab with 5,000
// objects in 40 colour blocks scrolled to the middle, and a frame of the
// Checks tab over about 100,000 stitches, each drawing the panel alone in a
// toolkit window of the order panel's size; and whole window frames panning
// with the density map shown. The counter
// `density_builds` counts density maps made while the Checks tab is shown:
// one per rebuild, none per frame; `figures_ms_per_frame` is the tab's
// figures and hoop test alone.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <ctime>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/sequence/checks.hpp"
#include "app/sequence/list.hpp"
#include "app/panels/status_bar.hpp"
#include "ui/frame.hpp"

namespace {

constexpr int WARM_FRAMES = 5;
constexpr std::size_t OBJECTS = 5000, BLOCKS = 40;
// The order panel at its default width in a 1600 × 1000 window.
constexpr float PANEL_W = 300, PANEL_H = 820;
// Tatami squares for the checks: two layers in a grid give about 100,000 stitches.
constexpr double SQUARE_MM = 37, PITCH_MM = 44;
constexpr int COLUMNS = 8, ROWS = 4, LAYERS = 2;

// CPU time of this thread: the figure the aims are set in.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

design::Design many_lines() {
  design::Design d;
  d.hoop = {"Large 360\u00d7200", 360, 200, design::HoopShape::Rect};
  while (d.threads.size() < BLOCKS) {
    design::Thread t;
    t.name = "Thread " + std::to_string(d.threads.size());
    t.rgb = {40, 90, 160};
    d.threads.push_back(t);
  }
  for (std::size_t i = 0; i < OBJECTS; ++i) {
    const double x = static_cast<double>(i % 100) * 3 - 150, y = static_cast<double>(i / 100) * 3 - 75;
    design::geometry::Nodes nodes;
    for (int k = 0; k < 4; ++k) nodes.push_back(design::geometry::Node::corner({x + k * 0.6, y + (k % 2) * 0.8}));
    d.add(design::Path{nodes, false}, design::params::Style::Run, i / (OBJECTS / BLOCKS));
  }
  return d;
}

design::Design squares() {
  design::Design d;
  d.hoop = {"Large 360\u00d7200", 360, 200, design::HoopShape::Rect};
  for (int layer = 0; layer < LAYERS; ++layer) {
    for (int k = 0; k < ROWS * COLUMNS; ++k) {
      const geom::Pt c{(k % COLUMNS - (COLUMNS - 1) / 2.0) * PITCH_MM, (k / COLUMNS - (ROWS - 1) / 2.0) * PITCH_MM};
      const double h = SQUARE_MM / 2;
      design::geometry::Nodes ring;
      for (const geom::Pt p : {geom::Pt{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}}) {
        ring.push_back(design::geometry::Node::corner(p));
      }
      const std::uint64_t id =
          d.add(design::Area{{ring}}, design::params::Style::Tatami, static_cast<std::size_t>(k + layer) % 4);
      if (layer > 0) d.find(id)->params.angle = 135;
    }
  }
  return d;
}

struct Rig : apptest::Harness {
  explicit Rig(design::Design d) : Harness(1600, 1000, apptest::write_setup_done) {
    app->set_design(std::move(d));
    for (int i = 0; i < WARM_FRAMES; ++i) frame();
  }
  // One frame that draws only the left panel.
  void panel_frame() {
    ui::begin_frame(&queue);
    ImGui::SetNextWindowPos(ImVec2(64, 80));
    ImGui::SetNextWindowSize(ImVec2(PANEL_W, PANEL_H));
    ImGui::Begin("order", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    app::sequence::left_panel(*app);
    ImGui::End();
    ui::end_frame();
  }
};

void BM_PanelsSequence5000(benchmark::State& state) {
  Rig rig(many_lines());
  app::App& a = *rig.app;
  a.left_tab = app::LeftTab::Sequence;
  // Selecting the middle object from elsewhere scrolls the list to it.
  a.selection = {a.design.objects[OBJECTS / 2].id};
  a.selection_changed = true;
  rig.panel_frame();
  double seconds = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    rig.panel_frame();
    seconds += thread_seconds() - t0;
    ++frames;
  }
  state.counters["objects"] = static_cast<double>(a.design.objects.size());
  state.counters["cpu_ms_per_frame"] = frames > 0 ? seconds * 1000 / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_PanelsSequence5000)->Name("panels_sequence_5000")->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_PanelsChecks100k(benchmark::State& state) {
  Rig rig(squares());
  app::App& a = *rig.app;
  a.left_tab = app::LeftTab::Checks;
  a.show_density = true;
  double seconds = 0;
  double figure_seconds = 0;
  app::panels::BoxMemo memo;
  std::int64_t frames = 0, builds = 0;
  for (auto _ : state) {
    const auto* before = a.density ? a.density->counts.data() : nullptr;
    const double t0 = thread_seconds();
    rig.panel_frame();
    seconds += thread_seconds() - t0;
    builds += a.density && a.density->counts.data() != before;
    ++frames;
    // The figures and the hoop test once more on their own.
    const double f0 = thread_seconds();
    const app::checks::Figures f = app::checks::figures(a.pattern, a.density);
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(app::panels::hoop_fit(a.pattern, a.design, &memo));
    figure_seconds += thread_seconds() - f0;
  }
  state.counters["stitches"] = static_cast<double>(a.pattern.stitches.size());
  state.counters["density_builds"] = static_cast<double>(builds);
  state.counters["figures_ms_per_frame"] = frames > 0 ? figure_seconds * 1000 / static_cast<double>(frames) : 0;
  state.counters["cpu_ms_per_frame"] = frames > 0 ? seconds * 1000 / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_PanelsChecks100k)->Name("panels_checks_100k")->Iterations(100)->Unit(benchmark::kMillisecond);

// Whole frames of the window panning the canvas with the density map shown
// and the Checks tab open: `replans` counts plans, blocks or density maps
// made while panning (none expected).
void BM_DensityPan100k(benchmark::State& state) {
  Rig rig(squares());
  app::App& a = *rig.app;
  a.left_tab = app::LeftTab::Checks;
  a.show_density = true;
  rig.frame();
  std::int64_t replans = 0, frames = 0;
  double seconds = 0;
  const app::Rect c = a.canvas_rect;
  const float cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2;
  rig.queue.move(cx, cy);
  rig.queue.button(1, true);
  rig.frame();
  for (auto _ : state) {
    const auto* plan = a.pattern.stitches.data();
    const auto* map = a.density ? a.density->counts.data() : nullptr;
    const auto blocks = a.design.objects[0].blocks;
    rig.queue.move(cx + static_cast<float>(frames % 40) * 3, cy);
    const double t0 = thread_seconds();
    rig.frame();
    seconds += thread_seconds() - t0;
    replans += a.pattern.stitches.data() != plan || !a.density || a.density->counts.data() != map ||
               a.design.objects[0].blocks != blocks;
    ++frames;
  }
  rig.queue.button(1, false);
  rig.frame();
  state.counters["replans"] = static_cast<double>(replans);
  state.counters["cpu_ms_per_frame"] = frames > 0 ? seconds * 1000 / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_DensityPan100k)->Name("panels_density_pan_100k")->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
