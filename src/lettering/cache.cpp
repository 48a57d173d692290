/*
 * Serves font data by name and remembers the outcome for each file and folder, failures included,
 * so a missing one is tried once per cache. Outline fonts come back as byte spans, over either the
 * compiled-in font or a file's bytes held in the cache. Stitch fonts come back as pointers to
 * loaded fonts, with a bundled folder of the same name standing in when the named one does not
 * load.
 */
#include "lettering/discovery.hpp"
#include "lettering/files.hpp"
#include "lettering/lettering.hpp"

// The built-in outline font, compiled in by the build.
extern const unsigned char velmora_font_builtin_sans[];
extern const std::size_t velmora_font_builtin_sans_size;

namespace lettering {
namespace {

// The last named component of a folder path, trailing slashes ignored; none for
// a root, ".", ".." or an empty path.
std::optional<std::string> last_name(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  const auto slash = folder.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return std::string(name);
}

std::optional<StitchFont> load_or_namesake(const std::string& folder) {
  if (auto font = StitchFont::load(folder)) return std::move(*font);
  const auto name = last_name(folder);
  if (!name) return std::nullopt;
  for (const auto& shipped : fontgen::bundled_fonts()) {
    // Only the last component is compared, so "/old/place/Serif/" finds a bundled folder called
    // "Serif"; the comparison is case-sensitive.
    if (std::filesystem::path(shipped).filename().native() != *name) continue;
    if (auto font = StitchFont::load(shipped)) return std::move(*font);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::span<const std::uint8_t>> FontCache::bytes(const std::optional<std::string>& name) {
  if (!name || *name == BUILTIN_SANS)
    return std::span<const std::uint8_t>(velmora_font_builtin_sans, velmora_font_builtin_sans_size);
  auto it = files.find(*name);
  if (it == files.end()) {
    auto read = read_regular_file(*name, MAX_FONT_BYTES);
    // A failed read is stored as an empty optional, and its error text is dropped.
    it = files.emplace(*name, read ? std::optional(std::move(*read)) : std::nullopt).first;
  }
  if (!it->second) return std::nullopt;
  return std::span<const std::uint8_t>(*it->second);
}

const StitchFont* FontCache::stitch_font(const std::string& folder) {
  auto it = fonts.find(folder);
  if (it == fonts.end()) it = fonts.emplace(folder, load_or_namesake(folder)).first;
  return it->second ? &*it->second : nullptr;
}

}  // namespace lettering
