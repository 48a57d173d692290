#include "polyops/polyops.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

geom::Ring circle(geom::Pt c, double r, int n) {
  geom::Ring out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

// 1,000 circles of radius 4 mm on a 40 x 25 grid 3 mm apart: each overlaps its neighbours.
geom::RingSet overlapping_circles() {
  geom::RingSet rs;
  for (int i = 0; i < 1000; ++i) rs.push_back(circle({(i % 40) * 3.0, (i / 40) * 3.0}, 4.0, 64));
  return rs;
}

// One overlay request: the nonzero reading unions same-direction rings.
void BM_UnionCirclesOneRequest(benchmark::State& state) {
  const geom::RingSet rs = overlapping_circles();
  for (auto _ : state) benchmark::DoNotOptimize(polyops::from_nonzero(rs));
}
BENCHMARK(BM_UnionCirclesOneRequest)->Unit(benchmark::kMillisecond);

// The editor's way: the accumulator unioned with one circle after another.
void BM_UnionCirclesOneByOne(benchmark::State& state) {
  const geom::RingSet rs = overlapping_circles();
  for (auto _ : state) {
    geom::RingSet acc;
    for (const auto& r : rs) acc = polyops::boolean(acc, {r}, polyops::BoolOp::Union);
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_UnionCirclesOneByOne)->Unit(benchmark::kMillisecond);

// A wavy 10,000-point ring (about 100 mm across) grown and shrunk by 1 mm.
void BM_OffsetRing10k(benchmark::State& state) {
  geom::Ring ring;
  for (int i = 0; i < 10000; ++i) {
    const double a = 2 * std::numbers::pi * i / 10000;
    const double r = 50 + 3 * std::sin(a * 40);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  const double d = static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(polyops::offset({ring}, d));
}
BENCHMARK(BM_OffsetRing10k)->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Fill rows and a wavy 2,000-point line clipped by a wavy 10,000-point ring.
void BM_ClipLinesByRing10k(benchmark::State& state) {
  geom::Ring ring;
  for (int i = 0; i < 10000; ++i) {
    const double a = 2 * std::numbers::pi * i / 10000;
    const double r = 50 + 3 * std::sin(a * 40);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  geom::Polyline wavy;
  for (int i = 0; i < 2000; ++i) wavy.push_back({-60 + i * 0.06, 5 * std::sin(i * 0.05)});
  const bool rows = state.range(0) == 0;
  for (auto _ : state) {
    if (rows) {
      for (int k = 0; k < 10; ++k)
        benchmark::DoNotOptimize(
            polyops::clip_polyline({{-60, k * 8.0 - 40}, {60, k * 8.0 - 40}}, {ring}));
    } else {
      benchmark::DoNotOptimize(polyops::clip_polyline(wavy, {ring}));
    }
  }
}
BENCHMARK(BM_ClipLinesByRing10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
