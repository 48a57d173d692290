/*
 * Checks lower-casing and character classes on text beyond ASCII. A table of named rows feeds one
 * parameterised test that compares whole converted strings, and plain tests ask the predicates
 * about single code points, each with a list that must match and one that must not. A failing code
 * point is printed as a number.
 */
#include "text/case.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct LowerCase {
  const char* name;
  const char* in;
  const char* out;
};

class Lower : public ::testing::TestWithParam<LowerCase> {};

TEST_P(Lower, FollowsTheFullUnicodeMappings) { EXPECT_EQ(text::lower(GetParam().in), GetParam().out); }

// DottedCapitalI turns one code point into two, so a result can hold more characters than its
// input. The last row splits its literals because a hex escape would swallow the B after \xFF as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Text, Lower,
    ::testing::Values(
        LowerCase{"Ascii", "Denser", "denser"},
        LowerCase{"Polish", "\u017B\u00F3\u0142w \u0141\u00D3D\u0179", "\u017C\u00F3\u0142w \u0142\u00F3d\u017A"},
        LowerCase{"GreekFinalSigma", "\u03A0\u03A5\u039A\u039D\u038C\u03A3", "\u03C0\u03C5\u03BA\u03BD\u03CC\u03C2"},
        // Final only at a word's end: before a blank and before a full stop, not inside a word or alone.
        LowerCase{"SigmaInsideAndAtEnds", "\u03A3\u0391\u03A3 \u039F\u0394\u039F\u03A3.",
                  "\u03C3\u03B1\u03C2 \u03BF\u03B4\u03BF\u03C2."},
        LowerCase{"LoneSigma", "\u03A3", "\u03C3"},
        LowerCase{"Cyrillic", "\u0421\u0428\u0418\u0412\u041A\u0410 \u0401\u0416", "\u0441\u0448\u0438\u0432\u043A\u0430 \u0451\u0436"},
        LowerCase{"DottedCapitalI", "\u0130stanbul", "i\u0307stanbul"},
        LowerCase{"LatinExtended", "\u00C6\u00D8\u00C5 \u0186 \u01C4", "\u00E6\u00F8\u00E5 \u0254 \u01C6"},
        LowerCase{"InvalidBytesKept", "A\xFF" "B\xC3", "a\xFF" "b\xC3"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(CaseProperties, TellLowerCaseAndWhiteSpaceBeyondAscii) {
  for (char32_t c : {U'a', U'\u00DF', U'\u03C3', U'\u0436'}) EXPECT_TRUE(text::is_lowercase(c)) << std::uint32_t(c);
  // 0x110000 is one past the last Unicode code point, U+10FFFF, and must get a plain no.
  for (char32_t c : {U'A', U'1', U'\u03A3', U' ', char32_t{0x110000}}) EXPECT_FALSE(text::is_lowercase(c)) << std::uint32_t(c);
  for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u2003', U'\u3000'}) EXPECT_TRUE(text::is_white_space(c)) << std::uint32_t(c);
  for (char32_t c : {U'a', U'_', U'\u200B'}) EXPECT_FALSE(text::is_white_space(c)) << std::uint32_t(c);
}

TEST(CaseProperties, LettersAndDigitsBeyondAscii) {
  for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u03A3', U'\u0436', U'\u4E2D', U'\u0663'})
    EXPECT_TRUE(text::is_letter_or_digit(c)) << std::uint32_t(c);
  // One half, U+00BD, is numeric in Unicode but is not a decimal digit.
  for (char32_t c : {U' ', U'-', U'\u00A9', U'\u00AE', U'\u2605', U'\u00BD', char32_t{0x110000}})
    EXPECT_FALSE(text::is_letter_or_digit(c)) << std::uint32_t(c);
}

}  // namespace
