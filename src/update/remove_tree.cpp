#include "update/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <string_view>

namespace update {
namespace {

// Listing records read per call: a staging folder's entries fit in one.
constexpr std::size_t LISTING_BYTES = 8192;

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// The names folders take when moved up into the folder being removed.
constexpr const char* MOVED_PREFIX = ".velmora-removing-";

// Opens a folder listed in `parent`, never through a link. A folder its owner
// may not read (made so after unpacking) is opened up first: it is ours and
// on its way out.
int open_at(int parent, const std::string& name) {
  const int fd = ::openat(parent, name.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
  if (fd >= 0 || errno != EACCES) return fd;
  if (::fchmodat(parent, name.c_str(), S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  return ::openat(parent, name.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
}

// The folder being removed, with the names in it that can't be removed.
struct Top {
  int fd = -1;
  std::set<std::string> kept;
  std::uint64_t names = 0;  // names given to folders moved up so far
  bool moved = false;       // a folder moved up in this round
};

// Removes a non-folder entry of `dir`; a folder whose owner may not change it
// is opened up once.
bool unlink_in(int dir, const std::string& name, bool& opened_up) {
  for (;;) {
    if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EACCES || opened_up || ::fchmod(dir, S_IRWXU) != 0) return false;
    opened_up = true;
  }
}

// Moves a folder of `dir` up into the top folder under a name of its own.
bool move_up(int dir, const std::string& name, Top& top, bool& opened_up) {
  for (;;) {
    const std::string to = MOVED_PREFIX + std::to_string(top.names++);
    if (::renameat2(dir, name.c_str(), top.fd, to.c_str(), RENAME_NOREPLACE) == 0) {
      top.moved = true;
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno != EACCES || opened_up || ::fchmod(dir, S_IRWXU) != 0) return false;
    opened_up = true;
  }
}

// Empties the folder `name` of the top folder and removes it: its files go,
// its folders move up into the top folder, to be emptied in turn. Every step
// stays two levels below the top however deep the tree is, so no stack or
// descriptor runs out and no path grows too long.
bool empty_and_remove(Top& top, const std::string& name, bool& top_opened_up) {
  {
    const OpenFolder sub(open_at(top.fd, name));
    if (sub.fd < 0) {
      if (errno == ENOENT) return true;
      // Listed as a folder, but a link or a file now: removed itself.
      if (errno == ELOOP || errno == ENOTDIR) return unlink_in(top.fd, name, top_opened_up);
      return false;
    }
    bool opened_up = false;
    for (const Child& c : children(sub.fd)) {
      if (is_folder(sub.fd, c)) {
        move_up(sub.fd, c.name, top, opened_up);
      } else {
        unlink_in(sub.fd, c.name, opened_up);
      }
    }
  }
  for (;;) {
    if (::unlinkat(top.fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
    if (errno != EACCES || top_opened_up || ::fchmod(top.fd, S_IRWXU) != 0) return false;
    top_opened_up = true;
  }
}

// Removes the folder `name` of the open folder `parent` with everything in it.
bool remove_folder(int parent, const std::string& name) {
  Top top;
  {
    const OpenFolder dir(open_at(parent, name));
    if (dir.fd < 0) {
      if (errno == ELOOP || errno == ENOTDIR) return ::unlinkat(parent, name.c_str(), 0) == 0;
      return errno == ENOENT;
    }
    top.fd = dir.fd;
    bool opened_up = false;
    // Each round removes what is left at the top, and folders met below move
    // up for the next round; a round that removes nothing ends it.
    for (bool progress = true; progress;) {
      progress = false;
      top.moved = false;
      for (const Child& c : children(top.fd)) {
        if (top.kept.contains(c.name)) continue;
        const bool gone = is_folder(top.fd, c) ? empty_and_remove(top, c.name, opened_up)
                                               : unlink_in(top.fd, c.name, opened_up);
        if (gone) {
          progress = true;
        } else {
          top.kept.insert(c.name);
        }
      }
      // Folders moved up out of a folder that stays are still to be done.
      progress = progress || top.moved;
    }
  }
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool remove_at(int parent, const Child& entry) {
  if (entry.type != DT_DIR) {
    if (::unlinkat(parent, entry.name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR) return false;
  }
  return remove_folder(parent, entry.name);
}

}  // namespace

OpenFolder::~OpenFolder() {
  if (fd >= 0) ::close(fd);
}

OpenFolder open_folder(const std::filesystem::path& path, files::Links links) {
  return OpenFolder(::open(path.c_str(), FOLDER_FLAGS | (links == files::Links::Refuse ? O_NOFOLLOW : 0)));
}

std::vector<Child> children(int dir) {
  std::vector<Child> out;
  alignas(dirent64) char buf[LISTING_BYTES];
  // From the start, however often the folder was listed before.
  if (::lseek(dir, 0, SEEK_SET) != 0) return out;
  for (;;) {
    const ssize_t n = ::getdents64(dir, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buf + at);
      at += d->d_reclen;
      const std::string_view name = d->d_name;
      if (name != "." && name != "..") out.push_back({std::string(name), d->d_type});
    }
  }
  return out;
}

bool is_folder(int parent, const Child& entry) {
  if (entry.type != DT_UNKNOWN) return entry.type == DT_DIR;
  struct stat st {};
  return ::fstatat(parent, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool remove_tree(int parent, const Child& entry) { return remove_at(parent, entry); }

}  // namespace update
