/*
 * Decodes the text and re-encodes it one code point at a time, escaping controls.
 */
#include "text/printable.hpp"

#include "text/utf8.hpp"

namespace text {

std::string printable(std::string_view s) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (const char32_t c : utf8::decode(s)) {
    const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    if (!control) {
      utf8::append(out, c);
      continue;
    }
    out += "\\x";
    // Controls lie below 0xA0, so two digits suffice: U+009B becomes \x9B.
    out += HEX[(c >> 4) & 0xF];
    out += HEX[c & 0xF];
  }
  return out;
}

}  // namespace text
