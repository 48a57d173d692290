#pragma once
// Files waiting to be opened and the crash-recovery copies found at start-up.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

// The tabs kept between runs: the paths of the tabs that have a file, in tab
// order, and the active tab's index among them (none when it has no file).
struct Session {
  std::vector<std::filesystem::path> files;
  std::optional<std::size_t> front;
  bool operator==(const Session&) const = default;
};

inline constexpr std::string_view SESSION_FILE = "session.json";

// The session as JSON indented by two spaces, "files" then "front". A path
// that is not UTF-8 is left out (the others are written, "front" counted
// among them, null when it named the path left out).
std::string session_text(const Session& session);
// Reads a session: "files" required, "front" optional, other keys ignored,
// a key given twice an error; the error is the reason.
std::expected<Session, std::string> session_from_text(std::string_view text);
// Where a damaged session file is kept, beside it:
// session-unreadable-<UTC date and time>.json, numbered when that name exists.
std::filesystem::path session_aside_path(const std::filesystem::path& folder,
                                         std::chrono::system_clock::time_point t);

// Two paths name the same file as text: byte-equal, or with the same
// non-empty components ("a//b" and "a/b", a trailing slash).
bool same_path_text(const std::filesystem::path& a, const std::filesystem::path& b);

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
