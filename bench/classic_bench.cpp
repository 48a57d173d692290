/*
 * Times the classic digitizer on the logo, then two ways of judging its result: the general
 * measurement and the colour error against the artwork. The logo and its sewn result are built
 * once and shared, so the judging benchmarks do not pay for digitizing in their timed loops.
 */
#include <benchmark/benchmark.h>

#include "autodigitize/bench/bench.hpp"
#include "autodigitize/classic/classic.hpp"
#include "document/pipeline.hpp"
#include "lettering/lettering.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;

// The four-colour logo, 1000 pixels square, sewn 90 mm wide.
constexpr double LOGO_MM = 90.0;

const imageio::Image& logo() {
  static const imageio::Image img = test_art::logo(1000, LOGO_MM);
  return img;
}

classic::ClassicOpts logo_opts() {
  classic::ClassicOpts o;
  // 1,000 pixels over 90 mm gives about 11 pixels per mm.
  o.width_mm = LOGO_MM;
  return o;
}

// The classic result of the logo with its plan, and the logo's derived truth.
struct Sewn {
  design::Design design;
  stitch::Pattern plan;
  bench::Truth truth;
};

// The order matters: the plan is made from the design that digitizing has just filled. The truth
// needs only the artwork and its width.
const Sewn& sewn() {
  static const Sewn s = [] {
    Sewn out;
    (void)classic::auto_digitize_with(logo(), logo_opts(), out.design, nullptr);
    lettering::FontCache fonts;
    out.plan = document::plan(out.design, fonts).value();
    bench::Case c;
    c.width_mm = LOGO_MM;
    out.truth = bench::load_truth(c, logo()).value();
    return out;
  }();
  return s;
}

void BM_ClassicLogo1000(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh design each time, since the digitizer writes its result into it.
    design::Design d;
    auto r = classic::auto_digitize_with(logo(), logo_opts(), d, nullptr);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ClassicLogo1000)->Unit(benchmark::kMillisecond);

void BM_MeasureClassicLogo(benchmark::State& state) {
  const Sewn& s = sewn();
  for (auto _ : state) {
    auto m = bench::measure(&s.truth, &s.design, s.plan, {});
    benchmark::DoNotOptimize(m);
  }
  state.counters["stitches"] = double(s.plan.stitches.size());
}
BENCHMARK(BM_MeasureClassicLogo)->Unit(benchmark::kMillisecond);

void BM_ArtColourErrorClassicLogo(benchmark::State& state) {
  const Sewn& s = sewn();
  for (auto _ : state) {
    // Uses the width the logo was digitized at, so that artwork and plan share one scale.
    auto e = bench::art_colour_error(logo(), s.plan, &s.truth, LOGO_MM, 0.0, 0.0);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ArtColourErrorClassicLogo)->Unit(benchmark::kMillisecond);

}  // namespace
