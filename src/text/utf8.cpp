/*
 * Converts between code points and UTF-8 bytes, leaving the check of each sequence to
 * sequence_length().
 */
#include "text/utf8.hpp"

namespace text::utf8 {

void append(std::string& s, char32_t c) {
  auto byte = [&s](char32_t b) { s += static_cast<char>(b); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC splits into 0x2, 0x02 and 0x2C, giving the bytes E2 82 AC.
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | ((c >> 18) & 0x07));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sequence_length(s, i);
    if (n == 0) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's length bits are masked off; each continuation byte then adds six bits.
    // sequence_length() has already checked that those bytes exist.
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    out += cp;
    i += n;
  }
  return out;
}

}  // namespace text::utf8
