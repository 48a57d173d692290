#pragma once
// Pair kerning read from the raw bytes of a font's GPOS and kern tables. Every
// offset and count is checked against the table's size; unreadable data gives
// no value.
#include <cstdint>
#include <optional>
#include <span>

namespace lettering::kerning {

using Table = std::span<const std::uint8_t>;

// The first non-zero x-advance adjustment of a pair-adjustment subtable (also
// inside extension lookups), lookups and subtables in order.
std::optional<std::int32_t> gpos_pair(Table gpos, std::uint16_t left, std::uint16_t right);

// The value of the first horizontal kern subtable without variation data that
// has one for the pair, even 0.
std::optional<std::int32_t> kern_pair(Table kern, std::uint16_t left, std::uint16_t right);

// GPOS first; the kern table when GPOS gives no non-zero value; else 0.
std::int32_t pair_adjustment(Table gpos, Table kern, std::uint16_t left, std::uint16_t right);

}  // namespace lettering::kerning
