#pragma once
// File names: extensions and ASCII case.
#include <string>
#include <string_view>

namespace text {

// The character in ASCII lower case; other bytes are kept.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The text in ASCII lower case.
std::string ascii_lower(std::string_view s);

// The text after the last dot of the path's last component, when that dot is
// not the component's first character; empty otherwise. Case is kept.
std::string path_ext(std::string_view path);

// path_ext in ASCII lower case.
std::string lower_ext(std::string_view path);

}  // namespace text
