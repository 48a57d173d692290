/*
 * The generated case set goes out to a temporary folder and comes back through load_cases,
 * load_truth and the image loader, so the writer and the readers are checked against each other.
 * Cases are picked by index, which relies on load_cases sorting by path.
 */
#include "autodigitize/bench/case_set.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "autodigitize/bench/bench.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace autodigitize::bench;
using test_support::TempDir;

TEST(BenchCaseSet, DrawsTheFourCasesAndTheExtras) {
  TempDir dir;
  const auto names = write_case_set(dir.path / "cases", std::vector<std::filesystem::path>{"/art/owl.png"});
  ASSERT_TRUE(names) << names.error();
  const auto cases = load_cases(dir.path / "cases");
  ASSERT_TRUE(cases) << cases.error();
  ASSERT_EQ(cases->size(), 5u);
  // Path order: art-owl, bands, logo, mark, photo.
  const Case& owl = (*cases)[0];
  EXPECT_EQ(owl.artwork, "/art/owl.png");
  EXPECT_EQ(owl.width_mm, EXTRA_WIDTH_MM);
  EXPECT_FALSE(owl.truth);

  struct Want {
    const char* name;
    bool truth;
    std::size_t colours;  // present truth labels
    const char* kind;
  };
  const Want wants[] = {{"bands", true, 4, ""}, {"logo", true, 4, ""}, {"mark", false, 2, ""}, {"photo", false, 0, "photo"}};
  for (std::size_t i = 0; i < std::size(wants); ++i) {
    // A copy, because load_truth may rewrite the palette and drop of the case it is given, and
    // cases is const.
    Case c = (*cases)[i + 1];
    const Want& w = wants[i];
    ASSERT_EQ(c.name, w.name);
    EXPECT_EQ(c.truth.has_value(), w.truth) << w.name;
    EXPECT_EQ(c.kind, w.kind) << w.name;
    const auto art = imageio::load(c.folder / c.artwork);
    ASSERT_TRUE(art) << art.error();
    const auto truth = load_truth(c, *art);
    // The photo gives no truth, which counts as 0 colours; mark names no truth file yet gets 2
    // labels derived from its artwork.
    EXPECT_EQ(truth ? truth->colours().size() : 0u, w.colours) << w.name;
    if (c.name == "mark") {
      EXPECT_EQ(c.drop, (std::vector<Rgb>{{255, 255, 255}})) << "white paper is dropped";
    }
  }
}

TEST(BenchCaseSet, LogoTipsLieOnItsBlackLines) {
  TempDir dir;
  ASSERT_TRUE(write_case_set(dir.path));
  const auto cases = load_cases(dir.path);
  ASSERT_TRUE(cases);
  Case logo = (*cases)[1];
  ASSERT_EQ(logo.name, "logo");
  const auto truth = load_truth(logo, *imageio::load(logo.folder / logo.artwork));
  ASSERT_TRUE(truth);
  ASSERT_EQ(logo.tips.size(), 8u);
  // A label is an index into the truth's palette. The next assertion ties 4 to black, so a
  // reordered palette fails there first.
  const std::uint8_t black = 4;
  ASSERT_EQ(truth->rgb.at(black), (Rgb{0, 0, 0}));
  for (const Tip& t : logo.tips) EXPECT_EQ(nearest_label(*truth, t[0], t[1]), black) << t[0] << ", " << t[1];
}

}  // namespace
