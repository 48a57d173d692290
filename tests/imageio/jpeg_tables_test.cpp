#include "imageio/jpeg_tables.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "imageio/imageio.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* REFUSED = "damaged JPEG image: a Huffman table lists more than 256 codes";

// A small baseline JPEG as the program's own encoder writes it.
Bytes small_jpeg() {
  const auto path =
      std::filesystem::temp_directory_path() / ("velmora-jpeg-tables-" + std::to_string(::getpid()) + ".jpg");
  imageio::Image img{16, 8, {}};
  for (int i = 0; i < 16 * 8; ++i) img.rgba.insert(img.rgba.end(), {180, 60, static_cast<std::uint8_t>(i), 255});
  EXPECT_TRUE(imageio::save(path, img));
  auto bytes = imageio::read_file(path);
  std::filesystem::remove(path);
  return bytes.value();
}

// A segment defining AC table 3 (one the image does not use) with `codes`
// codes: 255 of 8 bits, the rest of 9 bits.
Bytes huffman_segment(int codes) {
  Bytes counts(16, 0);
  counts[7] = static_cast<std::uint8_t>(std::min(codes, 255));
  counts[8] = static_cast<std::uint8_t>(codes - counts[7]);
  const int length = 2 + 1 + 16 + codes;
  Bytes s{0xFF, 0xC4, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF), 0x13};
  for (const std::uint8_t count : counts) s.push_back(count);
  for (int i = 0; i < codes; ++i) s.push_back(static_cast<std::uint8_t>(i));
  return s;
}

Bytes comment_holding(const Bytes& body) {
  const auto length = body.size() + 2;
  Bytes s{0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

std::size_t find_marker(const Bytes& b, std::uint8_t marker) {
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  }
  ADD_FAILURE() << "no marker " << int{marker};
  return 0;
}

}  // namespace

// The decoder writes a table's codes into arrays of 257 entries; a table
// listing more must be refused wherever the decoder would read it, and the
// same bytes where the decoder never reads a table must not refuse the image.
TEST(JpegTables, ATableListingMoreThan256CodesIsRefusedWhereverTheDecoderReadsIt) {
  const Bytes jpeg = small_jpeg();
  const std::size_t frame = find_marker(jpeg, 0xC0);
  const std::size_t end = find_marker(jpeg, 0xD9);
  struct Case {
    const char* what;
    std::size_t at;
    Bytes inserted;
    bool refused;
  };
  const Bytes padding{0x00, 0x00, 0x00};
  Bytes padded = padding;
  const Bytes bad = huffman_segment(257);
  padded.insert(padded.end(), bad.begin(), bad.end());
  const std::vector<Case> cases{
      {"256 codes before the frame", frame, huffman_segment(256), false},
      {"257 codes before the frame", frame, huffman_segment(257), true},
      {"510 codes before the frame", frame, huffman_segment(510), true},
      {"257 codes after padding before the frame", frame, padded, true},
      {"257 codes after the scan", end, huffman_segment(257), true},
      {"257 codes inside a comment", frame, comment_holding(huffman_segment(257)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = jpeg;
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(c.at), c.inserted.begin(), c.inserted.end());
    const auto img = imageio::decode(b);
    const auto size = imageio::size_of(b);
    if (c.refused) {
      ASSERT_FALSE(img);
      EXPECT_EQ(img.error(), REFUSED);
      if (c.at == frame) {
        ASSERT_FALSE(size);
        EXPECT_EQ(size.error(), REFUSED);
      }
    } else {
      ASSERT_TRUE(img) << img.error();
      EXPECT_EQ(img->width, 16u);
      EXPECT_TRUE(size);
    }
  }
  EXPECT_TRUE(imageio::decode(jpeg));
}

// Cut short or padded anywhere, the walk ends without reading past the bytes.
TEST(JpegTables, EveryCutOfAnImageIsWalkedSafely) {
  Bytes jpeg = small_jpeg();
  const Bytes bad = huffman_segment(300);
  jpeg.insert(jpeg.end() - 2, bad.begin(), bad.end());
  for (std::size_t n = 0; n <= jpeg.size(); ++n) {
    const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(n));
    (void)imageio::jpeg::check_huffman_tables(cut);
    (void)imageio::decode(cut);
  }
  EXPECT_FALSE(imageio::jpeg::check_huffman_tables(jpeg));
}
