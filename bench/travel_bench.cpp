// The visible-travel measure over the plan of the drawn four-colour logo
// digitized end to end: the trim fixes of every candidate sewing order and
// every angle trial ask it again.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "autodigitize/mod/build.hpp"
#include "document/pipeline.hpp"
#include "lettering/lettering.hpp"
#include "stitch/travel.hpp"
#include "support/artwork.hpp"

namespace {

const stitch::Pattern* logo_plan() {
  static const auto plan = []() -> std::optional<stitch::Pattern> {
    const imageio::Image logo = test_art::logo(1000, 90.0);
    design::Design d;
    d.threads.clear();
    if (!autodigitize::digitize(logo, autodigitize::AutoOpts::for_preset(autodigitize::Preset::Logo), nullptr, d,
                                [](float) { return true; })) {
      return std::nullopt;
    }
    lettering::FontCache fonts;
    auto p = document::plan(d, fonts);
    if (!p) return std::nullopt;
    return std::move(*p);
  }();
  return plan ? &*plan : nullptr;
}

void BM_TravelShownOfTheLogoPlan(benchmark::State& state) {
  const stitch::Pattern* plan = logo_plan();
  if (!plan) {
    state.SkipWithError("the logo did not digitize");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(stitch::plan::travel_shown(*plan, 1));
  state.counters["stitches"] = static_cast<double>(plan->stitches.size());
  state.counters["travel_entries"] = static_cast<double>(std::count_if(
      plan->meta.begin(), plan->meta.end(), [](const stitch::Meta& m) { return m.stage == stitch::Stage::Travel; }));
}
BENCHMARK(BM_TravelShownOfTheLogoPlan)->Unit(benchmark::kMicrosecond);

}  // namespace
