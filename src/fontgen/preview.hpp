#pragma once
// A sample text stitched in a stitch font.
#include <expected>
#include <string>

#include "stitch/types/types.hpp"

namespace fontgen {

// The plan of the text, centred, in the stitch font of the folder (a canonical
// path) at the capital height; "{folder} has no letters for that text" when
// nothing stitches.
std::expected<stitch::Pattern, std::string> preview_plan(const std::string& folder, const std::string& text,
                                                         double height);

}  // namespace fontgen
