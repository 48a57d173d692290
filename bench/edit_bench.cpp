// Editing from the keyboard on the sample "routed-logo", headless: the
// application's frame with an arrow key moving every object (each re-planned),
// undo of such a move, and pasting a thousand objects.
#include <benchmark/benchmark.h>
#include <imgui.h>


#include "app/app.hpp"
#include "app/harness.hpp"
#include "fixtures/samples.hpp"

namespace {

constexpr float WIDTH = 1600, HEIGHT = 1000;
constexpr std::size_t PASTED = 1000;

// One application object in a toolkit context of its own, with the sample open.
struct Rig : apptest::Harness {
  Rig() : Harness(WIDTH, HEIGHT, apptest::write_setup_done) {
    if (auto sample = fixtures::build("routed-logo", app->fonts)) app->set_design(std::move(*sample));
    frame();
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

app::platform::RawInput arrow(app::platform::Key key) {
  app::platform::RawInput raw;
  raw.press(key);
  raw.release(key);
  return raw;
}

// Select all, then each frame an arrow key moves every object 0.1 mm (back and
// forth), and the frame re-plans them all.
void BM_EditArrowMoveAll(benchmark::State& state) {
  Rig& r = rig();
  r.app->select_all();
  bool right = true;
  for (auto _ : state) {
    r.frame(arrow(right ? app::platform::KEY_RIGHT : app::platform::KEY_LEFT));
    right = !right;
  }
  state.counters["objects"] = static_cast<double>(r.app->design.objects.size());
}
BENCHMARK(BM_EditArrowMoveAll)->Unit(benchmark::kMillisecond);

// Undo of a move of the whole design, committed as the frame would.
void BM_EditUndo(benchmark::State& state) {
  Rig& r = rig();
  r.app->select_all();
  for (auto _ : state) {
    state.PauseTiming();
    r.app->translate_selected(0.1, 0);
    r.app->history.commit(r.app->design);
    state.ResumeTiming();
    r.app->undo();
  }
}
BENCHMARK(BM_EditUndo)->Unit(benchmark::kMicrosecond);

// A thousand copied objects pasted into the design.
void BM_EditPaste1000(benchmark::State& state) {
  Rig& r = rig();
  const design::Design original = r.app->design;
  app::tabs::Clip clip;
  for (std::size_t i = 0; clip.objects.size() < PASTED; ++i) {
    clip.objects.push_back(original.objects[i % original.objects.size()]);
  }
  clip.threads = original.threads;
  clip.marker = app::tabs::clip_marker(clip.objects);
  clip.source = r.app->tab_id;
  for (auto _ : state) {
    state.PauseTiming();
    r.app->design = original;
    r.app->history.reset(r.app->design);
    r.app->clip = clip;
    state.ResumeTiming();
    r.app->paste();
  }
  r.app->set_design(original);
}
BENCHMARK(BM_EditPaste1000)->Unit(benchmark::kMillisecond);

}  // namespace
