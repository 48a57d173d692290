/*
 * Finds fonts on disk in two ways. For outline fonts, folders are walked recursively and the
 * collected paths are then sorted by lower-cased file name. For stitch fonts, candidate roots are
 * tried in order, and the first that holds a font folder supplies the whole list. A folder that is
 * absent or cannot be opened simply adds nothing.
 */
#include "lettering/discovery.hpp"

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <algorithm>
#include <optional>

#include "text/utf8.hpp"

namespace lettering {
namespace {

namespace fs = std::filesystem;

// Sub-folders are followed while their depth is at most this (a root is depth 0).
constexpr int kMaxWalkDepth = 3;

// The system lists entries in no particular order, so they are sorted by path to make results
// repeatable.
std::vector<fs::path> sorted_listing(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  std::vector<fs::path> out;
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Unicode lower case through the C library's UTF-8 tables.
std::string unicode_lower(std::string_view s) {
  // Created once on the first call and kept for the process, independent of the locale the program
  // has set. If it cannot be made, the loop below lowers only A to Z.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  for (char32_t cp : text::utf8::decode(s)) {
    if (utf8) cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    else if (cp >= U'A' && cp <= U'Z') cp = cp - U'A' + U'a';
    text::utf8::append(out, cp);
  }
  return out;
}

// Key of the font list: the lower-cased file name; none for a path without one.
std::optional<std::string> sort_key(const std::string& path) {
  const fs::path p(path);
  if (!p.has_filename()) return std::nullopt;
  return unicode_lower(p.filename().native());
}

std::optional<std::string> home() {
  if (const char* h = std::getenv("HOME")) return std::string(h);
  if (const char* h = std::getenv("USERPROFILE")) return std::string(h);
  return std::nullopt;
}

}  // namespace

// With the root at depth 0, "a/b/c/d/x.ttf" is listed because d is entered from depth 3, but a
// folder inside d is not entered. The limit also ends cycles, since the status call follows
// symbolic links.
void walk(const fs::path& folder, int depth, std::vector<std::string>& out) {
  for (const auto& path : sorted_listing(folder)) {
    std::error_code ec;
    const auto st = fs::status(path, ec);
    if (!ec && fs::is_directory(st) && depth <= kMaxWalkDepth) {
      walk(path, depth + 1, out);
      continue;
    }
    const std::string name = path.filename().native();
    const auto dot = name.rfind('.');
    // A name such as ".ttf" is a hidden file without an extension, while "a.b.TTF" has the
    // extension "TTF".
    if (dot == std::string::npos || dot == 0) continue;
    const std::string ext = name.substr(dot + 1);
    if (!text::utf8::valid(ext)) continue;
    const std::string lower = ascii_lower(ext);
    if (lower == "ttf" || lower == "otf") out.push_back(path.string());
  }
}

std::vector<std::string> system_fonts_in(const std::vector<fs::path>& folders) {
  std::vector<std::string> list;
  for (const auto& f : folders) walk(f, 0, list);
  std::vector<std::pair<std::optional<std::string>, std::string>> keyed;
  keyed.reserve(list.size());
  // std::move is only a cast here, so sort_key can still read the path whichever argument is
  // evaluated first.
  for (auto& p : list) keyed.emplace_back(sort_key(p), std::move(p));
  // Paths without a key come first, and equal keys keep the order of the walk, so files from
  // earlier folders precede their namesakes.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [_, p] : keyed)
    if (out.empty() || out.back() != p) out.push_back(std::move(p));
  return out;
}

std::vector<std::string> system_fonts() {
  std::vector<fs::path> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
  if (const auto h = home()) {
    folders.push_back(fs::path(*h) / ".local/share/fonts");
    folders.push_back(fs::path(*h) / ".fonts");
  }
  return system_fonts_in(folders);
}

}  // namespace lettering

namespace fontgen {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> executable_folder() {
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::vector<fs::path> default_roots() {
  std::vector<fs::path> roots;
  const auto dir = executable_folder();
  if (dir) {
    roots.push_back(*dir / "../Resources/stitch_fonts");
    roots.push_back(*dir / "stitch_fonts");
  }
  // The development checkout: named by the variable, else the one a build
  // folder sits in.
  if (const char* dev = std::getenv("VELMORA_DEV_ROOT"); dev && *dev)
    roots.push_back(fs::path(dev) / "assets/stitch_fonts");
  else if (dir)
    roots.push_back(*dir / "../assets/stitch_fonts");
  return roots;
}

}  // namespace

std::vector<std::string> bundled_fonts_in(const std::vector<fs::path>& roots) {
  for (const auto& root : roots) {
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) continue;
    std::vector<fs::path> kept;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      std::error_code sec;
      if (fs::exists(fs::status(it->path() / "font.json", sec))) kept.push_back(it->path());
    }
    // Roots are not merged: one font folder here hides the roots after it.
    if (kept.empty()) continue;
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> out;
    for (const auto& p : kept) {
      std::error_code cec;
      const auto canon = fs::canonical(p, cec);
      // Resolves links and "..", so "/app/bin/../assets/stitch_fonts/X" becomes
      // "/app/assets/stitch_fonts/X"; if that fails, the path is kept as found.
      out.push_back(cec ? p.string() : canon.string());
    }
    return out;
  }
  return {};
}

std::vector<std::string> bundled_fonts() { return bundled_fonts_in(default_roots()); }

}  // namespace fontgen
