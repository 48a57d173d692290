#pragma once
// Ink/Stitch font folders to stitch-font folders.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fontgen {

struct Imported {
  std::string name;
  std::size_t letters = 0;   // letters written, a repeated letter counted again
  std::size_t left_out = 0;  // path elements Velmora cannot stitch
};

// Reads font.json, ltr.svg (or →.svg) and LICENSE from `input` and writes the
// letters, font.json and LICENSE into `output`.
std::expected<Imported, std::string> import_inkstitch(const std::filesystem::path& input,
                                                      const std::filesystem::path& output);

// The licence of an imported font: the font's own licence name and the first two
// lines of its LICENSE text, then the note on how its letters were made.
std::string import_license(const std::optional<std::string>& font_license, std::string_view license_text);

// Millimetres per user unit from the root's width and viewBox width.
double svg_scale(const std::string* width, double view_width);

// An SVG length (a number and an optional absolute unit) in millimetres; none
// for percentages, unknown units or no number.
std::optional<double> length_mm(const std::string* length);

}  // namespace fontgen
