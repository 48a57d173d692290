// Stitch generation and plan assembly of a design of 500 running-stitch
// objects, on one thread and on 12 threads each working on its own copy.
#include <benchmark/benchmark.h>

#include <cmath>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace {

using design::params::Style;

// 500 wavy lines spread over the hoop, five threads, some bean and repeated runs.
design::Design make_design() {
  design::Design d;
  for (int i = 0; i < 500; ++i) {
    const double x0 = -60.0 + (i % 25) * 4.8;
    const double y0 = -85.0 + (i / 25) * 8.5;
    std::vector<geom::Pt> pts;
    for (int k = 0; k <= 8; ++k) pts.push_back({x0 + k * 0.5, y0 + 3.0 * std::sin(k * 0.9 + i)});
    const Style style = i % 7 == 0 ? Style::Bean : Style::Run;
    const auto id = d.add(design::Path{design::geometry::corners(pts), false}, style,
                          static_cast<std::size_t>((i / 100) % 5));
    auto& o = *d.find(id);
    o.params.stitch_len = 1.0;
    if (i % 5 == 0) o.params.repeats = 3;
  }
  return d;
}

const design::Design& base_design() {
  static const design::Design d = make_design();
  return d;
}

// Generation and assembly from empty caches.
void BM_GenerateAndAssemble(benchmark::State& state) {
  std::size_t stitches = 0;
  for (auto _ : state) {
    design::Design d = base_design();
    d.invalidate_all();
    lettering::FontCache fonts;
    stitch::ensure_cache(d, fonts);
    const auto plan = stitch::plan::assemble(d, d.sewing).value();
    stitches += plan.stitches.size();
    benchmark::DoNotOptimize(plan.stitches.data());
  }
  state.counters["stitches/s"] = benchmark::Counter(static_cast<double>(stitches), benchmark::Counter::kIsRate);
  state.counters["stitches"] = benchmark::Counter(
      static_cast<double>(stitches) / static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_GenerateAndAssemble)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GenerateAndAssemble)->Unit(benchmark::kMillisecond)->Threads(12)->UseRealTime();

// Assembly alone, caches already filled (the rebuild after an edit that
// regenerated nothing).
void BM_Assemble(benchmark::State& state) {
  design::Design d = base_design();
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  std::size_t stitches = 0;
  for (auto _ : state) {
    const auto plan = stitch::plan::assemble(d, d.sewing).value();
    stitches += plan.stitches.size();
    benchmark::DoNotOptimize(plan.stitches.data());
  }
  state.counters["stitches/s"] = benchmark::Counter(static_cast<double>(stitches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Assemble)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Assemble)->Unit(benchmark::kMillisecond)->Threads(12)->UseRealTime();

}  // namespace
