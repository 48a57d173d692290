/*
 * Checks what StitchFont::load makes of a folder of letter files, and what a font says about the
 * sizes it can be sewn at. The load tests write a font.json and letter files into a temporary
 * folder, then look at the letters' positions, at which file names count, or at the exact error
 * text. The size tests fill in a StitchFont in memory instead, because size_problem and size_note
 * depend on its fields and not on the folder.
 */
#include "lettering/stitch_font.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lettering/files.hpp"
#include "lettering/font_dir.hpp"

namespace {

using lettering::StitchFont;
using lettering_test::dst_bytes;
using lettering_test::meta_json;
using lettering_test::run_letter;
using lettering_test::TempDir;

// DST coordinates are tenths of a millimetre: A runs from 500 to 580, which gives an advance of 8
// mm wherever the letter stood in its file.
TEST(StitchFontLoad, MachineLetterMovesToOriginAndBaseline) {
  TempDir dir;
  dir.write("font.json", meta_json(R"(,"baselines":{"U+0067":2.5,"U+68":1})"));
  dir.write("U+0041.dst", dst_bytes({{500, 300}, {540, 200}, {580, 300}}));
  dir.write("U+0067.dst", dst_bytes({{100, 100}, {130, 160}}));
  dir.write("U+0068.dst", dst_bytes({{100, 100}, {130, 160}}));
  const auto f = StitchFont::load(dir.path.string());
  ASSERT_TRUE(f) << f.error();
  const auto& a = f->stitched.at(U'A');
  EXPECT_NEAR(a.advance, 8.0, 1e-9);
  // The lead-in from the machine's origin ends in a jump to the first needle
  // point; whatever it leaves behind does not move the letter.
  std::vector<geom::Pt> sewn;
  for (const auto& s : a.stitches)
    if (s.cmd == design::ManualCmd::Stitch) sewn.push_back(s.p);
  ASSERT_EQ(sewn.size(), 3u);
  // Counting from the back keeps the check independent of the lead-in's length: one DST record
  // moves at most 12.1 mm, so reaching x = 50 mm takes several.
  EXPECT_EQ(a.stitches[a.stitches.size() - 4].cmd, design::ManualCmd::Jump);
  double max_y = -1e9, min_x = 1e9;
  for (const auto& p : sewn) {
    max_y = std::max(max_y, p.y);
    min_x = std::min(min_x, p.x);
  }
  EXPECT_NEAR(min_x, 0.0, 1e-9);
  EXPECT_NEAR(max_y, 0.0, 1e-9);
  double g_max = -1e9, h_max = -1e9;
  for (const auto& s : f->stitched.at(U'g').stitches) g_max = std::max(g_max, s.p.y);
  for (const auto& s : f->stitched.at(U'h').stitches) h_max = std::max(h_max, s.p.y);
  // The baselines entry puts the lowest point of g 2.5 mm below the baseline, as y points down.
  EXPECT_NEAR(g_max, 2.5, 1e-9);
  // The short key does not reach the letter, so its 1 mm is not applied and h rests on the
  // baseline.
  EXPECT_NEAR(h_max, 0.0, 1e-9);  // keyed U+68, file named U+0068
  EXPECT_FALSE(f->is_vector());
}

// The rails span x = 3 to 5, so the letter moves left by 3 and advances by 2. If the rung from -10
// to 20 counted, the advance would be 30. The y values stay, since a vector letter is already
// drawn relative to its baseline.
TEST(StitchFontLoad, VectorLetterShiftsInXOnlyAndIgnoresRungs) {
  TempDir dir;
  dir.write("font.json", meta_json());
  dir.write("U+0042.json",
            R"({"pieces":[{"shape":{"Satin":{"left":[{"x":3,"y":-5},{"x":3,"y":0}],"right":[{"x":5,"y":-5},{"x":5,"y":0}],)"
            R"("rungs":[[{"x":-10,"y":-2},{"x":20,"y":-2}]]}},"style":"Satin","params":{}}]})");
  const auto f = StitchFont::load(dir.path.string());
  ASSERT_TRUE(f) << f.error();
  const auto& b = f->vectors.at(U'B');
  EXPECT_EQ(b.advance, 2.0);
  const auto& s = std::get<lettering::Satin>(b.pieces[0].shape);
  EXPECT_EQ(s.left[0], (geom::Pt{0, -5}));
  // Rungs do not set the shift but must follow it, or they would no longer cross the rails where
  // they did: -10 - 3 = -13.
  EXPECT_EQ(s.rungs[0][0], (geom::Pt{-13, -2}));
}

TEST(StitchFontLoad, NamesOutsideTheRulesAreIgnoredAndBothKindsCountOnce) {
  TempDir dir;
  dir.write("font.json", meta_json());
  // The same valid stitches go into each of the files below, so only the name can be the reason
  // one is left out.
  const std::string letter = dst_bytes({{0, 0}, {40, 0}});
  // The first name does count: short digits and an upper-case extension are accepted, and it
  // supplies the stitched A expected below. The others fail on the small u, missing digits, a
  // missing or foreign extension, a surrogate code point, or the lack of a U+ name.
  for (const char* name : {"U+41.DST", "u+0042.dst", "U+.dst", "U+0043", "U+0044.txt", "U+D800.dst",
                           "preview.png", "readme"})
    dir.write(name, letter);
  // One past U+10FFFF, the last Unicode code point.
  dir.write("U+110000.json", run_letter(R"([{"x":0,"y":0}])"));
  dir.write("U+0041.json", run_letter(R"([{"x":0,"y":0},{"x":1,"y":0}])"));
  const auto f = StitchFont::load(dir.path.string());
  ASSERT_TRUE(f) << f.error();
  // The length counts characters, not files: A has a stitched and a vector letter and still counts
  // once.
  EXPECT_EQ(f->len(), 1u);
  EXPECT_EQ(f->stitched.count(U'A'), 1u);
  EXPECT_EQ(f->vectors.count(U'A'), 1u);
  EXPECT_TRUE(f->is_vector());
}

// The 0.3 mm in the file is raised to the floor of 0.5 mm, and the range is worked out from the
// raised value: 0.5 · 0.8 = 0.4 and 0.5 · 1.2 = 0.6.
TEST(StitchFontLoad, CapHeightFloorAndItsRange) {
  TempDir dir;
  dir.write("font.json", R"({"name":"Tiny","cap_height_mm":0.3})");
  dir.write("U+0041.dst", dst_bytes({{0, 0}, {4, 0}}));
  const auto f = StitchFont::load(dir.path.string());
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->cap_height_mm, 0.5);
  EXPECT_EQ(f->size_note(), "Fixed stitches digitized at 0.5 mm; they sew as digitized at 0.4\u20130.6 mm capitals.");
}

// Folder listings come in no particular order, so without a fixed order of names the letter that
// wins could differ between machines.
TEST(StitchFontLoad, SameCharacterResolvesByNameOrder) {
  TempDir dir;
  dir.write("font.json", meta_json());
  dir.write("U+0041.json", run_letter(R"([{"x":0,"y":0},{"x":1,"y":0}])"));
  dir.write("U+41.json", run_letter(R"([{"x":0,"y":0},{"x":7,"y":0}])"));
  const auto f = StitchFont::load(dir.path.string());
  ASSERT_TRUE(f) << f.error();
  // "U+41.json" sorts after "U+0041.json" and replaces it.
  EXPECT_EQ(f->vectors.at(U'A').advance, 7.0);
}

enum class Setup { NoMeta, BadMeta, NoLetters, EmptyLetters, SvgLetter, ShortDst, LetterFolder, BadVector, Fifo, Huge };

struct LoadError {
  const char* name;
  Setup setup;
  std::string message;  // "{dir}" stands for the folder
};

class LoadErrors : public testing::TestWithParam<LoadError> {};

TEST_P(LoadErrors, StopTheWholeFont) {
  TempDir dir;
  const auto& c = GetParam();
  // The incomplete JSON is 12 characters long, and the missing field is noticed at its closing
  // brace; hence column 12 in the expected message.
  if (c.setup != Setup::NoMeta) dir.write("font.json", c.setup == Setup::BadMeta ? R"({"name":"S"})" : meta_json());
  switch (c.setup) {
    // A vector letter without pieces and a DST file that is all header and no stitches are passed
    // over without an error of their own, so the folder ends up like one with no letters.
    case Setup::EmptyLetters:
      dir.write("U+0041.json", R"({"pieces":[]})");
      dir.write("U+0042.dst", std::string(512, ' '));
      break;
    case Setup::SvgLetter: dir.write("U+0041.svg", "<svg/>"); break;
    case Setup::ShortDst: dir.write("U+0041.dst", "short"); break;
    // A folder with a letter's name is reported, not skipped.
    case Setup::LetterFolder: std::filesystem::create_directory(dir.path / "U+0041.dst"); break;
    case Setup::BadVector: dir.write("U+0041.json", R"({"pieces":[{}]})"); break;
    // Opening a FIFO for reading normally waits for a writer, so a loader that did not check the
    // file type first would hang here.
    case Setup::Fifo: ASSERT_EQ(::mkfifo((dir.path / "U+0041.dst").c_str(), 0600), 0); break;
    case Setup::Huge:
      // Growing an empty file gives it the size without writing 17 MiB of data; the limit is 16
      // MiB.
      std::filesystem::resize_file(dir.write("U+0041.dst", ""), 17 * lettering::MIB);
      break;
    default: break;
  }
  const auto f = StitchFont::load(dir.path.string());
  ASSERT_FALSE(f);
  std::string want = c.message;
  // The temporary folder's path is known only at run time, so it is filled in here; messages about
  // font.json carry no folder and stay as they are.
  if (auto at = want.find("{dir}"); at != std::string::npos) want.replace(at, 5, dir.path.string());
  EXPECT_EQ(f.error(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadErrors,
    testing::Values(
        LoadError{"NoMeta", Setup::NoMeta, "font.json: No such file or directory"},
        LoadError{"BadMeta", Setup::BadMeta, "font.json: missing field `cap_height_mm` at line 1 column 12"},
        LoadError{"NoLetters", Setup::NoLetters, "no letter files (named like U+0041.dst or U+0041.json) in {dir}"},
        LoadError{"EmptyLetters", Setup::EmptyLetters,
                  "no letter files (named like U+0041.dst or U+0041.json) in {dir}"},
        LoadError{"SvgLetter", Setup::SvgLetter, "{dir}/U+0041.svg: SVG import is not supported"},
        LoadError{"ShortDst", Setup::ShortDst, "{dir}/U+0041.dst: file too short for a DST header"},
        LoadError{"LetterFolder", Setup::LetterFolder, "{dir}/U+0041.dst: Is a directory"},
        LoadError{"BadVector", Setup::BadVector, "{dir}/U+0041.json: missing field `shape` at line 1 column 13"},
        LoadError{"Fifo", Setup::Fifo, "{dir}/U+0041.dst: not a regular file"},
        LoadError{"Huge", Setup::Huge, "{dir}/U+0041.dst: the file is larger than 16 MiB"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// With a cap height of 10 mm, stitched letters are good from 8 to 12 mm. The letter itself is
// empty, since only the map it is in matters: it decides whether the font counts as vector.
StitchFont font(bool vector, std::optional<double> min = {}, std::optional<double> max = {}) {
  StitchFont f;
  f.name = "Block";
  f.cap_height_mm = 10;
  f.min_height_mm = min;
  f.max_height_mm = max;
  if (vector) f.vectors[U'A'] = {};
  else f.stitched[U'A'] = {};
  return f;
}

struct SizeCase {
  const char* name;
  StitchFont font;
  double height;
  std::optional<std::string> problem;
};

class SizeProblems : public testing::TestWithParam<SizeCase> {};

// The limits themselves are allowed: 8.0 and 12.0 give no problem, 7.9 and 12.1 do.
TEST_P(SizeProblems, AtTheLimits) {
  EXPECT_EQ(GetParam().font.size_problem(GetParam().height), GetParam().problem);
}

const std::string kStitchedRange = "Block was digitized for 8.0\u201312.0 mm capitals. ";

// A stitched font gets its range from the cap height, a vector font only from the limits it
// declares; without any, even 0 and a million millimetres pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeProblems,
    testing::Values(
        SizeCase{"StitchedTooSmall", font(false), 7.9,
                 kStitchedRange + "Scaled down this far, its stitches crowd together and can bunch or break needles."},
        SizeCase{"StitchedLowerBound", font(false), 8.0, std::nullopt},
        SizeCase{"StitchedUpperBound", font(false), 12.0, std::nullopt},
        SizeCase{"StitchedTooLarge", font(false), 12.1,
                 kStitchedRange + "Scaled up this far, its stitches spread apart and the fabric shows through."},
        SizeCase{"VectorUnboundedZero", font(true), 0.0, std::nullopt},
        SizeCase{"VectorUnboundedHuge", font(true), 1e6, std::nullopt},
        SizeCase{"VectorTooSmall", font(true, 5.0), 4.9,
                 "Block was digitized for 5.0 mm or taller capitals. Smaller, its satin columns get too narrow to sew "
                 "cleanly."},
        SizeCase{"VectorTooLarge", font(true, 5.0, 20.0), 20.1,
                 "Block was digitized for 5.0\u201320.0 mm capitals. Larger, its satin columns get wide enough to snag."}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(SizeNote, PerKindOfFont) {
  EXPECT_EQ(font(false).size_note(),
            "Fixed stitches digitized at 10.0 mm; they sew as digitized at 8.0\u201312.0 mm capitals.");
  EXPECT_EQ(font(true).size_note(), "Stitched afresh at the size you set, with the digitizer's settings.");
  // A minimum of 0 rules nothing out and reads like no minimum at all.
  EXPECT_EQ(font(true, 0.0).size_note(), "Stitched afresh at the size you set, with the digitizer's settings.");
  EXPECT_EQ(font(true, 5.0).size_note(),
            "Digitized for 5.0 mm or taller capitals, and stitched afresh at the size you set.");
  // One decimal is printed: 5.25 is an exact tie and goes to the even digit, 5.2, while 8.35 is
  // stored slightly below its written value and gives 8.3.
  EXPECT_EQ(font(true, 5.25, 8.35).size_note(),
            "Digitized for 5.2\u20138.3 mm capitals, and stitched afresh at the size you set.");
}

}  // namespace
