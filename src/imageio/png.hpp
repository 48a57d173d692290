#pragma once
// The PNG writer: rows compressed in bands on several threads, joined into one
// zlib stream. Pixels are stored as given, rows unfiltered.
#include <cstdint>
#include <vector>

namespace imageio::png {

// Raw bytes (filter byte and row) compressed per band: whole rows adding up
// to about this much. Bands are fixed by the image alone, so the file's bytes
// do not depend on the number of threads.
inline constexpr std::size_t BAND_BYTES = std::size_t{1} << 19;

// A PNG file of 8-bit pixels with 1 (grey) or 4 (RGBA) channels; rows are
// width × channels bytes, one after another from the top.
std::vector<std::uint8_t> write(std::uint32_t width, std::uint32_t height, int channels, const std::uint8_t* px);

}  // namespace imageio::png
