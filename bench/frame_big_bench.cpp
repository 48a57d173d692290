// Whole frames of the real window at 1600 x 1000 with large hand-placed
// designs open (none, 100,000 and 1,000,000 stitches): panning, wheel zoom,
// frames drawn while nothing changes and the whole repaint after a zoom.
// Each starts once the pictures of the one before are finished. Wall time
// includes waiting for the renderer; CPU time is the main thread's. Skipped
// without a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <sys/resource.h>

#include <cstdint>
#include <memory>

#include "app/shell.hpp"
#include "stitch_rows.hpp"
#include "window_rig.hpp"

namespace {

// Frames before timing: the layout, the fitted view and the plan settle.
constexpr int WARM_FRAMES = 10;
// A pan step, points: a small drag movement.
constexpr float PAN_STEP = 6;
// A wheel notch's zoom factor.
constexpr float ZOOM_STEP = 1.1f;

app::Shell* shell() {
  static std::unique_ptr<app::Shell> s;
  static bool tried = false;
  if (tried) return s.get();
  tried = true;
  s = benchwindow::open("velmora-frame-big-bench");
  return s.get();
}

using benchwindow::whole_frame;

// Most frames a settling waits: a million-stitch picture takes a few dozen
// parts.
constexpr int MOST_SETTLE_FRAMES = 1000;

// Frames until the window asks for no further one: pictures painted a part
// per frame are finished. The frames it took.
int settle(app::Shell& s) {
  for (int i = 1; i <= MOST_SETTLE_FRAMES; ++i) {
    whole_frame(s);
    if (!s.app().tk.repaint_after) return i;
  }
  return MOST_SETTLE_FRAMES;
}

// The main thread's minor page faults so far: fresh pages it touched.
double page_faults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_minflt);
}

// The vertices the last frame handed to the renderer, and the page faults
// per frame since `faults`.
void count_vertices(benchmark::State& state, double faults) {
  if (const ImDrawData* d = ImGui::GetDrawData()) state.counters["vertices"] = d->TotalVtxCount;
  state.counters["faults"] =
      benchmark::Counter(page_faults() - faults, benchmark::Counter::kAvgIterations);
}

// The shell with a design of `stitches` needle points open and fitted.
app::Shell* rig(std::size_t stitches) {
  static std::size_t open = SIZE_MAX;
  app::Shell* s = shell();
  if (!s || open == stitches) return s;
  open = stitches;
  app::App& a = s->app();
  a.design = design::Design{};
  a.design.hoop.width = a.design.hoop.height = 200;
  if (stitches > 0) a.design.add(benchdata::stitch_rows(stitches), design::params::Style::Run, 0);
  a.history.reset(a.design);
  a.needs_rebuild = true;
  a.fit_pending = true;
  for (int i = 0; i < WARM_FRAMES; ++i) whole_frame(*s);
  settle(*s);
  return s;
}

// The rig for the benchmark's stitch count, its pictures finished; none
// (the benchmark skipped) without a display.
app::Shell* settled_rig(benchmark::State& state) {
  app::Shell* s = rig(static_cast<std::size_t>(state.range(0)));
  if (!s) {
    state.SkipWithError("no display");
    return nullptr;
  }
  settle(*s);
  return s;
}

void BM_FramePanBig(benchmark::State& state) {
  app::Shell* s = settled_rig(state);
  if (!s) return;
  app::App& a = s->app();
  float step = PAN_STEP;
  const double faults = page_faults();
  for (auto _ : state) {
    a.pan.first += step;
    step = -step;
    whole_frame(*s);
  }
  count_vertices(state, faults);
  state.counters["stitches"] = static_cast<double>(a.pattern.stitches.size());
}

// Wheel notches in and out, each followed by `frames` frames: one, or two
// for the frame after the notch, where the view has come to rest.
void zoom_steps(benchmark::State& state, int frames) {
  app::Shell* s = settled_rig(state);
  if (!s) return;
  app::App& a = s->app();
  bool in = true;
  const double faults = page_faults();
  for (auto _ : state) {
    a.zoom = in ? a.zoom * ZOOM_STEP : a.zoom / ZOOM_STEP;
    in = !in;
    for (int i = 0; i < frames; ++i) whole_frame(*s);
  }
  count_vertices(state, faults);
}

void BM_FrameZoomBig(benchmark::State& state) { zoom_steps(state, 1); }
void BM_FrameZoomRestBig(benchmark::State& state) { zoom_steps(state, 2); }

void BM_FrameIdleBig(benchmark::State& state) {
  app::Shell* s = settled_rig(state);
  if (!s) return;
  const double faults = page_faults();
  for (auto _ : state) whole_frame(*s);
  count_vertices(state, faults);
}

// A wheel notch in or out, then frames until the pictures at the new zoom
// are finished: the whole repaint, however many frames it is spread over.
void BM_FrameZoomSettleBig(benchmark::State& state) {
  app::Shell* s = settled_rig(state);
  if (!s) return;
  app::App& a = s->app();
  bool in = true;
  int frames = 0;
  for (auto _ : state) {
    a.zoom = in ? a.zoom * ZOOM_STEP : a.zoom / ZOOM_STEP;
    in = !in;
    frames += settle(*s);
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

// By design size first, so each design is opened once.
struct Case {
  const char* name;
  void (*run)(benchmark::State&);
};
constexpr Case CASES[] = {{"BM_FramePanBig", BM_FramePanBig},
                          {"BM_FrameZoomBig", BM_FrameZoomBig},
                          {"BM_FrameZoomRestBig", BM_FrameZoomRestBig},
                          {"BM_FrameIdleBig", BM_FrameIdleBig},
                          {"BM_FrameZoomSettleBig", BM_FrameZoomSettleBig}};
const bool REGISTERED = [] {
  for (const std::int64_t stitches : {0, 100000, 1000000}) {
    for (const Case& c : CASES) {
      benchmark::RegisterBenchmark(c.name, c.run)->Arg(stitches)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
  return true;
}();

}  // namespace
