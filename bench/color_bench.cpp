/*
 * Times the search for the nearest thread by CIEDE2000 and the building of a k-means palette. The
 * colours come from a seeded generator, so repeated runs work on the same data. The two search
 * benchmarks use equal colours and palettes and differ in whether the conversion to Lab is timed,
 * so comparing them shows what it costs.
 */
#include "autodigitize/color/color.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace autodigitize::color;

std::vector<Rgb> random_colours(std::size_t n, std::uint32_t seed) {
  std::vector<Rgb> out;
  out.reserve(n);
  // The seed is this function's own copy, captured by reference, so each call continues the
  // sequence where the last one stopped.
  auto byte = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator repeat quickly: with an odd
    // factor and an odd increment the lowest bit merely alternates.
    return std::uint8_t(seed >> 24);
  };
  for (std::size_t i = 0; i < n; ++i) out.push_back({byte(), byte(), byte()});
  return out;
}

std::vector<Lab> to_lab(const std::vector<Rgb>& colours) {
  std::vector<Lab> out;
  out.reserve(colours.size());
  for (const Rgb& c : colours) out.push_back(cielab(c));
  return out;
}

// Index of the palette entry nearest to c by CIEDE2000.
std::size_t nearest(const Lab& c, const std::vector<Lab>& palette) {
  std::size_t best = 0;
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const double d = ciede2000(c, palette[i]);
    // Strictly less, so the lower index wins a tie. An empty palette gives 0, which is then no
    // valid index.
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// Nearest palette entry by CIEDE2000 for 100,000 colours against 64 threads.
void BM_Ciede2000NearestOf64(benchmark::State& state) {
  const std::vector<Lab> colours = to_lab(random_colours(100'000, 7));
  // Another seed than the colours have, so the palette does not simply repeat their first 64
  // entries.
  const std::vector<Lab> palette = to_lab(random_colours(64, 99));
  for (auto _ : state) {
    std::uint64_t checksum = 0;
    // Summing the indices makes each search count towards the result, so the compiler cannot drop
    // it.
    for (const Lab& c : colours) checksum += nearest(c, palette);
    benchmark::DoNotOptimize(checksum);
  }
  // An item is one colour, which stands for 64 distance calculations.
  state.SetItemsProcessed(state.iterations() * std::int64_t(colours.size()));
}
BENCHMARK(BM_Ciede2000NearestOf64)->Unit(benchmark::kMillisecond);

// The same search starting from sRGB bytes, converting each colour first.
void BM_CielabThenNearestOf64(benchmark::State& state) {
  const std::vector<Rgb> colours = random_colours(100'000, 7);
  const std::vector<Lab> palette = to_lab(random_colours(64, 99));
  for (auto _ : state) {
    std::uint64_t checksum = 0;
    for (const Rgb& rgb : colours) checksum += nearest(cielab(rgb), palette);
    benchmark::DoNotOptimize(checksum);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(colours.size()));
}
BENCHMARK(BM_CielabThenNearestOf64)->Unit(benchmark::kMillisecond);

// Palette of 16 from 100,000 samples, as the artwork analysis does it.
void BM_KmeansPalette16(benchmark::State& state) {
  std::vector<Oklab> samples;
  for (const Rgb& c : random_colours(100'000, 3)) samples.push_back(oklab(c));
  // The samples are converted to Oklab beforehand; the timing covers clustering, building the
  // swatches and merging them.
  for (auto _ : state) {
    const std::vector<Oklab> centres = kmeans(samples, 16, 10);
    std::vector<Swatch> list = merge_similar(swatches(samples, centres), 3.0, 0.002);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_KmeansPalette16)->Unit(benchmark::kMillisecond);

}  // namespace
