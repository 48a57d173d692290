#pragma once
// Brother PEC blocks: label, thread colours as Brother chart numbers, one-bit
// thumbnails and the stitches. A PEC file is "#PEC0001" and one block; PES
// files (pes.hpp) wrap one as well.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "formats/format.hpp"
#include "stitch/types/types.hpp"

namespace formats::pec {

inline constexpr std::size_t ICON_BYTES = 228;  // 48 x 38 pixels, 6 bytes a row
using Icon = std::array<std::uint8_t, ICON_BYTES>;

// A plan holds at most this many colour blocks: the count byte 0xFF means none.
inline constexpr std::size_t MAX_COLORS = 255;

// Widest and tallest design a PES or PEC file holds, in 0.1 mm: PES stores
// positions as signed 16-bit values from the design's corner.
inline constexpr std::int64_t MAX_SPAN = 32767;
inline constexpr std::string_view TOO_LARGE =
    "the design is too large for a PES or PEC file, which holds at most 3276.7 mm across";

// The empty thumbnail frame.
Icon blank_icon();

// The PEC block of a plan (stops already turned into colour changes). Fails
// when the plan has more colour blocks or stitch data than a block can hold,
// or is wider or taller than MAX_SPAN.
std::expected<Bytes, std::string> pec_block(const stitch::Pattern& plan, std::string_view label);
// Room to reserve for the block of a plan: what it takes unless long records
// are unusually many.
std::size_t block_room(const stitch::Pattern& plan);
// The same block appended to `out`, which then grows once at most; on failure
// `out` holds a part of the block.
std::expected<void, std::string> append_block(Bytes& out, const stitch::Pattern& plan, std::string_view label);

// Decodes the PEC block that starts at `offset`. The plan has no final End and
// no completed colour blocks yet (formats::read adds both).
std::expected<stitch::Pattern, std::string> read_pec_at(ByteView bytes, std::uint64_t offset);

// PEC files.
std::expected<Bytes, std::string> write(const stitch::Pattern& plan, std::string_view label);
std::expected<stitch::Pattern, std::string> read(ByteView bytes);

}  // namespace formats::pec
