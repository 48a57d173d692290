// SVG artwork import: objects, threads, sizes, groups and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "formats/svg.hpp"
#include "formats/svg_tree.hpp"
#include "polyops/polyops.hpp"
#include "support/rng.hpp"

namespace {

using design::params::Style;

constexpr double UNIT_MM = 25.4 / 96.0;

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string doc(const std::string& body, const std::string& root = "") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\"" + (root.empty() ? "" : " " + root) + ">" + body + "</svg>";
}

geom::BBox box_of(const design::EmbObject& o) { return geom::BBox::of(o.shape.points()); }

TEST(SvgImport, SquareFillIsAnInchOfTatamiCentredWithItsThread) {
  design::Design d;
  const std::size_t threads = d.threads.size();
  const auto r = formats::svg::import(d, bytes(doc(R"svg(<rect x="10" y="10" width="96" height="96" fill="#123456"/>)svg")),
                                      std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_NEAR(r->width_mm, 25.4, 1e-9);
  EXPECT_NEAR(r->height_mm, 25.4, 1e-9);
  EXPECT_EQ(r->added, 1u);
  EXPECT_EQ(r->skipped, 0u);
  ASSERT_EQ(d.objects.size(), 1u);
  const design::EmbObject& o = d.objects[0];
  EXPECT_EQ(o.style, Style::Tatami);
  ASSERT_TRUE(o.shape.is<design::Area>());
  const geom::BBox b = box_of(o);
  EXPECT_NEAR(b.min_x, -12.7, 1e-9);
  EXPECT_NEAR(b.max_y, 12.7, 1e-9);
  ASSERT_EQ(d.threads.size(), threads + 1);
  EXPECT_EQ(d.threads[o.color].name, "#123456");
  EXPECT_EQ(d.threads[o.color].rgb, (design::Rgb{0x12, 0x34, 0x56}));
}

struct StrokeCase {
  const char* name;
  double px;
  std::optional<double> wanted;
  Style style;
  double width_mm;  // satin width; unchecked for runs
};

class SvgStroke : public testing::TestWithParam<StrokeCase> {};

TEST_P(SvgStroke, WidthChoosesSatinOrRun) {
  const StrokeCase& c = GetParam();
  design::Design d;
  const std::string body = "<path d=\"M0 0H96\" fill=\"none\" stroke=\"red\" stroke-width=\"" + std::to_string(c.px) +
                           "\"/>";
  const auto r = formats::svg::import(d, bytes(doc(body)), c.wanted);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(d.objects.size(), 1u);
  EXPECT_EQ(d.objects[0].style, c.style);
  if (c.style == Style::Satin) {
    EXPECT_NEAR(d.objects[0].params.width, c.width_mm, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Svg, SvgStroke,
    testing::Values(StrokeCase{"FourPixelsIsSatin", 4.0, std::nullopt, Style::Satin, 4.0 * UNIT_MM},
                    StrokeCase{"ThreePixelsIsRun", 3.0, std::nullopt, Style::Run, 0.0},
                    StrokeCase{"ScaledPastTwelveMillimetres", 12.0, 1000.0, Style::Satin, 12.0},
                    StrokeCase{"ScaledBelowHalfAMillimetre", 4.0, 10.0, Style::Satin, 0.5}),
    [](const testing::TestParamInfo<StrokeCase>& p) { return std::string(p.param.name); });

TEST(SvgImport, WantedWidthScalesAboutTheCentre) {
  design::Design d;
  const auto r = formats::svg::import(d, bytes(doc(R"svg(<rect width="96" height="48"/>)svg")), 100.0);
  ASSERT_TRUE(r) << r.error();
  EXPECT_NEAR(r->width_mm, 100.0, 1e-9);
  EXPECT_NEAR(r->height_mm, 50.0, 1e-9);
  const geom::BBox b = box_of(d.objects[0]);
  EXPECT_NEAR(b.min_x, -50.0, 1e-9);
  EXPECT_NEAR(b.max_y, 25.0, 1e-9);
}

TEST(SvgImport, FillThenOneLinePerSubpathWithSmoothNodes) {
  design::Design d;
  // Two subpaths; the first has a smooth join at (48, 0) with opposite handles.
  const std::string body =
      R"svg(<path fill="#00ff00" stroke="#0000ff" stroke-width="1" d="M0 0C0 -20 48 -20 48 0S96 20 96 0ZM0 40H96V60Z"/>)svg";
  const auto r = formats::svg::import(d, bytes(doc(body)), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(d.objects.size(), 3u);
  EXPECT_EQ(d.objects[0].style, Style::Tatami);
  EXPECT_EQ(d.objects[1].style, Style::Run);
  EXPECT_EQ(d.objects[2].style, Style::Run);
  const auto* line = d.objects[1].shape.get_if<design::Path>();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->closed);
  ASSERT_EQ(line->nodes.size(), 3u);
  EXPECT_EQ(line->nodes[0].kind, design::geometry::NodeKind::Corner);
  EXPECT_EQ(line->nodes[1].kind, design::geometry::NodeKind::Smooth);
  ASSERT_TRUE(line->nodes[1].h_out);
  EXPECT_NEAR(line->nodes[1].h_out->y, 20.0 * UNIT_MM, 1e-9);  // S reflects the incoming handle
  // Two threads, both new, each named after its colour.
  EXPECT_EQ(d.threads[d.objects[0].color].name, "#00FF00");
  EXPECT_EQ(d.threads[d.objects[1].color].name, "#0000FF");
  EXPECT_EQ(d.objects[1].color, d.objects[2].color);
}

TEST(SvgImport, FillRulesAndOverlappingRings) {
  // Two overlapping squares drawn in the same direction.
  const std::string overlap = "M0 0H60V60H0Z M30 30H90V90H30Z";
  struct Case {
    const char* what;
    std::string attrs;
    std::size_t rings;
    bool curved_kept;
  };
  const Case cases[] = {
      {"even-odd keeps the rings as they are", "fill-rule=\"evenodd\"", 2, true},
      {"nonzero resolves an overlap into one outline", "", 1, false},
  };
  for (const Case& c : cases) {
    design::Design d;
    const auto r = formats::svg::import(d, bytes(doc("<path " + c.attrs + " d=\"" + overlap + "\"/>")), std::nullopt);
    ASSERT_TRUE(r) << c.what;
    const auto* area = d.objects[0].shape.get_if<design::Area>();
    ASSERT_NE(area, nullptr) << c.what;
    EXPECT_EQ(area->rings.size(), c.rings) << c.what;
  }
  // A nonzero circle with a hole drawn the other way round is left curved.
  design::Design d;
  const std::string ring = R"svg(<path d="M0 50A50 50 0 1 0 100 50A50 50 0 1 0 0 50Z M25 50A25 25 0 1 1 75 50A25 25 0 1 1 25 50Z"/>)svg";
  ASSERT_TRUE(formats::svg::import(d, bytes(doc(ring)), std::nullopt));
  const auto* area = d.objects[0].shape.get_if<design::Area>();
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(area->rings.size(), 2u);
  EXPECT_TRUE(area->rings[0][0].h_out.has_value());
}

TEST(SvgImport, SkippedElementsAreCounted) {
  design::Design d;
  const std::string body = R"svg(
    <defs><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient></defs>
    <text>Words</text>
    <image href="photo.png" width="10" height="10"/>
    <rect width="10" height="10" fill="url(#g)" stroke="black"/>
    <use href="library.svg#star"/>
    <rect width="10" height="10" visibility="hidden"/>)svg";
  const auto r = formats::svg::import(d, bytes(doc(body)), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->added, 1u);    // the stroke of the gradient rectangle
  EXPECT_EQ(r->skipped, 4u);  // text, image, the gradient fill and the outside reference
}

// The bounds of an object's flattened outlines.
geom::BBox outline_box(const design::EmbObject& o) {
  geom::BBox b;
  for (const design::NodeListRef& l : o.shape.node_lists())
    for (const geom::Pt& p : design::geometry::flatten(*l.nodes, l.closed)) b.extend(p);
  return b;
}

TEST(SvgImport, SizesComeFromTheOutlinesNotTheAnchors) {
  // A circle turned 45° as a drawing program saves it: its anchors sit on the
  // diagonals, 71 % of its width apart.
  const std::string file = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg width="100mm" height="100mm" viewBox="0 0 100 100" version="1.1" xmlns="http://www.w3.org/2000/svg">
  <g id="layer1">
    <circle style="fill:#2ec27e;stroke:none" id="path1" cx="0" cy="70.710678" r="40" transform="rotate(-45)"/>
  </g>
</svg>)svg";
  design::Design d;
  const auto r = formats::svg::import(d, bytes(file), 100.0);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(d.objects.size(), 1u);
  const geom::BBox b = outline_box(d.objects[0]);
  EXPECT_NEAR(b.width(), 100.0, 0.05);
  EXPECT_NEAR(b.height(), 100.0, 0.05);
  EXPECT_NEAR(r->width_mm, b.width(), 1e-9);
  EXPECT_NEAR(r->height_mm, b.height(), 1e-9);
  EXPECT_NEAR(b.centre().x, 0.0, 0.05);

  // Without a wanted width the circle comes in at its own 80 mm.
  design::Design own;
  const auto same = formats::svg::import(own, bytes(file), std::nullopt);
  ASSERT_TRUE(same) << same.error();
  EXPECT_NEAR(same->width_mm, 80.0, 0.05);
}

TEST(SvgImport, TwoNodeLeafIsKeptAsARingAndAFlatOneCounted) {
  // A leaf of two curves, as logo artwork draws it, and a closed straight
  // "shape" of two nodes that encloses nothing.
  const std::string file = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg width="60mm" height="30mm" viewBox="0 0 60 30" xmlns="http://www.w3.org/2000/svg">
  <path style="fill:#26a269;stroke:none" d="m 10,15 c 10,-12 30,-12 40,0 c -10,12 -30,12 -40,0 z" id="leaf"/>
  <path style="fill:#000000;stroke:none" d="M 5,5 L 55,5 Z" id="hairline"/>
</svg>)svg";
  design::Design d;
  const auto r = formats::svg::import(d, bytes(file), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->added, 1u);
  EXPECT_EQ(r->skipped, 1u);
  ASSERT_EQ(d.objects.size(), 1u);
  const auto* area = d.objects[0].shape.get_if<design::Area>();
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(area->rings.size(), 1u);
  EXPECT_EQ(area->rings[0].size(), 4u);
  // The same lens: 40 mm long, each side bulging 9 mm (three quarters of its
  // handles' 12 mm).
  const geom::BBox b = outline_box(d.objects[0]);
  EXPECT_NEAR(b.width(), 40.0, 1e-6);
  EXPECT_NEAR(b.height(), 18.0, 0.01);
  EXPECT_NEAR(r->height_mm, 18.0, 0.01);
  // Each half encloses ∫ y dx = ∫ (36t − 36t²)(30 + 60t − 60t²) dt = 252 mm²
  // between its chord and its curve; the flattened outline lies just inside.
  EXPECT_NEAR(polyops::area(d.objects[0].rings()), 504.0, 1.0);
}

TEST(SvgImport, InvisibleAndClippedAwayShapesAreSkippedAndCounted) {
  // As design tools save artwork: a clipped badge, see-through helper shapes
  // and a faded-out layer.
  const std::string file = R"svg(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" viewBox="0 0 400 100">
<defs>
  <clipPath id="clip-badge"><rect x="0" y="0" width="100" height="100"/></clipPath>
</defs>
<g clip-path="url(#clip-badge)">
  <rect x="10" y="10" width="80" height="80" fill="#E01B24"/>
  <circle cx="150" cy="50" r="20" fill="#1A5FB4"/>
  <rect x="90" y="40" width="30" height="20" fill="#33D17A"/>
</g>
<rect x="10" y="10" width="80" height="80" transform="translate(300,0)" clip-path="url(#clip-badge)" fill="#F6D32D"/>
<rect x="120" y="10" width="20" height="20" style="opacity:0;fill:#ffffff;stroke:none"/>
<rect x="120" y="70" width="20" height="20" fill="#000000" fill-opacity="0"/>
<rect x="150" y="70" width="20" height="20" style="fill:#000000;fill-opacity:0;stroke:#241F31;stroke-width:1"/>
<g opacity="0"><path d="M 200,10 L 290,90" stroke="#000000" fill="none"/></g>
<rect x="200" y="10" width="10" height="10" fill="#613583" opacity="50%"/>
</svg>)svg";
  design::Design d;
  const auto r = formats::svg::import(d, bytes(file), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  // Kept: the red and the partly clipped green rectangles, the moved yellow one
  // inside its own clip, the outline of the see-through square and the
  // half-transparent square. Skipped: the circle outside the clip, the two
  // invisible squares and the faded-out line.
  EXPECT_EQ(r->added, 5u);
  EXPECT_EQ(r->skipped, 4u);
  std::vector<std::string> threads;
  for (const design::EmbObject& o : d.objects) threads.push_back(d.threads[o.color].name);
  EXPECT_EQ(threads, (std::vector<std::string>{"#E01B24", "#33D17A", "#F6D32D", "#241F31", "#613583"}));
  EXPECT_EQ(d.objects[3].style, Style::Run);
  // Hidden shapes do not stretch the artwork: it runs from x = 10 to 390.
  EXPECT_NEAR(r->width_mm, 380.0 * UNIT_MM, 1e-9);
}

TEST(SvgImport, FailuresLeaveTheDesignAlone) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"only a raster image", doc(R"svg(<image href="logo.png" width="10" height="10"/>)svg"),
       "the SVG has no filled or stroked shapes Velmora can stitch"},
      {"nothing painted", doc(R"svg(<rect width="10" height="10" fill="none"/>)svg"),
       "the SVG has no filled or stroked shapes Velmora can stitch"},
      {"compressed", std::string("\x1F\x8B\x08\x00\x00\x00", 6),
       "couldn't read the SVG (the file is compressed (SVGZ); save it as a plain SVG)"},
      {"not UTF-8", doc("<title>Entw\xFCrfe</title><rect width=\"1\" height=\"1\"/>"),
       "couldn't read the SVG (the file is not UTF-8 text)"},
      {"a kilometre-wide shape", doc(R"svg(<rect width="1e300" height="1" fill="red"/>)svg"),
       "the SVG has shapes too far out or too large to stitch"},
      {"an infinite transform", doc(R"svg(<path d="M0 0L1e308 0" stroke="red" transform="scale(1e10)"/>)svg"),
       "the SVG has shapes too far out or too large to stitch"},
      {"parse error", "<svg><rect></svg>", "couldn't read the SVG (start-end tags mismatch at line 1)"},
      {"doctype", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"/etc/passwd\">]><svg>&x;</svg>",
       "couldn't read the SVG (the document declares an entity (ENTITY), which is not read)"},
  };
  for (const Case& c : cases) {
    design::Design d;
    const design::Design before = d;
    const auto r = formats::svg::import(d, bytes(c.bytes), std::nullopt);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(d, before) << c.what;
  }
}

TEST(SvgImport, TwoImportsMakeTwoGroups) {
  design::Design d;
  const std::string art = doc(R"svg(<rect width="10" height="10"/><circle cx="20" cy="5" r="5" fill="red"/>)svg");
  ASSERT_TRUE(formats::svg::import(d, bytes(art), std::nullopt));
  ASSERT_TRUE(formats::svg::import(d, bytes(art), std::nullopt));
  ASSERT_EQ(d.objects.size(), 4u);
  EXPECT_EQ(d.objects[0].group, d.objects[1].group);
  EXPECT_EQ(d.objects[2].group, d.objects[3].group);
  EXPECT_NE(d.objects[0].group, d.objects[2].group);
  // Equal colours reuse the thread made by the first import.
  EXPECT_EQ(d.objects[1].color, d.objects[3].color);
}

// Files laid out the way common drawing programs save them.
TEST(SvgImport, DrawingProgramFiles) {
  // Layers with offsets, a millimetre page, styles in attributes and editor metadata.
  const std::string layered = R"svg(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!-- Created with a vector editor -->
<svg width="80mm" height="40mm" viewBox="0 0 80 40" version="1.1" id="svg5"
   xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
   xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
   xmlns="http://www.w3.org/2000/svg" xmlns:svg="http://www.w3.org/2000/svg">
  <sodipodi:namedview id="namedview7" pagecolor="#ffffff" inkscape:document-units="mm"/>
  <defs id="defs2"/>
  <g inkscape:label="Layer 1" inkscape:groupmode="layer" id="layer1" transform="translate(-10,-20)">
    <rect style="fill:#e01b24;fill-opacity:1;stroke:none;stroke-width:0.264583" id="rect1" width="40" height="20" x="10" y="20"/>
    <path style="fill:none;stroke:#1a5fb4;stroke-width:1.5;stroke-linecap:round" d="m 60,30 c 5,-5 15,-5 20,0" id="path2"/>
    <text xml:space="preserve" style="font-size:10px" x="15" y="50" id="text3"><tspan id="tspan3">Hi</tspan></text>
  </g>
</svg>)svg";
  // Class rules in a style element, a symbol placed twice and a clip path.
  const std::string classed = R"svg(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" id="Layer_1" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" x="0px" y="0px"
	 viewBox="0 0 200 100" style="enable-background:new 0 0 200 100;" xml:space="preserve">
<style type="text/css">
	.st0{fill:#F5C211;}
	.st1{fill:none;stroke:#241F31;stroke-width:4;stroke-miterlimit:10;}
</style>
<symbol  id="Star" viewBox="-10 -10 20 20">
	<polygon class="st0" points="0,-10 3,-3 10,-3 4,2 6,10 0,5 -6,10 -4,2 -10,-3 -3,-3 "/>
</symbol>
<g>
	<defs><rect id="SVGID_1_" width="200" height="100"/></defs>
	<clipPath id="SVGID_2_"><use xlink:href="#SVGID_1_"  style="overflow:visible;"/></clipPath>
	<line class="st1" x1="10" y1="90" x2="190" y2="90"/>
</g>
<use xlink:href="#Star"  width="20" height="20" x="-10" y="-10" transform="matrix(2 0 0 2 50 50)" style="overflow:visible;"/>
<use xlink:href="#Star"  width="20" height="20" x="-10" y="-10" transform="matrix(2 0 0 2 150 50)" style="overflow:visible;"/>
</svg>)svg";
  // Clip art of an older editor: a document type line over two lines, points for the page.
  const std::string typed = R"svg(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 20010904//EN"
"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd">
<!-- Created with a vector editor --><svg height="75pt" width="150pt" id="svg1322"
 xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">
  <metadata><title>Clip &amp; art</title></metadata>
  <g id="layer1"><path d="M 0,0 L 96,0 L 96,48 L 0,48 z" style="fill:#ff0000;stroke:#000000;stroke-width:4"/></g>
</svg>)svg";
  struct Case {
    const char* what;
    std::string file;
    std::vector<Style> styles;
    double width_mm, height_mm;
    std::size_t skipped;
  };
  const Case cases[] = {
      // The rectangle 40 mm wide from x = 0 to the curve's end at x = 70 mm.
      {"layers in millimetres", layered, {Style::Tatami, Style::Satin}, 70.0, 20.0, 1},
      {"a document type line", typed, {Style::Tatami, Style::Satin}, 96.0 * UNIT_MM, 48.0 * UNIT_MM, 0},
      {"classes and symbols", classed, {Style::Satin, Style::Tatami, Style::Tatami}, 180.0 * UNIT_MM,
       60.0 * UNIT_MM, 0},
  };
  for (const Case& c : cases) {
    design::Design d;
    const auto r = formats::svg::import(d, bytes(c.file), std::nullopt);
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    std::vector<Style> styles;
    for (const auto& o : d.objects) styles.push_back(o.style);
    EXPECT_EQ(styles, c.styles) << c.what;
    EXPECT_NEAR(r->width_mm, c.width_mm, 1e-6) << c.what;
    EXPECT_NEAR(r->height_mm, c.height_mm, 1e-6) << c.what;
    EXPECT_EQ(r->skipped, c.skipped) << c.what;
  }
}

}  // namespace

namespace {

// Hostile artwork: the work of an import stays bounded by budgets counted while
// it reads, and each refusal is one sentence.
TEST(SvgImportBounds, ManyDistinctColoursShareAtMostTheImportsThreads) {
  std::string body;
  for (int i = 0; i < 3000; ++i) {
    char fill[8];
    std::snprintf(fill, sizeof fill, "#%06x", (i * 2654435761u) & 0xFFFFFF);
    body += "<rect x=\"" + std::to_string(i % 60) + "\" y=\"" + std::to_string(i / 60) +
            "\" width=\"1\" height=\"1\" fill=\"" + fill + "\"/>";
  }
  design::Design d;
  const std::size_t before = d.threads.size();
  const auto r = formats::svg::import(d, bytes(doc(body)), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->added, 3000u);
  EXPECT_LE(d.threads.size(), before + 128);
  for (const auto& o : d.objects) EXPECT_LT(o.color, d.threads.size());
}

TEST(SvgImportBounds, OverlapsTooManyToResolveAreRefused) {
  std::string data;
  for (int i = 0; i < 20000; ++i) {
    const double x = (i % 100) * 0.05, y = (i / 100) * 0.05;
    data += "M" + std::to_string(x) + " " + std::to_string(y) + "h50v50h-50z";
  }
  design::Design d;
  const auto r = formats::svg::import(d, bytes(doc("<path fill=\"#f00\" d=\"" + data + "\"/>")), std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "a filled shape of the SVG overlaps itself too often to be resolved");
  EXPECT_TRUE(d.objects.empty());
}

TEST(SvgImportBounds, ElementAndSegmentCapsAreCountedWhileReading) {
  std::string many;
  for (int i = 0; i < 200001; ++i) many += "<g/>";
  design::Design d;
  const std::string too_big =
      "couldn't read the SVG (the SVG expands to more than 200000 elements or 2000000 path segments)";
  auto r = formats::svg::import(d, bytes(doc(many)), std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), too_big);

  // Path data stops being read at the segments left, not after the whole attribute.
  std::string data = "M0 0";
  for (int i = 0; i < 1000; ++i) data += i % 2 ? "h1" : "v1";
  EXPECT_EQ(formats::svg::parse_path_data(data, 10).size(), 10u);
  EXPECT_EQ(formats::svg::parse_path_data(data).size(), 1001u);
}

// Artwork as drawing programs write it, damaged at random: cut short, numbers
// swapped for extremes, stray path letters, markup and transforms spliced in.
// An import either fails and leaves the design as it was, or adds the objects
// it reports, every point finite.
TEST(SvgImportDamaged, RefusedWithTheDesignUntouchedOrImportedWhole) {
  const std::string sources[] = {
      doc(R"svg(<g transform="translate(10,10) rotate(30) scale(2 1) skewX(10)"><path d="M0 0L10 10H20V30C40 40 50 50 60 60S70 70 80 80Q90 90 100 100T110 110A20 10 30 1 0 150 150Z m5 5 l10 0 h5 v5 c1 1 2 2 3 3 s1 1 2 2 q1 1 2 2 t1 1 a5 5 0 0 1 10 10 z" fill="#f00" stroke="blue" stroke-width="4"/></g><rect x="5" y="5" width="30" height="20" rx="3" ry="4" style="fill:green;stroke:none"/><circle cx="50" cy="50" r="20" fill="rgb(10,20,30)"/><ellipse cx="20" cy="80" rx="10" ry="5" fill="none" stroke="#123"/><polygon points="0,0 10,0 10,10" fill-rule="evenodd"/><polyline points="0 0 5 5 10 0" fill="none" stroke="black" stroke-width="0.5"/><line x1="0" y1="0" x2="100" y2="100" stroke="red"/>)svg",
          R"svg(width="100mm" height="50mm" viewBox="0 0 200 100")svg"),
      doc(R"svg(<defs><style>.a{fill:#abc}</style></defs><g style="fill:red" transform="matrix(1 0 0 -1 0 100)"><path class="a" d="M10,10 L90,10 L90,90 L10,90 Z M30,30 L30,70 L70,70 L70,30 Z"/><text x="0" y="0">Hi</text></g><path d="M1e2,1.5e1l-.5.5.5-.5-1e-3 1E2zM 0 0 a 50 50 0 1 1 0.001 0 z" stroke="#00ff00" stroke-width="12" fill="none"/>)svg",
          R"svg(width="4in" height="10cm")svg"),
  };
  // Splices that keep the markup readable, so most files reach the path,
  // transform and style readers: numbers first, then path and transform text.
  const char* values[] = {"0",       "-1",   "1e308",   "-1e308", "1e-320", "nan", "inf",      "2147483648",
                          "-0",      ".",    "e",       "-",      ",",      "M",   "A",        "Z",
                          "C",       "q",    "rotate(", ")",      "%",      "mm",  "scale(0)", "matrix(0 0 0 0 0 0)",
                          "url(#x)", "none", "#"};
  constexpr std::size_t kNumbers = 9;
  const char* elements[] = {"<g transform=\"scale(0)\"><path d=\"M0 0h9v9z\"/></g>",
                            "<g transform=\"scale(1e300)\"><rect width=\"5\" height=\"5\"/></g>", "<path d=\"M0 0\"/>",
                            "<rect width=\"-5\" height=\"1e308\"/>", "<circle r=\"nan\"/>"};
  const std::optional<double> widths[] = {std::nullopt, 100.0, 0.0, 1e-9, 1e9, -5.0};
  test_support::Rng rng{20261216};
  for (int round = 0; round < 600; ++round) {
    std::string text = sources[rng.below(std::size(sources))];
    for (std::size_t edits = 1 + rng.below(6); edits > 0; --edits) {
      // Somewhere inside a quoted value, or just after a tag for whole elements.
      std::vector<std::size_t> inside, after_tag;
      bool quoted = false;
      std::size_t quotes = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
          quoted = ++quotes % 2 == 1;
        else if (quoted && quotes > 1)
          inside.push_back(i);  // the namespace stays
        else if (text[i] == '>' && i + 1 < text.size())
          after_tag.push_back(i + 1);
      }
      if (inside.empty() || after_tag.empty()) break;
      const std::size_t at = inside[rng.below(inside.size())];
      switch (rng.below(4)) {
        case 0: {  // a few characters of the value dropped
          const std::size_t span = 1 + rng.below(8);
          std::size_t end = at;
          while (end < text.size() && end < at + span && text[end] != '"') ++end;
          text.erase(at, end - at);
          break;
        }
        case 1:
          text.insert(at, values[rng.below(std::size(values))]);
          break;
        case 2: {  // a number replaced whole
          std::size_t end = at;
          while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
          text.replace(at, end - at, values[rng.below(kNumbers)]);
          break;
        }
        default:
          text.insert(after_tag[rng.below(after_tag.size())], elements[rng.below(std::size(elements))]);
          break;
      }
    }
    if (rng.below(10) == 0) text.resize(rng.below(text.size()));  // cut short
    design::Design d;
    d.add(design::Shape{}, Style::Run, 0);
    const design::Design before = d;
    const auto r = formats::svg::import(d, bytes(text), widths[rng.below(std::size(widths))]);
    if (!r) {
      ASSERT_TRUE(d == before) << text;
      continue;
    }
    ASSERT_EQ(d.objects.size(), before.objects.size() + r->added) << text;
    for (const design::EmbObject& o : d.objects)
      for (const geom::Pt& p : o.shape.points()) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << text;
  }
}

}  // namespace
