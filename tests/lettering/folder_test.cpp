/*
 * Checks the files of a stitch-font folder: font.json, the vector letters and the file names that
 * tie a letter to its code point. Readers return either a value or a message with line and column,
 * and the tests compare those messages word for word. The writing tests go the other way, reading
 * text back or looking at the saved file, so the reader and writer have to agree on field names,
 * number format and defaults.
 */
#include "lettering/folder.hpp"

#include <gtest/gtest.h>

#include "lettering/font_dir.hpp"

namespace {

using lettering::read_font_meta;
using lettering::read_vector_glyph;

TEST(FontMeta, NameAndCapHeightAreComplete) {
  const auto m = read_font_meta(R"({"name":"Script","cap_height_mm":12})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->name, "Script");
  EXPECT_EQ(m->cap_height_mm, 12.0);
  EXPECT_EQ(m->letter_spacing_mm, 0.0);
  EXPECT_EQ(m->license, "");
  // An absent space width or height limit stays unset, which differs from letter spacing, where
  // absence means 0.
  EXPECT_FALSE(m->space_mm);
  EXPECT_FALSE(m->min_height_mm);
  EXPECT_FALSE(m->max_height_mm);
  EXPECT_TRUE(m->baselines.empty());
  EXPECT_FALSE(m->right_to_left);
  EXPECT_TRUE(m->advances.empty() && m->bearings.empty() && m->kerning.empty());
}

TEST(FontMeta, DirectionAndLetterMetrics) {
  const auto m = read_font_meta(
      R"({"name":"S","cap_height_mm":8,"text_direction":"rtl","advances":{"U+05E9":7.5},)"
      R"("bearings":{"U+05E9":-0.25},"kerning":{"U+05E9 U+05DC":-0.4}})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_TRUE(m->right_to_left);
  EXPECT_EQ(m->advances.at("U+05E9"), 7.5);
  EXPECT_EQ(m->bearings.at("U+05E9"), -0.25);
  EXPECT_EQ(m->kerning.at("U+05E9 U+05DC"), -0.4);
  EXPECT_FALSE(read_font_meta(R"({"name":"S","cap_height_mm":8,"text_direction":"ltr"})")->right_to_left);
}

// A pair key is two letter names with exactly one space between them. Writing gives upper-case
// hex, while reading also takes lower case. Surrogates such as U+D800 and anything after the
// second name are refused.
TEST(FontMeta, PairKeysNameTwoLetters) {
  EXPECT_EQ(lettering::pair_key(U'A', U'\u05E9'), "U+0041 U+05E9");
  EXPECT_EQ(lettering::parse_pair_key("U+0041 U+05e9"), (std::pair<char32_t, char32_t>{U'A', U'\u05E9'}));
  for (const char* bad : {"U+0041", "U+0041U+0042", "AV", "U+0041 U+0042.json", "U+0041 U+D800", "U+0041  U+0042"})
    EXPECT_FALSE(lettering::parse_pair_key(bad)) << bad;
}

TEST(FontMeta, NullLimitsAndForeignKeys) {
  const auto m = read_font_meta(
      R"({"name":"S","cap_height_mm":8.5,"min_height_mm":null,"max_height_mm":14,"generated_by":"x",)"
      R"("space_mm":3,"baselines":{"U+0067":2.5}})");
  ASSERT_TRUE(m) << m.error();
  // An explicit null reads like a missing limit, and the unknown key generated_by does not make
  // the file fail.
  EXPECT_FALSE(m->min_height_mm);
  EXPECT_EQ(m->max_height_mm, 14.0);
  EXPECT_EQ(m->space_mm, 3.0);
  EXPECT_EQ(m->baselines.at("U+0067"), 2.5);
}

struct BadJson {
  const char* name;
  const char* text;
  bool glyph;  // a vector letter, else font.json
  const char* message;
};

class ReaderMessages : public testing::TestWithParam<BadJson> {};

TEST_P(ReaderMessages, NameTheProblemWithLineAndColumn) {
  const auto& c = GetParam();
  // error() is taken without looking for a value first, so each case's text must be one that the
  // reader refuses.
  const std::string err = c.glyph ? read_vector_glyph(c.text).error() : read_font_meta(c.text).error();
  EXPECT_EQ(err, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderMessages,
    testing::Values(
        BadJson{"MissingCapHeight", "{\"name\":\"S\"\n}", false, "missing field `cap_height_mm` at line 2 column 1"},
        BadJson{"DuplicateName", R"({"name":"S","name":"T","cap_height_mm":1})", false,
                "duplicate field `name` at line 1 column 18"},
        BadJson{"WrongType", R"({"name":5,"cap_height_mm":1})", false,
                "invalid type: integer `5`, expected a string at line 1 column 9"},
        BadJson{"UnknownDirection", R"({"name":"S","cap_height_mm":1,"text_direction":"ttb"})", false,
                "unknown variant `ttb`, expected `ltr` or `rtl` at line 1 column 52"},
        BadJson{"SatinWithoutLeft",
                R"({"pieces":[{"shape":{"Satin":{"right":[]}},"style":"Satin","params":{}}]})", true,
                "missing field `left` at line 1 column 41"},
        BadJson{"BareVariant", R"({"pieces":[{"shape":"Run","style":"Run","params":{}}]})", true,
                "invalid type: string \"Run\", expected an object holding the data of `Run` at line 1 column 25"},
        BadJson{"UnknownVariant", R"({"pieces":[{"shape":{"Curve":{}},"style":"Run","params":{}}]})", true,
                "unknown variant `Curve`, expected one of `Satin`, `Run`, `Fill` at line 1 column 21"},
        BadJson{"DuplicateInPoint",
                R"({"pieces":[{"shape":{"Run":{"pts":[{"x":1,"x":2,"y":0}]}},"style":"Run","params":{}}]})", true,
                "duplicate field `x` at line 1 column 45"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(VectorGlyph, SatinWithoutRungsReadsEmptyAndWritesThemBack) {
  const std::string text =
      R"({"pieces":[{"shape":{"Satin":{"left":[{"x":0,"y":0}],"right":[{"x":1,"y":0}]}},"style":"Satin","params":{}}]})";
  const auto g = read_vector_glyph(text);
  ASSERT_TRUE(g) << g.error();
  ASSERT_EQ(g->pieces.size(), 1u);
  const auto& s = std::get<lettering::Satin>(g->pieces[0].shape);
  EXPECT_TRUE(s.rungs.empty());
  const std::string out = lettering::write_vector_glyph(*g);
  // Whole numbers are written with ".0" and the empty rungs list is written out. The expected
  // prefix stops inside params, so the parameters are covered only by the round trip below.
  EXPECT_TRUE(out.starts_with(
      R"({"pieces":[{"shape":{"Satin":{"left":[{"x":0.0,"y":0.0}],"right":[{"x":1.0,"y":0.0}],"rungs":[]}},"style":"Satin","params":{)"))
      << out;
  EXPECT_EQ(read_vector_glyph(out), g);
}

struct NameCase {
  const char* name;
  const char* file;
  std::optional<lettering::LetterName> want;
};

class LetterNames : public testing::TestWithParam<NameCase> {};

TEST_P(LetterNames, FollowTheRules) { EXPECT_EQ(lettering::parse_letter_name(GetParam().file), GetParam().want); }

// Two digits are enough, and the extension comes back in lower case. Over32Bits guards against
// wrap-around: 0x100000041 cut to 32 bits is 0x41, which would pass as the letter A. Sign guards
// against number parsers that accept a leading plus.
INSTANTIATE_TEST_SUITE_P(
    Cases, LetterNames,
    testing::Values(NameCase{"ShortUpperExt", "U+41.DST", lettering::LetterName{U'A', "dst"}},
                    NameCase{"Padded", "U+00e9.json", lettering::LetterName{U'\u00e9', "json"}},
                    NameCase{"FiveDigits", "U+1F600.json", lettering::LetterName{U'\U0001F600', "json"}},
                    NameCase{"NoExtension", "U+0041", lettering::LetterName{U'A', ""}},
                    NameCase{"LowerU", "u+0041.dst", std::nullopt},
                    NameCase{"NoDigits", "U+.dst", std::nullopt},
                    NameCase{"Surrogate", "U+D800.dst", std::nullopt},
                    NameCase{"AboveUnicode", "U+110000.json", std::nullopt},
                    NameCase{"Over32Bits", "U+100000041.dst", std::nullopt},
                    NameCase{"Sign", "U++41.dst", std::nullopt},
                    NameCase{"NotHex", "U+00G1.dst", std::nullopt}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Four digits is a minimum filled with zeros, not a fixed width, so code points above U+FFFF keep
// their fifth digit.
TEST(LetterStem, UpperCaseAtLeastFourDigits) {
  EXPECT_EQ(lettering::letter_stem(U'A'), "U+0041");
  EXPECT_EQ(lettering::letter_stem(U'\U0001F600'), "U+1F600");
}

TEST(WriteVector, RoundsHalvesAwayFromZero) {
  lettering_test::TempDir dir;
  // 2.0625 is exact in binary, so at three decimals it is a true half: 2062.5 thousandths become
  // 2063, and the negative one -2063. Rounding halves to even would give 2.062. 1.00049 lies below
  // the half and becomes 1.0.
  lettering::GlyphPiece sat{lettering::Satin{{{2.0625, -2.0625}}, {{1.00049, 0}}, {}}, design::params::Style::Satin, {}};
  ASSERT_TRUE(fontgen::write_vector(dir.path, "U+0041", {sat}));
  const std::string text = design::project::testing::slurp(dir.path / "U+0041.json");
  EXPECT_NE(text.find(R"("left":[{"x":2.063,"y":-2.063}],"right":[{"x":1.0,"y":0.0}],"rungs":[])"),
            std::string::npos)
      << text;
}

TEST(WriteVector, FailureIsTheSystemText) {
  // The folder is not created on demand, and the error is the bare system message without the
  // path, so a caller that wants to name the file has to add it.
  const auto r = fontgen::write_vector("/nonexistent-velmora-folder", "U+0041", {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory");
}

}  // namespace
