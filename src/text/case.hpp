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

}  // namespace text
