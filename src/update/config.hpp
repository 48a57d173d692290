#pragma once
// Build constants of the updater, set by the release process, and the forms
// of this system: platform, user agent, server bases.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// The version of this program.
inline constexpr std::string_view RUNNING_VERSION = "0.2.0";

// One trusted signing key: its id and its Ed25519 public key.
struct Key {
  std::string id;
  std::array<std::uint8_t, 32> public_key{};
};
using Keys = std::vector<Key>;

// The product website's host, such as "velmora.example".
std::string host();
// Every release archive lives below this address: "https://{host}/download/".
std::string download_base();
// The product's download page, opened in the browser.
std::string download_page();
// "linux-" and the machine architecture this program was built for.
std::string platform();
// The keys this build trusts: exactly one.
Keys builtin_keys();
// "Velmora/0.2.0 (Linux {kernel release})", or "(Linux)" when the release can't be read.
std::string user_agent();
// The update server bases: VELMORA_UPDATE_SERVER when it is a usable address,
// else the bases built in (none in a developer build).
std::vector<std::string> configured_bases();
// The host of a server base address ("127.0.0.1", "[::1]", a name), without
// scheme, port or path.
std::string server_host(std::string_view base);
// The host the feed is asked at: the first server base's, else the website's.
std::string feed_host();
// The rule for VELMORA_UPDATE_SERVER: an https:// address, or http:// on
// 127.0.0.1 or [::1]; no trailing "/" and no white space. None otherwise.
std::optional<std::string> server_override(std::optional<std::string_view> value);

}  // namespace update
