#pragma once
// Pictures painted off the screen once and drawn again as one image: the
// window's way to keep a costly painting between frames. Without a window (the
// headless frames) no picture can be made and callers paint directly.
#include <imgui.h>

namespace ui::layer {

// A texture with its framebuffer in the window's context.
struct Picture {
  void* context = nullptr;  // the context its names belong to
  unsigned framebuffer = 0, texture = 0;
  int width = 0, height = 0;  // pixels
};

// Whether pictures can be made: a window's context is current.
bool available();
// Whether the picture still holds what was painted into it: its names belong
// to the current context.
bool holds(const Picture& p);
// Paints the draw list into the picture, sized `size` points at the window's
// pixel scale, with the list's point `top_left` at the picture's top-left
// corner. The picture holds premultiplied colour. False when the driver
// refuses the picture.
bool paint(Picture& p, ImDrawList& list, ImVec2 top_left, ImVec2 size);
// Paints the draw list over what the picture already holds, placed as
// `paint` places it: a painting split into parts comes out as when painted
// whole. False when the picture holds nothing of that size.
bool paint_over(Picture& p, ImDrawList& list, ImVec2 top_left, ImVec2 size);
// Adds the picture to the draw list over min..max, blended as it was painted.
void draw(ImDrawList* dl, const Picture& p, ImVec2 min, ImVec2 max);

}  // namespace ui::layer
