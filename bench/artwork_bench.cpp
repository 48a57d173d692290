// Digitizing real artwork as the command does it: a detailed clip-art animal
// at 1,000 and 300 pixels, a line drawing and a photograph, each with the
// preset a user would try first. The artwork is read from the folder named by
// VELMORA_BENCH_ARTWORK (a case whose file is missing is skipped), rendered
// beforehand from Debian's openclipart-svg, e.g.
//   rsvg-convert -w 1000 -h 1000 -a animals/bison_leif_lodahl_01.svg -o bison-1000.png
//   rsvg-convert -w 300 -h 300 -a animals/bison_leif_lodahl_01.svg -o bison-300.png
//   rsvg-convert -w 1000 -a animals/crawfish1_bw_ganson.svg -o crawfish-1000.png
//   rsvg-convert -w 1000 -b white food/breads_and_carbs/hash_browns_bw.svg -o hash-browns-1000.png
// (dense clip art: hundreds of small fills of one thread over a large one),
// photo-512.png any 512 × 512 photograph, and noise-2000.png 2,000 × 2,000
// pixels each of a random colour, a crowded worst case for the work cap
// (within a minute). Time it on two cores
// (taskset -c 0,1). Counters: the process's processor time per run and the
// longest wall-clock gap between two progress reports (how long a cancel
// can wait).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "autodigitize/mod/build.hpp"
#include "cpu_time.hpp"
#include "imageio/imageio.hpp"

namespace {

using namespace autodigitize;

struct ArtCase {
  const char* file;
  Preset preset;
};

// Cases by benchmark argument.
constexpr ArtCase CASES[] = {
    {"bison-1000.png", Preset::Logo},   {"bison-300.png", Preset::Logo},  {"crawfish-1000.png", Preset::Logo},
    {"photo-512.png", Preset::Logo},    {"photo-512.png", Preset::Photo}, {"noise-2000.png", Preset::Logo},
    {"hash-browns-1000.png", Preset::Logo}, {"hash-browns-1000.png", Preset::LineArt},
};

std::optional<imageio::Image> artwork(const char* file) {
  const char* dir = std::getenv("VELMORA_BENCH_ARTWORK");
  if (!dir) return std::nullopt;
  auto img = imageio::load(std::filesystem::path(dir) / file);
  if (!img) return std::nullopt;
  return std::move(*img);
}

void BM_DigitizeArtwork(benchmark::State& state) {
  const ArtCase& c = CASES[static_cast<std::size_t>(state.range(0))];
  const auto img = artwork(c.file);
  if (!img) {
    state.SkipWithError((std::string(c.file) + " not found under VELMORA_BENCH_ARTWORK").c_str());
    return;
  }
  const char* preset = c.preset == Preset::Photo ? " photo" : c.preset == Preset::LineArt ? " line art" : " logo";
  state.SetLabel(std::string(c.file) + preset);
  const AutoOpts opts = AutoOpts::for_preset(c.preset);
  double cpu_ms = 0.0, longest_gap_ms = 0.0;
  for (auto _ : state) {
    const double cpu_from = benchdata::cpu_ms();
    auto last = std::chrono::steady_clock::now();
    const auto gap = [&] {
      const auto now = std::chrono::steady_clock::now();
      longest_gap_ms = std::max(longest_gap_ms, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    };
    design::Design design;
    design.threads.clear();
    auto result = digitize(*img, opts, nullptr, design, [&](float) {
      gap();
      return true;
    });
    gap();
    cpu_ms += benchdata::cpu_ms() - cpu_from;
    benchmark::DoNotOptimize(result);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
  state.counters["longest_gap_ms"] = longest_gap_ms;
}
BENCHMARK(BM_DigitizeArtwork)
    ->DenseRange(0, static_cast<int>(std::size(CASES)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
