#pragma once
// The HTTPS client's only gateway. Certificates are always checked; only
// https:// is spoken, or http:// to 127.0.0.1 and [::1], and redirects go
// only to https:// (at most 5).
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace update::http {

// Loads and initialises the client library; call before any thread starts
// where requests will be made. Later calls do nothing; a request made without
// it loads the library itself.
void init();

struct Options {
  std::chrono::milliseconds timeout{0};  // the whole request, answer included
  std::string user_agent;
  // A body that moves fewer than `min_rate` bytes a second over `slow_for`
  // has stalled, and the request gives up naming the host; 0: never.
  std::uint64_t min_rate = 0;
  std::chrono::milliseconds slow_for{0};
};

// What a streamed request tells its caller. Either call may stop the request
// with an error text, which the request then returns.
struct Sink {
  // Once, when the final answer's status is known and before any body byte.
  std::function<std::optional<std::string>(long status)> on_status;
  // Each piece of the body, at most 65,536 bytes.
  std::function<std::optional<std::string>(std::span<const char> bytes)> on_chunk;
  // Often while the request runs, at least every tenth of a second whether
  // or not anything arrives.
  std::function<std::optional<std::string>()> on_wait;
};

// Largest piece of the body handed over at once.
inline constexpr std::size_t CHUNK = 65536;

// A GET request; the client's own description on failure.
std::expected<void, std::string> get(const std::string& url, const Options& options, Sink& sink);

struct Answer {
  long status = 0;
  std::string body;
};

// A GET request with its whole body, read whatever the status; a body over
// `cap` bytes fails.
std::expected<Answer, std::string> fetch(const std::string& url, const Options& options, std::uint64_t cap);

}  // namespace update::http
