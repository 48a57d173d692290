#include "lettering/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/utf8.hpp"

namespace lettering {
namespace {

std::string system_error(int err) { return std::strerror(err); }

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string too_large(std::uint64_t cap) { return "the file is larger than " + std::to_string(cap / MIB) + " MiB"; }

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_regular_file(const std::filesystem::path& path,
                                                                        std::uint64_t cap) {
  // Non-blocking, so that opening a FIFO returns at once; the type is checked on
  // the open file, so nothing can be swapped in between.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) return std::unexpected(system_error(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::unexpected(system_error(errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(system_error(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
  if (static_cast<std::uint64_t>(st.st_size) > cap) return std::unexpected(too_large(cap));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      // The file may have grown since it was measured.
      if (out.size() >= cap) {
        std::uint8_t probe = 0;
        const auto n = ::read(f.fd, &probe, 1);
        if (n > 0) return std::unexpected(too_large(cap));
        if (n < 0 && errno != EINTR) return std::unexpected(system_error(errno));
        if (n == 0) break;
        continue;
      }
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
  out.resize(got);
  return out;
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path, std::uint64_t cap) {
  auto bytes = read_regular_file(path, cap);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string text(bytes->begin(), bytes->end());
  if (!text::utf8::valid(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return text;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes) {
  Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (f.fd < 0) return std::unexpected(system_error(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  const int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0) return std::unexpected(system_error(errno));
  return {};
}

}  // namespace lettering
