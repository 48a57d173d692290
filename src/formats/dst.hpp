#pragma once
// Tajima DST and Barudan DSB: a 512-byte text header and 3-byte move records.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "formats/format.hpp"

namespace formats::dst {

// The 512-byte header shared by DST and DSB.
Bytes header(const stitch::Pattern& plan, std::string_view label, bool thread_lines, std::size_t records);

// Writers take a plan without Stop stitches.
Bytes write_dst(const stitch::Pattern& plan, std::string_view label, bool thread_lines);
Bytes write_dsb(const stitch::Pattern& plan, std::string_view label, std::span<const std::uint8_t> needles);

// Decoders of the records after the header (bytes hold at least 512); the final
// End and the colour entries are added by formats::read.
std::expected<stitch::Pattern, std::string> read_dst(ByteView bytes);
std::expected<stitch::Pattern, std::string> read_dsb(ByteView bytes);

}  // namespace formats::dst
