#pragma once
// Panel layout helpers of the frame: the remembered widths of the resizable
// side panels, kept with the window state.
#include <optional>

namespace app {

// Widths the user gave the side panels, if any.
struct PanelMemory {
  std::optional<float> order, props;
};
PanelMemory& panel_memory();
// Registers the memory with the toolkit's window state (before its first frame).
void install_panel_memory();

// Makes the job card's window before any modal opens.
void reserve_overlay_window();

// Whether the dialog's modal was opened in this frame.
bool modal_opened_this_frame();

// Whether a text field has keyboard focus now, and the focused widget.
bool text_focused();
std::optional<unsigned> focused_widget();
// Whether something other than the shortcuts has the keyboard: a text field
// being edited, or a list opened over the window (a dropdown or a menu).
bool keyboard_focus();

}  // namespace app
