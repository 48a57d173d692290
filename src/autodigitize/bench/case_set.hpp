#pragma once
// The project's own benchmark cases, drawn in code: artwork, truth label image
// and case file for each.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "imageio/imageio.hpp"

namespace autodigitize::bench {

// The four-colour logo with tips at the ends of its lines, satin bands, white
// paper with a small mark (no truth file) and a photo-like gradient (kind
// "photo"), written into the folder (created with its parents). Each further
// artwork file becomes a case of its own without a truth, sewn `EXTRA_WIDTH_MM`
// wide. The names of the written case files, or the first write error.
std::expected<std::vector<std::string>, std::string> write_case_set(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> extra_artwork = {});

// Finished width of the extra artwork cases, mm.
inline constexpr double EXTRA_WIDTH_MM = 90.0;

}  // namespace autodigitize::bench
