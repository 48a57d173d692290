/*
 * Checks how cases are read from JSON and how truth labels are made for them. parse_case turns one
 * text into a Case, load_cases does this for a folder and puts the file's path before a parse
 * error, and reference_case builds one fixed case from two named files. load_truth then reads the
 * grey label image a case names or, when none is named, derives labels from the artwork; the
 * second way writes the palette and drop back into the case. Tests that need files each make their
 * own temporary folder, so none sees another's.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "autodigitize/bench/bench.hpp"
#include "support/artwork.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace autodigitize::bench;
using test_support::TempDir;

TEST(BenchCases, OnlyLowerCaseJsonInPathOrder) {
  TempDir dir;
  // Two of the four names must be left out: c.JSON because the extension is compared with its
  // case, and .json because std::filesystem treats a leading dot as part of the stem, which leaves
  // no extension. The order is by byte value, so B comes before a.
  for (const char* name : {"a.json", "B.json", "c.JSON", ".json"})
    dir.write(name, R"({"artwork": "art.png", "width_mm": 50})");
  dir.write("notes.txt", "not a case");
  const auto cases = load_cases(dir.path);
  ASSERT_TRUE(cases) << cases.error();
  ASSERT_EQ(cases->size(), 2u);
  EXPECT_EQ((*cases)[0].name, "B");
  EXPECT_EQ((*cases)[1].name, "a");
  EXPECT_EQ((*cases)[1].folder, dir.path);
  EXPECT_FALSE((*cases)[1].machine_file);
}

TEST(BenchCases, MinimalCaseTakesTheDefaults) {
  // An unknown key such as comment is skipped without an error, while a missing artwork or
  // width_mm is one (see FailuresNameTheCaseFile).
  const auto c = parse_case(R"({"artwork": "logo.png", "width_mm": 80.5, "comment": "ignored"})");
  ASSERT_TRUE(c) << c.error();
  Case want;
  want.artwork = "logo.png";
  want.width_mm = 80.5;
  EXPECT_EQ(*c, want);
}

TEST(BenchCases, EveryKeyIsRead) {
  const auto c = parse_case(R"({"artwork": "/abs/art.png", "truth": "t.png", "width_mm": 60,
      "palette": [[255, 255, 255], [10, 20, 30]], "background": 0, "tips": [[1.5, 2], [3, 4.25]],
      "kind": "photo", "drop": [[1, 2, 3]]})");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->truth, "t.png");
  EXPECT_EQ(c->palette, (std::vector<Rgb>{{255, 255, 255}, {10, 20, 30}}));
  EXPECT_EQ(c->background, 0u);
  EXPECT_EQ(c->tips, (std::vector<Tip>{{1.5, 2.0}, {3.0, 4.25}}));
  EXPECT_EQ(c->kind, "photo");
  EXPECT_EQ(c->drop, (std::vector<Rgb>{{1, 2, 3}}));
  // An explicit null counts as an absent key for the optional fields. Background 0 above is a real
  // value, so it must be told apart from no background.
  const auto nulls = parse_case(R"({"artwork": "a.png", "width_mm": 1, "truth": null, "background": null})");
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_FALSE(nulls->truth);
  EXPECT_FALSE(nulls->background);
}

TEST(BenchCases, FailuresNameTheCaseFile) {
  struct Bad {
    const char* text;
    const char* message;  // after "{path}: "
  };
  // The widths sit on both sides of the allowed range, with 0 itself refused. 1e300 is still a
  // finite double, so the range check has to catch it.
  const Bad cases[] = {
      {R"({"width_mm": 50})", "missing field `artwork`"},
      {R"({"artwork": "a.png"})", "missing field `width_mm`"},
      {R"({"artwork": "a.png", "width_mm": 50, "kind": "x", "kind": "y"})", "duplicate field `kind`"},
      {R"({"artwork": "a.png", "width_mm": 0})", "width_mm must be a number above 0 and at most 1000"},
      {R"({"artwork": "a.png", "width_mm": -40})", "width_mm must be a number above 0 and at most 1000"},
      {R"({"artwork": "a.png", "width_mm": 1000.5})", "width_mm must be a number above 0 and at most 1000"},
      {R"({"artwork": "a.png", "width_mm": 1e300})", "width_mm must be a number above 0 and at most 1000"},
  };
  // Lists past their caps (1.5 million tips once took 26 s to score).
  const auto listing = [](const char* key, std::size_t n, const char* item) {
    std::string list;
    for (std::size_t i = 0; i < n; ++i) list += std::string(i ? "," : "") + item;
    return std::string(R"({"artwork": "a.png", "width_mm": 50, ")") + key + "\": [" + list + "]}";
  };
  // Each list is one item past its cap. Labels are single bytes and 255 marks an unlabelled pixel,
  // which leaves 0 to 254, or 255 colours, for a palette.
  const std::pair<std::string, const char*> long_lists[] = {
      {listing("tips", 1001, "[1,2]"), "tips lists 1001 points, more than the 1000 a case may list"},
      {listing("palette", 256, "[1,2,3]"), "palette lists 256 colours, more than the 255 a case may list"},
      {listing("drop", 256, "[1,2,3]"), "drop lists 256 colours, more than the 255 a case may list"},
  };
  for (const auto& [text, message] : long_lists) {
    TempDir dir;
    const auto path = dir.write("case.json", text);
    const auto r = load_cases(dir.path);
    ASSERT_FALSE(r) << message;
    EXPECT_EQ(r.error(), path.string() + ": " + message);
  }
  // The cap is inclusive: exactly 1000 tips still load.
  TempDir at_cap;
  at_cap.write("case.json", listing("tips", 1000, "[1,2]"));
  EXPECT_TRUE(load_cases(at_cap.path));
  for (const Bad& b : cases) {
    TempDir dir;
    const auto path = dir.write("case.json", b.text);
    const auto r = load_cases(dir.path);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error(), path.string() + ": " + b.message) << b.text;
  }
  // For a value of the wrong type only the path prefix and the key's name are required; the rest
  // of the wording is left open.
  TempDir dir;
  const auto path = dir.write("case.json", R"({"artwork": 7, "width_mm": 5})");
  const auto typed = load_cases(dir.path);
  ASSERT_FALSE(typed);
  EXPECT_TRUE(typed.error().starts_with(path.string() + ": ")) << typed.error();
  EXPECT_NE(typed.error().find("artwork"), std::string::npos) << typed.error();
}

TEST(BenchCases, WidthAtTheLimitsLoads) {
  // The upper limit is inclusive, so 1000 loads where 1000.5 above fails. There is no lower limit
  // other than being above 0.
  for (const char* w : {"1000", "0.001"}) {
    TempDir dir;
    dir.write("case.json", std::string(R"({"artwork": "a.png", "width_mm": )") + w + "}");
    EXPECT_TRUE(load_cases(dir.path)) << w;
  }
}

TEST(BenchCases, UnlistableFolderAndUnreadableCase) {
  TempDir dir;
  const auto missing = dir.path / "nowhere";
  const auto r = load_cases(missing);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(missing.string() + ": ")) << r.error();
  // A folder with a matching name gets past the extension filter and fails only when it is read.
  // That one failure makes the whole load fail; it isn't skipped.
  std::filesystem::create_directory(dir.path / "folder.json");
  const auto unread = load_cases(dir.path);
  ASSERT_FALSE(unread);
  EXPECT_FALSE(unread.error().empty());
}

TEST(BenchCases, ReferenceCaseNeedsBothFiles) {
  TempDir dir;
  const auto absent = reference_case(dir.path);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), dir.path.string() + " doesn't have Quillmoor_V4_artwork.png and QM4SEW.DST");
  // The contents are one letter, so reference_case can only be checking that the files exist. The
  // name and the width of 80.05 mm are therefore fixed values, not read from either file.
  dir.write("Quillmoor_V4_artwork.png", "x");
  EXPECT_FALSE(reference_case(dir.path));
  dir.write("QM4SEW.DST", "x");
  const auto c = reference_case(dir.path);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->name, "quillmoor");
  EXPECT_EQ(c->artwork, "Quillmoor_V4_artwork.png");
  EXPECT_DOUBLE_EQ(c->width_mm, 80.05);
  EXPECT_EQ(c->kind, "reference");
  EXPECT_EQ(c->folder, dir.path);
  EXPECT_EQ(c->machine_file, dir.path / "QM4SEW.DST");
  EXPECT_FALSE(c->truth);
  EXPECT_TRUE(c->palette.empty() && c->tips.empty() && c->drop.empty() && !c->background);
}

// ---- Truth ----

Case case_in(const TempDir& dir, double width_mm) {
  Case c;
  // No test writes art.png, because load_truth takes the decoded artwork as an argument. The other
  // fields keep their defaults, so a test that sets no truth gets a derived one.
  c.artwork = "art.png";
  c.width_mm = width_mm;
  c.folder = dir.path;
  return c;
}

TEST(BenchTruth, GreyImageGivesLabels) {
  TempDir dir;
  const std::vector<std::uint8_t> grey{0, 1, 2, 7};
  ASSERT_TRUE(imageio::save_grey(dir.path / "truth.png", 4, 1, grey));
  Case c = case_in(dir, 2.0);
  c.truth = "truth.png";
  c.palette = {{255, 255, 255}, {200, 30, 40}, {20, 35, 110}};
  c.background = 0;
  const imageio::Image art = test_art::Canvas(4, 1).image;
  const auto t = load_truth(c, art);
  ASSERT_TRUE(t);
  // Grey values are palette indexes. 0 is the background and 7 lies beyond the 3 colours, so both
  // become 255, the unlabelled value; 1 and 2 stay. Below, 4 pixels over 2 mm give 2 pixels per
  // mm.
  EXPECT_EQ(t->labels, (std::vector<std::uint8_t>{255, 1, 2, 255}));
  EXPECT_EQ(t->rgb, c.palette);
  EXPECT_EQ(t->w, 4u);
  EXPECT_EQ(t->h, 1u);
  EXPECT_DOUBLE_EQ(t->px_per_mm, 2.0);
  EXPECT_EQ(t->colours(), (std::vector<std::uint8_t>{1, 2}));
  // Background beyond the palette never matches; an unreadable truth is no truth.
  c.background = 9;
  EXPECT_EQ(load_truth(c, art)->labels, (std::vector<std::uint8_t>{0, 1, 2, 255}));
  c.truth = "missing.png";
  EXPECT_FALSE(load_truth(c, art));
}

// A truth that could not be used was once left out without a word, and one of
// another size than the artwork was scored anyway.
TEST(BenchTruth, ATruthNotUsedSaysWhy) {
  TempDir dir;
  ASSERT_TRUE(imageio::save_grey(dir.path / "truth.png", 4, 1, std::vector<std::uint8_t>{0, 1, 0, 1}));
  // This file exists but can't be decoded, so its reason must differ from that of a missing one.
  dir.write("damaged.png", "\x89PNG not really");
  Case c = case_in(dir, 2.0);
  c.palette = {{255, 255, 255}, {200, 30, 40}};
  const struct {
    const char* truth;
    std::uint32_t w, h;
    const char* why;
  } cases[] = {
      {"missing.png", 4, 1, "missing.png: No such file or directory; the case is measured without truth"},
      {"damaged.png", 4, 1, "damaged.png: unsupported or damaged image; the case is measured without truth"},
      {"truth.png", 8, 2,
       "truth.png: the truth image is 4 \u00d7 1 pixels, not the artwork's 8 \u00d7 2; the case is measured without "
       "truth"},
  };
  for (const auto& k : cases) {
    c.truth = k.truth;
    std::string why;
    EXPECT_FALSE(load_truth(c, test_art::Canvas(k.w, k.h).image, &why)) << k.truth;
    EXPECT_EQ(why, k.why);
  }
  c.truth = "truth.png";
  std::string why;
  EXPECT_TRUE(load_truth(c, test_art::Canvas(4, 1).image, &why));
  // On success the reason stays empty, so a caller can report it whenever it holds text.
  EXPECT_EQ(why, "");
}

TEST(BenchTruth, PhotoHasNoTruth) {
  TempDir dir;
  ASSERT_TRUE(imageio::save_grey(dir.path / "truth.png", 1, 1, std::vector<std::uint8_t>{0}));
  Case c = case_in(dir, 10.0);
  c.truth = "truth.png";
  c.palette = {{0, 0, 0}};
  c.kind = "photo";
  EXPECT_FALSE(load_truth(c, test_art::Canvas(4, 4).image));
}

TEST(BenchTruth, DerivedTruthDropsWhitePaper) {
  test_art::Canvas art(200, 100);
  art.disc(60, 50, 25, test_art::NAVY, false);
  TempDir dir;
  Case c = case_in(dir, 20.0);
  // With no truth file named, the palette and drop set here are placeholders that load_truth must
  // replace, not add to.
  c.palette = {{1, 2, 3}};
  c.drop = {{9, 9, 9}};
  const auto t = load_truth(c, art.image);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->rgb.size(), 2u);
  EXPECT_EQ(c.palette, t->rgb);
  ASSERT_EQ(c.drop.size(), 1u);
  // The sum may fall up to 14 short of pure white's 765, so the derived paper colour needn't be
  // exact.
  EXPECT_GT(int(c.drop[0][0]) + c.drop[0][1] + c.drop[0][2], 3 * 250);  // the paper's white
  EXPECT_EQ(t->labels[0], NO_LABEL);                                    // paper
  // Labels are stored row by row, so this is row 50, column 60, the centre of the disc.
  const std::uint8_t mark = t->labels[50 * 200 + 60];
  ASSERT_NE(mark, NO_LABEL);
  EXPECT_LT(int(t->rgb[mark][0]) + t->rgb[mark][1] + t->rgb[mark][2], 200);
  EXPECT_EQ(t->colours(), (std::vector<std::uint8_t>{mark}));
  EXPECT_DOUBLE_EQ(t->px_per_mm, 10.0);
}

TEST(BenchTruth, DerivedTruthOfAFlagToTheEdgeKeepsItsField) {
  // The field is the largest colour and lighter than the marks: still artwork.
  constexpr Rgb GREEN{35, 158, 70};
  test_art::Canvas art(200, 100, GREEN);
  // The band covers 120 × 40 of 200 × 100 pixels, about 24 %, and leaves some 76 % to the green
  // field.
  art.band(40, 30, 160, 70, test_art::NAVY);
  TempDir dir;
  Case c = case_in(dir, 20.0);
  const auto t = load_truth(c, art.image);
  ASSERT_TRUE(t);
  EXPECT_TRUE(c.drop.empty());
  const std::uint8_t field = t->labels[0];
  ASSERT_NE(field, NO_LABEL);
  EXPECT_EQ(t->rgb[field], GREEN);
  EXPECT_EQ(t->colours().size(), 2u);
}

TEST(BenchTruth, DerivedTruthKeepsASmallPartsOwnColourButNoEdgeBlends) {
  // An apple: a red body on paper, its edges anti-aliased, with a brown stem
  // or a navy hairline holding under 1 % of the image.
  constexpr Rgb BROWN{74, 42, 0};
  struct Small {
    const char* name;
    std::optional<Rgb> colour;
    std::size_t x0, y0, x1, y1;
  };
  // The stem is 8 × 40 = 320 pixels of 40,000, or 0.8 %, and the hairline 160 × 1, or 0.4 %. The
  // case with neither shows that the blends of red and white along the edge don't become a label
  // of their own.
  for (const Small& k : {Small{"nothing", std::nullopt, 0, 0, 0, 0}, Small{"a stem", BROWN, 96, 20, 104, 60},
                         Small{"a hairline", test_art::NAVY, 20, 190, 180, 191}}) {
    SCOPED_TRACE(k.name);
    test_art::Canvas art(200, 200);
    art.disc(100, 110, 60, test_art::RED);
    if (k.colour) art.band(k.x0, k.y0, k.x1, k.y1, *k.colour);
    TempDir dir;
    Case c = case_in(dir, 20.0);
    const auto t = load_truth(c, art.image);
    ASSERT_TRUE(t);
    // The paper is dropped and not counted, which leaves the red body and, if drawn, the small
    // part.
    EXPECT_EQ(t->colours().size(), k.colour ? 2u : 1u);
    if (k.colour) {
      // The sample is taken on the part's first row, one pixel in from its left end; the hairline
      // has no other row.
      EXPECT_EQ(t->rgb[t->labels[k.y0 * 200 + k.x0 + 1]], *k.colour);
    }
  }
}

TEST(BenchTruth, TransparentArtworkKeepsTheFileDrop) {
  TempDir dir;
  Case c = case_in(dir, 20.0);
  c.drop = {{9, 9, 9}};
  // Alpha 0 throughout leaves no pixel to take a colour from. The result is still a truth, with an
  // empty palette and all 8 × 6 = 48 pixels unlabelled, so callers can't assume that a truth holds
  // a colour. With no paper found, the case's own drop list stays.
  const auto t = load_truth(c, test_art::Canvas(8, 6, test_art::WHITE, 0).image);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->rgb.empty());
  EXPECT_TRUE(c.palette.empty());
  EXPECT_EQ(c.drop, (std::vector<Rgb>{{9, 9, 9}}));
  EXPECT_EQ(t->labels, std::vector<std::uint8_t>(48, NO_LABEL));
  EXPECT_TRUE(t->colours().empty());
}

}  // namespace
