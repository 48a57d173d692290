// The drawn four-colour logo, 1000 × 1000 px, digitized end to end: analysis,
// objects, sewing order and stitches, then the plan. Run under
// `taskset -c 0,1` for the two-core budget. Counters give each stage's share
// of the time and the longest gap between two progress reports.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "autodigitize/mod/build.hpp"
#include "document/pipeline.hpp"
#include "lettering/lettering.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;
using Clock = std::chrono::steady_clock;

// Where the build's stages begin on the progress scale.
constexpr float OBJECTS_FROM = 0.4f;
constexpr float FINISHING_FROM = 0.95f;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_DigitizeLogoEndToEnd(benchmark::State& state) {
  static const imageio::Image logo = test_art::logo(1000, 90.0);
  const AutoOpts opts = AutoOpts::for_preset(Preset::Logo);
  double analysis = 0, objects = 0, finishing = 0, plan = 0, total = 0, longest_gap = 0;
  float gap_ends = 0.0f;  // the report that ended the longest gap
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start, objects_at = start, finishing_at = start;
    bool in_objects = false, in_finishing = false;
    const Progress progress = [&](float p) {
      const auto now = Clock::now();
      if (seconds(now - last) > longest_gap) {
        longest_gap = seconds(now - last);
        gap_ends = p;
      }
      last = now;
      if (!in_objects && p >= OBJECTS_FROM) {
        in_objects = true;
        objects_at = now;
      }
      if (!in_finishing && p >= FINISHING_FROM) {
        in_finishing = true;
        finishing_at = now;
      }
      return true;
    };
    design::Design d;
    d.threads.clear();
    const auto r = digitize(logo, opts, nullptr, d, progress);
    const Clock::time_point built = Clock::now();
    lettering::FontCache fonts;
    const auto p = document::plan(d, fonts);
    const Clock::time_point end = Clock::now();
    if (!r || !p) state.SkipWithError("the logo did not digitize");
    benchmark::DoNotOptimize(p);
    analysis += seconds(objects_at - start);
    objects += seconds(finishing_at - objects_at);
    finishing += seconds(built - finishing_at);
    plan += seconds(end - built);
    total += seconds(end - start);
  }
  state.counters["analysis_share"] = analysis / total;
  state.counters["objects_share"] = objects / total;
  state.counters["order_and_stitches_share"] = finishing / total;
  state.counters["plan_share"] = plan / total;
  state.counters["longest_gap_ms"] = longest_gap * 1000.0;
  state.counters["longest_gap_ends_at"] = gap_ends;
}
BENCHMARK(BM_DigitizeLogoEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
