#pragma once
// Named textures of the toolkit's texture store: RGBA pixels loaded once and
// drawn by id. With no window (headless frames) the store hands out ids that
// draw nothing, so the code that loads and releases stays the same.
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "imageio/imageio.hpp"

namespace ui::textures {

// The window's side: makes a texture of RGBA pixels (linear filtering), and
// frees one.
struct Backend {
  std::function<ImTextureID(const imageio::Image&)> upload;
  std::function<void(ImTextureID)> free;
};
// Installed by the window while it is open; cleared when it closes.
void set_backend(std::optional<Backend> backend);
// Textures of OpenGL 3.3; needs the window's context current.
Backend opengl();
// An OpenGL texture of the image (linear filtering when enlarged and reduced,
// edges clamped, no mipmaps); none without a current context, as in the
// headless tests, or when the driver refuses it.
std::optional<ImTextureID> make_gl(const imageio::Image& image);
// Frees a texture made by make_gl; nothing without a current context.
void free_gl(ImTextureID id);

// Loads the image under the name, replacing (and freeing) an earlier one.
ImTextureID load(std::string_view name, const imageio::Image& image);
// Frees the named texture; nothing when there is none.
void release(std::string_view name);
// The size of a named texture, when there is one.
std::optional<ImVec2> size(std::string_view name);
// How many textures are loaded.
std::size_t count();

}  // namespace ui::textures
