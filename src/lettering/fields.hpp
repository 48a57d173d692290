#pragma once
// Field placeholders such as "{name}" in lettering text.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lettering {

// Replaces every "{key}" by its value, pair after pair; a later pair sees what
// an earlier pair inserted, and inserted text is not searched again by the
// same pair.
std::string fill_fields(std::string_view text, const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace lettering
