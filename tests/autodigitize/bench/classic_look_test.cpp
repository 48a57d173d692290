// The classic pipeline end to end on the drawn logo: digitized, planned by the
// document pipeline and measured against the logo's own truth. With
// VELMORA_LOOK_DIR set, the plan's preview and the sewn-label raster are
// written there as PNGs (VELMORA_LOOK_ART adds any artwork file, sewn 90 mm wide).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "autodigitize/bench/bench.hpp"
#include "autodigitize/classic/classic.hpp"
#include "document/pipeline.hpp"
#include "lettering/lettering.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;

constexpr double WIDTH_MM = 90.0;

struct Result {
  design::Design design;
  stitch::Pattern plan;
  bench::Truth truth;
  bench::Metrics metrics;
};

Result digitize(const imageio::Image& art) {
  Result r;
  classic::ClassicOpts o;
  o.width_mm = WIDTH_MM;
  EXPECT_TRUE(classic::auto_digitize_with(art, o, r.design, nullptr));
  lettering::FontCache fonts;
  auto plan = document::plan(r.design, fonts);
  EXPECT_TRUE(plan) << plan.error();
  if (plan) r.plan = std::move(*plan);
  bench::Case c;
  c.width_mm = WIDTH_MM;
  r.truth = bench::load_truth(c, art).value();
  r.metrics = bench::measure(&r.truth, &r.design, r.plan, {});
  r.metrics.delta_e_art = bench::art_colour_error(art, r.plan, &r.truth, WIDTH_MM, 0.0, 0.0);
  return r;
}

// The sewn labels in their truth colours on fabric.
imageio::Image labels_picture(const bench::Truth& t, const std::vector<std::uint8_t>& labels) {
  constexpr design::Rgb FABRIC{233, 230, 223};
  imageio::Image img{t.w, t.h, std::vector<std::uint8_t>(std::size_t{t.w} * t.h * 4, 255)};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto c = labels[i] < t.rgb.size() ? t.rgb[labels[i]] : FABRIC;
    for (int ch = 0; ch < 3; ++ch) img.rgba[4 * i + std::size_t(ch)] = c[std::size_t(ch)];
  }
  return img;
}

void look(const Result& r, const std::string& stem) {
  const char* dir = std::getenv("VELMORA_LOOK_DIR");
  if (!dir) return;
  const std::filesystem::path out(dir);
  ASSERT_TRUE(document::write_output((out / (stem + ".png")).string(), r.plan, stem));
  ASSERT_TRUE(imageio::save(out / (stem + "_sewn_labels.png"), labels_picture(r.truth, bench::sewn_labels(r.truth, r.plan))));
  ASSERT_TRUE(imageio::save(out / (stem + "_truth.png"), labels_picture(r.truth, r.truth.labels)));
  std::printf("%s: fidelity %.3f (worst %.3f), fabric %.1f %%, seams %.1f %%, dE %.2f, dE art %.2f, stitches %zu\n",
              stem.c_str(), r.metrics.fidelity_mean.value_or(-1), r.metrics.fidelity_worst.value_or(-1),
              r.metrics.fabric_all.value_or(-1), r.metrics.fabric_seams.value_or(-1),
              r.metrics.delta_e_mean.value_or(-1), r.metrics.delta_e_art.value_or(-1), r.metrics.stitches);
}

TEST(ClassicLook, LogoSewsItsFourColours) {
  const Result r = digitize(test_art::logo(1000, WIDTH_MM));
  // Six clusters: the four colours, and anti-aliased edges of the hairlines
  // may form one more.
  EXPECT_GE(r.plan.colors.size(), 4u);
  EXPECT_LE(r.plan.colors.size(), 6u);
  EXPECT_EQ(r.truth.colours().size(), 4u);
  EXPECT_GT(*r.metrics.fidelity_mean, 0.75);
  EXPECT_LT(*r.metrics.fabric_all, 10.0);
  EXPECT_LT(*r.metrics.delta_e_mean, 3.0);
  ASSERT_TRUE(r.metrics.delta_e_art);
  EXPECT_LT(*r.metrics.delta_e_art, 5.0);
  // The classic pipeline makes no satin columns, so the satin figures stay empty.
  EXPECT_EQ(r.metrics.angle_count, 0u);
  look(r, "classic_logo");
}

TEST(ClassicLook, ArtworkFromOutside) {
  const char* art = std::getenv("VELMORA_LOOK_ART");
  if (!art || !std::getenv("VELMORA_LOOK_DIR")) GTEST_SKIP() << "no artwork to look at";
  auto img = imageio::load(art);
  ASSERT_TRUE(img) << img.error();
  look(digitize(*img), "classic_art");
}

}  // namespace
