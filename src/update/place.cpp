#include "update/place.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "update/fd.hpp"
#include "update/feed.hpp"
#include "update/install.hpp"
#include "update/remove_tree.hpp"

namespace update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view PART = ".velmora-part", FRESH = ".velmora-new", OLD = ".velmora-old";

// A release nests a few folders deep; each level being copied holds two
// open folders, so this stays far below the usual limit of 1,024.
constexpr int MAX_COPY_DEPTH = 64;
// Bytes copied at a time.
constexpr std::size_t COPY_CHUNK = 65536;
// Room kept free beyond the copy itself, for the folders' own records and
// whatever else writes there meanwhile.
constexpr std::uint64_t SPARE_BYTES = 1 << 20;
constexpr double BYTES_PER_MB = 1'048'576.0;
// The modes a copied entry keeps.
constexpr mode_t MODE_BITS = 07777;
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;



// What a copy takes on a file system: bytes in whole blocks and entries.
struct Need {
  std::uint64_t bytes = 0, entries = 0;
};

std::uint64_t whole_blocks(std::uint64_t bytes, std::uint64_t block) { return (bytes + block - 1) / block * block; }

// The room the tree in the open folder takes in blocks of `block` bytes.
std::optional<std::string> measure(int dir, std::uint64_t block, int depth, Need& need) {
  if (depth > MAX_COPY_DEPTH) return "its folders are nested more than " + std::to_string(MAX_COPY_DEPTH) + " deep";
  for (const Child& c : children(dir)) {
    struct stat st {};
    if (::fstatat(dir, c.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_text(errno);
    need.entries += 1;
    need.bytes += block;
    if (S_ISREG(st.st_mode)) need.bytes += whole_blocks(static_cast<std::uint64_t>(st.st_size), block);
    if (!S_ISDIR(st.st_mode)) continue;
    const Fd sub(::openat(dir, c.name.c_str(), FOLDER_FLAGS));
    if (sub.fd < 0) return errno_text(errno);
    if (auto e = measure(sub.fd, block, depth + 1, need)) return e;
  }
  return std::nullopt;
}

std::optional<std::string> copy_file(int from_dir, int to_dir, const std::string& name, mode_t mode) {
  const Fd in(::openat(from_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return errno_text(errno);
  const Fd out(::openat(to_dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (out.fd < 0) return errno_text(errno);
  std::vector<char> buf(COPY_CHUNK);
  for (;;) {
    const ssize_t n = ::read(in.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_text(errno);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return errno_text(w < 0 ? errno : EIO);
      done += w;
    }
  }
  if (::fchmod(out.fd, mode & MODE_BITS) != 0) return errno_text(errno);
  return std::nullopt;
}

std::optional<std::string> copy_link(int from_dir, int to_dir, const std::string& name) {
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t n = ::readlinkat(from_dir, name.c_str(), target.data(), target.size() - 1);
  if (n < 0) return errno_text(errno);
  target[static_cast<std::size_t>(n)] = '\0';
  if (::symlinkat(target.data(), to_dir, name.c_str()) != 0) return errno_text(errno);
  return std::nullopt;
}

std::optional<std::string> copy_folder(int from, int to, int depth) {
  if (depth > MAX_COPY_DEPTH) return "its folders are nested more than " + std::to_string(MAX_COPY_DEPTH) + " deep";
  for (const Child& c : children(from)) {
    struct stat st {};
    if (::fstatat(from, c.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_text(errno);
    std::optional<std::string> failed;
    if (S_ISREG(st.st_mode)) {
      failed = copy_file(from, to, c.name, st.st_mode);
    } else if (S_ISLNK(st.st_mode)) {
      failed = copy_link(from, to, c.name);
    } else if (S_ISDIR(st.st_mode)) {
      if (::mkdirat(to, c.name.c_str(), S_IRWXU) != 0) return errno_text(errno);
      const Fd sub_from(::openat(from, c.name.c_str(), FOLDER_FLAGS));
      const Fd sub_to(::openat(to, c.name.c_str(), FOLDER_FLAGS));
      if (sub_from.fd < 0 || sub_to.fd < 0) return errno_text(errno);
      failed = copy_folder(sub_from.fd, sub_to.fd, depth + 1);
      if (!failed && ::fchmod(sub_to.fd, st.st_mode & MODE_BITS) != 0) failed = errno_text(errno);
    } else {
      failed = "\"" + c.name + "\" is a device, a FIFO or a socket";
    }
    if (failed) return failed;
  }
  return std::nullopt;
}

// Removes a folder (or whatever has its name) with everything in it, never
// following a link.
void remove_entry(const fs::path& path) {
  const OpenFolder parent = open_folder(path.parent_path(), files::Links::Follow);
  if (parent.fd >= 0) remove_tree(parent.fd, {path.filename().string(), DT_UNKNOWN});
}

// Makes a rename in the folder last through a power loss.
void flush_folder(const fs::path& folder) {
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) ::fsync(dir.fd);
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

bool real_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}

std::optional<Version> version_of(const fs::path& copy) {
  const auto text = plist_value(copy, "version");
  return text ? version(*text) : std::nullopt;
}

std::string megabytes(std::uint64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / BYTES_PER_MB);
  return buf;
}

std::string local_time(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm {};
  ::localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// The room the copy takes against what the folder's file system has free.
std::optional<std::string> fits(const fs::path& staged, const fs::path& folder) {
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) != 0) return "Velmora can't look into " + folder.string() + " (" + errno_text(errno) + ")";
  const std::uint64_t block = vfs.f_frsize > 0 ? vfs.f_frsize : vfs.f_bsize;
  const Fd top(::open(staged.c_str(), FOLDER_FLAGS));
  if (top.fd < 0) return "Velmora can't read the new version (" + errno_text(errno) + ")";
  Need need;
  if (auto e = measure(top.fd, block, 0, need)) return "Velmora can't copy the new version (" + *e + ")";
  need.bytes += SPARE_BYTES;
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(vfs.f_bavail) * block;
  // A file system that counts no entries (f_files 0) has no limit on them.
  const bool entries_ok = vfs.f_files == 0 || need.entries <= vfs.f_favail;
  if (need.bytes <= free_bytes && entries_ok) return std::nullopt;
  return "Velmora needs " + megabytes(need.bytes) + " in " + folder.string() + " for the new version, but only " +
         megabytes(free_bytes) + (entries_ok ? " are free" : " and too few file entries are free");
}

}  // namespace

Beside beside(const fs::path& installed) {
  const std::string name = "." + installed.filename().string();
  const fs::path folder = installed.parent_path();
  return {folder / (name + std::string(PART)), folder / (name + std::string(FRESH)), folder / (name + std::string(OLD))};
}

fs::path installed_place(const fs::path& bundle) {
  const std::string name = bundle.filename().string();
  for (const std::string_view suffix : {FRESH, OLD}) {
    if (name.size() > suffix.size() + 1 && name.starts_with('.') && name.ends_with(suffix)) {
      return bundle.parent_path() / name.substr(1, name.size() - 1 - suffix.size());
    }
  }
  return bundle;
}

std::expected<void, std::string> copy_tree(const fs::path& from, const fs::path& to) {
  const Fd src(::open(from.c_str(), FOLDER_FLAGS));
  if (src.fd < 0) return std::unexpected(errno_text(errno));
  struct stat st {};
  if (::fstat(src.fd, &st) != 0) return std::unexpected(errno_text(errno));
  if (::mkdir(to.c_str(), S_IRWXU) != 0) return std::unexpected(errno_text(errno));
  std::optional<std::string> failed;
  {
    const Fd dst(::open(to.c_str(), FOLDER_FLAGS));
    if (dst.fd < 0) {
      failed = errno_text(errno);
    } else {
      failed = copy_folder(src.fd, dst.fd, 0);
      if (!failed && ::fchmod(dst.fd, st.st_mode & MODE_BITS) != 0) failed = errno_text(errno);
      // Everything copied reaches the disk before any rename counts on it.
      if (!failed && ::syncfs(dst.fd) != 0) failed = errno_text(errno);
    }
  }
  if (!failed) return {};
  remove_entry(to);
  return std::unexpected(*failed);
}

std::expected<fs::path, std::string> place_beside(const fs::path& installed, const fs::path& staged) {
  const fs::path folder = installed.parent_path();
  const Beside b = beside(installed);
  settle(installed);
  if (present(b.fresh) || present(b.old)) {
    return std::unexpected("Velmora can't put the new version beside " + installed.string() + " (" +
                           (present(b.fresh) ? b.fresh : b.old).filename().string() + " is in the way)");
  }
  struct stat own {};
  if (::stat(installed.c_str(), &own) != 0) {
    return std::unexpected("Velmora can't look into " + installed.string() + " (" + errno_text(errno) + ")");
  }
  if (auto no = fits(staged, folder)) return std::unexpected(*no);
  if (auto copied = copy_tree(staged, b.part); !copied) {
    return std::unexpected("Velmora couldn't copy the new version into " + folder.string() + " (" + copied.error() + ")");
  }
  // The new copy takes the installed folder's own mode, so that an install
  // shared by several users stays open to them.
  if (::chmod(b.part.c_str(), own.st_mode & MODE_BITS) != 0 || ::rename(b.part.c_str(), b.fresh.c_str()) != 0) {
    const int e = errno;
    remove_entry(b.part);
    return std::unexpected("Velmora couldn't copy the new version into " + folder.string() + " (" + errno_text(e) + ")");
  }
  flush_folder(folder);
  return b.fresh;
}

std::expected<fs::path, std::string> swap_in(const fs::path& installed) {
  const Beside b = beside(installed);
  auto failed = [&](int e) {
    return std::unexpected("the new version couldn't take the place of " + installed.string() + " (" + errno_text(e) + ")");
  };
  if (::renameat2(AT_FDCWD, b.fresh.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) {
    flush_folder(installed.parent_path());
    // The old copy now has the new one's name; its own name tells a later
    // start what it is (which the versions tell too, should this stop here).
    if (::rename(b.fresh.c_str(), b.old.c_str()) != 0) return b.fresh;
    flush_folder(installed.parent_path());
    return b.old;
  }
  if (errno != EINVAL && errno != ENOSYS) return failed(errno);
  // No exchange on this file system: two renames, a moment apart; a start
  // after a stop between them finishes the swap.
  if (::rename(installed.c_str(), b.old.c_str()) != 0) return failed(errno);
  if (::rename(b.fresh.c_str(), installed.c_str()) != 0) {
    const int e = errno;
    ::rename(b.old.c_str(), installed.c_str());
    return failed(e);
  }
  flush_folder(installed.parent_path());
  return b.old;
}

Command put_in_place(std::uint32_t pid, const fs::path& installed, const fs::path& trash, const fs::path& log,
                     const EnvPairs& env) {
  const auto old = swap_in(installed);
  (void)append_to_log(log, old ? std::string("installed\n") : old.error() + "\nfailed\n");
  return swap_command(pid, installed, old.value_or(fs::path()), trash, log, env);
}

void settle(const fs::path& installed) {
  const Beside b = beside(installed);
  if (present(b.part)) remove_entry(b.part);
  if (real_folder(b.fresh)) {
    if (!present(installed)) {
      // Stopped between the two renames: the new copy goes in.
      ::rename(b.fresh.c_str(), installed.c_str());
    } else {
      const auto mine = version_of(installed), other = version_of(b.fresh);
      if (mine && other && *other > *mine) {
        // The swap never began.
        remove_entry(b.fresh);
      } else if (::rename(b.fresh.c_str(), b.old.c_str()) != 0) {
        // Exchanged, but the old copy kept the new one's name.
        (void)to_trash(b.fresh, installed);
      }
    }
  }
  if (real_folder(b.old)) {
    if (!present(installed)) {
      ::rename(b.old.c_str(), installed.c_str());
    } else {
      (void)to_trash(b.old, installed);
    }
  }
  flush_folder(installed.parent_path());
}

std::expected<std::string, std::string> to_trash(const fs::path& copy, const fs::path& came_from) {
  const auto trash = trash_dir();
  if (!trash) return std::unexpected(trash.error());
  const std::string stamp = local_time("%Y-%m-%d %H.%M.%S");
  std::string name = "Velmora " + stamp;
  for (int k = 2; present(*trash / "files" / name) || present(*trash / "info" / (name + ".trashinfo")); ++k) {
    name = "Velmora " + stamp + " " + std::to_string(k);
  }
  const fs::path info = *trash / "info" / (name + ".trashinfo"), into = *trash / "files" / name;
  {
    const Fd f(::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (f.fd < 0) return std::unexpected(errno_text(errno));
    const std::string record = "[Trash Info]\nPath=" + percent_encoded(came_from.string()) +
                               "\nDeletionDate=" + local_time("%Y-%m-%dT%H:%M:%S") + "\n";
    if (::write(f.fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
      const int e = errno;
      ::unlink(info.c_str());
      return std::unexpected(errno_text(e));
    }
  }
  if (::rename(copy.c_str(), into.c_str()) == 0) return name;
  int e = errno;
  if (e == EXDEV) {
    // The Trash is on another file system: copied, then removed here.
    if (copy_tree(copy, into)) {
      remove_entry(copy);
      return name;
    }
    e = EXDEV;
  }
  ::unlink(info.c_str());
  return std::unexpected(errno_text(e));
}

}  // namespace update
