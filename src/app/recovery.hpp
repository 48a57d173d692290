#pragma once
// The advisory lock a run holds while its window is open, so windows sharing
// one data folder never offer each other's live recovery copies as crashed
// work.
#include <string>
#include <string_view>
#include <vector>

#include "design/project/project.hpp"

namespace app::recovery {

// Recovery/<session tag>.lock, held with flock for the whole run. The kernel
// drops the lock when the process dies, even when killed outright.
class RunLock {
 public:
  RunLock() = default;
  // Takes the lock of a session tag; an unheld lock (no file, no folder) on failure.
  static RunLock take(std::string_view tag);
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock() { release(); }
  // Removes the lock file and lets the lock go.
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The session tag of a copy's file name "<tag>-<tab number>.vlm"; empty when
// the name has no such form.
std::string tag_of_copy(const std::filesystem::path& copy);

// Whether another open run holds the lock of a tag.
bool run_alive(std::string_view tag);

// Leaves out the copies of runs that still hold their lock, and removes the
// lock files nobody holds any more.
std::vector<design::project::Recovered> unclaimed(std::vector<design::project::Recovered> copies);

// Removes a recovery copy by key; a missing file and any failure are ignored.
void delete_copy(std::string_view key);

}  // namespace app::recovery
