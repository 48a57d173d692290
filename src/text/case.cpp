// The case-mapping library's only gateway.
#include "text/case.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace text {
namespace {

constexpr utf8proc_int32_t CAPITAL_SIGMA = 0x03A3, FINAL_SIGMA = 0x03C2;
constexpr utf8proc_int32_t CAPITAL_I_DOT = 0x0130, COMBINING_DOT_ABOVE = 0x0307;
// Stands for a byte that starts no well-formed sequence: neither cased nor case-ignorable.
constexpr utf8proc_int32_t RAW_BYTE = -1;

// Punctuation that may sit inside a word without breaking it (apostrophes,
// full stops, colons, middle dots): case-ignorable beside the marks and modifiers.
constexpr std::array<utf8proc_int32_t, 17> WORD_INNER{0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x055F,
                                                       0x05F4, 0x2018, 0x2019, 0x2024, 0x2027, 0xFE13,
                                                       0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};

bool cased(utf8proc_int32_t c) {
  // RAW_BYTE is negative and no code point, so it is answered here before the library is asked.
  if (c == RAW_BYTE) return false;
  const auto cat = utf8proc_category(c);
  return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT ||
         utf8proc_islower(c) || utf8proc_isupper(c);
}

bool case_ignorable(utf8proc_int32_t c) {
  if (c == RAW_BYTE) return false;
  const auto cat = utf8proc_category(c);
  return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_ME || cat == UTF8PROC_CATEGORY_CF ||
         cat == UTF8PROC_CATEGORY_LM || cat == UTF8PROC_CATEGORY_SK ||
         std::find(WORD_INNER.begin(), WORD_INNER.end(), c) != WORD_INNER.end();
}

// A capital sigma ends a word: a cased letter before it and none after it,
// looking past case-ignorable characters on both sides.
bool ends_word(const std::vector<utf8proc_int32_t>& cps, std::size_t i) {
  // For "ΟΔΟΣ." and i = 3, b stays at 3 because the Ο before it is not ignorable, and that Ο is
  // cased. Then a steps from 4 over the full stop to 5, the end of the text, so the sigma is
  // final.
  std::size_t b = i;
  while (b > 0 && case_ignorable(cps[b - 1])) --b;
  // With no letter before it, a sigma standing alone takes the ordinary lower case.
  if (b == 0 || !cased(cps[b - 1])) return false;
  std::size_t a = i + 1;
  while (a < cps.size() && case_ignorable(cps[a])) ++a;
  return a == cps.size() || !cased(cps[a]);
}

// The code point must be encodable: lower() writes a RAW_BYTE itself and never passes it here.
// Four bytes hold the longest UTF-8 form.
void put(std::string& out, utf8proc_int32_t c) {
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(c, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

}  // namespace

// Works in two passes, since ends_word() has to look ahead as well as back: the whole text is
// decoded first, then mapped code point by code point.
std::string lower(std::string_view s) {
  std::vector<utf8proc_int32_t> cps;
  std::vector<unsigned char> raw;  // the byte behind each RAW_BYTE, in order
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    utf8proc_int32_t c = 0;
    const auto n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(s.size() - i), &c);
    // A negative result reports a malformed sequence. Only one byte is consumed then, so decoding
    // can pick up again at the very next byte and the loop still advances.
    if (n <= 0) {
      cps.push_back(RAW_BYTE);
      raw.push_back(p[i]);
      ++i;
    } else {
      cps.push_back(c);
      i += static_cast<std::size_t>(n);
    }
  }
  std::string out;
  out.reserve(s.size());
  // Moves on once per RAW_BYTE, so the n-th marker in cps gets back the n-th byte of raw.
  std::size_t next_raw = 0;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const utf8proc_int32_t c = cps[i];
    // This test comes first because the marker must reach neither utf8proc_tolower nor put().
    if (c == RAW_BYTE) {
      out.push_back(static_cast<char>(raw[next_raw++]));
    } else if (c == CAPITAL_SIGMA && ends_word(cps, i)) {
      put(out, FINAL_SIGMA);
    } else if (c == CAPITAL_I_DOT) {
      // The two UTF-8 bytes of U+0130 become three here, so the result can be longer than the
      // input.
      put(out, 'i');
      put(out, COMBINING_DOT_ABOVE);
    } else {
      put(out, utf8proc_tolower(c));
    }
  }
  return out;
}

bool is_lowercase(char32_t c) {
  // The range check runs before the cast, as a large char32_t could otherwise turn into a negative
  // code point.
  return c <= 0x10FFFF && utf8proc_islower(static_cast<utf8proc_int32_t>(c));
}

bool is_letter_or_digit(char32_t c) {
  if (c > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND: return true;
    default: return false;
  }
}

bool is_white_space(char32_t c) {
  // The code points of the White_Space property (Unicode 15).
  constexpr std::array<std::pair<char32_t, char32_t>, 10> SPANS{{{0x0009, 0x000D},
                                                                  {0x0020, 0x0020},
                                                                  {0x0085, 0x0085},
                                                                  {0x00A0, 0x00A0},
                                                                  {0x1680, 0x1680},
                                                                  {0x2000, 0x200A},
                                                                  {0x2028, 0x2029},
                                                                  {0x202F, 0x202F},
                                                                  {0x205F, 0x205F},
                                                                  {0x3000, 0x3000}}};
  // Both ends of a span belong to it: U+200A matches, U+200B does not.
  return std::any_of(SPANS.begin(), SPANS.end(), [c](const auto& s) { return c >= s.first && c <= s.second; });
}

}  // namespace text
