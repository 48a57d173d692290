#pragma once
// Toolkit textures made from images: the artwork shown under the design.
#include <imgui.h>

#include <optional>

#include "imageio/imageio.hpp"

namespace app::texture {

// An OpenGL texture of the image (linear filtering when enlarged and reduced,
// edges clamped, no mipmaps) for the toolkit; none without a current context,
// as in the headless tests, or when the driver refuses it.
std::optional<ImTextureID> make(const imageio::Image& image);
// Frees a texture made by make; nothing without a current context.
void release(ImTextureID id);

}  // namespace app::texture
