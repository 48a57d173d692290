#pragma once
// From the window system's raw input to the frame: key presses and dropped
// files for the application, events for the toolkit's queue.
#include <deque>
#include <vector>

#include "app/app.hpp"
#include "app/platform.hpp"
#include "ui/input.hpp"

namespace app {

// Moves one frame's raw input into the application's toolkit record (presses,
// drops, close request) and the toolkit's input queue (pointer positions
// divided by the interface zoom). `held` carries the modifiers between frames.
void take_input(Toolkit& tk, platform::RawInput& raw, ui::input::Queue& queue, platform::Mods& held);

// The window system's events for one frame, taken in order from those
// waiting: everything before the second key press or clipboard event, which
// waits with the rest for the next frame. A frame's shortcuts act on one of
// its presses, so presses that arrive together while a frame is slow are read
// one frame each, in the order they were made. Modifier keys alone do not
// count, nor do the repeats of the frame's own key while it is held.
std::vector<platform::Event> take_frame_events(std::deque<platform::Event>& waiting);

}  // namespace app
