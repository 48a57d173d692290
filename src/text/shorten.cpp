/*
 * Cuts text between whole UTF-8 sequences, never inside one.
 */
#include "text/shorten.hpp"

#include "text/utf8.hpp"

namespace text {

namespace {

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

// The byte length of the first `n` characters.
std::size_t prefix_bytes(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  // A malformed byte has length 0; counting it as 1 keeps the loop moving.
  for (std::size_t k = 0; k < n && i < s.size(); ++k) i += std::max<std::size_t>(utf8::sequence_length(s, i), 1);
  return i;
}

}  // namespace

std::string shorten(std::string_view s, std::size_t max_chars) {
  const std::size_t keep = prefix_bytes(s, max_chars);
  // "abcdef" with max_chars 4 gives keep = 4 < 6, hence "abc…".
  if (keep >= s.size()) return std::string(s);
  if (max_chars == 0) return {};
  std::string out(s.substr(0, prefix_bytes(s, max_chars - 1)));
  out += ELLIPSIS;
  return out;
}

}  // namespace text
