/*
 * Calls that add entries can be chained, and they only collect; bytes() then lays out the archive
 * in one pass, with the local headers and data first, the central directory next and the end
 * record last. Names, modes and claimed sizes are written as given, without any checks, and order
 * and duplicates are kept.
 */
#pragma once
// Zip archives made in tests, byte by byte: stored entries with any name, Unix
// mode and claimed size, so that hostile archives can be built too.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace update_test {

// For a symbolic link, data holds the target.
struct ZipEntry {
  std::string name;
  std::string data;
  std::uint32_t mode = 0100644;           // Unix type and permission bits
  std::optional<std::uint32_t> claimed;   // an uncompressed size to claim instead of the real one
};

class Zip {
 public:
  Zip& file(std::string name, std::string data, std::uint32_t perm = 0644) {
    entries_.push_back({std::move(name), std::move(data), 0100000 | perm, std::nullopt});
    return *this;
  }
  Zip& folder(std::string name, std::uint32_t perm = 0755) {
    // The trailing slash is how a zip marks a folder.
    entries_.push_back({std::move(name) + "/", "", 0040000 | perm, std::nullopt});
    return *this;
  }
  Zip& link(std::string name, std::string target) {
    entries_.push_back({std::move(name), std::move(target), 0120777, std::nullopt});
    return *this;
  }
  Zip& add(ZipEntry e) {
    entries_.push_back(std::move(e));
    return *this;
  }
  // A copy named Velmora with its release.json and program.
  Zip& copy(const std::string& id, const std::string& version, const std::string& top = "Velmora") {
    folder(top);
    folder(top + "/bin");
    file(top + "/bin/velmora", "#!/bin/sh\nexit 0\n", 0755);
    // Both values go into the JSON as they are, so they must need no escaping.
    file(top + "/release.json", R"({"id": ")" + id + R"(", "version": ")" + version + R"("})");
    return *this;
  }

  std::string bytes() const {
    std::string out, central;
    for (const ZipEntry& e : entries_) {
      const auto crc = static_cast<std::uint32_t>(
          ::crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
      const auto size = static_cast<std::uint32_t>(e.data.size());
      // Only the uncompressed size can be false; the stored size stays true, so the next header is
      // still found.
      const std::uint32_t usize = e.claimed.value_or(size);
      // Taken before the header is appended, since the central directory must point at its start.
      const auto offset = static_cast<std::uint32_t>(out.size());
      u32(out, 0x04034b50), u16(out, 10), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
      u32(out, crc), u32(out, size), u32(out, usize), u16(out, static_cast<std::uint16_t>(e.name.size())), u16(out, 0);
      out += e.name;
      out += e.data;
      u32(central, 0x02014b50), u16(central, 0x031E), u16(central, 10), u16(central, 0), u16(central, 0);
      u16(central, 0), u16(central, 0x21), u32(central, crc), u32(central, size), u32(central, usize);
      u16(central, static_cast<std::uint16_t>(e.name.size())), u16(central, 0), u16(central, 0), u16(central, 0);
      // The upper half of this field carries the Unix mode: 0100644 is 0x81A4 and becomes
      // 0x81A40000.
      u16(central, 0), u32(central, e.mode << 16), u32(central, offset);
      central += e.name;
    }
    const auto cd_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0);
    // The 16-bit count allows up to 65,535 entries.
    u16(out, static_cast<std::uint16_t>(entries_.size())), u16(out, static_cast<std::uint16_t>(entries_.size()));
    u32(out, static_cast<std::uint32_t>(central.size())), u32(out, cd_offset), u16(out, 0);
    return out;
  }
  std::filesystem::path write(const std::filesystem::path& p) const {
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // path is returned.
    std::ofstream(p, std::ios::binary) << bytes();
    return p;
  }

 private:
  std::vector<ZipEntry> entries_;
  static void u16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
  }
  // Low half first, as zip requires: 0x04034b50 becomes the bytes 50 4B 03 04.
  static void u32(std::string& s, std::uint32_t v) {
    u16(s, static_cast<std::uint16_t>(v & 0xffff));
    u16(s, static_cast<std::uint16_t>(v >> 16));
  }
};

}  // namespace update_test
