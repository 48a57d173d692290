/*
 * Checks the vision functions from single values up to whole pictures: corner conversion, mask
 * bytes, mask reading, cutting out a subject, and reading level and turned words. The inputs are
 * built here or drawn by support helpers, so the expected pixels, boxes and angles are known
 * beforehand. Corners run top left, top right, bottom right, bottom left, in pixels with y down,
 * and many checks index them by that order. Tests that read words skip when the language data is
 * absent, while the drawn subject test fails if that ability is missing.
 */
#include "vision/vision.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "support/subject_image.hpp"
#include "support/word_image.hpp"
#include "vision/deskew.hpp"

namespace {

using vision::Mask;

TEST(Vision, CornersComeFromNormalisedBottomLeftCoordinates) {
  // The y axis is flipped before scaling: 0.9 from the bottom of a 500 pixel image is (1 - 0.9) ×
  // 500 = 50 from the top.
  const auto f = vision::from_normalised("Hi", {{{0.1, 0.9}, {0.3, 0.9}, {0.3, 0.8}, {0.1, 0.8}}}, 0.5f, 1000, 500);
  const std::vector<geom::Pt> want = {{100, 50}, {300, 50}, {300, 100}, {100, 100}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(f.corners[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(f.corners[i].y, want[i].y, 1e-9) << i;
  }
  EXPECT_EQ(f.text, "Hi");
}

struct ByteCase {
  const char* name;
  float value;
  int byte;
};

class MaskByte : public testing::TestWithParam<ByteCase> {};

TEST_P(MaskByte, ClampsScalesAndRoundsHalvesUp) { EXPECT_EQ(vision::mask_byte(GetParam().value), GetParam().byte); }

// 0.5 × 255 = 127.5 gives 128 and 0.3 × 255 = 76.5 gives 77; values outside 0 to 1 stop at 0 or
// 255.
INSTANTIATE_TEST_SUITE_P(Values, MaskByte,
                         testing::Values(ByteCase{"half", 0.5f, 128}, ByteCase{"negative", -0.2f, 0},
                                         ByteCase{"above_one", 1.7f, 255}, ByteCase{"zero", 0.0f, 0},
                                         ByteCase{"one", 1.0f, 255}, ByteCase{"just_below_half_step", 0.3f, 77}),
                         [](const testing::TestParamInfo<ByteCase>& i) { return std::string(i.param.name); });

TEST(ReadMask, CopiesBytesAndConvertsFloatsRowByRow) {
  // Two rows of 3 values with padding at the end of each row.
  const std::uint8_t bytes[] = {1, 2, 3, 99, 4, 5, 6, 99};
  // Each row takes 4 bytes but holds 3 values, so a reader that ignored the row length would put a
  // 99 in the result.
  const auto m = vision::read_mask({vision::FORMAT_ONE_COMPONENT_8, 3, 2, 4, bytes}, 3, 2);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->grey, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

  const float floats[] = {0.5f, -0.2f, 1.7f, 1.0f};
  // The view takes raw bytes, so the floats are copied into a byte array; its row length is 2
  // floats × 4 bytes = 8.
  std::uint8_t raw[sizeof floats];
  std::memcpy(raw, floats, sizeof floats);
  const auto f = vision::read_mask({vision::FORMAT_ONE_COMPONENT_FLOAT, 2, 2, 8, raw}, 2, 2);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->grey, (std::vector<std::uint8_t>{128, 0, 255, 255}));
}

TEST(ReadMask, OtherSizesAreResizedAndOtherFormatsRefused) {
  const std::uint8_t bytes[] = {0, 255, 0, 255};
  const auto m = vision::read_mask({vision::FORMAT_ONE_COMPONENT_8, 2, 2, 2, bytes}, 4, 6);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->width, 4u);
  EXPECT_EQ(m->height, 6u);
  EXPECT_EQ(m->grey.size(), 24u);
  // Only the ends of the first row are checked: they keep the values of the source's left and
  // right columns.
  EXPECT_EQ(m->grey[0], 0);
  EXPECT_EQ(m->grey[3], 255);

  // This view describes 2 rows of 8 bytes over an array of 4, so the format must be refused before
  // any pixel is read.
  const auto bgra = vision::read_mask({0x42475241, 2, 2, 8, bytes}, 2, 2);
  ASSERT_FALSE(bgra);
  EXPECT_EQ(bgra.error(), "the mask came in a form Velmora can't read (0x42475241)");
  EXPECT_FALSE(vision::read_mask({vision::FORMAT_ONE_COMPONENT_8, 2, 2, 2, nullptr}, 2, 2));
}

imageio::Image solid(std::uint32_t w, std::uint32_t h, std::uint8_t alpha) {
  // Widening w first keeps the size product out of 32-bit arithmetic. Every byte starts at 200,
  // then each fourth one, from index 3, becomes the alpha.
  imageio::Image img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200)};
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = alpha;
  return img;
}

TEST(CutOut, ScalesAlphaByTheMaskAndExtendsASmallMask) {
  imageio::Image img = solid(3, 2, 255);
  img.rgba[3 * 4 + 3] = 1;  // pixel (0, 1)
  // The mask is one column and one row smaller than the image, so pixel (2, 0) takes the value of
  // column 1 and pixel (0, 1) that of row 0.
  const Mask mask{2, 1, {128, 0}};
  const imageio::Image out = vision::cut_out(img, mask);
  EXPECT_EQ(out.rgba[0 * 4 + 3], 128);
  EXPECT_EQ(out.rgba[1 * 4 + 3], 0);
  EXPECT_EQ(out.rgba[2 * 4 + 3], 0) << "the last mask column extends to the right edge";
  EXPECT_EQ(out.rgba[3 * 4 + 3], 0) << "alpha 1 × 128 / 255 truncates to 0";
  EXPECT_EQ(out.rgba[0], 200) << "colour is untouched";
}

TEST(CutOut, EmptyMaskLeavesTheImageUnchanged) {
  const imageio::Image img = solid(4, 4, 255);
  EXPECT_EQ(vision::cut_out(img, Mask{}), img);
  // A mask with a size but no bytes counts as empty too, so the test for emptiness can't rest on
  // width and height alone.
  EXPECT_EQ(vision::cut_out(img, Mask{3, 3, {}}), img);
}

TEST(Foreground, CoversADrawnSubjectOnANoisyBackground) {
  ASSERT_TRUE(vision::abilities().subject);
  const testing_subjects::Scene scene = testing_subjects::badge_on_cloth(600, 400);
  const auto m = vision::foreground(scene.image);
  ASSERT_TRUE(m) << m.error();
  ASSERT_EQ(m->width, 600u);
  ASSERT_EQ(m->height, 400u);
  // The loop indexes both arrays with one counter, so their sizes must agree before it starts.
  ASSERT_EQ(m->grey.size(), scene.subject.size());
  std::size_t subject = 0, covered = 0, background = 0, spilled = 0;
  for (std::size_t i = 0; i < scene.subject.size(); ++i) {
    const bool set = m->grey[i] >= 128;
    if (scene.subject[i]) {
      ++subject;
      covered += set;
    } else {
      ++background;
      spilled += set;
    }
  }
  // Both ratios are needed: a mask set everywhere would cover the whole subject but also spill
  // over the whole background. If either count were 0, the ratio would be NaN and its check would
  // fail.
  EXPECT_GT(double(covered) / double(subject), 0.97);
  EXPECT_LT(double(spilled) / double(background), 0.03);
}

TEST(Foreground, EmptyAndTinyImagesHaveNoSubject) {
  // An image without pixels is a success with an empty mask, not an error; the 2 × 2 image gets
  // four zero bytes instead.
  const auto none = vision::foreground(imageio::Image{});
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->grey.empty());
  const auto tiny = vision::foreground(solid(2, 2, 255));
  ASSERT_TRUE(tiny) << tiny.error();
  EXPECT_EQ(tiny->grey, std::vector<std::uint8_t>(4, 0));
}

TEST(RecognizeText, ReadsARenderedWordWithItsBox) {
  if (!vision::abilities().text) GTEST_SKIP() << "Tesseract's English language data is not installed";
  const imageio::Image img = testing_words::word_image("HELLO", 6);
  const auto found = vision::recognize_text(img);
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 1u);
  const vision::FoundText& t = found->front();
  EXPECT_EQ(t.text, "HELLO");
  EXPECT_GT(t.confidence, 0.5f);
  EXPECT_LE(t.confidence, 1.0f);
  EXPECT_NEAR(t.corners[0].x, 24, 4);
  EXPECT_NEAR(t.corners[0].y, 24, 4);
  EXPECT_NEAR(t.corners[2].y, 24 + 42, 4);
  // A level word has an upright box, so these coordinates must match exactly and not just within a
  // tolerance.
  EXPECT_EQ(t.corners[0].y, t.corners[1].y);
  EXPECT_EQ(t.corners[3].x, t.corners[0].x);
}

// The printed angle: the bottom edge's direction, y down.
double bottom_angle(const vision::FoundText& t) {
  // Going from bottom left to bottom right makes a level word 0°. With y down, a positive angle
  // means the line falls to the right: (10, 10) gives 45°.
  const geom::Pt d = t.corners[2] - t.corners[3];
  return std::atan2(d.y, d.x) * 180.0 / std::numbers::pi;
}

class TurnedWord : public ::testing::TestWithParam<double> {};

TEST_P(TurnedWord, IsReadWithTheCornersOfTheTurnedWord) {
  if (!vision::abilities().text) GTEST_SKIP() << "Tesseract's English language data is not installed";
  const double angle = GetParam();
  constexpr std::uint32_t SCALE = 6;
  const imageio::Image img = testing_words::turned_word_image("HELLO", SCALE, angle);
  const auto found = vision::recognize_text(img);
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 1u);
  const vision::FoundText& t = found->front();
  EXPECT_EQ(t.text, "HELLO");
  EXPECT_NEAR(bottom_angle(t), angle, 1.0);
  // The letters are 7 font pixels tall; the word stays centred in its image.
  const double tall = (t.corners[0].dist(t.corners[3]) + t.corners[1].dist(t.corners[2])) / 2.0;
  EXPECT_NEAR(tall, 7.0 * SCALE, 4.0);
  // The mean of the four corners is the centre of the box, whatever its angle.
  const geom::Pt centre = (t.corners[0] + t.corners[1] + t.corners[2] + t.corners[3]) * 0.25;
  EXPECT_NEAR(centre.x, img.width / 2.0, 6.0);
  EXPECT_NEAR(centre.y, img.height / 2.0, 6.0);
}

INSTANTIATE_TEST_SUITE_P(Angles, TurnedWord, ::testing::Values(0.0, 6.0, -6.0, 15.0, -15.0),
                         [](const auto& p) {
                           // Test names can't hold a minus sign, so it is spelled out: -6.0 gives
                           // Minus6 and 0.0 gives Plus0. The fraction is dropped, so angles that
                           // differ only there would clash.
                           const double a = p.param;
                           return (a < 0 ? std::string("Minus") : std::string("Plus")) +
                                  std::to_string(static_cast<int>(std::fabs(a)));
                         });

TEST(TextAngle, FindsTheSlopeOfTheInkRows) {
  for (double angle : {0.0, 3.0, -8.0, 15.0, -25.0}) {
    const imageio::Image img = testing_words::turned_word_image("HELLO", 4, angle);
    EXPECT_NEAR(vision::text_angle(img), angle, 0.5) << angle;
  }
  // An evenly filled image has no rows of ink to measure, and the answer is then exactly 0.
  EXPECT_EQ(vision::text_angle(solid(8, 8, 255)), 0.0);
}

TEST(TurnedBox, RecoversTheTurnedRectangleFromItsBounds) {
  // A 100 × 20 rectangle turned 10° about (50, 10).
  const double a = 10.0 * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  // The upright bounds of a w × h rectangle turned by a are w cos a + h sin a wide and w sin a + h
  // cos a tall, here about 101.95 × 37.06. turned_box has to work back from these to 100 × 20.
  const double bw = 100 * c + 20 * s, bh = 100 * s + 20 * c;
  const auto k = vision::turned_box(50 - bw / 2, 10 - bh / 2, 50 + bw / 2, 10 + bh / 2, 10.0);
  EXPECT_NEAR(k[0].dist(k[1]), 100.0, 1e-9);
  EXPECT_NEAR(k[1].dist(k[2]), 20.0, 1e-9);
  EXPECT_NEAR(bottom_angle({"", k, 1.0f}), 10.0, 1e-9);
  // Bounds no turned rectangle fits give the box itself.
  const auto flat = vision::turned_box(0, 0, 10, 10, 45.0);
  // At 45° both bounds equal (w + h) × 0.707, so they can't tell the width from the height. The
  // upright box comes back, with (10, 10) at its bottom right.
  EXPECT_EQ(flat[2], (geom::Pt{10, 10}));
}

TEST(Level, MapsLevelledPixelsBackToTheSource) {
  const imageio::Image img = solid(40, 20, 255);
  // Turned by 30°, a 40 × 20 image spans about 44.6 × 37.3, so the levelled image must grow both
  // ways to hold it.
  const vision::Levelled l = vision::level(img, 30.0);
  EXPECT_GT(l.image.width, 40u);
  EXPECT_GT(l.image.height, 20u);
  // The centres correspond, and a step along the levelled x axis runs at 30° in the source.
  EXPECT_NEAR(l.to_source(l.centre).x, 20.0, 1e-9);
  // Subtracting the mapped centre cancels the shift between the two images and leaves only the
  // turn.
  const geom::Pt step = l.to_source(l.centre + geom::Pt{10, 0}) - l.to_source(l.centre);
  EXPECT_NEAR(std::atan2(step.y, step.x) * 180.0 / std::numbers::pi, 30.0, 1e-9);
}

TEST(RecognizeText, BlankImageFindsNothing) {
  if (!vision::abilities().text) GTEST_SKIP() << "Tesseract's English language data is not installed";
  const auto found = vision::recognize_text(solid(64, 32, 255));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
  // An image without pixels must also succeed with an empty list.
  EXPECT_TRUE(vision::recognize_text(imageio::Image{}).value().empty());
}

}  // namespace
