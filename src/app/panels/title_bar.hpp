#pragma once
// The title band: the logo and name, the in-window menus, the tab strip, and
// the four most used commands at the right.
#include <cstdint>
#include <string>

#include "formats/format.hpp"
#include "history/history.hpp"

namespace app::title {

// The logo's side in points and the texture's side in pixels for a display
// density (pixels per point): round(22 × density), at least 1.
inline constexpr float LOGO_POINTS = 22;
std::uint32_t logo_pixels(float pixels_per_point);

// The in-window menu bar's width remembered for the next frame: the menus'
// measured width within its bounds.
inline constexpr float MENU_MIN = 120, MENU_MAX = 330;
float menu_width_after(float menus_right, float menus_left);

// "Export DST" and the like, with the glyph.
std::string export_caption(formats::Format format);

// Undo is possible with a step behind or an edit not yet committed; redo only
// with a step ahead and nothing pending.
bool undo_enabled(const history::History& h);
bool redo_enabled(const history::History& h);

}  // namespace app::title
