#pragma once
// The updater's file descriptors, closed when they go out of scope, and the
// system's words for an error number.
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace update {

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

inline std::string errno_text(int e) { return std::system_category().message(e); }

}  // namespace update
