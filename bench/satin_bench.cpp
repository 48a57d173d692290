// Generation of 200 satin columns of 60 mm with their underlay: the work of
// regenerating one column while it is dragged in the editor.
#include <benchmark/benchmark.h>

#include <cmath>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"

namespace {

using design::params::Style;

// Curved columns 60 mm long and 4 mm wide (edge and zigzag underlay), half of
// them drawn as two rails with a rung every 10 mm, half as satin lines.
design::Design make_columns() {
  design::Design d;
  for (int i = 0; i < 200; ++i) {
    const double y0 = -90.0 + (i % 50) * 3.6;
    std::vector<geom::Pt> centre;
    for (int k = 0; k <= 12; ++k) centre.push_back({-30.0 + k * 5.0, y0 + 1.5 * std::sin(k * 0.5 + i)});
    auto params = design::params::Params::for_style(Style::Satin);
    params.width = 4.0;
    params.apply_style_defaults(Style::Satin);
    if (i % 2 == 0) {
      d.add_with(design::Path{design::geometry::corners(centre), false}, Style::Satin, params, 0);
      continue;
    }
    std::vector<geom::Pt> left, right;
    std::vector<design::Rung> rungs;
    for (std::size_t k = 0; k < centre.size(); ++k) {
      left.push_back(centre[k] + geom::Pt{0, -2.0});
      right.push_back(centre[k] + geom::Pt{0, 2.0});
      if (k % 2 == 1) rungs.push_back({left.back(), right.back()});
    }
    d.add_with(design::Column{design::geometry::corners(left), design::geometry::corners(right), rungs},
               Style::Satin, params, 1);
  }
  return d;
}

void BM_SatinColumns(benchmark::State& state) {
  const design::Design base = make_columns();
  lettering::FontCache fonts;
  std::size_t blocks = 0;
  for (auto _ : state) {
    for (const auto& o : base.objects) {
      auto [b, outline] = stitch::generate(o, fonts);
      blocks += b.size();
      benchmark::DoNotOptimize(b.data());
    }
  }
  const auto columns = static_cast<double>(state.iterations()) * static_cast<double>(base.objects.size());
  state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
  state.counters["us/column"] = benchmark::Counter(columns, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SatinColumns)->Unit(benchmark::kMillisecond);

}  // namespace
