/*
 * Turns the updater's build-time macros and one environment variable into addresses, the trusted
 * key, the platform text and the user agent. Server bases come from VELMORA_UPDATE_SERVER when
 * server_override accepts it, else from splitting the built-in list; feed_host reduces the first
 * of them to a bare host. Nothing is cached, so a change of that variable shows at the next call.
 */
#include "update/config.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>


#ifndef VELMORA_UPDATE_HOST
#define VELMORA_UPDATE_HOST "velmora.example"
#endif
#ifndef VELMORA_UPDATE_KEY_ID
#define VELMORA_UPDATE_KEY_ID "dv"
#endif
// 32 zero bytes: a small-order point, so a developer build trusts no token.
#ifndef VELMORA_UPDATE_KEY
#define VELMORA_UPDATE_KEY "0000000000000000000000000000000000000000000000000000000000000000"
#endif
// Space-separated; a developer build asks no server.
#ifndef VELMORA_UPDATE_BASES
#define VELMORA_UPDATE_BASES ""
#endif
#ifndef VELMORA_ARCH
#define VELMORA_ARCH "x86_64"
#endif

namespace update {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool loopback_http(std::string_view v) {
  for (std::string_view start : {"http://127.0.0.1", "http://[::1]"}) {
    if (!v.starts_with(start)) continue;
    std::string_view rest = v.substr(start.size());
    // Only a port of digits, then a path, may follow the host: "127.0.0.1:1@host"
    // names a user of another host.
    if (rest.starts_with(':')) {
      rest.remove_prefix(1);
      const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
      if (digits == 0) return false;
      rest.remove_prefix(digits);
    }
    if (rest.empty() || rest.front() == '/') return true;
  }
  return false;
}

}  // namespace

std::string host() { return VELMORA_UPDATE_HOST; }

std::string download_base() { return "https://" + host() + "/download/"; }

std::string download_page() { return "https://" + host() + "/download"; }

std::string platform() { return std::string("linux-") + VELMORA_ARCH; }

Keys builtin_keys() {
  Key k;
  k.id = VELMORA_UPDATE_KEY_ID;
  const std::string_view hex = VELMORA_UPDATE_KEY;
  // Two hexadecimal digits make one byte, so "1f" gives 1 * 16 + 15 = 31.
  for (std::size_t i = 0; i < k.public_key.size() && 2 * i + 1 < hex.size(); ++i) {
    const int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
    // A malformed constant trusts nothing: the zero key is a small-order point.
    if (hi < 0 || lo < 0) return {Key{k.id, {}}};
    k.public_key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return {k};
}

std::string user_agent() {
  utsname u{};
  if (::uname(&u) == 0 && u.release[0] != '\0') return "Velmora/0.2.0 (Linux " + std::string(u.release) + ")";
  return "Velmora/0.2.0 (Linux)";
}

std::optional<std::string> server_override(std::optional<std::string_view> value) {
  if (!value || value->empty()) return std::nullopt;
  const std::string_view v = *value;
  for (const char c : v) {
    // Where char is signed, bytes of 0x80 and up would be negative and be refused as control
    // characters without the cast.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return std::nullopt;
  }
  if (v.back() == '/') return std::nullopt;
  const bool https = v.starts_with("https://") && v.size() > std::string_view("https://").size();
  if (!https && !loopback_http(v)) return std::nullopt;
  return std::string(v);
}

std::string server_host(std::string_view base) {
  const std::size_t scheme = base.find("//");
  std::string_view rest = scheme == std::string_view::npos ? base : base.substr(scheme + 2);
  // An IPv6 address keeps its brackets, and its colons are not a port's.
  const std::size_t end = rest.starts_with('[') ? rest.find(']') + 1 : rest.find_first_of(":/");
  return std::string(rest.substr(0, std::min(end, rest.size())));
}

std::string feed_host() {
  const auto bases = configured_bases();
  return bases.empty() ? host() : server_host(bases.front());
}

std::vector<std::string> configured_bases() {
  const char* env = std::getenv("VELMORA_UPDATE_SERVER");
  // An accepted override replaces the whole built-in list; a refused one is dropped silently and
  // the built-in bases are used.
  if (auto one = server_override(env ? std::optional<std::string_view>(env) : std::nullopt)) return {*one};
  std::vector<std::string> bases;
  const std::string_view all = VELMORA_UPDATE_BASES;
  std::size_t i = 0;
  while (i < all.size()) {
    const std::size_t end = std::min(all.find(' ', i), all.size());
    // Two spaces in a row give an empty piece, which is skipped.
    if (end > i) bases.emplace_back(all.substr(i, end - i));
    i = end + 1;
  }
  return bases;
}

}  // namespace update
