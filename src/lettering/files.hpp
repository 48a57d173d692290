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

namespace lettering {

inline constexpr std::uint64_t MIB = 1024 * 1024;
// Outline fonts with large character sets stay well below this.
inline constexpr std::uint64_t MAX_FONT_BYTES = 64 * MIB;
// One letter of a stitch font: a machine file or a vector letter.
inline constexpr std::uint64_t MAX_LETTER_BYTES = 16 * MIB;

// The file's bytes, or the system's error text ("Is a directory", "not a
// regular file", "the file is larger than 16 MiB").
std::expected<std::vector<std::uint8_t>, std::string> read_regular_file(const std::filesystem::path& path,
                                                                        std::uint64_t cap);

// The file as UTF-8 text; "stream did not contain valid UTF-8" otherwise.
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path, std::uint64_t cap);

// Creates or replaces the file; the error is the system's text.
std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lettering
