#pragma once
// The row of document tabs in the title band: its layout, reordering by
// dragging, the middle-elided labels and the painted parts.
#include <imgui.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace app::tabs {

// One drawn tab of a frame.
struct TabSlot {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool active = false;
  bool hovered = false;
};

// How the tabs share the strip: `shown` tabs from `first`, each `tab_width`
// wide; `overflow` when the others are reached through the menu button;
// with none shown, the menu button alone, `menu_width` wide.
struct StripLayout {
  std::size_t shown = 0;
  std::size_t first = 0;
  float tab_width = 0;
  bool overflow = false;
  float menu_width = 0;
  bool operator==(const StripLayout&) const = default;
};

// Room kept at the strip's end for the "+" button, for the overflow button,
// and the narrowest and widest tab, in points.
inline constexpr float PLUS_ROOM = 28, OVERFLOW_ROOM = 84, MIN_TAB = 96, MAX_TAB = 200;

// The layout for `available` points, n tabs and the active position.
StripLayout strip_layout(float available, std::size_t n, std::size_t front);

// Where a tab dragged from position d lands when dropped on slot s of a
// strip showing tabs from `first`.
std::size_t drop_position(std::size_t d, std::size_t first, std::size_t slot);

// The text, or its beginning and end around one "…" so it is no wider than
// max_width by the measure; "…" when nothing else fits. Never splits a
// character; white space next to the "…" is dropped.
std::string elide_middle(std::string_view text, float max_width, const std::function<float(std::string_view)>& width);

// A progress ring: a hairline circle and an accent arc from the top, clockwise.
void progress_ring(ImDrawList* dl, float cx, float cy, float radius, float fraction);

// The active tab's shape, opening into the content below; returns its
// horizontal range (left, right).
std::pair<float, float> paint_front_tab(ImDrawList* dl, float left, float top, float right, float bottom);

}  // namespace app::tabs
