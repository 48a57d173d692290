#include "update/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace update {
namespace {

// Listing records read per call: a staging folder's entries fit in one.
constexpr std::size_t LISTING_BYTES = 8192;
// Folders nested deeper are left in place: each level holds one open
// descriptor, well under the usual limit of 1,024, and a release's folders
// are nowhere near this deep.
constexpr int MAX_DEPTH = 256;

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool remove_at(int parent, const Child& entry, int depth);

// Opens a folder listed in `parent`, never through a link. A folder its owner
// may not read (made so after unpacking) is opened up first: it is ours and
// on its way out.
int open_at(int parent, const std::string& name) {
  const int fd = ::openat(parent, name.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
  if (fd >= 0 || errno != EACCES) return fd;
  if (::fchmodat(parent, name.c_str(), S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  return ::openat(parent, name.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
}

// Removes what is in the folder, then the folder; a folder whose owner may not
// change it is opened up the same way.
bool remove_folder(int parent, const std::string& name, int depth) {
  if (depth > MAX_DEPTH) return false;
  {
    const OpenFolder dir(open_at(parent, name));
    if (dir.fd < 0) {
      // Listed as a folder, but a link or a file now: removed itself.
      if (errno == ELOOP || errno == ENOTDIR) return ::unlinkat(parent, name.c_str(), 0) == 0;
      return errno == ENOENT;
    }
    bool opened_up = false;
    for (const Child& c : children(dir.fd)) {
      if (remove_at(dir.fd, c, depth + 1) || errno != EACCES || opened_up) continue;
      opened_up = true;
      if (::fchmod(dir.fd, S_IRWXU) == 0) remove_at(dir.fd, c, depth + 1);
    }
  }
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool remove_at(int parent, const Child& entry, int depth) {
  if (entry.type != DT_DIR) {
    if (::unlinkat(parent, entry.name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR) return false;
  }
  return remove_folder(parent, entry.name, depth);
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

bool remove_tree(int parent, const Child& entry) { return remove_at(parent, entry, 0); }

}  // namespace update
