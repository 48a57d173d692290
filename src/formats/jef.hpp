#pragma once
// Janome JEF files: a fixed header with the design size, hoop fits and one
// Janome chart code per colour block, then 2- and 4-byte stitch records.
#include <cstdint>
#include <expected>
#include <string>

#include "formats/format.hpp"
#include "stitch/types/types.hpp"

namespace formats::jef {

// Encodes a plan (stops already turned into colour changes), stamped with the
// current UTC time.
Bytes write(const stitch::Pattern& plan);
// The same, stamped with the given time in seconds since 1970 (UTC).
Bytes write_at(const stitch::Pattern& plan, std::int64_t unix_seconds);

// Decodes the header colours and the stitch records. The plan has no final End
// and no completed colour blocks yet (formats::read adds both).
std::expected<stitch::Pattern, std::string> read(ByteView bytes);

}  // namespace formats::jef
