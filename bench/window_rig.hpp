#pragma once
// The real window the frame benchmarks draw: 1600 x 1000, in the background,
// over a fresh data folder. None without a display (run under xvfb-run).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/platform.hpp"
#include "app/shell.hpp"
#include "production/library.hpp"

namespace benchwindow {

inline std::unique_ptr<app::Shell> open(const std::string& data_folder) {
  if (!std::getenv("DISPLAY")) return nullptr;
  const auto data = std::filesystem::temp_directory_path() / data_folder;
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  ::setenv("VELMORA_DATA_DIR", data.c_str(), 1);
  production::Library lib;
  lib.setup_done = true;
  if (!production::save_to(lib, data)) return nullptr;
  app::Settings settings;
  settings.window.width = 1600;
  settings.window.height = 1000;
  settings.window.background = true;
  auto opened = app::Shell::open(settings);
  if (!opened) return nullptr;
  return std::move(*opened);
}

// One frame, waited for until the renderer has drawn it.
inline void whole_frame(app::Shell& s) {
  s.frame(0);
  app::platform::finish_drawing();
}

}  // namespace benchwindow
