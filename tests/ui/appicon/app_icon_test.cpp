#include "ui/appicon/app_icon.hpp"

#include <gtest/gtest.h>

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

}  // namespace
