#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/shell.hpp"
#include "design/project/project.hpp"
#include "main/cli.hpp"
#include "main/entry.hpp"
#include "stitch/memory.hpp"
#include "update/http.hpp"

namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

int start_window(const std::vector<std::string>& args) {
  // The HTTPS client's global set-up must come before any thread starts; the
  // commands never make a request, so they do not load the client at all.
  update::http::init();
  // The data folder is resolved once here: the call moves a former folder.
  const std::filesystem::path data = design::project::data_dir();
  app::Settings s;
  const auto [width, height] = cli::window_size(env("VELMORA_WINDOW"));
  s.window.width = width;
  s.window.height = height;
  s.window.background = env("VELMORA_BACKGROUND").has_value();
  s.state_dir = data;
  std::vector<std::filesystem::path> files(args.begin(), args.end());
  return app::run_window(s, files);
}

}  // namespace

int main(int argc, char** argv) {
  stitch::keep_freed_memory();
  const std::vector<std::string> args = cli::program_args(argc, argv);
  if (cli::wants_window(args)) return start_window(args);
  auto r = cli::run(args);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  return 0;
}
