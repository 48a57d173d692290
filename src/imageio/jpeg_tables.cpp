#include "imageio/jpeg_tables.hpp"

#include <algorithm>
#include <cstddef>

namespace imageio::jpeg {

namespace {

// Markers, the byte after 0xFF.
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t SOS = 0xDA;
constexpr std::uint8_t DQT = 0xDB;
constexpr std::uint8_t DNL = 0xDC;
constexpr std::uint8_t DRI = 0xDD;
constexpr std::uint8_t DHT = 0xC4;
constexpr std::uint8_t COM = 0xFE;
constexpr std::uint8_t FIRST_APP = 0xE0, LAST_APP = 0xEF;
constexpr std::uint8_t FIRST_RST = 0xD0, LAST_RST = 0xD7;
// The frames the decoder reads: baseline, extended and progressive Huffman.
constexpr std::uint8_t FIRST_SOF = 0xC0, LAST_SOF = 0xC2;
// What the marker reader gives where no 0xFF stands: the decoder's "no marker".
constexpr std::uint8_t NO_MARKER = 0xFF;

// Codes a Huffman table holds: one symbol per byte value.
constexpr std::size_t MAX_HUFFMAN_CODES = 256;
// Code lengths 1..16, each with the count of codes that long.
constexpr std::size_t CODE_LENGTHS = 16;
constexpr int DHT_TABLE_HEADER = 1 + static_cast<int>(CODE_LENGTHS);
// Largest table class and destination the decoder accepts (AC, fourth table).
constexpr int MAX_TABLE_CLASS = 1, MAX_TABLE_SLOT = 3;
// A quantisation table: 64 values of one or two bytes after its one-byte header.
constexpr int QUANT_VALUES = 64;
constexpr int MAX_QUANT_PRECISION = 1, MAX_QUANT_SLOT = 3;
constexpr int DRI_LENGTH = 4;
constexpr int DNL_BODY = 4;
constexpr int SEGMENT_LENGTH_BYTES = 2;

// Reads as the decoder does: zeros past the end.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  bool at_end() const { return at >= bytes.size(); }
  std::uint8_t get8() { return at < bytes.size() ? bytes[at++] : std::uint8_t{0}; }
  int get16() {
    const int high = get8();
    return (high << 8) | get8();
  }
  void skip(int n) { at = std::min(bytes.size(), at + static_cast<std::size_t>(std::max(n, 0))); }
};

// The next marker: 0xFF, any fill bytes, then the marker; NO_MARKER otherwise.
std::uint8_t next_marker(Reader& r) {
  std::uint8_t x = r.get8();
  if (x != 0xFF) return NO_MARKER;
  while (x == 0xFF && !r.at_end()) x = r.get8();
  return x == 0xFF ? std::uint8_t{0} : x;
}

bool is_frame(std::uint8_t m) { return m >= FIRST_SOF && m <= LAST_SOF; }
bool is_restart(std::uint8_t m) { return m >= FIRST_RST && m <= LAST_RST; }

// What reading a segment leads to: the next segment, the decoder giving up, or a refusal.
enum class Step { Next, DecoderStops, Refuse };

Step huffman_segment(Reader& r) {
  int left = r.get16() - SEGMENT_LENGTH_BYTES;
  while (left > 0) {
    const int q = r.get8();
    if ((q >> 4) > MAX_TABLE_CLASS || (q & 15) > MAX_TABLE_SLOT) return Step::DecoderStops;
    std::size_t codes = 0;
    for (std::size_t i = 0; i < CODE_LENGTHS; ++i) codes += r.get8();
    if (codes > MAX_HUFFMAN_CODES) return Step::Refuse;
    r.skip(static_cast<int>(codes));
    left -= DHT_TABLE_HEADER + static_cast<int>(codes);
  }
  return left == 0 ? Step::Next : Step::DecoderStops;
}

Step quantisation_segment(Reader& r) {
  int left = r.get16() - SEGMENT_LENGTH_BYTES;
  while (left > 0) {
    const int q = r.get8();
    const int precision = q >> 4;
    if (precision > MAX_QUANT_PRECISION || (q & 15) > MAX_QUANT_SLOT) return Step::DecoderStops;
    const int body = QUANT_VALUES * (precision + 1);
    r.skip(body);
    left -= 1 + body;
  }
  return left == 0 ? Step::Next : Step::DecoderStops;
}

// A segment between markers other than a frame or a scan.
Step table_or_note(Reader& r, std::uint8_t marker) {
  if (marker == DHT) return huffman_segment(r);
  if (marker == DQT) return quantisation_segment(r);
  if (marker == DRI) {
    if (r.get16() != DRI_LENGTH) return Step::DecoderStops;
    r.skip(SEGMENT_LENGTH_BYTES);
    return Step::Next;
  }
  if ((marker >= FIRST_APP && marker <= LAST_APP) || marker == COM) {
    const int length = r.get16();
    if (length < SEGMENT_LENGTH_BYTES) return Step::DecoderStops;
    r.skip(length - SEGMENT_LENGTH_BYTES);
    return Step::Next;
  }
  return Step::DecoderStops;
}

// The marker ending a scan's coded data. The decoder stops at the first marker
// other than a restart; reading on to it checks every table the decoder can reach.
std::uint8_t marker_after_scan(Reader& r) {
  while (!r.at_end()) {
    if (r.bytes[r.at] != 0xFF) {
      ++r.at;
      continue;
    }
    const std::uint8_t c = next_marker(r);
    if (c != 0 && !is_restart(c)) return c;
  }
  return NO_MARKER;
}

std::expected<void, std::string> refused() {
  return std::unexpected(std::string("damaged JPEG image: a Huffman table lists more than 256 codes"));
}

}  // namespace

std::expected<void, std::string> check_huffman_tables(std::span<const std::uint8_t> bytes) {
  Reader r{bytes};
  if (next_marker(r) != SOI) return {};
  // Before the frame the decoder passes over padding between segments.
  std::uint8_t m = next_marker(r);
  while (!is_frame(m)) {
    const Step step = table_or_note(r, m);
    if (step == Step::Refuse) return refused();
    if (step == Step::DecoderStops) return {};
    m = next_marker(r);
    while (m == NO_MARKER) {
      if (r.at_end()) return {};
      m = next_marker(r);
    }
  }
  r.skip(r.get16() - SEGMENT_LENGTH_BYTES);
  // After it, segments follow one another, with coded data after each scan.
  m = next_marker(r);
  while (m != EOI && !r.at_end()) {
    if (m == SOS) {
      r.skip(r.get16() - SEGMENT_LENGTH_BYTES);
      m = marker_after_scan(r);
      continue;
    }
    if (m == DNL) {
      r.skip(DNL_BODY);
    } else {
      const Step step = table_or_note(r, m);
      if (step == Step::Refuse) return refused();
      if (step == Step::DecoderStops) return {};
    }
    m = next_marker(r);
  }
  return {};
}

}  // namespace imageio::jpeg
