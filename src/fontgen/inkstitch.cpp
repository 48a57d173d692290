#include "fontgen/inkstitch.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "design/project/json_reader.hpp"
#include "fontgen/glyph_element.hpp"
#include "fontgen/letters.hpp"
#include "lettering/files.hpp"
#include "lettering/folder.hpp"
#include "lettering/layout_lines.hpp"
#include "stitch/convert/convert.hpp"
#include "stitch/generate.hpp"
#include "fontgen/xmlns.hpp"

namespace fontgen {
namespace {

namespace fs = std::filesystem;
using design::params::Style;

// Published Ink/Stitch glyph files stay far below this; it bounds what a
// crafted folder can make the parser hold.
constexpr std::uint64_t GLYPH_FILE_CAP = 64 * lettering::MIB;
// font.json and LICENSE are small texts.
constexpr std::uint64_t TEXT_FILE_CAP = 16 * lettering::MIB;

// SVG user units: 96 per inch.
constexpr double MM_PER_PX = 25.4 / 96.0;
constexpr double MM_PER_INCH = 25.4;
// Caps guides this close to the baseline cannot be the capital height.
constexpr double MIN_CAP_HEIGHT_MM = 0.5;
// Capitals taller than this fit no hoop: such a guide is a mistake or an attack.
constexpr double MAX_CAP_HEIGHT_MM = 1000.0;
// Letters are spaced by this share of the capital height.
constexpr double LETTER_SPACING_SHARE = 0.1;
// Capitals with flat tops, the surest measure of the capital height, in order of preference.
constexpr std::array<char32_t, 3> FLAT_CAPITALS{U'H', U'E', U'I'};
// A guide further than this share of the letters' own height from them was
// drawn for something else (a page edge, a swash line).
constexpr double GUIDE_TOLERANCE = 0.25;

constexpr std::string_view GLYPH_LAYER = "GlyphLayer-";
constexpr std::string_view DEFAULT_NAME = "Ink/Stitch font";
constexpr std::string_view LICENSE_NOTE = "Hand-digitized for Ink/Stitch; letters stitched to DST by Velmora. See LICENSE.";

struct UnitFactor {
  std::string_view unit;
  double mm;
};
constexpr std::array<UnitFactor, 7> UNITS{{{"", MM_PER_PX},
                                           {"px", MM_PER_PX},
                                           {"mm", 1.0},
                                           {"cm", 10.0},
                                           {"in", MM_PER_INCH},
                                           {"pt", MM_PER_INCH / 72.0},
                                           {"pc", MM_PER_INCH / 6.0}}};

// What the import reads from the input's font.json. Advances and kerning are
// in user units; a kerning value is taken off the advance, as in SVG fonts.
struct InputMeta {
  std::optional<std::string> name;
  std::optional<std::string> font_license;
  std::optional<double> space;  // user units
  std::optional<double> size;   // user units: the height the font is drawn at
  std::optional<double> min_scale;
  std::optional<double> max_scale;
  bool right_to_left = false;
  std::map<char32_t, double> advances;
  std::optional<double> default_advance;
  std::map<std::pair<char32_t, char32_t>, double> kerning;  // pairs in reading order

  // Whether the font spaces its letters by advances of its own.
  bool has_advances() const { return !advances.empty() || default_advance; }
};

// The one character a key names; none for glyph names of several characters.
std::optional<char32_t> single_char(std::string_view key) {
  const std::u32string chars = lettering::decode_text(key);
  if (chars.size() != 1 || chars[0] == U'\uFFFD') return std::nullopt;
  return chars[0];
}

std::map<char32_t, double> advance_table(const nlohmann::json& j) {
  std::map<char32_t, double> out;
  const auto it = j.find("horiz_adv_x");
  if (it == j.end() || !it->is_object()) return out;
  for (const auto& [key, v] : it->items()) {
    const auto ch = single_char(key);
    if (ch && v.is_number()) out[*ch] = v.get<double>();
  }
  return out;
}

// Kerning keys name two letters, a space between them ("A V") or, in older
// fonts, side by side ("AV"); the spaced form wins when a font has both.
std::map<std::pair<char32_t, char32_t>, double> kerning_table(const nlohmann::json& j) {
  std::map<std::pair<char32_t, char32_t>, double> joined, spaced;
  const auto it = j.find("kerning_pairs");
  if (it == j.end() || !it->is_object()) return {};
  for (const auto& [key, v] : it->items()) {
    if (!v.is_number()) continue;
    const std::u32string chars = lettering::decode_text(key);
    if (chars.size() == 3 && chars[1] == U' ') spaced[{chars[0], chars[2]}] = v.get<double>();
    else if (chars.size() == 2) joined[{chars[0], chars[1]}] = v.get<double>();
  }
  spaced.merge(joined);  // keeps the spaced value where both name a pair
  return spaced;
}

std::optional<std::string> string_key(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> number_key(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::expected<InputMeta, std::string> read_input_meta(const fs::path& input) {
  const auto text = lettering::read_text_file(input / "font.json", TEXT_FILE_CAP);
  if (!text) return std::unexpected("font.json: " + text.error());
  const auto json = design::project::json::parse(*text);
  if (!json) return std::unexpected("font.json: " + json.error());
  InputMeta m;
  if (!json->is_object()) return m;
  m.name = string_key(*json, "name");
  m.font_license = string_key(*json, "font_license");
  m.space = number_key(*json, "horiz_adv_x_space");
  m.size = number_key(*json, "size");
  m.min_scale = number_key(*json, "min_scale");
  m.max_scale = number_key(*json, "max_scale");
  m.right_to_left = string_key(*json, "text_direction") == lettering::RIGHT_TO_LEFT;
  m.advances = advance_table(*json);
  m.default_advance = number_key(*json, "horiz_adv_x_default");
  m.kerning = kerning_table(*json);
  return m;
}

// Glyph files by the direction their letters are sewn in, named either way.
constexpr std::array<std::string_view, 2> LTR_FILES{"ltr.svg", "\u2192.svg"};
constexpr std::array<std::string_view, 2> RTL_FILES{"rtl.svg", "\u2190.svg"};

// The glyph file: a right-to-left font's own file first, else the
// left-to-right one; either direction's file when it is the only one.
std::optional<fs::path> glyph_file(const fs::path& input, bool right_to_left) {
  const auto& first = right_to_left ? RTL_FILES : LTR_FILES;
  const auto& second = right_to_left ? LTR_FILES : RTL_FILES;
  std::error_code ec;
  for (const auto* names : {&first, &second}) {
    for (const auto name : *names) {
      const fs::path file = input / std::string(name);
      if (fs::exists(file, ec)) return file;
    }
  }
  return std::nullopt;
}

std::expected<xmlns::Document, std::string> read_glyph_file(const fs::path& input, bool right_to_left) {
  const auto found = glyph_file(input, right_to_left);
  if (!found) return std::unexpected(std::string("no ltr.svg (or \u2192.svg, rtl.svg, \u2190.svg) in the folder"));
  const fs::path& file = *found;
  const auto text = lettering::read_text_file(file, GLYPH_FILE_CAP);
  if (!text) return std::unexpected(text.error());
  auto doc = xmlns::parse(*text);
  if (!doc) return std::unexpected(file.string() + ": " + doc.error());
  return doc;
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Where the letters sit in the document's user units.
struct Frame {
  double min_y = 0.0;
  double view_height = 0.0;
  double scale = MM_PER_PX;  // mm per user unit
};

// The four numbers of a viewBox; none unless there are exactly four.
std::optional<std::array<double, 4>> view_box(const std::string* vb) {
  if (!vb) return std::nullopt;
  std::vector<double> nums;
  std::size_t i = 0;
  const std::string_view s = *vb;
  auto sep = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (i < s.size()) {
    while (i < s.size() && sep(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !sep(s[j])) ++j;
    if (j > i) {
      if (const auto n = read_decimal(s.substr(i, j - i))) nums.push_back(*n);
    }
    i = j;
  }
  if (nums.size() != 4) return std::nullopt;
  return std::array<double, 4>{nums[0], nums[1], nums[2], nums[3]};
}

Frame read_frame(const xmlns::Element& root) {
  Frame f;
  if (const auto vb = view_box(root.attribute("", "viewBox"))) {
    f.min_y = (*vb)[1];
    f.view_height = (*vb)[3];
    f.scale = svg_scale(root.attribute("", "width"), (*vb)[2]);
    return f;
  }
  // Without a viewBox the view is the page itself, one user unit per pixel:
  // guide positions count up from the bottom of the root's height.
  const auto height = length_mm(root.attribute("", "height"));
  if (height && *height > 0) f.view_height = *height / MM_PER_PX;
  return f;
}

// The y (user units) of the first guide with this label; none when it has no
// readable position.
std::optional<double> guide_y(const xmlns::Document& doc, const Frame& frame, std::string_view label) {
  for (const auto& e : doc.elements) {
    if (e.ns != SODIPODI_NS || e.name != "guide") continue;
    const std::string* l = e.attribute(INKSCAPE_NS, "label");
    if (!l || *l != label) continue;
    const std::string* pos = e.attribute("", "position");
    if (!pos) return std::nullopt;
    const auto comma = pos->find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string_view second = std::string_view(*pos).substr(comma + 1);
    const auto p = read_decimal(trim(second.substr(0, second.find(','))));
    if (!p) return std::nullopt;
    return frame.min_y + frame.view_height - *p;
  }
  return std::nullopt;
}

// The letter of a glyph layer; none for any other element.
std::optional<char32_t> glyph_layer_letter(const xmlns::Element& e) {
  if (e.name != "g") return std::nullopt;
  const std::string* mode = e.attribute(INKSCAPE_NS, "groupmode");
  const std::string* label = e.attribute(INKSCAPE_NS, "label");
  if (!mode || *mode != "layer" || !label || !label->starts_with(GLYPH_LAYER)) return std::nullopt;
  const std::u32string rest = lettering::decode_text(std::string_view(*label).substr(GLYPH_LAYER.size()));
  if (rest.size() != 1 || rest[0] == U'\uFFFD') return std::nullopt;
  return rest[0];
}

design::Design scratch_design() {
  design::Design d;
  d.sewing.trim_len = 3.0;
  d.sewing.max_move = 12.0;
  d.sewing.sew_gap = 2.0;
  d.sewing.ties = false;
  d.sewing.hidden_travel = false;
  d.sewing.return_to_start = false;
  return d;
}

// Where a letter's pieces reach left and right (mm from the drawing's x = 0).
struct Extent {
  double min_x = 0.0;
  double max_x = 0.0;
};

struct Progress {
  std::size_t letters = 0;
  std::size_t left_out = 0;
  std::size_t points_left = GLYPH_FILE_POINTS;
  std::map<std::string, double> baselines;
  std::map<char32_t, Extent> extents;  // of every letter written
};

std::optional<Extent> extent_of(const std::vector<lettering::GlyphPiece>& pieces) {
  std::optional<Extent> e;
  for (const auto& piece : pieces) {
    for (const auto& p : piece.points()) {
      if (!e) e = Extent{p.x, p.x};
      e->min_x = std::min(e->min_x, p.x);
      e->max_x = std::max(e->max_x, p.x);
    }
  }
  return e;
}

// The pieces of a glyph layer's visible paths, with the count of paths left
// out; `over_budget` when their points pass what `points_left` allowed.
struct LayerPieces {
  std::vector<lettering::GlyphPiece> pieces;
  std::size_t left_out = 0;
  bool over_budget = false;
};

LayerPieces layer_pieces(const xmlns::Document& doc, std::size_t layer, double scale, double baseline,
                         std::size_t* points_left) {
  LayerPieces out;
  for (std::size_t i = layer + 1; i < doc.elements[layer].end; ++i) {
    // A glyph layer inside this one is a letter of its own, stitched when the walk meets it.
    if (glyph_layer_letter(doc.elements[i])) {
      i = doc.elements[i].end - 1;
      continue;
    }
    if (doc.elements[i].name != "path" || hidden_within(doc, i, layer)) continue;
    auto converted = element_pieces(doc, i, scale, baseline, points_left);
    if (converted.over_budget) {
      out.over_budget = true;
      return out;
    }
    if (converted.left_out) ++out.left_out;
    for (auto& piece : converted.pieces) out.pieces.push_back(std::move(piece));
  }
  return out;
}

std::string too_many_points() {
  return "the glyph file's paths hold more than " + std::to_string(GLYPH_FILE_POINTS) + " points";
}

// How far letters reach above the baseline (mm): each letter's top and the
// tallest of all, 0 without letters.
struct LetterTops {
  std::map<char32_t, double> top;
  double tallest = 0.0;
};

std::expected<LetterTops, std::string> letter_tops(const xmlns::Document& doc, double scale, double baseline) {
  LetterTops out;
  std::size_t points_left = GLYPH_FILE_POINTS;
  for (std::size_t i = 0; i < doc.elements.size(); ++i) {
    const auto letter = glyph_layer_letter(doc.elements[i]);
    if (!letter) continue;
    const LayerPieces layer = layer_pieces(doc, i, scale, baseline, &points_left);
    if (layer.over_budget) return std::unexpected(too_many_points());
    double top = 0.0;
    for (const auto& piece : layer.pieces) {
      for (const auto& p : piece.points()) top = std::min(top, p.y);
    }
    out.top[*letter] = -top;  // a later layer for the same letter replaces it, as its files do
    out.tallest = std::max(out.tallest, -top);
  }
  return out;
}

// The capital height the letters themselves show: a flat capital's top, else
// (scripts without capitals) the tallest letter's.
double letters_height(const LetterTops& tops) {
  for (const char32_t c : FLAT_CAPITALS) {
    const auto it = tops.top.find(c);
    if (it != tops.top.end() && it->second > MIN_CAP_HEIGHT_MM) return it->second;
  }
  return tops.tallest;
}

// The capital height (mm): from the caps guide, in fonts without one from the
// ascender guide, when it lies within the letters and agrees with them; else
// as the letters show it; when they show none, from the font's drawn size,
// else from the guide after all.
std::expected<double, std::string> cap_height_of(const xmlns::Document& doc, const Frame& frame, double baseline,
                                                 std::optional<double> size) {
  const std::string no_caps = "the font has no caps guide";
  std::optional<double> guide;
  if (const auto caps = guide_y(doc, frame, "caps")) {
    const double h = (baseline - *caps) * frame.scale;
    if (!(h > MIN_CAP_HEIGHT_MM)) return std::unexpected(no_caps);
    guide = h;
  } else if (const auto ascender = guide_y(doc, frame, "ascender")) {
    const double h = (baseline - *ascender) * frame.scale;
    if (h > MIN_CAP_HEIGHT_MM) guide = h;
  }
  const auto tops = letter_tops(doc, frame.scale, baseline);
  if (!tops) return std::unexpected(tops.error());
  const double letters = letters_height(*tops);
  if (guide && *guide <= tops->tallest && std::abs(*guide - letters) <= GUIDE_TOLERANCE * letters) return *guide;
  if (letters > MIN_CAP_HEIGHT_MM) return letters;
  if (size && *size * frame.scale > MIN_CAP_HEIGHT_MM) return *size * frame.scale;
  if (guide) return *guide;  // no letter to check it against
  return std::unexpected(no_caps);
}

// Stitches one glyph layer and writes its files when it sews anything.
std::expected<void, std::string> import_layer(const xmlns::Document& doc, std::size_t layer, char32_t letter,
                                              double scale, double baseline, const fs::path& output,
                                              lettering::FontCache& fonts, Progress& progress) {
  design::Design d = scratch_design();
  std::vector<lettering::GlyphPiece> kept;
  auto layer_found = layer_pieces(doc, layer, scale, baseline, &progress.points_left);
  if (layer_found.over_budget) return std::unexpected(too_many_points());
  progress.left_out += layer_found.left_out;
  for (auto& piece : layer_found.pieces) {
    auto stitches = stitch::blocks_to_manual(stitch::piece_blocks(piece));
    if (stitches.empty()) continue;
    d.add(design::Stitches{std::move(stitches)}, Style::Run, 0);
    kept.push_back(std::move(piece));
  }
  if (d.objects.empty()) return {};
  const auto plan = stitched_plan(d, fonts);
  if (!plan) return std::unexpected(plan.error());
  if (!*plan) return {};
  const std::string stem = lettering::letter_stem(letter);
  if (auto done = write_letter(output, stem, **plan, kept); !done) return done;
  if (const auto y = baseline_offset(**plan)) progress.baselines[stem] = *y;
  if (const auto e = extent_of(kept)) progress.extents[letter] = *e;
  ++progress.letters;
  return {};
}

std::optional<double> times_rounded(const std::optional<double>& v, double k, double (*round)(double)) {
  if (!v) return std::nullopt;
  return round(*v * k);
}

// Letter metrics are kept as finely as letter files.
double round_thousandth(double v) { return round_to(v, 1000.0); }

// The font's own spacing in mm: each letter's advance from its origin and its
// leftmost point from there; without an advance of its own (and no default) a
// letter ends at its right edge. Kerning only between letters of the font.
void letter_metrics(const InputMeta& meta, const Progress& progress, double scale, FontJson& out) {
  if (meta.has_advances()) {
    for (const auto& [ch, e] : progress.extents) {
      const std::string stem = lettering::letter_stem(ch);
      const auto own = meta.advances.find(ch);
      const double advance =
          own != meta.advances.end() ? own->second * scale : meta.default_advance ? *meta.default_advance * scale : e.max_x;
      out.advances[stem] = round_thousandth(advance);
      out.bearings[stem] = round_thousandth(e.min_x);
    }
  }
  for (const auto& [pair, k] : meta.kerning) {
    if (!progress.extents.contains(pair.first) || !progress.extents.contains(pair.second)) continue;
    out.kerning[lettering::pair_key(pair.first, pair.second)] = round_thousandth(-k * scale);
  }
}

}  // namespace

std::optional<double> length_mm(const std::string* length) {
  if (!length) return std::nullopt;
  const std::string_view w = trim(*length);
  std::size_t cut = 0;
  while (cut < w.size()) {
    const char c = w[cut];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%') break;
    ++cut;
  }
  const auto number = read_decimal(trim(w.substr(0, cut)));
  const std::string_view unit = w.substr(cut);
  for (const auto& u : UNITS) {
    if (number && u.unit == unit) return *number * u.mm;
  }
  return std::nullopt;
}

double svg_scale(const std::string* width, double view_width) {
  const auto mm = length_mm(width);
  if (!mm || !(view_width > 0)) return MM_PER_PX;
  return *mm / view_width;
}

std::string import_license(const std::optional<std::string>& font_license, std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at <= text.size() && lines.size() < 2) {
    const auto nl = text.find('\n', at);
    const std::string_view line = trim(text.substr(at, nl == std::string_view::npos ? text.npos : nl - at));
    if (!line.empty()) lines.push_back(line);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  std::string summary;
  for (const auto& l : lines) summary += (summary.empty() ? "" : " ") + std::string(l);
  std::string out = font_license.value_or("") + ". " + summary + " " + std::string(LICENSE_NOTE);
  std::string_view rest = out;
  while (rest.starts_with(". ")) rest.remove_prefix(2);
  return std::string(rest);
}

std::expected<Imported, std::string> import_inkstitch(const fs::path& input, const fs::path& output) {
  // Letters written into the font's own folder would replace its files, or
  // follow links planted among them.
  std::error_code same_ec;
  if (fs::equivalent(input, output, same_ec))
    return std::unexpected(std::string("the output folder is the Ink/Stitch font folder itself; choose another"));
  const auto meta = read_input_meta(input);
  if (!meta) return std::unexpected(meta.error());
  const auto doc = read_glyph_file(input, meta->right_to_left);
  if (!doc) return std::unexpected(doc.error());
  const Frame frame = read_frame(doc->elements[0]);
  const auto baseline = guide_y(*doc, frame, "baseline");
  if (!baseline) return std::unexpected(std::string("the font has no baseline guide"));
  const auto measured = cap_height_of(*doc, frame, *baseline, meta->size);
  if (!measured) return std::unexpected(measured.error());
  const double cap_height = *measured;
  // Metrics of such a font would not even be finite numbers in font.json.
  if (!(cap_height <= MAX_CAP_HEIGHT_MM))
    return std::unexpected(std::string("the font's capitals stand more than 1000 mm above its baseline"));
  if (auto made = make_folder(output); !made) return std::unexpected(made.error());

  lettering::FontCache fonts;
  Progress progress;
  for (std::size_t i = 0; i < doc->elements.size(); ++i) {
    const auto letter = glyph_layer_letter(doc->elements[i]);
    if (!letter) continue;
    auto done = import_layer(*doc, i, *letter, frame.scale, *baseline, output, fonts, progress);
    if (!done) return std::unexpected(done.error());
  }
  if (progress.letters == 0) return std::unexpected(std::string("no letters could be stitched from that font"));

  // Only a regular file is copied: a link could lead to any file of the user's.
  const auto license_text =
      lettering::read_text_file(input / "LICENSE", TEXT_FILE_CAP, files::Links::Refuse).value_or("");
  FontJson out;
  out.baselines = std::move(progress.baselines);
  out.cap_height_mm = round_hundredth(cap_height);
  out.generated_by = "Velmora import-inkstitch-font";
  // A font with advances of its own is spaced by them alone: script letters join.
  out.letter_spacing_mm = meta->has_advances() ? 0.0 : round_hundredth(LETTER_SPACING_SHARE * cap_height);
  letter_metrics(*meta, progress, frame.scale, out);
  out.right_to_left = meta->right_to_left;
  out.license = import_license(meta->font_license, license_text);
  out.max_height_mm = times_rounded(meta->max_scale, cap_height, round_tenth);
  out.min_height_mm = times_rounded(meta->min_scale, cap_height, round_tenth);
  out.name = meta->name.value_or(std::string(DEFAULT_NAME));
  out.space_mm = times_rounded(meta->space, frame.scale, round_hundredth);
  if (auto written = write_font_json(output, out); !written) return std::unexpected(written.error());
  if (!license_text.empty()) {
    if (auto copied = lettering::write_file(output / "LICENSE", license_text); !copied)
      return std::unexpected(copied.error());
  }
  return Imported{out.name, progress.letters, progress.left_out};
}

}  // namespace fontgen
