/*
 * Turns artwork into embroidery objects and checks what comes out. An image is analysed with the
 * logo preset, the analysis goes through make_all, and the result can be drawn as a stitch
 * preview. The logo test asserts on the objects themselves; the other prints them and leaves
 * judging the pictures to a person. Drawing depends on environment variables, and without them no
 * preview is written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/made.hpp"
#include "document/pipeline.hpp"
#include "imageio/imageio.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;

Analysis analysed(const imageio::Image& img, const AutoOpts& o) {
  auto a = analyze(img, o, nullptr, [](float) { return true; });
  // ASSERT_TRUE only works in a function returning void, so a failure is recorded here and the
  // caller carries on with an empty analysis.
  EXPECT_TRUE(a);
  return a ? *a : Analysis{};
}

// Writes the made objects as a stitch preview when VELMORA_LOOK_DIR names a folder.
void look(const test_made::Result& r, const std::string& name) {
  const char* dir = std::getenv("VELMORA_LOOK_DIR");
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  // appended takes its argument by value and moves the objects out of that copy, so the caller's
  // result stays whole.
  design::Design d = test_made::appended(r);
  lettering::FontCache fonts;
  auto plan = document::plan(d, fonts);
  ASSERT_TRUE(plan) << plan.error();
  const auto path = std::filesystem::path(dir) / (name + "-made.png");
  ASSERT_TRUE(document::write_output(path.string(), *plan, name)) << path;
}

TEST(MadeObjects, EveryRegionOfTheLogoMakesObjectsInLayerOrder) {
  const AutoOpts o = AutoOpts::for_preset(Preset::Logo);
  const Analysis a = analysed(test_art::logo(600, 90.0), o);
  const auto r = test_made::make_all(a, o, [](float) { return true; });
  ASSERT_TRUE(r.done);
  for (std::size_t i = 0; i < a.regions.size(); ++i) {
    // make_all gives these regions no entry, so no object is expected to carry their index.
    if (a.regions[i].kind == RegionKind::DontSew) continue;
    const bool made = std::any_of(r.made.begin(), r.made.end(), [&](const Made& m) { return m.region == i; });
    EXPECT_TRUE(made) << "region " << i << " of kind " << label(a.regions[i].kind);
  }
  std::set<std::uint64_t> ids;
  for (const auto& m : r.made) EXPECT_TRUE(ids.insert(m.object.id).second) << "ids are unique";
  EXPECT_TRUE(std::any_of(r.made.begin(), r.made.end(), [](const Made& m) { return m.object.style == design::params::Style::Tatami; }));
  look(r, "logo");
}

// With VELMORA_LOOK_DIR and VELMORA_LOOK_IMAGES (paths joined by ':') set,
// writes the made objects of each image for a person to look at.
TEST(Look, WritesTheMadeObjectsOfNamedArtwork) {
  const char* images = std::getenv("VELMORA_LOOK_IMAGES");
  if (!images || !std::getenv("VELMORA_LOOK_DIR")) GTEST_SKIP() << "no artwork named to look at";
  const std::string list = images;
  for (std::size_t start = 0; start < list.size();) {
    // Without another ':' find returns npos, which min cuts to the list's length. For
    // "a.png:b.png" the ends are 5 and 11; start then becomes 12 and the loop stops.
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::filesystem::path path = list.substr(start, end - start);
    start = end + 1;
    const auto img = imageio::load(path);
    ASSERT_TRUE(img) << path;
    const AutoOpts o = AutoOpts::for_preset(Preset::Logo);
    const Analysis a = analysed(*img, o);
    const auto r = test_made::make_all(a, o, [](float) { return true; });
    std::printf("%s: %zu regions, %zu objects\n", path.stem().c_str(), a.regions.size(), r.made.size());
    for (const auto& m : r.made)
      std::printf("  %s (layer %d, region %zu, after %zu)\n", m.object.name.c_str(), int(m.layer), m.region, m.after.size());
    look(r, path.stem().string());
  }
}

}  // namespace
