#pragma once
// Release records, signed release tokens and the feed that lists them.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/config.hpp"

namespace update {

// One release.
struct Manifest {
  std::string version;
  std::int64_t date = 0;  // seconds since 1970-01-01 UTC
  std::string channel;    // "stable" or "internal"
  std::string platform;   // such as "linux-x86_64"
  std::string url;        // the archive, below the download base
  std::uint64_t size = 0; // the archive's bytes
  std::string sha256;     // 64 lower-case hexadecimal digits
  std::string min_os;
  std::string notes;      // empty when the token has none
  bool operator==(const Manifest&) const = default;
};

// Major, minor, patch, ordered as numbers.
struct Version {
  std::uint32_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};

// The version rule: three unsigned 32-bit decimal numbers joined by ".",
// white space around them allowed.
std::optional<Version> version(std::string_view text);

// The release a valid token carries; nothing for any fault.
std::optional<Manifest> verify(std::string_view token, const Keys& keys);

// The verified releases of this channel and platform, newest first, one per
// version text (the first in the feed).
std::vector<Manifest> read_feed(const nlohmann::json& body, const Keys& keys, std::string_view channel,
                                std::string_view platform);

// The newest release newer than the current version.
std::optional<Manifest> newest(const std::vector<Manifest>& releases, std::string_view current);

// "internal" when VELMORA_UPDATE_CHANNEL is exactly that, else "stable".
std::string channel();
std::string channel_of(std::optional<std::string_view> value);

// Whether an archive's file name is one a release may have: at most 255
// bytes, a letter or digit, then letters, digits, ".", "_" and "-", ending in
// ".zip", and no "..".
bool release_file_name(std::string_view name);

// The archive's file name: the last "/"-separated segment of the address.
std::string file_name(std::string_view url);

}  // namespace update
