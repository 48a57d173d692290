#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "autodigitize/mod/analysis.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;
using raster::NO_LABEL;

// Geometry of 1 mm per pixel with the origin at 0, so corners are in pixels.
const Geometry G{60, 40, {0.0, 0.0}, 1.0};

Rebuild word(double x0, double y0, double x1, double y1) {
  return {"WORD", {geom::Pt{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// A 60 × 40 grid of the background label with "letters": label `ink` on
// every other column inside [20, 40) × [15, 25).
raster::Labels letters(std::uint16_t background, std::uint16_t ink) {
  auto g = raster::Labels::sized(60, 40, background);
  for (std::size_t y = 15; y < 25; ++y)
    for (std::size_t x = 20; x < 40; x += 2) g.set(x, y, ink);
  return g;
}

std::size_t count(const raster::Labels& g, std::uint16_t l) {
  return std::size_t(std::count(g.data.begin(), g.data.end(), l));
}

TEST(LiftText, TakesBlackLettersOffWhiteKeepingBlack) {
  auto g = letters(0, 1);
  EXPECT_EQ(lift_text(word(19, 14, 41, 26), g, G), 1);
  EXPECT_EQ(count(g, 1), 0u);
  EXPECT_EQ(count(g, 0), 60u * 40u);
}

TEST(LiftText, LettersOnAPanelTakeThePanelsColour) {
  auto g = letters(2, 1);
  // The panel (2) reaches 10 px beyond the word; white (0) around it.
  for (std::size_t y = 0; y < 40; ++y)
    for (std::size_t x = 0; x < 60; ++x)
      if (x < 8 || x >= 52) g.set(x, y, 0);
  EXPECT_EQ(lift_text(word(19, 14, 41, 26), g, G), 1);
  EXPECT_EQ(count(g, 1), 0u);
  EXPECT_EQ(g.at(20, 20), 2);
}

TEST(LiftText, LettersOnNothingBecomeNothing) {
  auto g = letters(NO_LABEL, 1);
  EXPECT_EQ(lift_text(word(19, 14, 41, 26), g, G), 1);
  EXPECT_EQ(g.at(20, 20), NO_LABEL);
}

TEST(LiftText, AFringeGoesWithTheInkAndAnOutlineStays) {
  // 100 ink pixels; a grey fringe of 14 (under a seventh) and an outline of 15.
  for (const auto& [extra, stays] : {std::pair{14u, false}, std::pair{15u, true}}) {
    SCOPED_TRACE(extra);
    auto g = letters(0, 1);
    for (std::size_t k = 0; k < extra; ++k) g.set(21 + (k % 10) * 2, 15 + k / 10, 3);
    EXPECT_EQ(lift_text(word(19, 14, 41, 26), g, G), 1);
    EXPECT_EQ(count(g, 3), stays ? extra : 0u);
  }
}

TEST(LiftText, WordsOffTheImageOrWithoutInkAreNotLifted) {
  auto g = letters(0, 1);
  const auto before = g;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& w : {word(200, 200, 240, 220), word(-80, -50, -70, -40), word(2, 2, 10, 8),
                        word(nan, 14, 41, 26), word(19, 14, inf, 26), word(19, -1e300, 41, 26)}) {
    EXPECT_FALSE(lift_text(w, g, G));
    EXPECT_EQ(g, before);
  }
}

TEST(LiftText, AnOverlappingWordSeesTheFirstWordsWork) {
  auto g = letters(0, 1);
  EXPECT_EQ(lift_text(word(19, 14, 31, 26), g, G), 1);  // the left half of the letters
  EXPECT_EQ(count(g, 1), 30u);  // the grown quad reaches 3 px further
  EXPECT_EQ(lift_text(word(29, 14, 41, 26), g, G), 1);
  EXPECT_EQ(count(g, 1), 0u);
  EXPECT_FALSE(lift_text(word(19, 14, 41, 26), g, G));  // nothing left to lift
}

TEST(LiftText, AnalysisPairsKeptWordsWithTheirInksThread) {
  test_art::Canvas c(300, 200);
  for (int k = 0; k < 8; ++k) c.band(100 + 12 * k, 80, 106 + 12 * k, 120, test_art::NAVY);
  c.disc(60, 60, 30, test_art::RED);
  AutoOpts o;
  o.width_mm = 30.0;  // 10 px/mm; the image spans -15 … 15 by -10 … 10 mm
  o.words = {{"NAVY", {geom::Pt{-5.5, -2.5}, {4.5, -2.5}, {4.5, 2.5}, {-5.5, 2.5}}},
             {"GONE", {geom::Pt{100, 100}, {110, 100}, {110, 105}, {100, 105}}}};
  const auto a = analyze(c.image, o, nullptr, [](float) { return true; });
  ASSERT_TRUE(a);
  ASSERT_EQ(a->words.size(), 1u);
  EXPECT_EQ(a->words[0].first.text, "NAVY");
  const auto navy = nearest_swatch(a->swatches, test_art::NAVY);
  EXPECT_EQ(a->words[0].second, a->threads[*navy]);
  for (const auto& r : a->regions) EXPECT_NE(r.colour, *navy);
  EXPECT_EQ(a->sewn_colours(0, a->swatches.size()).size(), 2u);  // red and the word's navy
}

}  // namespace
