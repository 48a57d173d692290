// The updater: reading a feed of 100 signed tokens, hashing a 200 MB archive,
// one headless frame of the Updates dialog while downloading, unpacking 2,000
// files of 80 MB in all, and the start-up tidy of 20 version folders.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "production/library.hpp"
#include "update/feed.hpp"
#include "update/signer.hpp"
#include "update/stage.hpp"
#include "update/unzip.hpp"
#include "update/updater.hpp"
#include "update/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int FEED_TOKENS = 100;
constexpr std::size_t HASHED_BYTES = 200'000'000;
constexpr int ZIP_FILES = 2'000;
constexpr std::size_t ZIP_FILE_BYTES = 40'000;  // 2,000 of them: 80 MB
constexpr int TIDY_ENTRIES = 20;

// Deletes whatever an earlier run left under the same name, then returns an empty folder. The path
// depends only on `name`, so each benchmark passes its own: hash, unzip or tidy.
fs::path scratch(const std::string& name) {
  const fs::path p = fs::temp_directory_path() / ("velmora-update-bench-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

void BM_ReadFeed100Tokens(benchmark::State& state) {
  const update_test::Signer signer;
  std::vector<std::string> tokens;
  for (int i = 0; i < FEED_TOKENS; ++i) {
    // Versions run from 1.0.0 to 1.99.0, so no two releases share one. Signing happens here,
    // before the loop, and stays out of the timing.
    tokens.push_back(signer.token(update_test::release("1." + std::to_string(i) + ".0").dump()));
  }
  const nlohmann::json body{{"releases", tokens}};
  // The keys come from the signer that made the tokens; keys from another signer would not match
  // their signatures.
  const update::Keys keys = signer.keys();
  for (auto _ : state) {
    auto list = update::read_feed(body, keys, "stable", update::platform());
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_ReadFeed100Tokens)->Unit(benchmark::kMillisecond);

void BM_Sha256File200MB(benchmark::State& state) {
  const fs::path dir = scratch("hash");
  const fs::path file = dir / "archive.zip";
  {
    // The inner scope closes the stream, which flushes its buffer before the file is hashed.
    std::ofstream out(file, std::ios::binary);
    const std::string block(1 << 20, 'v');
    for (std::size_t done = 0; done < HASHED_BYTES; done += block.size()) {
      // The last write is cut to the exact size: 190 full blocks of 1,048,576 bytes make
      // 199,229,440, and the 191st adds the remaining 770,560.
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), HASHED_BYTES - done)));
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(update::sha256_file(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(HASHED_BYTES));
  fs::remove_all(dir);
}
BENCHMARK(BM_Sha256File200MB)->Unit(benchmark::kMillisecond);

void BM_UpdatesDialogFrame(benchmark::State& state) {
  apptest::Harness h(1600, 1000, [](const fs::path& dir) {
    production::Library lib;
    lib.setup_done = true;
    (void)production::save_to(lib, dir);
  });
  app::App& a = *h.app;
  a.updater = update::Updater::offline();
  a.stage_update("downloading");
  a.forms.dialog = app::Dialog::Updates;
  // One frame is drawn before the loop, so the work of first showing the dialog is not counted.
  h.frame();
  for (auto _ : state) h.frame();
}
BENCHMARK(BM_UpdatesDialogFrame)->Unit(benchmark::kMicrosecond);

void BM_Unzip2000Files80MB(benchmark::State& state) {
  const fs::path dir = scratch("unzip");
  update_test::Zip zip;
  zip.folder("Velmora");
  const std::string body(ZIP_FILE_BYTES, 'z');
  for (int i = 0; i < ZIP_FILES; ++i) zip.file("Velmora/share/file" + std::to_string(i), body);
  const fs::path archive = zip.write(dir / "Velmora.zip");
  for (auto _ : state) {
    // Clearing the target is kept out of the timing, and each pass unpacks into an empty folder.
    // The archive lies beside `unpacked`, not inside it, so it survives the deletion.
    state.PauseTiming();
    fs::remove_all(dir / "unpacked");
    fs::create_directories(dir / "unpacked");
    state.ResumeTiming();
    benchmark::DoNotOptimize(update::zip::unpack(archive, dir / "unpacked"));
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Unzip2000Files80MB)->Unit(benchmark::kMillisecond);

void BM_Tidy20Entries(benchmark::State& state) {
  const fs::path dir = scratch("tidy");
  for (auto _ : state) {
    // The entries are made again before each pass, whatever the previous tidy left: existing
    // folders are accepted and the log is overwritten.
    state.PauseTiming();
    for (int i = 0; i < TIDY_ENTRIES; ++i) {
      // Even indexes give 0.1.x and odd ones 0.3.x, as in 0.1.0, 0.3.1, 0.1.2 and so on to 0.3.19.
      // Ending in the index keeps all 20 names distinct.
      const fs::path entry = dir / ("0." + std::to_string(i % 2 == 0 ? 1 : 3) + "." + std::to_string(i));
      fs::create_directories(entry / "unpacked" / "Velmora" / "bin");
      std::ofstream(entry / "install.log") << "installed\n";
    }
    // The updater is built while the clock is stopped, so only `tidy` is timed.
    auto u = update::Updater::with(nullptr, {}, "stable", update::platform(), dir, std::nullopt);
    state.ResumeTiming();
    u.tidy();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Tidy20Entries)->Unit(benchmark::kMillisecond);

}  // namespace
