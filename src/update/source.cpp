/*
 * Fetches the release feed and downloads archives over HTTP, handing every failure back as a text.
 * A feed request goes through the bases in order until one gives a usable answer. A download runs
 * through three callbacks that share the open file, the byte count and the cancel flag: the status
 * callback opens the file, the chunk callback writes to it, and the wait callback only looks at
 * the flag. The second source refuses both requests.
 */
#include "update/source.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "update/config.hpp"
#include "update/fd.hpp"
#include "update/http.hpp"

namespace update {
namespace {

// Staged files are the user's alone: another local user must not swap them.
constexpr mode_t FILE_MODE = 0600;

std::string system_error(int e) { return std::strerror(e); }

// The open archive file, closed in every case.

std::optional<std::string> write_all(int fd, std::span<const char> bytes) {
  // One write may take only part of the span: if 4 of 10 bytes go out, the next turn starts at the
  // fifth with 6 left.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    // Nothing written and no error would repeat this loop forever, so it counts as an I/O error.
    if (n == 0) return system_error(EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

Https::Https(std::vector<std::string> b, Limits l) : bases(std::move(b)), limits(l), agent(user_agent()) {}

std::expected<nlohmann::json, std::string> Https::attempt(const std::string& url) const {
  auto answer = http::fetch(url, {limits.feed_timeout, agent}, limits.feed_cap);
  if (!answer) return std::unexpected(answer.error());
  // The body is read before the status is judged.
  nlohmann::json body = nlohmann::json::parse(answer->body, nullptr, false);
  // With exceptions turned off in the parse call, a malformed body comes back as a discarded value
  // instead of a throw.
  if (body.is_discarded()) return std::unexpected("the answer isn't JSON");
  if (answer->status != 200) return std::unexpected("it answered " + std::to_string(answer->status));
  return body;
}

std::expected<nlohmann::json, std::string> Https::feed(std::string_view channel, std::string_view platform) const {
  // Without this the loop below would not run and the error text would be empty.
  if (bases.empty()) return std::unexpected("no server is set");
  std::string first_error;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    // Both values go into the query unescaped, so callers must pass text that is valid there.
    auto got = attempt(bases[i] + "/v1/updates?channel=" + std::string(channel) + "&platform=" + std::string(platform));
    if (got) return got;
    // Later bases' errors are dropped: the user sees why the first one failed.
    if (i == 0) first_error = std::move(got.error());
  }
  return std::unexpected(first_error);
}

std::expected<void, std::string> Https::download(const std::string& url, const std::filesystem::path& destination,
                                                 std::uint64_t size, const Counter& progress,
                                                 const Flag& cancel) const {
  Fd file;
  std::uint64_t received = 0;
  // One byte more than promised is read, so that a longer archive is caught
  // by its size check.
  const std::uint64_t limit = size == std::numeric_limits<std::uint64_t>::max() ? size : size + 1;
  http::Sink sink;
  // The callbacks refer to locals of this call, so the sink must not outlive it. The file is
  // opened only on status 200: any other answer leaves an existing file as it was.
  sink.on_status = [&](long status) -> std::optional<std::string> {
    if (status != 200) return "the download answered " + std::to_string(status);
    file.fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, FILE_MODE);
    if (file.fd < 0) return system_error(errno);
    if (cancel->load()) return std::string(CANCELLED);
    return std::nullopt;
  };
  sink.on_chunk = [&](std::span<const char> bytes) -> std::optional<std::string> {
    received += bytes.size();
    // For a size of 100 the limit is 101: a body of 101 bytes is written whole and left to the
    // size check, while the chunk that brings the total to 102 is refused before it is written.
    if (received > limit) return "the download is larger than " + std::to_string(limit) + " bytes";
    if (auto e = write_all(file.fd, bytes)) return e;
    // Added after the write, so the counter never runs ahead of the file.
    progress->fetch_add(bytes.size(), std::memory_order_relaxed);
    if (cancel->load()) return std::string(CANCELLED);
    return std::nullopt;
  };
  // Set while nothing arrives, the flag is seen all the same.
  sink.on_wait = [&]() -> std::optional<std::string> {
    if (cancel->load()) return std::string(CANCELLED);
    return std::nullopt;
  };
  std::string address = url;
  // Only the matching beginning is exchanged: with the pair "AB" and "C", "ABxy" becomes "Cxy".
  if (serve_from && address.starts_with(serve_from->first)) {
    address = serve_from->second + address.substr(serve_from->first.size());
  }
  return http::get(address, {limits.download_timeout, agent, limits.stall_rate, limits.stall_time}, sink);
}

std::expected<nlohmann::json, std::string> Nowhere::feed(std::string_view, std::string_view) const {
  return std::unexpected("this copy of Velmora doesn't go online");
}

std::expected<void, std::string> Nowhere::download(const std::string&, const std::filesystem::path&, std::uint64_t,
                                                   const Counter&, const Flag&) const {
  return std::unexpected("this copy of Velmora doesn't go online");
}

}  // namespace update
