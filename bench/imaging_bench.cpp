/*
 * Times three raster steps, the distance transform, thinning and outline tracing with curve
 * fitting, on one synthetic mask. The mask is drawn on first use and then shared read-only, so all
 * three work on identical pixels. Each benchmark fetches it before its loop, which keeps the
 * drawing out of the measured time.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "autodigitize/raster/raster.hpp"
#include "autodigitize/raster/skeleton.hpp"
#include "autodigitize/trace/trace.hpp"

namespace {

using autodigitize::raster::Mask;

// 4000 × 4000 pixels of shapes: discs, rings, bars and blocks on a 5 × 5 layout.
const Mask& shapes_mask() {
  static const Mask mask = [] {
    constexpr std::size_t SIZE = 4000;
    constexpr std::size_t CELL = SIZE / 5;
    Mask m = Mask::sized(SIZE, SIZE);
    for (std::size_t y = 0; y < SIZE; ++y) {
      for (std::size_t x = 0; x < SIZE; ++x) {
        // Picks the shape by cell: column 3 of row 1 gives (3 + 2) % 4 = 1, a ring. Offsets are
        // taken from the cell's centre, and no shape reaches beyond 330 of the 400 pixels to the
        // edge, so neighbours never touch.
        const std::size_t kind = (x / CELL + 2 * (y / CELL)) % 4;
        const double cx = double(x % CELL) - CELL / 2.0;
        const double cy = double(y % CELL) - CELL / 2.0;
        const double r = std::hypot(cx, cy);
        bool on = false;
        if (kind == 0) on = r < 330;
        if (kind == 1) on = r < 330 && r > 180;
        // A level bar crossed by a diagonal one, which gives thinning a junction with four arms.
        if (kind == 2) on = std::abs(cx) < 300 && (std::abs(cy) < 40 || std::abs(cx - cy) < 30);
        if (kind == 3) on = std::abs(cx) < 280 && std::abs(cy) < 200;
        m.set(x, y, on);
      }
    }
    return m;
  }();
  return mask;
}

void BM_DistanceTransform4000(benchmark::State& state) {
  const Mask& m = shapes_mask();
  for (auto _ : state) benchmark::DoNotOptimize(autodigitize::raster::edt(m, true));
  state.SetItemsProcessed(state.iterations() * std::int64_t(m.data.size()));
}
BENCHMARK(BM_DistanceTransform4000)->Unit(benchmark::kMillisecond);

void BM_Thinning4000(benchmark::State& state) {
  const Mask& m = shapes_mask();
  for (auto _ : state) benchmark::DoNotOptimize(autodigitize::raster::thin(m));
}
BENCHMARK(BM_Thinning4000)->Unit(benchmark::kMillisecond);

void BM_TraceAndFit4000(benchmark::State& state) {
  const Mask& m = shapes_mask();
  const autodigitize::trace::PixelFrame frame{{0, 0}, 0.05};
  for (auto _ : state) benchmark::DoNotOptimize(autodigitize::trace::outline(m, frame, {}, 0.05));
}
BENCHMARK(BM_TraceAndFit4000)->Unit(benchmark::kMillisecond);

}  // namespace
