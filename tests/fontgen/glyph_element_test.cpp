/*
 * Checks how one SVG path element becomes pieces to sew, from the curve points up to satin
 * columns, running stitches and their settings. The helpers build a document of svg, g and path
 * from attribute strings and hand the path to element_pieces, whose result holds the pieces, a
 * flag for a shape that was left out and a flag for a spent point budget. The lower steps, such as
 * flattening path data, telling rails from rungs and finding hidden elements, are also called
 * directly, so a failure there points to the step at fault. Table rows cover the style and
 * attribute spellings.
 */
#include "fontgen/glyph_element.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/param_name.hpp"

namespace {

using design::params::Style;
using design::params::UnderlayKind;
using fontgen::element_pieces;
namespace xmlns = fontgen::xmlns;
using geom::Polyline;
using geom::Pt;

// A document with the path element (attributes as written) inside a group.
xmlns::Document doc_with(const std::string& path_attrs, const std::string& group_attrs = "") {
  // Both strings go into the markup unescaped, so callers write the quotes themselves. The
  // inkstitch prefix is declared on the root, and without that declaration the inkstitch:
  // attributes of the tests would have no namespace.
  const std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:inkstitch="http://inkstitch.org/namespace">)"
                           "<g " + group_attrs + "><path " + path_attrs + "/></g></svg>";
  auto doc = xmlns::parse(text);
  EXPECT_TRUE(doc) << doc.error();
  return std::move(*doc);
}

// Elements are numbered in document order from the root at 0. Another element placed before the
// path in doc_with would shift this index for the tests that use it.
constexpr std::size_t PATH = 2;  // svg, g, path

// Scale 1 and baseline 0 leave coordinates as they are, so expected points can be read straight
// from the d attribute.
fontgen::ElementPieces pieces_of(const std::string& path_attrs, const std::string& group_attrs = "") {
  return element_pieces(doc_with(path_attrs, group_attrs), PATH, 1.0, 0.0);
}

// Words that are not numbers are skipped: "x 3 y" gives 3, and "none" gives no value at all, the
// same as a missing attribute. The plain b="7" must not be mistaken for inkstitch:b. The mean of
// 0.2 and 0.4 needs a tolerance because their sum is not exact in binary.
TEST(GlyphParam, MeanOfTheNumbers) {
  const auto doc = doc_with(R"(inkstitch:a="0.2 0.4" inkstitch:b="x 3 y" inkstitch:c="none" b="7")");
  const auto& el = doc.elements[PATH];
  EXPECT_NEAR(*fontgen::param(el, "a"), 0.3, 1e-12);
  EXPECT_EQ(fontgen::param(el, "b"), 3.0);
  EXPECT_FALSE(fontgen::param(el, "c"));
  EXPECT_FALSE(fontgen::param(el, "missing"));
}

// The length that counts is that of the control polygon. At four points per unit, 0.1 units ask
// for 0.4 points and are raised to 2, 100 units ask for 400 and are cut to 64, and 2 units give 8.
// The start point comes on top, hence sizes 3, 65 and 9.
TEST(GlyphPolylines, CurvesGetFourPointsPerUnitWithinTwoAndSixtyFour) {
  // Control polygon 0.1 units long: still 2 points after the start.
  auto lines = fontgen::path_polylines("M0 0 C0.03 0 0.06 0 0.1 0");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 3u);
  // 100 units long: 64.
  lines = fontgen::path_polylines("M0 0 C30 0 60 0 100 0");
  EXPECT_EQ(lines[0].size(), 65u);
  // 2 units of quadratic control polygon: 8.
  lines = fontgen::path_polylines("M0 0 Q1 0 2 0");
  EXPECT_EQ(lines[0].size(), 9u);
  // Compared exactly: the last point has to be the curve's own end, or closed outlines and joined
  // strokes would show tiny gaps.
  EXPECT_EQ(lines[0].back(), (Pt{2, 0}));
}

TEST(GlyphPolylines, ClosingAddsTheFirstPointOnlyWhenMissing) {
  // The first subpath stops at (10,10), so Z appends (0,0). The second is already back at (20,0),
  // and another copy would make a segment of zero length.
  auto lines = fontgen::path_polylines("M0 0 L10 0 L10 10 Z M20 0 L30 0 L20 0 Z");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (Polyline{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
  EXPECT_EQ(lines[1], (Polyline{{20, 0}, {30, 0}, {20, 0}}));
  // Single points are no polylines; a malformed command in between is skipped.
  lines = fontgen::path_polylines("M5 5 M0 0 L1 Q L2 0");
  // M5 5 is followed by another M and so stays a single point. L1 lacks its y and Q lacks its
  // numbers; both are dropped, and reading goes on at L2 0 from the unchanged start (0,0).
  EXPECT_EQ(lines, (std::vector<Polyline>{{{0, 0}, {2, 0}}}));
}

TEST(GlyphRails, ARungCrossingBothRailsIsTheOnlyRung) {
  const std::vector<Polyline> lines{{{0, 0}, {0, 10}}, {{-1, 5}, {5, 5}}, {{4, 0}, {4, 10}}};
  EXPECT_EQ(fontgen::rails_and_rungs(lines), (std::pair<std::size_t, std::size_t>{0, 2}));
}

TEST(GlyphRails, WithoutTwoClearRailsTheLongestTwoAreTaken) {
  // No line crosses exactly two others: rails by length, the earlier first among equals.
  const std::vector<Polyline> lines{{{0, 0}, {0, 3}}, {{10, 0}, {10, 20}}, {{20, 0}, {20, 3}}, {{30, 0}, {30, 20}}};
  EXPECT_EQ(fontgen::rails_and_rungs(lines), (std::pair<std::size_t, std::size_t>{1, 3}));
  // With three equal lengths the order of the path data decides, so the result is the same on each
  // run.
  const std::vector<Polyline> equal{{{0, 0}, {0, 5}}, {{10, 0}, {10, 5}}, {{20, 0}, {20, 5}}};
  EXPECT_EQ(fontgen::rails_and_rungs(equal), (std::pair<std::size_t, std::size_t>{0, 1}));
}

TEST(GlyphRails, TouchingCountsAndCollinearDoesNot) {
  // The rung ends exactly on both rails; a collinear overlap of a rail with the
  // fourth line counts for nothing.
  const std::vector<Polyline> lines{
      {{0, 0}, {0, 10}}, {{0, 5}, {4, 5}}, {{4, 0}, {4, 10}}, {{0, 8}, {0, 15}}};
  EXPECT_EQ(fontgen::rails_and_rungs(lines), (std::pair<std::size_t, std::size_t>{0, 2}));
}

TEST(GlyphSatin, TwoSubpathsAreTheRailsAThirdCrossingBothIsARung) {
  const auto two = pieces_of(R"(inkstitch:satin_column="true" d="M0 0 L0 10 M4 0 L4 10")");
  ASSERT_EQ(two.pieces.size(), 1u);
  EXPECT_FALSE(two.left_out);
  // std::get throws if the piece holds another kind of shape, so this line also checks that the
  // path became a satin.
  const auto& s = std::get<lettering::Satin>(two.pieces[0].shape);
  EXPECT_EQ(s.left, (Polyline{{0, 0}, {0, 10}}));
  EXPECT_EQ(s.right, (Polyline{{4, 0}, {4, 10}}));
  EXPECT_TRUE(s.rungs.empty());
  EXPECT_EQ(two.pieces[0].style, Style::Satin);

  // "TRUE" in capitals is accepted as well. The rung comes second in the path data, so the rails
  // have to be found by their crossings and not by position.
  const auto three = pieces_of(R"(inkstitch:satin_column="TRUE" d="M0 0 L0 10 M-1 5 L5 6 M4 0 L4 10")");
  ASSERT_EQ(three.pieces.size(), 1u);
  const auto& t = std::get<lettering::Satin>(three.pieces[0].shape);
  EXPECT_EQ(t.left, (Polyline{{0, 0}, {0, 10}}));
  EXPECT_EQ(t.right, (Polyline{{4, 0}, {4, 10}}));
  // The rung keeps its drawn ends at x = -1 and x = 5, beyond the rails at 0 and 4; it is not
  // trimmed to them.
  EXPECT_EQ(t.rungs, (std::vector<Polyline>{{{-1, 5}, {5, 6}}}));
}

// The first rail is the satin's left one, the second its right one.
struct ReverseCase {
  const char* value;
  bool first_reversed;
  bool second_reversed;
};

class GlyphReverseRails : public testing::TestWithParam<ReverseCase> {};

TEST_P(GlyphReverseRails, ReversesTheNamedRails) {
  const auto& c = GetParam();
  const auto got = pieces_of(std::string(R"(inkstitch:satin_column="true" inkstitch:reverse_rails=")") + c.value +
                             R"(" d="M0 0 L0 10 M4 0 L4 10")");
  // at(0) throws when no piece came out, which fails this one row instead of reading past an empty
  // vector.
  const auto& s = std::get<lettering::Satin>(got.pieces.at(0).shape);
  // The rails have two points, so finding the far end (y = 10) in front is enough to show the
  // reversal.
  EXPECT_EQ(s.left.front(), (c.first_reversed ? Pt{0, 10} : Pt{0, 0}));
  EXPECT_EQ(s.right.front(), (c.second_reversed ? Pt{4, 10} : Pt{4, 0}));
}

// The value is matched with its case, so "Both" reverses nothing. GoogleTest wants distinct names
// within a suite, and the row index keeps "both" and "Both" apart whatever param_name makes of
// them.
INSTANTIATE_TEST_SUITE_P(Values, GlyphReverseRails,
                         testing::Values(ReverseCase{"both", true, true}, ReverseCase{"first", true, false},
                                         ReverseCase{"second", false, true}, ReverseCase{"Both", false, false},
                                         ReverseCase{"none", false, false}),
                         [](const auto& row) {
                           return test_support::param_name(row.param.value) + std::to_string(row.index);
                         });

// Zero pieces and left_out are separate results: a stroked path without data, or a satin with a
// single subpath, gives nothing to sew and yet does not count as left out.
struct KindCase {
  const char* name;
  const char* attrs;
  std::size_t pieces;
  bool left_out;
};

class GlyphKinds : public testing::TestWithParam<KindCase> {};

TEST_P(GlyphKinds, DecideTheStitch) {
  const auto got = pieces_of(GetParam().attrs);
  EXPECT_EQ(got.pieces.size(), GetParam().pieces);
  EXPECT_EQ(got.left_out, GetParam().left_out);
}

// A path without the satin flag needs a stroke to be sewn, and its subpaths become one piece each,
// so the stroked line with two gives 2. The rows also pin how style is read: property names match
// as a whole, blanks and case are ignored, the last declaration wins, and style beats the
// presentation attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphKinds,
    testing::Values(
        KindCase{"satin yes is no satin", R"(inkstitch:satin_column="yes" d="M0 0 L0 9 M4 0 L4 9")", 0, true},
        KindCase{"satin 1 is no satin", R"(inkstitch:satin_column="1" d="M0 0 L0 9 M4 0 L4 9")", 0, true},
        KindCase{"satin of one subpath", R"(inkstitch:satin_column="true" d="M0 0 L0 9")", 0, false},
        KindCase{"filled shape", R"(style="fill:#000000;stroke:none" d="M0 0 L9 0 L9 9 Z")", 0, true},
        KindCase{"stroked line", R"(style="stroke:#000000" d="M0 0 L9 0 M0 5 L9 5")", 2, false},
        KindCase{"no style", R"(d="M0 0 L9 0")", 0, true},
        KindCase{"stroked without data", R"(style="stroke:#000")", 0, false},
        // Inkscape writes its own stroke property beside the real one.
        KindCase{"inkscape stroke none", R"(style="fill:none;stroke:#000000;stroke-width:0.26;-inkscape-stroke:none" d="M0 0 L9 0")", 1, false},
        KindCase{"inkscape stroke before stroke", R"(style="-inkscape-stroke:none;stroke:#1a1a1a" d="M0 0 L9 0")", 1, false},
        KindCase{"stroke none after inkscape stroke", R"(style="-inkscape-stroke:hairline;stroke:none;fill:#000" d="M0 0 L9 0 L9 9 Z")", 0, true},
        KindCase{"spaced and upper case", R"(style=" Stroke : NONE ; fill:#000" d="M0 0 L9 0 L9 9 Z")", 0, true},
        KindCase{"later declaration wins", R"(style="stroke:none;stroke:#000" d="M0 0 L9 0")", 1, false},
        KindCase{"stroke width alone", R"(style="stroke-width:0.5;fill:#000" d="M0 0 L9 0 L9 9 Z")", 0, true},
        KindCase{"presentation attribute", R"(stroke="#000" fill="none" d="M0 0 L9 0")", 1, false},
        KindCase{"style over presentation", R"(style="stroke:none" stroke="#000" d="M0 0 L9 0")", 0, true}),
    [](const auto& row) { return test_support::param_name(row.param.name); });

struct RepeatCase {
  const char* value;
  int repeats;
};

class GlyphRepeats : public testing::TestWithParam<RepeatCase> {};

TEST_P(GlyphRepeats, RoundHalfAwayAndLimitToOneToNine) {
  const auto got = pieces_of(std::string(R"(style="stroke:#000" inkstitch:repeats=")") + GetParam().value +
                             R"(" d="M0 0 L9 0")");
  EXPECT_EQ(got.pieces.at(0).params.repeats, GetParam().repeats);
}

// 2.5 tells the rounding modes apart: half away from zero gives 3, half to even would give 2. A
// value without a number falls back to 1.
INSTANTIATE_TEST_SUITE_P(Values, GlyphRepeats,
                         testing::Values(RepeatCase{"2.5", 3}, RepeatCase{"0", 1}, RepeatCase{"12", 9},
                                         RepeatCase{"x", 1}),
                         [](const auto& row) { return test_support::param_name(row.param.value); });

TEST(GlyphParams, RunningStitchSettings) {
  const auto got = pieces_of(R"(style="stroke:#000" d="M0 0 L9 0")");
  const auto& p = got.pieces.at(0).params;
  // These are the defaults of a path that sets nothing. Exact comparison works here because a
  // single number passes through without arithmetic.
  EXPECT_EQ(p.stitch_len, 2.5);
  EXPECT_EQ(p.repeats, 1);
  EXPECT_EQ(p.min_len, 0.3);
  const auto set = pieces_of(
      R"(style="stroke:#000" inkstitch:running_stitch_length_mm="1.8" inkstitch:min_stitch_length_mm="0.5" d="M0 0 L9 0")");
  EXPECT_EQ(set.pieces.at(0).params.stitch_len, 1.8);
  EXPECT_EQ(set.pieces.at(0).params.min_len, 0.5);
}

TEST(GlyphParams, SatinSettingsAndUnderlayInOrder) {
  const auto plain = pieces_of(R"(inkstitch:satin_column="true" d="M0 0 L0 9 M4 0 L4 9")");
  const auto& p = plain.pieces.at(0).params;
  EXPECT_EQ(p.spacing, 0.4);
  EXPECT_EQ(p.pull_comp, 0.0);
  EXPECT_EQ(p.pull_pct, 0.0);
  EXPECT_EQ(p.min_len, 0.3);
  EXPECT_TRUE(p.underlay.empty());

  // The attributes name zigzag, contour and center in that order, but the underlay list has to
  // come out as center, edge, zigzag. The main spacing is the mean of 0.3 and 0.5.
  const auto set = pieces_of(
      R"(inkstitch:satin_column="true" inkstitch:zigzag_spacing_mm="0.3 0.5" inkstitch:pull_compensation_mm="0.2" )"
      R"(inkstitch:zigzag_underlay="True" inkstitch:zigzag_underlay_spacing_mm="2" inkstitch:contour_underlay="true" )"
      R"(inkstitch:contour_underlay_inset_mm="0.3" inkstitch:center_walk_underlay="true" d="M0 0 L0 9 M4 0 L4 9")");
  const auto& q = set.pieces.at(0).params;
  EXPECT_NEAR(q.spacing, 0.4, 1e-12);
  EXPECT_EQ(q.pull_comp, 0.2);
  ASSERT_EQ(q.underlay.size(), 3u);
  EXPECT_EQ(q.underlay[0].kind, UnderlayKind::Center);
  EXPECT_EQ(q.underlay[0].stitch_len, 1.5);
  EXPECT_EQ(q.underlay[1].kind, UnderlayKind::Edge);
  EXPECT_EQ(q.underlay[1].inset, 0.3);
  EXPECT_EQ(q.underlay[2].kind, UnderlayKind::Zigzag);
  // The contour inset of 0.3 does not carry over to the zigzag underlay, which has its own value
  // of 0.5.
  EXPECT_EQ(q.underlay[2].inset, 0.5);
  EXPECT_EQ(q.underlay[2].spacing, 2.0);
  EXPECT_EQ(q.underlay[2].stitch_len, 2.5);
  // Values outside their range are clamped by validation.
  const auto wild = pieces_of(R"(inkstitch:satin_column="true" inkstitch:zigzag_spacing_mm="-3" d="M0 0 L0 9 M4 0 L4 9")");
  EXPECT_GT(wild.pieces.at(0).params.spacing, 0.0);
}

TEST(GlyphMapping, TransformsInnermostFirstThenScaleAndBaseline) {
  // The layer moves by 10 units in x; the path itself doubles first.
  const auto doc = doc_with(R"x(style="stroke:#000" transform="scale(2)" d="M1 50 L2 50")x", R"x(transform="translate(10,0)")x");
  // Traced for the first point: x goes 1, doubled 2, moved 12, scaled 6; y goes 50, doubled 100,
  // less the baseline 40 is 60, scaled 30. Moving before doubling would give x = 22 ahead of the
  // scale, and scaling before the baseline is taken off would give y = 10.
  const auto got = element_pieces(doc, PATH, 0.5, 40.0);
  const auto& run = std::get<lettering::Run>(got.pieces.at(0).shape);
  EXPECT_EQ(run.pts, (Polyline{{6, 30}, {7, 30}}));
  // A transform that does not read is ignored.
  const auto bad = doc_with(R"x(style="stroke:#000" transform="scale(" d="M1 50 L2 50")x", R"x(transform="translate(10,0)")x");
  EXPECT_EQ(std::get<lettering::Run>(element_pieces(bad, PATH, 1.0, 0.0).pieces.at(0).shape).pts,
            (Polyline{{11, 50}, {12, 50}}));
}

TEST(GlyphHidden, DisplayNoneBelowTheLayerHidesAndTheLayerItselfDoesNot) {
  // svg 0, layer 1 (hidden, as font editors leave it), group 2 (hidden), path 3, path 4.
  const auto doc = xmlns::parse(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><g style="display:none"><g style="opacity:1;display : none">)"
      R"(<path d="M0 0 L9 0"/></g><path display="none" d="M0 0 L9 0"/><path style="display:inline" d="M0 0"/></g></svg>)");
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_TRUE(fontgen::hidden_within(*doc, 3, 1));
  EXPECT_TRUE(fontgen::hidden_within(*doc, 4, 1));
  // Path 5 sits directly in the hidden layer, so the search upwards has to stop before it reads
  // the layer's own style. For the same reason the last check, where element and layer are one, is
  // false.
  EXPECT_FALSE(fontgen::hidden_within(*doc, 5, 1));
  EXPECT_FALSE(fontgen::hidden_within(*doc, 2, 2));
}

// Lines whose boxes all overlap but which never cross: counting crossings pair by
// pair would compare billions of segments; past its budget the longest two are the rails.
TEST(GlyphRails, ManyLongLinesStopAtTheSearchBudget) {
  // A single pair of these lines already means 2,999 by 2,999 segments, about nine million
  // comparisons.
  std::vector<Polyline> lines;
  for (int k = 0; k < 60; ++k) {
    Polyline l;
    // The lines repeat one zigzag, each 0.001 higher than the one before, so the vertical gap
    // between two of them is the same at every x.
    for (int i = 0; i < 3000; ++i) l.push_back({i * 0.01, k * 0.001 + (i % 2) * 0.01});  // same phase: no crossing
    if (k == 17 || k == 42) l.push_back({40.0, k * 0.001});  // the two longest
    lines.push_back(std::move(l));
  }
  EXPECT_EQ(fontgen::rails_and_rungs(lines), (std::pair<std::size_t, std::size_t>{17, 42}));
}

TEST(GlyphMapping, PathPointsComeFromTheFilesBudget) {
  std::string d = "M0 0";
  for (int i = 1; i <= 1000; ++i) d += " L" + std::to_string(i) + " 0";
  const auto doc = doc_with(R"(style="stroke:#000" d=")" + d + R"(")");
  // The path has 1,001 points, the start and a thousand lines. 600 cannot hold them, and the
  // result then has no pieces at all instead of a shortened line.
  std::size_t left = 600;
  const auto over = element_pieces(doc, PATH, 1.0, 0.0, &left);
  EXPECT_TRUE(over.over_budget);
  EXPECT_TRUE(over.pieces.empty());
  left = 5000;
  const auto fits = element_pieces(doc, PATH, 1.0, 0.0, &left);
  EXPECT_FALSE(fits.over_budget);
  ASSERT_EQ(fits.pieces.size(), 1u);
  // The budget is reduced through the pointer, by the points used, so a caller can pass the same
  // variable for one path after another.
  EXPECT_EQ(left, 5000u - 1001u);
}

}  // namespace
