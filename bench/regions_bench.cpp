// Objects from the regions of an analysis: satins of a band and of a T on one
// core, the fill of a disc with its angle search and every object of the
// four-colour logo on two trial threads, and how soon a cancelled angle search returns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/made.hpp"
#include "autodigitize/mod/regions.hpp"
#include "autodigitize/mod/trial_pool.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;

// The largest working scale, pixels per millimetre.
constexpr double S = 12.0;
// The two cores the build's budget is measured on.
constexpr std::size_t TRIAL_THREADS = 2;

raster::Mask draw(double w_mm, double h_mm, bool (*inside)(double, double)) {
  auto m = raster::Mask::sized(static_cast<std::size_t>(w_mm * S), static_cast<std::size_t>(h_mm * S));
  for (std::size_t y = 0; y < m.h; ++y)
    for (std::size_t x = 0; x < m.w; ++x) m.set(x, y, inside((double(x) + 0.5) / S, (double(y) + 0.5) / S));
  return m;
}

void run_satins(benchmark::State& state, const raster::Mask& m) {
  SatinJob job;
  job.frame = {{0, 0}, 1.0 / S};
  job.s = S;
  for (auto _ : state) {
    design::Design d;
    std::vector<Made> made;
    satins(m, nullptr, job, d, made);
    benchmark::DoNotOptimize(made);
  }
}

// Crops of the build reach u_px + 2 pixels (0.5 mm at this scale) beyond their region.
void BM_SatinsBand60x3(benchmark::State& state) {
  static const auto m = draw(61, 4, [](double x, double y) { return x > 0.5 && x < 60.5 && y > 0.5 && y < 3.5; });
  run_satins(state, m);
}
BENCHMARK(BM_SatinsBand60x3)->Unit(benchmark::kMillisecond);

void BM_SatinsT(benchmark::State& state) {
  static const auto m = draw(41, 25, [](double x, double y) {
    return (x > 0.5 && x < 40.5 && y > 0.5 && y < 3.5) || (x > 19 && x < 22 && y > 0.5 && y < 24.5);
  });
  run_satins(state, m);
}
BENCHMARK(BM_SatinsT)->Unit(benchmark::kMillisecond);

// One fill region: a disc 40 mm across in a working grid of its own.
struct DiscScene {
  Analysis a;
  AutoOpts opts = AutoOpts::for_preset(Preset::Logo);
  raster::Ids owners;
  DiscScene() {
    const auto m = draw(44, 44, [](double x, double y) { return std::hypot(x - 22, y - 22) < 20; });
    a.labels = raster::Labels::sized(m.w, m.h, raster::NO_LABEL);
    a.mm_per_px = 1.0 / S;
    a.px_per_mm = S;
    owners = raster::Ids::sized(m.w, m.h, raster::NO_COMPONENT);
    Region r;
    for (std::size_t k = 0; k < m.data.size(); ++k)
      if (m.data[k]) {
        r.pixels.push_back(static_cast<std::uint32_t>(k));
        a.labels.data[k] = 0;
        owners.data[k] = 0;
      }
    r.area = double(r.pixels.size()) / (S * S);
    a.regions.push_back(r);
    a.threads.push_back(design::Thread{"Gold", {232, 178, 40}, "G", "", 0});
  }
};

void BM_FillPathDisc40(benchmark::State& state) {
  static const DiscScene sc;
  static TrialPool pool(TRIAL_THREADS);
  const RunConstants k = run_constants(sc.opts, sc.a);
  const BuildScene scene{sc.a, sc.opts, k, sc.owners, &pool};
  for (auto _ : state) {
    design::Design d;
    std::vector<Made> made;
    const auto entry = region_entry(scene, 0, 1, 0, 0, {});
    benchmark::DoNotOptimize(fill_path(scene, entry, d, made, [](float) { return true; }));
  }
}
BENCHMARK(BM_FillPathDisc40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogoAllObjects(benchmark::State& state) {
  static const AutoOpts o = AutoOpts::for_preset(Preset::Logo);
  static const Analysis a = *analyze(test_art::logo(1000, 90.0), o, nullptr, [](float) { return true; });
  static TrialPool pool(TRIAL_THREADS);
  for (auto _ : state) {
    auto r = test_made::make_all(a, o, [](float) { return true; }, &pool);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LogoAllObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a cancel asked for while the trials of a large fill run to the return of the angle search.
void BM_SewsBestCancel(benchmark::State& state) {
  constexpr auto ASKED_AFTER = std::chrono::milliseconds(10);
  static TrialPool pool(TRIAL_THREADS);
  design::Design d;
  const auto fill = new_object(d, design::Shape(design::Area{{design::geometry::corners(
                                   {{0, 0}, {120, 0}, {120, 120}, {0, 120}})}}),
                               design::params::Style::Tatami, 0);
  for (auto _ : state) {
    auto o = fill;
    std::atomic<bool> cancel{false};
    std::chrono::steady_clock::time_point asked;
    std::thread user([&] {
      std::this_thread::sleep_for(ASKED_AFTER);
      asked = std::chrono::steady_clock::now();
      cancel = true;
    });
    const bool done = sews_best(o, d, [&](float) { return !cancel; }, 0.5f, pool);
    const auto back = std::chrono::steady_clock::now();
    user.join();
    benchmark::DoNotOptimize(done);
    state.SetIterationTime(std::max(std::chrono::duration<double>(back - asked).count(), 0.0));
  }
}
BENCHMARK(BM_SewsBestCancel)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
