/*
 * Checks how outlines become placed glyphs: flattening curves to points, picking the font units
 * that count as the cap height, and spacing and kerning the results. The flattening tests drive
 * Flatten directly. The unit tests take a copy of the built-in font, overwrite fields or glyph
 * offsets in its bytes and open it again, so that each fallback for the cap height comes into
 * play. The kerning and spacing tests go through FontCache::layout_text and compare anchor
 * positions.
 */
#include "lettering/outline.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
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

// Copies the bytes out of the cache, so that a test can patch them and they outlive the local
// FontCache.
std::vector<std::uint8_t> builtin() {
  FontCache c;
  const auto b = c.bytes(std::nullopt);
  return {b->begin(), b->end()};
}

// The start point plus eight per curve: 9 points after the quadratic, 17 after the cubic, and 16
// in the ring once the repeated start is gone.
TEST(FlattenOutline, QuadGivesExactlyEightPointsEndingAtItsEnd) {
  Flatten f;
  f.move_to({0, 0});
  f.quad_to({5, 10}, {10, 0});
  ASSERT_EQ(f.current.size(), 9u);
  EXPECT_NEAR(f.current.back().x, 10.0, 1e-12);
  EXPECT_NEAR(f.current.back().y, 0.0, 1e-12);
  // Index 4 is the fourth of eight steps; there only the control point lifts the curve: 2 · 1/2 ·
  // 1/2 · 10 = 5.
  EXPECT_NEAR(f.current[4].y, 5.0, 1e-12);  // t = 1/2
  f.curve_to({10, 5}, {0, 5}, {0, 0});
  EXPECT_EQ(f.current.size(), 17u);
  f.close();
  // The closing point repeats the first and is dropped.
  ASSERT_EQ(f.rings.size(), 1u);
  EXPECT_EQ(f.rings[0].size(), 16u);
  EXPECT_EQ(f.last, (Pt{0, 0}));
}

// The second move_to ends the first contour, which has two points and encloses no area; finish
// ends the last one, whose three points are enough to keep it.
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
  // Placed outlines have y pointing down with the baseline at 0, so the top is the smallest y and
  // the bottom the largest.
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
  // An sfnt file is big-endian: the table count stands at byte 4, and 16-byte records follow the
  // 12-byte header, each with its tag first and its table's offset at byte 8.
  const std::size_t n = static_cast<std::size_t>(f[4] << 8 | f[5]);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t rec = 12 + 16 * i;
    if (std::memcmp(&f[rec], tag, 4) == 0)
      return static_cast<std::size_t>(f[rec + 8]) << 24 | static_cast<std::size_t>(f[rec + 9]) << 16 |
             static_cast<std::size_t>(f[rec + 10]) << 8 | f[rec + 11];
  }
  // Zero can stand for a missing table, since the file's own header occupies offset 0.
  return 0;
}

// Writes the low 16 bits, high byte first; a negative value goes in as two's complement, so -5
// becomes FF FB.
void put16(std::vector<std::uint8_t>& f, std::size_t at, int v) {
  f[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  f[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// OS/2 field offsets: fsSelection, sTypoAscender, sCapHeight; hhea ascender;
// head indexToLocFormat.
constexpr std::size_t kFsSelection = 62, kTypoAscender = 68, kCapHeight = 88, kHheaAscender = 4, kLocFormat = 50;

void put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Empties a glyph of a TrueType font: its outline starts where it ends.
void empty_glyph(std::vector<std::uint8_t>& f, std::uint16_t g) {
  const std::size_t loca = table_offset(f, "loca"), head = table_offset(f, "head");
  // The low byte of the format field decides the width of the entries in loca: 0 means two bytes
  // each, otherwise four.
  if (f[head + kLocFormat + 1] == 0) {
    // A glyph's length is the next entry minus its own, so copying the next entry over this one
    // leaves a length of zero. The last glyph works too, as loca has one entry more than there are
    // glyphs.
    put16(f, loca + 2u * g, f[loca + 2u * g + 2] << 8 | f[loca + 2u * g + 3]);
  } else {
    const std::size_t next = loca + 4u * g + 4;
    put32(f, loca + 4u * g,
          static_cast<std::uint32_t>(f[next]) << 24 | static_cast<std::uint32_t>(f[next + 1]) << 16 |
              static_cast<std::uint32_t>(f[next + 2]) << 8 | f[next + 3]);
  }
}

// Gives the smallest y of the first glyph, or 0 if nothing rises above the baseline; an empty list
// throws.
double top_of(const std::vector<lettering::Placed>& placed) {
  double top = 0;
  for (const auto& r : placed.at(0).rings)
    for (const auto& p : r) top = std::min(top, p.y);
  return top;
}

TEST(OutlineUnits, WithoutCapHeightTheFlatCapitalIsMeasured) {
  auto f = builtin();
  const std::size_t os2 = table_offset(f, "OS/2");
  ASSERT_TRUE(os2);
  // A recorded cap height of 0 counts as none, so units_per_cap has to take the measured one.
  put16(f, os2 + kCapHeight, 0);
  const auto face = lettering::OutlineFace::open(f);
  EXPECT_EQ(face->measured_cap(), 693);
  EXPECT_EQ(face->units_per_cap(), 693);
  // Without H the next flat capital serves: I stands as tall.
  auto no_h = f;
  // The glyph number found in the other copy holds here as well, since only outline data differs,
  // not the character map.
  empty_glyph(no_h, *face->glyph(U'H'));
  EXPECT_EQ(lettering::OutlineFace::open(no_h)->units_per_cap(), 693);
  EXPECT_NEAR(top_of(*lettering::place_outline(no_h, text("I"))), -10.0, 1e-9);
}

TEST(OutlineUnits, WithoutCapHeightOrFlatCapitalsTheAscenderThenOneUnit) {
  auto f = builtin();
  const std::size_t os2 = table_offset(f, "OS/2"), hhea = table_offset(f, "hhea");
  ASSERT_TRUE(os2 && hhea);
  put16(f, os2 + kCapHeight, 0);
  // Clearing the selection flags turns off the preference for typographic metrics, so the hhea
  // ascender of 900 is the one used.
  put16(f, os2 + kFsSelection, 0);
  put16(f, hhea + kHheaAscender, 900);
  {
    // From the highest glyph down, so that emptying one never moves another.
    const auto face = lettering::OutlineFace::open(f);
    std::vector<std::uint16_t> flat;
    for (const char32_t ch : {U'H', U'I', U'E', U'F', U'T', U'L', U'\u041D', U'\u0397'})
      if (const auto g = face->glyph(ch)) flat.push_back(*g);
    // Take neighbours 5 and 6: emptying 5 first copies the old start of 6, and moving 6 afterwards
    // would give 5 an outline again. A glyph listed twice is merely emptied twice.
    std::ranges::sort(flat, std::greater<>());
    for (const auto g : flat) empty_glyph(f, g);
  }
  EXPECT_FALSE(lettering::OutlineFace::open(f)->measured_cap());
  EXPECT_EQ(lettering::OutlineFace::open(f)->units_per_cap(), 900);
  put16(f, os2 + kFsSelection, 1 << 7);  // typographic metrics win
  put16(f, os2 + kTypoAscender, 800);
  EXPECT_EQ(lettering::OutlineFace::open(f)->units_per_cap(), 800);
  put16(f, os2 + kTypoAscender, -5);
  // Units below one scale by one unit: 10 mm per unit.
  Flatten o;
  const auto face = lettering::OutlineFace::open(f);
  // O still has its outline, as it is not among the emptied capitals. These raw points have y
  // pointing up, hence the maximum here against the minimum in top_of.
  face->outline(*face->glyph(U'O'), o);
  double o_top = 0;
  for (const auto& r : o.rings)
    for (const auto& p : r) o_top = std::max(o_top, p.y);
  const auto one = lettering::place_outline(f, text("O", 10.0));
  ASSERT_TRUE(one && !one->empty());
  EXPECT_NEAR(top_of(*one), -10.0 * o_top, 1e-6);
}

// NAN for a character that was not placed makes every comparison below fail instead of passing by
// chance.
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
  // The line break ends the pair, so V stands where it would stand alone.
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
  // Both anchors sit mid-advance in equal letters, so their distance is one full I, the space, and
  // the letter spacing added after each of the two.
  EXPECT_NEAR(g[1].at.x - g[0].at.x, i_adv + 1.0 + space + 1.0, 1e-9);
  EXPECT_EQ(g[1].index, 2u);
  l.text = "I\U0010FFFDI";
  g = c.layout_text(l);
  // The unmapped character adds half the height, 5 mm, and no letter spacing of its own.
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
  // This font records no capital height (OS/2 version 1): its capitals stand
  // as tall as the height all the same, measured on H (1493 units, not its
  // ascender of 1901).
  EXPECT_NEAR(top, -10.0, 0.01);
  // An unreadable font file would quietly give the built-in letters, so the result must differ
  // from theirs.
  EXPECT_NE(g, c.layout_text(text("Ag")));
  auto h = text("H");
  h.font = kDejaVu;
  EXPECT_NEAR(top_of(*lettering::place_outline(*c.bytes(kDejaVu), h)), -10.0, 1e-9);
  const auto bytes = c.bytes(kDejaVu);
  EXPECT_EQ(lettering::OutlineFace::open(*bytes)->units_per_cap(), 1493);
}

}  // namespace
