// Machine-file encoding and decoding of a 100,000-stitch plan.
#include <benchmark/benchmark.h>

#include "formats/format.hpp"

namespace {

// Offsets run from -60 to 60 in x and from -50 to 50 in y. They sum to zero over each cycle of 121
// or 101 steps, so the position keeps returning and stays bounded however long the plan is.
stitch::Pattern big_plan() {
  stitch::Pattern p;
  p.stitches.reserve(100'010);
  std::int32_t x = 0, y = 0;
  for (int i = 0; i < 100'000; ++i) {
    x += (i * 37) % 121 - 60;
    y += (i * 53) % 101 - 50;
    stitch::Cmd c = stitch::Cmd::Stitch;
    if (i % 997 == 0) c = stitch::Cmd::Jump;
    p.stitches.push_back({x, y, c});
    // Colour changes and trims repeat the current position, so they add records without movement:
    // 5 changes, 20 trims and the end mark bring the plan to 100,026 records.
    if (i % 20'000 == 19'999) p.stitches.push_back({x, y, stitch::Cmd::ColorChange});
    if (i % 5'000 == 4'999) p.stitches.push_back({x, y, stitch::Cmd::Trim});
  }
  p.stitches.push_back({x, y, stitch::Cmd::End});
  p.colors.assign(6, {{10, 20, 30}, "Thread"});
  return p;
}

const stitch::Pattern& plan() {
  static const stitch::Pattern p = big_plan();
  return p;
}

void write_bench(benchmark::State& state, formats::Format f) {
  for (auto _ : state) {
    auto bytes = formats::write(f, plan(), "bench", {});
    benchmark::DoNotOptimize(bytes);
  }
  // Items are plan records, so jumps, trims and colour changes count towards the rate as well as
  // stitches.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(plan().stitches.size()));
}

void read_bench(benchmark::State& state, formats::Format f) {
  // Encoded once ahead of the loop, so only decoding is timed; the bytes must outlive the views
  // made from them below.
  const auto bytes = formats::write(f, plan(), "bench", {});
  if (!bytes) {
    state.SkipWithError("write failed");
    return;
  }
  for (auto _ : state) {
    auto p = formats::read(f, formats::ByteView(bytes->data(), bytes->size()));
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(plan().stitches.size()));
}

void BM_DstWrite(benchmark::State& s) { write_bench(s, formats::Format::Dst); }
void BM_DstRead(benchmark::State& s) { read_bench(s, formats::Format::Dst); }
void BM_ExpWrite(benchmark::State& s) { write_bench(s, formats::Format::Exp); }
void BM_ExpRead(benchmark::State& s) { read_bench(s, formats::Format::Exp); }

}  // namespace

BENCHMARK(BM_DstWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DstRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpRead)->Unit(benchmark::kMicrosecond);
