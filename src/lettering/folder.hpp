#pragma once
// The stitch-font folder: font.json, vector letter files and the names of
// letter files.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lettering/pieces.hpp"

namespace lettering {

// font.json.
struct FontMeta {
  std::string name;
  double cap_height_mm = 0.0;
  double letter_spacing_mm = 0.0;
  std::string license;
  std::optional<double> space_mm;
  std::optional<double> min_height_mm;
  std::optional<double> max_height_mm;
  // Per stitched letter, keyed by its file stem: depth of its lowest point below the baseline.
  std::map<std::string, double> baselines;
  // Letters read from right to left.
  bool right_to_left = false;
  // Per letter, keyed by its file stem: from the letter's origin to the next
  // letter's origin, and where its leftmost point lies right of its origin.
  std::map<std::string, double> advances;
  std::map<std::string, double> bearings;
  // Per pair of letter stems in reading order ("U+0041 U+0056"): added between them.
  std::map<std::string, double> kerning;
  bool operator==(const FontMeta&) const = default;
};

// The value of `text_direction` for fonts read from right to left.
inline constexpr std::string_view RIGHT_TO_LEFT = "rtl";
inline constexpr std::string_view LEFT_TO_RIGHT = "ltr";

// A vector letter file.
struct VectorGlyph {
  std::vector<GlyphPiece> pieces;
  bool operator==(const VectorGlyph&) const = default;
};

// The value, or the reader's message naming the problem with its line and column.
std::expected<FontMeta, std::string> read_font_meta(std::string_view text);
std::expected<VectorGlyph, std::string> read_vector_glyph(std::string_view text);

// Compact JSON of a vector letter, keys in their fixed order.
std::string write_vector_glyph(const VectorGlyph& glyph);

// What a letter file's name says: the character and the extension in lower case.
struct LetterName {
  char32_t ch = 0;
  std::string ext;
  bool operator==(const LetterName&) const = default;
};
// None when the name is not "U+" and hexadecimal digits of a Unicode scalar
// value before its last dot. The extension is not checked here.
std::optional<LetterName> parse_letter_name(std::string_view file_name);

// "U+" and the code point in upper-case hexadecimal, at least four digits.
std::string letter_stem(char32_t ch);

// The key of a kerning pair: both stems, a space between.
std::string pair_key(char32_t first, char32_t second);
// The two letters of a kerning key; none when it does not name two letters.
std::optional<std::pair<char32_t, char32_t>> parse_pair_key(std::string_view key);

}  // namespace lettering

namespace fontgen {

// Writes stem + ".json" in the folder with every coordinate rounded to 0.001 mm.
// The error is the system's text alone.
std::expected<void, std::string> write_vector(const std::filesystem::path& folder, std::string_view stem,
                                              std::vector<lettering::GlyphPiece> pieces);

}  // namespace fontgen
