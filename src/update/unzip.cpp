#include "update/unzip.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "files/loaded.hpp"
#include "text/utf8.hpp"
#include "update/fd.hpp"

namespace update::zip {
namespace {

// The archive reader is loaded when an archive is first unpacked, so that the
// commands that never unpack one do not map it and its dependencies. Its
// soname has been 13 for every 3.x release.
constexpr const char* LIBRARY = "libarchive.so.13";
constexpr const char* NO_LIBRARY = "unpacking needs the archive reader (libarchive13)";

// The C entry points used, looked up once in the loaded library.
struct Api {
  decltype(&archive_read_new) read_new = nullptr;
  decltype(&archive_read_free) read_free = nullptr;
  decltype(&archive_read_support_format_zip) support_format_zip = nullptr;
  decltype(&archive_read_open_filename) open_filename = nullptr;
  decltype(&archive_read_next_header) next_header = nullptr;
  decltype(&archive_read_data) read_data = nullptr;
  decltype(&archive_error_string) error_string = nullptr;
  decltype(&archive_entry_pathname) entry_pathname = nullptr;
  decltype(&archive_entry_hardlink) entry_hardlink = nullptr;
  decltype(&archive_entry_symlink) entry_symlink = nullptr;
  decltype(&archive_entry_filetype) entry_filetype = nullptr;
  decltype(&archive_entry_size_is_set) entry_size_is_set = nullptr;
  decltype(&archive_entry_size) entry_size = nullptr;
  decltype(&archive_entry_perm) entry_perm = nullptr;
};

using files::loaded::find;

bool bind(void* lib, Api& a) {
  return find(lib, "archive_read_new", a.read_new) && find(lib, "archive_read_free", a.read_free) &&
         find(lib, "archive_read_support_format_zip", a.support_format_zip) &&
         find(lib, "archive_read_open_filename", a.open_filename) &&
         find(lib, "archive_read_next_header", a.next_header) && find(lib, "archive_read_data", a.read_data) &&
         find(lib, "archive_error_string", a.error_string) && find(lib, "archive_entry_pathname", a.entry_pathname) &&
         find(lib, "archive_entry_hardlink", a.entry_hardlink) && find(lib, "archive_entry_symlink", a.entry_symlink) &&
         find(lib, "archive_entry_filetype", a.entry_filetype) &&
         find(lib, "archive_entry_size_is_set", a.entry_size_is_set) && find(lib, "archive_entry_size", a.entry_size) &&
         find(lib, "archive_entry_perm", a.entry_perm);
}

// The loaded library, or none when it is missing.
const Api* api() { return files::loaded::once<Api>(LIBRARY, bind); }

// The loaded library; unpack makes sure it is there before anything uses it.
const Api& lib() { return *api(); }

// Pieces read from the archive at a time.
constexpr std::size_t CHUNK = 65536;
// What an unpacked entry may keep of its permissions: no set-id or sticky
// bits, no group or other write; the owner can always read and write.
constexpr mode_t KEEP = 0755, OWNER_FILE = 0600, OWNER_DIR = 0700;
// A folder the archive names only on the way to an entry gets the usual
// mode (the file-creation mask applies), as the installed copy may be shared
// by several users; the unpacking folder itself is the user's alone.
constexpr mode_t USUAL_DIR = 0777;

// Zip records: signatures and fixed sizes; the end record's comment is at
// most 65,535 bytes, and a release's directory is far below 64 MiB.
constexpr std::uint32_t EOCD_SIG = 0x06054b50, CD_SIG = 0x02014b50, LOCAL_SIG = 0x04034b50;
constexpr std::size_t EOCD_SIZE = 22, MAX_COMMENT = 65535, CD_HEADER = 46, LOCAL_HEADER = 30;
constexpr std::uint32_t MAX_DIRECTORY = 64u << 20;
// Links followed while resolving one link, as the kernel allows.
constexpr int MAX_LINK_HOPS = 40;
// The depth of a top folder of the archive, which no link may leave.
constexpr std::size_t TOP = 1;
// Characters of an entry's name a message shows: enough to find it.
constexpr std::size_t SHOWN_NAME = 80;
constexpr unsigned char DEL = 0x7F;
// The "made by" system whose external attributes hold a Unix mode.
constexpr std::uint32_t UNIX_SYSTEM = 3;

using Names = std::vector<std::string>;

// An entry's name as a message shows it, in quotes: control characters as
// \xNN, bytes that are not UTF-8 replaced, and a long name cut short.
std::string in_quotes(std::string_view raw) {
  const std::string name = text::utf8::lossy(raw);
  std::string out = "\"";
  std::size_t shown = 0;
  for (std::size_t i = 0; i < name.size();) {
    if (shown == SHOWN_NAME) {
      out += "\u2026";
      break;
    }
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < ' ' || c == DEL) {
      static constexpr char HEX[] = "0123456789ABCDEF";
      out += "\\x";
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
      ++i;
    } else {
      const std::size_t len = std::max<std::size_t>(text::utf8::sequence_length(name, i), 1);
      out.append(name, i, len);
      i += len;
    }
    ++shown;
  }
  return out + "\"";
}
std::string errno_text() { return update::errno_text(errno); }


struct Reader {
  archive* a = lib().read_new();
  ~Reader() { lib().read_free(a); }
};

// The parts of a name or link target between its slashes, in order, without
// the empty ones and ".".
std::vector<std::string_view> steps(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i <= path.size()) {
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    if (!part.empty() && part != ".") out.push_back(part);
    i = end + 1;
  }
  return out;
}

// The entry's name as components, or why it is refused.
std::expected<Names, std::string> components(std::string_view name) {
  if (name.empty()) return std::unexpected("an entry has no name");
  if (name.front() == '/') return std::unexpected(in_quotes(name) + " is an absolute name");
  if (name.find('\\') != std::string_view::npos) return std::unexpected(in_quotes(name) + " holds a backslash");
  Names parts;
  for (const std::string_view part : steps(name)) {
    if (part == "..") return std::unexpected(in_quotes(name) + " leaves the folder");
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::unexpected("an entry has no name");
  return parts;
}

// Whether a link in the folder `parent` (components) to `target` stays inside
// the top folder it is in: a release's folder is moved into place alone, so
// a link that leaves it (or a link at the top) would lead out of the
// installed copy.
bool link_stays_inside(const Names& parent, std::string_view target) {
  if (parent.empty() || target.empty() || target.front() == '/') return false;
  std::size_t depth = parent.size();
  for (const std::string_view part : steps(target)) {
    if (part == "..") {
      if (depth <= TOP) return false;
      --depth;
    } else {
      ++depth;
    }
  }
  return true;
}

// Where a link in the folder `at` (components below the root) to `target`
// really leads once every link on the way is followed, as components below
// the root; nothing when it leaves the top folder it is in or loops. Textual
// checks alone miss a link that climbs through another link.
std::optional<Names> resolve(const std::filesystem::path& root, Names at, std::string_view target, int& hops) {
  if (at.empty() || target.empty() || target.front() == '/') return std::nullopt;
  for (const std::string_view step : steps(target)) {
    const std::string part(step);
    if (part == "..") {
      if (at.size() <= TOP) return std::nullopt;
      at.pop_back();
      continue;
    }
    std::filesystem::path p = root;
    for (const std::string& a : at) p /= a;
    p /= part;
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) {
      at.push_back(part);
      continue;
    }
    if (++hops > MAX_LINK_HOPS) return std::nullopt;
    const std::filesystem::path next = std::filesystem::read_symlink(p, ec);
    if (ec) return std::nullopt;
    auto landed = resolve(root, std::move(at), next.native(), hops);
    if (!landed) return std::nullopt;
    at = std::move(*landed);
  }
  return at;
}

// Opens (making when missing) the folders of `parts`, never following a link.
std::expected<Fd, std::string> open_dirs(int root, const Names& parts, std::size_t count, std::string_view name) {
  Fd cur(::dup(root));
  for (std::size_t k = 0; k < count; ++k) {
    if (::mkdirat(cur.fd, parts[k].c_str(), USUAL_DIR) != 0 && errno != EEXIST) return std::unexpected(errno_text());
    Fd next(::openat(cur.fd, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) {
      if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(in_quotes(name) + " goes through a link or a file");
      return std::unexpected(errno_text());
    }
    cur = std::move(next);
  }
  return cur;
}

std::uint32_t le(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool pread_all(int fd, unsigned char* buf, std::size_t n, std::uint64_t at) {
  return ::pread(fd, buf, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
}

// The archive reader turns "\" in zip names into "/", so the names as stored,
// in the central directory and in each local header, are checked first.
std::optional<std::string> raw_names_refused(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno_text();
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t tail_len = std::min<std::uint64_t>(size, EOCD_SIZE + MAX_COMMENT);
  std::vector<unsigned char> tail(tail_len);
  if (!pread_all(fd, tail.data(), tail.size(), size - tail_len)) return std::nullopt;  // the reader says why
  std::optional<std::size_t> eocd;
  for (std::size_t i = tail.size() >= EOCD_SIZE ? tail.size() - EOCD_SIZE + 1 : 0; i-- > 0;) {
    if (le(&tail[i], 4) == EOCD_SIG) {
      eocd = i;
      break;
    }
  }
  if (!eocd) return std::nullopt;
  const unsigned char* e = &tail[*eocd];
  const std::uint32_t count = le(e + 10, 2), cd_size = le(e + 12, 4), cd_offset = le(e + 16, 4);
  if (count == 0xFFFF || cd_size == 0xFFFFFFFF || cd_offset == 0xFFFFFFFF) {
    return std::string("it uses the zip64 form, which no release needs");
  }
  if (cd_size > MAX_DIRECTORY) return std::string("its directory is too large");
  std::vector<unsigned char> cd(cd_size);
  if (!pread_all(fd, cd.data(), cd.size(), cd_offset)) return std::nullopt;
  auto has_backslash = [](const unsigned char* name, std::size_t n) {
    return std::string_view(reinterpret_cast<const char*>(name), n).find('\\') != std::string_view::npos;
  };
  std::size_t at = 0;
  for (std::uint32_t k = 0; k < count && at + CD_HEADER <= cd.size(); ++k) {
    const unsigned char* h = &cd[at];
    if (le(h, 4) != CD_SIG) break;
    const std::size_t name_len = le(h + 28, 2), extra = le(h + 30, 2), comment = le(h + 32, 2);
    if (at + CD_HEADER + name_len > cd.size()) break;
    const std::string name(reinterpret_cast<const char*>(h + CD_HEADER), name_len);
    if (has_backslash(h + CD_HEADER, name_len)) return in_quotes(name) + " holds a backslash";
    // The reader turns a FIFO into a plain file: the stored Unix type decides.
    const std::uint32_t type = (le(h + 38, 4) >> 16) & S_IFMT;
    if (le(h + 4, 2) >> 8 == UNIX_SYSTEM && type != 0 && type != S_IFREG && type != S_IFDIR && type != S_IFLNK) {
      return in_quotes(name) + " is a device, a FIFO or a socket";
    }
    unsigned char local[LOCAL_HEADER];
    if (pread_all(fd, local, sizeof local, le(h + 42, 4)) && le(local, 4) == LOCAL_SIG) {
      std::vector<unsigned char> local_name(le(local + 26, 2));
      if (pread_all(fd, local_name.data(), local_name.size(), le(h + 42, 4) + std::uint64_t{LOCAL_HEADER}) &&
          has_backslash(local_name.data(), local_name.size())) {
        return in_quotes(name) + " holds a backslash";
      }
    }
    at += CD_HEADER + name_len + extra + comment;
  }
  return std::nullopt;
}

std::optional<std::string> write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return errno_text();
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return std::nullopt;
}

struct Unpacker {
  archive* a;
  int root;
  const Limits& limits;
  std::uint64_t claimed = 0, written = 0;
  struct Link {
    std::string name;
    Names parent;
    std::string target;
  };
  std::vector<Link> links;

  std::string too_big() const {
    return "it unpacks to more than " + std::to_string(limits.max_bytes >> 30) + " GiB";
  }

  std::optional<std::string> file(archive_entry* e, const Names& parts, std::string_view name) {
    if (lib().entry_size_is_set(e) != 0) {
      claimed += static_cast<std::uint64_t>(std::max<la_int64_t>(lib().entry_size(e), 0));
      if (claimed > limits.max_bytes) return too_big();
    }
    auto dir = open_dirs(root, parts, parts.size() - 1, name);
    if (!dir) return dir.error();
    Fd out(::openat(dir->fd, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OWNER_FILE));
    if (out.fd < 0) return in_quotes(name) + ": " + errno_text();
    std::vector<char> buf(CHUNK);
    for (;;) {
      const la_ssize_t n = lib().read_data(a, buf.data(), buf.size());
      if (n < 0) return lib().error_string(a) ? lib().error_string(a) : "the archive is damaged";
      if (n == 0) break;
      written += static_cast<std::uint64_t>(n);
      if (written > limits.max_bytes) return too_big();
      if (auto err = write_all(out.fd, buf.data(), static_cast<std::size_t>(n))) return err;
    }
    if (::fchmod(out.fd, (lib().entry_perm(e) & KEEP) | OWNER_FILE) != 0) return errno_text();
    return std::nullopt;
  }

  std::optional<std::string> folder(archive_entry* e, const Names& parts, std::string_view name) {
    auto dir = open_dirs(root, parts, parts.size(), name);
    if (!dir) return dir.error();
    if (::fchmod(dir->fd, (lib().entry_perm(e) & KEEP) | OWNER_DIR) != 0) return errno_text();
    return std::nullopt;
  }

  std::optional<std::string> link(archive_entry* e, const Names& parts, std::string_view name) {
    const char* target = lib().entry_symlink(e);
    const Names parent(parts.begin(), parts.end() - 1);
    if (target == nullptr || !link_stays_inside(parent, target)) return "the link " + in_quotes(name) + " leads out of the folder";
    auto dir = open_dirs(root, parts, parts.size() - 1, name);
    if (!dir) return dir.error();
    if (::symlinkat(target, dir->fd, parts.back().c_str()) != 0) return in_quotes(name) + ": " + errno_text();
    links.push_back({std::string(name), parent, target});
    return std::nullopt;
  }

  // Once every entry is out: each link, followed through the others, stays inside.
  std::optional<std::string> links_stay_inside(const std::filesystem::path& into) const {
    for (const Link& l : links) {
      int hops = 0;
      if (resolve(into, l.parent, l.target, hops)) continue;
      if (hops > MAX_LINK_HOPS) return "the link " + in_quotes(l.name) + " goes round in a loop";
      return "the link " + in_quotes(l.name) + " leads out of the folder";
    }
    return std::nullopt;
  }

  std::optional<std::string> entry(archive_entry* e) {
    const char* raw = lib().entry_pathname(e);
    const std::string_view name = raw ? raw : "";
    auto parts = components(name);
    if (!parts) return parts.error();
    if (lib().entry_hardlink(e) != nullptr) return in_quotes(name) + " is a hard link";
    switch (lib().entry_filetype(e)) {
      case AE_IFREG: return file(e, *parts, name);
      case AE_IFDIR: return folder(e, *parts, name);
      case AE_IFLNK: return link(e, *parts, name);
      default: return in_quotes(name) + " is a device, a FIFO or a socket";
    }
  }
};

}  // namespace

std::expected<void, std::string> unpack(const std::filesystem::path& archive_path, const std::filesystem::path& into,
                                        const Limits& limits) {
  if (api() == nullptr) return std::unexpected(NO_LIBRARY);
  Reader r;
  if (r.a == nullptr) return std::unexpected("the archive reader couldn't start");
  lib().support_format_zip(r.a);
  if (lib().open_filename(r.a, archive_path.c_str(), CHUNK) != ARCHIVE_OK) {
    return std::unexpected(lib().error_string(r.a) ? lib().error_string(r.a) : "the archive can't be read");
  }
  {
    const Fd raw(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (raw.fd < 0) return std::unexpected(errno_text());
    if (auto refused = raw_names_refused(raw.fd)) return std::unexpected(*refused);
  }
  const Fd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.fd < 0) return std::unexpected(errno_text());
  Unpacker u{r.a, root.fd, limits, 0, 0, {}};
  std::uint64_t entries = 0;
  for (;;) {
    archive_entry* e = nullptr;
    const int rc = lib().next_header(r.a, &e);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) {
      return std::unexpected(lib().error_string(r.a) ? lib().error_string(r.a) : "the archive is damaged");
    }
    if (++entries > limits.max_entries) {
      return std::unexpected("it holds more than " + std::to_string(limits.max_entries) + " entries");
    }
    if (auto refused = u.entry(e)) return std::unexpected(*refused);
  }
  if (auto refused = u.links_stay_inside(into)) return std::unexpected(*refused);
  return {};
}

}  // namespace update::zip
