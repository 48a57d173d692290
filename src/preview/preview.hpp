#pragma once
// Software rasteriser that draws a stitch plan as lit threads into an RGBA image.
#include <cstdint>

#include "geom/geom.hpp"
#include "imageio/imageio.hpp"
#include "stitch/types/types.hpp"

namespace preview {

using Image = imageio::Image;

inline constexpr std::uint32_t MAX_RENDER_SIDE = 8000;
inline constexpr std::uint32_t MAX_CANVAS_SIDE = 4000;

// The largest scale up to `scale` (pixels per mm) at which render() draws the
// whole design, margins included, within MAX_RENDER_SIDE pixels a side.
float fitting_scale(const stitch::Pattern& plan, float scale);

// The design on an opaque background with a 3 mm margin; scale in pixels per mm,
// lowered to fitting_scale() for a design too large for it.
Image render(const stitch::Pattern& plan, stitch::Rgb background, float scale);

// A fixed transparent canvas; origin is the design point (mm) at the top-left.
Image render_in(const stitch::Pattern& plan, std::uint32_t width, std::uint32_t height, geom::Pt origin, float scale);

// One thick anti-aliased segment, in pixel coordinates (pixel centres at +0.5).
void line(Image& image, stitch::Rgb colour, float x0, float y0, float x1, float y1, float width);

}  // namespace preview
