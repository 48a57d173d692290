#pragma once
// Text from files made safe to print on a terminal.
#include <string>
#include <string_view>

namespace text {

// Control characters (C0, DEL and C1) become \xNN escapes and malformed bytes
// U+FFFD; the rest is kept.
std::string printable(std::string_view s);

}  // namespace text
