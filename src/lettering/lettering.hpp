#pragma once
// Laid-out lettering: glyphs in design millimetres and the font cache that
// produces them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "design/design.hpp"
#include "geom/geom.hpp"
#include "lettering/kerning.hpp"
#include "lettering/pieces.hpp"
#include "lettering/stitch_font.hpp"

namespace lettering {

// One laid-out character in design millimetres.
struct Glyph {
  geom::RingSet rings;                                       // outline rings
  std::optional<std::vector<design::ManualStitch>> stitches;  // stitched letters
  std::optional<std::vector<GlyphPiece>> pieces;              // vector letters
  std::size_t index = 0;  // position of the character in the text
  geom::Pt at;            // baseline point under the middle of the advance
  geom::Pt dir;           // unit vector along the baseline
  char32_t ch = 0;
  bool operator==(const Glyph&) const = default;
};

// A glyph placed on its line, before alignment to the design: `at` in the
// line frame (x along the line, y down, first baseline at 0) and the geometry
// relative to `at`.
struct Placed {
  geom::RingSet rings;
  std::optional<std::vector<design::ManualStitch>> stitches;
  std::optional<std::vector<GlyphPiece>> pieces;
  std::size_t index = 0;
  geom::Pt at;
  char32_t ch = 0;
  bool operator==(const Placed&) const = default;
};

// Name of the outline font carried in the executable.
inline constexpr std::string_view BUILTIN_SANS = "Built-in Sans";

// A lettering font name of this prefix and a folder sews the stitch font of that folder.
inline constexpr std::string_view STITCH_FONT_PREFIX = "stitched:";

// Cache of outline-font files by name and of stitch fonts by folder. Misses are
// cached like hits and nothing is ever re-read. Used by one thread at a time.
struct FontCache {
  // The bytes of an outline font: the built-in font for no name or its own
  // name, otherwise the file at that path (none when it cannot be read).
  std::optional<std::span<const std::uint8_t>> bytes(const std::optional<std::string>& name);
  // The stitch font of a folder, falling back to the shipped folder of the same
  // last name; none when neither loads.
  const StitchFont* stitch_font(const std::string& folder);

  // The glyphs of the lettering, in text order; empty when nothing lays out.
  std::vector<Glyph> layout_text(const design::Lettering& l);

  std::unordered_map<std::string, std::optional<std::vector<std::uint8_t>>> files;
  std::unordered_map<std::string, std::optional<StitchFont>> fonts;
  // Each outline face's kerning with its pairs found and its work budget, by font name.
  std::unordered_map<std::string, std::shared_ptr<kerning::FaceKerning>> kerning;
};

// Characters of a stitch font placed along lines.
std::vector<Placed> place_stitched(const StitchFont& font, const design::Lettering& l);

// Adjustments, baseline, rotation and origin applied to placed glyphs.
std::vector<Glyph> finish(std::vector<Placed> placed, const design::Lettering& l);

}  // namespace lettering
