#pragma once
// The one gateway to the outline-font parser: a parsed face and the few things
// the lettering reads from it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lettering/outline.hpp"

namespace lettering {

class OutlineFace {
 public:
  // Face 0 of the font; none when the bytes do not parse. The bytes must
  // outlive the face.
  static std::optional<OutlineFace> open(std::span<const std::uint8_t> bytes);
  ~OutlineFace();
  OutlineFace(OutlineFace&&) noexcept;
  OutlineFace& operator=(OutlineFace&&) noexcept;

  // The glyph of the first Unicode character map that maps the character.
  std::optional<std::uint16_t> glyph(char32_t ch) const;
  // The capital height when the font records a positive one, else the ascender (font units).
  int units_per_cap() const;
  // Horizontal advance in font units; 0 when the font has none.
  int advance(std::uint16_t glyph) const;
  // Sends the glyph's outline to the builder, in font units with y upward.
  void outline(std::uint16_t glyph, Flatten& to) const;
  // The raw bytes of a table ('GPOS', 'kern'); empty when absent.
  std::vector<std::uint8_t> table(std::uint32_t tag) const;

 private:
  struct Impl;
  explicit OutlineFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lettering
