#pragma once
// Whole-file reads and writes of files named from outside: reads take only
// regular files under a size cap, without blocking on a FIFO; writes go through
// a temporary sibling created exclusively under a unique name and renamed into
// place, so a failed write leaves the old file and no partial new one.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace files {

inline constexpr std::uint64_t MIB = 1024 * 1024;

// Whether a symbolic link at the path itself is followed.
enum class Links : std::uint8_t { Follow, Refuse };

// The file's bytes, or the system's error text ("Is a directory", "not a
// regular file", "the file is larger than 16 MiB"; a refused link reads "Too
// many levels of symbolic links").
std::expected<std::vector<std::uint8_t>, std::string> read_regular(const std::filesystem::path& path,
                                                                   std::uint64_t cap, Links links = Links::Follow);

// Replaces or creates the file. The temporary sibling is named after the file,
// a random part and `suffix`. An existing file keeps its permission bits. With
// Links::Refuse a symbolic link at the path is replaced by the file; with
// Links::Follow the file the link leads to is replaced and the link stays.
// The error is the system's text.
std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                              Links links = Links::Refuse, std::string_view suffix = ".tmp");
std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::string_view text,
                                              Links links = Links::Refuse, std::string_view suffix = ".tmp");

// Where an unreadable `{stem}.json` in `folder` is kept aside at time t:
// "{stem}-unreadable-2026-12-14-095501.json" (UTC), with "-2", "-3" … added
// while that name is taken (a dangling link takes it too), so nothing kept
// aside is ever overwritten.
std::filesystem::path aside_path(const std::filesystem::path& folder, std::string_view stem,
                                 std::chrono::system_clock::time_point t);

}  // namespace files
