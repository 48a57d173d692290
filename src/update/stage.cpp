/*
 * Turns a release's manifest into an unpacked copy that has passed its checks. The archive is
 * downloaded under a temporary name, checked for size and checksum, and only then given its final
 * name, so a later run can reuse it. It is then unpacked into an emptied folder, and the copy
 * inside must have the right product id, version and signing team. The first step that fails ends
 * the run with its text, and what is already on disk stays for the next run to reuse or replace.
 */
#include "update/stage.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include "design/project/project.hpp"
#include "update/crypto.hpp"
#include "update/fd.hpp"
#include "update/install.hpp"
#include "update/remove_tree.hpp"
#include "update/unzip.hpp"

namespace update {
namespace {

namespace fs = std::filesystem;

// Archives are hashed in pieces of this size, never loaded whole.
constexpr std::size_t HASH_CHUNK = 65536;

std::string system_error(int e) { return std::system_category().message(e); }


// Writes the high half of each byte first, so 0xA7 becomes "a7". The digits must stay lower-case,
// because check_file compares this text exactly.
std::string hex(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * digest.size());
  for (const std::uint8_t b : digest) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 0xF];
  }
  return out;
}

// Steps 1-5: the archive in the version folder, downloaded unless an earlier
// run left it complete.
std::expected<fs::path, std::string> fetch_archive(const Source& source, const Manifest& release,
                                                   const fs::path& version_folder, const Counter& progress,
                                                   const Flag& cancel) {
  // Tested before a folder is made or the source is asked, so a refused address leaves no trace.
  if (!release.url.starts_with(download_base())) return std::unexpected("the release isn't on " + host());
  if (auto made = design::project::create_private_dirs(version_folder); !made) return std::unexpected(made.error());
  const std::string name = file_name(release.url);
  const fs::path archive = version_folder / name, part = version_folder / (name + ".part");
  // An archive from an earlier run is checked in full again. A missing, short or altered one
  // merely fails here, and the download goes ahead.
  if (check_file(archive, release)) {
    // No bytes will be added for a reused archive, so the counter is set to the full size at once.
    progress->store(release.size);
    return archive;
  }
  if (auto got = source.download(release.url, part, release.size, progress, cancel); !got) {
    return std::unexpected(got.error());
  }
  // The check comes before the rename, so a download that fails it never gets the archive's final
  // name. The rename stays within one folder and replaces an older archive that failed the check
  // above.
  if (auto ok = check_file(part, release); !ok) return std::unexpected(ok.error());
  std::error_code ec;
  fs::rename(part, archive, ec);
  if (ec) return std::unexpected(ec.message());
  return archive;
}

}  // namespace

std::string version_folder_name(std::string_view version_text) {
  // Only the three parsed numbers go into the name, so spellings that parse to the same numbers
  // share one folder. A text that doesn't parse comes back unchanged.
  const auto v = version(version_text);
  if (!v) return std::string(version_text);
  return std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
}

std::expected<std::string, std::string> sha256_file(const fs::path& file) {
  Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return std::unexpected(system_error(errno));
  crypto::Sha256 sha;
  std::vector<std::uint8_t> buf(HASH_CHUNK);
  for (;;) {
    const ssize_t n = ::read(f.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(system_error(errno));
    if (n == 0) break;
    // Only the bytes just read are added, as the buffer's tail may hold older ones: a file of
    // 70,000 bytes typically arrives as 65,536 and then 4,464.
    sha.add(std::span(buf.data(), static_cast<std::size_t>(n)));
  }
  return hex(sha.finish());
}

std::expected<void, std::string> check_file(const fs::path& file, const Manifest& release) {
  std::error_code ec;
  const std::uintmax_t length = fs::file_size(file, ec);
  if (ec) return std::unexpected(ec.message());
  // Comparing lengths first spares reading a whole file that can't match.
  if (length != release.size) {
    return std::unexpected("the download is " + std::to_string(length) + " bytes, not the " +
                           std::to_string(release.size) + " its release says");
  }
  const auto digest = sha256_file(file);
  if (!digest) return std::unexpected(digest.error());
  // A text comparison: the release's checksum must be given in lower-case digits to match.
  if (*digest != release.sha256) return std::unexpected("the download doesn't match its release's checksum");
  return {};
}

std::expected<fs::path, std::string> fetch_and_stage(const Source& source, const Manifest& release,
                                                     const fs::path& version_folder, const Counter& progress,
                                                     const Flag& cancel, const std::optional<fs::path>& bundle) {
  auto archive = fetch_archive(source, release, version_folder, progress, cancel);
  if (!archive) return std::unexpected(archive.error());
  // 6-7. Unpacked afresh; nothing lands outside "unpacked".
  const fs::path unpacked = version_folder / "unpacked";
  // With the type left unknown, remove_tree first tries a plain unlink and treats the entry as a
  // folder only when that reports one. A link or file of this name is thus removed itself, and a
  // missing entry counts as gone.
  if (const OpenFolder dir = open_folder(version_folder); dir.fd >= 0) remove_tree(dir.fd, {"unpacked", DT_UNKNOWN});
  if (auto made = design::project::create_private_dirs(unpacked); !made) return std::unexpected(made.error());
  // A failure partway leaves what was already unpacked, which the removal above clears on the next
  // run.
  if (auto done = zip::unpack(*archive, unpacked); !done) {
    return std::unexpected("the download couldn't be unpacked (" + done.error() + ")");
  }
  // The copy: a folder named Velmora with its program.
  const fs::path app = unpacked / "Velmora";
  if (!is_copy(app)) return std::unexpected("the download has no Velmora folder in it");
  // 9-10. The same product, at the promised version.
  const std::string id = plist_value(app, "id").value_or("");
  if (id != product_id()) return std::unexpected("the app in the download is " + nlohmann::json(id).dump() + ", not Velmora");
  const std::string version_read = plist_value(app, "version").value_or("");
  // Compared as text, not number by number, so another spelling of the same version is refused.
  if (version_read != release.version) {
    return std::unexpected("the app in the download is version " + version_read + ", not " + release.version);
  }
  // 11-12. A Linux release is signed by its token, which covers the archive's
  // checksum: a changed archive already failed its check above.
  if (bundle && team(*bundle) && team(app) != team(*bundle)) {
    return std::unexpected("the new app isn't signed by the same developer as this one");
  }
  return app;
}

}  // namespace update
