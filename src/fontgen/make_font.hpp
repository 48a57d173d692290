#pragma once
// Stitch fonts digitized letter by letter from an outline font.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lettering/lettering.hpp"

namespace fontgen {

struct FontRequest {
  std::string font;     // an outline-font file or "Built-in Sans"
  std::string chars;    // every character but white space is made, in order
  std::string name;     // the font's display name
  std::string license;  // the licence note recorded in font.json
  double height = 10.0;  // capital height (mm) at which the letters are digitized
};

// Writes a vector letter and a DST file per character that stitches, then
// font.json; the count of letters made.
std::expected<std::size_t, std::string> make_stitch_font(const FontRequest& request,
                                                         const std::filesystem::path& output);

// The x of the second glyph of the text laid out in the font at the height
// without letter spacing; none with fewer than two glyphs.
std::optional<double> space_width(lettering::FontCache& fonts, const std::string& font, double height,
                                  std::string_view text);

// The last ordinary component of a path; empty when there is none.
std::string path_name(std::string_view path);
// That component up to its last dot, when the dot is not its first character.
std::string path_stem(std::string_view path);

}  // namespace fontgen
