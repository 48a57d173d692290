#pragma once
// Colour well and colour picker: a swatch button that opens a popup with a
// saturation/brightness square, a hue strip, RGB fields and a hex field.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/widgets.hpp"

namespace ui::widgets {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Hue, saturation and value, each 0..1 (hue a fraction of a turn, red at 0).
struct Hsv {
  float h = 0, s = 0, v = 0;
  bool operator==(const Hsv&) const = default;
};

Hsv to_hsv(Rgb c);
Rgb to_rgb(Hsv c);
// "#RRGGBB" in upper case.
std::string hex_of(Rgb c);
// Trimmed, every leading "#" removed, then exactly six hex digits.
std::optional<Rgb> parse_hex(std::string_view text);

Response colour_well(Rgb& colour, std::string_view name);
bool colour_picker(Rgb& colour, ImGuiID id);

}  // namespace ui::widgets
