// The SVG reader: from XML elements to groups and paths with absolute
// transforms and resolved styles.
#include "formats/svg_tree.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "formats/svg_style.hpp"
#include "text/utf8.hpp"
#include "xml/xml.hpp"

namespace formats::svg {

namespace {

using geom::Pt;

constexpr std::string_view SVG_NS = "http://www.w3.org/2000/svg";

// Documents larger than this are refused before parsing.
constexpr std::size_t MAX_BYTES = std::size_t{64} << 20;
// Limits on what <use> may multiply a small document into: elements made and
// path segments kept.
constexpr std::size_t MAX_ELEMENTS = 200'000;
constexpr std::size_t MAX_SEGMENTS = 2'000'000;
// <use> of <use> … deeper than this is left out.
constexpr int MAX_USE_DEPTH = 16;
// Style-sheet work: every rule tried on an element, every step of its
// selector tried on an ancestor and every declaration it applies counts one. Real drawings need a small fraction of this; a sheet of
// tens of thousands of universal rules would otherwise run for minutes.
constexpr std::size_t MAX_STYLE_WORK = 10'000'000;
// The viewport of a document that gives neither width, height nor viewBox.
constexpr double DEFAULT_VIEWPORT = 100.0;
// A quarter of a circle as one cubic: handle length over the radius.
constexpr double KAPPA = 0.5522847498307936;

// The style properties the reader resolves; other properties are ignored.
constexpr std::array<std::string_view, 11> PROPERTIES{
    "fill",  "fill-rule", "stroke",       "stroke-width",   "visibility", "display",
    "color", "opacity",   "fill-opacity", "stroke-opacity", "clip-path"};

// Inherited state while walking the tree.
struct Style {
  Paint fill{Paint::Kind::Color, {0, 0, 0}};
  FillRule fill_rule = FillRule::NonZero;
  Paint stroke;
  double stroke_width = 1.0;
  bool visible = true;
  design::Rgb color{0, 0, 0};
  // The product of the element's and its ancestors' opacity; the paints' own
  // opacities, which inherit.
  double opacity = 1.0;
  double fill_opacity = 1.0;
  double stroke_opacity = 1.0;
  // Where the clip paths of the element and its ancestors let drawing through,
  // as a box in document user units; none when nothing clips.
  std::optional<geom::BBox> clip;
};

// An opacity value: a number or a percentage, limited to 0 … 1.
std::optional<double> parse_opacity(std::string_view text) {
  text = trim(text);
  const bool percent = text.ends_with('%');
  if (percent) text.remove_suffix(1);
  const auto v = parse_length(text, 0.0);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::clamp(percent ? *v / 100.0 : *v, 0.0, 1.0);
}

// The id a url(#id) reference names, or empty.
std::string_view url_id(std::string_view text) {
  text = trim(text);
  if (!text.starts_with("url(") || !text.ends_with(')')) return {};
  text = trim(text.substr(4, text.size() - 5));
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  return text.starts_with('#') ? text.substr(1) : std::string_view{};
}

// The bounds of a segment list's points (controls included, so the curves lie
// inside) through a transform.
geom::BBox segments_box(const std::vector<Segment>& segs, const Affine& m) {
  geom::BBox b;
  for (const Segment& s : segs) {
    const std::size_t n = s.kind == SegmentKind::Close     ? 0
                          : s.kind == SegmentKind::QuadTo  ? 2
                          : s.kind == SegmentKind::CubicTo ? 3
                                                           : 1;
    for (std::size_t i = 0; i < n; ++i) b.extend(m.apply(s.pts[i]));
  }
  return b;
}

geom::BBox group_box(const Group& g) {
  geom::BBox b;
  for (const Node& n : g.children) {
    if (const auto* p = std::get_if<Path>(&n.v)) b.extend(segments_box(p->segments, p->transform));
    if (const auto* c = std::get_if<Group>(&n.v)) b.extend(group_box(*c));
  }
  return b;
}

// The overlap of two boxes; empty when they do not meet.
geom::BBox overlap(const geom::BBox& a, const geom::BBox& b) {
  geom::BBox o{std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
               std::min(a.max_y, b.max_y)};
  return o.min_x <= o.max_x && o.min_y <= o.max_y ? o : geom::BBox{};
}

// Width and height of the nearest viewport, for percentages.
struct Viewport {
  double w = DEFAULT_VIEWPORT;
  double h = DEFAULT_VIEWPORT;
  double diagonal() const { return std::hypot(w, h) / std::numbers::sqrt2; }
};

struct ViewBox {
  double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
};

std::optional<ViewBox> parse_view_box(const std::string* text) {
  if (!text) return std::nullopt;
  std::string s(*text);
  std::replace(s.begin(), s.end(), ',', ' ');
  double v[4];
  std::string_view rest = s;
  for (double& x : v) {
    rest = trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n' && rest[end] != '\r') ++end;
    const auto n = parse_length(rest.substr(0, end), 0.0);
    if (!n) return std::nullopt;
    x = *n;
    rest.remove_prefix(end);
  }
  if (!trim(rest).empty() || v[2] <= 0.0 || v[3] <= 0.0) return std::nullopt;
  return ViewBox{v[0], v[1], v[2], v[3]};
}

// The transform that fits a viewBox into a w × h viewport (preserveAspectRatio).
Affine view_box_transform(const ViewBox& vb, double w, double h, const std::string* aspect) {
  double sx = w / vb.w, sy = h / vb.h;
  const std::string a = aspect ? lower(trim(*aspect)) : std::string("xmidymid meet");
  if (a.starts_with("none")) return {sx, 0.0, 0.0, sy, -vb.x * sx, -vb.y * sy};
  const double s = a.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
  // Alignment: 0 min, 0.5 mid, 1 max on each axis.
  const double ax = a.find("xmin") != std::string::npos ? 0.0 : a.find("xmax") != std::string::npos ? 1.0 : 0.5;
  const double ay = a.find("ymin") != std::string::npos ? 0.0 : a.find("ymax") != std::string::npos ? 1.0 : 0.5;
  const double tx = (w - vb.w * s) * ax - vb.x * s;
  const double ty = (h - vb.h * s) * ay - vb.y * s;
  return {s, 0.0, 0.0, s, tx, ty};
}

// The numbers of a points list ("10,20 30 40"); an odd last number is dropped.
std::vector<Pt> parse_points(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), ',', ' ');
  std::vector<double> v;
  std::string_view rest = s;
  while (!(rest = trim(rest)).empty()) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n' && rest[end] != '\r') ++end;
    const auto n = parse_length(rest.substr(0, end), 0.0);
    if (!n) break;
    v.push_back(*n);
    rest.remove_prefix(end);
  }
  std::vector<Pt> out;
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
  return out;
}

std::vector<Segment> ellipse_segments(double cx, double cy, double rx, double ry) {
  const double kx = rx * KAPPA, ky = ry * KAPPA;
  return {{SegmentKind::MoveTo, {Pt{cx + rx, cy}, {}, {}}},
          {SegmentKind::CubicTo, {Pt{cx + rx, cy + ky}, Pt{cx + kx, cy + ry}, Pt{cx, cy + ry}}},
          {SegmentKind::CubicTo, {Pt{cx - kx, cy + ry}, Pt{cx - rx, cy + ky}, Pt{cx - rx, cy}}},
          {SegmentKind::CubicTo, {Pt{cx - rx, cy - ky}, Pt{cx - kx, cy - ry}, Pt{cx, cy - ry}}},
          {SegmentKind::CubicTo, {Pt{cx + kx, cy - ry}, Pt{cx + rx, cy - ky}, Pt{cx + rx, cy}}},
          {SegmentKind::Close, {}}};
}

std::vector<Segment> rect_segments(double x, double y, double w, double h, double rx, double ry) {
  if (rx <= 0.0 || ry <= 0.0) {
    return {{SegmentKind::MoveTo, {Pt{x, y}, {}, {}}},       {SegmentKind::LineTo, {Pt{x + w, y}, {}, {}}},
            {SegmentKind::LineTo, {Pt{x + w, y + h}, {}, {}}}, {SegmentKind::LineTo, {Pt{x, y + h}, {}, {}}},
            {SegmentKind::Close, {}}};
  }
  const double kx = rx * KAPPA, ky = ry * KAPPA;
  const double r = x + w, b = y + h;
  return {{SegmentKind::MoveTo, {Pt{x + rx, y}, {}, {}}},
          {SegmentKind::LineTo, {Pt{r - rx, y}, {}, {}}},
          {SegmentKind::CubicTo, {Pt{r - rx + kx, y}, Pt{r, y + ry - ky}, Pt{r, y + ry}}},
          {SegmentKind::LineTo, {Pt{r, b - ry}, {}, {}}},
          {SegmentKind::CubicTo, {Pt{r, b - ry + ky}, Pt{r - rx + kx, b}, Pt{r - rx, b}}},
          {SegmentKind::LineTo, {Pt{x + rx, b}, {}, {}}},
          {SegmentKind::CubicTo, {Pt{x + rx - kx, b}, Pt{x, b - ry + ky}, Pt{x, b - ry}}},
          {SegmentKind::LineTo, {Pt{x, y + ry}, {}, {}}},
          {SegmentKind::CubicTo, {Pt{x, y + ry - ky}, Pt{x + rx - kx, y}, Pt{x + rx, y}}},
          {SegmentKind::Close, {}}};
}

std::vector<std::string_view> split_classes(const std::string* text) {
  std::vector<std::string_view> out;
  if (!text) return out;
  std::string_view rest = *text;
  while (!(rest = trim(rest)).empty()) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n' && rest[end] != '\r') ++end;
    out.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return out;
}

// Namespace prefixes in scope that name the SVG namespace.
struct Names {
  bool default_is_svg = true;
  std::vector<std::string> svg_prefixes;

  // The element's local name when it is an SVG element, else empty.
  std::string_view local(const ::xml::Element& e) const {
    const std::string_view n = e.name;
    const std::size_t colon = n.find(':');
    if (colon == std::string_view::npos) return default_is_svg ? n : std::string_view{};
    const std::string_view prefix = n.substr(0, colon);
    return std::find(svg_prefixes.begin(), svg_prefixes.end(), prefix) != svg_prefixes.end() ? n.substr(colon + 1)
                                                                                              : std::string_view{};
  }
  Names inside(const ::xml::Element& e) const {
    Names n = *this;
    for (const ::xml::Attribute& a : e.attributes) {
      if (a.name == "xmlns") n.default_is_svg = a.value == SVG_NS;
      if (a.name.starts_with("xmlns:") && a.value == SVG_NS) n.svg_prefixes.push_back(a.name.substr(6));
    }
    return n;
  }
};

const std::string* href_of(const ::xml::Element& e) {
  if (const std::string* h = e.attribute("href")) return h;
  for (const ::xml::Attribute& a : e.attributes) {
    if (a.name.ends_with(":href")) return &a.value;
  }
  return nullptr;
}

std::string too_big_message() {
  return "the SVG expands to more than " + std::to_string(MAX_ELEMENTS) + " elements or " +
         std::to_string(MAX_SEGMENTS) + " path segments";
}

// Start tags in the text ("<" and a name), counted before it is parsed, so that
// a file of millions of elements is refused before its tree is built. Comments
// and character data may add a few; never fewer than the elements.
std::size_t start_tags(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = s.find('<'); i != std::string_view::npos && i + 1 < s.size(); i = s.find('<', i + 1)) {
    const char c = s[i + 1];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80) ++n;
  }
  return n;
}

class Reader {
 public:
  explicit Reader(const ::xml::Element& root) {
    std::string css;
    index(root, nullptr, Names{}.inside(root), css);
    sheet_ = parse_style_sheet(css);
    contextual_ = std::any_of(sheet_.rules.begin(), sheet_.rules.end(),
                              [](const Rule& r) { return !r.selector.context.empty(); });
  }

  std::expected<Group, std::string> read(const ::xml::Element& root) {
    const Names names = Names{}.inside(root);
    if (names.local(root) != "svg") {
      return std::unexpected("the file is not an SVG document (its root element is <" + root.name + ">)");
    }
    Group out;
    const Declared d = declared(root, "svg");
    if (display_none(d)) return out;
    Style style;
    apply(d, style);
    Viewport vp;
    const Affine m = viewport(root, vp, std::nullopt, std::nullopt, true);
    children(root, names, style, m, vp, out);
    if (style_work_ > MAX_STYLE_WORK) {
      return std::unexpected("the SVG's style sheet needs more than " + std::to_string(MAX_STYLE_WORK) +
                             " rule matches");
    }
    if (too_big_) return std::unexpected(too_big_message());
    return out;
  }

 private:
  // The last declared value of each resolved property, by cascade order.
  using Declared = std::array<std::optional<std::string>, PROPERTIES.size()>;

  StyleSheet sheet_;
  bool contextual_ = false;  // some rule looks at ancestors
  // Every element's parent and local name, for selectors with combinators.
  struct Place {
    const ::xml::Element* parent = nullptr;
    std::string_view local;
  };
  std::unordered_map<const ::xml::Element*, Place> places_;
  std::unordered_map<std::string, std::pair<const ::xml::Element*, Names>> ids_;
  std::vector<const ::xml::Element*> using_;  // <use> targets being expanded
  std::vector<const ::xml::Element*> clipping_;  // clip paths being drawn
  std::size_t elements_ = 0, segments_ = 0;
  std::size_t style_work_ = 0;  // counted while matching, see MAX_STYLE_WORK
  bool too_big_ = false;

  // Ids of the whole document (the first of equal ids wins) and the text of
  // every <style> element in document order.
  void index(const ::xml::Element& e, const ::xml::Element* parent, const Names& names, std::string& css) {
    const std::string_view local = names.local(e);
    places_.emplace(&e, Place{parent, local});
    if (const std::string* id = e.attribute("id")) ids_.try_emplace(*id, &e, names);
    if (local == "style") {
      const std::string* type = e.attribute("type");
      if (!type || lower(trim(*type)) == "text/css") css += e.text + "\n";
    }
    for (const ::xml::Element& c : e.children) index(c, &e, names.inside(c), css);
  }

  static void set(Declared& d, std::string_view property, const std::string& value) {
    for (std::size_t k = 0; k < PROPERTIES.size(); ++k) {
      if (PROPERTIES[k] == property) d[k] = value;
    }
  }

  static ElementFacts facts_of(const ::xml::Element& e, std::string_view local) {
    const std::string* id = e.attribute("id");
    return {local, id ? std::string_view(*id) : std::string_view{}, split_classes(e.attribute("class"))};
  }

  // The element's facts and, when some rule looks at them, its ancestors' in
  // the document (a <use>'s copy is matched where its original stands).
  std::vector<ElementFacts> facts(const ::xml::Element& e, std::string_view local) const {
    std::vector<ElementFacts> chain{facts_of(e, local)};
    if (!contextual_) return chain;
    const auto here = places_.find(&e);
    for (const ::xml::Element* p = here == places_.end() ? nullptr : here->second.parent; p;) {
      const Place& place = places_.at(p);
      chain.push_back(facts_of(*p, place.local));
      p = place.parent;
    }
    return chain;
  }

  // Presentation attributes, then matching style-sheet rules, then the style attribute.
  // Past the style-work budget no further rule is matched and the read fails.
  Declared declared(const ::xml::Element& e, std::string_view local) {
    Declared d;
    for (const ::xml::Attribute& a : e.attributes) set(d, a.name, std::string(trim(a.value)));
    const std::vector<ElementFacts> chain = facts(e, local);
    for (const Rule& r : sheet_.rules) {
      // A selector with combinators may try each of its steps on each ancestor once.
      style_work_ += 1 + r.selector.context.size() * chain.size();
      if (style_work_ > MAX_STYLE_WORK) {
        too_big_ = true;
        break;
      }
      if (!r.selector.matches(chain)) continue;
      style_work_ += r.declarations->size();
      for (const Declaration& decl : *r.declarations) set(d, decl.property, decl.value);
    }
    if (const std::string* style = e.attribute("style")) {
      for (const Declaration& decl : parse_declarations(*style)) set(d, decl.property, decl.value);
    }
    return d;
  }

  static const std::optional<std::string>& get(const Declared& d, std::string_view property) {
    const auto it = std::find(PROPERTIES.begin(), PROPERTIES.end(), property);
    return d[static_cast<std::size_t>(it - PROPERTIES.begin())];
  }

  static bool display_none(const Declared& d) {
    const auto& v = get(d, "display");
    return v && lower(trim(*v)) == "none";
  }

  // Applies the element's declared values over the inherited style; a value
  // that does not parse (or "inherit") keeps the inherited one.
  void apply(const Declared& d, Style& s, const Viewport& vp = {}) const {
    if (const auto& v = get(d, "color")) {
      if (const auto c = parse_color(*v)) s.color = *c;
    }
    if (const auto& v = get(d, "fill")) {
      if (const auto p = parse_paint(*v, s.color)) s.fill = *p;
    }
    if (const auto& v = get(d, "stroke")) {
      if (const auto p = parse_paint(*v, s.color)) s.stroke = *p;
    }
    if (const auto& v = get(d, "fill-rule")) {
      const std::string r = lower(trim(*v));
      if (r == "evenodd") s.fill_rule = FillRule::EvenOdd;
      if (r == "nonzero") s.fill_rule = FillRule::NonZero;
    }
    if (const auto& v = get(d, "stroke-width")) {
      if (const auto w = parse_length(*v, vp.diagonal()); w && *w >= 0.0) s.stroke_width = *w;
    }
    if (const auto& v = get(d, "visibility")) {
      const std::string r = lower(trim(*v));
      if (r == "hidden" || r == "collapse") s.visible = false;
      if (r == "visible") s.visible = true;
    }
    if (const auto& v = get(d, "opacity")) s.opacity *= parse_opacity(*v).value_or(1.0);
    if (const auto& v = get(d, "fill-opacity")) s.fill_opacity = parse_opacity(*v).value_or(s.fill_opacity);
    if (const auto& v = get(d, "stroke-opacity")) s.stroke_opacity = parse_opacity(*v).value_or(s.stroke_opacity);
  }

  // Narrows the style's clip to the element's clip path, drawn in the
  // element's user space `m`. Only clip paths in user-space units are
  // followed; a missing or unfollowed reference clips nothing.
  void clip_to(const Declared& d, const Affine& m, const Viewport& vp, Style& s) {
    const auto& v = get(d, "clip-path");
    if (!v) return;
    const auto found = ids_.find(std::string(url_id(*v)));
    if (found == ids_.end()) return;
    const ::xml::Element* clip = found->second.first;
    const Names& names = found->second.second;
    if (names.local(*clip) != "clipPath" ||
        std::find(clipping_.begin(), clipping_.end(), clip) != clipping_.end())
      return;
    const std::string* units = clip->attribute("clipPathUnits");
    if (units && trim(*units) == "objectBoundingBox") return;
    clipping_.push_back(clip);
    Group drawn;
    children(*clip, names, Style{}, m * own_transform(*clip), vp, drawn);
    clipping_.pop_back();
    const geom::BBox box = group_box(drawn);
    s.clip = s.clip ? overlap(*s.clip, box) : box;
  }

  static double length(const ::xml::Element& e, std::string_view attr, double percent_of, double fallback = 0.0) {
    const std::string* v = e.attribute(attr);
    if (!v) return fallback;
    return parse_length(*v, percent_of).value_or(fallback);
  }

  static Affine own_transform(const ::xml::Element& e) {
    const std::string* t = e.attribute("transform");
    if (!t) return {};
    return parse_transform(*t).value_or(Affine{});  // a malformed list is ignored
  }

  // The transform into an <svg> or <symbol> viewport, and its size for percentages.
  Affine viewport(const ::xml::Element& e, Viewport& vp, std::optional<double> w_over, std::optional<double> h_over,
                  bool root) const {
    const Viewport outer = vp;
    const auto vb = parse_view_box(e.attribute("viewBox"));
    auto size = [&](std::string_view attr, std::optional<double> over, double outer_size, double vb_size) {
      if (over) return *over;
      const std::string* v = e.attribute(attr);
      // The outermost element's percentage sizes say nothing about user units.
      if (v && !(root && trim(*v).ends_with('%'))) {
        if (const auto l = parse_length(*v, outer_size); l && *l > 0.0) return *l;
      }
      if (root) return vb ? vb_size : DEFAULT_VIEWPORT;
      return outer_size;
    };
    const double w = size("width", w_over, outer.w, vb ? vb->w : 0.0);
    const double h = size("height", h_over, outer.h, vb ? vb->h : 0.0);
    Affine m;
    if (!root) m = Affine::translate(length(e, "x", outer.w), length(e, "y", outer.h));
    if (vb) {
      m = m * view_box_transform(*vb, w, h, e.attribute("preserveAspectRatio"));
      vp = {vb->w, vb->h};
    } else {
      vp = {w, h};
    }
    return m;
  }

  bool count(std::size_t segments) {
    elements_ += 1;
    segments_ += segments;
    if (elements_ > MAX_ELEMENTS || segments_ > MAX_SEGMENTS) too_big_ = true;
    return !too_big_;
  }

  void children(const ::xml::Element& e, const Names& names, const Style& style, const Affine& m, const Viewport& vp,
                Group& out) {
    for (const ::xml::Element& c : e.children) {
      if (too_big_) return;
      element(c, names.inside(c), style, m, vp, out);
    }
  }

  std::vector<Segment> shape_segments(const ::xml::Element& e, std::string_view local, const Viewport& vp) const {
    const double d = vp.diagonal();
    if (local == "path") {
      const std::string* data = e.attribute("d");
      // Counted while read: one segment past what is left marks the file too big.
      return data ? parse_path_data(*data, MAX_SEGMENTS - std::min(segments_, MAX_SEGMENTS) + 1) : std::vector<Segment>{};
    }
    if (local == "rect") {
      const double w = length(e, "width", vp.w), h = length(e, "height", vp.h);
      if (w <= 0.0 || h <= 0.0) return {};
      const std::string* rxs = e.attribute("rx");
      const std::string* rys = e.attribute("ry");
      double rx = rxs ? parse_length(*rxs, vp.w).value_or(-1.0) : -1.0;
      double ry = rys ? parse_length(*rys, vp.h).value_or(-1.0) : -1.0;
      if (rx < 0.0) rx = ry;  // one radius given serves both
      if (ry < 0.0) ry = rx;
      rx = std::clamp(rx, 0.0, w / 2.0);
      ry = std::clamp(ry, 0.0, h / 2.0);
      return rect_segments(length(e, "x", vp.w), length(e, "y", vp.h), w, h, rx, ry);
    }
    if (local == "circle") {
      const double r = length(e, "r", d);
      if (r <= 0.0) return {};
      return ellipse_segments(length(e, "cx", vp.w), length(e, "cy", vp.h), r, r);
    }
    if (local == "ellipse") {
      const double rx = length(e, "rx", vp.w), ry = length(e, "ry", vp.h);
      if (rx <= 0.0 || ry <= 0.0) return {};
      return ellipse_segments(length(e, "cx", vp.w), length(e, "cy", vp.h), rx, ry);
    }
    if (local == "line") {
      return {{SegmentKind::MoveTo, {Pt{length(e, "x1", vp.w), length(e, "y1", vp.h)}, {}, {}}},
              {SegmentKind::LineTo, {Pt{length(e, "x2", vp.w), length(e, "y2", vp.h)}, {}, {}}}};
    }
    if (local == "polyline" || local == "polygon") {
      const std::string* pts = e.attribute("points");
      const std::vector<Pt> p = pts ? parse_points(*pts) : std::vector<Pt>{};
      std::vector<Segment> out;
      for (std::size_t i = 0; i < p.size(); ++i) {
        out.push_back({i == 0 ? SegmentKind::MoveTo : SegmentKind::LineTo, {p[i], {}, {}}});
      }
      if (local == "polygon" && !out.empty()) out.push_back({SegmentKind::Close, {}});
      return out;
    }
    return {};
  }

  void element(const ::xml::Element& e, const Names& names, const Style& parent, const Affine& m, const Viewport& vp,
               Group& out) {
    const std::string_view local = names.local(e);
    static constexpr std::array<std::string_view, 7> SHAPES{"path", "rect", "circle", "ellipse", "line", "polyline",
                                                            "polygon"};
    static constexpr std::array<std::string_view, 3> CONTAINERS{"g", "a", "switch"};
    static constexpr std::array<std::string_view, 3> UNSTITCHABLE{"image", "text", "foreignObject"};
    auto is = [&](const auto& list) { return std::find(list.begin(), list.end(), local) != list.end(); };
    const bool shape = is(SHAPES), container = is(CONTAINERS), other = is(UNSTITCHABLE);
    if (!shape && !container && !other && local != "svg" && local != "use") return;  // not drawn

    const Declared d = declared(e, local);
    if (display_none(d)) return;
    Style style = parent;
    apply(d, style, vp);
    const Affine here = m * own_transform(e);
    clip_to(d, here, vp, style);

    if (other) {
      if (style.visible && count(0)) out.children.push_back({Other{std::string(local)}});
      return;
    }
    if (shape) {
      Path p;
      p.visible = style.visible;
      p.fill = style.fill;
      p.fill_rule = style.fill_rule;
      p.stroke = style.stroke;
      p.stroke_width = style.stroke_width;
      p.fill_opacity = style.opacity * style.fill_opacity;
      p.stroke_opacity = style.opacity * style.stroke_opacity;
      p.transform = here;
      p.segments = shape_segments(e, local, vp);
      p.clipped_away = style.clip && overlap(*style.clip, segments_box(p.segments, here)).is_empty();
      if (!p.segments.empty() && count(p.segments.size())) out.children.push_back({std::move(p)});
      return;
    }
    if (!count(0)) return;
    Group g;
    if (local == "svg") {
      Viewport inner = vp;
      const Affine into = here * viewport(e, inner, std::nullopt, std::nullopt, false);
      children(e, names, style, into, inner, g);
    } else if (local == "use") {
      use(e, style, here, vp, g);
    } else if (local == "switch") {
      // Only the first child whose conditions hold is drawn; no extension is supported.
      for (const ::xml::Element& c : e.children) {
        const Names inner = names.inside(c);
        const std::string* ext = c.attribute("requiredExtensions");
        if (inner.local(c).empty() || (ext && !trim(*ext).empty())) continue;
        element(c, inner, style, here, vp, g);
        break;
      }
    } else {
      children(e, names, style, here, vp, g);
    }
    if (!g.children.empty()) out.children.push_back({std::move(g)});
  }

  // A <use>: the referenced element drawn with the <use>'s style as its
  // parent's, moved by x and y. References outside the document are not
  // followed: they are kept as an element that cannot be stitched.
  void use(const ::xml::Element& e, const Style& style, const Affine& m, const Viewport& vp, Group& out) {
    const std::string* href = href_of(e);
    const std::string target = href ? std::string(trim(*href)) : std::string();
    const auto found = target.starts_with('#') ? ids_.find(target.substr(1)) : ids_.end();
    if (found == ids_.end()) {
      if (style.visible) out.children.push_back({Other{"use"}});
      return;
    }
    const ::xml::Element* ref = found->second.first;
    const Names& names = found->second.second;
    if (std::find(using_.begin(), using_.end(), ref) != using_.end() ||
        static_cast<int>(using_.size()) >= MAX_USE_DEPTH) {
      return;  // a reference to itself or an ancestor draws nothing
    }
    using_.push_back(ref);
    const Affine at = m * Affine::translate(length(e, "x", vp.w), length(e, "y", vp.h));
    const std::string_view local = names.local(*ref);
    if (local == "symbol" || local == "svg") {
      const Declared d = declared(*ref, local);
      if (!display_none(d)) {
        Style inner_style = style;
        apply(d, inner_style, vp);
        const std::string* w = e.attribute("width");
        const std::string* h = e.attribute("height");
        std::optional<double> wo, ho;
        if (w) wo = parse_length(*w, vp.w);
        if (h) ho = parse_length(*h, vp.h);
        Viewport inner = vp;
        // A symbol sits at the <use>'s x and y, never its own.
        Affine into = viewport(*ref, inner, wo, ho, false);
        if (local == "symbol") {
          into = Affine::translate(-length(*ref, "x", vp.w), -length(*ref, "y", vp.h)) * into;
        }
        into = at * own_transform(*ref) * into;
        Group g;
        children(*ref, names, inner_style, into, inner, g);
        if (!g.children.empty()) out.children.push_back({std::move(g)});
      }
    } else {
      element(*ref, names, style, at, vp, out);
    }
    using_.pop_back();
  }
};

}  // namespace

std::expected<Group, std::string> read_tree(std::string_view bytes) {
  constexpr std::string_view GZIP_MAGIC = "\x1F\x8B";
  constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
  if (bytes.starts_with(GZIP_MAGIC)) {
    return std::unexpected(std::string("the file is compressed (SVGZ); save it as a plain SVG"));
  }
  if (bytes.size() > MAX_BYTES) {
    return std::unexpected("the file is larger than " + std::to_string(MAX_BYTES >> 20) + " MB");
  }
  if (!text::utf8::valid(bytes)) return std::unexpected(std::string("the file is not UTF-8 text"));
  if (bytes.starts_with(UTF8_BOM)) bytes.remove_prefix(UTF8_BOM.size());
  if (start_tags(bytes) > MAX_ELEMENTS) return std::unexpected(too_big_message());
  auto root = ::xml::parse(bytes);
  if (!root) return std::unexpected(root.error());
  return Reader(*root).read(*root);
}

}  // namespace formats::svg
