// Candidate sewing orders of 60 and 500 made objects in four colours (fills,
// satin columns and run lines, some touching, columns lying over fills of
// other colours), with the longest time between two progress reports, in
// wall-clock time and in the thread's processor time; and of small fills
// over a large one with a traced-looking outline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "autodigitize/mod/order_fixture.hpp"
#include "autodigitize/mod/order_passes.hpp"

namespace {

using namespace autodigitize;

constexpr double PITCH = 12.0;     // mm between grid cells
constexpr double TOUCH_GAP = 0.2;  // fills of one colour this far apart touch
constexpr std::size_t COLOURS = 4;
constexpr std::size_t PER_REGION = 6;

// n objects on a square grid: three cells of a colour in a row, each a fill,
// a column or a zigzag line by its index; fills listed first, then columns,
// then lines, as the build lists its layers.
std::vector<Made> made_objects(std::size_t n) {
  order_test::Maker m;
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  enum Kind { Fill, Column, Line };
  for (const Kind pass : {Fill, Column, Line}) {
    for (std::size_t i = 0; i < n; ++i) {
      const Kind kind = i % 5 < 3 ? Fill : i % 5 == 3 ? Column : Line;
      if (kind != pass) continue;
      const double x = static_cast<double>(i % side) * PITCH, y = static_cast<double>(i / side) * PITCH;
      const std::size_t colour = (i / 3) % COLOURS, region = i / PER_REGION;
      switch (kind) {
        case Fill:
          m.fill(x, y, x + PITCH - TOUCH_GAP, y + PITCH - TOUCH_GAP, colour, region);
          break;
        case Column:
          m.bar(x - 6, x + PITCH + 6, y + PITCH / 2, 3, colour, region);
          break;
        case Line:
          m.path({{x, y + 2}, {x + 4, y + 10}, {x + 8, y + 2}, {x + 11, y + 10}}, colour, region);
          break;
      }
    }
  }
  return std::move(m.made);
}

// This thread's processor time in milliseconds: gaps measured in it leave out
// the time other processes on a busy machine take.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void run_order(benchmark::State& state, std::size_t n) {
  const std::vector<Made> made = made_objects(n);
  double longest_gap_ms = 0.0, longest_cpu_gap_ms = 0.0;
  std::size_t candidates = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Made> copy = made;
    state.ResumeTiming();
    auto last = std::chrono::steady_clock::now();
    double last_cpu = thread_cpu_ms();
    const auto gap = [&] {
      const auto now = std::chrono::steady_clock::now();
      longest_gap_ms = std::max(longest_gap_ms, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      const double cpu = thread_cpu_ms();
      longest_cpu_gap_ms = std::max(longest_cpu_gap_ms, cpu - last_cpu);
      last_cpu = cpu;
    };
    const auto got = group_by_thread(
        std::move(copy),
        [&](float) {
          gap();
          return true;
        },
        design::params::Sewing{}.trim_len);
    gap();
    candidates = got ? got->candidates.size() : 0;
  }
  state.counters["longest_gap_ms"] = longest_gap_ms;
  state.counters["longest_cpu_gap_ms"] = longest_cpu_gap_ms;
  state.counters["candidates"] = static_cast<double>(candidates);
}

void BM_GroupByThread60(benchmark::State& state) { run_order(state, 60); }
BENCHMARK(BM_GroupByThread60)->Unit(benchmark::kMillisecond);

void BM_GroupByThread500(benchmark::State& state) { run_order(state, 500); }
BENCHMARK(BM_GroupByThread500)->Unit(benchmark::kMillisecond)->Iterations(2);

// A large fill with a traced-looking outline (thousands of points) under 48
// small fills of its colour and another, apart from each other: every move
// between the small ones is sampled against the large outline.
constexpr std::size_t TRACED_POINTS = 3000;  // about 0.13 mm apart round the large fill
constexpr double LARGE_RADIUS = 60.0;        // mm
constexpr double WAVE = 2.0;                 // mm of waviness
constexpr int WAVES = 70;
constexpr std::size_t SMALL_FILLS = 48;
constexpr double SMALL_SIDE = 3.0;  // mm; small fills 9 mm apart never touch

std::vector<Made> small_fills_over_a_traced_one() {
  order_test::Maker m;
  std::vector<geom::Pt> ring;
  for (std::size_t j = 0; j < TRACED_POINTS; ++j) {
    const double a = 2.0 * M_PI * static_cast<double>(j) / TRACED_POINTS;
    const double r = LARGE_RADIUS + WAVE * std::sin(WAVES * a);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  auto large = autodigitize::new_object(m.design, design::Area{{design::geometry::corners(ring)}},
                                        design::params::Style::Tatami, 0);
  m.add(std::move(large), 0);
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(SMALL_FILLS))));
  const double step = 1.5 * PITCH / 2.0, origin = -step * static_cast<double>(side) / 2.0;
  for (std::size_t i = 0; i < SMALL_FILLS; ++i) {
    const double x = origin + static_cast<double>(i % side) * step, y = origin + static_cast<double>(i / side) * step;
    m.fill(x, y, x + SMALL_SIDE, y + SMALL_SIDE, i % 2, 1 + i);
  }
  return std::move(m.made);
}

void BM_GroupByThreadOverATracedFill(benchmark::State& state) {
  const std::vector<Made> made = small_fills_over_a_traced_one();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Made> copy = made;
    state.ResumeTiming();
    benchmark::DoNotOptimize(group_by_thread(
        std::move(copy), [](float) { return true; }, design::params::Sewing{}.trim_len));
  }
}
BENCHMARK(BM_GroupByThreadOverATracedFill)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
