/*
 * Feeds short path strings and transform lists to the parsers and compares the results with
 * segments and points worked out by hand. Path segments come out in absolute coordinates, so what
 * a command yields can depend on the current point, the subpath start and the last control point
 * left by earlier commands. Bad path data leaves a Malformed entry in the list, and reading
 * resumes at a later command. A bad transform list instead gives no matrix at all.
 */
#include "fontgen/svg_path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/param_name.hpp"

namespace {

using namespace fontgen::svg;
using geom::Pt;

std::vector<Segment> parse(const char* d) { return parse_path_data(d); }

TEST(PathData, AbsoluteAndRelativeCommands) {
  // From (10, 20), l5 0 reaches (15, 20), h5 moves x to 20 and v-10 moves y to 10. H0 and V0 each
  // set one coordinate and keep the other.
  const auto s = parse("M10,20 l5 0 h5 v-10 H0 V0 z");
  const std::vector<Segment> want{MoveTo{{10, 20}}, LineTo{{15, 20}}, LineTo{{20, 20}}, LineTo{{20, 10}},
                                  LineTo{{0, 10}},  LineTo{{0, 0}},   ClosePath{}};
  EXPECT_EQ(s, want);
}

TEST(PathData, NumbersAfterAMoveDrawLines) {
  // Extra pairs inherit the move's relative or absolute form: after m1 1, the pair 2 2 is added to
  // give (3, 3), then 3 3 gives (6, 6).
  EXPECT_EQ(parse("m1 1 2 2 3 3"), (std::vector<Segment>{MoveTo{{1, 1}}, LineTo{{3, 3}}, LineTo{{6, 6}}}));
  EXPECT_EQ(parse("M1 1 2 2"), (std::vector<Segment>{MoveTo{{1, 1}}, LineTo{{2, 2}}}));
}

TEST(PathData, CompactNumbers) {
  // Signs and second decimal points start new numbers; exponents are part of one.
  EXPECT_EQ(parse("M-1-2L.5.5 1e1-1E-1"),
            (std::vector<Segment>{MoveTo{{-1, -2}}, LineTo{{0.5, 0.5}}, LineTo{{10, -0.1}}}));
}

TEST(PathData, RelativeMoveAfterCloseStartsFromTheSubpathStart) {
  // z puts the current point back at (10, 10), so m1 1 lands on (11, 11) and not on (16, 11).
  const auto s = parse("M10 10 l5 0 z m1 1 l1 0");
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[3], Segment(MoveTo{{11, 11}}));
  EXPECT_EQ(s[4], Segment(LineTo{{12, 11}}));
}

TEST(PathData, SmoothCurvesReflectTheLastControlPoint) {
  const auto s = parse("M0 0 C0 10 10 10 10 0 S20 -10 20 0 Q25 5 30 0 T40 0 S50 0 50 0");
  ASSERT_EQ(s.size(), 6u);
  // Control point (10, 10) mirrored about the current point (10, 0) gives (10, -10).
  EXPECT_EQ(s[2], Segment(CubicTo{{10, -10}, {20, -10}, {20, 0}}));
  // T has no control point of its own: (25, 5) mirrored about (30, 0) gives (35, -5).
  EXPECT_EQ(s[4], Segment(QuadTo{{35, -5}, {40, 0}}));
  // After a quadratic, S has no cubic control point to reflect: it starts at the current point.
  EXPECT_EQ(s[5], Segment(CubicTo{{40, 0}, {50, 0}, {50, 0}}));
}

TEST(PathData, ArcsBecomeCubicsEndingAtTheEndPoint) {
  // A half circle of radius 10 from (0, 0) to (20, 0), bulging upward (sweep 1 turns clockwise on screen).
  const auto s = parse("M0 0 A10 10 0 0 1 20 0");
  // The move plus two cubics, which meet at the top of the half circle, (10, -10).
  ASSERT_EQ(s.size(), 3u);
  const auto& a = std::get<CubicTo>(s[1]);
  const auto& b = std::get<CubicTo>(s[2]);
  EXPECT_NEAR(a.p.x, 10, 1e-9);
  EXPECT_NEAR(a.p.y, -10, 1e-9);
  EXPECT_EQ(b.p, (Pt{20, 0}));
  // Compact flags: "a5 5 0 1020 0" is rx 5, ry 5, rotation 0, large 1, sweep 0, (20, 0).
  const auto c = parse("M0 0a5 5 0 1020 0");
  // The end point is 20 away but the diameter is 10, so the radii must be scaled up to reach it.
  // The number of cubics is left open.
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(std::get<CubicTo>(c.back()).p, (Pt{20, 0}));
  // Zero radius: a straight line; same end point: nothing.
  EXPECT_EQ(parse("M0 0 A0 5 0 0 1 20 0")[1], Segment(LineTo{{20, 0}}));
  EXPECT_EQ(parse("M0 0 A5 5 0 0 1 0 0").size(), 1u);
}

struct MalformedCase {
  const char* name;
  const char* d;
  std::vector<Segment> want;
};

class PathDataMalformed : public testing::TestWithParam<MalformedCase> {};

// Comparing whole lists also pins the count: one bad command gives one Malformed, however many
// stray tokens follow it.
TEST_P(PathDataMalformed, SkipsToTheNextCommand) { EXPECT_EQ(parse_path_data(GetParam().d), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PathDataMalformed,
    testing::Values(MalformedCase{"missing coordinate", "M0 0 L10 M5 5", {MoveTo{{0, 0}}, Malformed{}, MoveTo{{5, 5}}}},
                    MalformedCase{"letter inside numbers", "M0 0 L1 x 2 L3 3",
                                  {MoveTo{{0, 0}}, Malformed{}, LineTo{{3, 3}}}},
                    MalformedCase{"numbers after close", "M0 0 Z 4 4", {MoveTo{{0, 0}}, ClosePath{}, Malformed{}}},
                    MalformedCase{"numbers first", "5 5 M1 1", {Malformed{}, MoveTo{{1, 1}}}},
                    MalformedCase{"unknown letter", "M0 0 B1 1", {MoveTo{{0, 0}}, Malformed{}}},
                    MalformedCase{"bad flag", "M0 0 A5 5 0 2 0 9 9 L1 1", {MoveTo{{0, 0}}, Malformed{}, LineTo{{1, 1}}}},
                    MalformedCase{"lone sign", "M0 0 L- L2 2", {MoveTo{{0, 0}}, Malformed{}, LineTo{{2, 2}}}},
                    MalformedCase{"overflow", "M0 0 L1e999 0", {MoveTo{{0, 0}}, Malformed{}}}),
    [](const auto& row) { return test_support::param_name(row.param.name); });

TEST(PathData, GarbageEndsWithoutLooping) {
  std::string d;
  // A parser step that fails without consuming a character would hang here, so reaching the check
  // below is the real test.
  for (int i = 0; i < 5000; ++i) d += "L-.e,,M..,A9 9 9 9 9 Z3 ";
  const auto s = parse_path_data(d);
  EXPECT_FALSE(s.empty());
}

TEST(Transform, ListsComposeLeftToRight) {
  // translate then scale: a point is scaled first, then moved.
  const auto m = parse_transform("translate(10, 5) scale(2)");
  ASSERT_TRUE(m);
  // (1, 1) is scaled to (2, 2), then moved to (12, 7).
  EXPECT_EQ(m->apply({1, 1}), (Pt{12, 7}));
  // The turn is about (10, 0): a point 10 to its right ends 10 further along y, at (10, 10).
  const auto r = parse_transform("rotate(90 10 0)");
  ASSERT_TRUE(r);
  const Pt p = r->apply({20, 0});
  EXPECT_NEAR(p.x, 10, 1e-12);
  EXPECT_NEAR(p.y, 10, 1e-12);
  EXPECT_EQ(parse_transform("matrix(1 0 0 1 3 4)")->apply({0, 0}), (Pt{3, 4}));
  // A missing second offset counts as 0.
  EXPECT_EQ(parse_transform("translate(7)")->apply({0, 0}), (Pt{7, 0}));
  EXPECT_EQ(parse_transform("scale(2,3)")->apply({1, 1}), (Pt{2, 3}));
  EXPECT_NEAR(parse_transform("skewX(45)")->apply({0, 1}).x, 1, 1e-12);
  EXPECT_NEAR(parse_transform("skewY(45)")->apply({1, 0}).y, 1, 1e-12);
  // A blank list is a success, unlike the unreadable ones below.
  EXPECT_EQ(parse_transform("  "), Affine{});
}

TEST(Transform, AnUnreadablePartFailsTheList) {
  // The wrong argument counts matter as much as bad syntax, and trailing text spoils even a valid
  // translate(1).
  for (const char* t : {"translate(1,2", "scale()", "rotate(1 2)", "matrix(1 2 3)", "move(1)", "translate(1) x",
                        "translate(a)"}) {
    EXPECT_FALSE(parse_transform(t)) << t;
  }
}

}  // namespace
