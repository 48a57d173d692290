#pragma once
// Text placed in the SVG and HTML pages the program writes.
#include <string>
#include <string_view>

namespace formats {

// Escapes & < > and " for text and attribute values.
std::string xml_escape(std::string_view text);

}  // namespace formats
