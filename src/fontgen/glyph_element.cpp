/*
 * Turns one SVG path element with Ink/Stitch attributes into satin or running-stitch pieces in
 * millimetres. Path data is flattened into polylines, which are moved by the transforms of the
 * element and its ancestors and then scaled relative to the baseline. An element switched to satin
 * gives one piece from its two rails and the remaining lines as rungs; otherwise a stroked element
 * gives one run per line, and anything else is marked as left out. Settings come from the
 * element's attributes, with defaults where no number can be read. Two budgets bound the work:
 * points made across calls, and segment pairs compared within one rail search.
 */
#include "fontgen/glyph_element.hpp"

#include <algorithm>
#include <cassert>
#include <tuple>
#include <variant>
#include <charconv>
#include <cmath>
#include <string>

#include "fontgen/svg_path.hpp"

namespace fontgen {
namespace {

using design::params::Params;
using design::params::Style;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;
using geom::Polyline;
using geom::Pt;

// ---- Path data to polylines ----

// Curves get this many points per user unit of control polygon, within the bounds.
constexpr double CURVE_POINTS_PER_UNIT = 4.0;
constexpr double CURVE_MIN_POINTS = 2.0;
constexpr double CURVE_MAX_POINTS = 64.0;
// A closing point nearer than this to the first point is already there.
constexpr double CLOSE_TOLERANCE = 1e-9;

// A control polygon 3.1 units long gives ceil(12.4) = 13 points; one of 0.2 is raised to 2 and one
// of 20 is cut from 80 to 64.
int curve_points(double control_length) {
  return static_cast<int>(
      std::clamp(std::ceil(CURVE_POINTS_PER_UNIT * control_length), CURVE_MIN_POINTS, CURVE_MAX_POINTS));
}

// Visitor over path segments. `current` is the open subpath, `done` the finished ones, and `at`
// the pen position from which the next curve starts. Call finish after the last segment, or an
// open subpath is lost.
struct PolylineBuilder {
  std::vector<Polyline> done;
  Polyline current;
  Pt at;

  void finish() {
    // A lone move makes no line and is dropped. The clear below also brings the moved-from vector
    // back to a known empty state.
    if (current.size() >= 2) done.push_back(std::move(current));
    current.clear();
  }
  void operator()(const svg::MoveTo& s) {
    finish();
    current.push_back(s.p);
    at = s.p;
  }
  void operator()(const svg::LineTo& s) {
    current.push_back(s.p);
    at = s.p;
  }
  void operator()(const svg::CubicTo& s) {
    const int n = curve_points(at.dist(s.c1) + s.c1.dist(s.c2) + s.c2.dist(s.p));
    // Starts at 1 because the curve's start is the pen position, already reached by the segment
    // before; i = n gives t = 1, the end point.
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1.0 - t;
      current.push_back(u * u * u * at + 3 * u * u * t * s.c1 + 3 * u * t * t * s.c2 + t * t * t * s.p);
    }
    at = s.p;
  }
  void operator()(const svg::QuadTo& s) {
    const int n = curve_points(at.dist(s.c) + s.c.dist(s.p));
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1.0 - t;
      current.push_back(u * u * at + 2 * t * u * s.c + t * t * s.p);
    }
    at = s.p;
  }
  void operator()(const svg::ClosePath&) {
    if (current.empty()) return;
    // Copied, not referenced: push_back may reallocate the line and finish empties it, while the
    // pen still has to return to this point.
    const Pt first = current.front();
    if (current.back().dist(first) > CLOSE_TOLERANCE) current.push_back(first);
    finish();
    at = first;
  }
  // Adds nothing, so the points made before a malformed segment are kept.
  void operator()(const svg::Malformed&) {}
};

// ---- Attributes ----

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  // Texts of different length compare unequal. Only A to Z are folded, whatever the locale.
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Only "true", in any letter case, switches a setting on; an absent attribute or another value
// such as "1" leaves it off.
bool switched_on(const xmlns::Element& el, std::string_view name) {
  const std::string* v = el.attribute(INKSTITCH_NS, name);
  return v && equals_ascii_nocase(*v, "true");
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// ---- Settings of the two stitch kinds ----

// Ink/Stitch defaults where an attribute is absent.
constexpr double SATIN_SPACING = 0.4;
constexpr double MIN_STITCH = 0.3;
constexpr double CENTER_WALK_LENGTH = 1.5;
constexpr double CONTOUR_INSET = 0.4;
constexpr double CONTOUR_LENGTH = 1.5;
constexpr double ZIGZAG_INSET = 0.5;
constexpr double ZIGZAG_SPACING = 3.0;
constexpr double RUN_LENGTH = 2.5;
// Spacing of the walking underlays and stitch length of the zigzag underlay.
constexpr double WALK_SPACING = 2.0;
constexpr double ZIGZAG_UNDERLAY_LENGTH = 2.5;
constexpr double MAX_REPEATS = 9.0;

// Satin settings from the attributes. The style's own underlay is cleared first, so the layers are
// exactly those switched on, in the order centre walk, contour, zigzag.
Params satin_params(const xmlns::Element& el) {
  Params p = Params::for_style(Style::Satin);
  p.spacing = param(el, "zigzag_spacing_mm").value_or(SATIN_SPACING);
  p.pull_comp = param(el, "pull_compensation_mm").value_or(0.0);
  p.pull_pct = param(el, "pull_compensation_percent").value_or(0.0);
  p.min_len = param(el, "min_stitch_length_mm").value_or(MIN_STITCH);
  p.underlay.clear();
  if (switched_on(el, "center_walk_underlay")) {
    p.underlay.push_back(UnderlayLayer{UnderlayKind::Center, 0.0, WALK_SPACING, 0.0,
                                       param(el, "center_walk_underlay_stitch_length_mm").value_or(CENTER_WALK_LENGTH)});
  }
  if (switched_on(el, "contour_underlay")) {
    p.underlay.push_back(UnderlayLayer{UnderlayKind::Edge, param(el, "contour_underlay_inset_mm").value_or(CONTOUR_INSET),
                                       WALK_SPACING, 0.0,
                                       param(el, "contour_underlay_stitch_length_mm").value_or(CONTOUR_LENGTH)});
  }
  if (switched_on(el, "zigzag_underlay")) {
    p.underlay.push_back(UnderlayLayer{UnderlayKind::Zigzag, param(el, "zigzag_underlay_inset_mm").value_or(ZIGZAG_INSET),
                                       param(el, "zigzag_underlay_spacing_mm").value_or(ZIGZAG_SPACING), 0.0,
                                       ZIGZAG_UNDERLAY_LENGTH});
  }
  p.validate();
  return p;
}

Params run_params(const xmlns::Element& el) {
  Params p = Params::for_style(Style::Run);
  p.stitch_len = param(el, "running_stitch_length_mm").value_or(RUN_LENGTH);
  // Clamped before the cast, because converting a double outside the range of uint8_t is
  // undefined. 2.6 becomes 3, 0 becomes 1 and 20 becomes 9.
  const double repeats = std::clamp(std::round(param(el, "repeats").value_or(1.0)), 1.0, MAX_REPEATS);
  p.repeats = static_cast<std::uint8_t>(repeats);
  p.min_len = param(el, "min_stitch_length_mm").value_or(MIN_STITCH);
  return p;
}

// ---- Rails and rungs ----

double orient(Pt p, Pt q, Pt r) { return (q - p).cross(r - p); }

// Segments cross when the ends of each lie on opposite sides of the other. A zero product counts,
// so a rung that ends exactly on a rail crosses it.
bool segments_cross(Pt a, Pt b, Pt c, Pt d) {
  const double o1 = orient(c, d, a), o2 = orient(c, d, b), o3 = orient(a, b, c), o4 = orient(a, b, d);
  // With all four at zero the segments lie on one line, where the products below would report a
  // crossing even for segments far apart.
  if (o1 == 0 && o2 == 0 && o3 == 0 && o4 == 0) return false;
  return o1 * o2 <= 0 && o3 * o4 <= 0;
}

bool boxes_meet(const geom::BBox& a, const geom::BBox& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// Segment pairs compared while telling rails from rungs. Real satin columns
// need a few thousand; past it the rule for unclear columns (the two longest
// lines are the rails) decides.
constexpr std::size_t RAIL_SEARCH_BUDGET = 2'000'000;

// Whether the polylines cross; none once the budget is spent.
std::optional<bool> polylines_cross(const Polyline& p, const Polyline& q, std::size_t& budget) {
  // Lines whose boxes are apart are settled here without spending budget, and the size check comes
  // first so that both have a segment.
  if (p.size() < 2 || q.size() < 2 || !boxes_meet(geom::BBox::of(p), geom::BBox::of(q))) return false;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    const auto seg = geom::BBox::spanning(p[i], p[i + 1]);
    for (std::size_t j = 0; j + 1 < q.size(); ++j) {
      // The budget is shared by all pairs of one search, so "unknown" must stay distinct from "no
      // crossing": the caller then drops its counts altogether.
      if (budget == 0) return std::nullopt;
      --budget;
      if (boxes_meet(seg, geom::BBox::spanning(q[j], q[j + 1])) && segments_cross(p[i], p[i + 1], q[j], q[j + 1]))
        return true;
    }
  }
  return false;
}

double open_length(const Polyline& p) {
  double total = 0.0;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) total += p[i].dist(p[i + 1]);
  return total;
}

// ---- Mapping ----

// The element's own transform, then each ancestor's, innermost first.
svg::Affine placement(const xmlns::Document& doc, std::size_t index) {
  // Starts as the identity and walks up through the parents. Each parsed transform is composed on
  // the outside of the result so far, so a point meets the innermost first. An absent or
  // unreadable transform is skipped, but the walk goes on.
  svg::Affine m;
  for (std::optional<std::size_t> at = index; at; at = doc.elements[*at].parent) {
    const std::string* t = doc.elements[*at].attribute("", "transform");
    if (!t) continue;
    if (const auto parsed = svg::parse_transform(*t)) m = svg::compose(*parsed, m);
  }
  return m;
}

// Values other than "both", "first" and "second" leave the rails as drawn.
void reverse_rails(std::string_view which, Polyline& first, Polyline& second) {
  if (which == "both" || which == "first") std::ranges::reverse(first);
  if (which == "both" || which == "second") std::ranges::reverse(second);
}

// Needs at least two lines. Exactly two are the rails as they stand; with more, the rails are
// searched for and the others become rungs in their drawn order.
lettering::GlyphPiece satin_piece(const xmlns::Element& el, std::vector<Polyline> lines) {
  std::size_t r1 = 0, r2 = 1;
  if (lines.size() > 2) std::tie(r1, r2) = rails_and_rungs(lines);
  lettering::Satin s;
  // The rails are copied, and the loop below skips their indexes, so only rungs are moved out of
  // `lines`.
  s.left = lines[r1];
  s.right = lines[r2];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != r1 && i != r2) s.rungs.push_back(std::move(lines[i]));
  }
  if (const std::string* rev = el.attribute(INKSTITCH_NS, "reverse_rails")) reverse_rails(*rev, s.left, s.right);
  return {s, Style::Satin, satin_params(el)};
}

std::string_view trim_space(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// An absent, empty or "none" stroke means not stroked. A stroke in the style attribute takes
// precedence over the plain attribute.
bool is_stroked(const xmlns::Element& el) {
  const auto stroke = style_property(el, "stroke");
  return stroke && !stroke->empty() && !equals_ascii_nocase(*stroke, "none");
}

}  // namespace

// Splits the style at semicolons and each declaration at its first colon; a part without a colon
// is skipped. For "stroke: Red !important; fill:none" and the name "stroke" the result is "Red",
// with its letter case kept.
std::optional<std::string> style_property(const xmlns::Element& element, std::string_view name) {
  std::optional<std::string> found;
  if (const std::string* style = element.attribute("", "style")) {
    std::string_view rest = *style;
    while (!rest.empty()) {
      const auto semi = rest.find(';');
      const std::string_view decl = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      const auto colon = decl.find(':');
      if (colon == std::string_view::npos || !equals_ascii_nocase(trim_space(decl.substr(0, colon)), name)) continue;
      std::string_view value = trim_space(decl.substr(colon + 1));
      constexpr std::string_view IMPORTANT = "!important";
      if (value.size() >= IMPORTANT.size() &&
          equals_ascii_nocase(value.substr(value.size() - IMPORTANT.size()), IMPORTANT))
        value = trim_space(value.substr(0, value.size() - IMPORTANT.size()));
      found = std::string(value);  // a later declaration wins
    }
  }
  // Tests whether a declaration was found, not whether it has text: an empty value in the style
  // still hides the attribute.
  if (found) return found;
  if (const std::string* attr = element.attribute("", name)) return std::string(trim_space(*attr));
  return std::nullopt;
}

bool hidden_within(const xmlns::Document& doc, std::size_t index, std::size_t layer) {
  // Each ancestor has to be asked, since display:none on a group hides its children without
  // appearing on them. The walk stops before the layer, or at the root if the layer is not above
  // the element.
  for (std::optional<std::size_t> at = index; at && *at != layer; at = doc.elements[*at].parent) {
    const auto display = style_property(doc.elements[*at], "display");
    if (display && equals_ascii_nocase(*display, "none")) return true;
  }
  return false;
}

std::optional<double> read_decimal(std::string_view s) {
  // from_chars does not accept a leading plus sign, so it is taken off here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Keeps out words such as "inf" and "nan", which from_chars would read as numbers.
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.' || s.front() == '-')) return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The number must reach the end of the text, so "3mm" fails, as does "1e999", which is out of
  // range. The finite check catches "-inf", which passes the test of the first character.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Splits at white space and averages the parts that are numbers: "0.4 0.6" gives 0.5 and "0.4 x"
// gives 0.4.
std::optional<double> param(const xmlns::Element& element, std::string_view name) {
  const std::string* v = element.attribute(INKSTITCH_NS, name);
  if (!v) return std::nullopt;
  double sum = 0.0;
  std::size_t count = 0;
  const std::string_view s = *v;
  for (std::size_t i = 0; i < s.size();) {
    while (i < s.size() && is_space(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !is_space(s[j])) ++j;
    if (j > i) {
      if (const auto n = read_decimal(s.substr(i, j - i))) {
        sum += *n;
        ++count;
      }
    }
    i = j;
  }
  // Returning none here avoids a division by zero and lets the caller's default apply.
  if (count == 0) return std::nullopt;
  return sum / static_cast<double>(count);
}

// Counts for each line how many others it crosses. A rung crosses the two rails, so lines with a
// count other than 2 are taken as rails if there are exactly two of them. With three rungs each
// rail counts 3 and is found; with two rungs all four lines count 2, and the lengths decide.
std::pair<std::size_t, std::size_t> rails_and_rungs(const std::vector<Polyline>& lines) {
  const std::size_t n = lines.size();
  assert(n >= 3);
  std::vector<std::size_t> crossings(n, 0);
  std::size_t budget = RAIL_SEARCH_BUDGET;
  bool counted = true;
  for (std::size_t i = 0; i < n && counted; ++i) {
    for (std::size_t j = i + 1; j < n && counted; ++j) {
      const auto cross = polylines_cross(lines[i], lines[j], budget);
      if (!cross) counted = false;
      else if (*cross) ++crossings[i], ++crossings[j];
    }
  }
  std::vector<std::size_t> rails;
  // When the budget ran out the counts are incomplete, so this loop is skipped and the empty list
  // leads to the choice by length.
  for (std::size_t i = 0; i < n && counted; ++i) {
    if (crossings[i] != 2) rails.push_back(i);
  }
  if (rails.size() == 2) return {rails[0], rails[1]};
  std::vector<double> length(n);
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) length[i] = open_length(lines[i]), order[i] = i;
  // Longest first; the stable sort leaves lines of equal length in index order, so the choice is
  // repeatable.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return length[a] > length[b]; });
  return {std::min(order[0], order[1]), std::max(order[0], order[1])};
}

std::vector<Polyline> path_polylines(std::string_view d) {
  PolylineBuilder b;
  for (const auto& seg : svg::parse_path_data(d)) std::visit(b, seg);
  // Path data need not end with a close, so the last open subpath is finished here.
  b.finish();
  return std::move(b.done);
}

namespace {

std::size_t point_count(const PolylineBuilder& b) {
  std::size_t n = b.current.size();
  for (const auto& l : b.done) n += l.size();
  return n;
}

// The polylines of path data within `points_left` points, counted as they are
// made (every segment makes at least one); none past that.
std::optional<std::vector<Polyline>> bounded_polylines(std::string_view d, std::size_t& points_left) {
  PolylineBuilder b;
  std::size_t made = 0;
  for (const auto& seg : svg::parse_path_data(d, points_left + 1)) {
    // The size before the segment shows what it added: from 5 points to 9 adds 4, while a move
    // that finishes 5 points and leaves 1 adds 1.
    const std::size_t before = b.current.size();
    std::visit(b, seg);
    // A move or close finishes the current line; count only what was added.
    made += b.current.size() >= before ? b.current.size() - before : b.current.size();
    if (made > points_left) return std::nullopt;
  }
  b.finish();
  // Closing points are missing from `made` but counted here, so the count can exceed the budget.
  // With 4 left, a move, three lines and a close make 5 points; the minimum leaves 0 instead of
  // wrapping round.
  points_left -= std::min(points_left, point_count(b));
  return std::move(b.done);
}

}  // namespace

ElementPieces element_pieces(const xmlns::Document& doc, std::size_t index, double scale, double baseline,
                             std::size_t* points_left) {
  const xmlns::Element& el = doc.elements[index];
  const std::string* d = el.attribute("", "d");
  std::vector<Polyline> lines;
  if (d && points_left) {
    auto bounded = bounded_polylines(*d, *points_left);
    // Only over_budget is set. The caller's budget is not reduced in this case, as
    // bounded_polylines returns before subtracting.
    if (!bounded) return {{}, false, true};
    lines = std::move(*bounded);
  } else if (d) {
    lines = path_polylines(*d);
  }
  // Flattening came first, in the path's own units, so the number of points per curve does not
  // depend on transforms or scale.
  const svg::Affine m = placement(doc, index);
  for (auto& line : lines) {
    for (Pt& p : line) {
      const Pt q = m.apply(p);
      // Only y is shifted, and before scaling, since the baseline is in user units: with a
      // baseline of 100 and a scale of 0.25, y = 80 becomes -5 mm.
      p = {q.x * scale, (q.y - baseline) * scale};
    }
  }
  ElementPieces out;
  // Satin is tested before the stroke, so a stroked path marked as a satin column does not also
  // become runs.
  if (switched_on(el, "satin_column")) {
    if (lines.size() >= 2) out.pieces.push_back(satin_piece(el, std::move(lines)));
  } else if (is_stroked(el)) {
    // The settings belong to the element, so they are read once and shared by the runs of its
    // subpaths.
    const Params p = run_params(el);
    for (auto& line : lines) out.pieces.push_back({lettering::Run{std::move(line)}, Style::Run, p});
  } else {
    out.left_out = true;
  }
  return out;
}

}  // namespace fontgen
