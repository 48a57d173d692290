// Designs in and out of the window, on the interface thread: importing a
// 100,000-stitch DST, exporting routed-logo as DST with its worksheet, and
// loading a 4,000 × 3,000 PNG as artwork. Headless: a toolkit context
// without a window, so the artwork's texture is not made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "fixtures/samples.hpp"
#include "formats/format.hpp"
#include "imageio/imageio.hpp"
#include "support/artwork.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::int32_t DST_STITCHES = 100'000;
// Rows of stitches 2 mm long, 0.4 mm apart, 50 stitches to a row.
constexpr std::int32_t STITCH_STEP = 20, ROW_STEP = 4, ROW_STITCHES = 50;
constexpr std::int32_t COLOUR_BLOCKS = 4;
constexpr std::uint32_t ART_WIDTH = 4000, ART_HEIGHT = 3000;

void setup_done(const fs::path& dir) {
  production::Library lib;
  lib.setup_done = true;
  if (!production::save_to(lib, dir)) std::abort();
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

fs::path big_dst(const fs::path& dir) {
  stitch::Pattern plan;
  for (std::int32_t i = 0; i < DST_STITCHES; ++i) {
    const std::int32_t row = i / ROW_STITCHES, col = i % ROW_STITCHES;
    const std::int32_t x = (row % 2 == 0 ? col : ROW_STITCHES - 1 - col) * STITCH_STEP;
    if (i > 0 && i % (DST_STITCHES / COLOUR_BLOCKS) == 0) plan.stitches.push_back({x, row * ROW_STEP, stitch::Cmd::ColorChange});
    plan.stitches.push_back({x, row * ROW_STEP, stitch::Cmd::Stitch});
  }
  plan.stitches.push_back({0, 0, stitch::Cmd::End});
  for (std::int32_t c = 0; c < COLOUR_BLOCKS; ++c) plan.colors.push_back({formats::default_color(std::size_t(c)), ""});
  auto bytes = formats::write(formats::Format::Dst, plan, "big");
  if (!bytes) std::abort();
  const fs::path p = dir / "big.dst";
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  return p;
}

void BM_ImportDst100kStitches(benchmark::State& state) {
  apptest::Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const fs::path dst = big_dst(h.data.path);
  for (auto _ : state) {
    a.design = design::Design{};
    a.toasts.clear();
    const auto t0 = Clock::now();
    a.import_embroidery(dst);
    state.SetIterationTime(seconds_since(t0));
    if (a.design.objects.empty()) state.SkipWithError("nothing imported");
  }
}
BENCHMARK(BM_ImportDst100kStitches)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportRoutedLogoWithWorksheet(benchmark::State& state) {
  apptest::Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  auto d = fixtures::build("routed-logo", a.fonts);
  if (!d) std::abort();
  a.set_design(std::move(*d));
  a.rebuild();  // the plan is current, as in a window that has drawn a frame
  const fs::path target = h.data.path / "routed-logo.dst";
  app::platform::set_dialog_runner([&](const app::platform::FileDialog&) {
    return std::expected<std::optional<fs::path>, std::string>(target);
  });
  for (auto _ : state) {
    a.toasts.clear();
    const auto t0 = Clock::now();
    a.export_machine_file();
    state.SetIterationTime(seconds_since(t0));
    if (a.toasts.empty() || a.toasts.back().error) state.SkipWithError("the export failed");
  }
}
BENCHMARK(BM_ExportRoutedLogoWithWorksheet)->UseManualTime()->Unit(benchmark::kMillisecond);

// Flat-colour artwork (the logo drawn 3,000 pixels high on a 4,000-pixel-wide
// white sheet), the kind the window digitizes; and a photo's noise, the worst
// a PNG can be, for the record.
imageio::Image flat_artwork() {
  const imageio::Image logo = test_art::logo(ART_HEIGHT);
  test_art::Canvas sheet(ART_WIDTH, ART_HEIGHT);
  const std::uint32_t left = (ART_WIDTH - ART_HEIGHT) / 2;
  for (std::uint32_t y = 0; y < ART_HEIGHT; ++y) {
    std::copy_n(logo.rgba.begin() + std::ptrdiff_t(std::size_t{y} * ART_HEIGHT * 4), std::size_t{ART_HEIGHT} * 4,
                sheet.image.rgba.begin() + std::ptrdiff_t((std::size_t{y} * ART_WIDTH + left) * 4));
  }
  return sheet.image;
}

void BM_LoadArtwork4000x3000Png(benchmark::State& state) {
  apptest::Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const fs::path png = h.data.path / "art.png";
  const imageio::Image art = state.range(0) == 0 ? flat_artwork() : test_art::noisy_gradient(ART_WIDTH, ART_HEIGHT);
  if (!imageio::save(png, art)) std::abort();
  state.counters["file_MB"] = double(fs::file_size(png)) / 1e6;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool ok = a.load_backdrop(png, true);
    state.SetIterationTime(seconds_since(t0));
    if (!ok) state.SkipWithError("the artwork was refused");
  }
}
// 0: flat colours; 1: noise.
BENCHMARK(BM_LoadArtwork4000x3000Png)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
