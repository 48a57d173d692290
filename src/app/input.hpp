#pragma once
// From the window system's raw input to the frame: key presses and dropped
// files for the application, events for the toolkit's queue.
#include "app/app.hpp"
#include "app/platform.hpp"
#include "ui/input.hpp"

namespace app {

// Moves one frame's raw input into the application's toolkit record (presses,
// drops, close request) and the toolkit's input queue (pointer positions
// divided by the interface zoom). `held` carries the modifiers between frames.
void take_input(Toolkit& tk, platform::RawInput& raw, ui::input::Queue& queue, platform::Mods& held);

}  // namespace app
