// Row fills of a 100 × 100 mm ring with three holes at 0.4 mm spacing: the
// refill the editor runs while a node is dragged; and whole area objects.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iterator>
#include <numbers>

#include "stitch/area.hpp"
#include "stitch/fill.hpp"

namespace {

geom::Ring circle(double cx, double cy, double r, int n) {
  geom::Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// A 100 mm disc with a 30 mm hole in the middle and two smaller holes beside it.
geom::RingSet ring_with_holes() {
  return {circle(0, 0, 50, 180), circle(0, 0, 15, 72), circle(-32, 10, 8, 48), circle(28, -22, 9, 48)};
}

void BM_RowFill(benchmark::State& state) {
  const bool satin = state.range(0) != 0;
  const bool routed = state.range(1) != 0;
  const geom::RingSet rings = ring_with_holes();
  design::params::Params params;
  params.stitch_len = 3.0;
  const stitch::fill::Rows rows{stitch::fill::Rows::Even{0.4}};
  std::size_t points = 0, sections = 0;
  for (auto _ : state) {
    const auto alts =
        stitch::fill::fill(rings, params, satin ? rows.halved() : rows, satin, routed, 45.0, params.pull_comp);
    points = 0;
    for (const auto& s : alts.front()) points += s.points.size();
    sections = alts.front().size();
    benchmark::DoNotOptimize(alts.data());
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_RowFill)
    ->ArgNames({"satin", "routed"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// A 100 × 100 mm square with three round holes.
geom::RingSet square_with_holes() {
  return {{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}, circle(-20, -15, 12, 72), circle(25, 20, 10, 60),
          circle(-15, 28, 8, 48)};
}

// Whole area objects with their style's default underlay, the top rows in
// the cheapest sewing order and the hidden travel between their sections.
struct AreaCase {
  design::params::Style style;
  bool blend;  // a gradient with a blend thread, routed anywhere under the area
};
constexpr AreaCase kAreaCases[] = {
    {design::params::Style::Tatami, false},
    {design::params::Style::SatinFill, false},
    {design::params::Style::Tatami, true},
};

void BM_AreaObject(benchmark::State& state) {
  const AreaCase c = kAreaCases[state.range(0)];
  const geom::RingSet rings = square_with_holes();
  auto params = design::params::Params::for_style(c.style);
  params.angle = 30.0;
  if (c.blend) {
    params.gradient = design::params::Gradient{0.4, 1.6};
    params.blend = 1;
  }
  std::size_t points = 0, blocks = 0, routed = 0;
  for (auto _ : state) {
    const auto out = stitch::area_blocks(rings, c.style, params, std::nullopt);
    points = 0;
    routed = 0;
    for (const auto& b : out) {
      points += b.points.size();
      routed += b.walk_in.has_value() ? 1 : 0;
    }
    blocks = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["walk_in"] = static_cast<double>(routed);
}
BENCHMARK(BM_AreaObject)->ArgName("case")->DenseRange(0, std::size(kAreaCases) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
