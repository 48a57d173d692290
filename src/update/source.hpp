#pragma once
// Where releases come from: the feed and the archives. Sources are immutable
// and safe to call from several threads at once.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace update {

using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;
using Flag = std::shared_ptr<std::atomic<bool>>;

// The error text of a download stopped by its cancel flag.
inline constexpr std::string_view CANCELLED = "cancelled";

struct Source {
  virtual ~Source() = default;
  // The feed's JSON for a channel and platform, or an error text.
  virtual std::expected<nlohmann::json, std::string> feed(std::string_view channel,
                                                          std::string_view platform) const = 0;
  // Writes the archive at `url` to `destination`, adding every byte written
  // to `progress`; "cancelled" as soon as `cancel` is set, even while
  // nothing arrives.
  virtual std::expected<void, std::string> download(const std::string& url, const std::filesystem::path& destination,
                                                    std::uint64_t size, const Counter& progress,
                                                    const Flag& cancel) const = 0;
};

// The time and size limits of the two clients.
struct Limits {
  std::chrono::milliseconds feed_timeout{20'000};
  std::chrono::milliseconds download_timeout{900'000};
  std::uint64_t feed_cap = 262'144;  // bytes of a feed body
  // A download moving fewer bytes a second than this over `stall_time` has
  // stalled: even a poor mobile connection moves a hundred times more.
  std::uint64_t stall_rate = 1024;
  std::chrono::milliseconds stall_time{30'000};
};

// The update service over HTTPS.
struct Https final : Source {
  std::vector<std::string> bases;  // without a trailing "/"; may be empty
  Limits limits;
  std::string agent;
  // Addresses beginning with the first text are asked at the second instead
  // (tests serve the download base from a loopback server).
  std::optional<std::pair<std::string, std::string>> serve_from;

  Https(std::vector<std::string> bases, Limits limits = {});
  std::expected<nlohmann::json, std::string> feed(std::string_view channel, std::string_view platform) const override;
  std::expected<void, std::string> download(const std::string& url, const std::filesystem::path& destination,
                                            std::uint64_t size, const Counter& progress,
                                            const Flag& cancel) const override;

 private:
  // One base's answer: its JSON when the status is 200.
  std::expected<nlohmann::json, std::string> attempt(const std::string& url) const;
};

// A source that never goes online.
struct Nowhere final : Source {
  std::expected<nlohmann::json, std::string> feed(std::string_view channel, std::string_view platform) const override;
  std::expected<void, std::string> download(const std::string& url, const std::filesystem::path& destination,
                                            std::uint64_t size, const Counter& progress,
                                            const Flag& cancel) const override;
};

}  // namespace update
