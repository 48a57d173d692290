/*
 * Checks which recognised texts are accepted as words, judging the text, its confidence and the
 * ink under its box. The first tests call reads_as_word with hand-made readings over drawn images,
 * so they need no text recogniser. The last one runs recognize_words on a rendered word and on a
 * drawn face, and skips when the language data is absent.
 */
#include "vision/words.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "support/word_image.hpp"

namespace {

using vision::FoundText;

// "HELLO" at 6 image pixels per font pixel: letters 42 pixels tall from (24, 24), 36 apart.
constexpr std::uint32_t SCALE = 6;
// The right edge is 24 + 4 × 36 + 30 = 198, as the last letter starts four steps along and is 30
// wide; the bottom is 24 + 42 = 66.
const std::array<geom::Pt, 4> HELLO_BOX = {geom::Pt{24, 24}, {198, 24}, {198, 66}, {24, 66}};

FoundText read_as(std::string text, float confidence, const std::array<geom::Pt, 4>& box) {
  return {std::move(text), box, confidence};
}

TEST(ReadsAsWord, ASureTextOfTwoLettersOrMoreOverALineOfLetters) {
  // The image and box fit a real word in every case, so a refusal can only come from the text or
  // its confidence.
  const imageio::Image art = testing_words::word_image("HELLO", SCALE);
  const struct {
    const char* text;
    float confidence;
    bool word;
  } cases[] = {
      {"HELLO", 0.9f, true},  {"HELLO", 0.5f, true},  {"caf\u00e9", 0.9f, true},
      {"HELLO", 0.49f, false},  // unsure
      {"\u00a9", 0.9f, false},  // a single glyph is no word
      {"7", 0.8f, false},       {"\u00e9", 0.9f, false}, {"--", 0.9f, false}, {"", 0.9f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vision::reads_as_word(read_as(c.text, c.confidence, HELLO_BOX), art), c.word)
        << c.text << " at " << c.confidence;
}

TEST(ReadsAsWord, ATurnedWordIsMeasuredAlongItsLine) {
  constexpr double ANGLE = 15.0;
  const imageio::Image art = testing_words::turned_word_image("HELLO", SCALE, ANGLE);
  // The level word's box, turned with the image about its centre.
  const imageio::Image flat = testing_words::word_image("HELLO", SCALE);
  const double a = ANGLE * std::numbers::pi / 180.0;
  std::array<geom::Pt, 4> box = HELLO_BOX;
  for (geom::Pt& p : box) {
    // The turned image has a different size, so each corner is taken relative to the level image's
    // centre and put back around the turned one's. The copy in d also keeps the old x and y while
    // p is overwritten.
    const geom::Pt d{p.x - flat.width / 2.0, p.y - flat.height / 2.0};
    p = {art.width / 2.0 + d.x * std::cos(a) - d.y * std::sin(a), art.height / 2.0 + d.x * std::sin(a) + d.y * std::cos(a)};
  }
  EXPECT_TRUE(vision::reads_as_word(read_as("HELLO", 0.9f, box), art));
}

// Clip art without text, 240 × 120 on white, and where the recogniser read letters in it.
struct Drawn {
  const char* what;
  // Tells whether a point, in image pixels with y down, is inked.
  std::function<bool(double, double)> ink;
  const char* read;
  std::array<geom::Pt, 4> box;
};

// Paints dark ink on an opaque white image. Each pixel is sampled at its centre, hence the 0.5,
// and only the three colour bytes change, so alpha stays 255.
imageio::Image draw(const std::function<bool(double, double)>& ink) {
  constexpr std::uint32_t W = 240, H = 120;
  imageio::Image img{W, H, std::vector<std::uint8_t>(std::size_t{W} * H * 4, 255)};
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      if (ink(x + 0.5, y + 0.5))
        for (std::size_t k = 0; k < 3; ++k) img.rgba[(std::size_t{y} * W + x) * 4 + k] = 20;
  return img;
}

bool in_disc(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; }

TEST(ReadsAsWord, ShapesOfADrawingAreNoWord) {
  // "oo", "CED" and "ban" are letters read at 0.9, so those drawings must be refused for their
  // ink. The ring's single symbol already fails as text.
  const Drawn drawn[] = {
      // Two round eyes: solid blobs, not letters drawn with strokes.
      {"eyes", [](double x, double y) { return in_disc(x, y, 90, 60, 14) || in_disc(x, y, 150, 60, 14); }, "oo",
       {geom::Pt{74, 44}, {166, 44}, {166, 76}, {74, 76}}},
      // A wave running across the box and on into the drawing.
      {"wave",
       [](double x, double y) { return std::fabs(y - 60 - 18 * std::sin(x / 9.0)) < 3.0; }, "CED",
       {geom::Pt{80, 40}, {160, 40}, {160, 80}, {80, 80}}},
      // A ring read as a symbol.
      {"ring",
       [](double x, double y) { return in_disc(x, y, 120, 60, 20) && !in_disc(x, y, 120, 60, 15); }, "\u00a9",
       {geom::Pt{98, 38}, {142, 38}, {142, 82}, {98, 82}}},
      // Grass: strokes of very different heights.
      {"grass",
       [](double x, double y) {
         // All strokes end at y = 100, so these tops make them 80, 30, 50 and 12 pixels tall.
         const double tops[] = {20, 70, 50, 88};
         for (int k = 0; k < 4; ++k)
           if (std::fabs(x - (90 + 20 * k)) < 2.5 && y >= tops[k] && y <= 100) return true;
         return false;
       },
       "ban", {geom::Pt{84, 18}, {156, 18}, {156, 102}, {84, 102}}},
  };
  for (const auto& d : drawn)
    EXPECT_FALSE(vision::reads_as_word(read_as(d.read, 0.9f, d.box), draw(d.ink))) << d.what << " read as " << d.read;
}

TEST(ReadsAsWord, ABoxOutsideTheImageOrTooSmallIsNoWord) {
  const imageio::Image art = testing_words::word_image("HELLO", SCALE);
  EXPECT_FALSE(vision::reads_as_word(read_as("HELLO", 0.9f, {geom::Pt{900, 900}, {1000, 900}, {1000, 940}, {900, 940}}), art));
  // This box lies on the word and has its full width, but is only 2 pixels tall.
  EXPECT_FALSE(vision::reads_as_word(read_as("HELLO", 0.9f, {geom::Pt{24, 24}, {198, 24}, {198, 26}, {24, 26}}), art));
  EXPECT_FALSE(vision::reads_as_word(read_as("HELLO", 0.9f, HELLO_BOX), imageio::Image{}));
}

TEST(RecognizeWords, OffersTheRenderedWordAndNothingOfADrawing) {
  if (!vision::abilities().text) GTEST_SKIP() << "Tesseract's English language data is not installed";
  const auto word = vision::recognize_words(testing_words::word_image("HELLO", SCALE));
  ASSERT_TRUE(word) << word.error();
  ASSERT_EQ(word->size(), 1u);
  EXPECT_EQ(word->front().text, "HELLO");
  const imageio::Image face = draw([](double x, double y) {
    const double d = std::hypot(x - 120, y - 60);
    // The face is an outline ring, two eyes and a mouth, which is the part of a smaller ring below
    // y = 64.
    return (d <= 50 && d >= 44) || in_disc(x, y, 102, 48, 7) || in_disc(x, y, 138, 48, 7) ||
           (d <= 32 && d >= 28 && y > 64);
  });
  const auto none = vision::recognize_words(face);
  ASSERT_TRUE(none) << none.error();
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(none->empty()) << none->front().text;
}

}  // namespace
