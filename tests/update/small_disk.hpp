#pragma once
// A small tmpfs mounted for one test (root only), unmounted afterwards.
#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace update_test {

struct SmallDisk {
  std::filesystem::path at;
  int error = 0;  // why it couldn't be mounted; 0 when it is
  SmallDisk(const std::filesystem::path& where, const std::string& size) : at(where) {
    std::filesystem::create_directories(at);
    const std::string options = "size=" + size;
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) error = errno;
  }
  ~SmallDisk() {
    if (error == 0) ::umount2(at.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
};

}  // namespace update_test
