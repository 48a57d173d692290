#include <gtest/gtest.h>

#include <cmath>

#include "autodigitize/mod/work.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;

constexpr test_art::Rgb CREAM{239, 222, 203};
constexpr test_art::Rgb YELLOW{253, 196, 76};
constexpr test_art::Rgb OCHRE{197, 151, 45};

// The blob's centre and radius, and where its highlight lies, pixels.
constexpr double BLOB_X = 150, BLOB_Y = 60, BLOB_R = 40;
constexpr double SPOT_X = 138, SPOT_Y = 48, SPOT_R = 18;

// How far the centre of pixel (x, y) lies from the highlight's centre, in its radii.
double from_spot(std::size_t x, std::size_t y) {
  return std::hypot(static_cast<double>(x) + 0.5 - SPOT_X, static_cast<double>(y) + 0.5 - SPOT_Y) / SPOT_R;
}

// A yellow blob in an ochre ring on white paper beside a cream patch, with a
// light spot inside the blob near its top left: a highlight fading from white
// into the yellow, or a pale dot with a sharp edge.
imageio::Image blob(bool fading) {
  test_art::Canvas c(220, 120);
  c.band(10, 10, 90, 110, CREAM);
  c.disc(BLOB_X, BLOB_Y, BLOB_R, OCHRE);
  c.disc(BLOB_X, BLOB_Y, BLOB_R - 5, YELLOW);
  if (!fading) {
    c.disc(SPOT_X, SPOT_Y, SPOT_R, {252, 236, 200});
    return c.image;
  }
  for (std::size_t y = 0; y < 120; ++y) {
    for (std::size_t x = 0; x < 220; ++x) {
      const double t = from_spot(x, y);
      if (t >= 1.0) continue;
      test_art::Rgb px;
      for (int ch = 0; ch < 3; ++ch) px[ch] = static_cast<std::uint8_t>(std::lround(255 + (YELLOW[ch] - 255) * t));
      c.put(x, y, px);
    }
  }
  return c.image;
}

TEST(Shades, AHighlightFadingIntoItsBlobTakesTheBlobsColourAndASharpDotKeepsItsOwn) {
  // Four colours asked for: the highlight has none of its own, and cream, the
  // colour nearest its middle, belongs to the patch across the paper.
  const struct {
    const char* what;
    bool fading;
    bool folded;
  } cases[] = {
      {"a highlight fading from white into the yellow", true, true},
      {"a pale dot with a sharp edge", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutoOpts o;
    o.width_mm = 22.0;  // 10 px/mm: the artwork is its own working image
    o.colours = 4;
    const auto a = analyze(blob(c.fading), o, nullptr, [](float) { return true; });
    ASSERT_TRUE(a);
    const auto yellow = nearest_swatch(a->swatches, YELLOW);
    const auto cream = nearest_swatch(a->swatches, CREAM);
    ASSERT_TRUE(yellow && cream && *yellow != *cream);
    std::size_t spot = 0, in_yellow = 0, in_cream = 0;
    for (std::size_t y = 0; y < a->labels.h; ++y) {
      for (std::size_t x = 0; x < a->labels.w; ++x) {
        if (from_spot(x, y) > 1.0 - 2.0 / SPOT_R) continue;  // two pixels in from its rim
        ++spot;
        in_yellow += a->labels.at(x, y) == *yellow;
        in_cream += a->labels.at(x, y) == *cream;
      }
    }
    if (c.folded) {
      EXPECT_EQ(in_yellow, spot);
    } else {
      EXPECT_EQ(in_cream, spot);
    }
  }
}

}  // namespace
