#pragma once
// A native window with the toolkit's GLFW and OpenGL 3 backends.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "imageio/imageio.hpp"

namespace ui::window {

struct Options {
  std::string title = "Velmora";
  int width = 1440, height = 920;
  bool visible = true;
};

struct Window;  // opaque: GLFW window and backends

// Opens the window with a current GL context and the toolkit's backends; the
// toolkit context must exist and be set up.
std::expected<Window*, std::string> open(const Options& options);
void close(Window* w);
bool should_close(Window* w);
// Polls events and starts the backends' frame (call before ui::begin_frame).
void new_frame(Window* w);
// Draws the toolkit's draw data (after ui::end_frame) over a clear colour.
void render(Window* w, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The back buffer as RGBA rows from the top; call after render, before present.
imageio::Image screenshot(Window* w);
void present(Window* w);
// Sets the window's icon from an RGBA image.
void set_icon(Window* w, const imageio::Image& icon);

}  // namespace ui::window
