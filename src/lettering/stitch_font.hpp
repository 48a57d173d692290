#pragma once
// A stitch font loaded from its folder, and its size advice.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design/design.hpp"
#include "lettering/pieces.hpp"

namespace lettering {

// A letter's advance runs from its origin to the next letter's origin; its
// leftmost point lies `bearing` right of its origin. Without metrics in
// font.json the advance is the letter's width and the bearing 0.
struct StitchedLetter {
  std::vector<design::ManualStitch> stitches;  // mm, leftmost point at x = 0
  double advance = 0.0;
  double bearing = 0.0;
  bool operator==(const StitchedLetter&) const = default;
};

struct VectorLetter {
  std::vector<GlyphPiece> pieces;  // mm at the font's cap height, leftmost point at x = 0
  double advance = 0.0;
  double bearing = 0.0;
  bool operator==(const VectorLetter&) const = default;
};

struct PairHash {
  std::size_t operator()(std::pair<char32_t, char32_t> p) const {
    return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(p.first) << 32 | p.second);
  }
};

struct StitchFont {
  std::string name;
  double cap_height_mm = 0.0;  // at least MIN_CAP_HEIGHT_MM
  double letter_spacing_mm = 0.0;
  std::optional<double> space_mm;
  std::optional<double> min_height_mm;
  std::optional<double> max_height_mm;
  std::string license;
  std::unordered_map<char32_t, StitchedLetter> stitched;
  std::unordered_map<char32_t, VectorLetter> vectors;
  bool right_to_left = false;
  // mm added between two letters, keyed by the pair in reading order.
  std::unordered_map<std::pair<char32_t, char32_t>, double, PairHash> kerning;

  // Reads a stitch-font folder; the first problem fails the whole font.
  static std::expected<StitchFont, std::string> load(const std::string& folder);

  // Distinct characters over both letter tables.
  std::size_t len() const;
  // A warning when a capital height (mm) lies outside the recommended range.
  std::optional<std::string> size_problem(double height) const;
  // One sentence on the sizes the font sews well at.
  std::string size_note() const;
  // Fonts with at least one vector letter are stitched afresh at any size.
  bool is_vector() const { return !vectors.empty(); }
};

// Cap heights below this load as this: smaller letters cannot be scaled from.
inline constexpr double MIN_CAP_HEIGHT_MM = 0.5;

}  // namespace lettering
