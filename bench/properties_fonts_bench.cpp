// The lettering card's font menu open over 2,000 system fonts with a search
// text: whole frames of the window timed with the menu open and with it
// closed; `menu_cpu_ms` is the difference, the menu's own cost per frame.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <ctime>
#include <string>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "ui/access.hpp"
#include "cpu_time.hpp"

namespace {

constexpr float WIDTH = 1600, HEIGHT = 1000;
constexpr int SYSTEM_FONTS = 2000, FRAMES = 20;

using benchdata::cpu_ms;

struct Rig : apptest::Harness {
  Rig() : Harness(WIDTH, HEIGHT, apptest::write_setup_done) {
    design::Text t;
    t.lettering.text = "Velmora";
    design::Design d;
    const auto id = d.add(t, design::params::Style::SatinFill, 0);
    app->design = d;
    app->history.reset(app->design);
    app->selection = {id};
    // Made-up paths replace the machine's own list, so the count does not depend on the fonts
    // installed.
    app->system_fonts.clear();
    for (int i = 0; i < SYSTEM_FONTS; ++i) {
      app->system_fonts.push_back("/usr/share/fonts/truetype/family" + std::to_string(i) + "/Face" +
                                  std::to_string(i) + "-Regular.ttf");
    }
    // Matches about one font in nine.
    app->font_search = "face1";
    for (int i = 0; i < 3; ++i) frame();
  }
  // Matches the whole name; null when no such node was drawn.
  const ui::access::Node* find(std::string_view name) const {
    for (const auto& n : ui::access::nodes()) {
      if (n.name == name) return &n;
    }
    return nullptr;
  }
  // The position is read before any frame runs. Queued events may take several frames, and the
  // last frame draws the interface as the click left it.
  void click(const ui::access::Node& n) {
    queue.click((n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2);
    while (!queue.empty()) frame();
    frame();
  }
  // Mean CPU milliseconds per frame over FRAMES frames.
  double frames_ms() {
    const double t0 = cpu_ms();
    for (int i = 0; i < FRAMES; ++i) frame();
    return (cpu_ms() - t0) / FRAMES;
  }
};

void panels_font_menu_2000(benchmark::State& state) {
  Rig r;
  double open_ms = 0, closed_ms = 0, runs = 0, listed = 0;
  for (auto _ : state) {
    // The closed frames and the click run with the timer stopped, so the benchmark's own time
    // covers the open menu's frames alone.
    state.PauseTiming();
    closed_ms += r.frames_ms();
    const ui::access::Node* face = r.find("Font Built-in Sans");
    if (!face) {
      state.SkipWithError("no font menu");
      return;
    }
    r.click(*face);
    // Starts from zero in each iteration, so the counter shows the last run's entries and not a
    // sum.
    listed = 0;
    for (const auto& n : ui::access::nodes()) listed += n.name.starts_with("Face1");
    state.ResumeTiming();
    open_ms += r.frames_ms();
    state.PauseTiming();
    // The menu has to be closed again, or the next iteration would measure its closed frames with
    // it open.
    r.queue.tap(ImGuiKey_Escape);
    while (!r.queue.empty()) r.frame();
    r.frame();
    ++runs;
    state.ResumeTiming();
  }
  state.counters["open_frame_cpu_ms"] = open_ms / runs;
  state.counters["closed_frame_cpu_ms"] = closed_ms / runs;
  // With three runs adding up to 36 ms open and 24 ms closed, this reads (36 - 24) / 3 = 4 ms.
  state.counters["menu_cpu_ms"] = (open_ms - closed_ms) / runs;
  state.counters["listed"] = listed;
}
BENCHMARK(panels_font_menu_2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
