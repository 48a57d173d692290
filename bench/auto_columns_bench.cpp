// The auto-digitize dialog's settings column and part card: one headless
// frame of the column with 15 detected colours in 120 parts, the thread picker
// open over a chart of 1,000 rows, and the card on a chosen part, drawn alone
// in a toolkit window of the column's size. `cpu_ms_per_frame` is the
// interface thread's CPU time per frame, the figure the aim is set in.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <ctime>

#include "app/app.hpp"
#include "app/auto/columns.hpp"
#include "app/auto/workspace.hpp"
#include "app/harness.hpp"
#include "autodigitize/color/color.hpp"
#include "ui/access.hpp"
#include "ui/frame.hpp"

namespace {

namespace ws = app::workspace;

constexpr int WARM_FRAMES = 5;
constexpr std::size_t COLOURS = 15, PARTS = 120, CHART_ROWS = 1000;
// A working image of 90 mm at 4 px per mm, cut into PARTS vertical strips.
constexpr std::size_t WORK_W = 360, WORK_H = 270;
constexpr double MM_PER_PX = 0.25;
// The dialog's settings column in a 1600 × 1000 window.
constexpr float COLUMN_W = 420, COLUMN_H = 900;
constexpr const char* CHART = "Bench chart";

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

autodigitize::Rgb spread(std::size_t i, std::size_t n) {
  const auto part = [&](std::size_t k) { return static_cast<std::uint8_t>((i * k * 255 / n) % 256); };
  return {part(7), part(13), part(29)};
}

production::Palette thousand_rows() {
  production::Palette p{CHART, "Bench", {}, ""};
  for (std::size_t i = 0; i < CHART_ROWS; ++i)
    p.threads.push_back({std::to_string(1000 + i), "Thread " + std::to_string(i), spread(i, CHART_ROWS), {}, {}});
  return p;
}

// A current preview: 15 detected colours, one a three-colour gradient and one
// dropped, over PARTS strips of growing width.
ws::Preview fifteen_colours() {
  ws::Preview p;
  autodigitize::Analysis& a = p.analysis;
  for (std::size_t i = 0; i < COLOURS; ++i) {
    const autodigitize::Rgb c = spread(i + 1, COLOURS + 1);
    a.swatches.push_back({autodigitize::color::oklab(c), 100});
    a.threads.push_back({"Thread " + std::to_string(i), c, std::to_string(1000 + i * 60), "Bench", 0});
  }
  a.groups = {{3, 4, 5}};
  a.dropped = {COLOURS - 1};
  a.background = COLOURS - 1;
  a.labels = *autodigitize::raster::Labels::make(WORK_W, WORK_H);
  a.mm_per_px = MM_PER_PX;
  a.regions.resize(PARTS);
  for (std::size_t y = 0; y < WORK_H; ++y)
    for (std::size_t x = 0; x < WORK_W; ++x)
      a.regions[x * PARTS / WORK_W].pixels.push_back(static_cast<std::uint32_t>(y * WORK_W + x));
  for (std::size_t r = 0; r < PARTS; ++r) {
    autodigitize::Region& region = a.regions[r];
    region.colour = r % COLOURS;
    region.area = static_cast<double>(region.pixels.size()) * MM_PER_PX * MM_PER_PX;
    region.width = 3.0;
    const std::uint32_t mid = region.pixels[region.pixels.size() / 2];
    region.anchor = {(mid % WORK_W + 0.5) * MM_PER_PX, (mid / WORK_W + 0.5) * MM_PER_PX};
  }
  a.colours_found = COLOURS;
  p.regions = ws::region_map(a, WORK_W, WORK_H);
  p.result.notes = {"Small print is sewn as runs."};
  p.dense_cells = 3;
  return p;
}

struct Rig : apptest::Harness {
  Rig() : Harness(1600, 1000, apptest::write_setup_done) {
    app::App& a = *app;
    a.library.palettes.push_back(thousand_rows());
    a.library.chart = CHART;
    a.auto_vision.abilities = [] { return vision::Abilities{}; };
    a.artwork = imageio::Image{WORK_W, WORK_H, std::vector<std::uint8_t>(WORK_W * WORK_H * 4, 200)};
    a.design.backdrop = design::Backdrop{"logo.png", {0, 0}, 90, 0.55f, true};
    a.auto_settings.colours = COLOURS;
    ws::AutoState& s = a.auto_state;
    s.shown = fifteen_colours();
    s.generation = s.shown->generation = 1;
    s.last_opts = ws::LastOptions{a.auto_settings, false, {}};
    s.picking = ws::detected_rgb(s.shown->analysis, 0);
    s.part = s.shown->analysis.regions[PARTS / 2].anchor;
    for (int i = 0; i < WARM_FRAMES; ++i) column_frame();
  }
  // One frame that draws only the settings column and the part card.
  void column_frame() {
    ui::begin_frame(&queue);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(COLUMN_W, COLUMN_H));
    ImGui::Begin("auto-column", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    app->auto_settings_column(COLUMN_W);
    ws::part_card(*app);
    ImGui::End();
    ui::end_frame();
  }
};

void BM_AutoColumn15Colours(benchmark::State& state) {
  Rig rig;
  const app::App& a = *rig.app;
  double seconds = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    rig.column_frame();
    seconds += thread_seconds() - t0;
    ++frames;
  }
  if (!a.auto_state.picking) state.SkipWithError("the thread picker closed");
  // What the frame drew: the picker's rows and the card on its part.
  double picker_rows = 0, part_title = 0;
  for (const ui::access::Node& n : ui::access::nodes()) {
    picker_rows += n.name.find("\u0394E") != std::string::npos;
    part_title += n.name.starts_with("Part ");
  }
  if (picker_rows == 0 || part_title == 0) state.SkipWithError("the picker or the part card is missing");
  state.counters["picker_rows"] = picker_rows;
  state.counters["cpu_ms_per_frame"] = frames > 0 ? seconds * 1000 / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_AutoColumn15Colours)->Name("auto_column_15_colours")->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
