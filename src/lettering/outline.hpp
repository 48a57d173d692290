#pragma once
// Outline fonts: glyph outlines flattened to rings and characters placed along
// lines with the font's advances and pair kerning.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "design/design.hpp"
#include "geom/geom.hpp"
#include "lettering/kerning.hpp"
#include "lettering/lettering.hpp"

namespace lettering {

// Receives one glyph's outline (font units) and keeps its closed rings; every
// curve segment becomes a fixed number of points.
struct Flatten {
  geom::RingSet rings;
  std::vector<geom::Pt> current;
  geom::Pt last;

  void move_to(geom::Pt p);
  void line_to(geom::Pt p);
  void quad_to(geom::Pt c, geom::Pt e);
  void curve_to(geom::Pt c1, geom::Pt c2, geom::Pt e);
  void close();
  // Keeps `current` as a ring when it holds three or more points (a repeated
  // closing point dropped) and starts an empty one.
  void finish();
};

// Points each curve segment is flattened to, whatever the size.
inline constexpr int CURVE_POINTS = 8;

// The characters placed with a TrueType or OpenType font (face 0); none when the
// bytes do not parse as a font. When the kerning data needs more work than its
// budget the text is set without kerning and `kerning_dropped` is set.
std::optional<std::vector<Placed>> place_outline(std::span<const std::uint8_t> font, const design::Lettering& l,
                                                 bool* kerning_dropped = nullptr);
// The same with the face's kerning kept by the caller (see kerning::FaceKerning):
// once its budget is spent every later text is set without kerning.
std::optional<std::vector<Placed>> place_outline(std::span<const std::uint8_t> font, const design::Lettering& l,
                                                 kerning::FaceKerning& kerning, bool* kerning_dropped);

// The kerning tables of the font's face 0; none when the bytes do not parse as a font.
std::shared_ptr<kerning::FaceKerning> face_kerning(std::span<const std::uint8_t> font);

}  // namespace lettering
