#pragma once
// How long a frame waits for a new stitch plan before it draws without it.
#include <chrono>
#include <optional>

namespace app {

// The window's wait: a light design's stitches are there in the same frame,
// a heavy one's arrive in a later frame while the window goes on answering.
inline constexpr std::chrono::milliseconds FRAME_PLAN_WAIT{150};

// Sets the wait of every frame; none (the start) waits until the plan is made.
void set_plan_wait(std::optional<std::chrono::milliseconds> wait);

}  // namespace app
