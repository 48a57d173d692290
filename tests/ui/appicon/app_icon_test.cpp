/*
 * Checks the application icon at several sizes and the Lanczos resampler on made-up images. The
 * first tests look at dimensions, a few alpha bytes and a flat colour, which say what went wrong.
 * The last one hashes whole pixel buffers with fnv1a, over the icon and over stripes(), and so
 * notices changes the others miss.
 */
#include "ui/appicon/app_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

TEST(AppIcon, FullSizeIsTheDecodedImage) {
  const imageio::Image icon = ui::theme::app_icon_sized(1024);
  EXPECT_EQ(icon, ui::theme::app_icon());
  EXPECT_EQ(icon.width, 1024u);
  EXPECT_EQ(icon.rgba.size(), 1024u * 1024u * 4u);
}

TEST(AppIcon, SmallerSizesAreResampled) {
  const imageio::Image icon = ui::theme::app_icon_sized(256);
  EXPECT_EQ(icon.width, 256u);
  EXPECT_EQ(icon.height, 256u);
  ASSERT_EQ(icon.rgba.size(), 256u * 256u * 4u);
  // Corners stay transparent, the centre is the opaque fabric.
  EXPECT_LT(icon.rgba[3], 8);
  EXPECT_EQ(icon.rgba[(128 * 256 + 128) * 4 + 3], 255);
  // Size 0 is an allowed request and gives an empty pixel buffer.
  EXPECT_EQ(ui::theme::app_icon_sized(0).rgba.size(), 0u);
}

TEST(AppIcon, LanczosKeepsFlatColourFlatAndNeverRings) {
  imageio::Image flat{40, 40, std::vector<std::uint8_t>(40 * 40 * 4, 0)};
  for (std::size_t i = 0; i < flat.rgba.size(); i += 4) {
    flat.rgba[i] = 200;
    flat.rgba[i + 1] = 100;
    flat.rgba[i + 2] = 50;
    flat.rgba[i + 3] = 255;
  }
  // One side shrinks, one keeps the size and one enlarges. Lanczos weights include negative ones,
  // so a flat colour survives only if the weights for each output pixel sum to one.
  for (std::uint32_t side : {7u, 40u, 97u}) {
    const imageio::Image out = ui::theme::resize_lanczos3(flat, side, side);
    ASSERT_EQ(out.rgba.size(), std::size_t{side} * side * 4);
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
      ASSERT_EQ(out.rgba[i], 200);
      ASSERT_EQ(out.rgba[i + 1], 100);
      ASSERT_EQ(out.rgba[i + 3], 255);
    }
  }
}

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  // The recorded hashes depend on this start value and on the multiplication wrapping at 64 bits;
  // changing either invalidates them.
  std::uint64_t h = 1469598103934665603ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// A band of blue over soft red with a gradient of alpha, 97 x 61 pixels.
imageio::Image stripes() {
  imageio::Image img{97, 61, std::vector<std::uint8_t>(97 * 61 * 4)};
  for (std::uint32_t y = 0; y < img.height; ++y)
    for (std::uint32_t x = 0; x < img.width; ++x) {
      std::uint8_t* p = &img.rgba[(y * img.width + x) * 4];
      // Bands run diagonally: at y = 0, x from 0 to 6 is in a band, 7 to 20 is not, and 21 starts
      // the next.
      const bool band = (x / 7 + y / 5) % 3 == 0;
      p[0] = band ? 20 : 230;
      p[1] = static_cast<std::uint8_t>(x * 2);
      p[2] = band ? 240 : 40;
      // Alpha grows by 4 a row from 60: row 48 gives 252, and from row 49 on the limit keeps it at
      // 255 instead of wrapping to 0.
      p[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, 60 + y * 4));
    }
  return img;
}

// Pixels of the window icon, the title-bar logo, an enlargement and
// non-square images shrunk, stretched and kept at their size.
TEST(AppIcon, ResampledPixelsStayTheSame) {
  struct Case {
    std::uint32_t width, height;
    std::uint64_t hash;
  };
  for (const Case& c : {Case{256, 256, 7475699830721999988ull}, Case{48, 48, 16564204943213022567ull},
                        Case{1500, 1500, 8453734821495118894ull}}) {
    const imageio::Image out = ui::theme::app_icon_sized(c.width);
    EXPECT_EQ(fnv1a(out.rgba), c.hash) << c.width;
  }
  for (const Case& c : {Case{31, 200, 10382366223064081200ull}, Case{300, 17, 5221123079500784153ull},
                        Case{97, 61, 155652616859405027ull}}) {
    const imageio::Image out = ui::theme::resize_lanczos3(stripes(), c.width, c.height);
    EXPECT_EQ(fnv1a(out.rgba), c.hash) << c.width << "x" << c.height;
  }
}

}  // namespace
