// The convert subcommand's whole road for a million-stitch DST file (read the
// file, decode, encode, write), in this process and as the program run once
// from the command line, and the PNG preview of a million-stitch plan.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/pipeline.hpp"
#include "formats/format.hpp"
#include "imageio/imageio.hpp"
#include "preview/preview.hpp"

extern char** environ;

namespace {

constexpr int STITCHES = 1'000'000;

// A million stitches over a 200 mm square: rows of 3 mm stitches back and forth,
// a jump and a colour change every so often, as a large fill design sews.
stitch::Pattern million() {
  stitch::Pattern p;
  p.stitches.reserve(STITCHES + STITCHES / 1000 + 2);
  constexpr std::int32_t SIDE = 2000, STEP = 30, ROW = 4;
  std::int32_t x = -SIDE / 2, y = -SIDE / 2, dir = 1;
  for (int i = 0; i < STITCHES; ++i) {
    x += dir * STEP;
    if (x > SIDE / 2 || x < -SIDE / 2) {
      dir = -dir;
      x += dir * STEP;
      y += ROW;
      if (y > SIDE / 2) y = -SIDE / 2;
    }
    p.stitches.push_back({x, y, i % 50'000 == 0 ? stitch::Cmd::Jump : stitch::Cmd::Stitch});
    if (i % 200'000 == 199'999) p.stitches.push_back({x, y, stitch::Cmd::ColorChange});
  }
  p.stitches.push_back({x, y, stitch::Cmd::End});
  for (int k = 0; k < 5; ++k) {
    p.colors.push_back({{static_cast<std::uint8_t>(40 * k), 90, static_cast<std::uint8_t>(200 - 30 * k)}, "Thread"});
  }
  return p;
}

const stitch::Pattern& plan() {
  static const stitch::Pattern p = million();
  return p;
}

// The same million stitches crowded into a strip a twentieth of the design's
// height, with a few long stitches across the rest: a dense fill under a light
// outline, where most of the work lies in few rows of the picture.
const stitch::Pattern& crowded_plan() {
  static const stitch::Pattern p = [] {
    stitch::Pattern c = million();
    constexpr std::int32_t SIDE = 2000, STRIP = SIDE / 20;
    for (std::size_t i = 0; i < c.stitches.size(); ++i) {
      stitch::Stitch& s = c.stitches[i];
      s.y = -SIDE / 2 + (s.y + SIDE / 2) % STRIP;
      if (i % 100'000 == 50'000 && s.cmd == stitch::Cmd::Stitch) s.y = SIDE / 2;
    }
    return c;
  }();
  return p;
}

// A scratch folder of this process, removed at exit.
struct Scratch {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
  Scratch() { std::filesystem::create_directories(dir); }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const std::filesystem::path& folder() {
  static const Scratch scratch;
  return scratch.dir;
}

// The input file, written once.
std::string dst_input() {
  static const std::string path = [] {
    const std::string p = (folder() / "million.dst").string();
    auto bytes = formats::write(formats::Format::Dst, plan(), "bench", {});
    if (bytes) (void)imageio::write_file(p, *bytes);
    return p;
  }();
  return path;
}

void convert_to(benchmark::State& state, const char* ext) {
  const std::string in = dst_input();
  const std::string out = (folder() / (std::string("out.") + ext)).string();
  for (auto _ : state) {
    auto done = document::convert(in, out);
    if (!done) {
      state.SkipWithError(done.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(done->stitches);
  }
  state.SetItemsProcessed(state.iterations() * STITCHES);
}

// CPU seconds, user and system, of a finished child.
double cpu_seconds(const rusage& r) {
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return secs(r.ru_utime) + secs(r.ru_stime);
}

// `velmora convert` in a process of its own, as from the command line: every
// buffer is fresh memory. Iteration time: the child's CPU time, start-up included.
void convert_process(benchmark::State& state, const char* ext) {
  const std::string in = dst_input();
  const std::string out = (folder() / (std::string("run.") + ext)).string();
  char program[] = VELMORA_BINARY;
  char word[] = "convert";
  std::string in_arg = in, out_arg = out;
  char* argv[] = {program, word, in_arg.data(), out_arg.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &quiet, nullptr, argv, environ) != 0) {
      state.SkipWithError("could not start the program");
      break;
    }
    int status = 0;
    rusage used{};
    if (wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the conversion failed");
      break;
    }
    state.SetIterationTime(cpu_seconds(used));
  }
  posix_spawn_file_actions_destroy(&quiet);
  state.SetItemsProcessed(state.iterations() * STITCHES);
}

void BM_PreviewMillion(benchmark::State& state) {
  for (auto _ : state) {
    const auto img = preview::render(plan(), document::PREVIEW_BACKGROUND, document::PREVIEW_SCALE);
    benchmark::DoNotOptimize(img.rgba.data());
  }
  state.SetItemsProcessed(state.iterations() * STITCHES);
}

void BM_PreviewMillionCrowded(benchmark::State& state) {
  for (auto _ : state) {
    const auto img = preview::render(crowded_plan(), document::PREVIEW_BACKGROUND, document::PREVIEW_SCALE);
    benchmark::DoNotOptimize(img.rgba.data());
  }
  state.SetItemsProcessed(state.iterations() * STITCHES);
}

// The PNG encoding of the million-stitch preview alone: rows deflated in bands
// on every core.
void BM_EncodeMillionPreviewPng(benchmark::State& state) {
  static const imageio::Image img = preview::render(plan(), document::PREVIEW_BACKGROUND, document::PREVIEW_SCALE);
  for (auto _ : state) {
    auto png = imageio::encode_png(img);
    benchmark::DoNotOptimize(png);
  }
  state.counters["pixels"] = double(img.width) * img.height;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * img.rgba.size()));
}

void BM_ConvertMillionDstToDst(benchmark::State& s) { convert_to(s, "dst"); }
void BM_ConvertMillionDstToPes(benchmark::State& s) { convert_to(s, "pes"); }
void BM_ConvertMillionDstToJef(benchmark::State& s) { convert_to(s, "jef"); }
void BM_ConvertMillionDstToExp(benchmark::State& s) { convert_to(s, "exp"); }
void BM_ConvertMillionDstToPng(benchmark::State& s) { convert_to(s, "png"); }
void BM_ConvertMillionDstProcessToDst(benchmark::State& s) { convert_process(s, "dst"); }
void BM_ConvertMillionDstProcessToPes(benchmark::State& s) { convert_process(s, "pes"); }
void BM_ConvertMillionDstProcessToJef(benchmark::State& s) { convert_process(s, "jef"); }
void BM_ConvertMillionDstProcessToExp(benchmark::State& s) { convert_process(s, "exp"); }

}  // namespace

BENCHMARK(BM_PreviewMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewMillionCrowded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeMillionPreviewPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertMillionDstToDst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMillionDstToPes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMillionDstToJef)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMillionDstToExp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMillionDstToPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertMillionDstProcessToDst)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ConvertMillionDstProcessToPes)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ConvertMillionDstProcessToJef)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ConvertMillionDstProcessToExp)->Unit(benchmark::kMillisecond)->UseManualTime();
