// Crash-recovery copies in the shell: the run lock, restoring and discarding
// the copies found at start-up, and the copies written as frames end.
#include "app/recovery.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

#include "app/app.hpp"

namespace app {
namespace recovery {
namespace {

constexpr std::string_view LOCK_EXT = ".lock";
// Another start may remove an unheld lock file between our open and flock;
// a few tries are enough to win against starts that come one by one.
constexpr int LOCK_TRIES = 4;

// Empty when the folder is refused (a link): no lock is taken or swept there.
std::filesystem::path recovery_dir() { return design::project::recovery_folder().value_or(std::filesystem::path()); }

std::filesystem::path lock_path(std::string_view tag) { return recovery_dir() / (std::string(tag) + std::string(LOCK_EXT)); }

// Whether the open file is still the one at the path (not removed meanwhile).
bool still_linked(int fd, const std::filesystem::path& path) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes lock files that no running window holds.
void sweep_stale_locks() {
  std::error_code ec;
  std::filesystem::directory_iterator it(recovery_dir(), ec);
  if (ec) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const std::filesystem::path p = it->path();
    if (p.extension() != LOCK_EXT) continue;
    const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_linked(fd, p)) ::unlink(p.c_str());
    ::close(fd);
  }
}

}  // namespace

RunLock RunLock::take(std::string_view tag) {
  RunLock lock;
  if (recovery_dir().empty() || !design::project::create_private_dirs(recovery_dir())) return lock;
  const std::filesystem::path path = lock_path(tag);
  for (int i = 0; i < LOCK_TRIES; ++i) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return lock;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return lock;
    }
    if (still_linked(fd, path)) {
      lock.fd_ = fd;
      lock.path_ = path.native();
      return lock;
    }
    ::close(fd);
  }
  return lock;
}

RunLock::RunLock(RunLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void RunLock::release() {
  if (fd_ < 0) return;
  // Removed while still held, so no other start takes a file about to vanish.
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

std::string tag_of_copy(const std::filesystem::path& copy) {
  const std::string stem = copy.stem().string();
  const auto dash = stem.rfind('-');
  // The tab number is zero-padded to at least four digits.
  constexpr std::size_t MIN_TAB_DIGITS = 4;
  if (dash == std::string::npos || dash == 0 || stem.size() - dash - 1 < MIN_TAB_DIGITS) return {};
  const bool digits = std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dash) + 1, stem.end(),
                                  [](unsigned char c) { return std::isdigit(c) != 0; });
  return digits ? stem.substr(0, dash) : std::string();
}

bool run_alive(std::string_view tag) {
  if (tag.empty() || recovery_dir().empty()) return false;
  const std::filesystem::path path = lock_path(tag);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::vector<design::project::Recovered> unclaimed(std::vector<design::project::Recovered> copies) {
  std::map<std::string, bool> alive;  // by tag, asked once each
  std::erase_if(copies, [&](const design::project::Recovered& r) {
    const std::string tag = tag_of_copy(r.path);
    auto [at, fresh] = alive.try_emplace(tag, false);
    if (fresh) at->second = run_alive(tag);
    return at->second;
  });
  sweep_stale_locks();
  return copies;
}

void delete_copy(std::string_view key) {
  if (auto f = design::project::recovery_file(key)) {
    std::error_code ec;
    std::filesystem::remove(*f, ec);
  }
}

}  // namespace recovery

void App::restore_recovered() {
  std::vector<tabs::RecoveredWork> list = std::exchange(forms.recovered, {});
  std::optional<std::uint64_t> first;
  std::vector<std::filesystem::path> taken;  // sources restored so far
  for (tabs::RecoveredWork& entry : list) {
    // A second copy of a source already restored gets a tab of its own and
    // no path, so neither overwrites the other when saved.
    const bool repeated =
        entry.source && std::ranges::any_of(taken, [&](const auto& t) { return tabs::same_path_text(t, *entry.source); });
    if (repeated) {
      entry.source.reset();
      push_tab(Doc::fresh(next_tab_id++));
    } else if (auto [found, at] = entry.source ? tab_with_file(*entry.source) : std::pair{false, std::size_t{0}}; found) {
      switch_tab(at);
      taken.push_back(*entry.source);
    } else {
      tab_for_opening();
      if (entry.source) taken.push_back(*entry.source);
    }
    set_design(std::move(entry.design));
    path = entry.source;
    unsaved = true;
    if (!first) first = tab_id;
    (void)design::project::write_recovery(recovery_key(tab_id), design, path);
    if (entry.file) {
      std::error_code ec;
      std::filesystem::remove(*entry.file, ec);
    }
  }
  for (std::size_t p = 0; first && p < tab_count(); ++p) {
    if (tab_at(p).tab_id == *first) switch_tab(p);
  }
}

void App::discard_recovered() {
  for (const tabs::RecoveredWork& entry : std::exchange(forms.recovered, {})) {
    if (!entry.file) continue;
    std::error_code ec;
    std::filesystem::remove(*entry.file, ec);
  }
}

void App::write_recovery_copies(double now) {
  // A copy is written again after this long unsaved, in seconds.
  constexpr double INTERVAL = 30.0;
  // The wake-up lands just past the deadline, since the test is strict.
  constexpr double PAST_DEADLINE = 0.05;
  if (ImGui::IsAnyMouseDown()) return;
  std::optional<std::string> failure;
  std::optional<double> next;
  auto copy = [&](Doc& d) {
    if (!d.unsaved) return;
    if (now - d.last_recovery > INTERVAL) {
      d.last_recovery = now;
      auto r = design::project::write_recovery(recovery_key(d.tab_id), d.design, d.path);
      if (!r) failure = r.error();
    }
    const double due = d.last_recovery + INTERVAL + PAST_DEADLINE - now;
    next = next ? std::min(*next, due) : due;
  };
  copy(*this);
  for (Doc& d : docs) copy(d);
  if (failure) toast_err("Couldn't write the recovery copy: " + *failure);
  // An idle window still wakes for the next copy.
  if (next) tk.request_repaint(std::max(*next, 0.0));
}

void App::write_exit_copies() {
  for (std::size_t p = 0; p < tab_count(); ++p) {
    const Doc& d = tab_at(p);
    const std::string key = recovery_key(d.tab_id);
    if (!d.needs_asking()) {
      recovery::delete_copy(key);
      continue;
    }
    // The window is gone: the error stream is the one place left to tell.
    if (auto r = design::project::write_recovery(key, d.design, d.path); !r) {
      std::fprintf(stderr, "Couldn't write the recovery copy: %s\n", r.error().c_str());
    }
  }
}

}  // namespace app
