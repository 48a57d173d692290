// The re-plans the editor runs after every edit: the sample designs re-planned
// whole and after a one-object edit, 200 characters of satin lettering on one
// line and on five touching lines, and one edit in designs of 1,000 and 10,000
// objects. Figures are per plan on one core; "cold" plans run on a fresh thread
// whose routing memo tables start empty, as when a document is opened.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "cpu_time.hpp"
#include "design/design.hpp"
#include "fixtures/samples.hpp"
#include "lettering/lettering.hpp"
#include "polyops/polyops.hpp"
#include "stitch/branch.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using design::params::Style;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Generation of every object that needs it, then assembly: one re-plan.
void replan(design::Design& d, lettering::FontCache& fonts) {
  stitch::ensure_cache(d, fonts);
  benchmark::DoNotOptimize(stitch::plan::assemble(d, d.sewing).value().stitches.data());
}

// The window's re-plan: the assembly re-sews from what the one before kept.
void replan(design::Design& d, lettering::FontCache& fonts, stitch::plan::Memory& memory) {
  stitch::ensure_cache(d, fonts);
  benchmark::DoNotOptimize(stitch::plan::assemble(d, d.sewing, memory).value().stitches.data());
}

// Warm fonts: one font cache shared by every benchmark of this file.
lettering::FontCache& fonts() {
  static lettering::FontCache f;
  return f;
}

design::Design sample(std::size_t i) {
  auto d = fixtures::build(fixtures::SAMPLE_NAMES[i], fonts());
  return d.value();
}

// Every object regenerated and the plan assembled; with `cold` on a fresh thread.
void full_replan(benchmark::State& state, bool cold) {
  const auto index = static_cast<std::size_t>(state.range(0));
  design::Design base = sample(index);
  replan(base, fonts());  // warms the font cache (and this thread's memo tables)
  state.SetLabel(std::string(fixtures::SAMPLE_NAMES[index]));
  for (auto _ : state) {
    design::Design d = base;
    d.invalidate_all();
    double secs = 0;
    const auto run = [&] {
      const auto t0 = Clock::now();
      replan(d, fonts());
      secs = seconds_since(t0);
    };
    if (cold) {
      stitch::branch::forget_common_memos();
      std::thread(run).join();
    } else {
      run();
    }
    state.SetIterationTime(secs);
  }
}
void BM_SampleReplanCold(benchmark::State& s) { full_replan(s, true); }
void BM_SampleReplanWarm(benchmark::State& s) { full_replan(s, false); }
BENCHMARK(BM_SampleReplanCold)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SampleReplanWarm)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseManualTime();

// Median and worst of a list of times, in milliseconds, as counters named
// `{prefix}median_ms` and `{prefix}worst_ms`.
void report(benchmark::State& state, const std::string& prefix, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters[prefix + "median_ms"] = ms[ms.size() / 2];
  state.counters[prefix + "worst_ms"] = ms.back();
}

// What one edit cost: wall time, the processor time of the thread that made
// it (which time spent waiting for the processor on a busy machine does not
// add to), and that of every thread of the process (the edit's helper
// threads, if it starts any; nothing else runs meanwhile).
struct EditCost {
  double wall_ms = 0, thread_cpu_ms = 0, all_cpu_ms = 0;

  template <class F>
  static EditCost of(F&& edit) {
    const double cpu0 = benchdata::cpu_ms(), thread0 = benchdata::thread_cpu_ms();
    const auto t0 = Clock::now();
    edit();
    const double wall = seconds_since(t0) * 1e3;
    return {wall, benchdata::thread_cpu_ms() - thread0, benchdata::cpu_ms() - cpu0};
  }
};

// `costs` holds rounds of `per_round` edits, the same edits in each round.
// Besides the plain counters, `cpu_worst_best_ms`: the worst over the edits
// of each edit's least thread time over the rounds. An interrupt or a page
// reclaim charged to the thread in one round does not make it the worst; an
// edit slow in every round does.
void report(benchmark::State& state, const std::vector<EditCost>& costs, std::size_t per_round) {
  const auto column = [&](double EditCost::* field) {
    std::vector<double> ms;
    for (const EditCost& c : costs) ms.push_back(c.*field);
    return ms;
  };
  report(state, "", column(&EditCost::wall_ms));
  report(state, "cpu_", column(&EditCost::thread_cpu_ms));
  report(state, "all_threads_cpu_", column(&EditCost::all_cpu_ms));
  if (per_round == 0 || costs.size() < per_round) return;
  std::vector<double> best(per_round, std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i < costs.size(); ++i) best[i % per_round] = std::min(best[i % per_round], costs[i].thread_cpu_ms);
  state.counters["cpu_worst_best_ms"] = *std::max_element(best.begin(), best.end());
}

// Each object in turn moved by a little more than the time before (so no route
// of an earlier round is remembered), then the design re-planned from what the
// assembly of the design before the edit kept: the edit the window makes when
// an object is dragged. Iteration time: the mean edit. Counters: median and
// worst edit in wall time, in the editing thread's processor time (`cpu_`)
// and in that of all threads (`all_threads_cpu_`), and the worst edit's least
// thread time over the rounds (`cpu_worst_best_ms`).
void edit_each_object(benchmark::State& state, const design::Design& planned, std::size_t stride) {
  stitch::plan::Memory kept;
  {
    design::Design d = planned;
    replan(d, fonts(), kept);
  }
  std::vector<EditCost> all;
  double nudge = 0.5;
  for (auto _ : state) {
    double total = 0;
    std::size_t edits = 0;
    for (std::size_t j = 0; j < planned.objects.size(); j += stride) {
      design::Design d = planned;  // shares every object's cached blocks
      nudge += 0.001;
      d.objects[j].translate({nudge, 0.0});
      stitch::plan::Memory memory = kept;
      all.push_back(EditCost::of([&] { replan(d, fonts(), memory); }));
      total += all.back().wall_ms / 1e3;
      ++edits;
    }
    state.SetIterationTime(edits ? total / static_cast<double>(edits) : 0.0);
  }
  report(state, all, (planned.objects.size() + stride - 1) / stride);
}

void BM_SampleEdit(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  design::Design d = sample(index);
  replan(d, fonts());
  state.SetLabel(std::string(fixtures::SAMPLE_NAMES[index]));
  edit_each_object(state, d, 1);
}
BENCHMARK(BM_SampleEdit)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// ---- 200 characters of satin-filled lettering.

// On one line, or on five 8 mm lines where letters of neighbouring lines touch.
design::Design lettering_design(bool five_lines) {
  design::Design d;
  design::Lettering l;
  const std::string line = "The quick brown fox jumps over the lazy dog 0123";
  for (int i = 0; i < 5; ++i) {
    l.text += line.substr(0, 40);
    if (i < 4) l.text += five_lines ? "\n" : " ";
  }
  l.text.resize(five_lines ? 204 : 200);
  l.height = 8.0;
  d.add(design::Text{l}, Style::SatinFill, 0);
  return d;
}

void BM_Lettering200Generate(benchmark::State& state) {
  const design::Design d = lettering_design(state.range(0) != 0);
  state.SetLabel(state.range(0) ? "five lines" : "one line");
  for (auto _ : state) benchmark::DoNotOptimize(stitch::generate(d.objects[0], fonts()));
}
BENCHMARK(BM_Lettering200Generate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same on a new thread each time: no shape work remembered from before.
void BM_Lettering200GenerateCold(benchmark::State& state) {
  const design::Design d = lettering_design(state.range(0) != 0);
  state.SetLabel(state.range(0) ? "five lines" : "one line");
  for (auto _ : state) {
    stitch::branch::forget_common_memos();
    std::thread([&] { benchmark::DoNotOptimize(stitch::generate(d.objects[0], fonts())); }).join();
  }
}
BENCHMARK(BM_Lettering200GenerateCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same text dragged in the window: each frame moves it by a new whole
// number of polygon-grid steps (as the window's drags do) and makes it again.
void BM_Lettering200GenerateDragged(benchmark::State& state) {
  design::Design d = lettering_design(state.range(0) != 0);
  state.SetLabel(state.range(0) ? "five lines" : "one line");
  benchmark::DoNotOptimize(stitch::generate(d.objects[0], fonts()));
  double step = 0.0;
  for (auto _ : state) {
    step += 0.017312345;
    d.objects[0].translate(polyops::on_grid(geom::Pt{step, step / 3.0}));
    benchmark::DoNotOptimize(stitch::generate(d.objects[0], fonts()));
  }
}
BENCHMARK(BM_Lettering200GenerateDragged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Assembly alone: cold on a fresh thread, or warm after an assembly of the same design.
void lettering_assemble(benchmark::State& state, bool cold) {
  design::Design d = lettering_design(state.range(0) != 0);
  stitch::ensure_cache(d, fonts());
  state.SetLabel(state.range(0) ? "five lines" : "one line");
  for (auto _ : state) {
    double secs = 0;
    if (cold) stitch::branch::forget_common_memos();
    std::thread([&] {
      if (!cold) benchmark::DoNotOptimize(stitch::plan::assemble(d, d.sewing).value().stitches.data());
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(stitch::plan::assemble(d, d.sewing).value().stitches.data());
      secs = seconds_since(t0);
    }).join();
    state.SetIterationTime(secs);
  }
}
void BM_Lettering200AssembleCold(benchmark::State& s) { lettering_assemble(s, true); }
void BM_Lettering200AssembleWarm(benchmark::State& s) { lettering_assemble(s, false); }
BENCHMARK(BM_Lettering200AssembleCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Lettering200AssembleWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- Many letters in one lettering object: the moves between its letters.

// N capital W in one satin-filled lettering object, each letter a part whose
// travel to the next runs under that letter's sections still to come.
void BM_LetteringManyLettersAssemble(benchmark::State& state) {
  design::Design d;
  design::Lettering l;
  l.text.assign(static_cast<std::size_t>(state.range(0)), 'W');
  l.height = 8.0;
  d.add(design::Text{l}, Style::SatinFill, 0);
  stitch::ensure_cache(d, fonts());
  for (auto _ : state) {
    double secs = 0;
    stitch::branch::forget_common_memos();
    std::thread([&] {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(stitch::plan::assemble(d, d.sewing).value().stitches.data());
      secs = seconds_since(t0);
    }).join();
    state.SetIterationTime(secs);
  }
}
BENCHMARK(BM_LetteringManyLettersAssemble)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1);

// N small lettering objects on a grid whose boxes touch: travel between words
// is routed under the words still to come.
void BM_ManySmallLetteringObjectsAssemble(benchmark::State& state) {
  design::Design d;
  const int n = static_cast<int>(state.range(0));
  const int per_row = 32;
  for (int i = 0; i < n; ++i) {
    design::Lettering l;
    l.text = "Ab";
    l.height = 5.0;
    d.add(design::Text{l}, Style::SatinFill, 0);
    d.objects.back().translate({-90.0 + (i % per_row) * 6.0, -90.0 + (i / per_row) * 6.0});
  }
  stitch::ensure_cache(d, fonts());
  for (auto _ : state) {
    double secs = 0;
    stitch::branch::forget_common_memos();
    std::thread([&] {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(stitch::plan::assemble(d, d.sewing).value().stitches.data());
      secs = seconds_since(t0);
    }).join();
    state.SetIterationTime(secs);
  }
}
BENCHMARK(BM_ManySmallLetteringObjectsAssemble)->Arg(60)->Arg(120)->Arg(250)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1);

// ---- One edit in a large design.

// N objects over a 300 mm square: small tatami squares, running-stitch lines
// and satin columns in three threads, neighbours close enough to route between.
design::Design many_objects(std::size_t n) {
  design::Design d;
  d.hoop.width = d.hoop.height = 400.0;
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  const double pitch = 300.0 / static_cast<double>(side);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = -150.0 + static_cast<double>(i % side) * pitch;
    const double y = -150.0 + static_cast<double>(i / side) * pitch;
    const double s = pitch * 0.8;
    const std::size_t color = (i / 97) % 3;
    switch (i % 3) {
      case 0: {
        design::Area a;
        a.rings.push_back(design::geometry::corners({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}));
        d.add(a, Style::Tatami, color);
        break;
      }
      case 1:
        d.add(design::Path{design::geometry::corners({{x, y}, {x + s, y + s * 0.5}, {x, y + s}}), false}, Style::Run,
              color);
        break;
      default:
        d.add(design::Path{design::geometry::corners({{x, y + s * 0.5}, {x + s, y + s * 0.5}}), false}, Style::Satin,
              color);
        break;
    }
  }
  return d;
}

void BM_EditLargeDesign(benchmark::State& state) {
  design::Design d = many_objects(static_cast<std::size_t>(state.range(0)));
  replan(d, fonts());
  // About 30 edits spread over the design.
  edit_each_object(state, d, std::max<std::size_t>(d.objects.size() / 30, 1));
}
BENCHMARK(BM_EditLargeDesign)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
