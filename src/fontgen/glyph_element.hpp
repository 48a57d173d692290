#pragma once
// Ink/Stitch glyph elements to the pieces of a vector letter.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/geom.hpp"
#include "lettering/pieces.hpp"
#include "fontgen/xmlns.hpp"

namespace fontgen {

// The namespaces of the attributes and guides read from Ink/Stitch fonts.
inline constexpr std::string_view INKSTITCH_NS = "http://inkstitch.org/namespace";
inline constexpr std::string_view INKSCAPE_NS = "http://www.inkscape.org/namespaces/inkscape";
inline constexpr std::string_view SODIPODI_NS = "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd";

// A whole text as a finite decimal number (an optional sign, digits with an
// optional fraction and exponent).
std::optional<double> read_decimal(std::string_view text);

// A CSS property of the element: the last declaration of that name in its
// `style` attribute, else its presentation attribute; trimmed, "!important"
// dropped.
std::optional<std::string> style_property(const xmlns::Element& element, std::string_view name);

// Whether the element, or an ancestor below the glyph layer at `layer`, is
// hidden with display:none. The layer itself does not count: font editors hide
// every glyph layer but the one being drawn.
bool hidden_within(const xmlns::Document& doc, std::size_t index, std::size_t layer);

// The mean of the numbers in the element's Ink/Stitch attribute of this name;
// none when it is absent or holds no number.
std::optional<double> param(const xmlns::Element& element, std::string_view name);

// The two rails among three or more polylines, lower index first.
std::pair<std::size_t, std::size_t> rails_and_rungs(const std::vector<geom::Polyline>& lines);

// The subpaths of path data as polylines of two or more points, curves
// flattened at four points per user unit of control polygon.
std::vector<geom::Polyline> path_polylines(std::string_view d);

struct ElementPieces {
  std::vector<lettering::GlyphPiece> pieces;
  bool left_out = false;  // an element Velmora cannot stitch
  bool over_budget = false;  // its path data holds more points than were left
};

// Points the paths of one glyph file may flatten to, counted while they are
// read: real fonts need a few hundred thousand.
inline constexpr std::size_t GLYPH_FILE_POINTS = 4'000'000;

// The pieces of the path element at `index`, in millimetres from the baseline
// (`scale` mm per user unit, `baseline` in user units). With `points_left`, its
// points are taken from that budget, and past it nothing is made.
ElementPieces element_pieces(const xmlns::Document& doc, std::size_t index, double scale, double baseline,
                             std::size_t* points_left = nullptr);

}  // namespace fontgen
