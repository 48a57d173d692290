#pragma once
// Pictures of the pointer shapes the window system lacks: open and grabbing
// hands, the two diagonal resize arrows, the move cross and the alias arrow.
// White shapes with a black edge on a transparent ground.
#include <cstdint>
#include <optional>

#include "imageio/imageio.hpp"
#include "ui/cursor.hpp"

namespace app::cursors {

inline constexpr std::uint32_t SIZE = 16;  // pixels on each side

struct Picture {
  imageio::Image image;  // SIZE x SIZE, RGBA
  int hot_x = 0, hot_y = 0;
};

// The picture of a shape the window system has no cursor for; none for the
// shapes it draws itself (arrow, text, crosshair, pointing hand, the straight
// resize arrows).
std::optional<Picture> picture(ui::cursor::Shape shape);

}  // namespace app::cursors
