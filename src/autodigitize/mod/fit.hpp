#pragma once
// Artwork whose shape no hoop could hold at the requested width is refused
// before any work: a strip of pixels would otherwise make a design metres
// long, with a working image and regions to match.
#include <optional>
#include <string>

#include "autodigitize/mod/model.hpp"
#include "imageio/imageio.hpp"

namespace autodigitize {

// One sentence naming the artwork's size when its design, at the options'
// width, would be taller than the longest side of the largest hoop; none when
// it fits.
std::optional<std::string> too_tall(const imageio::Image& image, const AutoOpts& opts);

}  // namespace autodigitize
