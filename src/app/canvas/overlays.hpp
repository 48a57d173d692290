#pragma once
// The rules of the four panels floating over the canvas: the view pill, the
// zoom pill, the selection bar and the empty-state card.
#include <imgui.h>

#include <optional>
#include <string_view>

namespace app {
class App;
struct Rect;
}  // namespace app

namespace app::overlays {

// The view pill turns into a "View" menu below this canvas width when the
// zoom pill's width is not known yet.
inline constexpr float COMPACT_LIMIT_UNKNOWN = 652;

// Whether the view pill is compact on a canvas this wide, given the zoom
// pill's width from the last frame (none before it was first drawn).
bool view_pill_compact(float canvas_width, std::optional<float> zoom_pill_width);

// A toggle's caption in the compact menu: its tooltip up to the first "  (",
// then up to the first ":".
std::string_view short_caption(std::string_view tooltip);

// Where the selection bar goes: a point and the pivot of the bar placed on it.
struct Anchor {
  ImVec2 pos, pivot;
};
// For a selection box on the screen (corners in any order), the canvas area,
// the dial's room (0 without direction targets) and the rulers' state.
Anchor bar_anchor(ImVec2 box_a, ImVec2 box_b, const Rect& canvas, bool dial, bool rulers);

// Whether the empty-state card shows this frame.
bool empty_state_shows(const App& a);

}  // namespace app::overlays
