#include "preview/preview.hpp"

#include <gtest/gtest.h>

#include "support/plans.hpp"

using stitch::Cmd;

namespace {

using test_support::plan_of;

constexpr stitch::Rgb BG{236, 232, 224};

std::array<std::uint8_t, 4> px(const preview::Image& img, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * img.width + x) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

bool all_pixels(const preview::Image& img, std::array<std::uint8_t, 4> v) {
  for (std::uint32_t y = 0; y < img.height; ++y) {
    for (std::uint32_t x = 0; x < img.width; ++x) {
      if (px(img, x, y) != v) return false;
    }
  }
  return true;
}

}  // namespace

TEST(Preview, SizesFollowTheDesignWithLimits) {
  struct Case {
    stitch::Pattern plan;
    float scale;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      {plan_of({{0, 0, Cmd::End}}), 6.0f, 36, 36},
      {plan_of({{0, 0, Cmd::End}}), 0.0f, 1, 1},
      {plan_of({{-10000, 0, Cmd::Jump}, {10000, 5, Cmd::Stitch}, {10000, 5, Cmd::End}}), 6.0f, 8000, 39},
      {plan_of({{0, 0, Cmd::Stitch}, {105, 0, Cmd::Stitch}, {999, 999, Cmd::Trim}, {0, 0, Cmd::End}}), 10.0f, 165, 60},
  };
  for (const Case& c : cases) {
    const auto img = preview::render(c.plan, BG, c.scale);
    EXPECT_EQ(img.width, c.w);
    EXPECT_EQ(img.height, c.h);
    EXPECT_EQ(img.rgba.size(), std::size_t{c.w} * c.h * 4);
  }
  EXPECT_TRUE(all_pixels(preview::render(plan_of({{0, 0, Cmd::End}}), BG, 6.0f), {236, 232, 224, 255}));
}

TEST(Preview, FirstStitchAndJumpsDrawNothing) {
  // A lone stitch, then a jump and a trim: nothing is drawn.
  const auto img = preview::render(
      plan_of({{0, 0, Cmd::Stitch}, {100, 0, Cmd::Jump}, {100, 100, Cmd::Trim}, {100, 100, Cmd::End}}), BG, 6.0f);
  EXPECT_TRUE(all_pixels(img, {236, 232, 224, 255}));
}

TEST(Preview, StitchAfterJumpStartsAtTheJump) {
  // Stitch at x=0, jump to x=100, stitch at x=200, all on y=0.
  const auto img = preview::render(
      plan_of({{0, 0, Cmd::Stitch}, {100, 0, Cmd::Jump}, {200, 0, Cmd::Stitch}, {200, 0, Cmd::End}},
              {{{200, 0, 0}, "Red"}}),
      BG, 10.0f);
  // Margin 30 px; x=0 at 30, x=100 at 130, x=200 at 230; the line lies on row 30.
  EXPECT_EQ(px(img, 80, 30), (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
  const auto mid = px(img, 180, 31);
  EXPECT_NE(mid, (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
  EXPECT_GT(mid[0], mid[1] + 40);  // red thread
  EXPECT_GT(mid[0], mid[2] + 40);
}

TEST(Preview, ThreadIsADarkStrokeWithALightTwistAboveIt) {
  // At 20 px/mm: W = 7.6, the highlight 3.42 wide and 0.912 px up and left. The
  // stitch runs along y = 60 px from x = 60 to 460.
  const auto img = preview::render(plan_of({{0, 0, Cmd::Stitch}, {200, 0, Cmd::Stitch}, {200, 0, Cmd::End}},
                                           {{{200, 100, 0}, "Orange"}}),
                                   BG, 20.0f);
  // Row 62 lies under the dark stroke only: 0.62 of the thread colour.
  EXPECT_EQ(px(img, 260, 62), (std::array<std::uint8_t, 4>{124, 62, 0, 255}));
  // Row 59 lies under the centre of the highlight: 35 % of the way to white.
  EXPECT_EQ(px(img, 260, 59), (std::array<std::uint8_t, 4>{219, 154, 89, 255}));
  // Beyond the dark stroke's soft edge the background is untouched.
  EXPECT_EQ(px(img, 260, 66), (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
}

TEST(Preview, BlocksWithoutColourAreBlack) {
  const auto img = preview::render(plan_of({{0, 0, Cmd::Stitch},
                                            {100, 0, Cmd::Stitch},
                                            {100, 0, Cmd::ColorChange},
                                            {100, 0, Cmd::ColorChange},
                                            {100, 0, Cmd::ColorChange},
                                            {100, 100, Cmd::Stitch},
                                            {100, 100, Cmd::End}},
                                           {{{250, 250, 250}, "White"}, {{0, 0, 255}, "Blue"}}),
                                   BG, 10.0f);
  // The vertical stroke of the fourth block: dark part black, highlight grey 89.
  const auto core = px(img, 130, 100);
  EXPECT_EQ(core[0], core[1]);
  EXPECT_EQ(core[1], core[2]);
  EXPECT_LT(core[0], 100);
}

TEST(Preview, ZeroLengthStitchIsARoundDot) {
  const auto img = preview::render(plan_of({{0, 0, Cmd::Stitch}, {0, 0, Cmd::Stitch}, {0, 0, Cmd::End}},
                                           {{{100, 200, 50}, "Green"}}),
                                   BG, 10.0f);
  // Centre at (30, 30) px; W = 3.8: covered near the centre, untouched 4 px away.
  EXPECT_NE(px(img, 30, 30), (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
  EXPECT_NE(px(img, 28, 29), (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
  EXPECT_EQ(px(img, 34, 30), (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
  EXPECT_EQ(px(img, 30, 26), (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
}

TEST(Preview, LineCoverageIsExact) {
  preview::Image img{10, 10, std::vector<std::uint8_t>(400, 0)};
  preview::line(img, {200, 100, 50}, 0.5f, 5.5f, 9.5f, 5.5f, 2.0f);
  EXPECT_EQ(px(img, 5, 5), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));  // distance 0: full
  EXPECT_EQ(px(img, 5, 6), (std::array<std::uint8_t, 4>{100, 50, 25, 255}));   // distance 1: half
  EXPECT_EQ(px(img, 5, 4), (std::array<std::uint8_t, 4>{100, 50, 25, 255}));
  EXPECT_EQ(px(img, 5, 7), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));         // distance 2: untouched
  // Segments far outside the image or with non-finite ends leave it alone.
  preview::line(img, {1, 1, 1}, -1e30f, -1e30f, -1e29f, 1e30f, 5.0f);
  preview::line(img, {1, 1, 1}, NAN, 0.0f, 5.0f, 5.0f, 5.0f);
  EXPECT_EQ(px(img, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(Preview, CanvasIsClampedAndTransparent) {
  const auto img = preview::render_in(plan_of({{0, 0, Cmd::Stitch}, {100, 0, Cmd::Stitch}, {100, 0, Cmd::End}},
                                              {{{0, 0, 0}, "Black"}}),
                                      5000, 0, {-5.0, -0.5}, 2.0f);
  EXPECT_EQ(img.width, 4000u);
  EXPECT_EQ(img.height, 1u);
  // The stitch from x = 0 to 10 mm lands on pixels 10 to 30 of row 0 (y = 0.5 mm below the origin).
  EXPECT_EQ(px(img, 20, 0)[3], 255);
  EXPECT_EQ(px(img, 200, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}
