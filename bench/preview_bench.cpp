// Stitch preview of long diagonal stitches: the cost follows the length drawn.
#include <benchmark/benchmark.h>

#include "preview/preview.hpp"

namespace {

// Stitches back and forth between opposite corners of a 100 mm square.
stitch::Pattern diagonals(int n) {
  stitch::Pattern p;
  p.colors.push_back({{30, 60, 200}, "Blue"});
  for (int i = 0; i < n; ++i) {
    const std::int32_t v = i % 2 ? 1000 : 0;
    p.stitches.push_back({v, i % 4 < 2 ? v : 1000 - v, stitch::Cmd::Stitch});
  }
  p.stitches.push_back({0, 0, stitch::Cmd::End});
  p.meta.resize(p.stitches.size());
  return p;
}

void BM_PreviewLongDiagonals(benchmark::State& state) {
  const stitch::Pattern p = diagonals(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const auto img = preview::render(p, {255, 255, 255}, 6.0f);
    benchmark::DoNotOptimize(img.rgba.data());
  }
}
BENCHMARK(BM_PreviewLongDiagonals)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
