#include "preview/preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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
      // 2 m wide: drawn at 8000 / 2006 pixels per mm instead of 6.
      {plan_of({{-10000, 0, Cmd::Jump}, {10000, 5, Cmd::Stitch}, {10000, 5, Cmd::End}}), 6.0f, 8000, 26},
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

// A design larger than the image limit at the scale asked is drawn whole at
// the largest scale that fits, its last stitch inside the right margin.
TEST(Preview, ADesignTooLargeForTheLimitIsDrawnWhole) {
  const stitch::Pattern plan = plan_of({{0, 0, Cmd::Stitch},
                                        {10, 0, Cmd::Stitch},
                                        {9990, 3000, Cmd::Stitch},
                                        {10000, 3000, Cmd::Stitch},
                                        {10000, 3000, Cmd::End}});
  constexpr float ASKED = 12.0f;
  const float fits = preview::fitting_scale(plan, ASKED);
  EXPECT_NEAR(fits, 8000.0f / 1006.0f, 1e-4f);
  EXPECT_EQ(preview::fitting_scale(plan, 5.0f), 5.0f);
  const auto img = preview::render(plan, BG, ASKED);
  EXPECT_EQ(img.width, 8000u);
  EXPECT_EQ(img.height, static_cast<std::uint32_t>(std::ceil(306.0f * fits)));
  // The last stitch ends 3 mm from the right edge, half way down the margin below it.
  const auto x = static_cast<std::uint32_t>(1003.0f * fits) - 1;
  const auto y = static_cast<std::uint32_t>(303.0f * fits);
  EXPECT_NE(px(img, x, y), (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
  EXPECT_EQ(px(img, 7999, y), (std::array<std::uint8_t, 4>{236, 232, 224, 255}));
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

namespace {

// Every pixel of the image, shaded exactly as a line shades the pixels it visits.
void line_everywhere(preview::Image& img, stitch::Rgb c, float x0, float y0, float x1, float y1, float width) {
  const float r = width / 2.0f, dx = x1 - x0, dy = y1 - y0;
  const float len2 = std::max(dx * dx + dy * dy, 0.000001f);
  for (std::uint32_t row = 0; row < img.height; ++row) {
    for (std::uint32_t col = 0; col < img.width; ++col) {
      const float cx = static_cast<float>(col) + 0.5f, cy = static_cast<float>(row) + 0.5f;
      const float t = std::clamp(((cx - x0) * dx + (cy - y0) * dy) / len2, 0.0f, 1.0f);
      const float ex = x0 + dx * t - cx, ey = y0 + dy * t - cy;
      const float a = std::clamp(r + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
      if (!(a > 0.0f)) continue;
      std::uint8_t* p = img.rgba.data() + (std::size_t{row} * img.width + col) * 4;
      for (int k = 0; k < 3; ++k) {
        const float v = (1.0f - a) * static_cast<float>(p[k]) + a * static_cast<float>(c[k]);
        p[k] = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
      }
      p[3] = 255;
    }
  }
}

}  // namespace

// Lines visit only the pixels along them, which must shade exactly what a visit
// of every pixel shades: steep, shallow, long diagonal, reversed, partly outside.
TEST(Preview, LinesShadeOnlyAlongThemselves) {
  const std::vector<std::array<float, 5>> lines = {
      {3.5f, 4.0f, 290.0f, 280.0f, 2.0f}, {290.0f, 10.0f, 5.0f, 297.0f, 3.3f}, {10.0f, 150.2f, 280.0f, 152.9f, 1.0f},
      {150.0f, 2.0f, 151.5f, 290.0f, 4.0f}, {-50.0f, -40.0f, 400.0f, 380.0f, 2.28f}, {20.0f, 20.0f, 20.0f, 20.0f, 5.0f},
      {100.0f, 100.0f, 100.4f, 260.0f, 0.5f}};
  preview::Image fast{300, 300, std::vector<std::uint8_t>(300 * 300 * 4, 0)};
  preview::Image every = fast;
  for (const auto& l : lines) {
    preview::line(fast, {200, 120, 40}, l[0], l[1], l[2], l[3], l[4]);
    line_everywhere(every, {200, 120, 40}, l[0], l[1], l[2], l[3], l[4]);
  }
  EXPECT_TRUE(fast.rgba == every.rgba);
}

// Images a few pixels wide, where a row's last pixels fit no whole group of
// four: each line comes out as a visit of every pixel shades it, to the edge.
TEST(Preview, NarrowImagesShadeExactlyToTheirEdges) {
  const std::vector<std::array<float, 5>> lines = {
      {-2.0f, 3.3f, 40.0f, 3.3f, 4.5f},  {0.2f, 0.4f, 13.1f, 19.6f, 2.3f}, {12.7f, 1.0f, -0.6f, 18.0f, 6.0f},
      {5.5f, 9.5f, 5.6f, 9.5f, 3.0f},    {30.0f, 12.0f, -9.0f, 14.5f, 1.1f}, {2.5f, 16.0f, 2.5f, 16.0f, 0.4f}};
  for (const std::uint32_t width : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 11u, 12u, 13u}) {
    preview::Image fast{width, 20, std::vector<std::uint8_t>(std::size_t{width} * 20 * 4, 0)};
    preview::Image every = fast;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& l = lines[i];
      const stitch::Rgb c{static_cast<std::uint8_t>(40 * i), 200, static_cast<std::uint8_t>(250 - 30 * i)};
      preview::line(fast, c, l[0], l[1], l[2], l[3], l[4]);
      line_everywhere(every, c, l[0], l[1], l[2], l[3], l[4]);
    }
    EXPECT_TRUE(fast.rgba == every.rgba) << "width " << width;
  }
}

// Many lines of every kind over one another on a transparent canvas, each
// shaded exactly as a visit of every pixel shades it: sub-pixel ends, widths
// from a hair to a thick cord, dots, lines along rows and columns, lines
// leaving the canvas and lines far beyond it.
TEST(Preview, OverlappingLinesOfEveryKindShadeExactly) {
  std::uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  std::vector<std::array<float, 5>> lines;
  for (int i = 0; i < 400; ++i) {
    const float x0 = next(-10.0f, 77.0f), y0 = next(-10.0f, 58.0f);
    const float len = i % 5 == 0 ? next(0.0f, 0.001f) : next(0.0f, 40.0f), ang = next(0.0f, 6.2832f);
    float x1 = x0 + len * std::cos(ang), y1 = y0 + len * std::sin(ang);
    if (i % 7 == 1) y1 = y0;  // along a row
    if (i % 7 == 2) x1 = x0;  // along a column
    lines.push_back({x0, y0, x1, y1, i % 3 == 0 ? next(0.2f, 1.5f) : next(1.0f, 12.0f)});
  }
  lines.push_back({-3e6f, 20.3f, 3e6f, 24.1f, 3.0f});
  lines.push_back({30.25f, -4e6f, 31.5f, 4e6f, 2.5f});
  lines.push_back({12.5f, 12.5f, 12.5f, 12.5f, 6.0f});
  preview::Image fast{67, 48, std::vector<std::uint8_t>(67 * 48 * 4, 0)};
  preview::Image every = fast;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    const stitch::Rgb c{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i % 256),
                        static_cast<std::uint8_t>(i * 11)};
    preview::line(fast, c, l[0], l[1], l[2], l[3], l[4]);
    line_everywhere(every, c, l[0], l[1], l[2], l[3], l[4]);
    ASSERT_TRUE(fast.rgba == every.rgba) << "line " << i;
  }
}

// A plan large enough to be drawn by several threads, its stitches crowded into
// a thin strip at the top with a few long ones across the rest: the picture is
// the one its lines make drawn one after another on one thread.
TEST(Preview, CrowdedPlanDrawnByThreadsMatchesOneLineAtATime) {
  stitch::Pattern plan;
  plan.colors = {{{200, 40, 30}, "Red"}, {{30, 60, 210}, "Blue"}};
  std::int32_t x = 0;
  for (int i = 0; i < 30'000; ++i) {
    x = (x + 37) % 1000;
    plan.stitches.push_back({x, (i % 7) * 3, Cmd::Stitch});
    if (i == 20'000) plan.stitches.push_back({x, (i % 7) * 3, Cmd::ColorChange});
    if (i % 5'000 == 4'999) plan.stitches.push_back({1000 - x, 1000, Cmd::Stitch});
  }
  plan.stitches.push_back({0, 0, Cmd::End});
  constexpr float S = 3.0f;
  const auto img = preview::render(plan, BG, S);

  preview::Image want{img.width, img.height, {}};
  for (std::size_t i = 0; i < std::size_t{img.width} * img.height; ++i) {
    want.rgba.insert(want.rgba.end(), {BG[0], BG[1], BG[2], 255});
  }
  // The look documented above: a dark stroke 0.38 mm wide at 62 % of the thread
  // colour, a highlight 0.45 of its width, 35 % toward white, shifted up and left.
  const float w = 0.38f * S, d = -0.12f * w;
  std::size_t block = 0;
  for (std::size_t i = 1; i < plan.stitches.size(); ++i) {
    const stitch::Stitch& a = plan.stitches[i - 1];
    const stitch::Stitch& b = plan.stitches[i];
    if (b.cmd == Cmd::ColorChange) ++block;
    if (b.cmd != Cmd::Stitch || a.cmd == Cmd::End) continue;
    const stitch::Rgb c = plan.colors[block].rgb;
    stitch::Rgb dark, light;
    for (int k = 0; k < 3; ++k) {
      dark[k] = static_cast<std::uint8_t>(static_cast<float>(c[k]) * 0.62f);
      light[k] = static_cast<std::uint8_t>(static_cast<float>(c[k]) + (255.0f - static_cast<float>(c[k])) * 0.35f);
    }
    auto at = [&](std::int32_t v) { return 3.0f * S + static_cast<float>(v) * S / 10.0f; };
    preview::line(want, dark, at(a.x), at(a.y), at(b.x), at(b.y), w);
    preview::line(want, light, at(a.x) + d, at(a.y) + d, at(b.x) + d, at(b.y) + d, 0.45f * w);
  }
  ASSERT_EQ(img.height, want.height);
  EXPECT_TRUE(img.rgba == want.rgba);
}
