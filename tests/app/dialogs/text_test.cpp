/*
 * Pins the arithmetic that sizes and places a dialog, with exact results for given window
 * measures.
 */
#include <gtest/gtest.h>

#include "app/dialogs/frame.hpp"

namespace {

namespace dlg = app::dialogs;

// The cases fit the window less 60, capped at max and then raised to 260: 400 gives 340, while 319
// gives 259 and so 260.
TEST(DialogMeasures, WidthStopsAtTheMaximumAndNeverGoesUnder260) {
  struct Case {
    float window, max, width;
  };
  const Case cases[] = {
      {300, 440, 260}, {300, 840, 260}, {319, 560, 260}, {400, 440, 340},
      {1600, 440, 440}, {1600, 560, 560}, {1600, 700, 700}, {1600, 840, 840},
  };
  for (const Case& c : cases) EXPECT_EQ(dlg::dialog_width(c.window, c.max), c.width) << c.window << " " << c.max;
}

TEST(DialogMeasures, OffsetFollowsTheTitleBandOnlyWhenItHasAHeight) {
  EXPECT_EQ(dlg::dialog_top(0, 0), 16);
  EXPECT_EQ(dlg::dialog_top(52, 0), 16);
  EXPECT_EQ(dlg::dialog_top(52, 52), 58);
}

TEST(DialogMeasures, BodyLimitTakesAFirstFooterOf46AndKeeps90) {
  struct Case {
    float budget, used;
    std::optional<float> footer;
    float limit;
  };
  // The limit is budget less used less footer, at least 90: 800 - 60 - 46 = 694, but 180 - 60 - 46
  // = 74 becomes 90.
  const Case cases[] = {
      {800, 60, std::nullopt, 694},  // first frame: 46 assumed
      {800, 60, 50.0f, 690},         // then the measured footer
      {180, 60, std::nullopt, 90},   // a short window still gets 90
      {100, 60, 80.0f, 90},
  };
  for (const Case& c : cases) EXPECT_EQ(dlg::body_limit(c.budget, c.used, c.footer), c.limit) << c.budget;
  EXPECT_EQ(dlg::height_budget(1000, 58), 1000 - 58 - 16 - 28);
}

}  // namespace
