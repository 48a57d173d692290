#include "app/tabs.hpp"

#include <cstdio>

namespace app::tabs {

void open_later(std::vector<std::filesystem::path> paths) {
  {
    std::lock_guard g(OPEN_LATER.lock);
    for (auto& p : paths) OPEN_LATER.paths.push_back(std::move(p));
  }
  std::function<void()> wake;
  {
    std::lock_guard g(WAKE.lock);
    wake = WAKE.call;
  }
  if (wake) wake();
}

std::vector<std::filesystem::path> take_open_later() {
  std::lock_guard g(OPEN_LATER.lock);
  return std::exchange(OPEN_LATER.paths, {});
}

void wake_for_files(std::function<void()> wake) {
  std::lock_guard g(WAKE.lock);
  WAKE.call = std::move(wake);
}

std::string age_text(std::chrono::system_clock::time_point written, std::chrono::system_clock::time_point now) {
  constexpr long long MOMENT = 120, MINUTES_UNTIL = 7200;  // seconds
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - written).count();
  if (secs < MOMENT) return "a moment ago";
  if (secs < MINUTES_UNTIL) return std::to_string(secs / 60) + " minutes ago";
  return std::to_string(secs / 3600) + " hours ago";
}

RecoveredWork RecoveredWork::from_disk(const design::project::Recovered& r, std::chrono::system_clock::time_point now) {
  RecoveredWork w;
  w.design = r.loaded.design;
  w.age = age_text(r.modified, now);
  if (r.loaded.source) w.source = std::filesystem::path(*r.loaded.source);
  w.file = r.path;
  return w;
}

}  // namespace app::tabs
