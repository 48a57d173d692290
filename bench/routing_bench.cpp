// Plan assembly with hidden travel on designs where routes are found and where
// they are refused: cold (a fresh thread, empty memo tables) and again after a
// one-object edit on the thread that assembled the design before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "stitch/branch.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace {

using design::params::Style;
using geom::Pt;

constexpr double kRowSpacing = 0.4;  // dense enough to hide travel
constexpr double kStitchLen = 3.5;

// Tatami-like rows across a box, left to right then back, bottom to top.
std::vector<Pt> rows_in(const geom::BBox& b) {
  std::vector<Pt> pts;
  bool forward = true;
  for (double y = b.min_y + kRowSpacing / 2; y < b.max_y; y += kRowSpacing, forward = !forward) {
    const double w = b.max_x - b.min_x;
    const int n = std::max(1, static_cast<int>(w / kStitchLen));
    for (int i = 0; i <= n; ++i) {
      const double t = static_cast<double>(forward ? i : n - i) / n;
      pts.push_back({b.min_x + w * t, y});
    }
  }
  return pts;
}

void add_fill(design::Design& d, const geom::BBox& b, std::size_t color) {
  const std::vector<Pt> ring{{b.min_x, b.min_y}, {b.max_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.max_y}};
  design::Area area;
  area.rings.push_back(design::geometry::corners(ring));
  d.add(area, Style::Tatami, color);
  auto& o = d.objects.back();  // not find(): a linear search per object makes large designs slow to build
  o.params.spacing = kRowSpacing;
  stitch::Block blk;
  blk.points = rows_in(b);
  o.blocks = std::make_shared<const design::BlockList>(design::BlockList{blk});
}

void add_run(design::Design& d, Pt a, Pt b, std::size_t color) {
  d.add(design::Path{design::geometry::corners({a, b}), false}, Style::Run, color);
  auto& o = d.objects.back();
  stitch::Block blk;
  blk.points = {a, b};
  o.blocks = std::make_shared<const design::BlockList>(design::BlockList{blk});
}

// Square fills of one colour on a grid; a pitch below the side makes them overlap.
design::Design fill_grid(int count, int per_row, double side, double pitch) {
  design::Design d;
  for (int i = 0; i < count; ++i) {
    const double x = -90.0 + (i % per_row) * pitch, y = -90.0 + (i / per_row) * pitch;
    add_fill(d, {x, y, x + side, y + side}, 0);
  }
  return d;
}

// Runs needing trims (scattered over the fills, sewn first), then the fills.
design::Design runs_among_fills(int count) {
  design::Design d;
  for (int i = 0; i < count; ++i) {
    const double x = -90.0 + (i * 37 % 20) * 9.0, y = -90.0 + (i * 11 % 20) * 9.0;
    add_run(d, {x, y}, {x + 3.0, y + 1.0}, 0);
  }
  const design::Design fills = fill_grid(count, 20, 9.0, 9.0);
  for (const auto& o : fills.objects) d.objects.push_back(o);
  return d;
}

// One object moved by half a millimetre: a new shape and new blocks.
design::Design edited(const design::Design& d) {
  design::Design e = d;
  auto& o = e.objects[e.objects.size() / 2];
  auto blocks = *o.blocks;  // moving the shape drops the caches
  o.translate({0.5, 0.0});
  for (auto& b : blocks) {
    for (auto& p : b.points) p.x += 0.5;
  }
  o.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  return e;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Full assembly on a fresh thread: every memo table starts empty.
void run_cold(benchmark::State& state, const design::Design& d) {
  std::size_t stitches = 0;
  std::size_t memo_bytes = 0;  // held by this thread's memo tables after the assembly
  for (auto _ : state) {
    double secs = 0;
    stitch::branch::forget_common_memos();
    std::thread([&] {
      const auto t0 = Clock::now();
      const auto plan = stitch::plan::assemble(d, d.sewing).value();
      secs = seconds_since(t0);
      stitches = plan.stitches.size();
      memo_bytes = stitch::branch::memo_stats().bytes;
    }).join();
    state.SetIterationTime(secs);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
  state.counters["memo_kb"] = static_cast<double>(memo_bytes) / 1024.0;
}

// The design assembled once, one object edited, then assembled again (timed).
void run_after_edit(benchmark::State& state, const design::Design& d) {
  const design::Design e = edited(d);
  std::uint64_t searches = 0, cold_searches = 0;
  std::size_t memo_bytes = 0;  // held by the memo tables after the second assembly
  for (auto _ : state) {
    double secs = 0;
    stitch::branch::forget_common_memos();
    std::thread([&] {
      benchmark::DoNotOptimize(stitch::plan::assemble(d, d.sewing).value().stitches.data());
      cold_searches = stitch::branch::memo_stats().searches;
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(stitch::plan::assemble(e, e.sewing).value().stitches.data());
      secs = seconds_since(t0);
      searches = stitch::branch::memo_stats().searches - cold_searches;
      memo_bytes = stitch::branch::memo_stats().bytes;
    }).join();
    state.SetIterationTime(secs);
  }
  state.counters["searches"] = static_cast<double>(searches);
  state.counters["cold_searches"] = static_cast<double>(cold_searches);
  state.counters["memo_kb"] = static_cast<double>(memo_bytes) / 1024.0;
}

// 50 overlapping fills: travel between them is routed under the fills still to come.
const design::Design& touching_fills() {
  static const design::Design d = fill_grid(50, 10, 10.0, 9.8);
  return d;
}
// 200 fills 4 mm apart: every route is refused and the thread is trimmed.
const design::Design& scattered_fills() {
  static const design::Design d = fill_grid(200, 20, 4.0, 8.0);
  return d;
}

void BM_RouteTouchingFills(benchmark::State& s) { run_cold(s, touching_fills()); }
void BM_RouteTouchingFillsEditedCold(benchmark::State& s) { run_cold(s, edited(touching_fills())); }
void BM_RouteTouchingFillsAfterEdit(benchmark::State& s) { run_after_edit(s, touching_fills()); }
void BM_RouteScattered(benchmark::State& s) { run_cold(s, scattered_fills()); }
void BM_RouteScatteredAfterEdit(benchmark::State& s) { run_after_edit(s, scattered_fills()); }
// The same designs with hidden travel off: the floor the routing adds to.
design::Design without_hidden(design::Design d) {
  d.sewing.hidden_travel = false;
  return d;
}
void BM_RouteTouchingFillsHiddenOff(benchmark::State& s) { run_cold(s, without_hidden(touching_fills())); }
void BM_RouteScatteredHiddenOff(benchmark::State& s) { run_cold(s, without_hidden(scattered_fills())); }
BENCHMARK(BM_RouteTouchingFillsHiddenOff)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RouteScatteredHiddenOff)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RouteTouchingFills)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RouteTouchingFillsEditedCold)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RouteTouchingFillsAfterEdit)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RouteScattered)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RouteScatteredAfterEdit)->Unit(benchmark::kMillisecond)->UseManualTime();

// Planner scaling: N runs needing trims sewn before N fills.
void BM_PlanRunsAmongFills(benchmark::State& s) {
  const design::Design d = runs_among_fills(static_cast<int>(s.range(0)));
  run_cold(s, d);
}
BENCHMARK(BM_PlanRunsAmongFills)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->UseManualTime();

// Planner scaling: N small touching squares in one colour, their boxes chained
// across the design; each square's rows end far from where the next begins.
void BM_PlanChainedSquares(benchmark::State& s) {
  const int n = static_cast<int>(s.range(0));
  const design::Design d = fill_grid(n, static_cast<int>(std::sqrt(n)), 3.0, 3.0);
  run_cold(s, d);
}
BENCHMARK(BM_PlanChainedSquares)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);

// Planner scaling: 100,000 small fills 3 mm apart.
void BM_PlanManySmallObjects(benchmark::State& s) {
  static const design::Design d = fill_grid(100'000, 316, 1.0, 4.0);
  run_cold(s, d);
}
BENCHMARK(BM_PlanManySmallObjects)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Planner scaling: one lettering object of N capital Ws, their letters
// touching along the word (stitches generated once, outside the timing).
void BM_PlanLongWord(benchmark::State& s) {
  design::Design d;
  d.hoop.width = d.hoop.height = 1000.0;
  design::Lettering l;
  l.text = std::string(static_cast<std::size_t>(s.range(0)), 'W');
  l.height = 10.0;
  d.add(design::Text{l}, Style::Tatami, 0);
  lettering::FontCache fonts;
  (void)stitch::ensure_cache(d, fonts);
  run_cold(s, d);
}
BENCHMARK(BM_PlanLongWord)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Planner scaling: one area of N small squares in a row, 0.8 mm apart: every
// move to the next square is routed inside the object.
void BM_PlanRowOfRings(benchmark::State& s) {
  constexpr double kSide = 2.6, kPitch = 3.4;
  design::Design d;
  d.hoop.width = d.hoop.height = 10'000.0;
  design::Area area;
  design::BlockList blocks;
  for (int i = 0; i < s.range(0); ++i) {
    const double x = i * kPitch;
    area.rings.push_back(design::geometry::corners({{x, 0}, {x + kSide, 0}, {x + kSide, kSide}, {x, kSide}}));
    blocks.push_back({.points = {{x + 0.2, 0.2}, {x + 0.3, kSide - 0.2}}, .stage = stitch::Stage::Underlay});
  }
  d.add(area, Style::Tatami, 0);
  d.objects.back().blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  run_cold(s, d);
}
BENCHMARK(BM_PlanRowOfRings)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
