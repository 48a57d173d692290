#pragma once
// Laid-out lettering: glyphs in design millimetres and the font cache that
// produces them.
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "design/design.hpp"
#include "design/params.hpp"
#include "geom/geom.hpp"

namespace lettering {

// A satin column between two rails; rungs set the stitch direction locally.
struct Satin {
  geom::Polyline left;
  geom::Polyline right;
  std::vector<geom::Polyline> rungs;
  bool operator==(const Satin&) const = default;
};

// An open line of running or bean stitches.
struct Run {
  geom::Polyline pts;
  bool operator==(const Run&) const = default;
};

// A filled area (even-odd ring set).
struct Fill {
  geom::RingSet rings;
  bool operator==(const Fill&) const = default;
};

using PieceShape = std::variant<Satin, Run, Fill>;

// One piece of a vector stitch-font letter.
struct GlyphPiece {
  PieceShape shape;
  design::params::Style style = design::params::Style::Run;
  design::params::Params params;
  bool operator==(const GlyphPiece&) const = default;
};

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

// Cache of fonts used to lay lettering out. Used by one thread at a time.
struct FontCache {
  // The glyphs of the lettering, in text order; empty when nothing lays out.
  std::vector<Glyph> layout_text(const design::Lettering& l);
};

}  // namespace lettering
