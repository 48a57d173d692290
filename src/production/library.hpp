#pragma once
// The user's production library: own palettes, presets, styles, patch
// templates, hoops, loaded needles and settings, kept as library.json in the
// data folder and saved whole after every change.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"

namespace production {

using Rgb = design::Rgb;

// One palette row.
struct PaletteThread {
  std::string code;  // as the maker prints it, leading zeros kept
  std::string name;
  Rgb rgb{0, 0, 0};
  std::string series;
  std::string note;
  bool operator==(const PaletteThread&) const = default;
};

// A named thread palette: machine charts, the brand palette and imported CSV
// palettes alike.
struct Palette {
  std::string name;
  std::string brand;
  std::vector<PaletteThread> threads;
  std::string notes;
  bool operator==(const Palette&) const = default;

  // The design thread for one of this palette's rows (no needle pinned).
  design::Thread thread(const PaletteThread& row) const;
};

// The user's correction of one row of a built-in chart.
struct PaletteFix {
  std::string palette;
  std::string code;
  std::string name;
  Rgb rgb{0, 0, 0};
  bool operator==(const PaletteFix&) const = default;
};

struct FabricPreset {
  std::string name;
  double pull_comp = 0.0;  // mm
  double density = 1.0;    // spacing factor; above 1 is lighter
  bool extra_underlay = false;
  bool topping = false;
  std::string stabilizer;
  std::string notes;
  bool operator==(const FabricPreset&) const = default;
};

struct SavedStyle {
  std::string name;
  design::params::Style style = design::params::Style::Run;
  design::params::Params params;
  bool operator==(const SavedStyle&) const = default;
};

struct PatchTemplate {
  std::string name;
  shapes::ShapeSpec spec;
  double width = 0.0;   // mm
  double height = 0.0;  // mm
  double border = 0.0;  // satin border width, mm
  bool precut = false;
  bool operator==(const PatchTemplate&) const = default;
};

enum class Units : std::uint8_t { Millimetres = 0, Inches = 1 };
enum class Appearance : std::uint8_t { System = 0, Light = 1, Dark = 2 };

// A length as display text: "3.0 mm" or "1.00 in".
std::string fmt(Units units, double mm);

struct Library;

// What loading gives: the library, and once, when library.json existed but
// could not be used, a sentence saying so and where the file was kept.
struct Loaded;

struct Library {
  std::vector<Palette> palettes;
  std::vector<FabricPreset> fabrics;
  std::vector<SavedStyle> styles;
  std::vector<PatchTemplate> patches;
  std::vector<design::Hoop> hoops;
  std::vector<std::string> needles;  // thread code per machine needle, needle 1 first
  std::vector<std::string> stitch_fonts;
  std::vector<PaletteFix> palette_fixes;
  Units units = Units::Millimetres;
  bool setup_done = false;
  std::string chart;  // name of the preferred chart palette
  Appearance appearance = Appearance::System;
  std::vector<std::string> recent;
  bool check_updates = true;
  std::string skipped_version;
  bool operator==(const Library&) const = default;

  // library.json in the data folder; never fails.
  static Loaded load();
  // Writes library.json in the data folder whole; the error is the system's text.
  std::expected<void, std::string> save() const;

  // The built-in palettes with the user's corrections, then the user's palettes.
  std::vector<Palette> all_palettes() const;
  // The palette named by `chart`, else the first of all_palettes.
  std::optional<Palette> preferred_chart() const;
  // Records corrections; a newer one replaces any for the same palette and code.
  void fix_palette(const std::vector<PaletteFix>& fixes);
};

struct Loaded {
  Library library;
  std::optional<std::string> notice;
};

inline constexpr std::string_view LIBRARY_FILE = "library.json";

// The current time; tests pass a fixed one.
using Clock = std::function<std::chrono::system_clock::time_point()>;

// Loading from and saving to an explicit folder. An unreadable or invalid
// file is renamed to library-unreadable-<UTC date and time>.json beside it
// before the defaults are used, so the next save cannot overwrite it.
Loaded load_from(const std::filesystem::path& folder, const Clock& now);
std::expected<void, std::string> save_to(const Library& library, const std::filesystem::path& folder);

// The library as the indented JSON text of library.json, and its reader
// (the reason when the text is not a valid library).
std::string library_text(const Library& library);
std::expected<Library, std::string> library_from_text(std::string_view text);

}  // namespace production
