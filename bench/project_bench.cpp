// Saving and loading design documents of 2,000 and 10,000 objects.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "design/project/project.hpp"

namespace {

// Object i takes its shape from i % 4, so 2,000 objects hold 500 each of paths, areas, columns and
// letterings. Nothing random goes in: the same count gives the same design on every call.
design::Design big_design(int objects) {
  using design::geometry::Node;
  design::Design d;
  for (int i = 0; i < objects; ++i) {
    // Each object is shifted by a fractional step, so the coordinates are mostly not whole
    // numbers: object 1,999 lands at x = 1461.269, y = -753.623.
    const double x = i * 0.731, y = i * -0.377;
    design::Shape shape;
    design::params::Style style = design::params::Style::Run;
    switch (i % 4) {
      case 0: {
        design::Path p;
        for (int k = 0; k < 24; ++k) p.nodes.push_back(Node::corner({x + k * 1.25, y + std::sin(k * 0.3)}));
        // One smooth node with an outgoing handle among the corners, so a path also carries node
        // data that plain corners lack. Index 5 needs the 24 nodes pushed first.
        p.nodes[5].kind = design::geometry::NodeKind::Smooth;
        p.nodes[5].h_out = geom::Pt{0.5, 0.25};
        shape = p;
        break;
      }
      case 1: {
        design::Area a;
        a.rings.resize(2);
        // The last of the 32 points is at 31 * 0.19 = 5.89 rad, short of a full turn (6.28), so it
        // does not fall on the first one. The second ring, of radius 2, lies inside this one.
        for (int k = 0; k < 32; ++k) a.rings[0].push_back(Node::corner({x + 10 * std::cos(k * 0.19), y + 10 * std::sin(k * 0.19)}));
        for (int k = 0; k < 8; ++k) a.rings[1].push_back(Node::corner({x + 2 * std::cos(k * 0.7), y + 2 * std::sin(k * 0.7)}));
        shape = a;
        style = design::params::Style::Tatami;
        break;
      }
      case 2: {
        design::Column c;
        for (int k = 0; k < 12; ++k) {
          c.left.push_back(Node::corner({x, y + k}));
          c.right.push_back(Node::corner({x + 3.5, y + k}));
        }
        shape = c;
        style = design::params::Style::Satin;
        break;
      }
      default: {
        design::Lettering l;
        l.text = "Lettering " + std::to_string(i);
        l.origin = {x, y};
        l.glyphs = {{1, 0.1, 0.2, 1.1, 2.0}};
        shape = design::Text{l};
        style = design::params::Style::SatinFill;
      }
    }
    // Four shapes against five colours: the pairing repeats only after 20 objects, so every shape
    // occurs in every colour.
    d.add(std::move(shape), style, static_cast<std::size_t>(i % 5));
  }
  return d;
}

// Built on the first call and kept until the process ends; the benchmarks share it read-only.
const design::Design& sample() {
  static const design::Design d = big_design(2000);
  return d;
}

// The size at which opening used to take seconds.
const design::Design& large_sample() {
  static const design::Design d = big_design(10000);
  return d;
}

// The process id keeps two runs at the same time from writing to one file. The caller removes the
// file.
std::filesystem::path bench_file(const char* name) {
  return std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()) + "-" + name);
}

void BM_DocumentText(benchmark::State& state) {
  // Builds the design ahead of the loop, or the first iteration would be charged for it.
  sample();
  for (auto _ : state) benchmark::DoNotOptimize(design::project::document_text(sample(), std::nullopt, true));
}
BENCHMARK(BM_DocumentText)->Unit(benchmark::kMillisecond);

void BM_LoadText(benchmark::State& state) {
  const std::string text = *design::project::document_text(sample(), std::nullopt, true);
  state.counters["bytes"] = static_cast<double>(text.size());
  for (auto _ : state) benchmark::DoNotOptimize(design::project::load_text(text));
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state) {
  const auto path = bench_file("save.vlm");
  sample();
  // The path stays the same, so from the second iteration on a save meets the file of the one
  // before.
  for (auto _ : state) benchmark::DoNotOptimize(design::project::save(sample(), path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State& state) {
  const auto path = bench_file("load.vlm");
  (void)design::project::save(sample(), path);
  for (auto _ : state) benchmark::DoNotOptimize(design::project::load(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_LoadLargeText(benchmark::State& state) {
  const std::string text = *design::project::document_text(large_sample(), std::nullopt, true);
  state.counters["bytes"] = static_cast<double>(text.size());
  // Opening and saving again gives the same bytes.
  const auto loaded = design::project::load_text(text);
  // Checked once, untimed: a failed load or a differing text ends the benchmark with an error
  // instead of a time. `loaded` is tested first because the second half dereferences it.
  if (!loaded || design::project::document_text(loaded->design, std::nullopt, true) != text) {
    state.SkipWithError("the loaded design saves to another text");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(design::project::load_text(text));
}
BENCHMARK(BM_LoadLargeText)->Unit(benchmark::kMillisecond);

void BM_LargeDocumentText(benchmark::State& state) {
  large_sample();
  for (auto _ : state) benchmark::DoNotOptimize(design::project::document_text(large_sample(), std::nullopt, true));
}
BENCHMARK(BM_LargeDocumentText)->Unit(benchmark::kMillisecond);

void BM_LoadLargeFile(benchmark::State& state) {
  const auto path = bench_file("load-large.vlm");
  (void)design::project::save(large_sample(), path);
  for (auto _ : state) benchmark::DoNotOptimize(design::project::load(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace
