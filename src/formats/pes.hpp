#pragma once
// Brother PES files, version 1: a short description of the design in stitch
// segments followed by its PEC block.
#include <expected>
#include <string>
#include <string_view>

#include "formats/format.hpp"
#include "stitch/types/types.hpp"

namespace formats::pes {

// Encodes a plan (stops already turned into colour changes). Fails when the
// design does not fit the 16-bit segment coordinates or counts, or its PEC
// block cannot be written.
std::expected<Bytes, std::string> write(const stitch::Pattern& plan, std::string_view label);

// Reads the PEC block the header points at; files of any version whose offset
// leads to a PEC block read.
std::expected<stitch::Pattern, std::string> read(ByteView bytes);

}  // namespace formats::pes
