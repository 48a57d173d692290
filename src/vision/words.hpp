#pragma once
// Which recognised texts read as words worth sewing as lettering: the
// recogniser now and then reads a drawing's shapes as letters ("oo" for two
// eyes, "©" for a ring), so a text is offered only when it is sure enough, has
// at least two letters, and its marks look like a line of letters in the
// artwork itself.
#include <expected>
#include <string>
#include <vector>

#include "imageio/imageio.hpp"
#include "vision/vision.hpp"

namespace vision {

// Texts less sure than this are not offered.
inline constexpr float MIN_WORD_CONFIDENCE = 0.5f;
// A word has at least this many letters or digits.
inline constexpr std::size_t MIN_WORD_LETTERS = 2;

// What the artwork shows inside a text's box: the marks that stand free inside
// it, of a letter's size, and whether ink runs on past the box into a drawing.
// Sizes are shares of the line's height.
struct LineMarks {
  std::vector<double> tops, bottoms;  // of the free marks tall enough to be letters
  std::vector<double> strokes;        // their mean stroke widths, same order
  double spilled_share = 0.0;   // of the ink near the box that belongs to marks reaching past it
};
LineMarks line_marks(const FoundText& text, const imageio::Image& image);

// Whether the text reads as a word: sure enough, two letters or more, and at
// least two free marks of a consistent letter height with little ink running
// on into the drawing around it.
bool reads_as_word(const FoundText& text, const imageio::Image& image);

// The texts that read as words, in their order.
std::vector<FoundText> words_only(std::vector<FoundText> found, const imageio::Image& image);

// The recognised texts of the image that read as words.
std::expected<std::vector<FoundText>, std::string> recognize_words(const imageio::Image& image);

}  // namespace vision
