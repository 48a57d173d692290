// The per-user data folder and the crash-recovery copies kept in it.
#include <sys/stat.h>

#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "design/project/project.hpp"
#include "text/utf8.hpp"

namespace design::project {

namespace {

// The value of an environment variable when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty still gives a value, an empty string, so callers test for
  // that themselves.
  if (!v || !text::utf8::valid(v)) return std::nullopt;
  return std::string(v);
}

bool plain_key(std::string_view key) {
  if (key.empty() || key == "." || key == "..") return false;
  // The explicit length of 3 keeps the NUL in the set; built from the literal alone, the view
  // would stop before it. So "a/b" is refused, while "a..b" passes.
  return key.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::once_flag g_moved;  // the former folder is moved at most once per run

}  // namespace

std::filesystem::path data_dir() {
  // An empty value names no folder: the files would land in the working folder.
  if (auto v = env_text("VELMORA_DATA_DIR"); v && !v->empty()) return *v;
  // An unset or non-UTF-8 HOME becomes ".", which makes the folder relative to the working folder.
  const std::string home = env_text("HOME").value_or(".");
  // The per-user data folder: $XDG_DATA_HOME when it is absolute, else ~/.local/share.
  std::filesystem::path base = std::filesystem::path(home) / ".local" / "share";
  if (auto x = env_text("XDG_DATA_HOME"); x && !x->empty() && x->front() == '/') base = *x;
  std::filesystem::path dir = base / "Velmora";
  // Threads arriving together wait here until the move is done, so none gets the path while the
  // rename is under way.
  std::call_once(g_moved, [&] {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return;  // the folder is there already
    const std::filesystem::path former = base / "Orvanta";
    if (::stat(former.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ::rename(former.c_str(), dir.c_str());
  });
  return dir;
}

std::expected<void, std::string> create_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path cur;
  // For /a/b this tries "/", "/a" and "/a/b" in turn. Mode 0700 applies to folders created here;
  // existing ones keep their permissions.
  for (const auto& part : dir) {
    cur /= part;
    if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(std::system_category().message(errno));
  }
  struct stat st {};
  // mkdir also reports EEXIST for an ordinary file, so the final path is checked to be a folder.
  // stat follows links, so a link to a folder passes.
  if (::stat(dir.c_str(), &st) != 0) return std::unexpected(std::system_category().message(errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(std::system_category().message(ENOTDIR));
  return {};
}

std::expected<std::filesystem::path, std::string> recovery_folder() {
  std::filesystem::path dir = data_dir() / "Recovery";
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it. A missing folder is no error: the
  // path is returned and the caller creates it.
  if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return std::unexpected("the Recovery folder in the data folder is a link to another place");
  return dir;
}

std::expected<std::filesystem::path, std::string> recovery_file(std::string_view key) {
  if (!plain_key(key)) return std::unexpected("the recovery key \"" + std::string(key) + "\" is not a plain file name");
  auto dir = recovery_folder();
  if (!dir) return std::unexpected(dir.error());
  // The suffix is appended, not swapped in, so the key "a.b" gives "a.b.vlm".
  return *dir / (std::string(key) + ".vlm");
}

std::expected<void, std::string> write_recovery(std::string_view key, const Design& design,
                                                const std::optional<std::filesystem::path>& source) {
  // The key and the folder are checked before anything is created on disk.
  auto file = recovery_file(key);
  if (!file) return std::unexpected(file.error());
  if (auto made = create_private_dirs(file->parent_path()); !made) return made;
  std::optional<std::string> src;
  // A path may hold bytes that are not UTF-8, and read_text refuses a file containing them.
  if (source) src = text::utf8::lossy(source->native());
  auto text = document_text(design, src, false);
  if (!text) return std::unexpected(text.error());
  return write_atomic(*file, *text);
}

std::vector<Recovered> read_recoveries() {
  std::vector<Recovered> out;
  const auto dir = recovery_folder();
  if (!dir) return out;
  std::error_code ec;
  std::filesystem::directory_iterator it(*dir, ec);
  if (ec) return out;
  std::vector<std::filesystem::path> paths;
  // An error midway ends the walk but keeps the paths already found.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& p = it->path();
    // This also passes over temporary files left by a failed write, whose extension is vlm-tmp.
    if (p.extension() == ".vlm") paths.push_back(p);
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) continue;
    auto loaded = load(p);
    if (!loaded) continue;
    // Both parts add up in nanoseconds: 5 s and 250 ns give 5,000,000,250 ns since the epoch, then
    // cast to the clock's own unit.
    auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    out.push_back(Recovered{p, std::move(*loaded),
                            std::chrono::system_clock::time_point(
                                std::chrono::duration_cast<std::chrono::system_clock::duration>(since))});
  }
  return out;
}

}  // namespace design::project
