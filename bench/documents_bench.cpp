// Documents in the window, on the interface thread: the application object
// made with a session of three samples and run to the end of its first frame,
// and opening one sample (load, replacing the tab's design, the first
// re-plan). Headless: a toolkit context without a window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/tabs.hpp"
#include "design/project/project.hpp"
#include "fixtures/samples.hpp"
#include "production/library.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> SESSION_SAMPLES{"routed-logo", "stitch-sampler", "fills-with-holes"};

// A data folder with the setup done and the samples saved as documents.
struct Folder {
  test_support::TempDir dir{"velmora-documents-bench"};
  std::vector<fs::path> files;
  Folder() {
    production::Library lib;
    lib.setup_done = true;
    if (!production::save_to(lib, dir.path)) std::abort();
    lettering::FontCache fonts;
    for (std::string_view name : SESSION_SAMPLES) {
      auto d = fixtures::build(name, fonts);
      const fs::path p = dir.path / (std::string(name) + ".vlm");
      if (!d || !design::project::save(*d, p)) std::abort();
      files.push_back(p);
    }
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

void BM_StartWithThreeSamples(benchmark::State& state) {
  Folder& f = folder();
  std::ofstream(f.dir.path / app::tabs::SESSION_FILE) << app::tabs::session_text({f.files, 0});
  for (auto _ : state) {
    // The toolkit context is made before the application object, as the window does.
    apptest::Harness h(1600, 1000, [&](const fs::path&) {});
    h.app.reset();
    ::setenv("VELMORA_DATA_DIR", f.dir.path.c_str(), 1);
    const auto t0 = Clock::now();
    h.app = std::make_unique<app::App>();
    h.frame();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (h.app->tab_count() != SESSION_SAMPLES.size()) state.SkipWithError("the session was not restored");
  }
}
BENCHMARK(BM_StartWithThreeSamples)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenRoutedLogo(benchmark::State& state) {
  Folder& f = folder();
  apptest::Harness h(1600, 1000, [&](const fs::path&) {});
  app::App& a = *h.app;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    a.open_project(f.files[0]);
    a.rebuild();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (a.pattern.stitches.empty()) state.SkipWithError("no stitches planned");
    a.remove_tab(a.front);
  }
}
BENCHMARK(BM_OpenRoutedLogo)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
