#include "formats/markup.hpp"

#include "text/utf8.hpp"

namespace formats {
namespace {

// Whether the well-formed sequence of n bytes at text[i] is a character XML 1.0
// allows: no control character but tab and line ends, and neither U+FFFE nor U+FFFF
// (the only noncharacters XML refuses, encoded EF BF BE and EF BF BF).
bool xml_char(std::string_view seq) {
  if (seq.size() == 1) {
    const auto c = static_cast<unsigned char>(seq[0]);
    return c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
  }
  return !(seq.size() == 3 && seq[0] == '\xEF' && seq[1] == '\xBF' && (seq[2] == '\xBE' || seq[2] == '\xBF'));
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = text::utf8::sequence_length(text, i);
    if (n == 0) {  // a stray byte: dropped
      ++i;
      continue;
    }
    const std::string_view seq = text.substr(i, n);
    i += n;
    if (!xml_char(seq)) continue;
    switch (seq[0]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.append(seq);
    }
  }
  return out;
}

}  // namespace formats
