#pragma once
// The pointer's shape asked for in a frame: the toolkit's own shapes plus the
// ones it lacks (hands, crosshair, diagonals, move, alias). The window system
// sets the last request of a frame; without one the toolkit's shape holds.
#include <cstdint>
#include <optional>

namespace ui::cursor {

enum class Shape : std::uint8_t {
  Default,
  Text,
  Crosshair,
  OpenHand,
  Grabbing,
  ResizeNS,
  ResizeEW,
  ResizeNWSE,  // from top-left to bottom-right
  ResizeNESW,  // from top-right to bottom-left
  Move,
  Alias,
  PointingHand,
  NotAllowed,
};

// Asks for a shape this frame.
void set(Shape s);
// The shape asked for this frame: the last request, else the toolkit's.
Shape frame_shape();
// Forgets the request (at the start of a frame).
void clear();
// The last request of this frame, if any.
std::optional<Shape> requested();

}  // namespace ui::cursor
