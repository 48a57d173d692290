/*
 * Passes lettering's file reads and writes to the shared file routines, returning their errors
 * unchanged; text reads also check the encoding.
 */
#include "lettering/files.hpp"

#include "files/files.hpp"
#include "text/utf8.hpp"

namespace lettering {

std::expected<std::vector<std::uint8_t>, std::string> read_regular_file(const std::filesystem::path& path,
                                                                        std::uint64_t cap) {
  return files::read_regular(path, cap);
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path, std::uint64_t cap,
                                                       files::Links links) {
  auto bytes = files::read_regular(path, cap, links);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string text(bytes->begin(), bytes->end());
  // The check covers the whole file before anything is returned, so a caller gets either valid
  // UTF-8 or an error, not a partly usable text.
  if (!text::utf8::valid(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return text;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes) {
  return files::write_atomic(path, bytes);
}

}  // namespace lettering
