/*
 * Checks the import of an Ink/Stitch font folder into a stitch font folder. The tests write a
 * font.json and a glyph SVG into a temporary folder, run import_inkstitch on it, and read the
 * result back through the lettering library, in several cases as far as laying out a word. Heights
 * follow from the distance between guides, and guide positions count up from the bottom of the
 * page while path coordinates count down from the top. Two page set-ups recur: a 100-unit page at
 * 1 mm per unit with its baseline at y = 70, and a 150-pixel page with its baseline at y = 100.
 */
#include "fontgen/inkstitch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>
#include <string>

#include "design/project/temp_dir.hpp"
#include "lettering/folder.hpp"
#include "lettering/lettering.hpp"
#include "lettering/stitch_font.hpp"
#include "support/param_name.hpp"
#include "support/source_dir.hpp"

namespace {

namespace fs = std::filesystem;
using design::project::testing::slurp;
using design::project::testing::TempDir;

const fs::path MINI = test_support::source_dir() / "tests/fontgen/fixtures/mini-inkstitch";

// Just the opening tag; InkFolder adds the body and the closing tag. 100 mm over a viewBox 100
// wide makes one user unit one millimetre, so path numbers can be compared with millimetres
// directly.
constexpr const char* SVG_OPEN =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" )"
    R"(xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" )"
    R"(xmlns:inkstitch="http://inkstitch.org/namespace" width="100mm" viewBox="0 0 100 100">)";

// Guides 10 user units apart at 1 mm per unit: baseline at y = 70, caps at y = 60.
constexpr const char* GUIDES =
    R"(<sodipodi:namedview><sodipodi:guide position="0,30" inkscape:label="baseline"/>)"
    R"(<sodipodi:guide position="0,40" inkscape:label="caps"/></sodipodi:namedview>)";

// The label goes in unescaped and must not contain quotes or angle brackets. Both attributes
// matter: a group with a fitting label but without groupmode="layer" is not taken for a glyph.
std::string layer(const std::string& label, const std::string& paths) {
  return R"(<g inkscape:groupmode="layer" inkscape:label=")" + label + R"(">)" + paths + "</g>";
}

// A stroke without the satin flag is sewn as a running stitch, so these paths come back as
// lettering::Run.
std::string run_path(const std::string& d) { return R"(<path style="stroke:#000" d=")" + d + R"("/>)"; }

// Stands on the baseline at y = 70 and reaches the caps guide at y = 60, so it is 10 mm tall and
// needs no baseline entry. Being a std::string, it also lets the tests write GUIDES + LETTER_A,
// since two char pointers cannot be added.
const std::string LETTER_A = layer("GlyphLayer-A", run_path("M 10,70 L 15,60 L 20,70"));

// An Ink/Stitch folder in the temporary folder.
struct InkFolder {
  // tmp has to stay the first member: in and out are built from its path, and members are
  // initialised in the order of their declaration.
  TempDir tmp;
  fs::path in = tmp.path / "in";
  fs::path out = tmp.path / "out";

  explicit InkFolder(const std::string& body, const std::string& meta = R"({"name":"T"})",
                     const std::string& glyph_file = "ltr.svg") {
    // Only the input folder is made. The output folder is left to the importer, so a test can tell
    // from its absence that a refused font wrote nothing.
    fs::create_directories(in);
    tmp.write("in/font.json", meta);
    tmp.write("in/" + glyph_file, std::string(SVG_OPEN) + body + "</svg>");
  }
};

TEST(InkstitchImport, TheFixtureFontBecomesAStitchFont) {
  TempDir tmp;
  // Neither "made" nor "mini" exists yet, so the importer has to create the parent folder too.
  const fs::path out = tmp.path / "made" / "mini";
  const auto r = fontgen::import_inkstitch(MINI, out);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "Mini Script");
  EXPECT_EQ(r->letters, 5u);  // I, l, g, apostrophe, é; the full stop is a filled shape
  EXPECT_EQ(r->left_out, 2u);
  // A letter is stored under its code point as a pair of files, .dst and .json; one without the
  // other would be half a letter.
  for (const char* stem : {"U+0049", "U+006C", "U+0067", "U+0027", "U+00E9"}) {
    EXPECT_TRUE(fs::exists(out / (std::string(stem) + ".dst"))) << stem;
    EXPECT_TRUE(fs::exists(out / (std::string(stem) + ".json"))) << stem;
  }
  EXPECT_FALSE(fs::exists(out / "U+002E.dst"));
  EXPECT_EQ(slurp(out / "LICENSE"), slurp(MINI / "LICENSE"));

  const auto meta = lettering::read_font_meta(slurp(out / "font.json"));
  ASSERT_TRUE(meta) << meta.error();
  EXPECT_EQ(meta->name, "Mini Script");
  EXPECT_EQ(meta->cap_height_mm, 10.0);
  EXPECT_EQ(meta->letter_spacing_mm, 1.0);
  EXPECT_EQ(meta->min_height_mm, 5.0);
  EXPECT_EQ(meta->max_height_mm, 20.0);
  EXPECT_EQ(meta->space_mm, 6.0);
  EXPECT_EQ(meta->license,
            "Example Licence 1.0. Example terms Version 2 Hand-digitized for Ink/Stitch; letters stitched to DST by "
            "Velmora. See LICENSE.");
  // The descender of g hangs 5 mm below the baseline; the apostrophe sits 7.5 mm above it.
  ASSERT_TRUE(meta->baselines.contains("U+0067"));
  // The sign follows y, which grows downwards: positive hangs below the baseline, negative floats
  // above it. A letter that stands on the baseline, like I, gets no entry.
  EXPECT_NEAR(meta->baselines.at("U+0067"), 5.0, 0.2);
  ASSERT_TRUE(meta->baselines.contains("U+0027"));
  EXPECT_NEAR(meta->baselines.at("U+0027"), -7.5, 0.2);
  EXPECT_FALSE(meta->baselines.contains("U+0049"));
  EXPECT_NE(slurp(out / "font.json").find("\"generated_by\": \"Velmora import-inkstitch-font\""), std::string::npos);

  // Loading the folder as a stitch font checks that the files fit together for their real reader,
  // beyond being well formed one by one.
  const auto font = lettering::StitchFont::load(out.string());
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->len(), 5u);
  const auto& i = font->vectors.at(U'I').pieces;
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(std::get<lettering::Satin>(i[0].shape).rungs.size(), 1u);
}

struct Refusal {
  const char* name;
  std::string body;
  std::string meta;
  const char* message;  // "{in}" and "{file}" stand for the folder and the glyph file
};

class InkstitchRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(InkstitchRefusals, NameTheProblemAndWriteNothing) {
  const auto& c = GetParam();
  InkFolder f(c.body, c.meta);
  auto r = fontgen::import_inkstitch(f.in, f.out);
  ASSERT_FALSE(r);
  std::string want = c.message;
  // 6 is the length of "{file}". The path of the temporary folder is known only at run time, so it
  // cannot stand in the table.
  if (auto at = want.find("{file}"); at != std::string::npos) want.replace(at, 6, (f.in / "ltr.svg").string());
  // A trailing "*" compares just the beginning of the message, for errors that end in the parser's
  // own words.
  if (want.ends_with("*")) {
    EXPECT_TRUE(r.error().starts_with(want.substr(0, want.size() - 1))) << r.error();
  } else {
    EXPECT_EQ(r.error(), want);
  }
  // A refusal must come before the first write, or the user would be left with a half-made font
  // folder.
  EXPECT_FALSE(fs::exists(f.out));
}

// Several rows put their guides straight under the root, without a namedview, and they are still
// found: the row without caps gets past the baseline check. In the two-metre row the H runs from y
// = 70 to y = -2000, 2,070 mm at this scale, so letter and guide alike exceed the limit. A caps
// guide below the baseline counts as none.
INSTANTIATE_TEST_SUITE_P(
    Cases, InkstitchRefusals,
    testing::Values(
        Refusal{"font json not json", GUIDES + LETTER_A, "{name", "font.json: parse error at line 1, column 3: *"},
        Refusal{"malformed xml", std::string(GUIDES) + "<g>", R"({})", "{file}: *"},
        Refusal{"no baseline", LETTER_A, R"({})", "the font has no baseline guide"},
        Refusal{"baseline without position",
                R"(<sodipodi:guide inkscape:label="baseline"/><sodipodi:guide position="0,40" inkscape:label="caps"/>)",
                R"({})", "the font has no baseline guide"},
        Refusal{"no caps", R"(<sodipodi:guide position="0,30" inkscape:label="baseline"/>)", R"({})",
                "the font has no caps guide"},
        Refusal{"capitals two metres tall",
                R"(<sodipodi:guide position="0,30" inkscape:label="baseline"/><sodipodi:guide position="0,1e308" inkscape:label="caps"/>)" +
                    layer("GlyphLayer-H", run_path("M 10,70 V -2000")),
                R"({})", "the font's capitals stand more than 1000 mm above its baseline"},
        Refusal{"caps below baseline",
                R"(<sodipodi:guide position="0,30" inkscape:label="baseline"/><sodipodi:guide position="0,20" inkscape:label="caps"/>)",
                R"({})", "the font has no caps guide"}),
    [](const auto& row) { return test_support::param_name(row.param.name); });

// Each write cures the last complaint and lets the import get one step further, so the sequence of
// the messages is the sequence of the checks: font.json, glyph file, encoding, entities.
TEST(InkstitchImport, FailuresBeforeTheXml) {
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  EXPECT_EQ(fontgen::import_inkstitch(in, out).error(), "font.json: No such file or directory");
  tmp.write("in/font.json", "{}");
  EXPECT_EQ(fontgen::import_inkstitch(in, out).error(), "no ltr.svg (or \u2192.svg, rtl.svg, \u2190.svg) in the folder");
  // The byte 0xFF cannot occur in UTF-8, so the file is refused as text before any XML is read.
  tmp.write("in/ltr.svg", "<svg>\xff</svg>");
  EXPECT_EQ(fontgen::import_inkstitch(in, out).error(), "stream did not contain valid UTF-8");
  tmp.write("in/ltr.svg", "<!DOCTYPE svg [<!ENTITY a 'b'>]><svg/>");
  EXPECT_EQ(fontgen::import_inkstitch(in, out).error(),
            (in / "ltr.svg").string() + ": the document declares an entity (ENTITY), which is not read");
  EXPECT_FALSE(fs::exists(out));
}

TEST(InkstitchImport, GuidesCloserThanHalfAMillimetreHaveNoCaps) {
  // 1.8 units at the default 25.4/96 mm per unit: 0.476 mm.
  InkFolder f(R"(<sodipodi:guide position="0,30" inkscape:label="baseline"/>)"
              R"(<sodipodi:guide position="0,31.8" inkscape:label="caps"/>)" +
              LETTER_A);
  // The fixture's root says 100mm over 100 units; this one keeps the default scale.
  const std::string svg = slurp(f.in / "ltr.svg");
  // 14 is the length of the width attribute with its trailing blank. Without a width the viewBox
  // alone sets no scale; at the 1 mm per unit of the full root the same guides would be 1.8 mm
  // apart and would pass.
  f.tmp.write("in/ltr.svg", std::string(svg).replace(svg.find(R"(width="100mm" )"), 14, ""));
  // The font does contain a letter A, but it does not stand in for a caps guide this close to the
  // baseline. A font with no such guide at all takes its height from the tallest letter instead.
  EXPECT_EQ(fontgen::import_inkstitch(f.in, f.out).error(), "the font has no caps guide");
}

TEST(InkstitchImport, AnOutputFolderThatCannotBeMadeIsNamed) {
  InkFolder f(GUIDES + LETTER_A);
  // A regular file in the place of the parent folder makes creation fail whatever the user's
  // rights are.
  f.tmp.write("blocker", "x");
  const fs::path out = f.tmp.path / "blocker" / "font";
  const auto r = fontgen::import_inkstitch(f.in, out);
  ASSERT_FALSE(r);
  // The rest of the message is the system's wording, so just the path in front of it is compared.
  EXPECT_TRUE(r.error().starts_with(out.string() + ": ")) << r.error();
}

TEST(InkstitchImport, NoStitchableLetterFails) {
  // The guides are in order and the label names a letter, but a fill without a stroke cannot be
  // sewn, which leaves the font with no letter.
  InkFolder f(GUIDES + layer("GlyphLayer-A", R"(<path style="fill:#000" d="M0 0 L9 0 L9 9 Z"/>)"));
  EXPECT_EQ(fontgen::import_inkstitch(f.in, f.out).error(), "no letters could be stitched from that font");
}

TEST(InkstitchImport, LayerLabelsThatAreNoGlyphsArePassedOver) {
  const std::string paths = run_path("M 10,70 L 20,60");
  // Passed over are a label with two characters, an empty one, one without the prefix and, last, a
  // group that is no layer. The é is two bytes in UTF-8 but one character and therefore counts, so
  // labels are measured in characters.
  InkFolder f(GUIDES + layer("GlyphLayer-fi", paths) + layer("GlyphLayer-", paths) + layer("Letters", paths) +
              layer("GlyphLayer-\xc3\xa9", paths) +
              R"(<g inkscape:label="GlyphLayer-B">)" + paths + "</g>");
  const auto r = fontgen::import_inkstitch(f.in, f.out);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->letters, 1u);
  EXPECT_TRUE(fs::exists(f.out / "U+00E9.json"));
  EXPECT_FALSE(fs::exists(f.out / "U+0042.json"));
}

TEST(InkstitchImport, HiddenElementsAreNeitherSewnNorCountedAsUnstitchable) {
  // As Inkscape saves a glyph: the layer hidden, a hidden construction shape
  // inside it, and the letter drawn with its own stroke property set.
  InkFolder f(std::string(GUIDES) + R"(<g inkscape:groupmode="layer" inkscape:label="GlyphLayer-A" style="display:none">)"
                       R"(<path style="fill:none;stroke:#000000;stroke-width:0.26;-inkscape-stroke:none" d="M 10,70 L 15,60 L 20,70"/>)"
                       R"(<path style="display:none;fill:#ff0000" d="M 0,0 H 5 V 5 Z"/>)"
                       R"(<g style="display:none"><path style="stroke:#000" d="M 0,60 H 9"/></g>)"
                       R"(<path style="fill:#000;stroke:none" d="M 12,50 h 2 v 2 h -2 z"/></g>)");
  const auto r = fontgen::import_inkstitch(f.in, f.out);
  ASSERT_TRUE(r) << r.error();
  // The layer's own display:none is disregarded, otherwise the letter would vanish with it. The
  // red shape and the stroked path in the inner group are hidden below the layer and drop out
  // without a count.
  EXPECT_EQ(r->letters, 1u);
  EXPECT_EQ(r->left_out, 1u);  // the filled dot only
  const auto letter = lettering::read_vector_glyph(slurp(f.out / "U+0041.json"));
  ASSERT_TRUE(letter) << letter.error();
  ASSERT_EQ(letter->pieces.size(), 1u);
  // Three points are the drawn A. The stroked line in the hidden group has two, so it would show
  // if it had been taken instead.
  EXPECT_EQ(std::get<lettering::Run>(letter->pieces[0].shape).pts.size(), 3u);
}

TEST(InkstitchImport, ALaterLayerForTheSameLetterReplacesTheFiles) {
  // The first A hangs below the baseline, the second sits on it.
  InkFolder f(GUIDES + layer("GlyphLayer-A", run_path("M 10,60 L 10,75")) +
              layer("GlyphLayer-A", run_path("M 10,60 L 14,60 L 14,70")));
  const auto r = fontgen::import_inkstitch(f.in, f.out);
  ASSERT_TRUE(r) << r.error();
  // The count is of layers stitched, not of distinct letters. The files hold the second layer,
  // recognised by its three points where the first had two.
  EXPECT_EQ(r->letters, 2u);
  const auto letter = lettering::read_vector_glyph(slurp(f.out / "U+0041.json"));
  ASSERT_TRUE(letter) << letter.error();
  EXPECT_EQ(std::get<lettering::Run>(letter->pieces.at(0).shape).pts.size(), 3u);
  const auto meta = lettering::read_font_meta(slurp(f.out / "font.json"));
  ASSERT_TRUE(meta);
  // The first A runs down to y = 75, 5 mm below the baseline. The second writes no entry of its
  // own because it ends on the baseline, so this value is the first one's.
  EXPECT_NEAR(meta->baselines.at("U+0041"), 5.0, 0.1);
}

TEST(InkstitchImport, AbsentOrMistypedKeysOfFontJson) {
  InkFolder f(GUIDES + LETTER_A, R"({"name": 12, "max_scale": 1.5})");
  const auto r = fontgen::import_inkstitch(f.in, f.out);
  ASSERT_TRUE(r) << r.error();
  // The name is a number here, not a string; a value of the wrong type is treated like a missing
  // one and does not stop the import.
  EXPECT_EQ(r->name, "Ink/Stitch font");
  const std::string text = slurp(f.out / "font.json");
  EXPECT_NE(text.find("\"min_height_mm\": null"), std::string::npos) << text;
  // The limits are scale times cap height: 1.5 times 10 mm is 15. There is no min_scale, so the
  // lower limit is written as null and not as a guess.
  EXPECT_NE(text.find("\"max_height_mm\": 15.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"space_mm\": null"), std::string::npos) << text;
  // No LICENSE in: none out, and the licence is the fixed sentence after one space.
  EXPECT_FALSE(fs::exists(f.out / "LICENSE"));
  EXPECT_NE(text.find("\"license\": \" Hand-digitized for Ink/Stitch; letters stitched to DST by Velmora. See "
                      "LICENSE.\""),
            std::string::npos)
      << text;
  // Keys in alphabetical order, two-space indentation.
  EXPECT_TRUE(text.starts_with("{\n  \"baselines\": {}") || text.starts_with("{\n  \"baselines\": {\n")) << text;
  EXPECT_LT(text.find("\"cap_height_mm\""), text.find("\"generated_by\""));
  EXPECT_LT(text.find("\"name\""), text.find("\"space_mm\""));
}

TEST(InkstitchImport, ArrowFileOnlyWithoutLtr) {
  // The braces leave every setting at its default, so the direction is left to right and the arrow
  // file is reached because ltr.svg is absent.
  InkFolder arrow(GUIDES + LETTER_A, R"({})", "\u2192.svg");
  ASSERT_TRUE(fontgen::import_inkstitch(arrow.in, arrow.out));
  EXPECT_TRUE(fs::exists(arrow.out / "U+0041.dst"));

  InkFolder both(GUIDES + LETTER_A);
  both.tmp.write("in/\u2192.svg", std::string(SVG_OPEN) + GUIDES + layer("GlyphLayer-B", run_path("M0 60 L9 60")) + "</svg>");
  ASSERT_TRUE(fontgen::import_inkstitch(both.in, both.out));
  // The two files hold different letters, so the letter found tells which file was read: A is from
  // ltr.svg, and B would be from the arrow file.
  EXPECT_TRUE(fs::exists(both.out / "U+0041.dst"));
  EXPECT_FALSE(fs::exists(both.out / "U+0042.dst"));
}

TEST(InkstitchImport, AnEmptyLicenseIsNotCopied) {
  InkFolder f(GUIDES + LETTER_A);
  // An empty file says nothing about the terms, so it is handled like a missing LICENSE.
  f.tmp.write("in/LICENSE", "");
  ASSERT_TRUE(fontgen::import_inkstitch(f.in, f.out));
  EXPECT_FALSE(fs::exists(f.out / "LICENSE"));
}

TEST(InkstitchImport, FontJsonReplacesAnEarlierOneWithoutLeavingATemporaryFile) {
  InkFolder f(GUIDES + LETTER_A);
  fs::create_directories(f.out);
  f.tmp.write("out/font.json", "old");
  ASSERT_TRUE(fontgen::import_inkstitch(f.in, f.out));
  EXPECT_TRUE(slurp(f.out / "font.json").starts_with("{"));
  // Looks for a leftover working file by the end of its name; a stray one would stay in the user's
  // font folder.
  for (const auto& e : fs::directory_iterator(f.out)) EXPECT_FALSE(e.path().string().ends_with("tmp")) << e.path();
}

// The sizes all describe the same page of 200 by 150 pixels at 96 per inch: 150 px is 39.6875 mm
// or 1.5625 in. One set of guides and letters therefore fits the whole table.
struct PageCase {
  const char* name;
  const char* size;  // the root's width and height attributes, no viewBox
};

class InkstitchWithoutViewBox : public testing::TestWithParam<PageCase> {};

// Drawing programs save the page size alone: guide positions then count up
// from the bottom of the page in pixels.
TEST_P(InkstitchWithoutViewBox, LettersSitOnTheirBaseline) {
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  tmp.write("in/font.json", R"({"name":"Page"})");
  // A 150-pixel page: baseline 50 px up (y = 100), caps 88 px up (y = 62).
  tmp.write("in/ltr.svg",
            std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" )"
                        R"(xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" )") +
                GetParam().size + ">" +
                R"(<sodipodi:namedview><sodipodi:guide position="0,50" inkscape:label="baseline"/>)"
                R"(<sodipodi:guide position="0,88" inkscape:label="caps"/></sodipodi:namedview>)" +
                layer("GlyphLayer-H", run_path("M 10,62 L 10,100 M 10,81 L 30,81 M 30,62 L 30,100")) +
                layer("GlyphLayer-p", run_path("M 10,75 L 10,110 M 10,75 L 25,75 L 25,90 L 10,90")) + "</svg>");
  const auto r = fontgen::import_inkstitch(in, out);
  ASSERT_TRUE(r) << r.error();
  const auto meta = lettering::read_font_meta(slurp(out / "font.json"));
  ASSERT_TRUE(meta) << meta.error();
  // The guides are 88 - 50 = 38 px apart, about 10.05 mm.
  EXPECT_NEAR(meta->cap_height_mm, 38 * 25.4 / 96, 0.006);
  // H stands on the baseline; p's descender hangs 10 px (2.65 mm) below it.
  EXPECT_FALSE(meta->baselines.contains("U+0048"));
  ASSERT_TRUE(meta->baselines.contains("U+0070"));
  EXPECT_NEAR(meta->baselines.at("U+0070"), 10 * 25.4 / 96, 0.1);

  const auto font = lettering::StitchFont::load(out.string());
  ASSERT_TRUE(font) << font.error();
  // y grows downwards with the baseline at 0, so the H spans from minus its height up to 0. bottom
  // starts at -1 and can reach 0 only through a point that lies there; starting at 0 would hide an
  // H that floats too high.
  double top = 0, bottom = -1;
  for (const auto& piece : font->vectors.at(U'H').pieces) {
    for (const auto& q : piece.points()) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
  }
  EXPECT_NEAR(bottom, 0.0, 1e-3);
  EXPECT_NEAR(top, -meta->cap_height_mm, 0.01);
}

// The last row has a viewBox of three numbers instead of four. It is ignored as a whole, and the
// page size counts as in the other rows.
INSTANTIATE_TEST_SUITE_P(Cases, InkstitchWithoutViewBox,
                         testing::Values(PageCase{"pixels", R"(width="200" height="150")"},
                                         PageCase{"px unit", R"(width="200px" height="150px")"},
                                         PageCase{"millimetres", R"(width="52.916667mm" height="39.6875mm")"},
                                         PageCase{"inches", R"(width="2.0833333in" height="1.5625in")"},
                                         PageCase{"malformed viewBox", R"(width="200" height="150" viewBox="0 0 200")"}),
                         [](const auto& row) { return test_support::param_name(row.param.name); });

// The root of a glyph file as drawing programs save it: a page in pixels, no viewBox.
constexpr const char* PAGE_OPEN =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" )"
    R"(xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" width="300" height="150">)";

// A guide `up` pixels above the bottom of the 150-pixel page.
std::string guide(const char* label, int up) {
  // Turned into path coordinates, the guide lies at y = 150 - up: 50 is y = 100 and 88 is y = 62.
  return R"(<sodipodi:guide position="0,)" + std::to_string(up) + R"(" inkscape:label=")" + label + R"("/>)";
}

// Millimetres per pixel at 96 pixels to the inch, about 0.2646.
constexpr double PX = 25.4 / 96;

struct GlyphFileCase {
  const char* name;
  const char* meta;
  std::vector<const char*> files;  // each holds one letter: its first character after "GlyphLayer-"
  char32_t read;                   // the letter of the file read
};

class InkstitchGlyphFile : public testing::TestWithParam<GlyphFileCase> {};

// The importer does not report which file it read. The candidates therefore hold a different
// letter each, and the one letter written gives the choice away.
TEST_P(InkstitchGlyphFile, TheFontsDirectionPicksTheFile) {
  const auto& c = GetParam();
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  tmp.write("in/font.json", c.meta);
  const std::map<std::string, std::string> letter_of{
      {"ltr.svg", "A"}, {"\u2192.svg", "B"}, {"rtl.svg", "C"}, {"\u2190.svg", "D"}};
  // Files are written in the order of the row, and the first row deliberately starts with the left
  // arrow, so the choice cannot rest on which file was made first.
  for (const char* file : c.files) {
    tmp.write(std::string("in/") + file, std::string(PAGE_OPEN) + guide("baseline", 50) + guide("caps", 88) +
                                             layer("GlyphLayer-" + letter_of.at(file), run_path("M 10,62 V 100")) +
                                             "</svg>");
  }
  const auto r = fontgen::import_inkstitch(in, out);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->letters, 1u);
  EXPECT_TRUE(fs::exists(out / (lettering::letter_stem(c.read) + ".json")));
}

// A direction sets a preference and not a condition: left to right starts with ltr.svg, right to
// left prefers rtl.svg and then the left arrow. If the preferred files are absent, one drawn for
// the other direction is still read, as in the second, third and last rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, InkstitchGlyphFile,
    testing::Values(GlyphFileCase{"ltr first", "{}", {"\u2190.svg", "ltr.svg", "\u2192.svg"}, U'A'},
                    GlyphFileCase{"arrow left alone", "{}", {"\u2190.svg"}, U'D'},
                    GlyphFileCase{"rtl alone", R"({"text_direction":"ltr"})", {"rtl.svg"}, U'C'},
                    GlyphFileCase{"rtl font", R"({"text_direction":"rtl"})", {"\u2192.svg", "\u2190.svg"}, U'D'},
                    GlyphFileCase{"rtl font named", R"({"text_direction":"rtl"})", {"ltr.svg", "rtl.svg", "\u2190.svg"}, U'C'},
                    GlyphFileCase{"rtl font drawn left to right", R"({"text_direction":"rtl"})", {"\u2192.svg"}, U'B'}),
    [](const auto& row) { return test_support::param_name(row.param.name); });

// A font for a script without capitals, as saved for right-to-left text:
// baseline and ascender guides only, the glyphs in ←.svg.
TEST(InkstitchImport, RightToLeftFontLaysItsWordsOutFromTheRight) {
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  tmp.write("in/font.json", R"({"name":"Shalom","text_direction":"rtl","horiz_adv_x_space":20})");
  tmp.write("in/\u2190.svg",
            std::string(PAGE_OPEN) + "<sodipodi:namedview>" + guide("baseline", 50) + guide("ascender", 90) +
                "</sodipodi:namedview>" +
                layer("GlyphLayer-\u05E9", run_path("M 2,66 V 100 H 30 V 66 M 16,66 V 100")) +
                layer("GlyphLayer-\u05DC", run_path("M 2,56 V 70 H 20 V 100")) +
                layer("GlyphLayer-\u05DD", run_path("M 2,68 H 26 V 100 H 2 Z")) + "</svg>");
  const auto r = fontgen::import_inkstitch(in, out);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->letters, 3u);
  const std::string text = slurp(out / "font.json");
  EXPECT_NE(text.find("\"text_direction\": \"rtl\""), std::string::npos) << text;
  const auto meta = lettering::read_font_meta(text);
  ASSERT_TRUE(meta) << meta.error();
  EXPECT_TRUE(meta->right_to_left);
  // There is no caps guide, so the ascender takes its place: 90 - 50 = 40 px. The lamed is 44 px
  // tall, close enough for the guide to be kept.
  EXPECT_NEAR(meta->cap_height_mm, 40 * PX, 0.006);  // the ascender guide

  lettering::FontCache fonts;
  design::Lettering l;
  l.text = "\u05E9\u05DC\u05DD";  // shin, lamed, final mem
  // Typing the text at the font's own cap height means a scale of 1.
  l.height = meta->cap_height_mm;
  // The prefix followed by a folder path is how a lettering names a stitch font on disk.
  l.font = std::string(lettering::STITCH_FONT_PREFIX) + out.string();
  const auto g = fonts.layout_text(l);
  ASSERT_EQ(g.size(), 3u);
  // The letters stay in the order of the text; the direction shows in their places alone, with x
  // falling from the first letter to the last.
  EXPECT_EQ(g[0].ch, U'\u05E9');
  EXPECT_EQ(g[2].ch, U'\u05DD');
  EXPECT_GT(g[0].at.x, g[1].at.x);
  EXPECT_GT(g[1].at.x, g[2].at.x);
}

TEST(InkstitchImport, WithoutCapsOrAscenderTheTallestLetterSetsTheHeight) {
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  tmp.write("in/font.json", "{}");
  tmp.write("in/ltr.svg", std::string(PAGE_OPEN) + guide("baseline", 50) +
                              layer("GlyphLayer-a", run_path("M 2,80 V 100")) +
                              layer("GlyphLayer-b", run_path("M 2,60 V 104")) + "</svg>");
  ASSERT_TRUE(fontgen::import_inkstitch(in, out));
  // The height is measured from the baseline up: b reaches from y = 100 to y = 60, which is 40 px.
  // Its 4 px below the baseline are not added, and the shorter a has no say.
  EXPECT_NEAR(lettering::read_font_meta(slurp(out / "font.json"))->cap_height_mm, 40 * PX, 0.006);
}

// A joined script as its font.json carries it: each letter enters 2 px right
// of its origin and leaves where the next letter enters.
struct ScriptCase {
  const char* name;
  const char* meta;
  double p_advance;  // px
  double kerning;    // px taken off between the two p's
};

class InkstitchScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(InkstitchScript, AdvancesAndKerningComeFromTheFont) {
  const auto& c = GetParam();
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  tmp.write("in/font.json", c.meta);
  // p: entry at x = 2, descender, bowl, exit at x = 31; o without an advance of its own.
  tmp.write("in/ltr.svg",
            std::string(PAGE_OPEN) + guide("baseline", 50) + guide("caps", 88) +
                layer("GlyphLayer-p", run_path("M 2,100 L 8,75 V 112 M 8,80 C 20,70 24,95 8,95 L 31,100")) +
                layer("GlyphLayer-o", run_path("M 2,100 C 2,70 20,70 20,100 L 25,100")) + "</svg>");
  const auto r = fontgen::import_inkstitch(in, out);
  ASSERT_TRUE(r) << r.error();
  const auto meta = lettering::read_font_meta(slurp(out / "font.json"));
  ASSERT_TRUE(meta) << meta.error();
  // The font's advances already carry one letter to the next. Any spacing on top would tear the
  // joined strokes apart.
  EXPECT_EQ(meta->letter_spacing_mm, 0.0);
  EXPECT_NEAR(meta->advances.at("U+0070"), c.p_advance * PX, 0.001);
  // The bearing is where the letter's drawing begins, x = 2, which is also where the pen enters.
  EXPECT_NEAR(meta->bearings.at("U+0070"), 2 * PX, 0.001);

  // Laid out at the font's own size the second p's entry meets the first p's exit.
  lettering::FontCache fonts;
  design::Lettering l;
  l.text = "pp";
  l.height = meta->cap_height_mm;
  l.font = std::string(lettering::STITCH_FONT_PREFIX) + out.string();
  const auto g = fonts.layout_text(l);
  ASSERT_EQ(g.size(), 2u);
  // With the advance of 29 the second p starts 29 px on. Its entry lands at 2 + 29 = 31, exactly
  // the exit of the first.
  EXPECT_NEAR(g[1].at.x - g[0].at.x, (c.p_advance - c.kerning) * PX, 0.002);
  // The points of a laid-out letter are already in their place in the word. The exit is the last
  // point of the last piece and the entry the first point of the first, so the order of the pieces
  // has to survive the import.
  const double exit = std::get<lettering::Run>(g[0].pieces->back().shape).pts.back().x;
  const double entry = std::get<lettering::Run>(g[1].pieces->front().shape).pts.front().x;
  // 29 is the way from entry to exit within one p, 31 - 2. Kerned by 1.5 the strokes overlap by
  // that much, while an advance of 30 less a kerning of 1 brings them together again.
  EXPECT_NEAR(entry - exit, (c.p_advance - 29 - c.kerning) * PX, 0.002);
}

// A pair may be written "p p" or, in older fonts, "pp". The kerned row has both with different
// values, and the spaced form must win: 1.5 and not 9. In the second row p is missing from the
// table and takes the default advance.
INSTANTIATE_TEST_SUITE_P(
    Cases, InkstitchScript,
    testing::Values(ScriptCase{"own advance", R"({"horiz_adv_x":{"p":29,"o":23}})", 29, 0},
                    ScriptCase{"default advance", R"({"horiz_adv_x":{"o":23},"horiz_adv_x_default":29})", 29, 0},
                    ScriptCase{"kerned", R"({"horiz_adv_x":{"p":29},"kerning_pairs":{"p p":1.5,"pp":9}})", 29, 1.5},
                    ScriptCase{"legacy kerning key", R"({"horiz_adv_x":{"p":30},"kerning_pairs":{"pp":1}})", 30, 1}),
    [](const auto& row) { return test_support::param_name(row.param.name); });

TEST(InkstitchImport, WithoutOwnAdvanceALetterEndsAtItsRightEdge) {
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  tmp.write("in/font.json", R"({"horiz_adv_x":{"p":29},"kerning_pairs":{"p o":2,"x p":5}})");
  tmp.write("in/ltr.svg", std::string(PAGE_OPEN) + guide("baseline", 50) + guide("caps", 88) +
                              layer("GlyphLayer-p", run_path("M 2,100 V 62 H 31")) +
                              layer("GlyphLayer-o", run_path("M 3,100 V 80 H 25")) + "</svg>");
  ASSERT_TRUE(fontgen::import_inkstitch(in, out));
  const auto meta = lettering::read_font_meta(slurp(out / "font.json"));
  ASSERT_TRUE(meta) << meta.error();
  // The o has no advance and the font no default, so the right edge of its drawing at x = 25 is
  // used, while the left edge at x = 3 is its bearing.
  EXPECT_NEAR(meta->advances.at("U+006F"), 25 * PX, 0.001);
  EXPECT_NEAR(meta->bearings.at("U+006F"), 3 * PX, 0.001);
  // Pairs of letters the font has, taken off the advance.
  EXPECT_EQ(meta->kerning.size(), 1u);
  // The source gives kerning as a distance to take off, the output as one to add, hence the
  // changed sign. The pair "x p" is dropped because the font has no x.
  EXPECT_NEAR(meta->kerning.at("U+0070 U+006F"), -2 * PX, 0.001);
}

TEST(InkstitchImport, WithoutAdvancesNoMetricsAreWritten) {
  InkFolder f(GUIDES + LETTER_A);
  ASSERT_TRUE(fontgen::import_inkstitch(f.in, f.out));
  // The whole text is searched for the names, so a key written with an empty object or null would
  // fail here as well. A font without metrics is to look the way it would if the keys did not
  // exist.
  const std::string text = slurp(f.out / "font.json");
  for (const char* key : {"advances", "bearings", "kerning", "text_direction"})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
}

// The expected scale is in millimetres per user unit.
struct ScaleCase {
  const char* width;  // nullptr: no width attribute
  double view_width;
  double scale;
};

class InkstitchScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(InkstitchScale, WidthOverViewBox) {
  const auto& c = GetParam();
  // svg_scale takes a pointer, with nullptr for a missing attribute. The string is a named
  // variable so that it outlives the call.
  const std::string w = c.width ? c.width : "";
  EXPECT_NEAR(fontgen::svg_scale(c.width ? &w : nullptr, c.view_width), c.scale, 1e-12);
}

// The width in millimetres is divided by the width of the viewBox: 72pt and 6pc are both one inch,
// and 25.4 / 254 is 0.1. A percentage, a unit in capitals, a word, a missing width or a viewBox of
// no width all give the 25.4 / 96 of a plain pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, InkstitchScale,
    testing::Values(ScaleCase{"210mm", 793.7, 210 / 793.7}, ScaleCase{"100%", 793.7, 25.4 / 96},
                    ScaleCase{"210MM", 793.7, 25.4 / 96}, ScaleCase{"210mm", 0, 25.4 / 96},
                    ScaleCase{" 2 in ", 100, 0.508}, ScaleCase{"96", 96, 25.4 / 96}, ScaleCase{"96px", 48, 25.4 / 48},
                    ScaleCase{"72pt", 254, 0.1}, ScaleCase{"6pc", 254, 0.1}, ScaleCase{"1cm", 10, 1.0},
                    ScaleCase{nullptr, 100, 25.4 / 96}, ScaleCase{"wide", 100, 25.4 / 96}),
    [](const auto& row) {
      // "210mm" occurs twice, so the view width joins the name to keep the names distinct.
      return test_support::param_name(std::string(row.param.width ? row.param.width : "none") + " " +
                                      std::to_string(static_cast<int>(row.param.view_width)));
    });

// font_license is the entry from font.json and may be absent; text is the content of the LICENSE
// file.
struct LicenseCase {
  const char* name;
  std::optional<std::string> font_license;
  const char* text;
  const char* want;
};

class InkstitchLicense : public testing::TestWithParam<LicenseCase> {};

TEST_P(InkstitchLicense, NameSummaryAndNote) {
  EXPECT_EQ(fontgen::import_license(GetParam().font_license, GetParam().text), GetParam().want);
}

// The summary is the first two lines that are not blank, joined by a space, so "Further text" is
// dropped. Carriage returns and outer blanks go too. With neither source the note keeps its
// leading space, which the font.json test relies on as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, InkstitchLicense,
    testing::Values(
        LicenseCase{"both", "Example Licence 1.0", "Example terms\n\nVersion 2\nFurther text",
                    "Example Licence 1.0. Example terms Version 2 Hand-digitized for Ink/Stitch; letters stitched to "
                    "DST by Velmora. See LICENSE."},
        LicenseCase{"no font licence", std::nullopt, "Example terms\n\nVersion 2\nFurther text",
                    "Example terms Version 2 Hand-digitized for Ink/Stitch; letters stitched to DST by Velmora. See "
                    "LICENSE."},
        LicenseCase{"neither", std::nullopt, "",
                    " Hand-digitized for Ink/Stitch; letters stitched to DST by Velmora. See LICENSE."},
        LicenseCase{"one line with carriage returns", "OFL", "  SIL Open Font License\r\n\r\n",
                    "OFL. SIL Open Font License Hand-digitized for Ink/Stitch; letters stitched to DST by Velmora. "
                    "See LICENSE."}),
    [](const auto& row) { return test_support::param_name(row.param.name); });

// Importing a folder into itself would replace its own files or follow links
// planted among them; a LICENSE that is a link is not copied.
TEST(InkstitchImport, LinksAndTheFontsOwnFolderAreNotWrittenThrough) {
  InkFolder f(GUIDES + LETTER_A);
  f.tmp.write("secret.key", "private key");
  // Both links lead out of the font folder to the same file, whose content is compared at the end.
  fs::create_symlink(f.tmp.path / "secret.key", f.in / "LICENSE");
  fs::create_symlink(f.tmp.path / "secret.key", f.in / "U+0041.dst");
  const auto itself = fontgen::import_inkstitch(f.in, f.in);
  ASSERT_FALSE(itself);
  EXPECT_EQ(itself.error(), "the output folder is the Ink/Stitch font folder itself; choose another");
  // Under another name the folder is still the same one, so the check has to compare where the
  // paths lead and not how they are written.
  fs::create_symlink(f.in, f.tmp.path / "alias");
  EXPECT_FALSE(fontgen::import_inkstitch(f.in, f.tmp.path / "alias"));

  fs::create_directories(f.out);
  // Writing through these links would overwrite their target. The letters have to replace the
  // links with files of their own, so afterwards the names are no longer links and the target
  // still has its old content.
  fs::create_symlink(f.tmp.path / "secret.key", f.out / "U+0041.dst");
  fs::create_symlink(f.tmp.path / "secret.key", f.out / "U+0041.json");
  const auto r = fontgen::import_inkstitch(f.in, f.out);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(slurp(f.tmp.path / "secret.key"), "private key");
  EXPECT_FALSE(fs::is_symlink(f.out / "U+0041.dst"));
  EXPECT_FALSE(fs::is_symlink(f.out / "U+0041.json"));
  // The link in the input points to a readable file, so its absence here shows that it was passed
  // over for being a link.
  EXPECT_FALSE(fs::exists(f.out / "LICENSE"));
}

// A glyph layer inside another is its own letter, not part of the outer one, so
// deep nesting does not stitch the inner paths again at every level.
TEST(InkstitchImport, NestedGlyphLayersAreLettersOfTheirOwn) {
  std::string body = GUIDES;
  const std::string letters = "ABCDEFGHIJ";
  // The groups are opened one inside the other and closed together after the loop, so J lies ten
  // layers deep.
  for (char c : letters) body += R"(<g inkscape:groupmode="layer" inkscape:label="GlyphLayer-)" + std::string(1, c) +
                                 R"(">)" + run_path("M 10,70 L 15,60 L 20,70");
  for (std::size_t i = 0; i < letters.size(); ++i) body += "</g>";
  InkFolder f(body);
  const auto r = fontgen::import_inkstitch(f.in, f.out);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->letters, letters.size());
  const auto font = lettering::StitchFont::load(f.out.string());
  ASSERT_TRUE(font) << font.error();
  // If inner layers counted as part of the outer ones, A would have ten pieces, B nine and so on.
  // One piece for every letter shows that a layer keeps to its own paths.
  for (char c : letters) EXPECT_EQ(font->vectors.at(static_cast<char32_t>(c)).pieces.size(), 1u) << c;
}

}  // namespace

namespace {

// The height of each letter of the word laid out at `height` mm (mm from its
// lowest to its highest point).
std::map<char32_t, double> laid_out_heights(const fs::path& font, const std::string& word, double height) {
  // Goes through the full layout, so the heights include the scaling from the font's cap height to
  // the typed height. A letter that occurs twice in the word keeps the measure of its last
  // occurrence.
  lettering::FontCache fonts;
  design::Lettering l;
  l.text = word;
  l.height = height;
  l.font = std::string(lettering::STITCH_FONT_PREFIX) + font.string();
  std::map<char32_t, double> out;
  for (const auto& g : fonts.layout_text(l)) {
    double top = 1e9, bottom = -1e9;
    for (const auto& piece : *g.pieces) {
      for (const auto& q : piece.points()) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    }
    out[g.ch] = bottom - top;
  }
  return out;
}

// cap_height_px is what the importer should settle on, which need not be what the guide says.
struct MisguidedCase {
  const char* name;
  const char* meta;
  const char* file;
  std::string body;     // guides and glyph layers on the 150-pixel page, baseline 50 px up
  std::string word;
  char32_t measured;    // the letter that must come out at the typed height
  double cap_height_px;
};

class InkstitchMisguided : public testing::TestWithParam<MisguidedCase> {};

// Guides drawn for something else than the capitals: lettering typed at 12 mm
// still comes out with capitals (or the tallest letters) 12 mm tall.
TEST_P(InkstitchMisguided, LettersComeOutAtTheTypedHeight) {
  const auto& c = GetParam();
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  tmp.write("in/font.json", c.meta);
  tmp.write(std::string("in/") + c.file, std::string(PAGE_OPEN) + "<sodipodi:namedview>" + guide("baseline", 50) +
                                             "</sodipodi:namedview>" + c.body + "</svg>");
  const auto r = fontgen::import_inkstitch(in, out);
  ASSERT_TRUE(r) << r.error();
  const auto meta = lettering::read_font_meta(slurp(out / "font.json"));
  ASSERT_TRUE(meta) << meta.error();
  // A cap height that is too large makes the lettering too small by the same factor, so the stored
  // value is checked before the result of the layout.
  EXPECT_NEAR(meta->cap_height_mm, c.cap_height_px * PX, 0.006);
  constexpr double TYPED_MM = 12.0;
  const auto heights = laid_out_heights(out, c.word, TYPED_MM);
  ASSERT_TRUE(heights.contains(c.measured));
  // Five per cent, 0.6 mm, leaves room for a guide that is kept although it differs a little from
  // the letters: 30 px drawn under a height of 29 px gives 12.4 mm.
  EXPECT_NEAR(heights.at(c.measured), TYPED_MM, 0.05 * TYPED_MM);
}

// Shin, lamed (the tallest) and final mem under an ascender guide 1,550 px up,
// far above the page; a script whose caps guide sits at its small letters'
// height, two thirds of its capitals'; a font whose only guide is the page's top.
const std::string HEBREW = layer("GlyphLayer-\u05E9", run_path("M 2,66 V 100 H 30 V 66 M 16,66 V 100")) +
                           layer("GlyphLayer-\u05DC", run_path("M 2,56 V 70 H 20 V 100")) +
                           layer("GlyphLayer-\u05DD", run_path("M 2,68 H 26 V 100 H 2 Z"));
// The H is 30 px tall, from y = 100 to y = 70, and the l is taller at 34. A measure of the tallest
// letter instead of the capital would therefore show.
const std::string SCRIPT = layer("GlyphLayer-H", run_path("M 4,100 C 8,90 10,80 10,70 V 100 M 10,85 H 30 M 30,70 V 100")) +
                           layer("GlyphLayer-l", run_path("M 2,100 C 10,90 12,66 8,66 C 4,66 6,90 14,100")) +
                           layer("GlyphLayer-a", run_path("M 14,82 C 2,78 2,100 12,98 L 14,82 L 16,100"));

// The guide is weighed against the letters. 1,550 px against a lamed of 44 and 20 px against an H
// of 30 are too far off, so the letters win; 29 against 30 is near enough and the guide stays.
// Without a guide the E counts with its 30 px although the d reaches 40, because a capital goes
// before the tallest letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, InkstitchMisguided,
    testing::Values(
        MisguidedCase{"ascender far above the page", R"({"text_direction":"rtl"})", "\u2190.svg",
                      guide("ascender", 1600) + HEBREW, "\u05E9\u05DC\u05DD", U'\u05DC', 44},
        MisguidedCase{"caps guide below the capitals", "{}", "ltr.svg", guide("caps", 70) + SCRIPT, "Hal", U'H', 30},
        MisguidedCase{"caps guide agreeing within a quarter", "{}", "ltr.svg", guide("caps", 79) + SCRIPT, "Hal", U'H',
                      29},
        MisguidedCase{"flat capital before the tallest letter", "{}", "ltr.svg",
                      layer("GlyphLayer-E", run_path("M 20,70 H 2 V 100 H 20 M 2,85 H 16")) +
                          layer("GlyphLayer-d", run_path("M 16,60 V 100 M 16,84 C 0,76 0,104 16,96")),
                      "Ed", U'E', 30}),
    [](const auto& row) { return test_support::param_name(row.param.name); });

// Letters shorter than half a millimetre say nothing of the font's height; its
// drawn size does.
TEST(InkstitchImport, TheFontsSizeIsTheLastMeasure) {
  TempDir tmp;
  const fs::path in = tmp.path / "in", out = tmp.path / "out";
  fs::create_directories(in);
  tmp.write("in/font.json", R"({"size":40})");
  tmp.write("in/ltr.svg", std::string(PAGE_OPEN) + guide("baseline", 50) + guide("ascender", 1600) +
                              layer("GlyphLayer-_", run_path("M 2,99 H 30")) + "</svg>");
  ASSERT_TRUE(fontgen::import_inkstitch(in, out));
  // The underscore lies 1 px above the baseline, about 0.26 mm, and the ascender guide is as far
  // off as in the Hebrew case. What remains is the size of 40 from font.json, read in pixels like
  // the drawing.
  EXPECT_NEAR(lettering::read_font_meta(slurp(out / "font.json"))->cap_height_mm, 40 * PX, 0.006);
}

}  // namespace
