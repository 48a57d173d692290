#pragma once
// A drawn subject on a noisy background, for subject-mask tests and benchmarks:
// a filled ellipse with a stripe across it, like a badge photographed on a
// textured tablecloth.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imageio/imageio.hpp"
#include "support/rng.hpp"

namespace testing_subjects {

struct Scene {
  imageio::Image image;
  std::vector<bool> subject;  // one flag per pixel
};

inline Scene badge_on_cloth(std::uint32_t w, std::uint32_t h) {
  Scene s{{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255)}, std::vector<bool>(std::size_t{w} * h)};
  test_support::Rng rng{0x9E3779B97F4A7C15ull};
  // The ellipse spans 60 % by 70 % of the image, a little off centre.
  const double cx = w * 0.52, cy = h * 0.48, rx = w * 0.30, ry = h * 0.35;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t{y} * w + x;
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const bool inside = dx * dx + dy * dy <= 1.0;
      std::uint8_t* px = &s.image.rgba[i * 4];
      // Cloth: grey-green with a weave of ±30 levels of noise.
      const auto noise = [&] { return static_cast<int>(rng.below(61)) - 30; };
      int r = 120 + noise(), g = 140 + noise(), b = 110 + noise();
      if (inside) {
        const bool stripe = std::abs(y + 0.5 - cy) < ry * 0.2;
        r = stripe ? 250 : 200;
        g = stripe ? 230 : 40;
        b = stripe ? 60 : 50;
      }
      px[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
      px[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
      px[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
      s.subject[i] = inside;
    }
  return s;
}

}  // namespace testing_subjects
