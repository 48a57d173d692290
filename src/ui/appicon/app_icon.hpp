#pragma once
// The application icon at any square size; needs no window.
#include <cstdint>

#include "imageio/imageio.hpp"

namespace ui::theme {

// Side of the embedded icon image in pixels.
inline constexpr std::uint32_t APP_ICON_SIDE = 1024;

// The embedded icon decoded to RGBA.
imageio::Image app_icon();

// The icon `size` pixels square: the embedded image itself at its own size,
// otherwise resampled with a Lanczos filter of radius 3. Size 0 gives an empty image.
imageio::Image app_icon_sized(std::uint32_t size);

// Resamples an RGBA image to width x height with a separable Lanczos-3 filter,
// weighting colour by alpha so transparent pixels do not bleed their colour.
imageio::Image resize_lanczos3(const imageio::Image& src, std::uint32_t width, std::uint32_t height);

}  // namespace ui::theme
