/*
 * Turns an outline font into a folder of stitched letters plus their metadata. Each requested
 * character is laid out alone, its rings become one satin-filled area, and the stitched result is
 * written out. A shared accumulator gathers stroke widths and baselines across the letters; only
 * after the last letter are they turned into a height range and stored with the spacing values.
 * Errors pass upward as strings and stop the run, while a character without an outline or stitches
 * is merely skipped.
 */
#include "fontgen/make_font.hpp"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <map>
#include <vector>

#include "fontgen/letters.hpp"
#include "lettering/files.hpp"
#include "lettering/folder.hpp"
#include "lettering/layout_lines.hpp"
#include "polyops/polyops.hpp"
#include "production/presets.hpp"
#include "text/utf8.hpp"

namespace fontgen {
namespace {

using design::params::Params;
using design::params::Style;

// The layout every letter is digitized with.
constexpr double LETTER_SPACING = 0.6;
constexpr double LINE_SPACING = 1.5;
// Letters are spaced by this share of the capital height.
constexpr double LETTER_SPACING_SHARE = 0.12;
// The thinnest quarter of strokes should sew at least this wide, the thickest
// quarter at most this wide (mm): narrower satins vanish, wider ones snag.
constexpr double THINNEST_STROKE_MM = 0.8;
constexpr double THICKEST_STROKE_MM = 8.0;

// Unicode White_Space.
constexpr std::array<char32_t, 25> WHITE_SPACE{
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(char32_t c) { return std::ranges::find(WHITE_SPACE, c) != WHITE_SPACE.end(); }

// Letters and digits of every script, from the C library's Unicode tables.
bool is_alphanumeric(char32_t c) {
  // Created once, on the first call, and kept for the life of the process. Passing it explicitly
  // keeps the answer independent of the locale the program runs in.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // Where the C library lacks that locale only ASCII counts, so an accented letter then adds no
  // stroke width.
  if (!utf8) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

design::Lettering lettering_of(std::u32string_view text, const std::string& font, double height,
                               double letter_spacing) {
  design::Lettering l;
  for (char32_t c : text) text::utf8::append(l.text, c);
  l.origin = {0.0, 0.0};
  l.height = height;
  l.letter_spacing = letter_spacing;
  l.line_spacing = LINE_SPACING;
  l.rotation = 0.0;
  l.font = font;
  l.align = design::Align::Left;
  l.baseline = design::BaselineStraight{};
  l.kerning = false;
  return l;
}

std::expected<Params, std::string> letter_params() {
  for (const auto& s : production::builtin_styles()) {
    // The first match in preset order wins; the preset is copied, so setting the angle leaves the
    // built-in untouched.
    if (s.style == Style::SatinFill && s.name.starts_with("Lettering")) {
      Params p = s.params;
      p.angle = 0.0;
      return p;
    }
  }
  return std::unexpected(std::string("lettering style missing"));
}

// Twice the area over the perimeter: the width of a stroke of that outline.
double stroke_width(const geom::RingSet& rings) {
  double perimeter = 0.0;
  for (const auto& r : rings) {
    if (r.size() < 2) continue;
    for (std::size_t i = 0; i < r.size(); ++i) perimeter += r[i].dist(r[(i + 1) % r.size()]);
  }
  // A 10 by 1 bar gives 20 / 22, about 0.91: the short ends pull the result a little under the
  // true width, less so for longer strokes. Without any edge length the answer is 0, which
  // height_range treats as unusable.
  return perimeter > 0.0 ? 2.0 * polyops::area(rings) / perimeter : 0.0;
}

design::Design letter_design(const geom::RingSet& rings, const Params& params) {
  design::Design d;
  d.sewing.ties = false;
  d.sewing.return_to_start = false;
  design::Area area;
  for (const auto& r : rings) {
    design::geometry::Nodes nodes;
    nodes.reserve(r.size());
    for (const auto& p : r) nodes.push_back(design::geometry::Node::corner(p));
    area.rings.push_back(std::move(nodes));
  }
  d.add_with(std::move(area), Style::SatinFill, params, 0);
  return d;
}

// Heights at which the thinnest and the thickest quarter of strokes reach
// their limits; none without a usable width.
struct HeightRange {
  std::optional<double> min;
  std::optional<double> max;
};

// Stroke width grows in step with height, so each limit is scaled from the height measured. Widths
// 0.5, 1, 2 and 4 at height 10 pick 1 and 4, giving a minimum of 8 and a maximum of 20.
HeightRange height_range(std::vector<double> widths, double height) {
  // strong_order ranks even NaN, where a plain less-than would break the ordering that sort
  // requires.
  std::ranges::sort(widths, [](double a, double b) { return std::strong_order(a, b) < 0; });
  HeightRange out;
  if (widths.empty()) return out;
  const double lower = widths[widths.size() / 4], upper = widths[3 * widths.size() / 4];
  if (lower > 0.0) out.min = round_tenth(THINNEST_STROKE_MM * height / lower);
  if (upper > 0.0) out.max = round_tenth(THICKEST_STROKE_MM * height / upper);
  return out;
}

// An outline font named from outside must be readable: otherwise layout would
// quietly make the letters from the built-in font.
std::expected<void, std::string> check_font(const std::string& font) {
  if (font == lettering::BUILTIN_SANS) return {};
  // Read only to prove that it can be; the bytes are dropped and layout is given the name again.
  const auto bytes = lettering::read_regular_file(font, lettering::MAX_FONT_BYTES);
  if (!bytes) return std::unexpected(font + ": " + bytes.error());
  return {};
}

// Running totals of one make_stitch_font call. A width is added before stitching and a baseline
// only where one can be found, so the sizes of the containers need not equal count.
struct Made {
  std::size_t count = 0;
  std::vector<double> widths;
  std::map<std::string, double> baselines;
};

// Lays out, stitches and writes one character; nothing when it does not stitch.
std::expected<void, std::string> make_letter(char32_t ch, const std::string& font, double height,
                                             const Params& params, const std::filesystem::path& output,
                                             lettering::FontCache& fonts, Made& made) {
  const char32_t text[] = {ch};
  const auto glyphs = fonts.layout_text(lettering_of({text, 1}, font, height, LETTER_SPACING));
  if (glyphs.empty() || glyphs.front().rings.empty()) return {};
  const geom::RingSet& rings = glyphs.front().rings;
  // Punctuation is left out: a dot or a dash would distort the quartiles behind the height range.
  if (is_alphanumeric(ch)) made.widths.push_back(stroke_width(rings));
  design::Design d = letter_design(rings, params);
  const auto plan = stitched_plan(d, fonts);
  if (!plan) return std::unexpected(plan.error());
  // Two layers: the outer one carries an error, the inner one is empty when nothing was stitched,
  // which is no failure.
  if (!*plan) return {};
  const std::string stem = lettering::letter_stem(ch);
  const lettering::GlyphPiece piece{lettering::Fill{rings}, Style::SatinFill, params};
  if (auto done = write_letter(output, stem, **plan, {piece}); !done) return done;
  if (const auto y = baseline_offset(**plan)) made.baselines[stem] = *y;
  ++made.count;
  return {};
}

}  // namespace

std::optional<double> space_width(lettering::FontCache& fonts, const std::string& font, double height,
                                  std::string_view text) {
  const auto glyphs = fonts.layout_text(lettering_of(lettering::decode_text(text), font, height, 0.0));
  if (glyphs.size() < 2) return std::nullopt;
  return glyphs[1].at.x;
}

std::string path_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || last == "/") return {};
  return std::string(last);
}

std::string path_stem(std::string_view path) {
  const std::string name = path_name(path);
  const auto dot = name.rfind('.');
  // b.tar.gz becomes b.tar, and .hidden keeps its whole name.
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::expected<std::size_t, std::string> make_stitch_font(const FontRequest& request,
                                                         const std::filesystem::path& output) {
  const std::string font = text::utf8::lossy(request.font);
  if (auto readable = check_font(request.font); !readable) return std::unexpected(readable.error());
  const auto params = letter_params();
  if (!params) return std::unexpected(params.error());
  // Made only after the font and the style have passed their checks, so those failures create no
  // folder.
  if (auto made = make_folder(output); !made) return std::unexpected(made.error());

  lettering::FontCache fonts;
  Made made;
  for (char32_t ch : lettering::decode_text(request.chars)) {
    if (is_white_space(ch)) continue;
    if (auto done = make_letter(ch, font, request.height, *params, output, fonts, made); !done)
      return std::unexpected(done.error());
  }
  // Also covers a request of white space alone; no metadata is written then.
  if (made.count == 0) return std::unexpected(font + " has none of the requested letters");

  const auto range = height_range(std::move(made.widths), request.height);
  // The width of a space is how much further right the second H lands with one in between: 10.5
  // against 7 gives 3.5.
  const auto spaced = space_width(fonts, font, request.height, "H H");
  const auto tight = space_width(fonts, font, request.height, "HH");
  FontJson meta;
  meta.baselines = std::move(made.baselines);
  meta.cap_height_mm = request.height;
  meta.generated_by = "Velmora make-font from " + text::utf8::lossy(path_name(request.font));
  meta.letter_spacing_mm = round_hundredth(LETTER_SPACING_SHARE * request.height);
  meta.license = request.license;
  meta.max_height_mm = range.max;
  meta.min_height_mm = range.min;
  meta.name = request.name;
  // With fewer than two glyphs laid out, or no positive gap, the field stays unset.
  if (spaced && tight && *spaced - *tight > 0.0) meta.space_mm = round_hundredth(*spaced - *tight);
  if (auto written = write_font_json(output, meta); !written) return std::unexpected(written.error());
  return made.count;
}

}  // namespace fontgen
