#pragma once
// A JPEG's Huffman tables checked before the decoder reads them.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace imageio::jpeg {

// Walks the segments of JPEG bytes as the decoder reads them, including those
// between progressive scans, and refuses a Huffman table that lists more codes
// than a table holds (256, one per byte value): the decoder would write past its
// tables. Bytes the decoder would refuse for another reason pass unchanged.
std::expected<void, std::string> check_huffman_tables(std::span<const std::uint8_t> bytes);

}  // namespace imageio::jpeg
