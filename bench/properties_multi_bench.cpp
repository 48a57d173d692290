// The properties panel's frame over a large selection: 2,000 tatami squares in
// one stitch type, all selected, so the multi-selection view compares every
// object's parameters each frame. The counter `panel_cpu_ms` is the CPU time
// of one panel frame alone.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <ctime>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "ui/frame.hpp"
#include "cpu_time.hpp"

namespace {

constexpr std::size_t OBJECTS = 2000;
constexpr int COLUMNS = 50;
constexpr double SIDE_MM = 4, PITCH_MM = 5;
constexpr float WIDTH = 1600, HEIGHT = 1000, PANEL_W = 360;

design::Design many_squares() {
  using design::geometry::Node;
  design::Design d;
  d.hoop.width = d.hoop.height = 400;
  for (std::size_t i = 0; i < OBJECTS; ++i) {
    const double x = -125 + static_cast<double>(i % COLUMNS) * PITCH_MM;
    const double y = -100 + static_cast<double>(i / COLUMNS) * PITCH_MM;
    d.add(design::Area{{{Node::corner({x, y}), Node::corner({x + SIDE_MM, y}), Node::corner({x + SIDE_MM, y + SIDE_MM}),
                         Node::corner({x, y + SIDE_MM})}}},
          design::params::Style::Tatami, i % 3);
  }
  return d;
}

using benchdata::cpu_ms;

void panels_multi_2000(benchmark::State& state) {
  apptest::Harness h(WIDTH, HEIGHT, apptest::write_setup_done);
  app::App& a = *h.app;
  a.design = many_squares();
  a.history.reset(a.design);
  a.select_all();
  a.needs_rebuild = true;
  for (int i = 0; i < 3; ++i) h.frame();
  double total = 0, frames = 0;
  for (auto _ : state) {
    ui::begin_frame(nullptr);
    ImGui::SetNextWindowPos(ImVec2(WIDTH - PANEL_W, 0));
    ImGui::SetNextWindowSize(ImVec2(PANEL_W, HEIGHT));
    ImGui::Begin("props-alone", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    const double t0 = cpu_ms();
    a.properties_panel();
    total += cpu_ms() - t0;
    ++frames;
    ImGui::End();
    ui::end_frame();
  }
  state.counters["panel_cpu_ms"] = frames > 0 ? total / frames : 0;
  state.counters["selected"] = static_cast<double>(a.selection.size());
}
BENCHMARK(panels_multi_2000)->Unit(benchmark::kMillisecond);

}  // namespace
