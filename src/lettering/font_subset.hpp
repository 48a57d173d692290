#pragma once
// A stitch font read for one text: only the letters it uses.
#include <expected>
#include <string>

#include "lettering/stitch_font.hpp"

namespace lettering {

// The stitch font of the folder with only the letter files of these characters
// read; the loader's sentence (naming the file) when one of them fails.
std::expected<StitchFont, std::string> load_letters(const std::string& folder, const std::u32string& only);

}  // namespace lettering
