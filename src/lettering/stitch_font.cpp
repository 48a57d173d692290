/*
 * Loads a stitch font from a folder and words the advice on the heights it sews at. Loading reads
 * font.json first, then takes the letter files in name order: json files become vector pieces,
 * machine files become hand stitches. Both kinds are moved so that their left edge is at x = 0,
 * and their width serves as the advance unless font.json gives one. A wanted letter file that
 * cannot be read or parsed fails the whole load. The size texts work from the loaded heights alone
 * and read no files.
 */
#include "lettering/stitch_font.hpp"

#include "lettering/font_subset.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "formats/format.hpp"
#include "lettering/files.hpp"
#include "lettering/folder.hpp"
#include "stitch/convert/convert.hpp"

namespace lettering {
namespace {

namespace fs = std::filesystem;

// Stitched letters sew as digitized within this factor of their cap height.
constexpr double kStitchedMinFactor = 0.8;
constexpr double kStitchedMaxFactor = 1.2;
// Heights this close to a bound still count as within it (typed values are
// shown to one decimal).
constexpr double kSizeSlack = 0.05;

// Folder entries sorted by name, so that two files for one character resolve
// the same way on every machine; entries that cannot be read are skipped.
std::expected<std::vector<fs::path>, std::string> sorted_entries(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Only a folder that cannot be opened is an error; the error code overloads report it without
  // throwing.
  if (ec) return std::unexpected(ec.message());
  std::vector<fs::path> out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    out.push_back(it->path());
  }
  // Compares the raw file names, so the order does not depend on the locale.
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
  });
  return out;
}

// The hand stitches of a machine file, every colour block after the other.
std::expected<std::vector<design::ManualStitch>, std::string> machine_letter(const fs::path& file,
                                                                             formats::Format format) {
  auto bytes = read_regular_file(file, MAX_LETTER_BYTES);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto plan = formats::read(format, *bytes);
  if (!plan) return std::unexpected(std::move(plan.error()));
  design::Design scratch;
  // Only objects added by the conversion are read below, whatever a new Design already holds.
  const std::size_t before = scratch.objects.size();
  stitch::pattern_to_objects(*plan, scratch);
  std::vector<design::ManualStitch> out;
  for (std::size_t i = before; i < scratch.objects.size(); ++i) {
    if (const auto* s = scratch.objects[i].shape.get_if<design::Stitches>())
      out.insert(out.end(), s->pts.begin(), s->pts.end());
  }
  return out;
}

// Measured over needle points only: a trim that a machine file records on its
// lead-in from the origin lies outside the letter and must not move it.
bool is_needle_point(const design::ManualStitch& s) {
  return s.cmd == design::ManualCmd::Stitch || s.cmd == design::ManualCmd::Jump;
}

// Measures the needle points first, then moves every entry, trims included, by the same amount.
// The left edge goes to x = 0 and the largest y to the offset: x from 12 to 20 and y up to 5 with
// offset 0 become x from 0 to 8 and y up to 0, with an advance of 8. An empty list gives no
// letter.
std::optional<StitchedLetter> place_stitched_letter(std::vector<design::ManualStitch> list, double offset) {
  if (list.empty()) return std::nullopt;
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -min_x, max_y = -min_x;
  for (const auto& s : list) {
    if (!is_needle_point(s)) continue;
    min_x = std::min(min_x, s.p.x);
    max_x = std::max(max_x, s.p.x);
    max_y = std::max(max_y, s.p.y);
  }
  for (auto& s : list) s.p = {s.p.x - min_x, offset + (s.p.y - max_y)};
  return StitchedLetter{std::move(list), max_x - min_x};
}

// Shifts x only, so the height at which the letter was drawn is kept. Points from x = 3 to 11
// become 0 to 8, with an advance of 8. Rungs do not count towards the width, but map moves them
// along with their rails.
std::optional<VectorLetter> place_vector_letter(const std::vector<GlyphPiece>& pieces) {
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -min_x;
  bool any = false;
  for (const auto& piece : pieces) {
    for (const auto& p : piece.points()) {
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
      any = true;
    }
  }
  // Pieces may be present and still hold no points; without this the advance would come from the
  // infinities above.
  if (!any) return std::nullopt;
  VectorLetter out;
  out.advance = max_x - min_x;
  out.pieces.reserve(pieces.size());
  for (const auto& piece : pieces) out.pieces.push_back(piece.map([min_x](geom::Pt p) { return geom::Pt{p.x - min_x, p.y}; }));
  return out;
}

// One decimal from the exact value, an exact half to the even digit.
std::string one_decimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Capital heights in millimetres; an infinite upper end means no limit.
struct Range {
  double lower = 0.0;
  double upper = std::numeric_limits<double>::infinity();
};

// A range from 4 up to infinity reads "4.0 mm or taller"; 8 to 12 reads as both numbers joined by
// an en dash.
std::string range_text(Range r) {
  if (std::isinf(r.upper)) return one_decimal(r.lower) + " mm or taller";
  return one_decimal(r.lower) + "\u2013" + one_decimal(r.upper) + " mm";
}

// Each bound from font.json stands on its own, and a missing one gets a default. Vector fonts
// default to no limit, while fixed stitches use shares of their cap height: 10 mm gives 8 to 12
// mm.
Range size_range(const StitchFont& f) {
  if (f.is_vector())
    return {f.min_height_mm.value_or(0.0), f.max_height_mm.value_or(std::numeric_limits<double>::infinity())};
  return {f.min_height_mm.value_or(kStitchedMinFactor * f.cap_height_mm),
          f.max_height_mm.value_or(kStitchedMaxFactor * f.cap_height_mm)};
}

}  // namespace

namespace {

// Shared by the full and the partial load: a null `only` takes every letter, otherwise just the
// characters it contains.
std::expected<StitchFont, std::string> load_folder(const std::string& folder, const std::u32string* only) {
  const fs::path dir(folder);
  auto meta_text = read_text_file(dir / "font.json", MAX_LETTER_BYTES);
  if (!meta_text) return std::unexpected("font.json: " + meta_text.error());
  auto meta = read_font_meta(*meta_text);
  if (!meta) return std::unexpected("font.json: " + meta.error());

  auto entries = sorted_entries(dir);
  if (!entries) return std::unexpected(std::move(entries.error()));

  // The metrics font.json gives a letter, by its file stem.
  auto with_metrics = [&](auto letter, const std::string& stem) {
    // A value from font.json replaces the measured advance; a letter not listed there keeps what
    // it has.
    if (const auto a = meta->advances.find(stem); a != meta->advances.end()) letter.advance = a->second;
    if (const auto b = meta->bearings.find(stem); b != meta->bearings.end()) letter.bearing = b->second;
    return letter;
  };
  StitchFont font;
  bool any_letter = false;
  for (const auto& path : *entries) {
    const std::string file_name = path.filename().native();
    const auto letter = parse_letter_name(file_name);
    if (!letter) continue;
    // Metrics and baselines are keyed by the name without its extension: U+0041.dst looks up
    // "U+0041".
    const std::string stem = file_name.substr(0, file_name.rfind('.'));
    const bool vector = letter->ext == "json";
    if (!vector && !formats::Format::from_ext(letter->ext)) continue;
    // Set before the filter below, so a folder that has letters, though none of the wanted ones,
    // still loads.
    any_letter = true;
    // Skipped before the file is opened, which saves the reading and keeps a damaged letter nobody
    // asked for from failing the load.
    if (only && only->find(letter->ch) == std::u32string::npos) continue;
    if (vector) {
      auto text = read_text_file(path, MAX_LETTER_BYTES);
      if (!text) return std::unexpected((dir / file_name).string() + ": " + text.error());
      auto glyph = read_vector_glyph(*text);
      if (!glyph) return std::unexpected((dir / file_name).string() + ": " + glyph.error());
      // If two vector files name one character, the later in name order replaces the earlier. A
      // letter without points is left out and is no error.
      if (auto placed = place_vector_letter(glyph->pieces)) font.vectors[letter->ch] = with_metrics(std::move(*placed), stem);
      continue;
    }
    const auto format = formats::Format::from_ext(letter->ext);
    if (!format) continue;
    auto stitches = machine_letter(path, *format);
    if (!stitches) return std::unexpected((dir / file_name).string() + ": " + stitches.error());
    const auto base = meta->baselines.find(stem);
    // Without a baseline entry the lowest needle point sits on the baseline itself.
    const double offset = base == meta->baselines.end() ? 0.0 : base->second;
    if (auto placed = place_stitched_letter(std::move(*stitches), offset))
      font.stitched[letter->ch] = with_metrics(std::move(*placed), stem);
  }
  // A full load also fails when every letter file turned out empty; a partial load accepts that
  // result.
  if (!any_letter || (!only && font.stitched.empty() && font.vectors.empty()))
    return std::unexpected("no letter files (named like U+0041.dst or U+0041.json) in " + folder);

  font.name = std::move(meta->name);
  // The floor also bounds the default size range of fixed stitches, which is a multiple of this
  // height.
  font.cap_height_mm = std::max(meta->cap_height_mm, MIN_CAP_HEIGHT_MM);
  font.letter_spacing_mm = meta->letter_spacing_mm;
  font.space_mm = meta->space_mm;
  font.min_height_mm = meta->min_height_mm;
  font.max_height_mm = meta->max_height_mm;
  font.license = std::move(meta->license);
  font.right_to_left = meta->right_to_left;
  for (const auto& [key, mm] : meta->kerning) {
    // Keys that do not parse as a pair are dropped, and the rest of the kerning still applies.
    if (const auto pair = parse_pair_key(key)) font.kerning[*pair] = mm;
  }
  return font;
}

}  // namespace

std::expected<StitchFont, std::string> StitchFont::load(const std::string& folder) {
  return load_folder(folder, nullptr);
}

std::expected<StitchFont, std::string> load_letters(const std::string& folder, const std::u32string& only) {
  return load_folder(folder, &only);
}

// Counts characters, not files: one that has both a stitched and a vector letter counts once.
std::size_t StitchFont::len() const {
  std::unordered_set<char32_t> chars;
  for (const auto& [ch, _] : stitched) chars.insert(ch);
  for (const auto& [ch, _] : vectors) chars.insert(ch);
  return chars.size();
}

// Gives no text when the height fits. For a range of 8 to 12 mm, 7.96 still passes thanks to the
// slack, while 7.9 counts as too small. An infinite upper bound can never be exceeded.
std::optional<std::string> StitchFont::size_problem(double height) const {
  const Range r = size_range(*this);
  const bool small = height < r.lower - kSizeSlack;
  const bool large = !small && height > r.upper + kSizeSlack;
  if (!small && !large) return std::nullopt;
  std::string reason;
  if (is_vector()) {
    reason = small ? "Smaller, its satin columns get too narrow to sew cleanly."
                   : "Larger, its satin columns get wide enough to snag.";
  } else {
    reason = small ? "Scaled down this far, its stitches crowd together and can bunch or break needles."
                   : "Scaled up this far, its stitches spread apart and the fabric shows through.";
  }
  return name + " was digitized for " + range_text(r) + " capitals. " + reason;
}

std::string StitchFont::size_note() const {
  if (!is_vector()) {
    return "Fixed stitches digitized at " + one_decimal(cap_height_mm) + " mm; they sew as digitized at " +
           range_text(size_range(*this)) + " capitals.";
  }
  // Written as a negated comparison so that NaN, like zero or a negative minimum, counts as no
  // minimum.
  if (!min_height_mm || !(*min_height_mm > 0.0)) return "Stitched afresh at the size you set, with the digitizer's settings.";
  return "Digitized for " +
         range_text({*min_height_mm, max_height_mm.value_or(std::numeric_limits<double>::infinity())}) +
         " capitals, and stitched afresh at the size you set.";
}

}  // namespace lettering
