#pragma once
// The self-updater: feed checks and downloads on worker threads, one job at a
// time, their results taken back once per frame, and the state every update
// prompt shows. Only the interface thread touches an Updater.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "update/channel.hpp"
#include "update/config.hpp"
#include "update/feed.hpp"

namespace update {

struct Source;
using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;
using Flag = std::shared_ptr<std::atomic<bool>>;

namespace state {
struct Idle {};
struct Checking {};
struct UpToDate {};
struct Offered {
  Manifest release;
};
struct Downloading {
  Manifest release;
};
struct Ready {
  Manifest release;
  std::filesystem::path app;
};
struct Failed {
  std::string message;
};
}  // namespace state

using State = std::variant<state::Idle, state::Checking, state::UpToDate, state::Offered, state::Downloading,
                           state::Ready, state::Failed>;

using CheckResult = std::expected<std::vector<Manifest>, std::string>;
using DownloadResult = std::expected<std::filesystem::path, std::string>;

struct CheckJob {
  Receiver<CheckResult> result;
};
struct DownloadJob {
  Receiver<DownloadResult> result;
};
using Job = std::variant<CheckJob, DownloadJob>;

using Waker = std::shared_ptr<const std::function<void()>>;

// Seconds between automatic checks.
inline constexpr std::uint64_t CHECK_INTERVAL = 86'400;

struct Updater {
  std::shared_ptr<const Source> source;
  Keys keys;
  std::string channel;
  std::string platform;
  std::filesystem::path folder;                     // staging; not created here
  std::optional<std::filesystem::path> bundle;      // the installed copy the swap replaces
  std::optional<std::filesystem::path> manual_copy; // a new copy the user may move by hand
  std::optional<Job> job;
  std::vector<Manifest> releases;  // of the last successful check, newest first
  State state = state::Idle{};
  std::uint64_t last_check = 0;  // seconds since 1970 when the last check started; 0: never
  Counter progress = std::make_shared<std::atomic<std::uint64_t>>(0);
  Flag cancel = std::make_shared<std::atomic<bool>>(false);
  Waker waker;
  bool show_dialog = false;

  // The online updater: the configured servers, the built-in keys, the data
  // folder's "Updates".
  static Updater online();
  // The updater that never goes online.
  static Updater offline();
  static Updater with(std::shared_ptr<const Source> source, Keys keys, std::string channel, std::string platform,
                      std::filesystem::path folder, std::optional<std::filesystem::path> bundle);

  bool job_running() const { return job.has_value(); }
  // Starts a feed check unless a job runs.
  void check(std::uint64_t now);
  // Takes a finished job's result; true when something was taken.
  bool poll(std::string_view skipped);
  // Offered with the newest release, or UpToDate.
  static State offer(const std::vector<Manifest>& releases, std::string_view skipped);
  // Starts downloading and staging a release unless a job runs.
  void download(const Manifest& release);
  // At start: reports a swap that failed after the last run and removes the
  // folders of versions not newer than this one.
  void tidy();
};

// Whether the frame driver starts the automatic check now.
bool auto_check_due(const Updater& u, bool online, bool check_updates, std::uint64_t now);

// The sentences of the failures.
std::string check_failed(std::string_view error);
std::string download_failed(std::string_view error);
inline constexpr std::string_view CHECK_STOPPED = "The update check stopped. Try again.";
inline constexpr std::string_view DOWNLOAD_STOPPED = "The download stopped. Try again.";
std::string swap_failed(std::string_view version);

// Wall-clock seconds since 1970-01-01 UTC; 0 when the clock is earlier.
std::uint64_t wall_seconds();

}  // namespace update
