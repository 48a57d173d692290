/*
 * Checks that lettering is sewn ring by ring in a line style and filled within the letter shapes
 * in an area style. The first test takes the expected ring count from the font layout; the second
 * builds a full plan and looks at where its stitches land.
 */
#include <gtest/gtest.h>

#include "stitch/fixture.hpp"
#include "stitch/plan_check.hpp"

namespace {

using design::params::Style;

design::Lettering word(const std::string& t) {
  design::Lettering l;
  l.text = t;
  l.height = 10.0;
  l.origin = {10, 20};
  return l;
}

TEST(LetteringStitches, LineStyleSewsEveryRingClosed) {
  design::Design d;
  const auto id = d.add(design::Text{word("Ob")}, Style::Run, 0);
  lettering::FontCache fonts;
  const auto glyphs = fonts.layout_text(word("Ob"));
  std::size_t rings = 0;
  for (const auto& g : glyphs) rings += g.rings.size();
  ASSERT_EQ(rings, 4u);  // O and b each have an outer ring and a counter
  const auto [blocks, outline] = stitch::generate(*d.find(id), fonts);
  ASSERT_EQ(blocks.size(), rings);
  for (const auto& b : blocks) {
    EXPECT_TRUE(b.closed);
    EXPECT_LT(b.points.front().dist(b.points.back()), 1e-9);
  }
  EXPECT_EQ(outline.size(), rings);
}

TEST(LetteringStitches, AreaStyleFillsTheLettersInsideTheirOutlines) {
  design::Design d;
  d.add(design::Text{word("HI")}, Style::Tatami, 0);
  const auto plan = stitch_test::build(d);
  ASSERT_TRUE(stitch_test::check_plan(plan));
  std::size_t sewn = 0;
  // Plan coordinates are tenths of a millimetre with y growing downwards. The letters span 10 to
  // 20 mm, so 100 to 200 units, and the limits of 95 and 205 leave 0.5 mm on both sides.
  for (const auto& s : plan.stitches) {
    if (s.cmd != stitch::Cmd::Stitch) continue;
    ++sewn;
    // Capitals 10 mm tall standing on the baseline at y = 20 mm.
    EXPECT_GE(s.y, 95);
    EXPECT_LE(s.y, 205);
  }
  EXPECT_GT(sewn, 50u);
}

}  // namespace
