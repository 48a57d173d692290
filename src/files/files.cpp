/*
 * Reads whole regular files into memory under a byte cap and replaces files through a temporary
 * sibling and a rename. Reading opens first and then judges the open descriptor by its type and
 * size, so every check and read concerns the same file. Writing runs in a fixed order: create the
 * temporary, fill it, set its mode, sync, close, rename, sync the folder. Failures come back as
 * the text of errno, which is therefore captured before another call can change it. A separate
 * helper picks a free, time-stamped name without creating anything.
 */
#include "files/files.hpp"
#include "files/huge_pages.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace files {
namespace {

std::string system_error(int err) { return std::strerror(err); }

// Closes the descriptor on every return path of its scope. It must not be copied, since both
// copies would close the same number.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The division drops any remainder, so a cap that is not a whole number of MiB is reported rounded
// down.
std::string too_large(std::uint64_t cap) { return "the file is larger than " + std::to_string(cap / MIB) + " MiB"; }

// Links followed at most this often when a write goes through them, as the system does.
constexpr int MAX_LINK_HOPS = 40;
// Unique names tried before giving up; each is random, so a clash is rare.
constexpr int NAME_ATTEMPTS = 64;

std::string random_part() {
  static constexpr char HEX[] = "0123456789abcdef";
  // One generator per thread, so that concurrent writers need no lock.
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::uint64_t v = gen();
  std::string out;
  // Takes four bits a turn from the low end, so 16 digits use up the 64-bit value; one ending in
  // 0x1F gives "f1" first.
  for (int i = 0; i < 16; ++i, v >>= 4) out += HEX[v & 0xF];
  return out;
}

// The file a chain of symbolic links at `path` ends at.
std::filesystem::path link_target(std::filesystem::path path) {
  for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
    std::error_code ec;
    // A path that does not exist is no link either, so a dangling link yields the missing file it
    // names, which a write then creates.
    if (!std::filesystem::is_symlink(path, ec)) break;
    const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    // A relative link counts from the folder holding the link: /a/b pointing to c/d leads to
    // /a/c/d.
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return path;
}

// Loops because write may accept only part: if 4 of 10 bytes are taken, the next call starts at
// byte 4. err is set only when false is returned.
bool write_all(int fd, std::span<const std::uint8_t> bytes, int& err) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ::ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_regular(const std::filesystem::path& path,
                                                                   std::uint64_t cap, Links links) {
  // Non-blocking, so that opening a FIFO returns at once; the type is checked on
  // the open file, so nothing can be swapped in between.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
  Fd f{::open(path.c_str(), flags)};
  if (f.fd < 0) return std::unexpected(system_error(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::unexpected(system_error(errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(system_error(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
  // Refuses by the measured size before any memory is reserved for the contents.
  if (static_cast<std::uint64_t>(st.st_size) > cap) return std::unexpected(too_large(cap));
  // Reserves the room first, so the advice is in place before resize touches the pages by zeroing
  // them.
  std::vector<std::uint8_t> out = huge_vector(static_cast<std::size_t>(st.st_size));
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      // The file may have grown since it was measured.
      if (out.size() >= cap) {
        // The buffer is full at the cap, so one byte read elsewhere tells a file that ends exactly
        // here from one that goes on.
        std::uint8_t probe = 0;
        const auto n = ::read(f.fd, &probe, 1);
        if (n > 0) return std::unexpected(too_large(cap));
        if (n < 0 && errno != EINTR) return std::unexpected(system_error(errno));
        if (n == 0) break;
        continue;
      }
      // Here the size is below the cap, so the buffer grows by at least one byte. A read of length
      // zero would return 0 and pass for the end of the file.
      out.resize(std::min<std::size_t>(static_cast<std::size_t>(cap), out.size() + 64 * 1024));
    }
    const auto n = ::read(f.fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cuts off the unread tail: a 100-byte file grows to 100 bytes plus 64 KiB to find its end, and
  // a file that shrank fills less than was measured.
  out.resize(got);
  return out;
}

std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                              Links links, std::string_view suffix) {
  // Rename replaces the name it is given, link or not, so following has to be done beforehand.
  const std::filesystem::path target = links == Links::Follow ? link_target(path) : path;
  // The temporary goes into the target's own folder because rename cannot cross file systems. A
  // bare file name has an empty parent, hence ".".
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  struct stat old {};
  // lstat sees a link itself, so the mode of a link's target is not carried over to the file that
  // replaces the link.
  const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < NAME_ATTEMPTS && fd < 0; ++attempt) {
    tmp = dir / ("." + target.filename().string() + "." + random_part() + std::string(suffix));
    // O_EXCL fails on a name that exists, even as a dangling link. The mode 0666 is narrowed by
    // the umask and stays so for a new file.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name clash is worth another try; other errors end the loop with errno intact for the
    // return below.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return std::unexpected(system_error(errno));
  int err = 0;
  // The mode is set after writing, as a write may clear set-user-ID bits, and through fchmod,
  // which the umask does not affect. The mask drops the file type bits.
  if (write_all(fd, bytes, err) && replacing && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // Closes even after a failure, but an earlier error is the one reported.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return std::unexpected(system_error(err));
  }
  // Make the rename itself durable; a failure here does not undo the write.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::string_view text, Links links,
                                              std::string_view suffix) {
  // The explicit span of bytes selects the other overload; the text is viewed in place, not
  // copied.
  return write_atomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), links, suffix);
}

std::filesystem::path aside_path(const std::filesystem::path& folder, std::string_view stem,
                                 std::chrono::system_clock::time_point t) {
  const auto secs = std::chrono::floor<std::chrono::seconds>(t);
  // floor rounds down before 1970 too, so the time of day stays from 0 to 86399 seconds; 35701
  // gives 09:55:01, written "095501".
  const auto day = std::chrono::floor<std::chrono::days>(secs);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{secs - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u-%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  const std::string base = std::string(stem) + "-unreadable-" + stamp;
  std::filesystem::path p = folder / (base + ".json");
  std::error_code ec;
  // symlink_status looks at the link itself. If the status cannot be read, the name counts as free
  // and the loop ends.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(p, ec)); ++n) {
    p = folder / (base + "-" + std::to_string(n) + ".json");
  }
  return p;
}

}  // namespace files
