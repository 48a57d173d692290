#include "lettering/outline.hpp"

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "lettering/font_dir.hpp"
#include "lettering/outline_face.hpp"

namespace {

using geom::Pt;
using lettering::Flatten;
using lettering::FontCache;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

design::Lettering text(std::string t, double height = 10.0) {
  design::Lettering l;
  l.text = std::move(t);
  l.height = height;
  return l;
}

std::vector<std::uint8_t> builtin() {
  FontCache c;
  const auto b = c.bytes(std::nullopt);
  return {b->begin(), b->end()};
}

TEST(FlattenOutline, QuadGivesExactlyEightPointsEndingAtItsEnd) {
  Flatten f;
  f.move_to({0, 0});
  f.quad_to({5, 10}, {10, 0});
  ASSERT_EQ(f.current.size(), 9u);
  EXPECT_NEAR(f.current.back().x, 10.0, 1e-12);
  EXPECT_NEAR(f.current.back().y, 0.0, 1e-12);
  EXPECT_NEAR(f.current[4].y, 5.0, 1e-12);  // t = 1/2
  f.curve_to({10, 5}, {0, 5}, {0, 0});
  EXPECT_EQ(f.current.size(), 17u);
  f.close();
  // The closing point repeats the first and is dropped.
  ASSERT_EQ(f.rings.size(), 1u);
  EXPECT_EQ(f.rings[0].size(), 16u);
  EXPECT_EQ(f.last, (Pt{0, 0}));
}

TEST(FlattenOutline, ShortContoursAreDropped) {
  Flatten f;
  f.move_to({0, 0});
  f.line_to({1, 0});
  f.move_to({5, 5});
  f.line_to({6, 5});
  f.line_to({6, 6});
  f.finish();
  ASSERT_EQ(f.rings.size(), 1u);
  EXPECT_EQ(f.rings[0].front(), (Pt{5, 5}));
}

TEST(OutlineUnits, BuiltInCapHeightScalesCapitalsToTheHeight) {
  const auto bytes = builtin();
  const auto face = lettering::OutlineFace::open(bytes);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->units_per_cap(), 693);
  const auto placed = lettering::place_outline(bytes, text("H"));
  ASSERT_TRUE(placed);
  ASSERT_EQ(placed->size(), 1u);
  double top = 0, bottom = -1e9;
  for (const auto& r : (*placed)[0].rings)
    for (const auto& p : r) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  EXPECT_NEAR(top, -10.0, 1e-9);
  EXPECT_NEAR(bottom, 0.0, 1e-9);
  // The anchor sits in the middle of the advance.
  const double a = face->advance(*face->glyph(U'H')) * 10.0 / 693;
  EXPECT_NEAR((*placed)[0].at.x, a / 2, 1e-9);
}

// The offset of a table in an sfnt file's directory.
std::size_t table_offset(const std::vector<std::uint8_t>& f, const char* tag) {
  const std::size_t n = static_cast<std::size_t>(f[4] << 8 | f[5]);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t rec = 12 + 16 * i;
    if (std::memcmp(&f[rec], tag, 4) == 0)
      return static_cast<std::size_t>(f[rec + 8]) << 24 | static_cast<std::size_t>(f[rec + 9]) << 16 |
             static_cast<std::size_t>(f[rec + 10]) << 8 | f[rec + 11];
  }
  return 0;
}

void put16(std::vector<std::uint8_t>& f, std::size_t at, int v) {
  f[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  f[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// OS/2 field offsets: fsSelection, sTypoAscender, sCapHeight; hhea ascender.
constexpr std::size_t kFsSelection = 62, kTypoAscender = 68, kCapHeight = 88, kHheaAscender = 4;

TEST(OutlineUnits, WithoutCapHeightTheAscenderThenOneUnit) {
  auto f = builtin();
  const std::size_t os2 = table_offset(f, "OS/2"), hhea = table_offset(f, "hhea");
  ASSERT_TRUE(os2 && hhea);
  put16(f, os2 + kCapHeight, 0);
  put16(f, os2 + kFsSelection, 0);
  put16(f, hhea + kHheaAscender, 900);
  EXPECT_EQ(lettering::OutlineFace::open(f)->units_per_cap(), 900);
  put16(f, os2 + kFsSelection, 1 << 7);  // typographic metrics win
  put16(f, os2 + kTypoAscender, 800);
  EXPECT_EQ(lettering::OutlineFace::open(f)->units_per_cap(), 800);
  put16(f, os2 + kTypoAscender, -5);
  const auto one = lettering::place_outline(f, text("H", 10.0));
  ASSERT_TRUE(one && !one->empty());
  // Units below one scale by one unit: 10 mm per unit makes H 6930 mm tall.
  double top = 0;
  for (const auto& p : (*one)[0].rings[0]) top = std::min(top, p.y);
  EXPECT_NEAR(top, -6930.0, 1e-6);
}

double x_of(const std::vector<lettering::Glyph>& g, char32_t ch) {
  for (const auto& x : g)
    if (x.ch == ch) return x.at.x;
  return NAN;
}

TEST(OutlineKerning, AVMovesByThePairValueOnlyWhenAskedAndOnOneLine) {
  FontCache c;
  auto l = text("AV");
  l.kerning = false;
  const double plain = x_of(c.layout_text(l), U'V');
  l.kerning = true;
  const double kerned = x_of(c.layout_text(l), U'V');
  EXPECT_LT(kerned, plain - 0.1);
  // A missing character keeps the pair: it only adds half the height.
  l.text = "A\U0010FFFDV";
  EXPECT_NEAR(x_of(c.layout_text(l), U'V'), kerned + 5.0, 1e-9);
  l.text = "A\nV";
  const auto g = c.layout_text(l);
  auto solo = text("V");
  EXPECT_NEAR(x_of(g, U'V'), x_of(c.layout_text(solo), U'V'), 1e-9);
}

TEST(OutlineSpacing, SpaceAdvancesWithSpacingUnmappedWithout) {
  FontCache c;
  const auto bytes = builtin();
  const auto face = lettering::OutlineFace::open(bytes);
  const double space = face->advance(*face->glyph(U' ')) * 10.0 / 693;
  auto l = text("I I");
  l.kerning = false;
  l.letter_spacing = 1.0;
  auto g = c.layout_text(l);
  ASSERT_EQ(g.size(), 2u);
  const double i_adv = face->advance(*face->glyph(U'I')) * 10.0 / 693;
  EXPECT_NEAR(g[1].at.x - g[0].at.x, i_adv + 1.0 + space + 1.0, 1e-9);
  EXPECT_EQ(g[1].index, 2u);
  l.text = "I\U0010FFFDI";
  g = c.layout_text(l);
  EXPECT_NEAR(g[1].at.x - g[0].at.x, i_adv + 1.0 + 5.0, 1e-9);
}

TEST(OutlineFonts, SystemTrueTypeFile) {
  if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "no DejaVu fonts";
  FontCache c;
  auto l = text("Ag");
  l.font = kDejaVu;
  const auto g = c.layout_text(l);
  ASSERT_EQ(g.size(), 2u);
  double top = 0;
  for (const auto& r : g[0].rings)
    for (const auto& p : r) top = std::min(top, p.y);
  // This font records no capital height: its ascender (1901 units) sets the
  // scale, and its capitals (1493 units) stand lower than the height.
  EXPECT_NEAR(top, -10.0 * 1493 / 1901, 0.01);
  EXPECT_NE(g, c.layout_text(text("Ag")));
}

}  // namespace
