/*
 * Times the artwork analysis on two synthetic images, a logo and a large noisy gradient, each with
 * the preset that suits it. The benchmarks build their image once, outside the timing, and pass it
 * to a shared runner that also tracks how long the analysis goes without a progress call.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "autodigitize/mod/analysis.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;

// Runs the analysis and reports the longest time between two progress calls
// (from the start to the first and from the last to the end included).
void run_analysis(benchmark::State& state, const imageio::Image& img, const AutoOpts& opts) {
  // Declared outside the loop, so the counter reports the worst gap of all iterations, not an
  // average.
  double longest_gap_ms = 0.0;
  for (auto _ : state) {
    auto last = std::chrono::steady_clock::now();
    const auto gap = [&] {
      const auto now = std::chrono::steady_clock::now();
      longest_gap_ms = std::max(longest_gap_ms, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    };
    auto a = analyze(img, opts, nullptr, [&](float) {
      gap();
      return true;
    });
    // If the analysis makes no progress call, this single gap spans the whole run.
    gap();
    benchmark::DoNotOptimize(a);
  }
  state.counters["longest_gap_ms"] = longest_gap_ms;
}

void BM_AnalyzeLogo1000(benchmark::State& state) {
  static const imageio::Image img = test_art::logo(1000, 90.0);
  AutoOpts o = AutoOpts::for_preset(Preset::Logo);
  o.width_mm = 90.0;
  run_analysis(state, img, o);
}
BENCHMARK(BM_AnalyzeLogo1000)->Unit(benchmark::kMillisecond);

void BM_AnalyzePhoto2000x1500(benchmark::State& state) {
  static const imageio::Image img = test_art::noisy_gradient(2000, 1500);
  AutoOpts o = AutoOpts::for_preset(Preset::Photo);
  o.width_mm = 150.0;
  run_analysis(state, img, o);
}
BENCHMARK(BM_AnalyzePhoto2000x1500)->Unit(benchmark::kMillisecond);

}  // namespace
