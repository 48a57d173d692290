/*
 * Starts the desktop's opener on a file as a child process and returns without waiting for it.
 * open_file first drops the children that have ended, then hands the argument vector to a
 * replaceable spawner. The default spawner records the pid of each child it starts, and reap works
 * on that list.
 */
#include "app/launch.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace app::launch {
namespace {

// The desktop's opener on Linux.
constexpr const char* OPENER = "xdg-open";

// Children started here and not yet reaped (the interface thread's).
std::vector<pid_t> g_children;

std::expected<void, std::string> spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawnp finds the end of the arguments by this null pointer; the reserve above counts it.
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns its error number rather than setting errno, so strerror gets the return
  // value.
  const int err = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (err != 0) return std::unexpected(std::string(std::strerror(err)));
  g_children.push_back(pid);
  return {};
}

Spawner& spawner() {
  static Spawner s = spawn;
  return s;
}

}  // namespace

std::vector<std::string> open_args(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) full = path;
  return {OPENER, full.lexically_normal().string()};
}

void set_spawner(Spawner s) { spawner() = s ? std::move(s) : Spawner(spawn); }

std::expected<void, std::string> open_file(const std::filesystem::path& path) {
  reap();
  return spawner()(open_args(path));
}

std::size_t reap() {
  std::erase_if(g_children, [](pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // Ended, or no longer ours to wait for.
    return r == pid || (r < 0 && errno == ECHILD);
  });
  return g_children.size();
}

}  // namespace app::launch
