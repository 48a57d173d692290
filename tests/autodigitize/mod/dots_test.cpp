/*
 * Checks how a satin dot and a line of lettering are built from plain geometry. Both satin_dot and
 * lettering_for hand back a finished object and leave the design's object list empty, but they
 * still change the design: the first uses up an id, the second adds the word's thread to the
 * palette. The lettering tests pass in a word with its four corners, then compare height, spacing,
 * rotation and origin with fixed fractions of the box.
 */
#include <gtest/gtest.h>

#include <string>

#include "autodigitize/mod/regions.hpp"
#include "production/presets.hpp"

namespace {

using namespace autodigitize;
using geom::Pt;

TEST(SatinDot, LaysFiveNodeRailsRoundTheCentre) {
  design::Design d;
  const auto dot = satin_dot(d, 2, {10, 20}, 1.0);
  EXPECT_TRUE(d.objects.empty());
  EXPECT_EQ(d.next_id, dot.id + 1);
  const auto* col = dot.shape.get_if<design::Column>();
  ASSERT_NE(col, nullptr);
  // The left rail runs down the left half of the circle in steps of 45 degrees, with y pointing
  // down. With radius 1 the second node is at 10 − 0.7071 = 9.293, and the two rails meet at the
  // top and bottom points.
  const std::vector<Pt> left = {{10, 19}, {9.293, 19.293}, {9, 20}, {9.293, 20.707}, {10, 21}};
  ASSERT_EQ(col->left.size(), 5u);
  ASSERT_EQ(col->right.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(col->left[k].p.x, left[k].x, 5e-4);
    EXPECT_NEAR(col->left[k].p.y, left[k].y, 5e-4);
    EXPECT_NEAR(col->right[k].p.x, 20.0 - left[k].x, 5e-4);  // mirrored at x = 10
    EXPECT_NEAR(col->right[k].p.y, left[k].y, 5e-4);
    EXPECT_EQ(col->left[k].kind, design::geometry::NodeKind::Smooth);
  }
  EXPECT_TRUE(col->rungs.empty());
  EXPECT_EQ(dot.style, design::params::Style::Satin);
  EXPECT_EQ(dot.color, 2u);
  EXPECT_EQ(dot.name, "Dot");
  EXPECT_DOUBLE_EQ(dot.params.spacing, 0.35);
  EXPECT_DOUBLE_EQ(dot.params.pull_comp, 0.1);
  EXPECT_TRUE(dot.params.underlay.empty());
}

std::pair<Rebuild, design::Thread> word(std::string text, std::array<Pt, 4> corners) {
  return {Rebuild{std::move(text), corners}, design::Thread{"Navy", {20, 30, 110}, "1234", "Brand", 0}};
}

// A box w wide and h high with its top-left corner at (x, y).
std::array<Pt, 4> box(double x, double y, double w, double h) { return {{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}}; }

// The first style whose name begins with the prefix wins. ADD_FAILURE marks the test as failed
// without leaving it, so default parameters go back to the caller.
design::params::Params style_starting(std::string_view prefix) {
  for (const auto& s : production::builtin_styles())
    if (s.name.starts_with(prefix)) return s.params;
  ADD_FAILURE() << "no built-in style " << prefix;
  return {};
}

// Needs an object whose shape is a Text, as get_if gives null otherwise.
design::Lettering lettering_of(const design::EmbObject& o) {
  return o.shape.get_if<design::Text>()->lettering;
}

TEST(LetteringFor, SizesCapitalsAndLowerCaseAndPicksTheirStyles) {
  lettering::FontCache fonts;
  struct Case {
    std::string text;
    double height;
    std::string_view style;
  };
  // In a box 10 mm high, capitals get 0.92 of the height, 9.2 mm, and lower case 0.68, 6.8 mm.
  // Capitals alone do not bring the satin style: the tiny word further down gets the small-text
  // one.
  for (const Case& c : {Case{"HELLO", 9.2, "Lettering satin"}, Case{"hello", 6.8, "Small text"}}) {
    SCOPED_TRACE(c.text);
    design::Design d;
    const auto o = lettering_for(d, fonts, word(c.text, box(0, 0, 40, 10)));
    EXPECT_TRUE(d.objects.empty());
    ASSERT_LT(o.color, d.threads.size());
    EXPECT_EQ(d.threads[o.color].name, "Navy");
    EXPECT_EQ(o.style, design::params::Style::SatinFill);
    EXPECT_EQ(o.name, "Lettering: " + c.text);
    const auto l = lettering_of(o);
    EXPECT_NEAR(l.height, c.height, 1e-12);
    EXPECT_EQ(l.align, design::Align::Center);
    EXPECT_FALSE(l.font.has_value());
    EXPECT_DOUBLE_EQ(l.line_spacing, 1.5);
    EXPECT_NEAR(l.rotation, 0.0, 1e-12);
    EXPECT_NEAR(l.origin.x, 20.0, 1e-12);
    EXPECT_NEAR(l.origin.y, 10.0 - 10.0 * 0.04, 1e-12);
    EXPECT_NE(l.letter_spacing, 0.6);  // fitted to the 40 mm width
    auto expect = style_starting(c.style);
    EXPECT_EQ(o.params.spacing, expect.spacing);
    EXPECT_EQ(o.params.underlay, expect.underlay);
  }
}

TEST(LetteringFor, SetsTheBaselineAboveDescenders) {
  lettering::FontCache fonts;
  design::Design d;
  const auto l = lettering_of(lettering_for(d, fonts, word("yoga", box(0, 0, 30, 10))));
  // The tails of y and g take 0.22 of the 10 mm box, so the baseline rises 2.2 mm from the bottom
  // edge, against 0.4 mm for the words above.
  EXPECT_NEAR(l.origin.y, 10.0 - 2.2, 1e-12);
  EXPECT_NEAR(l.height, 6.8, 1e-12);
}

TEST(LetteringFor, FloorsATinyWordsHeightButNotItsSpacingClamp) {
  lettering::FontCache fonts;
  design::Design d;
  // 1 mm high and far too narrow for its letters: the spacing hits the lower
  // clamp of −0.5 × 0.92 mm, not of −0.5 × 2.0 mm.
  const auto o = lettering_for(d, fonts, word("HELLO", box(0, 0, 0.5, 1)));
  const auto l = lettering_of(o);
  EXPECT_DOUBLE_EQ(l.height, 2.0);
  EXPECT_NEAR(l.letter_spacing, -0.46, 1e-12);
  EXPECT_EQ(o.params.spacing, style_starting("Small text").spacing);
}

TEST(LetteringFor, TurnsWithARisingLineAndCopesWithADegenerateBox) {
  lettering::FontCache fonts;
  design::Design d;
  const std::size_t palette = d.threads.size();
  // Bottom edge from (0, 20) up to (40, 10): rising, so the angle is negative (y down).
  const auto rising = lettering_of(lettering_for(d, fonts, word("Up", {{{0, 10}, {40, 0}, {40, 10}, {0, 20}}})));
  EXPECT_LT(rising.rotation, 0.0);
  EXPECT_NEAR(rising.rotation, std::atan2(-10.0, 40.0) * 57.29577951308232, 1e-9);

  // All four corners coincide, so there is no edge to take an angle from and no width to fit:
  // rotation is 0, letter spacing stays at 0.6 and the height goes up to its floor.
  const auto flat = lettering_of(lettering_for(d, fonts, word("AB", {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}})));
  EXPECT_DOUBLE_EQ(flat.height, 2.0);
  EXPECT_DOUBLE_EQ(flat.rotation, 0.0);
  EXPECT_DOUBLE_EQ(flat.letter_spacing, 0.6);
  EXPECT_EQ(flat.origin, (Pt{5, 5}));
  EXPECT_EQ(d.threads.size(), palette + 1);  // one thread for both words
}

TEST(LetteringFor, FitsALaidOutWordToItsBox) {
  lettering::FontCache fonts;
  design::Design d;
  const auto o = lettering_for(d, fonts, word("WIDE", box(0, 0, 50, 10)));
  design::Lettering flat = lettering_of(o);
  // Levelled so that the spread in x over all glyph points is the word's width; the origin cancels
  // out in hi − lo.
  flat.rotation = 0.0;
  double lo = 1e9, hi = -1e9;
  for (const auto& g : fonts.layout_text(flat))
    for (const auto& r : g.rings)
      for (const Pt& p : r) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
  EXPECT_NEAR(hi - lo, 50.0, 0.5);
}

}  // namespace
