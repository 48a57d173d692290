#pragma once
// Whole files read into memory that is not cleared before the read fills it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "imageio/imageio.hpp"

namespace imageio {

// A whole file's bytes (huge pages where the system offers them).
struct FileBytes {
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data;
  std::size_t size = 0;
  std::span<const std::uint8_t> view() const { return {data.get(), size}; }
};

// Reads a whole file as read_file does, with the same messages.
std::expected<FileBytes, std::string> read_file_bytes(const std::filesystem::path& path,
                                                      std::size_t max_bytes = MAX_FILE_BYTES);

}  // namespace imageio
