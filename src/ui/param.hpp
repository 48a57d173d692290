#pragma once
// The description of an editable number: caption, help, ranges, step, unit and
// default, with the one rule that turns such a number into text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ui::widgets {

enum class Unit : std::uint8_t { Length, Angle, Percent, Factor, Count, Area };

// The text after a number of that unit (" mm", "°", "%", "×", none, " mm²").
std::string_view unit_suffix(Unit u);

// Millimetres per inch for the inch display.
inline constexpr double MM_PER_INCH = 25.4;

struct Range {
  double low = 0, high = 0;
};

struct Param {
  std::optional<double> default_value;  // restored by the reset button
  Range typical;                        // span of the slider
  Range hard;                           // typed and dragged values are clamped to it
  std::string label;
  std::string help;
  double step = 1;
  std::optional<std::pair<std::string, std::string>> ends;  // slider end captions
  Unit unit = Unit::Length;

  // Decimals shown: 0 for a step of 1 or more and for counts, 1 from 0.1, else 2.
  int decimals() const;
  // The value as text; the inch flag affects lengths only.
  std::string format(double v, bool inches) const;
  // Hover text: the help, a blank line, then the hard range and the default.
  std::string tooltip(bool inches) const;
};

// Shortest exact decimal form without exponent or trailing zeros.
std::string shortest(double v);
// Fixed-point text with that many decimals.
std::string fixed(double v, int decimals);

}  // namespace ui::widgets
