#pragma once
// What both stitch-font builders share: stitching a letter's scratch design,
// writing its two files, measuring where it sits and writing font.json.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "lettering/pieces.hpp"
#include "stitch/types/types.hpp"

namespace fontgen {

// The plan of a scratch design, none when it sews no stitch; the assembler's
// sentence when it refuses the design.
std::expected<std::optional<stitch::Pattern>, std::string> stitched_plan(design::Design& design,
                                                                          lettering::FontCache& fonts);

// Writes stem.dst (the plan, labelled with the stem) and stem.json (the pieces).
// The error is the system's text or the vector writer's.
std::expected<void, std::string> write_letter(const std::filesystem::path& folder, const std::string& stem,
                                              const stitch::Pattern& plan,
                                              const std::vector<lettering::GlyphPiece>& pieces);

// Where a letter's lowest stitch lies below the baseline (mm, rounded to 0.01),
// when it lies off the baseline.
std::optional<double> baseline_offset(const stitch::Pattern& plan);

// Half away from zero, to a multiple of 1 / per_unit.
double round_to(double v, double per_unit);
inline double round_hundredth(double v) { return round_to(v, 100.0); }
inline double round_tenth(double v) { return round_to(v, 10.0); }

// The font.json of a made stitch font. The letter metrics and the direction are
// written only when the font has them.
struct FontJson {
  std::map<std::string, double> advances;  // per letter stem, origin to next origin
  std::map<std::string, double> baselines;
  std::map<std::string, double> bearings;  // per letter stem, leftmost point from the origin
  double cap_height_mm = 0.0;
  std::string generated_by;
  std::map<std::string, double> kerning;  // per "U+0041 U+0056" pair in reading order
  double letter_spacing_mm = 0.0;
  std::string license;
  std::optional<double> max_height_mm;
  std::optional<double> min_height_mm;
  std::string name;
  std::optional<double> space_mm;
  bool right_to_left = false;
};

// Indented by two spaces, keys in alphabetical order, absent values null.
std::string font_json_text(const FontJson& meta);

// Writes font.json through a temporary sibling and a rename, so that a failed
// write leaves any earlier font.json in place.
std::expected<void, std::string> write_font_json(const std::filesystem::path& folder, const FontJson& meta);

// Creates the output folder with its parents; the error is "{folder}: {reason}".
std::expected<void, std::string> make_folder(const std::filesystem::path& folder);

}  // namespace fontgen
