#pragma once
// The real window for the picture tests (skipped without a display): a
// background window over a data folder of its own whose first-run setup is
// done, and the folder the pictures go to.
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/shell.hpp"
#include "production/library.hpp"
#include "support/temp_dir.hpp"

namespace apptest {

// VELMORA_SHOTS_DIR, else a folder under the system's temporary folder.
inline std::filesystem::path shots_dir() {
  const char* v = std::getenv("VELMORA_SHOTS_DIR");
  return v ? std::filesystem::path(v) : std::filesystem::temp_directory_path() / "velmora-app-shots";
}

struct RealWindow {
  test_support::TempDir data;
  std::expected<std::unique_ptr<app::Shell>, std::string> shell;

  explicit RealWindow(const std::string& name, int width = 1600, int height = 1000)
      : data(name), shell(std::unexpected(std::string("not opened"))) {
    ::setenv("VELMORA_DATA_DIR", data.path.c_str(), 1);
    production::Library lib;
    lib.setup_done = true;
    if (!production::save_to(lib, data.path)) {
      shell = std::unexpected(std::string("the library could not be written"));
      return;
    }
    app::Settings s;
    s.window.width = width;
    s.window.height = height;
    s.window.background = true;
    s.state_dir = data.path;
    shell = app::Shell::open(s);
    std::filesystem::create_directories(shots_dir());
  }
};

}  // namespace apptest
