// Design checks, sequence optimisation and visible travel on a design of 200
// objects: running-stitch lines in five threads and overlapping fills.
#include <benchmark/benchmark.h>

#include <cmath>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "stitch/diagnostics.hpp"
#include "stitch/generate.hpp"
#include "stitch/optimize.hpp"
#include "stitch/plan.hpp"
#include "stitch/travel.hpp"

namespace {

using design::params::Style;

constexpr int kObjects = 200;

// Every fifth object is a fill square overlapping its neighbour; the rest are
// wavy lines spread over the hoop, threads interleaved so that reordering pays.
design::Design make_design() {
  design::Design d;
  for (int i = 0; i < kObjects; ++i) {
    const double x0 = -55.0 + (i % 20) * 5.5;
    const double y0 = -80.0 + (i / 20) * 16.0;
    const auto color = static_cast<std::size_t>(i % 5);
    if (i % 5 == 4) {
      const double s = 7.0;
      d.add(design::Area{{design::geometry::corners({{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}})}},
            Style::Tatami, color);
      continue;
    }
    std::vector<geom::Pt> pts;
    for (int k = 0; k <= 10; ++k) pts.push_back({x0 + k * 0.45, y0 + 3.0 * std::sin(k * 0.8 + i)});
    d.add(design::Path{design::geometry::corners(pts), false}, Style::Run, color);
  }
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  return d;
}

struct Fixture {
  design::Design design = make_design();
  stitch::Pattern plan = stitch::plan::assemble(design, design.sewing).value();
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void BM_Check(benchmark::State& state) {
  const Fixture& f = fixture();
  lettering::FontCache fonts;
  for (auto _ : state) {
    auto warnings = stitch::diagnostics::check(f.design, f.plan, fonts);
    benchmark::DoNotOptimize(warnings.data());
  }
  state.counters["stitches"] = static_cast<double>(f.plan.stitches.size());
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

void BM_Optimize(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto proposal = stitch::optimize::optimize(f.design, f.design.sewing);
    benchmark::DoNotOptimize(proposal.order.data());
  }
}
BENCHMARK(BM_Optimize)->Unit(benchmark::kMillisecond);

void BM_TravelShowing(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto travel = stitch::plan::travel_showing(f.plan, f.design.objects.size());
    benchmark::DoNotOptimize(travel.data());
  }
}
BENCHMARK(BM_TravelShowing)->Unit(benchmark::kMillisecond);

}  // namespace
