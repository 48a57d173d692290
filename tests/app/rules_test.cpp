/*
 * Checks the app's rules that work on plain values, without a window: interface zoom, session
 * tags, panel widths, toasts, the stitch simulation and the fitted view. Times, sizes and the text
 * measure are passed in as arguments, so the results can be worked out by hand. Toasts go through
 * expire_toasts() before layout_toasts(), because the first call starts their clocks.
 */
#include "app/rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The result is rounded to a tenth and held between 0.8 and 1.6, so 1.04 + 0.1 = 1.14 becomes 1.1.
// A step of zero is the reset and gives 1.0 from anywhere.
TEST(InterfaceZoom, StepsRoundAndStayWithinBounds) {
  struct Case {
    float from, step, want;
  };
  for (const Case& c : std::vector<Case>{{1.6f, 0.1f, 1.6f},
                                         {0.8f, -0.1f, 0.8f},
                                         {1.0f, 0.1f, 1.1f},
                                         {1.1f, -0.1f, 1.0f},
                                         {1.3f, 0.0f, 1.0f},
                                         {1.04f, 0.1f, 1.1f}}) {
    EXPECT_FLOAT_EQ(app::zoom_after(c.from, c.step), c.want) << c.from << " + " << c.step;
  }
}

// Thirteen digits of milliseconds are followed by three of the counter. Short times are padded
// with zeros, and the counter keeps its last three digits, so 1234 ends as 234.
TEST(SessionTag, SixteenDigitsFromMillisecondsAndCounter) {
  EXPECT_EQ(app::make_session_tag(1765000000123ull, 7), "1765000000123007");
  EXPECT_EQ(app::make_session_tag(42, 1234), "0000000000042234");
  const std::string a = app::new_session_tag(), b = app::new_session_tag();
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b);
}

TEST(SidePanels, DefaultWidthsFollowTheWindow) {
  EXPECT_FLOAT_EQ(app::order_panel_width(1600).initial, 300);
  EXPECT_FLOAT_EQ(app::props_panel_width(1600).initial, 380);
  EXPECT_FLOAT_EQ(app::order_panel_width(1000).initial, 200);
  EXPECT_FLOAT_EQ(app::props_panel_width(1000).initial, 260);
  EXPECT_FLOAT_EQ(app::order_panel_width(1000).max, 300);
  EXPECT_FLOAT_EQ(app::props_panel_width(700).max, 280);
}

app::Measure fixed_measure() {
  return [](const std::string& text, float wrap) {
    return std::pair{std::min(static_cast<float>(text.size()) * 7, wrap), 17.0f};
  };
}

TEST(Toasts, FiveQueuedShowTheNewestThreeAndExpireTogether) {
  std::vector<app::Toast> toasts;
  // A time of -1 marks a toast whose clock hasn't started; the first expire_toasts() call sets it.
  for (int i = 0; i < 5; ++i) toasts.push_back({"message " + std::to_string(i), -1, false});
  ASSERT_TRUE(app::expire_toasts(toasts, 10.0));
  const app::Rect canvas{0, 0, 800, 600};
  const auto cards = app::layout_toasts(toasts, 10.0, canvas, fixed_measure());
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].index, 4u);  // the newest at the bottom
  EXPECT_EQ(cards[2].index, 2u);
  EXPECT_FLOAT_EQ(cards[0].rect.y1, 600 - 70);
  EXPECT_FLOAT_EQ(cards[1].rect.y1, cards[0].rect.y0 - 8);
  // The measured line of 17 plus 18 of padding gives a card 35 high.
  EXPECT_FLOAT_EQ(cards[0].rect.height(), 17 + 18);
  // All five clocks started at 10.0, also those of the two toasts that aren't shown. A normal
  // toast lives 3.6 seconds, so they are still there at 13.59 and gone at 13.61. The result is
  // true while toasts remain.
  EXPECT_TRUE(app::expire_toasts(toasts, 13.59));
  EXPECT_EQ(toasts.size(), 5u);
  EXPECT_FALSE(app::expire_toasts(toasts, 13.61));
}

TEST(Toasts, ErrorsLiveLongerThanNormalOnes) {
  std::vector<app::Toast> toasts{{"failed", -1, true}, {"done", -1, false}};
  app::expire_toasts(toasts, 0);
  app::expire_toasts(toasts, 3.7);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_TRUE(toasts[0].error);
  EXPECT_TRUE(app::expire_toasts(toasts, 5.99));
  EXPECT_FALSE(app::expire_toasts(toasts, 6.0));
}

// Fading in takes 0.15 seconds, so 0.075 is halfway. Fading out takes the last 0.6 of the
// lifetime: at 3.3 of 3.6 there are 0.3 left, which again gives one half.
TEST(Toasts, FadeInHoldAndFadeOut) {
  EXPECT_FLOAT_EQ(app::toast_opacity(0, 3.6), 0);
  EXPECT_NEAR(app::toast_opacity(0.075, 3.6), 0.5, 1e-6);
  EXPECT_FLOAT_EQ(app::toast_opacity(0.15, 3.6), 1);
  EXPECT_FLOAT_EQ(app::toast_opacity(3.0, 3.6), 1);
  EXPECT_NEAR(app::toast_opacity(3.3, 3.6), 0.5, 1e-5);
  EXPECT_NEAR(app::toast_opacity(5.7, 6.0), 0.5, 1e-5);
}

TEST(Toasts, WrapWidthOnNarrowAndWideCanvases) {
  EXPECT_FLOAT_EQ(app::toast_wrap(300), 240);
  EXPECT_FLOAT_EQ(app::toast_wrap(500), 380);
  EXPECT_FLOAT_EQ(app::toast_wrap(2000), 640);
}

TEST(Simulation, ASlowFrameCountsAtMostATenthOfASecond) {
  app::Doc d;
  d.pattern.stitches.resize(1000);
  d.sim_playing = d.sim_active = true;
  d.sim_pos = 100;
  // Half a second is cut to 0.1, which at the default speed adds 60 stitches: 100 becomes 160.
  // From 990 the same step would reach 1050, so it stops at the last stitch and ends the playback.
  app::advance_simulation(d, 0.5f);
  EXPECT_EQ(d.sim_pos, 160u);
  EXPECT_TRUE(d.sim_playing);
  d.sim_pos = 990;
  app::advance_simulation(d, 0.1f);
  EXPECT_EQ(d.sim_pos, 1000u);
  EXPECT_FALSE(d.sim_playing);
  EXPECT_FALSE(d.sim_active);
}

TEST(Simulation, FractionsCarryBetweenFrames) {
  app::Doc d;
  d.pattern.stitches.resize(1000);
  d.sim_playing = true;
  d.sim_speed = 90;  // 1.5 stitches a frame at 60 frames per second
  // Four frames of 1.5 stitches make 6. Dropping the fraction in each frame would give only 4.
  for (int i = 0; i < 4; ++i) app::advance_simulation(d, 1.0f / 60);
  EXPECT_EQ(d.sim_pos, 6u);
}

TEST(FittedView, ShowsTheHoopAroundItsCentre) {
  design::Design d;  // 130 x 180 hoop, no objects
  const app::View v = app::fitted_view(d, 1000, 800);
  // The smaller of the two ratios wins, so that the hoop fits both ways: 840 / 130 is about 6.5
  // and 640 / 180 about 3.6, so the height decides here.
  EXPECT_NEAR(v.zoom, std::min(1000 * 0.84 / 130, 800 * 0.80 / 180), 1e-4);
  EXPECT_FLOAT_EQ(v.pan.second, 8);
}

}  // namespace
