// The SVG reader: path data, transforms, colours, styles and references.
#include "formats/svg.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using formats::svg::Affine;
using formats::svg::FillRule;
using formats::svg::Group;
using formats::svg::Paint;
using formats::svg::Path;
using formats::svg::Segment;
using formats::svg::SegmentKind;
using geom::Pt;

namespace {

constexpr double EPS = 1e-9;

Segment move(double x, double y) { return {SegmentKind::MoveTo, {Pt{x, y}, {}, {}}}; }
Segment line(double x, double y) { return {SegmentKind::LineTo, {Pt{x, y}, {}, {}}}; }
Segment quad(Pt q, Pt e) { return {SegmentKind::QuadTo, {q, e, {}}}; }
Segment cubic(Pt a, Pt b, Pt e) { return {SegmentKind::CubicTo, {a, b, e}}; }
Segment close() { return {SegmentKind::Close, {}}; }

struct PathCase {
  const char* name;
  const char* d;
  std::vector<Segment> want;
};

class PathData : public testing::TestWithParam<PathCase> {};

TEST_P(PathData, Segments) {
  const auto got = formats::svg::parse_path_data(GetParam().d);
  ASSERT_EQ(got.size(), GetParam().want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].kind, GetParam().want[i].kind);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[i].pts[k].x, GetParam().want[i].pts[k].x, EPS);
      EXPECT_NEAR(got[i].pts[k].y, GetParam().want[i].pts[k].y, EPS);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Svg, PathData,
    testing::Values(
        PathCase{"AbsoluteAndRelative", "M10 20 L30 20 l0 10 h-20 v-10 H5 V0 z",
                 {move(10, 20), line(30, 20), line(30, 30), line(10, 30), line(10, 20), line(5, 20), line(5, 0),
                  close()}},
        PathCase{"PairsAfterMoveAreLines", "m1,1 2,0 0,2", {move(1, 1), line(3, 1), line(3, 3)}},
        PathCase{"CompactNumbers", "M1.5.5-2e1,3L-.5-.5", {move(1.5, 0.5), line(-20, 3), line(-0.5, -0.5)}},
        PathCase{"SmoothCubicReflects", "M0 0C0 10 10 10 10 0S20 -10 20 0",
                 {move(0, 0), cubic({0, 10}, {10, 10}, {10, 0}), cubic({10, -10}, {20, -10}, {20, 0})}},
        PathCase{"SmoothCubicAfterLineUsesCurrentPoint", "M0 0L5 0s5 5 10 0",
                 {move(0, 0), line(5, 0), cubic({5, 0}, {10, 5}, {15, 0})}},
        PathCase{"SmoothQuadraticReflects", "M0 0Q5 10 10 0T20 0",
                 {move(0, 0), quad({5, 10}, {10, 0}), quad({15, -10}, {20, 0})}},
        PathCase{"DrawingAfterCloseStartsAtTheSubpathStart", "M0 0L10 0L10 10Zl0 5",
                 {move(0, 0), line(10, 0), line(10, 10), close(), move(0, 0), line(0, 5)}},
        PathCase{"ErrorKeepsWhatCameBefore", "M0 0L10 0L10 # 20 20", {move(0, 0), line(10, 0)}},
        PathCase{"MustStartWithMove", "L10 10", {}},
        PathCase{"ZeroRadiusArcIsALine", "M0 0A0 5 0 0 1 10 0", {move(0, 0), line(10, 0)}}),
    [](const testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });

TEST(SvgPathData, ArcsBecomeQuarterTurnCubicsOnTheCircle) {
  // Compact flags: "a5 5 0 1010 0" is rx 5, ry 5, angle 0, large 1, sweep 0, to (10, 0).
  const auto segs = formats::svg::parse_path_data("M0 0a5 5 0 1010 0");
  ASSERT_EQ(segs.size(), 3u);  // a half turn: two cubics
  EXPECT_EQ(segs[1].kind, SegmentKind::CubicTo);
  EXPECT_NEAR(segs[1].pts[2].x, 5.0, 1e-9);
  EXPECT_NEAR(std::fabs(segs[1].pts[2].y), 5.0, 1e-9);
  EXPECT_NEAR(segs[2].pts[2].x, 10.0, 1e-12);
  // Radii too small to reach the end are scaled up: a half circle of radius 50.
  const auto big = formats::svg::parse_path_data("M0 0A1 1 0 0 1 100 0");
  ASSERT_EQ(big.size(), 3u);
  EXPECT_NEAR(big[1].pts[2].x, 50.0, 1e-9);
  EXPECT_NEAR(big[1].pts[2].y, -50.0, 1e-9);  // sweep 1 turns through negative y here
}

TEST(SvgTransform, ListsComposeLeftToRight) {
  struct Case {
    const char* text;
    Pt in, out;
  };
  const Case cases[] = {
      {"translate(10)", {1, 2}, {11, 2}},
      {"scale(2)", {1, 2}, {2, 4}},
      {"scale(2, 3)", {1, 2}, {2, 6}},
      {"rotate(90)", {1, 0}, {0, 1}},
      {"rotate(90 10 10)", {10, 0}, {20, 10}},
      {"matrix(1 0 0 1 5 6)", {0, 0}, {5, 6}},
      {"skewX(45)", {0, 1}, {1, 1}},
      {"translate(10,0) scale(2)", {1, 1}, {12, 2}},
      {" scale(2)translate(10 0) ", {1, 1}, {22, 2}},
  };
  for (const Case& c : cases) {
    const auto m = formats::svg::parse_transform(c.text);
    ASSERT_TRUE(m) << c.text;
    const Pt p = m->apply(c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-9) << c.text;
    EXPECT_NEAR(p.y, c.out.y, 1e-9) << c.text;
  }
  for (const char* bad : {"translate(1", "spin(3)", "rotate(1 2)", "scale()"}) {
    EXPECT_FALSE(formats::svg::parse_transform(bad)) << bad;
  }
}

TEST(SvgColor, NotationsAndNames) {
  using Rgb = design::Rgb;
  const std::pair<const char*, std::optional<Rgb>> cases[] = {
      {"#abc", Rgb{0xAA, 0xBB, 0xCC}},       {"#A1B2C3", Rgb{0xA1, 0xB2, 0xC3}},
      {"#a1b2c3ff", Rgb{0xA1, 0xB2, 0xC3}},  {"rgb(255, 0, 10)", Rgb{255, 0, 10}},
      {"rgb(100%,50%,0%)", Rgb{255, 128, 0}}, {"rgba(1,2,3,0.5)", Rgb{1, 2, 3}},
      {"rgb(1 2 3 / 50%)", Rgb{1, 2, 3}},     {" CornflowerBlue ", Rgb{100, 149, 237}},
      {"grey", Rgb{128, 128, 128}},           {"#12", std::nullopt},
      {"rgb(1,2)", std::nullopt},             {"blurple", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(formats::svg::parse_color(text), want) << text;
}

// ---- Whole documents ----

std::vector<const Path*> paths_of(const Group& g) {
  std::vector<const Path*> out;
  std::size_t skipped = 0;
  formats::svg::collect(g, out, skipped);
  return out;
}

Group tree(const std::string& svg) {
  auto t = formats::svg::read_tree(svg);
  EXPECT_TRUE(t) << (t ? "" : t.error());
  return t ? std::move(*t) : Group{};
}

Paint color(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Paint::Kind::Color, {r, g, b}}; }
const Paint NONE{Paint::Kind::None, {}};

TEST(SvgTree, StylesCascadeFromAttributesRulesAndStyle) {
  const Group g = tree(R"svg(<svg xmlns="http://www.w3.org/2000/svg">
  <style>
    /* rules as drawing programs write them */
    .cls-1{fill:#ff0000;stroke:none}
    .cls-2, #special { fill: blue }
    path.cls-1 { stroke-width: 3 }
    #special.cls-2 { stroke: #00ff00 }
    g > path { fill: yellow }
    @media print { .cls-1 { fill: black } }
    @import url(other.css);
  </style>
  <g fill="purple" stroke="black" stroke-width="2" fill-rule="evenodd">
    <path d="M0 0H1V1Z"/>
    <path class="cls-1" fill="green" d="M0 0H1V1Z"/>
    <path class="cls-2" d="M0 0H1V1Z"/>
    <path id="special" class="cls-1 cls-2" d="M0 0H1V1Z"/>
    <path class="cls-1" style="fill: currentColor; color: #010203; stroke:url(#grad)" d="M0 0H1V1Z"/>
    <path fill="inherit" stroke="bogus" stroke-width="-4" d="M0 0H1V1Z"/>
  </g>
</svg>)svg");
  const auto p = paths_of(g);
  ASSERT_EQ(p.size(), 6u);
  // Inherited from the group, but for the fill of the child rule.
  EXPECT_EQ(p[0]->fill, color(255, 255, 0));
  EXPECT_EQ(p[0]->stroke, color(0, 0, 0));
  EXPECT_EQ(p[0]->stroke_width, 2.0);
  EXPECT_EQ(p[0]->fill_rule, FillRule::EvenOdd);
  // A class rule beats the presentation attribute; type.class adds to it.
  EXPECT_EQ(p[1]->fill, color(255, 0, 0));
  EXPECT_EQ(p[1]->stroke, NONE);
  EXPECT_EQ(p[1]->stroke_width, 3.0);
  EXPECT_EQ(p[2]->fill, color(0, 0, 255));
  // The id rule is more specific than both classes, and later equal rules win.
  EXPECT_EQ(p[3]->fill, color(0, 0, 255));
  EXPECT_EQ(p[3]->stroke, color(0, 255, 0));
  // The style attribute beats every rule; currentColor takes the colour property.
  EXPECT_EQ(p[4]->fill, color(1, 2, 3));
  EXPECT_EQ(p[4]->stroke.kind, Paint::Kind::Other);
  // Values that do not parse leave the inherited ones; the child rule beats
  // the fill attribute.
  EXPECT_EQ(p[5]->fill, color(255, 255, 0));
  EXPECT_EQ(p[5]->stroke, color(0, 0, 0));
  EXPECT_EQ(p[5]->stroke_width, 2.0);
}

TEST(SvgTree, ChildAndDescendantSelectors) {
  // Rules as design tools export them: an outline group whose shapes are
  // stroked only, classes under an id, and rules the reader cannot follow.
  const Group g = tree(R"svg(<svg xmlns="http://www.w3.org/2000/svg" id="logo">
  <style>
    g.outline > rect { fill: none; stroke: #222222; stroke-width: 2 }
    #logo .a { fill: #ff0000 }
    svg g .b{fill:#00ff00}
    g>g>path { stroke: blue }
    .outline path.deep { fill: #0000ff }
    rect + rect, g ~ path, path:hover, [class] { fill: black }
  </style>
  <g class="outline">
    <rect width="10" height="10"/>
    <g><rect class="a" width="10" height="10"/></g>
  </g>
  <rect width="10" height="10"/>
  <path class="a" d="M0 0H1V1Z"/>
  <g><g class="outline"><path class="b deep" d="M0 0H1V1Z"/></g></g>
</svg>)svg");
  const auto p = paths_of(g);
  ASSERT_EQ(p.size(), 5u);
  // A child of the outline group: stroked, not filled.
  EXPECT_EQ(p[0]->fill, NONE);
  EXPECT_EQ(p[0]->stroke, color(0x22, 0x22, 0x22));
  EXPECT_EQ(p[0]->stroke_width, 2.0);
  // A grandchild is no child: only the descendant rule under the id applies.
  EXPECT_EQ(p[1]->fill, color(255, 0, 0));
  EXPECT_EQ(p[1]->stroke, NONE);
  // Outside the group: the default black fill, untouched by the rules it cannot read.
  EXPECT_EQ(p[2]->fill, color(0, 0, 0));
  EXPECT_EQ(p[3]->fill, color(255, 0, 0));
  // Two classes beat one; the child chain finds the two groups above.
  EXPECT_EQ(p[4]->fill, color(0, 0, 255));
  EXPECT_EQ(p[4]->stroke, color(0, 0, 255));
}

TEST(SvgTree, LongDescendantSelectorsOnDeepNestingStayQuick) {
  // Sixty nested groups and a rule of twelve descendant steps whose first
  // never matches: tried naively, every way of placing the steps on the
  // ancestors (about 10^12) would be searched.
  std::string body;
  for (int i = 0; i < 60; ++i) body += "<g>";
  body += R"(<path d="M0 0H1V1Z"/>)";
  for (int i = 0; i < 60; ++i) body += "</g>";
  std::string rule = "h";
  for (int i = 0; i < 12; ++i) rule += " g";
  const Group g = tree("<svg xmlns=\"http://www.w3.org/2000/svg\"><style>" + rule + " path { fill: red } " +
                       "svg g g > g path { stroke: blue }</style>" + body + "</svg>");
  const auto p = paths_of(g);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]->fill, color(0, 0, 0));
  EXPECT_EQ(p[0]->stroke, color(0, 0, 255));
}

TEST(SvgTree, DisplayVisibilityAndUnstitchableElements) {
  const std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg">
  <g style="display:none"><path d="M0 0H1V1Z"/><image href="a.png"/></g>
  <g visibility="hidden">
    <path d="M0 0H1V1Z"/>
    <path visibility="visible" d="M0 0H2V2Z"/>
    <text>hidden text</text>
  </g>
  <text x="0" y="0">Hello</text>
  <image width="10" height="10" href="data:image/png;base64,AAAA"/>
  <rect display="none" width="5" height="5"/>
  <defs><path id="unused" d="M0 0H9V9Z"/></defs>
  <clipPath><rect width="3" height="3"/></clipPath>
</svg>)svg";
  std::vector<const Path*> paths;
  std::size_t skipped = 0;
  const Group g = tree(svg);
  formats::svg::collect(g, paths, skipped);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_FALSE(paths[0]->visible);
  EXPECT_TRUE(paths[1]->visible);
  EXPECT_EQ(skipped, 2u);  // the visible text and image
}

TEST(SvgTree, BasicShapesBecomePaths) {
  const Group g = tree(R"svg(<svg xmlns="http://www.w3.org/2000/svg">
  <rect x="1" y="2" width="10" height="4"/>
  <rect x="0" y="0" width="10" height="4" rx="1"/>
  <rect width="10" height="4" rx="8" ry="1"/>
  <circle cx="5" cy="5" r="2"/>
  <ellipse cx="0" cy="0" rx="3" ry="1"/>
  <line x1="0" y1="0" x2="3" y2="4"/>
  <polyline points="0,0 1,1 2,0 7"/>
  <polygon points="0 0 4 0 4 4"/>
  <rect width="0" height="4"/>
  <circle r="0"/>
</svg>)svg");
  const auto p = paths_of(g);
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[0]->segments, (std::vector<Segment>{move(1, 2), line(11, 2), line(11, 6), line(1, 6), close()}));
  // Rounded corners: one radius serves both; each corner is one cubic.
  EXPECT_EQ(p[1]->segments.size(), 10u);
  EXPECT_EQ(p[1]->segments[0], move(1, 0));
  EXPECT_EQ(p[1]->segments[2].pts[2], (Pt{10, 1}));
  // Radii are limited to half the side.
  EXPECT_EQ(p[2]->segments[0], move(5, 0));
  EXPECT_EQ(p[3]->segments.front(), move(7, 5));
  EXPECT_EQ(p[3]->segments[1].pts[2], (Pt{5, 7}));
  EXPECT_EQ(p[4]->segments[2].pts[2], (Pt{-3, 0}));
  EXPECT_EQ(p[5]->segments, (std::vector<Segment>{move(0, 0), line(3, 4)}));
  EXPECT_EQ(p[6]->segments, (std::vector<Segment>{move(0, 0), line(1, 1), line(2, 0)}));
  EXPECT_EQ(p[7]->segments.back(), close());
}

TEST(SvgTree, TransformsNestAndTheViewBoxMapsUnits) {
  // 100 mm wide over a 200-unit viewBox: one unit is half a millimetre.
  const Group g = tree(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="-10 0 200 100">
  <g transform="translate(10 20)">
    <g transform="scale(2)"><path transform="rotate(90)" d="M1 0H2"/></g>
  </g>
</svg>)svg");
  const auto p = paths_of(g);
  ASSERT_EQ(p.size(), 1u);
  const double unit = 100.0 / 25.4 * 96.0 / 200.0;  // user units of the document per viewBox unit
  const Pt at = p[0]->transform.apply({1, 0});       // rotate → (0, 1), scale → (0, 2), move → (10, 22)
  EXPECT_NEAR(at.x, (10.0 + 10.0) * unit, 1e-9);
  EXPECT_NEAR(at.y, 22.0 * unit, 1e-9);
}

TEST(SvgTree, ViewBoxSizes) {
  struct Case {
    const char* root;
    Pt corner;  // where viewBox point (10, 10) lands
  };
  const double in = 96.0;
  const Case cases[] = {
      {R"svg(viewBox="0 0 10 10")svg", {10, 10}},
      {R"svg(width="1in" height="1in" viewBox="0 0 10 10")svg", {in, in}},
      {R"svg(width="100%" height="100%" viewBox="0 0 10 10")svg", {10, 10}},
      {R"svg(width="20pt" height="10pt" viewBox="0 0 10 10")svg", {20.0 / 72 * in * 0.5 + 10.0 / 72 * in * 0.5, 10.0 / 72 * in}},
      {R"svg(width="20" height="10" viewBox="0 0 10 10" preserveAspectRatio="none")svg", {20, 10}},
      {R"svg(width="20" height="10" viewBox="0 0 10 10" preserveAspectRatio="xMinYMin slice")svg", {20, 20}},
      {R"svg(width="3cm" height="2cm")svg", {10, 10}},
  };
  for (const Case& c : cases) {
    const Group g = tree(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + c.root +
                         "><path d=\"M10 10H11\"/></svg>");
    const auto p = paths_of(g);
    ASSERT_EQ(p.size(), 1u) << c.root;
    const Pt at = p[0]->transform.apply({10, 10});
    EXPECT_NEAR(at.x, c.corner.x, 1e-9) << c.root;
    EXPECT_NEAR(at.y, c.corner.y, 1e-9) << c.root;
  }
}

TEST(SvgTree, UseOfDefsAndSymbols) {
  const std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">
  <defs>
    <path id="leaf" d="M0 0L10 0L5 5Z"/>
    <symbol id="badge" viewBox="0 0 10 10"><circle cx="5" cy="5" r="5" class="dot"/></symbol>
    <g id="loop"><use href="#loop"/><rect width="1" height="1"/></g>
  </defs>
  <style>.dot { stroke: red }</style>
  <use xlink:href="#leaf" x="100" y="50" fill="green" transform="scale(2)"/>
  <use href="#badge" x="20" width="40" height="40"/>
  <use href="#loop"/>
  <use href="other.svg#leaf"/>
  <use href="https://example.com/art.svg#leaf"/>
  <use href="#missing"/>
</svg>)svg";
  std::vector<const Path*> p;
  std::size_t skipped = 0;
  const Group g = tree(svg);
  formats::svg::collect(g, p, skipped);
  ASSERT_EQ(p.size(), 3u);
  // The leaf takes the <use>'s fill and moves by x, y before the use's transform.
  EXPECT_EQ(p[0]->fill, color(0, 128, 0));
  const Pt tip = p[0]->transform.apply({10, 0});
  EXPECT_NEAR(tip.x, 220.0, 1e-9);
  EXPECT_NEAR(tip.y, 100.0, 1e-9);
  // The symbol's 10-unit viewBox fills 40 × 40 at x = 20; rules match inside it.
  const Pt right = p[1]->transform.apply({10, 5});
  EXPECT_NEAR(right.x, 60.0, 1e-9);
  EXPECT_NEAR(right.y, 20.0, 1e-9);
  EXPECT_EQ(p[1]->stroke, color(255, 0, 0));
  // A reference to itself draws the rest of the group once.
  EXPECT_EQ(p[2]->segments.size(), 5u);
  // The two references outside the document and the missing one.
  EXPECT_EQ(skipped, 3u);
}

TEST(SvgTree, NamespacesSwitchAndNestedSvg) {
  const Group g = tree(R"svg(<svg:svg xmlns:svg="http://www.w3.org/2000/svg" xmlns:i="http://ns.adobe.com/x/">
  <i:pgf>ignored</i:pgf>
  <svg:switch>
    <svg:foreignObject requiredExtensions="http://ns.adobe.com/AdobeIllustrator/10.0/" width="1" height="1"/>
    <svg:g><svg:rect width="2" height="2"/></svg:g>
    <svg:rect width="9" height="9"/>
  </svg:switch>
  <svg:svg x="10" y="10" width="20" height="20" viewBox="0 0 2 2"><svg:path d="M0 0H2"/></svg:svg>
</svg:svg>)svg");
  const auto p = paths_of(g);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]->segments[2], line(2, 2));
  const Pt end = p[1]->transform.apply({2, 0});
  EXPECT_NEAR(end.x, 30.0, 1e-9);
  EXPECT_NEAR(end.y, 10.0, 1e-9);
}

TEST(SvgTree, ReaderErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  std::string bomb = "<svg xmlns=\"http://www.w3.org/2000/svg\"><defs><path id=\"p0\" d=\"M0 0H1\"/>";
  // Ten levels of four references each: a million paths from a few lines.
  for (int i = 1; i <= 10; ++i) {
    const std::string use = "<use href=\"#p" + std::to_string(i - 1) + "\"/>";
    bomb += "<g id=\"p" + std::to_string(i) + "\">" + use + use + use + use + "</g>";
  }
  bomb += "</defs><use href=\"#p10\"/></svg>";
  const Case cases[] = {
      {"compressed", std::string("\x1F\x8B\x08\x00", 4), "the file is compressed (SVGZ); save it as a plain SVG"},
      {"Latin-1", "<svg>caf\xE9</svg>", "the file is not UTF-8 text"},
      {"not SVG", "<html/>", "the file is not an SVG document (its root element is <html>)"},
      {"malformed", "<svg><g></svg>", "start-end tags mismatch at line 1"},
      {"use bomb", bomb, "the SVG expands to more than 200000 elements or 2000000 path segments"},
  };
  for (const Case& c : cases) {
    const auto t = formats::svg::read_tree(c.bytes);
    ASSERT_FALSE(t) << c.what;
    EXPECT_EQ(t.error(), c.error) << c.what;
  }
  EXPECT_TRUE(formats::svg::read_tree("\xEF\xBB\xBF<svg/>"));  // a byte-order mark is fine
}

// Style sheets that would multiply work: a long selector list shares one copy
// of its declarations, and rule matching stops at a budget.
TEST(SvgTree, StyleSheetsStayBounded) {
  std::string shared = "<svg xmlns=\"http://www.w3.org/2000/svg\"><style>";
  for (int i = 0; i < 20000; ++i) shared += ".c" + std::to_string(i) + ",";
  shared += ".hit{";
  for (int i = 0; i < 2000; ++i) shared += "stroke-width:" + std::to_string(i % 9 + 1) + ";";
  shared += "fill:#00ff00}</style><rect class=\"hit\" width=\"4\" height=\"4\"/></svg>";
  const auto t = formats::svg::read_tree(shared);
  ASSERT_TRUE(t) << t.error();
  ASSERT_EQ(t->children.size(), 1u);
  const auto& p = std::get<Path>(t->children[0].v);
  EXPECT_EQ(p.fill.color, (design::Rgb{0, 255, 0}));

  std::string universal = "<svg xmlns=\"http://www.w3.org/2000/svg\"><style>";
  for (int i = 0; i < 30000; ++i) universal += "*{fill:#" + std::string(i % 2 ? "f00" : "0f0") + "}";
  universal += "</style>";
  for (int i = 0; i < 2000; ++i) universal += "<rect width=\"1\" height=\"1\"/>";
  universal += "</svg>";
  const auto u = formats::svg::read_tree(universal);
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error(), "the SVG's style sheet needs more than 10000000 rule matches");
}

}  // namespace
