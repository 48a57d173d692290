#pragma once
// Whole-file reads of font data named from outside (documents, folders): only
// regular files, each under a size cap, so that a FIFO, a device or a huge
// file cannot hang or exhaust the program.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"

namespace lettering {

using files::MIB;
// Outline fonts with large character sets stay well below this.
inline constexpr std::uint64_t MAX_FONT_BYTES = 64 * MIB;
// One letter of a stitch font: a machine file or a vector letter.
inline constexpr std::uint64_t MAX_LETTER_BYTES = 16 * MIB;

// The file's bytes, or the system's error text ("Is a directory", "not a
// regular file", "the file is larger than 16 MiB").
std::expected<std::vector<std::uint8_t>, std::string> read_regular_file(const std::filesystem::path& path,
                                                                        std::uint64_t cap);

// The file as UTF-8 text; "stream did not contain valid UTF-8" otherwise. With
// Links::Refuse a symbolic link is not read.
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path, std::uint64_t cap,
                                                       files::Links links = files::Links::Follow);

// Creates or replaces the file through a uniquely named temporary sibling and
// a rename: a failed write leaves the old file, and a link at the path is
// replaced, never written through. The error is the system's text.
std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lettering
