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
  // The capital height (font units): the one the font records when positive,
  // else the measured one, else the ascender.
  int units_per_cap() const;
  // The top of the first flat-topped capital the font has (H, then I, E, F, T,
  // L); none when it has none with an outline above the baseline.
  std::optional<int> measured_cap() const;
  // The ascender as the font's metrics give it (font units).
  int ascender() const;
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
