#pragma once
// Texts from data cut to a readable length before they are shown.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The text itself when it has at most `max_chars` characters (code points; a
// byte that starts no well-formed sequence counts as one), else its first
// `max_chars - 1` characters and "…".
std::string shorten(std::string_view s, std::size_t max_chars);

}  // namespace text
