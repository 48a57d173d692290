#pragma once
// Files waiting to be opened and the crash-recovery copies found at start-up.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "design/design.hpp"
#include "design/project/project.hpp"

namespace app::tabs {

// Files sent from outside (the command line, a running script) that the frame
// loop has not taken yet. Any thread may add to it.
struct OpenLater {
  std::mutex lock;
  std::vector<std::filesystem::path> paths;
};
inline OpenLater OPEN_LATER;

// Wakes the interface when files arrive; set once the window runs.
struct Wake {
  std::mutex lock;
  std::function<void()> call;
};
inline Wake WAKE;

// Queues paths for opening and wakes the interface.
void open_later(std::vector<std::filesystem::path> paths);
// Takes every queued path, first first.
std::vector<std::filesystem::path> take_open_later();
// Installs the call that wakes the interface.
void wake_for_files(std::function<void()> wake);

// One crash-recovery copy found at start-up.
struct RecoveredWork {
  design::Design design;
  std::string age;
  std::optional<std::filesystem::path> source;
  std::optional<std::filesystem::path> file;

  static RecoveredWork from_disk(const design::project::Recovered& r,
                                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
};

// How long ago a copy was written, in the recover dialog's words.
std::string age_text(std::chrono::system_clock::time_point written, std::chrono::system_clock::time_point now);

}  // namespace app::tabs
