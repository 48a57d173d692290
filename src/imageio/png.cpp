#include "imageio/png.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <string_view>
#include <thread>

namespace imageio::png {

namespace {

// zlib's fast levels: previews are large areas of flat colour that the
// fastest matching already finds.
constexpr int LEVEL = 1;
// Raw deflate (no zlib wrapper) with the full 32 KiB window.
constexpr int RAW_WINDOW_BITS = -15;
constexpr int MEM_LEVEL = 8;
// The zlib stream header: deflate with a 32 KiB window (0x78), fastest
// compression flagged, the check bits making the pair a multiple of 31.
constexpr std::array<std::uint8_t, 2> ZLIB_HEADER = {0x78, 0x01};
// IDAT chunks are cut at this size, well below the format's 2^31 − 1 limit.
constexpr std::size_t MAX_CHUNK = std::size_t{1} << 30;
// Colour types of the header: grey and RGBA.
constexpr std::uint8_t GREY = 0, RGBA = 6;
constexpr std::array<std::uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Band {
  std::uint32_t first_row = 0, rows = 0;
  std::vector<std::uint8_t> deflated;
  uLong adler = 0;
  std::size_t raw_bytes = 0;
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  const std::size_t at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  if (size) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, out.data() + at, out.size() - at);
  put32(out, static_cast<std::uint32_t>(crc));
}

// One worker's buffers, reused from band to band: no fresh pages per band.
struct Scratch {
  std::vector<std::uint8_t> raw, out;
};

// Deflates the band's rows (each after a "no filter" byte). Every band but the
// last ends in a full flush, byte-aligned, so the bands join into one stream.
void deflate_band(Band& band, std::size_t row_bytes, const std::uint8_t* px, bool last, Scratch& scratch) {
  std::vector<std::uint8_t>& raw = scratch.raw;
  raw.clear();
  raw.reserve(std::size_t{band.rows} * (row_bytes + 1));
  for (std::uint32_t r = 0; r < band.rows; ++r) {
    raw.push_back(0);
    const std::uint8_t* row = px + std::size_t{band.first_row + r} * row_bytes;
    raw.insert(raw.end(), row, row + row_bytes);
  }
  band.raw_bytes = raw.size();
  band.adler = adler32_z(adler32(0L, Z_NULL, 0), raw.data(), raw.size());
  z_stream z{};
  [[maybe_unused]] const int init = deflateInit2(&z, LEVEL, Z_DEFLATED, RAW_WINDOW_BITS, MEM_LEVEL, Z_DEFAULT_STRATEGY);
  assert(init == Z_OK);
  // A flush marker and block headers add a few bytes beyond the bound.
  std::vector<std::uint8_t>& out = scratch.out;
  out.resize(deflateBound(&z, raw.size()) + 16);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  [[maybe_unused]] const int done = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  assert(last ? done == Z_STREAM_END : done == Z_OK);
  assert(z.avail_in == 0);
  band.deflated.assign(out.begin(), out.end() - z.avail_out);
  deflateEnd(&z);
}

std::vector<Band> bands_of(std::uint32_t height, std::size_t row_bytes) {
  const auto rows_per_band =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, BAND_BYTES / (row_bytes + 1)));
  std::vector<Band> bands;
  for (std::uint32_t r = 0; r < height; r += rows_per_band)
    bands.push_back({r, std::min(rows_per_band, height - r), {}, 0, 0});
  return bands;
}

// Deflates the bands on up to one thread per core, each taking the next band.
void deflate_all(std::vector<Band>& bands, std::size_t row_bytes, const std::uint8_t* px) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    Scratch scratch;
    for (std::size_t i = next++; i < bands.size(); i = next++)
      deflate_band(bands[i], row_bytes, px, i + 1 == bands.size(), scratch);
  };
  const std::size_t threads = std::min<std::size_t>(bands.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::jthread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
}

}  // namespace

std::vector<std::uint8_t> write(std::uint32_t width, std::uint32_t height, int channels, const std::uint8_t* px) {
  assert(channels == 1 || channels == 4);
  const std::size_t row_bytes = std::size_t{width} * static_cast<std::size_t>(channels);
  std::vector<Band> bands = bands_of(height, row_bytes);
  deflate_all(bands, row_bytes, px);

  std::vector<std::uint8_t> stream(ZLIB_HEADER.begin(), ZLIB_HEADER.end());
  uLong adler = adler32(0L, Z_NULL, 0);
  for (const Band& b : bands) {
    stream.insert(stream.end(), b.deflated.begin(), b.deflated.end());
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.raw_bytes));
  }
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));

  std::vector<std::uint8_t> out(SIGNATURE.begin(), SIGNATURE.end());
  std::vector<std::uint8_t> header;
  put32(header, width);
  put32(header, height);
  // Bit depth 8, colour type, deflate, adaptive filtering method, no interlace.
  header.insert(header.end(), {8, channels == 4 ? RGBA : GREY, 0, 0, 0});
  chunk(out, "IHDR", header.data(), header.size());
  for (std::size_t at = 0; at < stream.size(); at += MAX_CHUNK)
    chunk(out, "IDAT", stream.data() + at, std::min(MAX_CHUNK, stream.size() - at));
  chunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace imageio::png
