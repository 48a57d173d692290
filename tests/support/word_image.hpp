#pragma once
// A word of capital letters from a 5 × 7 pixel font, black on white, for text-recognition tests.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "imageio/imageio.hpp"

namespace testing_words {

// Margin around the word, in font pixels.
inline constexpr std::uint32_t MARGIN = 4;

inline imageio::Image word_image(const std::string& word, std::uint32_t scale) {
  static const std::vector<std::pair<char, std::vector<std::string>>> glyphs = {
      {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
  };
  const std::uint32_t margin = MARGIN * scale;
  const auto w = static_cast<std::uint32_t>(word.size()) * 6 * scale + 2 * margin;
  const std::uint32_t h = 7 * scale + 2 * margin;
  imageio::Image img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255)};
  for (std::size_t c = 0; c < word.size(); ++c) {
    const auto glyph = std::find_if(glyphs.begin(), glyphs.end(), [&](const auto& g) { return g.first == word[c]; });
    if (glyph == glyphs.end()) continue;
    for (std::uint32_t y = 0; y < 7 * scale; ++y)
      for (std::uint32_t x = 0; x < 5 * scale; ++x)
        if (glyph->second[y / scale][x / scale] == '#') {
          const std::size_t px = std::size_t{margin + y} * w + margin + c * 6 * scale + x;
          for (std::size_t k = 0; k < 3; ++k) img.rgba[px * 4 + k] = 0;
        }
  }
  return img;
}

// The word image turned by angle_deg about its centre (y down: positive turns
// clockwise on screen) onto a white canvas that holds it all, each pixel the
// mean of 4 × 4 samples so the edges come out smooth as a renderer's would.
inline imageio::Image turned_word_image(const std::string& word, std::uint32_t scale, double angle_deg) {
  const imageio::Image flat = word_image(word, scale);
  const double a = angle_deg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  const double fw = flat.width, fh = flat.height;
  const auto w = static_cast<std::uint32_t>(std::ceil(fw * std::fabs(c) + fh * std::fabs(s)));
  const auto h = static_cast<std::uint32_t>(std::ceil(fw * std::fabs(s) + fh * std::fabs(c)));
  imageio::Image img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255)};
  constexpr int SUB = 4;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      int ink = 0;
      for (int sy = 0; sy < SUB; ++sy)
        for (int sx = 0; sx < SUB; ++sx) {
          const double px = x + (sx + 0.5) / SUB - w / 2.0, py = y + (sy + 0.5) / SUB - h / 2.0;
          const double u = px * c + py * s + fw / 2.0, v = -px * s + py * c + fh / 2.0;
          if (u < 0 || v < 0 || u >= fw || v >= fh) continue;
          const std::size_t at = (std::size_t(v) * flat.width + std::size_t(u)) * 4;
          if (flat.rgba[at] == 0) ++ink;
        }
      const auto grey = static_cast<std::uint8_t>(255 - 255 * ink / (SUB * SUB));
      for (std::size_t k = 0; k < 3; ++k) img.rgba[(std::size_t{y} * w + x) * 4 + k] = grey;
    }
  return img;
}

}  // namespace testing_words
