#include "imageio/png.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imageio/imageio.hpp"

namespace {

// A preview-like picture: flat ground, a few coloured bars, and a noisy patch
// that compresses poorly, so bands of very different sizes join.
imageio::Image picture(std::uint32_t w, std::uint32_t h) {
  imageio::Image img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255)};
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &img.rgba[(std::size_t{y} * w + x) * 4];
      if ((x / 40 + y / 25) % 3 == 0) px[0] = px[1] = 40;
      if (y > h / 2 && x < w / 3) {
        seed = seed * 1103515245u + 12345u;
        px[0] = static_cast<std::uint8_t>(seed >> 16);
        px[3] = static_cast<std::uint8_t>(seed >> 24);
      }
    }
  return img;
}

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The concatenated IDAT data, inflated and checked by zlib itself (its
// Adler-32 included); nothing when the stream does not check out.
std::optional<std::vector<std::uint8_t>> inflate_idat(const std::vector<std::uint8_t>& file, std::size_t raw_size) {
  std::vector<std::uint8_t> stream;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t len = get32(file, at);
    const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
    if (type == "IDAT") stream.insert(stream.end(), file.begin() + long(at) + 8, file.begin() + long(at) + 8 + len);
    const uLong crc = crc32(0L, file.data() + at + 4, len + 4);
    if (crc != get32(file, at + 8 + len)) return std::nullopt;
    at += 12 + len;
  }
  std::vector<std::uint8_t> raw(raw_size);
  uLongf got = raw.size();
  if (uncompress(raw.data(), &got, stream.data(), stream.size()) != Z_OK || got != raw_size) return std::nullopt;
  return raw;
}

TEST(PngWriter, BandsJoinIntoOneCheckedStreamAndKeepEveryPixel) {
  // 900 × 700 RGBA rows make eight bands.
  const imageio::Image img = picture(900, 700);
  const std::vector<std::uint8_t> file = imageio::png::write(img.width, img.height, 4, img.rgba.data());
  const std::size_t row = std::size_t{img.width} * 4 + 1;
  ASSERT_GT(row * img.height, 4 * imageio::png::BAND_BYTES);
  const auto raw = inflate_idat(file, row * img.height);
  ASSERT_TRUE(raw) << "the stream or a chunk's CRC does not check out";
  for (std::uint32_t y = 0; y < img.height; ++y) {
    ASSERT_EQ((*raw)[y * row], 0) << "row " << y << " is unfiltered";
    ASSERT_TRUE(std::equal(img.rgba.begin() + long(y * (row - 1)), img.rgba.begin() + long((y + 1) * (row - 1)),
                           raw->begin() + long(y * row + 1)))
        << "row " << y;
  }
  const auto back = imageio::decode(file);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, img);
}

TEST(PngWriter, OddShapesDecodeAndWriteTheSameBytesAgain) {
  for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{3000u, 1u}, std::pair{1u, 3000u}, std::pair{200000u, 2u}}) {
    const imageio::Image img = picture(w, h);
    const auto file = imageio::png::write(w, h, 4, img.rgba.data());
    ASSERT_TRUE(inflate_idat(file, (std::size_t{w} * 4 + 1) * h)) << w << " x " << h;
    // Rows longer than a band are bands of their own; past the decoder's limits
    // only the stream is checked.
    if (w <= imageio::MAX_SIDE) {
      const auto back = imageio::decode(file);
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(*back, img) << w << " x " << h;
    }
    // Bands are fixed by the image: writing again gives the same bytes.
    EXPECT_EQ(imageio::png::write(w, h, 4, img.rgba.data()), file);
  }
}

}  // namespace
