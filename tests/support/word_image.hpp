#pragma once
// A word of capital letters from a 5 × 7 pixel font, black on white, for text-recognition tests.
#include <algorithm>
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

}  // namespace testing_words
