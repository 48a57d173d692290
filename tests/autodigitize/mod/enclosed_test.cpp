#include <gtest/gtest.h>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/raster/raster.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;
using raster::NO_LABEL;

constexpr Rgb NEAR_WHITE{238, 248, 238};  // a light patch, not the page
constexpr Rgb PALE_GREY{200, 210, 200};   // the patch's shaded edge

// A white page with a black body holding a near-white patch shaded grey along
// its lower edge, and a hole showing the page.
test_art::Canvas body_with_patch() {
  test_art::Canvas c(300, 200, test_art::WHITE);
  c.band(40, 40, 260, 160, test_art::BLACK);
  c.band(70, 70, 150, 120, NEAR_WHITE);
  c.band(70, 120, 150, 135, PALE_GREY);
  c.band(190, 80, 230, 120, test_art::WHITE);
  return c;
}

Analysis analysed(const imageio::Image& img, std::size_t colours) {
  AutoOpts o;
  o.width_mm = img.width / 10.0;  // the artwork is its own working image
  o.colours = colours;
  auto a = analyze(img, o, nullptr, [](float) { return true; });
  EXPECT_TRUE(a);
  return a ? std::move(*a) : Analysis{};
}

TEST(EnclosedMarks, ALightPatchInsideIsSewnAndAHoleShowingThePageIsNot) {
  const Analysis a = analysed(body_with_patch().image, 3);
  ASSERT_TRUE(a.background);
  // k-means puts the patch's light part with the page: one near-white colour.
  EXPECT_GE(color::oklab_to_rgb(a.swatches[*a.background].lab)[1], 250);
  const std::uint16_t patch = a.labels.at(110, 90);
  ASSERT_NE(patch, NO_LABEL) << "the light patch is sewn";
  EXPECT_NE(patch, a.labels.at(100, 50)) << "not in the body's black";
  EXPECT_EQ(a.labels.at(210, 100), NO_LABEL) << "the hole shows the page";
  EXPECT_EQ(a.labels.at(5, 5), NO_LABEL);
}

TEST(EnclosedMarks, AMarkWithNoNearShadeLeftStaysUnsewn) {
  // Two colours asked for: white, dropped as the page, and black. The patch
  // is not sewn in black.
  const Analysis a = analysed(body_with_patch().image, 2);
  ASSERT_TRUE(a.background);
  EXPECT_EQ(a.labels.at(110, 90), NO_LABEL);
}

}  // namespace
