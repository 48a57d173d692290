/*
 * Finds the installed copy this process runs from and prepares the last stage of an update, which
 * a shell script carries out after the process has ended. The executable's path leads to the
 * bundle, which counts only if its release.json carries this build's id. For the swap,
 * put_in_place exchanges the folders, logs the outcome and has swap_command turn the paths and the
 * relaunch variables into arguments for the script; start then spawns such a command. The script
 * polls the given pid, so it gets no further until that process is gone or the limit is reached.
 */
#include "update/install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "design/project/project.hpp"
#include "files/files.hpp"
#include "text/utf8.hpp"
#include "update/fd.hpp"

#ifndef VELMORA_PRODUCT_ID
#define VELMORA_PRODUCT_ID "example.velmora.app"
#endif

namespace update {
namespace {

namespace fs = std::filesystem;

// release.json is a few lines; anything larger is not ours.
constexpr std::uint64_t RELEASE_JSON_CAP = 64 * 1024;

// The longest the swap waits for the program to end, in seconds: a process
// id taken over by another process must not keep it waiting for ever.
constexpr int SWAP_WAIT_SECONDS = 600;

// The script that ends the swap once the program has ended. The program
// itself put the new copy in place, by renames only, and logged the outcome;
// the script moves the old copy into the Trash and starts the installed copy.
// Every path and value is a positional parameter, never spliced into the
// text: pid, installed copy, old copy (empty when the swap failed), Trash,
// log, the installed copy's path percent-encoded, the wait's limit in
// seconds, then "--env" NAME=VALUE pairs.
constexpr const char* SWAP_SCRIPT = R"sh(pid=$1 cur=$2 old=$3 trash=$4 log=$5 enc=$6 limit=$7
shift 7
for a do shift; [ "$a" = --env ] || set -- "$@" "$a"; done
relaunch() {
  dir=$1
  shift
  ( for kv do export "$kv"; done; exec setsid "$dir/bin/velmora" ) </dev/null >/dev/null 2>&1 &
}
# Wait for the program to end: every 0.2 s, at most $limit seconds; past it
# the next start moves the old copy into the Trash.
n=0
while kill -0 "$pid" 2>/dev/null; do
  n=$((n + 1))
  if [ "$n" -gt $((limit * 5)) ]; then exit 1; fi
  sleep 0.2
done
if [ -n "$old" ] && [ -d "$old" ] && [ ! -L "$old" ]; then
  stamp=$(date '+%Y-%m-%d %H.%M.%S')
  name="Velmora $stamp"
  k=1
  while [ -e "$trash/files/$name" ] || [ -L "$trash/files/$name" ] || [ -e "$trash/info/$name.trashinfo" ]; do
    k=$((k + 1))
    name="Velmora $stamp $k"
  done
  info="$trash/info/$name.trashinfo"
  printf '[Trash Info]\nPath=%s\nDeletionDate=%s\n' "$enc" "$(date '+%Y-%m-%dT%H:%M:%S')" >"$info"
  mv -T "$old" "$trash/files/$name" 2>>"$log" || rm -f "$info"
fi
if [ -x "$cur/bin/velmora" ]; then relaunch "$cur" "$@"; fi
)sh";

// script_environment strips every VELMORA_ variable, so a setting reaches the relaunched program
// only if its name is listed here.
constexpr const char* RELAUNCH_NAMES[] = {"VELMORA_DATA_DIR", "VELMORA_UPDATE_CHANNEL"};


}  // namespace

std::string product_id() { return VELMORA_PRODUCT_ID; }

std::optional<std::string> plist_value(const fs::path& bundle, std::string_view key) {
  const auto bytes = files::read_regular(bundle / "release.json", RELEASE_JSON_CAP);
  if (!bytes) return std::nullopt;
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line turns into nothing.
  const auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> team(const fs::path&) { return std::nullopt; }

// A missing or unreadable step yields a status that is neither folder nor regular file, so errors
// end in false without a look at `ec`. Links are refused only from `copy` downwards; the folders
// above it may be links.
bool is_copy(const fs::path& copy) {
  std::error_code ec;
  for (const fs::path& step : {copy, copy / "bin"}) {
    if (!fs::is_directory(fs::symlink_status(step, ec))) return false;
  }
  const auto st = fs::symlink_status(copy / "bin" / "velmora", ec);
  return fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

std::expected<void, std::string> append_to_log(const fs::path& log, std::string_view lines) {
  // Append mode puts each write at the log's current end, which matters because the swap script's
  // mv also appends its errors there. A link in the log's place makes the open fail.
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text(errno));
  const bool whole = ::write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
  // Saved at once, since close may change errno.
  const int e = errno;
  ::close(fd);
  if (!whole) return std::unexpected(errno_text(e));
  return {};
}

std::optional<fs::path> bundle_of(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  if (bin.filename() != "bin") return std::nullopt;
  const fs::path bundle = bin.parent_path();
  // A relative "bin/velmora" leaves an empty bundle path and is refused. A missing or unreadable
  // id compares unequal to the product id, so it is refused too.
  if (bundle.empty() || bundle == bin || plist_value(bundle, "id") != product_id()) return std::nullopt;
  return bundle;
}

std::optional<fs::path> running_bundle() {
  std::error_code ec;
  // The kernel's link follows renames: once the folders are swapped, a process still running from
  // the old copy gets that copy's new path, not the installed one.
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return bundle_of(exe);
}

// Creates and removes an empty probe file in the parent folder, because the swap renames entries
// there; write access to the bundle itself would not show that this works.
std::expected<void, std::string> can_replace(const fs::path& bundle) {
  const fs::path folder = bundle.parent_path();
  if (folder.empty() || folder == bundle) return std::unexpected("the app isn't in a folder");
  const fs::path probe = folder / (".velmora-update-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("Velmora can't change " + folder.string() + " (" + errno_text(errno) + ")");
  ::unlink(probe.c_str());
  ::close(fd);
  return {};
}

std::expected<fs::path, std::string> trash_dir() {
  fs::path trash;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // A relative or empty XDG_DATA_HOME is ignored and HOME is tried instead, under the same rule.
  if (xdg != nullptr && xdg[0] == '/') {
    trash = fs::path(xdg) / "Trash";
  } else if (home != nullptr && home[0] == '/') {
    trash = fs::path(home) / ".local" / "share" / "Trash";
  } else {
    return std::unexpected("there's no Trash folder to keep this version in (HOME isn't set)");
  }
  for (const char* sub : {"files", "info"}) {
    if (auto made = design::project::create_private_dirs(trash / sub); !made) {
      return std::unexpected("the Trash folder " + trash.string() + " can't be made (" + made.error() + ")");
    }
  }
  return trash;
}

EnvPairs relaunch_env() {
  EnvPairs out;
  for (const char* name : RELAUNCH_NAMES) {
    const char* v = std::getenv(name);
    if (v != nullptr && text::utf8::valid(v)) out.emplace_back(name, v);
  }
  return out;
}

std::string percent_encoded(std::string_view path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : path) {
    // Made unsigned so that bytes from 0x80 up give valid indexes into HEX: "é" in UTF-8 is C3 A9
    // and becomes "%C3%A9", and a space becomes "%20".
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    }
  }
  return out;
}

Command swap_command(std::uint32_t pid, const fs::path& current, const fs::path& old, const fs::path& trash,
                     const fs::path& log, const EnvPairs& env) {
  // The argument after the script text becomes $0, so the pid lands in $1 and the wait limit in
  // $7. This order must match the script's first line and its "shift 7". An empty `old` still
  // takes its place as $3, and the script then skips the Trash step.
  Command c{"/bin/sh",
            {"/bin/sh", "-c", SWAP_SCRIPT, "velmora-update", std::to_string(pid), current.string(), old.string(),
             trash.string(), log.string(), percent_encoded(current.string()), std::to_string(SWAP_WAIT_SECONDS)}};
  for (const auto& [name, value] : env) {
    // The script drops each "--env" marker and exports the NAME=VALUE that follows it just before
    // the relaunch.
    c.args.emplace_back("--env");
    c.args.push_back(name + "=" + value);
  }
  return c;
}

std::vector<std::string> script_environment(char** environ_list) {
  std::vector<std::string> out;
  for (char** e = environ_list; e != nullptr && *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("VELMORA_")) out.emplace_back(*e);
  }
  return out;
}

std::expected<void, std::string> start(const Command& command, const std::vector<std::string>& environment) {
  std::vector<char*> argv, envp;
  // The pointers refer to the strings in `command` and `environment`, which must stay unchanged
  // until the spawn returns. Both arrays need their closing null.
  for (const std::string& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, command.program.c_str(), nullptr, nullptr, argv.data(), envp.data());
  // posix_spawn returns the error number itself rather than setting errno. Success means only that
  // the child was started; its exit status isn't collected here.
  if (rc != 0) return std::unexpected(errno_text(rc));
  return {};
}

}  // namespace update
