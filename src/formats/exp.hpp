#pragma once
// Melco EXP: a bare list of 2-byte stitch records and 4-byte control records.
#include <expected>
#include <string>

#include "formats/format.hpp"

namespace formats::exp {

// Takes a plan without Stop stitches; a plan of only the End gives no bytes.
Bytes write(const stitch::Pattern& plan);

// Decodes the records; fails only when the positions leave the 32-bit range.
// The final End and the colour entries are added by formats::read.
std::expected<stitch::Pattern, std::string> read(ByteView bytes);

}  // namespace formats::exp
