#pragma once
// UTF-8: checks for file contents, environment values and paths, and encoding.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace text::utf8 {

// Length of the well-formed sequence starting at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are refused).
inline std::size_t sequence_length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  const std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  std::uint32_t cp = n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

inline bool valid(std::string_view s) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (std::size_t i = 0; i < s.size();) {
    // Runs of ASCII a word at a time: documents are mostly ASCII.
    while (i + kWord <= s.size()) {
      std::uint64_t w = 0;
      std::memcpy(&w, s.data() + i, kWord);
      if ((w & kHighBits) != 0) break;
      i += kWord;
    }
    if (i == s.size()) break;
    const std::size_t n = sequence_length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The text with every byte that starts no well-formed sequence replaced by U+FFFD.
inline std::string lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sequence_length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append(std::string& s, char32_t c);

// The code points of the text, each byte that starts no well-formed sequence read as U+FFFD.
std::u32string decode(std::string_view s);

}  // namespace text::utf8
