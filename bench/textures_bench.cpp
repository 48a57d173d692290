// Texture fills of a 100 × 100 mm area with each style's default parameters.
#include <benchmark/benchmark.h>

#include "stitch/textures.hpp"

namespace {

using design::params::Style;

// One ring of four corners, without repeating the first point at the end. All four benchmarks fill
// this same square, so their point and path counters can be compared with each other.
const geom::RingSet kSquare = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};

void report(benchmark::State& state, const stitch::textures::Paths& paths) {
  std::size_t points = 0;
  for (const auto& p : paths) points += p.size();
  state.counters["points"] = static_cast<double>(points);
  state.counters["paths"] = static_cast<double>(paths.size());
}

// The parameters are built once before the loop, so the timing covers the fill and the release of
// the previous result on assignment. `paths` is declared outside the loop because the counters are
// taken from the last result after timing ends.
template <class F>
void run(benchmark::State& state, Style style, F fill) {
  const auto params = design::params::Params::for_style(style);
  stitch::textures::Paths paths;
  for (auto _ : state) {
    paths = fill(params);
    benchmark::DoNotOptimize(paths.data());
  }
  report(state, paths);
}

void BM_Contour(benchmark::State& state) {
  run(state, Style::Contour, [](const auto& p) { return stitch::textures::contour(kSquare, p); });
}
void BM_Guided(benchmark::State& state) {
  // The optional second argument is passed empty, so this times the fill from the square and
  // parameters alone.
  run(state, Style::Guided, [](const auto& p) { return stitch::textures::guided(kSquare, std::nullopt, p); });
}
void BM_Motif(benchmark::State& state) {
  run(state, Style::Motif, [](const auto& p) { return stitch::textures::motif(kSquare, p); });
}
void BM_Stipple(benchmark::State& state) {
  run(state, Style::Stipple, [](const auto& p) { return stitch::textures::stipple(kSquare, p); });
}
BENCHMARK(BM_Contour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Guided)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Motif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stipple)->Unit(benchmark::kMillisecond);

}  // namespace
