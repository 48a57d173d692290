/*
 * Keeps the production library, meaning presets, palettes and user settings, as one JSON file in a
 * folder. Saving goes from library_text() to an atomic write; loading goes through read_file(),
 * library_from_text() and the read functions, one per record type. Inside the readers errors are
 * thrown, and library_from_text() hands them back as a value. load_from() doesn't fail: a file it
 * can't use is renamed by keep_aside(), and the defaults are returned with a message for the user.
 * Each write function has a read counterpart tied to it by a key table, so a new field touches all
 * three.
 */
#include "production/library.hpp"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "design/project/json_reader.hpp"
#include "design/project/json_writer.hpp"
#include "design/project/project.hpp"
#include "design/project/records.hpp"
#include "files/files.hpp"

namespace production {

namespace json = design::project::json;

namespace {

// ---- Key tables, in file order ----

constexpr std::string_view LIBRARY_KEYS[] = {"palettes", "fabrics",    "styles",  "patches", "hoops",
                                             "needles",  "stitch_fonts", "palette_fixes", "units",
                                             "setup_done", "chart",    "appearance", "recent",
                                             "check_updates", "skipped_version"};
// A key's position in its table is the case number in the matching read function, so inserting or
// moving one means renumbering that switch. Optional keys belong at the end, behind those the
// required mask covers.
constexpr std::string_view PALETTE_KEYS[] = {"name", "brand", "threads", "notes"};
constexpr std::string_view ROW_KEYS[] = {"code", "name", "rgb", "series", "note"};
constexpr std::string_view FIX_KEYS[] = {"palette", "code", "name", "rgb"};
constexpr std::string_view FABRIC_KEYS[] = {"name",    "pull_comp",  "density", "extra_underlay",
                                            "topping", "stabilizer", "notes"};
constexpr std::string_view STYLE_KEYS[] = {"name", "style", "params"};
constexpr std::string_view PATCH_KEYS[] = {"name", "spec", "width", "height", "border", "precut"};
// library_text() indexes this table and the next by the enum's numeric value, so their order has
// to follow the enumerators. The names are also the spelling stored in the file.
constexpr std::string_view UNIT_NAMES[] = {"Millimetres", "Inches"};
constexpr std::string_view APPEARANCE_NAMES[] = {"System", "Light", "Dark"};

// Bit mask of the first n keys: the required ones lead every element table.
constexpr std::uint32_t first(std::size_t n) { return (1u << n) - 1u; }

// ---- Writing ----

void write_rgb(json::Writer& w, Rgb c) {
  w.begin_array();
  for (auto ch : c) w.u64(ch);
  w.end_array();
}

void write_strings(json::Writer& w, const std::vector<std::string>& list) {
  w.begin_array();
  for (const auto& s : list) w.string(s);
  w.end_array();
}

// `each` gets the writer and one element and must write exactly one value, which lets the write
// functions below be passed by name. An empty list still gives an empty array.
template <class T, class F>
void write_list(json::Writer& w, const std::vector<T>& list, F&& each) {
  w.begin_array();
  for (const auto& e : list) each(w, e);
  w.end_array();
}

// The comma operator joins a key to its value and guarantees that the key is written first. Series
// and note go out even when empty, although read_row() doesn't require them.
void write_row(json::Writer& w, const PaletteThread& t) {
  w.begin_object();
  w.key("code"), w.string(t.code);
  w.key("name"), w.string(t.name);
  w.key("rgb"), write_rgb(w, t.rgb);
  w.key("series"), w.string(t.series);
  w.key("note"), w.string(t.note);
  w.end_object();
}

void write_palette(json::Writer& w, const Palette& p) {
  w.begin_object();
  w.key("name"), w.string(p.name);
  w.key("brand"), w.string(p.brand);
  w.key("threads"), write_list(w, p.threads, write_row);
  w.key("notes"), w.string(p.notes);
  w.end_object();
}

void write_fabric(json::Writer& w, const FabricPreset& f) {
  w.begin_object();
  w.key("name"), w.string(f.name);
  w.key("pull_comp"), w.f64(f.pull_comp);
  w.key("density"), w.f64(f.density);
  w.key("extra_underlay"), w.boolean(f.extra_underlay);
  w.key("topping"), w.boolean(f.topping);
  w.key("stabilizer"), w.string(f.stabilizer);
  w.key("notes"), w.string(f.notes);
  w.end_object();
}

// Style and params are written by the project format's own functions, so a change to that format
// changes the library file too.
void write_saved_style(json::Writer& w, const SavedStyle& s) {
  w.begin_object();
  w.key("name"), w.string(s.name);
  w.key("style"), json::write_style(w, s.style);
  w.key("params"), json::write_params(w, s.params);
  w.end_object();
}

void write_patch(json::Writer& w, const PatchTemplate& p) {
  w.begin_object();
  w.key("name"), w.string(p.name);
  w.key("spec"), json::write_spec(w, p.spec);
  w.key("width"), w.f64(p.width);
  w.key("height"), w.f64(p.height);
  w.key("border"), w.f64(p.border);
  w.key("precut"), w.boolean(p.precut);
  w.end_object();
}

void write_fix(json::Writer& w, const PaletteFix& f) {
  w.begin_object();
  w.key("palette"), w.string(f.palette);
  w.key("code"), w.string(f.code);
  w.key("name"), w.string(f.name);
  w.key("rgb"), write_rgb(w, f.rgb);
  w.end_object();
}

// ---- Reading (errors are thrown as json::ReadError) ----

template <class T>
T unwrap(std::expected<T, std::string> r) {
  // Carries errors from project readers that return std::expected over to the throwing style used
  // here. fail() throws, so the dereference below is reached only with a value.
  if (!r) json::fail(std::move(r.error()));
  return std::move(*r);
}

std::vector<std::string> read_strings(const json::Value& v) {
  return json::read_list<std::string>(v, [](const json::Value& e) { return json::read_string(e); });
}

// The mask first(3), binary 111, makes code, name and rgb required. Series and note may be absent
// and then stay as PaletteThread initialises them.
PaletteThread read_row(const json::Value& v) {
  PaletteThread t;
  json::read_record(v, {"struct PaletteThread", ROW_KEYS, first(3), 3}, [&](std::size_t i, const json::Value& f) {
    switch (i) {
      case 0: t.code = json::read_string(f); break;
      case 1: t.name = json::read_string(f); break;
      case 2: t.rgb = json::read_rgb(f); break;
      case 3: t.series = json::read_string(f); break;
      case 4: t.note = json::read_string(f); break;
    }
  });
  return t;
}

// Only notes is optional. Threads go through read_row(), so a single bad row throws and fails the
// whole library, not just its own palette.
Palette read_palette(const json::Value& v) {
  Palette p;
  json::read_record(v, {"struct Palette", PALETTE_KEYS, first(3), 3}, [&](std::size_t i, const json::Value& f) {
    switch (i) {
      case 0: p.name = json::read_string(f); break;
      case 1: p.brand = json::read_string(f); break;
      case 2: p.threads = json::read_list<PaletteThread>(f, read_row); break;
      case 3: p.notes = json::read_string(f); break;
    }
  });
  return p;
}

// All seven keys are required, so a fabric without, say, its topping entry is an error rather than
// a preset with a default filled in.
FabricPreset read_fabric(const json::Value& v) {
  FabricPreset p;
  json::read_record(v, {"struct FabricPreset", FABRIC_KEYS, first(7), 7}, [&](std::size_t i, const json::Value& f) {
    switch (i) {
      case 0: p.name = json::read_string(f); break;
      case 1: p.pull_comp = json::read_f64(f); break;
      case 2: p.density = json::read_f64(f); break;
      case 3: p.extra_underlay = json::read_bool(f); break;
      case 4: p.topping = json::read_bool(f); break;
      case 5: p.stabilizer = json::read_string(f); break;
      case 6: p.notes = json::read_string(f); break;
    }
  });
  return p;
}

SavedStyle read_saved_style(const json::Value& v) {
  SavedStyle s;
  json::read_record(v, {"struct SavedStyle", STYLE_KEYS, first(3), 3}, [&](std::size_t i, const json::Value& f) {
    switch (i) {
      case 0: s.name = json::read_string(f); break;
      case 1: s.style = unwrap(json::style_from(f)); break;
      case 2: s.params = unwrap(json::params_from(f)); break;
    }
  });
  return s;
}

PatchTemplate read_patch(const json::Value& v) {
  PatchTemplate p;
  json::read_record(v, {"struct PatchTemplate", PATCH_KEYS, first(6), 6}, [&](std::size_t i, const json::Value& f) {
    switch (i) {
      case 0: p.name = json::read_string(f); break;
      case 1: p.spec = unwrap(json::spec_from(f)); break;
      case 2: p.width = json::read_f64(f); break;
      case 3: p.height = json::read_f64(f); break;
      case 4: p.border = json::read_f64(f); break;
      case 5: p.precut = json::read_bool(f); break;
    }
  });
  return p;
}

// A fix points to its chart by name and to the row by code, not by index, so it holds no position
// that reordering the rows could upset.
PaletteFix read_fix(const json::Value& v) {
  PaletteFix p;
  json::read_record(v, {"struct PaletteFix", FIX_KEYS, first(4), 4}, [&](std::size_t i, const json::Value& f) {
    switch (i) {
      case 0: p.palette = json::read_string(f); break;
      case 1: p.code = json::read_string(f); break;
      case 2: p.name = json::read_string(f); break;
      case 3: p.rgb = json::read_rgb(f); break;
    }
  });
  return p;
}

// No key is required here (the mask is 0). A file that lacks a setting still loads, because an
// absent key never reaches the switch and its member keeps the default from Library. A key that is
// present but malformed still fails the whole read.
Library read_library(const json::Value& v) {
  Library lib;
  const json::RecordForm form{"struct Library", LIBRARY_KEYS, 0, 0, false};
  json::read_record(v, form, [&](std::size_t i, const json::Value& f) {
    switch (i) {
      case 0: lib.palettes = json::read_list<Palette>(f, read_palette); break;
      case 1: lib.fabrics = json::read_list<FabricPreset>(f, read_fabric); break;
      case 2: lib.styles = json::read_list<SavedStyle>(f, read_saved_style); break;
      case 3: lib.patches = json::read_list<PatchTemplate>(f, read_patch); break;
      case 4: lib.hoops = unwrap(json::hoops_from(f)); break;
      case 5: lib.needles = read_strings(f); break;
      case 6: lib.stitch_fonts = read_strings(f); break;
      case 7: lib.palette_fixes = json::read_list<PaletteFix>(f, read_fix); break;
      case 8: lib.units = json::read_enum<Units>(f, UNIT_NAMES); break;
      case 9: lib.setup_done = json::read_bool(f); break;
      case 10: lib.chart = json::read_string(f); break;
      case 11: lib.appearance = json::read_enum<Appearance>(f, APPEARANCE_NAMES); break;
      case 12: lib.recent = read_strings(f); break;
      case 13: lib.check_updates = json::read_bool(f); break;
      case 14: lib.skipped_version = json::read_string(f); break;
    }
  });
  return lib;
}

// ---- Files ----

enum class ReadState { Missing, Unreadable, Text };
// Missing is the default state, so an empty braced return from read_file() means that there is no
// file.
struct FileText {
  ReadState state = ReadState::Missing;
  std::string text;  // the contents, or why they could not be read
};

// The library is a few hundred kilobytes at most; a file beyond this is not one.
constexpr std::uint64_t MAX_LIBRARY_BYTES = 16 * files::MIB;

FileText read_file(const std::filesystem::path& path) {
  std::error_code ec;
  // Counts as missing only when the check itself worked. If existence can't be determined, ec is
  // set and the read below goes ahead, so an unreachable library is reported instead of being
  // mistaken for a first start.
  if (!std::filesystem::exists(path, ec) && !ec) return {};
  // Only a regular file under the cap is read: a FIFO or a link to a device is
  // unreadable, never waited on or read without end.
  auto bytes = files::read_regular(path, MAX_LIBRARY_BYTES);
  if (!bytes) return {ReadState::Unreadable, std::move(bytes.error())};
  // Text that is not UTF-8 fails in the JSON parser.
  return {ReadState::Text, std::string(bytes->begin(), bytes->end())};
}

// Both outcomes come back as a message for the user, since the caller goes on with the defaults
// either way. The new name lies in the same folder, and if the library is a link, the link itself
// is renamed while its target stays where it is.
std::string keep_aside(const std::filesystem::path& folder, const std::string& reason, const Clock& now) {
  const std::filesystem::path from = folder / LIBRARY_FILE;
  const std::filesystem::path to = files::aside_path(folder, "library", now());
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec)
    return "The production library couldn't be read (" + reason + ") nor set aside (" + ec.message() +
           "); the defaults are in use and saving will replace it.";
  return "The production library couldn't be read (" + reason + "); it was kept as " + to.filename().string() +
         " and the defaults are in use.";
}

}  // namespace

// Rounds for display: 100 mm reads "100.0 mm" or "3.94 in". A hundredth of an inch is 0.254 mm, so
// the text can't stand in for the exact value.
std::string fmt(Units units, double mm) {
  // Inches per millimetre by definition.
  constexpr double MM_PER_INCH = 25.4;
  char buf[64];
  if (units == Units::Inches)
    std::snprintf(buf, sizeof buf, "%.2f in", mm / MM_PER_INCH);
  else
    std::snprintf(buf, sizeof buf, "%.1f mm", mm);
  return buf;
}

// Writes every setting, defaults included, in the order of LIBRARY_KEYS. The key strings are
// repeated here rather than taken from that table, so renaming one means changing both places.
std::string library_text(const Library& lib) {
  json::Writer w(true);
  w.begin_object();
  w.key("palettes"), write_list(w, lib.palettes, write_palette);
  w.key("fabrics"), write_list(w, lib.fabrics, write_fabric);
  w.key("styles"), write_list(w, lib.styles, write_saved_style);
  w.key("patches"), write_list(w, lib.patches, write_patch);
  w.key("hoops"), json::write_hoops(w, lib.hoops);
  w.key("needles"), write_strings(w, lib.needles);
  w.key("stitch_fonts"), write_strings(w, lib.stitch_fonts);
  w.key("palette_fixes"), write_list(w, lib.palette_fixes, write_fix);
  w.key("units"), w.string(UNIT_NAMES[static_cast<std::size_t>(lib.units)]);
  w.key("setup_done"), w.boolean(lib.setup_done);
  w.key("chart"), w.string(lib.chart);
  w.key("appearance"), w.string(APPEARANCE_NAMES[static_cast<std::size_t>(lib.appearance)]);
  w.key("recent"), write_strings(w, lib.recent);
  w.key("check_updates"), w.boolean(lib.check_updates);
  w.key("skipped_version"), w.string(lib.skipped_version);
  w.end_object();
  return w.take();
}

std::expected<Library, std::string> library_from_text(std::string_view text) {
  // Duplicate keys are refused at this stage, so a file with two "palettes" lists is an error
  // instead of one list silently winning.
  auto parsed = json::parse(text, {.reject_duplicates = true});
  if (!parsed) return std::unexpected(parsed.error());
  // read_library() reports errors by throwing, so it has to run inside json::run(), which returns
  // them as the error of the expected value.
  return json::run([&] { return read_library(*parsed); });
}

// There are three outcomes: no file gives the defaults without a message, a readable library gives
// its contents, and anything else gives the defaults plus the message from keep_aside().
Loaded load_from(const std::filesystem::path& folder, const Clock& now) {
  FileText file = read_file(folder / LIBRARY_FILE);
  if (file.state == ReadState::Missing) return {};
  // Holds two things in turn: the file's contents if it could be read, otherwise why it couldn't.
  // When parsing fails, the parser's error takes the place of the contents.
  std::string reason = std::move(file.text);
  if (file.state == ReadState::Text) {
    auto lib = library_from_text(reason);
    if (lib) return {std::move(*lib), std::nullopt};
    reason = std::move(lib.error());
  }
  // The file is moved away now because a later save_to() writes to the same name and would replace
  // it. The clock is called only on this path.
  return {Library{}, keep_aside(folder, reason, now)};
}

std::expected<void, std::string> save_to(const Library& library, const std::filesystem::path& folder) {
  // The folder has to exist before the file can be written in it; if it can't be made, that error
  // is returned and nothing is written.
  if (auto made = design::project::create_private_dirs(folder); !made) return made;
  // A library that is a link (kept in a synced folder) stays one: its target is
  // replaced, with the permissions it had.
  return files::write_atomic(folder / LIBRARY_FILE, library_text(library), files::Links::Follow, ".vlm-tmp");
}

// Adds only the real data folder and the system clock; the rules for loading are all in
// load_from(), which takes both as arguments.
Loaded Library::load() {
  return load_from(design::project::data_dir(), [] { return std::chrono::system_clock::now(); });
}

std::expected<void, std::string> Library::save() const { return save_to(*this, design::project::data_dir()); }

}  // namespace production
