// Headless frames of the dialogs and the work they do once per opening.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "fixtures/samples.hpp"
#include "production/csv.hpp"
#include "production/needles.hpp"
#include "production/patch.hpp"
#include "production/presets.hpp"
#include "stitch/generate.hpp"
#include "ui/frame.hpp"

namespace {

// A thread chart as large as the biggest makers' charts, and a CSV import of many spools.
constexpr std::size_t CHART_ROWS = 1000, CSV_LINES = 5000, RECOVERED = 3;
constexpr int WARM_FRAMES = 3;

// A toolkit context without a window and an application in a data folder of its own.
struct Rig : apptest::Harness {
  Rig() : Harness(1600, 1000, apptest::write_setup_done) {}
  void dialog_frame() {
    ui::begin_frame(nullptr);
    app->dialog_step();
    ui::end_frame();
  }
};

std::string hex(std::size_t i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06zx", (i * 2654435761u) & 0xFFFFFFu);
  return buf;
}

std::string csv(std::size_t lines) {
  std::string text = "code,name,hex\n";
  for (std::size_t i = 0; i < lines; ++i) {
    text += std::to_string(1000 + i) + ",Thread " + std::to_string(i) + "," + hex(i) + "\n";
  }
  return text;
}

void BM_ThreadsDialogFrame(benchmark::State& state) {
  Rig rig;
  auto chart = production::palette_from_csv("Big", "Big", csv(CHART_ROWS));
  if (!chart) {
    state.SkipWithError(chart.error().c_str());
    return;
  }
  rig.app->library.palettes.push_back(*chart);
  rig.app->forms.setup_chart = rig.app->library.all_palettes().size() - 1;
  rig.app->forms.chart_search.clear();
  rig.app->forms.dialog = app::Dialog::Threads;
  for (int i = 0; i < WARM_FRAMES; ++i) rig.dialog_frame();
  for (auto _ : state) rig.dialog_frame();
}
BENCHMARK(BM_ThreadsDialogFrame)->Unit(benchmark::kMillisecond);

// A design sewn in 201 colour steps of 16 threads: one past what the machine takes.
constexpr std::size_t EXPORT_STEPS = 201, EXPORT_THREADS = 16;

design::Design many_colour_steps() {
  design::Design d;
  d.name = "Steps";
  d.threads.clear();
  for (std::size_t t = 0; t < EXPORT_THREADS; ++t) {
    const auto c = static_cast<std::uint8_t>(t * 15);
    d.threads.push_back({"Thread " + std::to_string(t), {c, static_cast<std::uint8_t>(255 - c), 90}, "", "", 0});
  }
  for (std::size_t i = 0; i < EXPORT_STEPS; ++i) {
    const double x = -60.0 + static_cast<double>(i % 15) * 8, y = -60.0 + static_cast<double>(i / 15) * 8;
    const design::geometry::Nodes ring = design::geometry::corners({{x, y}, {x + 5, y}, {x + 5, y + 5}, {x, y + 5}});
    d.add(design::Shape{design::Area{{ring}}}, design::params::Style::Tatami, i % EXPORT_THREADS);
  }
  return d;
}

void BM_ExportDialogFrame(benchmark::State& state) {
  Rig rig;
  rig.app->set_design(many_colour_steps());
  rig.settle();
  rig.app->machine = production::machines().front();
  rig.app->forms.dialog = app::Dialog::Export;
  for (int i = 0; i < WARM_FRAMES; ++i) rig.dialog_frame();
  for (auto _ : state) rig.dialog_frame();
  const app::App& a = *rig.app;
  state.counters["steps"] =
      static_cast<double>(production::needle_plan(a.design, a.pattern, a.machine.needles, a.library.needles).size());
}
BENCHMARK(BM_ExportDialogFrame)->Unit(benchmark::kMillisecond);

void BM_DialogStepClosed(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.app->dialog_step();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DialogStepClosed)->Unit(benchmark::kMicrosecond);

void BM_RecoverPreviews(benchmark::State& state) {
  lettering::FontCache fonts;
  auto logo = fixtures::build("routed-logo", fonts);
  if (!logo) {
    state.SkipWithError("no sample");
    return;
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < RECOVERED; ++i) benchmark::DoNotOptimize(app::dialogs::recover_preview(*logo, fonts));
  }
}
BENCHMARK(BM_RecoverPreviews)->Unit(benchmark::kMillisecond);

void BM_AddChart(benchmark::State& state) {
  const std::string text = csv(CSV_LINES);
  for (auto _ : state) {
    production::Library lib;
    auto p = production::palette_from_csv("Spools", "Spools", text);
    lib.palettes.push_back(std::move(*p));
    benchmark::DoNotOptimize(lib.palettes);
  }
}
BENCHMARK(BM_AddChart)->Unit(benchmark::kMillisecond);

// "Add patch" of the largest built-in template, its stitches made as the next frame makes them.
void BM_AddPatchWithStitches(benchmark::State& state) {
  lettering::FontCache fonts;
  const auto templates = production::builtin_patches();
  const auto largest = std::ranges::max_element(templates, {}, [](const production::PatchTemplate& t) {
    return t.width * t.height;
  });
  for (auto _ : state) {
    design::Design d;
    benchmark::DoNotOptimize(production::make_patch(d, *largest, 0, 0, 0));
    benchmark::DoNotOptimize(stitch::ensure_cache(d, fonts));
  }
}
BENCHMARK(BM_AddPatchWithStitches)->Unit(benchmark::kMillisecond);

// "Lay out as a grid" of 50 names on the personalized-grid sample, timed as the user waits for
// it: the command and the frame that shows the grid, with every copy's stitches, the stitch plan
// and the canvas made. The sample's own names hold no field, so "Add a {name} lettering" adds one
// first, as the dialog asks before it lays out; the window has the stitches of both when the
// dialog opens. Each pass lays out other names, so no pass finds the last one's work.
constexpr std::size_t GRID_NAMES = 50, GRID_COLUMNS = 5;

std::string grid_names(std::size_t pass) {
  std::string names;
  for (std::size_t i = 0; i < GRID_NAMES; ++i) names += "Name " + std::to_string(pass * GRID_NAMES + i) + "\n";
  return names;
}

void BM_NameGrid50(benchmark::State& state) {
  Rig rig;
  auto sample = fixtures::build("personalized-grid", rig.app->fonts);
  if (!sample) {
    state.SkipWithError("no sample");
    return;
  }
  rig.app->set_design(*sample);
  rig.app->add_name_lettering();
  rig.settle();
  const design::Design opened = rig.app->design;
  rig.app->forms.grid_columns = GRID_COLUMNS;
  static std::size_t pass = 0;  // across repetitions too: the memos outlive a run
  for (auto _ : state) {
    state.PauseTiming();
    rig.app->design = opened;
    rig.app->toasts.clear();
    rig.app->forms.names_text = grid_names(pass++);
    state.ResumeTiming();
    rig.app->make_name_grid();
    rig.frame();
  }
  state.counters["objects"] = static_cast<double>(rig.app->design.objects.size());
  state.counters["stitches"] = static_cast<double>(rig.app->pattern.stitches.size());
}
BENCHMARK(BM_NameGrid50)->Unit(benchmark::kMillisecond);

// "Import" of an SVG of 2,000 paths at a chosen width: every path a closed curve with a hole,
// the shape drawing programs write for traced artwork, in a 10 × 10 mm cell of a 50-wide grid.
constexpr int SVG_PATHS = 2000, SVG_COLUMNS = 50;
constexpr double SVG_CELL = 10.0, SVG_WIDTH_MM = 200.0;

std::string svg_of_paths(int paths) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" height=\"400mm\">\n";
  char path[320];
  for (int i = 0; i < paths; ++i) {
    const double x = (i % SVG_COLUMNS) * SVG_CELL, y = (i / SVG_COLUMNS) * SVG_CELL;
    std::snprintf(path, sizeof path,
                  "<path fill=\"#%06x\" fill-rule=\"evenodd\" d=\"M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f "
                  "S%.1f %.1f %.1f %.1f Z M%.1f %.1f h2 v2 h-2 Z\"/>\n",
                  (i * 2654435761u) & 0xFFFFFFu, x + 1, y + 5, x + 1, y + 1, x + 9, y + 1, x + 9, y + 5, x + 1,
                  y + 9, x + 1, y + 5, x + 4, y + 4);
    svg += path;
  }
  return svg + "</svg>\n";
}

void BM_ImportSvg2000(benchmark::State& state) {
  Rig rig;
  const auto file = std::filesystem::temp_directory_path() / "velmora-bench-2000-paths.svg";
  std::ofstream(file, std::ios::binary) << svg_of_paths(SVG_PATHS);
  rig.app->forms.svg_drawn_size = false;
  rig.app->forms.svg_width = SVG_WIDTH_MM;
  for (auto _ : state) {
    state.PauseTiming();
    rig.app->design = design::Design{};
    rig.app->toasts.clear();
    rig.app->forms.svg_path = file;
    state.ResumeTiming();
    rig.app->import_svg();
  }
  state.counters["objects"] = static_cast<double>(rig.app->design.objects.size());
  std::filesystem::remove(file);
}
BENCHMARK(BM_ImportSvg2000)->Unit(benchmark::kMillisecond);

}  // namespace
