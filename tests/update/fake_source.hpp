/*
 * Stands in for update::Source with replies that a test sets as functions. Each call is counted,
 * waits at the gate and then runs its function, so a test can see that a call has arrived while it
 * is still held. The gate is shared by feed() and download().
 */
#pragma once
// A scripted release source for the state machine's tests, with a gate that
// holds a download until the test opens it.
#include <condition_variable>
#include <functional>
#include <mutex>

#include "update/source.hpp"

namespace update_test {

struct Gate {
  std::mutex m;
  std::condition_variable cv;
  // Open from the start, so tests that never touch the gate are not held.
  bool open = true;
  void close() {
    std::lock_guard g(m);
    open = false;
  }
  void release() {
    {
      std::lock_guard g(m);
      open = true;
    }
    // Notified after the lock is dropped, so a woken thread can take the mutex at once.
    cv.notify_all();
  }
  void pass() {
    std::unique_lock g(m);
    cv.wait(g, [&] { return open; });
  }
};

struct FakeSource final : update::Source {
  using FeedFn = std::function<std::expected<nlohmann::json, std::string>()>;
  using DownloadFn = std::function<std::expected<void, std::string>(const std::filesystem::path&, const update::Counter&,
                                                                    const update::Flag&)>;
  FeedFn on_feed = [] { return nlohmann::json{{"releases", nlohmann::json::array()}}; };
  DownloadFn on_download = [](const std::filesystem::path&, const update::Counter&, const update::Flag&) {
    return std::expected<void, std::string>(std::unexpected("no archive here"));
  };
  // Mutable because the interface's methods are const.
  mutable Gate gate;
  mutable std::atomic<int> feeds{0}, downloads{0};

  std::expected<nlohmann::json, std::string> feed(std::string_view, std::string_view) const override {
    ++feeds;
    gate.pass();
    return on_feed();
  }
  std::expected<void, std::string> download(const std::string&, const std::filesystem::path& destination, std::uint64_t,
                                            const update::Counter& progress, const update::Flag& cancel) const override {
    ++downloads;
    // The gate does not watch cancel: a held download sees it only after release.
    gate.pass();
    return on_download(destination, progress, cancel);
  }
};

}  // namespace update_test
