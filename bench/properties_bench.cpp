// The properties panel on a 100,000-stitch design: 30 frames each dragging the
// "Row spacing" slider of one selected tatami fill. Only that fill may be
// regenerated (the counter `regenerated` reads 1 per changed frame); the panel's
// own frame and the canvas mesh of the new plan are timed apart.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/harness.hpp"
#include "ui/access.hpp"
#include "stitch_rows.hpp"
#include "cpu_time.hpp"

namespace {

constexpr std::size_t STITCHES = 100000;
constexpr float WIDTH = 1600, HEIGHT = 1000;
constexpr int FRAMES = 30;
// Hand-placed rows of 2.5 mm stitches, 0.4 mm apart, in a 150 mm square, and a
// 40 mm tatami square beside them.
constexpr double FILL_MM = 40;

// The order of the two adds matters: the rig and the benchmark reach the rows as objects[0] and
// the fill as objects[1].
design::Design big_design() {
  design::Design d;
  d.hoop.width = d.hoop.height = 260;
  d.add(benchdata::stitch_rows(STITCHES), design::params::Style::Run, 0);
  using design::geometry::Node;
  // With rows 150 mm wide, x0 is 75 + 5 = 80: the fill spans 80 to 120 in x and -20 to 20 in y.
  const double x0 = benchdata::ROWS_SIDE_MM / 2 + 5, y0 = -FILL_MM / 2;
  d.add(design::Area{{{Node::corner({x0, y0}), Node::corner({x0 + FILL_MM, y0}),
                        Node::corner({x0 + FILL_MM, y0 + FILL_MM}), Node::corner({x0, y0 + FILL_MM})}}},
        design::params::Style::Tatami, 1);
  return d;
}

struct Rig : apptest::Harness {
  std::uint64_t fill = 0;
  Rig() : Harness(WIDTH, HEIGHT, apptest::write_setup_done) {
    // The design is put straight into the field, so history, selection and the rebuild flag are
    // set by hand here. The frames that follow let the plan and the panel exist before the slider
    // is looked up.
    app->design = big_design();
    fill = app->design.objects[1].id;
    app->history.reset(app->design);
    app->selection = {fill};
    app->needs_rebuild = true;
    app->fit_pending = true;
    for (int i = 0; i < 3; ++i) frame();
  }
  // Null when the slider is not on screen. The pointer leads into the node list, so take the
  // coordinates from it before drawing another frame.
  const ui::access::Node* slider() const {
    for (const auto& n : ui::access::nodes()) {
      if (n.name == "Row spacing" && n.role == ui::access::Role::Slider) return &n;
    }
    return nullptr;
  }
};

using benchdata::cpu_ms;

// One panel frame alone, as the frame loop draws it, without changes.
double panel_frame_ms(app::App& a) {
  ui::begin_frame(nullptr);
  ImGui::SetNextWindowPos(ImVec2(WIDTH - 360, 0));
  ImGui::SetNextWindowSize(ImVec2(360, HEIGHT));
  ImGui::Begin("props-alone", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  // Only the panel call lies between the two readings; the window and the frame around it stay out
  // of the figure.
  const double t0 = cpu_ms();
  a.properties_panel();
  const double t1 = cpu_ms();
  ImGui::End();
  ui::end_frame();
  return t1 - t0;
}

void canvas_edit_spacing_100k(benchmark::State& state) {
  Rig r;
  app::App& a = *r.app;
  double regenerated = 0, changed = 0, others_rebuilt = 0, panel_ms = 0, mesh_ms = 0, panels = 0;
  for (auto _ : state) {
    const ui::access::Node* s = r.slider();
    if (!s) {
      state.SkipWithError("no Row spacing slider");
      return;
    }
    // The drag stays 2 px inside both ends: a slider from 1300 to 1500 is pressed at 1302 and let
    // go at 1498.
    const float y = (s->y0 + s->y1) / 2, x0 = s->x0 + 2, width = s->x1 - s->x0 - 4;
    r.queue.move(x0, y);
    // The button stays down until after the loop, which makes the moves one drag. The press has
    // its own frame, so a jump of the value to the left end is not counted as a change.
    r.queue.button(0, true);
    r.frame();
    for (int i = 1; i <= FRAMES; ++i) {
      // Copies, so they still hold the old state once the frame has run.
      const auto fill_blocks = a.design.objects[1].blocks;
      const auto other_blocks = a.design.objects[0].blocks;
      const double spacing = a.design.objects[1].params.spacing;
      r.queue.move(x0 + width * static_cast<float>(i) / FRAMES, y);
      r.frame();
      // A move may leave the value as it was, so only changed frames count. With 28 of them, the
      // fill alone gives 28 / 28 = 1; rows rebuilt as well would give 2.
      if (a.design.objects[1].params.spacing != spacing) {
        ++changed;
        regenerated += (a.design.objects[1].blocks != fill_blocks) + (a.design.objects[0].blocks != other_blocks);
      }
      // Counted on unchanged frames too, and reported as a total over all iterations.
      others_rebuilt += a.design.objects[0].blocks != other_blocks;
    }
    r.queue.button(0, false);
    r.frame();
    // The timed part ends here, after 32 frames: the press, 30 moves and the release.
    state.PauseTiming();
    panel_ms += panel_frame_ms(a);
    ++panels;
    const app::canvas::View v = a.view();
    app::canvas::StitchView sv;
    sv.origin = v.origin;
    sv.zoom = v.zoom;
    sv.canvas_min = v.min;
    sv.canvas_max = v.max;
    sv.shading = true;
    app::canvas::Mesh mesh;
    const auto t0 = std::chrono::steady_clock::now();
    app::canvas::stitch_mesh(a.pattern, sv, mesh);
    mesh_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
  }
  state.counters["regenerated"] = changed > 0 ? regenerated / changed : 0;
  state.counters["changed_frames"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
  state.counters["others_rebuilt"] = others_rebuilt;
  state.counters["panel_cpu_ms"] = panels > 0 ? panel_ms / panels : 0;
  state.counters["mesh_ms"] = panels > 0 ? mesh_ms / panels : 0;
  state.counters["stitches"] = static_cast<double>(a.pattern.stitches.size());
}
BENCHMARK(canvas_edit_spacing_100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
