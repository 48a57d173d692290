#include "fontgen/make_font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "design/project/temp_dir.hpp"
#include "lettering/folder.hpp"
#include "lettering/lettering.hpp"
#include "lettering/stitch_font.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "support/param_name.hpp"

namespace {

namespace fs = std::filesystem;
using design::project::testing::slurp;
using design::project::testing::TempDir;

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

fontgen::FontRequest request(const std::string& chars, const std::string& font = DEJAVU, double height = 10.0) {
  return {font, chars, "Test", "See the source font's licence.", height};
}

lettering::FontMeta meta_of(const fs::path& dir) {
  auto m = lettering::read_font_meta(slurp(dir / "font.json"));
  EXPECT_TRUE(m) << m.error();
  return m.value_or(lettering::FontMeta{});
}

TEST(MakeFont, LettersBaselinesAndMetrics) {
  TempDir tmp;
  const fs::path out = tmp.path / "new" / "font";
  const auto made = fontgen::make_stitch_font(request("Hg' o"), out);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, 4u);
  for (const char* stem : {"U+0048", "U+0067", "U+0027", "U+006F"}) {
    EXPECT_TRUE(fs::exists(out / (std::string(stem) + ".json"))) << stem;
    EXPECT_TRUE(fs::exists(out / (std::string(stem) + ".dst"))) << stem;
  }
  EXPECT_FALSE(fs::exists(out / "U+0020.json"));

  const std::string text = slurp(out / "font.json");
  EXPECT_NE(text.find("\"cap_height_mm\": 10.0,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"generated_by\": \"Velmora make-font from DejaVuSans.ttf\""), std::string::npos) << text;
  const auto m = meta_of(out);
  EXPECT_EQ(m.letter_spacing_mm, 1.2);
  EXPECT_EQ(m.license, "See the source font's licence.");
  // g hangs below the baseline, the apostrophe floats above it, H stands on it.
  ASSERT_TRUE(m.baselines.contains("U+0067"));
  EXPECT_GT(m.baselines.at("U+0067"), 2.0);
  ASSERT_TRUE(m.baselines.contains("U+0027"));
  EXPECT_LT(m.baselines.at("U+0027"), -5.0);
  // H stands on the baseline; only its pull compensation may reach a little below.
  if (m.baselines.contains("U+0048")) {
    EXPECT_LT(std::abs(m.baselines.at("U+0048")), 0.5);
  }
  // DejaVu Sans records no capital height: a space of 651 units against its H of 1493.
  ASSERT_TRUE(m.space_mm);
  EXPECT_NEAR(*m.space_mm, 10.0 * 651 / 1493, 0.02);
  ASSERT_TRUE(m.min_height_mm && m.max_height_mm);
  EXPECT_LT(*m.min_height_mm, *m.max_height_mm);

  // The folder loads back as a vector font with one satin-filled piece per letter.
  const auto font = lettering::StitchFont::load(out.string());
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->len(), 4u);
  const auto& h = font->vectors.at(U'H').pieces;
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].style, design::params::Style::SatinFill);
  EXPECT_EQ(h[0].params.angle, 0.0);
  EXPECT_TRUE(std::holds_alternative<lettering::Fill>(h[0].shape));
  // The recorded capital height is the height of its capitals.
  double top = 0, bottom = -1;
  for (const auto& q : h[0].points()) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
  EXPECT_NEAR(top, -10.0, 0.01);
  EXPECT_NEAR(bottom, 0.0, 0.01);
}

// Trims in the plan of one lettering object (default satin fill) in the font.
std::size_t trims_of_word(const std::string& text, const std::string& font) {
  design::Design d;
  design::Lettering l;
  l.text = text;
  l.height = 10.0;
  l.font = font;
  d.add(design::Text{l}, design::params::Style::SatinFill, 0);
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  const auto plan = stitch::plan::assemble(d, d.sewing);
  EXPECT_TRUE(plan) << plan.error();
  if (!plan) return 0;
  return static_cast<std::size_t>(std::ranges::count(plan->stitches, stitch::Cmd::Trim, &stitch::Stitch::cmd));
}

TEST(MakeFont, AWordNeedsAboutTheMovesOfTheOutlineFont) {
  // The made letters bring the lettering style's underlay (an edge walk and a
  // zigzag per section): in every letter it must travel hidden like the
  // outline font's, and slivers of a section must not each cost a trim.
  const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  if (!fs::exists(bold)) GTEST_SKIP() << "no DejaVu Sans Bold";
  TempDir tmp;
  const fs::path out = tmp.path / "bold";
  const auto made = fontgen::make_stitch_font(request("Embroidery", bold), out);
  ASSERT_TRUE(made) << made.error();
  const std::size_t outline = trims_of_word("Embroidery", bold);
  const std::size_t stitched = trims_of_word("Embroidery", "stitched:" + out.string());
  EXPECT_GT(outline, 0u);
  EXPECT_LE(stitched, outline + 3) << "outline font " << outline;
}

TEST(MakeFont, RepeatsCountAgainAndKeepOneEntry) {
  TempDir tmp;
  const auto made = fontgen::make_stitch_font(request("gg"), tmp.path);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, 2u);
  EXPECT_EQ(meta_of(tmp.path).baselines.size(), 1u);
}

TEST(MakeFont, PunctuationAloneGivesNoHeightRange) {
  TempDir tmp;
  ASSERT_TRUE(fontgen::make_stitch_font(request(".,!"), tmp.path));
  const auto m = meta_of(tmp.path);
  EXPECT_FALSE(m.min_height_mm);
  EXPECT_FALSE(m.max_height_mm);
  EXPECT_NE(slurp(tmp.path / "font.json").find("\"min_height_mm\": null"), std::string::npos);
}

TEST(MakeFont, OneLetterSetsBothEndsOfTheRange) {
  TempDir tmp;
  ASSERT_TRUE(fontgen::make_stitch_font(request("l."), tmp.path));
  const auto m = meta_of(tmp.path);
  ASSERT_TRUE(m.min_height_mm && m.max_height_mm);
  // Both come from the stroke of l: 0.8 h / w and 8 h / w.
  EXPECT_NEAR(*m.max_height_mm / *m.min_height_mm, 10.0, 0.2);
}

TEST(MakeFont, TheBuiltInFontByName) {
  TempDir tmp;
  const auto made = fontgen::make_stitch_font(request("A", "Built-in Sans"), tmp.path);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, 1u);
  EXPECT_NE(slurp(tmp.path / "font.json").find("\"Velmora make-font from Built-in Sans\""), std::string::npos);
}

TEST(MakeFont, Failures) {
  TempDir tmp;
  const fs::path out = tmp.path / "out";
  // A font that cannot be read fails before anything is written.
  const std::string missing = (tmp.path / "missing.ttf").string();
  EXPECT_EQ(fontgen::make_stitch_font(request("A", missing), out).error(), missing + ": No such file or directory");
  EXPECT_EQ(fontgen::make_stitch_font(request("A", tmp.path.string()), out).error(),
            tmp.path.string() + ": Is a directory");
  EXPECT_FALSE(fs::exists(out));
  // A readable file that is no font has none of the letters.
  const std::string junk = tmp.write("junk.ttf", "not a font at all").string();
  EXPECT_EQ(fontgen::make_stitch_font(request("A", junk), out).error(), junk + " has none of the requested letters");
  // White space alone: the folder and nothing in it.
  const fs::path blank = tmp.path / "blank";
  EXPECT_EQ(fontgen::make_stitch_font(request(" \t\n\u3000"), blank).error(),
            DEJAVU + " has none of the requested letters");
  EXPECT_TRUE(fs::is_empty(blank));
  // The output folder cannot be made under a file.
  const fs::path under_file = tmp.path / "junk.ttf" / "out";
  const auto r = fontgen::make_stitch_font(request("A"), under_file);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(under_file.string() + ": ")) << r.error();
}

TEST(MakeFont, ALetterThatDoesNotStitchLeavesExistingFilesAlone) {
  // At this height the full stop still has an outline, but one too small to sew.
  constexpr double TINY = 0.1;
  lettering::FontCache fonts;
  design::Lettering stop;
  stop.text = ".";
  stop.font = DEJAVU;
  stop.height = TINY;
  const auto glyphs = fonts.layout_text(stop);
  ASSERT_EQ(glyphs.size(), 1u);
  ASSERT_FALSE(glyphs.front().rings.empty());

  TempDir tmp;
  tmp.write("U+002E.json", "kept");
  const auto made = fontgen::make_stitch_font(request("H.", DEJAVU, TINY), tmp.path);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, 1u);
  EXPECT_TRUE(fs::exists(tmp.path / "U+0048.dst"));
  EXPECT_FALSE(fs::exists(tmp.path / "U+002E.dst"));
  EXPECT_EQ(slurp(tmp.path / "U+002E.json"), "kept");
}

TEST(MakeFont, LetterNamesBeyondTheBasicPlane) {
  EXPECT_EQ(lettering::letter_stem(U'\U0001F600'), "U+1F600");
  EXPECT_EQ(lettering::letter_stem(U'\U0010FFFF'), "U+10FFFF");
  EXPECT_EQ(lettering::letter_stem(U'\u00E9'), "U+00E9");
}

TEST(MakeFont, SpaceWidthNeedsTwoGlyphs) {
  lettering::FontCache fonts;
  const auto spaced = fontgen::space_width(fonts, DEJAVU, 10.0, "H H");
  const auto tight = fontgen::space_width(fonts, DEJAVU, 10.0, "HH");
  ASSERT_TRUE(spaced && tight);
  EXPECT_GT(*spaced, *tight);
  EXPECT_FALSE(fontgen::space_width(fonts, DEJAVU, 10.0, "H"));
}

struct StemCase {
  const char* path;
  const char* name;
  const char* stem;
};

class FontFileNames : public testing::TestWithParam<StemCase> {};

TEST_P(FontFileNames, NameAndStem) {
  EXPECT_EQ(fontgen::path_name(GetParam().path), GetParam().name);
  EXPECT_EQ(fontgen::path_stem(GetParam().path), GetParam().stem);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontFileNames,
                         testing::Values(StemCase{"fonts/Serif-Bold.ttf", "Serif-Bold.ttf", "Serif-Bold"},
                                         StemCase{".hidden", ".hidden", ".hidden"},
                                         StemCase{"/a/b.c.otf", "b.c.otf", "b.c"}, StemCase{"dir/", "dir", "dir"},
                                         StemCase{"/", "", ""}, StemCase{"a/..", "", ""}, StemCase{"", "", ""}),
                         [](const auto& row) {
                           return test_support::param_name(std::string("p ") + row.param.path) +
                                  std::to_string(row.index);
                         });

}  // namespace
