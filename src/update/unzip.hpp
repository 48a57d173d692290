#pragma once
// The archive library's only gateway: unpacking a release zip into one folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace update::zip {

struct Limits {
  std::uint64_t max_entries = 20'000;
  std::uint64_t max_bytes = std::uint64_t{2} << 30;  // 2 GiB, claimed or written
};

// Unpacks the zip archive into `into`, an existing folder. Every file lands
// inside it: absolute names, ".." components, backslashes, links at the top
// or leading out of their top folder, hard links, devices, FIFOs and sockets
// are refused, and nothing is written through a link. Executable bits are
// kept; set-id bits and group or other write permission are dropped. The
// reason on refusal.
std::expected<void, std::string> unpack(const std::filesystem::path& archive, const std::filesystem::path& into,
                                        const Limits& limits = {});

}  // namespace update::zip
