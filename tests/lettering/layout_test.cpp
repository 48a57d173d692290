#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "lettering/font_dir.hpp"
#include "lettering/lettering.hpp"

namespace {

using geom::Pt;
using lettering::FontCache;
using lettering_test::TempDir;

void expect_near(Pt a, Pt b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

design::Lettering text(std::string t, double height = 10.0) {
  design::Lettering l;
  l.text = std::move(t);
  l.height = height;
  return l;
}

TEST(Layout, NothingToPlaceGivesNothing) {
  FontCache c;
  EXPECT_TRUE(c.layout_text(text("")).empty());
  EXPECT_TRUE(c.layout_text(text("\n\n")).empty());
  EXPECT_TRUE(c.layout_text(text("   ")).empty());
}

TEST(Layout, NewlineTakesAnIndexAndALineAdvance) {
  FontCache c;
  auto l = text("A\nB");
  l.line_spacing = 1.5;
  auto g = c.layout_text(l);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].index, 0u);
  EXPECT_EQ(g[1].index, 2u);
  EXPECT_EQ(g[1].ch, U'B');
  EXPECT_NEAR(g[1].at.y - g[0].at.y, 15.0, 1e-9);
  // Lines never come closer than half the height.
  l.line_spacing = 0.2;
  g = c.layout_text(l);
  EXPECT_NEAR(g[1].at.y - g[0].at.y, 5.0, 1e-9);
}

TEST(Layout, UnknownStitchFontLaysOutNothing) {
  FontCache c;
  auto l = text("AB");
  l.font = "stitched:/no/such/velmora/font";
  EXPECT_TRUE(c.layout_text(l).empty());
}

TEST(Layout, UnreadableOutlineFontFallsBackToTheBuiltIn) {
  FontCache c;
  auto l = text("AB");
  l.font = "/no/such/font.ttf";
  const auto g = c.layout_text(l);
  l.font.reset();
  EXPECT_EQ(g, c.layout_text(l));
  EXPECT_EQ(g.size(), 2u);
}

TEST(Layout, GarbageFontBytesLayOutNothing) {
  TempDir dir;
  FontCache c;
  auto l = text("AB");
  l.font = dir.write("bad.ttf", "this is not a font").string();
  EXPECT_TRUE(c.layout_text(l).empty());
}

// A stitch font whose A and B are runs 4 and 6 mm wide at a 10 mm cap height.
struct RunFont {
  TempDir dir;
  explicit RunFont(const std::string& extra = "") {
    dir.write("font.json", lettering_test::meta_json(extra));
    dir.write("U+0041.json", lettering_test::run_letter(R"([{"x":0,"y":0},{"x":4,"y":-10}])"));
    dir.write("U+0042.json", lettering_test::run_letter(R"([{"x":0,"y":0},{"x":6,"y":-10}])"));
    dir.write("U+0043.dst", lettering_test::dst_bytes({{0, 0}, {20, 100}}));
    dir.write("U+0042.dst", lettering_test::dst_bytes({{0, 0}, {90, 100}}));
  }
  std::string name() const { return "stitched:" + dir.path.string(); }
};

TEST(Layout, CentredLineIsSymmetricAboutTheOrigin) {
  RunFont f;
  FontCache c;
  auto l = text("AB");
  l.font = f.name();
  l.align = design::Align::Center;
  l.origin = {100, 50};
  const auto g = c.layout_text(l);
  ASSERT_EQ(g.size(), 2u);
  const double left = g[0].at.x - 2.0;
  const double right = g[1].at.x + 3.0;
  EXPECT_NEAR(left - 100, -(right - 100), 1e-9);
  EXPECT_NEAR(right - left, 10.0, 1e-9);
  l.align = design::Align::Right;
  EXPECT_NEAR(c.layout_text(l)[1].at.x + 3.0, 100.0, 1e-9);
}

TEST(Layout, StitchFontLetters) {
  RunFont f(R"(,"letter_spacing_mm":1,"space_mm":2)");
  FontCache c;
  auto l = text("A B", 5.0);
  l.font = f.name();
  auto g = c.layout_text(l);
  ASSERT_EQ(g.size(), 2u);
  // Half size: A is 2 mm, its spacing 0.5 mm; the space is 1 mm without spacing.
  EXPECT_NEAR(g[1].at.x - g[0].at.x, 1.0 + 0.5 + 1.0 + 1.5, 1e-9);
  // B has both kinds and is placed as its vector letter.
  ASSERT_TRUE(g[1].pieces);
  EXPECT_FALSE(g[1].stitches);
  const auto& run = std::get<lettering::Run>((*g[1].pieces)[0].shape);
  expect_near(run.pts[1], {g[1].at.x + 1.5, -5.0});
  // The stitched C keeps its commands and gets a box for its outline.
  l.text = "C";
  g = c.layout_text(l);
  ASSERT_EQ(g.size(), 1u);
  ASSERT_TRUE(g[0].stitches);
  EXPECT_EQ(g[0].rings.size(), 1u);
  EXPECT_EQ(g[0].rings[0].size(), 4u);
  EXPECT_NEAR(g[0].rings[0][2].x - g[0].rings[0][0].x, 1.0, 1e-9);
  // Without space_mm a space is half the height, and the font's spacing never
  // shrinks below a hundredth of its value.
  RunFont plain(R"(,"letter_spacing_mm":1)");
  l.font = plain.name();
  l.text = "A A";
  l.height = 0.0;
  g = c.layout_text(l);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_NEAR(g[1].at.x - g[0].at.x, 0.01, 1e-12);
}

// A joined script: each letter a run from its entry (left, on the baseline)
// to its exit (right, on the baseline), the entry 1 mm right of the letter's
// origin; the advance brings the next letter's entry onto this one's exit.
struct ScriptFont {
  TempDir dir;
  explicit ScriptFont(const std::string& extra = "") {
    dir.write("font.json", lettering_test::meta_json(R"(,"letter_spacing_mm":0,)"
                                                     R"("advances":{"U+0061":6,"U+0062":8},)"
                                                     R"("bearings":{"U+0061":1,"U+0062":1})" +
                                                     extra));
    dir.write("U+0061.json", lettering_test::run_letter(R"([{"x":1,"y":0},{"x":3,"y":-5},{"x":7,"y":0}])"));
    dir.write("U+0062.json", lettering_test::run_letter(R"([{"x":1,"y":0},{"x":4,"y":-10},{"x":9,"y":0}])"));
  }
  std::string name() const { return "stitched:" + dir.path.string(); }
};

// The first and last points of a placed run letter.
std::pair<Pt, Pt> run_ends(const lettering::Glyph& g) {
  const auto& pts = std::get<lettering::Run>(g.pieces->at(0).shape).pts;
  return {pts.front(), pts.back()};
}

TEST(Layout, FontAdvancesJoinScriptLetters) {
  ScriptFont f;
  FontCache c;
  for (const double height : {10.0, 5.0}) {
    auto l = text("aba", height);
    l.font = f.name();
    const auto g = c.layout_text(l);
    ASSERT_EQ(g.size(), 3u);
    const double s = height / 10.0;
    // The first letter starts at the pen; each exit meets the next entry.
    EXPECT_NEAR(run_ends(g[0]).first.x, 0.0, 1e-9);
    expect_near(run_ends(g[0]).second, run_ends(g[1]).first);
    expect_near(run_ends(g[1]).second, run_ends(g[2]).first);
    // Anchors under the middle of each advance: a's 6 mm, b's 8 mm.
    EXPECT_NEAR(g[1].at.x - g[0].at.x, s * (6.0 / 2 + 8.0 / 2), 1e-9);
    EXPECT_NEAR(g[2].at.x - g[1].at.x, s * (8.0 / 2 + 6.0 / 2), 1e-9);
  }
  // After a space the next word starts at the pen again.
  auto l = text("a a");
  l.font = f.name();
  const auto g = c.layout_text(l);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_NEAR(run_ends(g[1]).first.x - run_ends(g[0]).first.x, 6.0 - 1.0 + 5.0, 1e-9);
}

TEST(Layout, FontKerningBetweenNeighboursWhenKerningIsOn) {
  ScriptFont f(R"(,"kerning":{"U+0061 U+0062":-0.5,"U+0062 U+0061":0.25,"bad key":3})");
  FontCache c;
  auto l = text("aba", 5.0);
  l.font = f.name();
  auto g = c.layout_text(l);
  ASSERT_EQ(g.size(), 3u);
  // Pair values scale with the letters: half size.
  EXPECT_NEAR(run_ends(g[1]).first.x - run_ends(g[0]).second.x, -0.25, 1e-9);
  EXPECT_NEAR(run_ends(g[2]).first.x - run_ends(g[1]).second.x, 0.125, 1e-9);
  l.kerning = false;
  g = c.layout_text(l);
  expect_near(run_ends(g[0]).second, run_ends(g[1]).first);
}

TEST(Layout, RightToLeftFontReadsFromTheRight) {
  ScriptFont f(R"(,"text_direction":"rtl","kerning":{"U+0061 U+0062":-0.5})");
  FontCache c;
  auto l = text("ab\nba");
  l.font = f.name();
  const auto g = c.layout_text(l);
  ASSERT_EQ(g.size(), 4u);
  // Text order kept; the first letter of each line stands rightmost.
  EXPECT_EQ(g[0].ch, U'a');
  EXPECT_EQ(g[1].ch, U'b');
  EXPECT_GT(g[0].at.x, g[1].at.x);
  EXPECT_GT(g[2].at.x, g[3].at.x);
  EXPECT_EQ(g[2].index, 3u);
  // The line starts at the left with the last letter; the pair a→b (reading
  // order) is kerned where b stands left of a.
  EXPECT_NEAR(run_ends(g[1]).first.x, 0.0, 1e-9);
  EXPECT_NEAR(run_ends(g[0]).first.x - run_ends(g[1]).second.x, -0.5, 1e-9);
  // The second line reads b then a: no pair, they join.
  expect_near(run_ends(g[3]).second, run_ends(g[2]).first);
  // Right alignment ends the line at the origin all the same.
  l.align = design::Align::Right;
  const auto right = c.layout_text(l);
  EXPECT_NEAR(right[0].at.x + 3.0, 0.0, 1e-9);
}

lettering::Placed placed_at(Pt at, std::size_t index = 0) {
  lettering::Placed p;
  p.rings = {{{-1, 0}, {1, 0}, {0, -2}}};
  p.at = at;
  p.index = index;
  p.ch = U'x';
  return p;
}

TEST(Finish, RotationNinetyReadsDownward) {
  auto l = text("xx");
  l.rotation = 90;
  l.origin = {5, 5};
  const auto g = lettering::finish({placed_at({0, 0}), placed_at({3, 0}, 1)}, l);
  expect_near(g[0].dir, {0, 1});
  expect_near(g[1].at, {5, 8});
}

TEST(Finish, OnlyTheFirstAdjustmentAppliesAndAnchorsStay) {
  auto l = text("x");
  l.glyphs = {{0, 1.0, 2.0, 2.0, 0.0}, {0, 50.0, 50.0, 1.0, 0.0}};
  const auto g = lettering::finish({placed_at({0, 0})}, l);
  expect_near(g[0].rings[0][0], {-1.0, 2.0});
  expect_near(g[0].rings[0][2], {1.0, -2.0});
  expect_near(g[0].at, {0, 0});
  expect_near(g[0].dir, {1, 0});
  l.glyphs = {{0, 0.0, 0.0, 1.0, 90.0}};
  expect_near(lettering::finish({placed_at({0, 0})}, l)[0].rings[0][1], {0, 1});
}

TEST(Finish, OutsideArcQuarterTurnStandsAtTheRightSide) {
  auto l = text("x");
  l.baseline = design::BaselineArc{20.0, false};
  const double h = 20.0;
  const auto g = lettering::finish({placed_at({std::numbers::pi * h / 2, 0})}, l);
  expect_near(g[0].at, {20, 20});
  expect_near(g[0].dir, {0, 1});
  // At the start the glyph stands on top of the circle, reading to the right.
  const auto top = lettering::finish({placed_at({0, 0})}, l);
  expect_near(top[0].at, {0, 0});
  expect_near(top[0].dir, {1, 0});
}

TEST(Finish, SmallArcRadiusClampsOnlyInsideTheBend) {
  auto l = text("x");
  l.baseline = design::BaselineArc{0.5, false};
  // H = 1 while the centre term keeps 0.5: the top of the circle lies at y = -0.5.
  auto g = lettering::finish({placed_at({0, 0})}, l);
  expect_near(g[0].at, {0, -0.5});
  // Inside arcs hang below the centre and read counter-clockwise.
  l.baseline = design::BaselineArc{20.0, true};
  l.height = 10.0;
  g = lettering::finish({placed_at({0, 0}), placed_at({10, 0}, 1)}, l);
  expect_near(g[0].at, {0, 0});
  expect_near(g[0].dir, {1, 0});
  // The angular step is measured at the cap line: 10 mm along a 10 mm radius.
  expect_near(g[1].at, {20 * std::sin(1.0), 20 * std::cos(1.0) - 20});
}

}  // namespace
