// File dialogs on Linux: the running script answers first; otherwise zenity,
// started with an argument vector (never a shell) and waited for, as a native
// modal dialog would be.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/platform.hpp"
#include "app/workflow/run.hpp"

extern char** environ;

namespace app::platform {
namespace {

constexpr const char* DIALOG_TOOL = "zenity";
// The answer when the tool is not on the path: what it is and how to get it.
constexpr std::string_view NOT_INSTALLED =
    "zenity, which shows the file dialogs, is not installed; install it with your package manager "
    "(sudo apt install zenity)";
// The tool's exit status for a cancelled dialog.
constexpr int CANCELLED = 1;
// A chosen path is far shorter; more output than this is not a path.
constexpr std::size_t MAX_ANSWER = 64 * 1024;

std::string errno_text(int e) { return std::strerror(e); }

// Reads the child's output to its end, keeping at most MAX_ANSWER bytes.
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.size() < MAX_ANSWER) out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

struct Spawned {
  int status = 0;
  std::string out;
};

// Runs the program with its output on a pipe and waits for it. The ending
// signals the window blocks are unblocked in the child.
std::expected<Spawned, std::string> spawn_and_wait(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(errno_text(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    if (rc == ENOENT) return std::unexpected(std::string(NOT_INSTALLED));
    return std::unexpected(std::string(DIALOG_TOOL) + " could not be started (" + errno_text(rc) + ")");
  }
  Spawned s;
  s.out = read_all(pipe_fds[0]);
  ::close(pipe_fds[0]);
  while (::waitpid(pid, &s.status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(errno_text(errno));
  }
  return s;
}

// The dialog tool's answer: its output on success, a cancel on its status 1.
std::expected<std::optional<std::filesystem::path>, std::string> run_tool(const FileDialog& d) {
  auto run = spawn_and_wait(file_dialog_args(d));
  if (!run) return std::unexpected(run.error());
  if (!WIFEXITED(run->status)) return std::unexpected(std::string(DIALOG_TOOL) + " ended without an answer");
  const int code = WEXITSTATUS(run->status);
  if (code == CANCELLED) return std::nullopt;
  if (code != 0) return std::unexpected(std::string(DIALOG_TOOL) + " ended with status " + std::to_string(code));
  std::string chosen = std::move(run->out);
  if (chosen.ends_with('\n')) chosen.pop_back();
  if (chosen.empty()) return std::nullopt;
  return std::filesystem::path(chosen);
}

DialogRunner& runner() {
  static DialogRunner r;
  return r;
}

}  // namespace

std::vector<std::string> file_dialog_args(const FileDialog& d) {
  std::vector<std::string> args{DIALOG_TOOL, "--file-selection"};
  switch (d.kind) {
    case FileDialog::Kind::Open: break;
    case FileDialog::Kind::Save:
      args.insert(args.end(), {"--save", "--confirm-overwrite", "--filename=" + d.default_name});
      break;
    case FileDialog::Kind::Folder:
      args.insert(args.end(), {"--directory", "--title=" + d.title});
      break;
  }
  if (!d.filter_name.empty() && !d.extensions.empty()) {
    std::string filter = "--file-filter=" + d.filter_name + " |";
    for (const std::string& e : d.extensions) filter += " *." + e;
    args.push_back(std::move(filter));
  }
  return args;
}

void set_dialog_runner(DialogRunner r) { runner() = std::move(r); }

std::expected<std::optional<std::filesystem::path>, std::string> file_dialog(const FileDialog& d) {
  const workflow::DialogAnswer answer = workflow::dialog_answer();
  switch (answer.kind) {
    case workflow::DialogAnswer::Kind::Path: return answer.path;
    case workflow::DialogAnswer::Kind::Cancel: return std::nullopt;
    case workflow::DialogAnswer::Kind::NoScript: break;
  }
  if (runner()) return runner()(d);
  return run_tool(d);
}

}  // namespace app::platform
