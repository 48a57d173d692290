/*
 * Builds the palettes a user can pick from and finds the closest row to a colour. The Richword
 * chart is parsed from embedded JSON, while the machine charts are copied from tables.
 * Library::all_palettes takes fresh copies of these, lays the user's recorded corrections over
 * them and appends the user's own palettes; preferred_chart then picks from that list. Corrections
 * are stored apart from the charts and applied anew on each call, so the built-in data itself
 * stays unchanged.
 */
#include "production/palettes.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "autodigitize/color/color.hpp"

namespace production {

// A const at namespace scope is private to its source unless declared extern.
extern const std::string_view RICHWORD_JSON;

namespace {

// The embedded chart is part of the program: a failure to read it is a
// build fault, never a user's problem.
[[noreturn]] void broken_chart(const char* what) {
  // A string literal is never null, so its negation is false and the assert fires whenever asserts
  // are on. With NDEBUG the message and abort below still end the program.
  assert(!"embedded Richword chart is damaged");
  std::fprintf(stderr, "internal error: the embedded Richword chart is damaged (%s)\n", what);
  std::abort();
}

Rgb rgb_of(const nlohmann::json& v) {
  Rgb c{};
  for (std::size_t i = 0; i < 3; ++i) c[i] = v.at(i).get<std::uint8_t>();
  return c;
}

// Looks up each key with at(), so a missing one throws a JSON exception, which richword() turns
// into broken_chart. The name key is read only when name_source is not "none"; otherwise a row
// with code 12 is named "Richword 12".
Palette read_richword() {
  const auto doc = nlohmann::json::parse(RICHWORD_JSON);
  Palette p;
  p.name = doc.at("palette").get<std::string>();
  p.brand = doc.at("brand").get<std::string>();
  p.notes = doc.at("verified").get<std::string>() + " " + doc.at("unverified").get<std::string>();
  for (const auto& row : doc.at("threads")) {
    PaletteThread t;
    t.code = row.at("code").get<std::string>();
    t.series = row.at("series").get<std::string>();
    t.rgb = rgb_of(row.at("rgb"));
    // A row without a published name is called after its code.
    t.name = row.at("name_source").get<std::string>() == "none" ? "Richword " + t.code
                                                                 : row.at("name").get<std::string>();
    t.note = "Madeira " + row.at("madeira").get<std::string>() + "; colour approximate";
    p.threads.push_back(std::move(t));
  }
  return p;
}

// Applies the corrections meant for this palette; gives how many rows changed.
std::size_t apply_fixes(Palette& p, const std::vector<PaletteFix>& fixes) {
  std::size_t count = 0;
  for (const PaletteFix& f : fixes) {
    if (f.palette != p.name) continue;
    // The code must match exactly, case included, unlike the comparison used for loaded needles. A
    // correction whose row is not found is skipped and not counted.
    auto row = std::find_if(p.threads.begin(), p.threads.end(), [&](const PaletteThread& t) { return t.code == f.code; });
    if (row == p.threads.end()) continue;
    row->name = f.name;
    row->rgb = f.rgb;
    row->note = CORRECTED_NOTE;
    ++count;
  }
  return count;
}

}  // namespace

Palette chart(std::string_view name, std::string_view brand, std::span<const formats::charts::ChartThread> table) {
  Palette p{std::string(name), std::string(brand), {}, std::string(CHART_NOTES)};
  p.threads.reserve(table.size());
  for (const auto& t : table) p.threads.push_back({std::string(t.code), std::string(t.name), t.rgb, {}, {}});
  return p;
}

// Returns a copy, so all_palettes can write corrections into it without touching the shared
// static.
Palette richword() {
  // The embedded chart never changes: it is read once.
  static const Palette read = [] {
    try {
      return read_richword();
    } catch (const nlohmann::json::exception& e) {
      broken_chart(e.what());
    }
  }();
  return read;
}

// The order matters: preferred_chart falls back to the first entry, which is the Richword palette.
std::vector<Palette> builtin_palettes() {
  return {richword(), chart(BROTHER_CHART, "Brother", formats::charts::PEC),
          chart(JANOME_CHART, "Janome", formats::charts::JEF)};
}

design::Thread Palette::thread(const PaletteThread& row) const { return {row.name, row.rgb, row.code, brand, 0}; }

std::vector<Palette> Library::all_palettes() const {
  std::vector<Palette> out = builtin_palettes();
  for (Palette& p : out) {
    const std::size_t count = apply_fixes(p, palette_fixes);
    if (count == 0) continue;
    // Two corrected rows put "2 colours corrected by you. " before the palette's own notes.
    p.notes = std::to_string(count) + (count == 1 ? " colour" : " colours") + " corrected by you. " + p.notes;
  }
  out.insert(out.end(), palettes.begin(), palettes.end());
  return out;
}

std::optional<Palette> Library::preferred_chart() const {
  std::vector<Palette> all = all_palettes();
  if (all.empty()) return std::nullopt;
  // Inside this member function `chart` is the library's field, not the free function of that
  // name. When names are equal the earlier palette wins, so a built-in comes before a user's.
  auto named = std::find_if(all.begin(), all.end(), [&](const Palette& p) { return p.name == chart; });
  return std::move(named != all.end() ? *named : all.front());
}

void Library::fix_palette(const std::vector<PaletteFix>& fixes) {
  for (const PaletteFix& f : fixes) {
    // Erasing before appending leaves one entry per palette and code; if `fixes` repeats a pair,
    // its last entry stays. `fixes` must not be palette_fixes itself, since the loop changes that
    // vector.
    std::erase_if(palette_fixes,
                  [&](const PaletteFix& old) { return old.palette == f.palette && old.code == f.code; });
    palette_fixes.push_back(f);
  }
}

std::size_t nearest_row(const Palette& palette, Rgb rgb) {
  // Callers check for rows first, as match_threads does: for an empty palette 0 would not be a
  // valid index.
  assert(!palette.threads.empty());
  const auto lab = autodigitize::color::cielab(rgb);
  std::size_t best = 0;
  double best_diff = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < palette.threads.size(); ++i) {
    const double d = autodigitize::color::ciede2000(lab, autodigitize::color::cielab(palette.threads[i].rgb));
    if (d < best_diff) best = i, best_diff = d;
  }
  return best;
}

}  // namespace production
