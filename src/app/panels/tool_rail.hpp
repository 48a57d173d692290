#pragma once
// The tool rail: one button per canvas tool in four groups, and the two
// action buttons at the bottom.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "app/app.hpp"

namespace app::panels {

// A rail button's pictogram: an icon-font glyph, a painted stitch pictogram
// (0 run, 1 satin, 2 fill) or the painted stitch direction.
struct RailGlyph {
  char32_t code = 0;
};
struct RailStitch {
  std::uint8_t kind = 0;
};
struct RailDirection {};
using RailIcon = std::variant<RailGlyph, RailStitch, RailDirection>;

// One row of the rail; an action button has no tool.
struct RailEntry {
  RailIcon icon;
  std::string_view caption;
  std::optional<Tool> tool;
  std::string_view tooltip;
};

// The rail's groups, top to bottom.
inline constexpr std::size_t RAIL_GROUPS = 4;
std::array<std::span<const RailEntry>, RAIL_GROUPS> rail_groups();

// The accessible name: the tooltip cut at its first ":", then before "  (".
std::string_view rail_name(std::string_view tooltip);

// Button height and form for the height the rail has: tall buttons with
// captions when there is room for all of them, else compact ones.
struct RailSize {
  float button = 0;
  bool tall = false;
};
RailSize rail_size(float available_height);

// Whether a button shows selected: its tool (Run not while a guide curve is
// drawn), or the action's dialog open.
bool rail_selected(const RailEntry& e, Tool tool, bool drawing_guide, Dialog dialog);

// The separator between groups.
void rail_sep();
// One button of the rail; true when clicked.
bool rail_button(const RailEntry& e, const RailSize& size, bool selected);

}  // namespace app::panels
