#pragma once
// The files a workflow writes: its report, its screenshots and the picture
// taken at a failure.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "imageio/imageio.hpp"

namespace app::workflow {

// Replaces or creates the file through a temporary sibling. A FIFO or a device
// at the path would block the window for good: only a regular file (or a link
// to one) is replaced, anything else is refused unopened.
std::expected<void, std::string> write_output(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// RGBA pixels as a PNG, written by write_output.
std::expected<void, std::string> write_png(const imageio::Image& image, const std::filesystem::path& path);

}  // namespace app::workflow
