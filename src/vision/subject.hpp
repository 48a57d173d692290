#pragma once
// Subject masks through the subject-mask module, loaded on first use.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "imageio/imageio.hpp"

namespace vision::subject {

// Whether the module loads.
bool available();
// The subject mask of the image (its RGBA over white), one byte per pixel.
std::expected<std::vector<std::uint8_t>, std::string> mask(const imageio::Image& image);

}  // namespace vision::subject
