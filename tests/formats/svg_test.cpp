/*
 * Checks the text of SVG output by string comparison, along two separate paths. Stitch patterns go
 * through the format writer and come back as polylines in tenths of a millimetre, while designs go
 * through cut_lines and come back as outline paths in millimetres around a centred origin. Both
 * the title and the object ids of a cutting file carry escaped names, so the escaping rules are
 * tested first on their own. Small builders supply the inputs, and substring counts stand in for a
 * parser where the full text is not compared.
 */
#include "formats/svg.hpp"
#include "formats/markup.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Format;

namespace {

std::string drawing(const stitch::Pattern& p) {
  const auto b = write_ok(Format::Svg, p, "label", {});
  return std::string(b.begin(), b.end());
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
  return n;
}

// The square is centred on the origin with side 2 * half, so a half of 10 gives corners at plus
// and minus 10. The design name holds angle brackets on purpose, which makes the title need
// escaping too.
design::Design square_design(double half, std::string name) {
  design::Design d;
  d.name = "Bag <front>";
  design::Area area;
  area.rings.push_back(design::geometry::corners({{-half, -half}, {half, -half}, {half, half}, {-half, half}}));
  d.add(area, design::params::Style::Applique, 0);
  d.objects.back().name = std::move(name);
  return d;
}

}  // namespace

// An entity already in the input gets no special treatment: its ampersand is escaped like any
// other, so "&lt;" becomes "&amp;lt;". Apostrophes and valid UTF-8 pass through unchanged.
TEST(SvgEscape, ReplacesTheFourCharactersOnce) {
  EXPECT_EQ(formats::xml_escape("a&b<c>\"d\"&lt;"), "a&amp;b&lt;c&gt;&quot;d&quot;&amp;lt;");
  EXPECT_EQ(formats::xml_escape("plain 'text' é"), "plain 'text' é");
}

// The name becomes the test's suffix, so it must be unique and use only letters, digits and
// underscores.
struct XmlCase {
  std::string name;
  std::string in, out;
};

class XmlEscapeSafe : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlEscapeSafe, KeepsOnlyWhatXmlAllows) { EXPECT_EQ(formats::xml_escape(GetParam().in), GetParam().out); }

// The literals are split because a hex escape swallows every hex digit after it: "\x01b" would be
// one byte, not two. The explicit length 6 keeps the embedded NUL and the "c" behind it.
// Disallowed bytes are dropped, not replaced.
INSTANTIATE_TEST_SUITE_P(
    Text, XmlEscapeSafe,
    ::testing::Values(XmlCase{"controls", std::string("a\x01" "b\x1f" "\x00" "c", 6), "abc"},
                      XmlCase{"tab_and_line_ends", "a\tb\nc\rd", "a\tb\nc\rd"},
                      XmlCase{"stray_bytes", "a\xff" "b\xc3", "ab"},
                      XmlCase{"overlong_nul", "a\xc0\x80" "b", "ab"},
                      XmlCase{"surrogate", "a\xed\xa0\x80" "b", "ab"},
                      XmlCase{"nonchar_fffe", "a\xef\xbf\xbe" "b", "ab"},
                      XmlCase{"four_byte", "\xf0\x9f\xa7\xb5 <", "\xf0\x9f\xa7\xb5 &lt;"}),
    [](const auto& p) { return p.param.name; });

TEST(SvgCutLines, ControlCharactersInNamesLeaveWellFormedText) {
  // The length counts the two control bytes and the escape byte. Only those three vanish, so the
  // id keeps its space and reads "Patch [1".
  design::Design d = square_design(10, std::string("Patch\x01\x02 \x1b[1", 11));
  d.name = std::string("Bag\x07", 4);
  const std::string s = formats::svg::cut_lines(d);
  for (char c : s) {
    // Where char is signed, bytes of 0x80 and above would be negative and fail the range check
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 || c == '\n') << "control byte " << static_cast<int>(u);
  }
  EXPECT_NE(s.find("<title>Bag cutting lines</title>"), std::string::npos);
  EXPECT_NE(s.find("id=\"Patch [1\""), std::string::npos);
}

// The jump's landing point starts the second run, and the trim ends it. The stitch at 80,5 is then
// alone and gets no polyline, yet it still widens the box: 80 plus a margin of 20 on each side
// gives 120 units, or 12mm.
TEST(SvgDrawing, JumpSplitsARunAndLonePointsAreDropped) {
  const auto p = plan_of({{0, 0, Cmd::Stitch}, {10, 0, Cmd::Stitch}, {50, 5, Cmd::Jump}, {60, 5, Cmd::Stitch},
                          {60, 5, Cmd::Trim}, {80, 5, Cmd::Stitch}, {80, 5, Cmd::End}},
                         {{{0x12, 0xab, 0xef}, "Teal"}});
  const std::string s = drawing(p);
  EXPECT_EQ(s,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-20 -20 120 45\" width=\"12mm\" height=\"4.5mm\">\n"
            "<polyline fill=\"none\" stroke=\"#12abef\" stroke-width=\"3.5\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\" points=\"0,0 10,0\"/>\n"
            "<polyline fill=\"none\" stroke=\"#12abef\" stroke-width=\"3.5\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\" points=\"50,5 60,5\"/>\n"
            "</svg>\n");
}

TEST(SvgDrawing, EmptyPlanIsFourMillimetresSquare) {
  const std::string s = drawing(plan_of({{0, 0, Cmd::End}}));
  EXPECT_EQ(s,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-20 -20 40 40\" width=\"4mm\" height=\"4mm\">\n"
            "</svg>\n");
}

TEST(SvgDrawing, HugeDrawingSizeIsPlainDecimal) {
  // A plan read from a file may span 100 m: 1,000,000 units with the margin.
  const std::string s = drawing(plan_of({{0, 0, Cmd::Jump}, {999960, 0, Cmd::Stitch}, {999960, 0, Cmd::End}}));
  // 999960 plus two margins of 20 is exactly 1000000, which default stream formatting would print
  // as 1e+06.
  EXPECT_TRUE(s.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-20 -20 1000000 40\" "
                            "width=\"100000mm\" height=\"4mm\">\n"))
      << s;
}

// Both a colour change and a stop move on to the next colour entry. The single white entry serves
// the first block, leaving two blocks to fall back to black.
TEST(SvgDrawing, BlocksWithoutColourEntryAreBlack) {
  const auto p = plan_of({{0, 0, Cmd::Stitch}, {5, 0, Cmd::Stitch}, {5, 0, Cmd::ColorChange}, {0, 5, Cmd::Stitch},
                          {5, 5, Cmd::Stitch}, {5, 5, Cmd::Stop}, {9, 9, Cmd::Stitch}, {9, 0, Cmd::Stitch},
                          {9, 0, Cmd::End}},
                         {{{255, 255, 255}, "White"}});
  const std::string s = drawing(p);
  EXPECT_EQ(count(s, "<polyline"), 3u);
  EXPECT_EQ(count(s, "stroke=\"#ffffff\""), 1u);
  EXPECT_EQ(count(s, "stroke=\"#000000\""), 2u);
}

TEST(SvgCut, HoopFieldAndNumbers) {
  struct Case {
    double w, h;
    const char* root;
  };
  // The box starts at minus half the hoop size, so 126.5 gives -63.25, and one unit is one
  // millimetre. With no objects, the centre cross is the only path.
  const Case cases[] = {
      {100, 100, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"-50 -50 100 100\">"},
      {126.5, 110,
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"126.5mm\" height=\"110mm\" viewBox=\"-63.25 -55 126.5 110\">"},
      // Plain decimals even where an exponent form would be shorter.
      {200000, 0.25,
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200000mm\" height=\"0.25mm\" viewBox=\"-100000 -0.125 200000 0.25\">"},
  };
  for (const Case& c : cases) {
    design::Design d;
    d.hoop.width = c.w;
    d.hoop.height = c.h;
    d.name = "Logo";
    const std::string s = formats::svg::cut_lines(d);
    EXPECT_EQ(s, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + c.root +
                     "\n<title>Logo cutting lines</title>\n"
                     "<path d=\"M-3 0 L3 0 M0 -3 L0 3\" fill=\"none\" stroke=\"#d11\" stroke-width=\"0.1\"/>\n"
                     "</svg>\n");
  }
}

TEST(SvgCut, AppliqueOutlinesAreEscapedAndOffset) {
  design::Design d = square_design(10, "Patch & \"Star\"");
  const std::string s = formats::svg::cut_lines(d);
  EXPECT_NE(s.find("<title>Bag &lt;front&gt; cutting lines</title>"), std::string::npos);
  EXPECT_NE(s.find("id=\"Patch &amp; &quot;Star&quot;\""), std::string::npos);
  // The ring starts at 10,10 although the input starts at -10,-10, so this text also pins the
  // start corner, direction and three decimals.
  EXPECT_NE(s.find("d=\"M10.000 10.000 L-10.000 10.000 L-10.000 -10.000 L10.000 -10.000 Z\" fill=\"none\" fill-rule=\"evenodd\" stroke=\"#000\" stroke-width=\"0.1\"/>\n"),
            std::string::npos);

  // A positive offset grows the outline: 10 + 1.5 puts the edges at 11.5.
  d.objects[0].params.applique.cut_offset = 1.5;
  const std::string grown = formats::svg::cut_lines(d);
  EXPECT_NE(grown.find("-11.500"), std::string::npos);
  EXPECT_EQ(grown.find("M10.000 10.000"), std::string::npos);

  // A shrink that removes the shape leaves the object out.
  d.objects[0].params.applique.cut_offset = -20;
  // Shrinking by 20 exceeds the half width of 10, so the one path left is the centre cross.
  EXPECT_EQ(count(formats::svg::cut_lines(d), "<path"), 1u);
}

TEST(SvgCut, ChosenIdsReplaceTheAppliqueRule) {
  design::Design d = square_design(5, "A");
  design::Area other;
  other.rings.push_back(design::geometry::corners({{20, 20}, {30, 20}, {30, 30}}));
  // Tatami is left out by default, so B can appear only when its id is passed. Passing ids also
  // drops A, which the default would include.
  const std::uint64_t id = d.add(other, design::params::Style::Tatami, 0);
  d.objects.back().name = "B";
  const std::uint64_t ids[] = {id};
  const std::string chosen = formats::svg::cut_lines(d, std::span<const std::uint64_t>(ids));
  EXPECT_NE(chosen.find("id=\"B\""), std::string::npos);
  EXPECT_EQ(chosen.find("id=\"A\""), std::string::npos);
  const std::string all = formats::svg::cut_lines(d);
  EXPECT_NE(all.find("id=\"A\""), std::string::npos);
  EXPECT_EQ(all.find("id=\"B\""), std::string::npos);
}

// A 100,000-point ring that crosses itself everywhere: the cutting line is
// made from a bounded ring, so it comes out in moments and stays a usable size.
TEST(SvgCutLines, HugeSelfIntersectingRingIsBounded) {
  std::vector<geom::Pt> pts;
  for (int i = 0; i < 100'000; ++i) {
    // The radius swings between 5 and 35 while each step turns about 137.5 degrees, so successive
    // edges cut across the middle.
    const double a = i * 2.399963, r = 20.0 + 15.0 * std::sin(i * 0.37);  // golden-angle jumps
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  design::Design d;
  design::Area area;
  area.rings.push_back(design::geometry::corners(pts));
  d.add(area, design::params::Style::Applique, 0);
  const std::string s = formats::svg::cut_lines(d);
  // One path is the centre cross and the other is the object. The limit on line segments below is
  // four times the input point count.
  EXPECT_EQ(count(s, "<path"), 2u);
  EXPECT_LT(count(s, "L"), 400'000u);
}
