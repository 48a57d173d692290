#pragma once
// The analysis as a picture: every working pixel in the colour of its
// detected colour, pixels with none as a checkerboard, each region's anchor
// marked with a cross (black on light colours, white on dark ones).
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "autodigitize/mod/model.hpp"
#include "imageio/imageio.hpp"

namespace test_picture {

inline imageio::Image analysis_picture(const autodigitize::Analysis& a) {
  constexpr std::size_t CHECK = 8;  // checkerboard square, pixels
  constexpr int ARM = 5;            // half the cross, pixels
  const std::size_t W = a.labels.w, H = a.labels.h;
  imageio::Image img{static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H), std::vector<std::uint8_t>(W * H * 4)};
  const auto put = [&](std::size_t x, std::size_t y, autodigitize::Rgb c) {
    std::uint8_t* p = &img.rgba[4 * (y * W + x)];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = 255;
  };
  for (std::size_t y = 0; y < H; ++y) {
    for (std::size_t x = 0; x < W; ++x) {
      const auto l = a.labels.at(x, y);
      if (l < a.swatches.size()) {
        put(x, y, autodigitize::color::oklab_to_rgb(a.swatches[l].lab));
      } else {
        const bool dark = ((x / CHECK) + (y / CHECK)) % 2 == 0;
        put(x, y, dark ? autodigitize::Rgb{200, 200, 200} : autodigitize::Rgb{245, 245, 245});
      }
    }
  }
  for (const auto& r : a.regions) {
    const double fx = (r.anchor.x - a.origin.x) / a.mm_per_px, fy = (r.anchor.y - a.origin.y) / a.mm_per_px;
    const auto cx = static_cast<long>(std::floor(fx)), cy = static_cast<long>(std::floor(fy));
    const bool light = r.colour < a.swatches.size() && a.swatches[r.colour].lab[0] > 0.6f;
    const autodigitize::Rgb ink = light ? autodigitize::Rgb{0, 0, 0} : autodigitize::Rgb{255, 255, 255};
    for (int d = -ARM; d <= ARM; ++d) {
      for (const auto& [x, y] : {std::pair{cx + d, cy}, std::pair{cx, cy + d}}) {
        if (x < 0 || y < 0 || x >= static_cast<long>(W) || y >= static_cast<long>(H)) continue;
        put(static_cast<std::size_t>(x), static_cast<std::size_t>(y), ink);
      }
    }
  }
  return img;
}

// Writes the picture when VELMORA_LOOK_DIR names a folder; returns the path written, or empty.
inline std::filesystem::path save_for_look(const autodigitize::Analysis& a, const std::string& name) {
  const char* dir = std::getenv("VELMORA_LOOK_DIR");
  if (!dir || !*dir) return {};
  std::filesystem::create_directories(dir);
  const auto path = std::filesystem::path(dir) / (name + ".png");
  if (!imageio::save(path, analysis_picture(a))) return {};
  return path;
}

}  // namespace test_picture
