#pragma once
// Unicode case mapping.
#include <string>
#include <string_view>

namespace text {

// The text in lower case by the full Unicode mappings: every code point's
// lower case, with the context rule of the Greek final sigma and the
// one-to-two mapping of the dotted capital I; no language-specific rules.
// Bytes that are no well-formed UTF-8 are kept as they are.
std::string lower(std::string_view s);

// Whether the code point has the Unicode lower-case property.
bool is_lowercase(char32_t c);

// Whether the code point is a Unicode letter (general category L) or a decimal digit (Nd).
bool is_letter_or_digit(char32_t c);

// Whether the code point has the Unicode white-space property.
bool is_white_space(char32_t c);

}  // namespace text
