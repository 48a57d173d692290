#pragma once
// Test names for parameterised tables: a row's description in CamelCase letters
// and digits, as GoogleTest requires.
#include <cctype>
#include <string>
#include <string_view>

namespace test_support {

inline std::string param_name(std::string_view text) {
  std::string out;
  bool upper = true;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return out.empty() ? std::string("Unnamed") : out;
}

}  // namespace test_support
