#pragma once
// Keyboard focus order: every focusable control registers itself as a stop
// while it is drawn, and Tab and Shift+Tab move the focus to the next or the
// previous stop of the focused window, in drawing order, wrapping at the ends.
#include <imgui.h>

namespace ui::focus {

// How a stop takes the focus: controls show the focus ring; text entries also
// start taking typed text, with their whole text selected.
enum class Kind : unsigned char { Control, TextEntry };

// Registers a control of the current window, drawn at `min`-`max`, as a stop.
// Disabled controls are no stops.
void stop(ImGuiID id, ImVec2 min, ImVec2 max, Kind kind = Kind::Control);

// Call right after the toolkit has started a frame: a Tab or Shift+Tab press
// (without Ctrl, Alt or Super) moves the focus along the stops of the previous frame.
void handle_tab();
// Call at the end of a frame: its stops become the order the next Tab follows.
void end_frame();
// Forgets every stop (a new toolkit context).
void reset();

}  // namespace ui::focus
