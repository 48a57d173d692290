// Round satin dots for regions too small for anything else, and lettering
// objects for the words kept out of the artwork.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "autodigitize/mod/regions.hpp"
#include "production/presets.hpp"
#include "text/case.hpp"
#include "text/utf8.hpp"

namespace autodigitize {

namespace {

using design::geometry::Node;
using design::geometry::NodeKind;
using geom::Pt;

// A dot's rails: five nodes from the top to the bottom of the circle, 45° apart.
constexpr std::size_t DOT_NODES = 5;
constexpr double DOT_STEP_TURNS = 0.25;
constexpr double DOT_FIRST_TURNS = -0.5;
constexpr double DOT_SPACING = 0.35;    // mm: a dense, round dot
constexpr double DOT_PULL_COMP = 0.1;   // mm
constexpr const char* DOT_NAME = "Dot";

// Letter heights against the word box: capitals fill it, lower case leaves
// room for ascenders; descenders hang below the baseline.
constexpr double CAP_RATIO_LOWER = 0.68;
constexpr double CAP_RATIO_UPPER = 0.92;
constexpr double DESCENDER_RATIO = 0.22;
constexpr double NO_DESCENDER_RATIO = 0.04;
constexpr std::u32string_view DESCENDERS = U"gjpqy";
// The smallest letter height sewn, mm.
constexpr double MIN_HEIGHT_MM = 2.0;
// Starting letter spacing, mm, and its clamp in letter heights.
constexpr double START_SPACING_MM = 0.6;
constexpr double SPACING_MIN_PER_H = -0.5;
constexpr double SPACING_MAX_PER_H = 2.0;
constexpr double LINE_SPACING = 1.5;
// Shorter edges give no direction.
constexpr double MIN_EDGE_MM = 1e-12;
constexpr double DEG_PER_RAD = 57.29577951308232;
// Letters below this height take the small-text style, mm.
constexpr double SMALL_TEXT_BELOW_MM = 8.0;
constexpr std::string_view SMALL_TEXT_STYLE = "Small text";
constexpr std::string_view LETTERING_STYLE = "Lettering satin";
constexpr std::string_view LETTERING_NAME = "Lettering: ";

bool has_lower_case(const std::u32string& text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return (c >= U'a' && c <= U'z') || text::is_lowercase(c); });
}

bool has_descender(const std::u32string& text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return DESCENDERS.find(c) != std::u32string_view::npos; });
}

// Spacing gaps between the letters that show: at least one.
double gaps_of(const std::u32string& text) {
  const auto shown = std::count_if(text.begin(), text.end(), [](char32_t c) { return !text::is_white_space(c); });
  return static_cast<double>(std::max<std::ptrdiff_t>(shown - 1, 1));
}

// Width of the lettering laid out without rotation, 0 when nothing lays out.
double laid_width(design::Lettering l, lettering::FontCache& fonts) {
  l.rotation = 0.0;
  double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
  for (const auto& glyph : fonts.layout_text(l))
    for (const auto& ring : glyph.rings)
      for (const Pt& p : ring) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
  return hi - lo > 0.0 ? hi - lo : 0.0;
}

// The parameters of the first built-in style whose name starts with the prefix.
design::params::Params style_params(std::string_view prefix) {
  for (const auto& s : production::builtin_styles())
    if (s.name.starts_with(prefix)) return s.params;
  return design::params::Params::for_style(design::params::Style::SatinFill);
}

}  // namespace

design::EmbObject satin_dot(design::Design& design, std::size_t colour, Pt centre, double radius) {
  design::Column col;
  for (std::size_t k = 0; k < DOT_NODES; ++k) {
    const double theta = (static_cast<double>(k) * DOT_STEP_TURNS + DOT_FIRST_TURNS) * std::numbers::pi;
    const double c = radius * std::cos(theta), s = radius * std::sin(theta);
    col.left.push_back(Node{{centre.x - c, centre.y + s}, NodeKind::Smooth, std::nullopt, std::nullopt});
    col.right.push_back(Node{{centre.x + c, centre.y + s}, NodeKind::Smooth, std::nullopt, std::nullopt});
  }
  design::EmbObject dot = new_object(design, design::Shape(std::move(col)), design::params::Style::Satin, colour);
  dot.params.spacing = DOT_SPACING;
  dot.params.pull_comp = DOT_PULL_COMP;
  dot.params.underlay.clear();
  dot.name = DOT_NAME;
  return dot;
}

design::EmbObject lettering_for(design::Design& design, lettering::FontCache& fonts,
                                const std::pair<Rebuild, design::Thread>& word) {
  const auto& [rebuild, thread] = word;
  const std::size_t colour = thread_index(design, thread);
  const auto& c = rebuild.corners;
  const double hl = c[0].dist(c[3]), hr = c[1].dist(c[2]);
  const double wt = c[0].dist(c[1]), wb = c[3].dist(c[2]);
  const double mean_h = (hl + hr) / 2.0;
  const double slant = std::atan2(c[2].y - c[3].y, c[2].x - c[3].x);
  const std::u32string chars = text::utf8::decode(rebuild.text);
  const double cap = has_lower_case(chars) ? CAP_RATIO_LOWER : CAP_RATIO_UPPER;
  const double descender = has_descender(chars) ? DESCENDER_RATIO : NO_DESCENDER_RATIO;
  const double h = mean_h * cap;
  const Pt right_edge = c[2] - c[1];
  const Pt down = right_edge.len() < MIN_EDGE_MM ? Pt{} : right_edge / right_edge.len();

  design::Lettering l;
  l.text = rebuild.text;
  l.font = std::nullopt;
  l.baseline = design::BaselineStraight{};
  l.origin = c[3] + (c[2] - c[3]) / 2.0 - down * (mean_h * descender);
  l.height = std::max(h, MIN_HEIGHT_MM);
  l.letter_spacing = START_SPACING_MM;
  l.line_spacing = LINE_SPACING;
  l.rotation = slant * DEG_PER_RAD;
  l.kerning = true;
  l.align = design::Align::Center;
  // A word box without height has no width to fit either: it keeps the starting spacing.
  if (const double laid = h > 0.0 ? laid_width(l, fonts) : 0.0; laid > 0.0) {
    const double fitted = ((wt + wb) / 2.0 - laid) / gaps_of(chars) + START_SPACING_MM;
    l.letter_spacing = std::clamp(fitted, SPACING_MIN_PER_H * h, SPACING_MAX_PER_H * h);
  }

  const auto params = style_params(h < SMALL_TEXT_BELOW_MM ? SMALL_TEXT_STYLE : LETTERING_STYLE);
  const std::uint64_t id = design.add_with(design::Shape(design::Text{std::move(l)}),
                                           design::params::Style::SatinFill, params, colour);
  const auto it = std::find_if(design.objects.begin(), design.objects.end(),
                               [id](const design::EmbObject& o) { return o.id == id; });
  design::EmbObject made = std::move(*it);
  design.objects.erase(it);
  made.name = std::string(LETTERING_NAME) + rebuild.text;
  return made;
}

}  // namespace autodigitize
