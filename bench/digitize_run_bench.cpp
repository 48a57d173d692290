#include <benchmark/benchmark.h>

#include "autodigitize/bench/run.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize::bench;

// The benchmark's logo case: 1000 pixels square, sewn 90 mm wide.
constexpr double LOGO_MM = 90.0;

const imageio::Image& logo() {
  static const imageio::Image img = test_art::logo(1000, LOGO_MM);
  return img;
}

Case logo_case() {
  Case c;
  c.width_mm = LOGO_MM;
  c.drop = {{255, 255, 255}};
  return c;
}

// One digitize and sew of the logo, as the run times it; argument 0 is "old", 1 "new".
void BM_DigitizeAndSewLogo(benchmark::State& state) {
  const Pipeline p = state.range(0) == 0 ? Pipeline::Old : Pipeline::New;
  const Case c = logo_case();
  for (auto _ : state) {
    auto d = digitize(p, c, logo(), [](float) { return true; });
    if (d) benchmark::DoNotOptimize(sew(*d));
  }
}
BENCHMARK(BM_DigitizeAndSewLogo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// How long a pipeline takes to stop once asked (above a third done, or after
// 0.2 s), the time reported per iteration.
void BM_CancelLatencyLogo(benchmark::State& state) {
  const Pipeline p = state.range(0) == 0 ? Pipeline::Old : Pipeline::New;
  const Case c = logo_case();
  const RunOnce once = [&](const Progress& progress) { return digitize(p, c, logo(), progress); };
  for (auto _ : state) state.SetIterationTime(cancel_latency(once, 0.0));
}
// A fixed count: a pipeline that stops at once reports no time, and the
// library would otherwise keep iterating to fill its minimum time.
BENCHMARK(BM_CancelLatencyLogo)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
