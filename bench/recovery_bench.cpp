// Work of the interface thread at the end of a frame and in the title band:
// recovery copies of three edited "routed-logo" tabs written in one frame, and
// the tab strip laid out and drawn with fifty tabs.
#include <benchmark/benchmark.h>

#include "app/app.hpp"
#include "fixtures/samples.hpp"
#include "app/harness.hpp"

namespace {

constexpr int COPIED_TABS = 3;
constexpr int STRIP_TABS = 50;
// Long before any frame: every tab's copy is due.
constexpr double LONG_AGO = -1e9;

void BM_RecoveryCopiesOfThreeTabs(benchmark::State& state) {
  apptest::Harness h;
  app::App& a = *h.app;
  auto sample = fixtures::build("routed-logo", a.fonts);
  if (!sample) {
    state.SkipWithError("no sample");
    return;
  }
  a.design = *sample;
  a.unsaved = true;
  for (int i = 1; i < COPIED_TABS; ++i) {
    a.docs.push_back(app::Doc::with_design(*sample, a.next_tab_id++));
    a.docs.back().unsaved = true;
  }
  for (auto _ : state) {
    a.last_recovery = LONG_AGO;
    for (app::Doc& d : a.docs) d.last_recovery = LONG_AGO;
    a.write_recovery_copies(0.0);
  }
}
BENCHMARK(BM_RecoveryCopiesOfThreeTabs)->Unit(benchmark::kMillisecond);

void BM_TabStripFiftyTabs(benchmark::State& state) {
  apptest::Harness h(1000, 800);
  app::App& a = *h.app;
  for (int i = 1; i < STRIP_TABS; ++i) a.new_design();
  for (auto _ : state) {
    ui::begin_frame(&h.queue);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1000, 40));
    ImGui::Begin("strip");
    a.tab_strip(40);
    ImGui::End();
    ui::end_frame();
  }
}
BENCHMARK(BM_TabStripFiftyTabs)->Unit(benchmark::kMicrosecond);

}  // namespace
