/*
 * Sizes new artwork to the hoop, passes job progress and cancellation between threads, and builds
 * file names and the export message. The free functions keep no state between calls; ProgressGate
 * shares two atomics with whoever watches the job and remembers where it last paused. Only
 * free_name looks at the disk, and nothing here writes to it.
 */
#include "app/io.hpp"

#include <algorithm>
#include <cmath>

#include "text/case.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"

namespace app::io {
namespace {

constexpr double PER_MILLE = 1000.0;
constexpr std::string_view SVG_EXT = "svg";
// The character that replaces everything a file name should not hold.
constexpr char32_t REPLACEMENT = U'_';

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

bool taken_on_disk(const std::filesystem::path& p) {
  // With an error code passed, a failed lookup does not throw.
  std::error_code ec;
  // A dangling link takes the name too.
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace

double backdrop_width_mm(const design::Hoop& hoop, std::uint32_t width_px, std::uint32_t height_px) {
  // A height of 0 counts as 1, which avoids dividing by zero. In a 100 x 100 hoop, an 800 x 2000
  // picture has aspect 0.4, so the height limit wins: min(75, 30) gives 30 mm.
  const double aspect = static_cast<double>(width_px) / static_cast<double>(std::max<std::uint32_t>(height_px, 1));
  return std::round(std::min(ARTWORK_SHARE * hoop.width, ARTWORK_SHARE * hoop.height * aspect));
}

bool is_svg_name(const std::filesystem::path& path) {
  const std::string ext = text::path_ext(path.filename().string());
  return ext.size() == SVG_EXT.size() && text::ascii_lower(ext) == SVG_EXT;
}

std::uint64_t per_mille(float fraction) {
  // NaN would pass through clamp, and converting it to an integer is undefined. Other values
  // truncate: 0.9999 gives 999.
  if (std::isnan(fraction)) return 0;
  return static_cast<std::uint64_t>(std::clamp(static_cast<double>(fraction), 0.0, 1.0) * PER_MILLE);
}

bool ProgressGate::report(float fraction) {
  progress->store(per_mille(fraction));
  // Starting at -1 lets a first report of 0 pause too; repeated or falling fractions do not.
  if (slow && fraction > paused_at) {
    paused_at = fraction;
    if (pause) pause();
  }
  // Read after the pause, so a cancel made during it stops the job at this report.
  return !cancel->load();
}

std::vector<std::string> names_of(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The bound includes size() so that a last line without a newline is read; end + 1 then passes
  // it and ends the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = trimmed(text.substr(start, end - start));
    if (!line.empty()) names.emplace_back(line);
    start = end + 1;
  }
  return names;
}

std::string sanitise(std::string_view name) {
  std::string out;
  for (const char32_t c : text::utf8::decode(name)) {
    const bool keep = c == U'-' || c == U' ' || text::is_letter_or_digit(c);
    std::string one;
    text::utf8::append(one, keep ? c : REPLACEMENT);
    // Tested before appending: at 199 bytes a two-byte character ends the name there.
    if (out.size() + one.size() > MAX_NAME_BYTES) break;
    out += one;
  }
  return out;
}

std::filesystem::path free_name(const std::filesystem::path& folder, std::string_view stem, std::string_view ext,
                                const std::set<std::filesystem::path>& taken) {
  for (std::size_t n = 1;; ++n) {
    std::string file(stem);
    if (n > 1) file += " " + std::to_string(n);
    file += ".";
    file += ext;
    std::filesystem::path p = folder / file;
    // Entries in taken match only if spelled with the same folder path.
    if (!taken.contains(p) && !taken_on_disk(p)) return p;
  }
}

std::filesystem::path beside(const std::filesystem::path& path, std::string_view ext) {
  std::filesystem::path p = path;
  // Only the last extension is swapped, and a path without one gains it.
  return p.replace_extension(std::string(ext));
}

std::string exported_message(std::string_view file, const std::vector<std::string>& extras, std::size_t failing) {
  std::string s = "Exported " + std::string(file);
  for (std::size_t i = 0; i < extras.size(); ++i) s += (i == 0 ? " with " : " and ") + extras[i];
  if (failing > 0) s += ". " + std::to_string(failing) + (failing == 1 ? " check" : " checks") + " still failing";
  return s;
}

}  // namespace app::io
