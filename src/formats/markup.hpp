#pragma once
// Text placed in the SVG and HTML pages the program writes.
#include <string>
#include <string_view>

namespace formats {

// Escapes & < > and " for text and attribute values, and drops what XML 1.0
// does not allow: control characters other than tab and line ends, U+FFFE,
// U+FFFF and bytes that are not well-formed UTF-8.
std::string xml_escape(std::string_view text);

}  // namespace formats
