#include "lettering/kerning.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "lettering/lettering.hpp"
#include "lettering/outline.hpp"
#include "lettering/outline_face.hpp"
#include "support/rng.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lettering::kerning::gpos_pair;
using lettering::kerning::kern_pair;
using lettering::kerning::pair_adjustment;

void u16(Bytes& b, int v) {
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
void u32(Bytes& b, std::uint32_t v) {
  u16(b, static_cast<int>(v >> 16));
  u16(b, static_cast<int>(v & 0xFFFF));
}

// A format-1 pair subtable: left glyph 1 with one pair (right glyph 2, x advance v).
Bytes pair_format1(int value) {
  Bytes b;
  u16(b, 1);       // format
  u16(b, 14);      // coverage offset
  u16(b, 0x0004);  // value format 1: x advance
  u16(b, 0);       // value format 2
  u16(b, 1);       // pair set count
  u16(b, 20);      // pair set offset
  u16(b, 0);       // padding to 14
  u16(b, 1), u16(b, 1), u16(b, 1);  // coverage: format 1, one glyph: 1
  u16(b, 1), u16(b, 2), u16(b, value);  // pair set: one pair (2, value)
  return b;
}

// A format-2 pair subtable: class 1 = glyph 1 (left), class 1 = glyph 2 (right).
Bytes pair_format2(int value) {
  Bytes b;
  u16(b, 2);
  u16(b, 32);      // coverage
  u16(b, 0x0005);  // x placement + x advance
  u16(b, 0);
  u16(b, 38);      // class def 1
  u16(b, 46);      // class def 2
  u16(b, 2);       // class 1 count
  u16(b, 2);       // class 2 count
  // Class records [c1][c2], each x placement then x advance.
  for (int c1 = 0; c1 < 2; ++c1)
    for (int c2 = 0; c2 < 2; ++c2) u16(b, 99), u16(b, c1 == 1 && c2 == 1 ? value : 0);
  u16(b, 1), u16(b, 1), u16(b, 1);          // coverage: glyph 1
  u16(b, 1), u16(b, 1), u16(b, 1), u16(b, 1);  // class def format 1: glyph 1 -> 1
  u16(b, 1), u16(b, 2), u16(b, 1), u16(b, 1);  // glyph 2 -> 1
  return b;
}

// A lookup of the given type holding the subtables.
Bytes lookup(int type, const std::vector<Bytes>& subs) {
  Bytes b;
  u16(b, type);
  u16(b, 0);
  u16(b, static_cast<int>(subs.size()));
  std::size_t at = 6 + 2 * subs.size();
  for (const auto& s : subs) {
    u16(b, static_cast<int>(at));
    at += s.size();
  }
  for (const auto& s : subs) b.insert(b.end(), s.begin(), s.end());
  return b;
}

Bytes extension(int type, const Bytes& sub) {
  Bytes b;
  u16(b, 1);
  u16(b, type);
  u32(b, 8);
  b.insert(b.end(), sub.begin(), sub.end());
  return b;
}

Bytes gpos(const std::vector<Bytes>& lookups) {
  Bytes b;
  u32(b, 0x00010000);
  u16(b, 0), u16(b, 0);
  u16(b, 10);  // lookup list
  u16(b, static_cast<int>(lookups.size()));
  std::size_t at = 2 + 2 * lookups.size();
  for (const auto& l : lookups) {
    u16(b, static_cast<int>(at));
    at += l.size();
  }
  for (const auto& l : lookups) b.insert(b.end(), l.begin(), l.end());
  return b;
}

// An OpenType kern table of format-0 subtables, each with one pair (1, 2).
Bytes kern(const std::vector<std::pair<int, int>>& subs) {  // (coverage, value)
  Bytes b;
  u16(b, 0);
  u16(b, static_cast<int>(subs.size()));
  for (const auto& [coverage, value] : subs) {
    u16(b, 0);
    u16(b, 6 + 8 + 6);
    u16(b, coverage);
    u16(b, 1), u16(b, 6), u16(b, 0), u16(b, 0);
    u16(b, 1), u16(b, 2), u16(b, value);
  }
  return b;
}

constexpr int kHorizontal = 0x0001;
constexpr int kVertical = 0x0000;

TEST(GposPairs, FormatsOneAndTwoAndExtensions) {
  EXPECT_EQ(gpos_pair(gpos({lookup(2, {pair_format1(-70)})}), 1, 2), -70);
  EXPECT_EQ(gpos_pair(gpos({lookup(2, {pair_format2(-40)})}), 1, 2), -40);
  EXPECT_EQ(gpos_pair(gpos({lookup(9, {extension(2, pair_format1(-30))})}), 1, 2), -30);
  // Other pairs and other lookup types give nothing.
  EXPECT_EQ(gpos_pair(gpos({lookup(2, {pair_format1(-70)})}), 2, 1), std::nullopt);
  EXPECT_EQ(gpos_pair(gpos({lookup(1, {pair_format1(-70)})}), 1, 2), std::nullopt);
  EXPECT_EQ(gpos_pair(gpos({lookup(9, {extension(1, pair_format1(-30))})}), 1, 2), std::nullopt);
}

TEST(GposPairs, ZeroDoesNotHideALaterValue) {
  EXPECT_EQ(gpos_pair(gpos({lookup(2, {pair_format1(0)}), lookup(2, {pair_format2(-25)})}), 1, 2), -25);
  EXPECT_EQ(gpos_pair(gpos({lookup(2, {pair_format1(0), pair_format1(-5)})}), 1, 2), -5);
}

TEST(KernPairs, FirstSubtableWithTheValueWinsEvenZero) {
  EXPECT_EQ(kern_pair(kern({{kHorizontal, 0}, {kHorizontal, 30}}), 1, 2), 0);
  EXPECT_EQ(kern_pair(kern({{kVertical, -9}, {kHorizontal, 30}}), 1, 2), 30);
  EXPECT_EQ(kern_pair(kern({{kHorizontal, 30}}), 2, 1), std::nullopt);
}

TEST(PairAdjustment, GposFirstThenTheKernTable) {
  const Bytes k = kern({{kHorizontal, 30}});
  EXPECT_EQ(pair_adjustment(gpos({lookup(2, {pair_format1(-70)})}), k, 1, 2), -70);
  EXPECT_EQ(pair_adjustment(gpos({lookup(2, {pair_format1(0)})}), k, 1, 2), 30);
  EXPECT_EQ(pair_adjustment({}, k, 1, 2), 30);
  EXPECT_EQ(pair_adjustment({}, {}, 1, 2), 0);
}

// One OpenType kern subtable with the given coverage word and body.
Bytes kern_one(int coverage, const Bytes& body) {
  Bytes b;
  u16(b, 0), u16(b, 1);
  u16(b, 0), u16(b, static_cast<int>(6 + body.size())), u16(b, coverage);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TEST(KernPairs, ClassFormatsTwoAndThree) {
  // Format 2: the left class value (a row offset) plus the right one (a column
  // offset) is the value's offset from the subtable's start.
  Bytes two;
  u16(two, 4), u16(two, 14), u16(two, 20), u16(two, 26);  // row width, left, right, array
  u16(two, 1), u16(two, 1), u16(two, 28);                // left: glyph 1 -> 28
  u16(two, 2), u16(two, 1), u16(two, 2);                 // right: glyph 2 -> 2
  u16(two, 0), u16(two, 0), u16(two, -44), u16(two, 0);  // array at 26: offset 30 holds -44
  EXPECT_EQ(kern_pair(kern_one(0x0201, two), 1, 2), -44);
  EXPECT_EQ(kern_pair(kern_one(0x0201, two), 2, 2), std::nullopt);
  // Format 3: classes index a table of kern value indices.
  Bytes three;
  u16(three, 3);
  three.push_back(2), three.push_back(2), three.push_back(2), three.push_back(0);
  u16(three, 0), u16(three, -60);                      // kern values
  three.insert(three.end(), {0, 1, 0, 0, 0, 1});       // left classes, right classes
  three.insert(three.end(), {0, 0, 0, 1});             // kern index [left][right]
  EXPECT_EQ(kern_pair(kern_one(0x0301, three), 1, 2), -60);
  EXPECT_EQ(kern_pair(kern_one(0x0301, three), 2, 1), 0);
  EXPECT_EQ(kern_pair(kern_one(0x0301, three), 1, 7), std::nullopt);
  // A state machine kerns nothing.
  EXPECT_EQ(kern_pair(kern_one(0x0101, three), 1, 2), std::nullopt);
}

std::vector<std::uint8_t> font_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Glyph ids that the pair lookups are asked about.
constexpr std::uint16_t kProbeGlyphs = 120;

void probe_all_pairs(const Bytes& g, const Bytes& k) {
  for (std::uint16_t a = 0; a < kProbeGlyphs; a += 3)
    for (std::uint16_t b = 0; b < kProbeGlyphs; b += 5) (void)pair_adjustment(g, k, a, b);
}

Bytes mutated(Bytes b, test_support::Rng& rng) {
  if (b.empty()) return b;
  if (rng.below(3) == 0) {
    b.resize(rng.below(b.size()));
  } else {
    for (std::size_t n = 1 + rng.below(8); n > 0; --n) b[rng.below(b.size())] ^= static_cast<std::uint8_t>(1u << rng.below(8));
  }
  // A fresh buffer of exactly the kept size: the sanitizer sees any read past its end.
  return Bytes(b.begin(), b.end());
}

constexpr std::uint32_t kGpos = 0x47504F53, kKern = 0x6B65726E;
constexpr int kTableRounds = 300;
constexpr int kFontRounds = 40;

TEST(KerningFuzz, DamagedTablesReadNoFurtherThanTheirBytes) {
  std::vector<std::vector<std::uint8_t>> fonts;
  {
    lettering::FontCache c;
    const auto b = c.bytes(std::nullopt);
    fonts.emplace_back(b->begin(), b->end());
  }
  if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    fonts.push_back(font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  test_support::Rng rng{0x5EED1E77E2};
  for (const auto& f : fonts) {
    const auto face = lettering::OutlineFace::open(f);
    ASSERT_TRUE(face);
    const Bytes g = face->table(kGpos), k = face->table(kKern);
    probe_all_pairs(g, k);
    for (int i = 0; i < kTableRounds; ++i) {
      probe_all_pairs(mutated(g, rng), mutated(k, rng));
    }
  }
}

TEST(KerningFuzz, DamagedFontFilesLayOutOrGiveNothing) {
  lettering::FontCache c;
  const auto b = c.bytes(std::nullopt);
  const Bytes font(b->begin(), b->end());
  design::Lettering l;
  l.text = "AVATAR Wa To\nfi";
  test_support::Rng rng{0xF0A7};
  for (int i = 0; i < kFontRounds; ++i) {
    const Bytes damaged = mutated(font, rng);
    (void)lettering::place_outline(damaged, l);
  }
}

// A GPOS whose lookups all point at one lookup whose subtables all point at
// one pair subtable that covers glyph 1 but pairs it only with glyph 2: a pair
// (1, x) would visit lookups × subtables subtables.
Bytes amplifying_gpos(std::size_t lookups, std::size_t subtables) {
  const Bytes sub = pair_format1(-50);
  Bytes lk;
  u16(lk, 2), u16(lk, 0), u16(lk, static_cast<int>(subtables));
  for (std::size_t i = 0; i < subtables; ++i) u16(lk, static_cast<int>(6 + 2 * subtables));
  lk.insert(lk.end(), sub.begin(), sub.end());
  Bytes b;
  u32(b, 0x00010000);
  u16(b, 0), u16(b, 0);
  u16(b, 10);
  u16(b, static_cast<int>(lookups));
  for (std::size_t i = 0; i < lookups; ++i) u16(b, static_cast<int>(2 + 2 * lookups));
  b.insert(b.end(), lk.begin(), lk.end());
  return b;
}

TEST(PairKerning, AHostileTableStopsAtTheFaceBudget) {
  const Bytes g = amplifying_gpos(30000, 30000);
  lettering::kerning::PairKerning k(g, {});
  EXPECT_EQ(k.adjustment(1, 2), -50);  // found in the first subtable
  EXPECT_FALSE(k.exhausted());
  EXPECT_EQ(k.adjustment(1, 3), 0);    // would take 900 million subtable visits
  EXPECT_TRUE(k.exhausted());
  EXPECT_EQ(k.adjustment(1, 2), 0) << "past the budget the face has no kerning";
}

TEST(PairKerning, EachPairIsLookedUpOnce) {
  const Bytes g = gpos({lookup(2, {pair_format1(0), pair_format1(-70)})});
  lettering::kerning::Budget probe;
  ASSERT_EQ(pair_adjustment(g, {}, 1, 2, probe), -70);
  const std::size_t one_lookup = lettering::kerning::FACE_BUDGET - probe.left;
  lettering::kerning::PairKerning k(g, {}, one_lookup + 1);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(k.adjustment(1, 2), -70);
  EXPECT_FALSE(k.exhausted());
}

// DejaVu with its GPOS overwritten in place by an amplifying one, written to a
// temporary file (empty when DejaVu Sans is not installed).
std::string hostile_dejavu() {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(path)) return {};
  Bytes font = font_file(path);
  auto be16 = [&](std::size_t at) { return static_cast<std::size_t>(font[at] << 8 | font[at + 1]); };
  auto be32 = [&](std::size_t at) { return be16(at) << 16 | be16(at + 2); };
  std::size_t gpos_at = 0, gpos_len = 0;
  for (std::size_t t = 0; t < be16(4); ++t) {
    const std::size_t rec = 12 + 16 * t;
    if (be32(rec) == kGpos) gpos_at = be32(rec + 8), gpos_len = be32(rec + 12);
  }
  EXPECT_GT(gpos_len, 0u);
  const std::size_t n = std::min<std::size_t>(15000, (gpos_len - 64) / 4);
  const Bytes hostile = amplifying_gpos(n, n);
  EXPECT_LE(hostile.size(), gpos_len);
  std::copy(hostile.begin(), hostile.end(), font.begin() + static_cast<std::ptrdiff_t>(gpos_at));

  const std::string file = (std::filesystem::temp_directory_path() /
                            ("velmora-hostile-gpos-" + std::to_string(::getpid()) + ".ttf")).string();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(font.data()),
                                               static_cast<std::streamsize>(font.size()));
  return file;
}

// The lettering is set without kerning, and the font cache says so once.
TEST(PairKerning, AFontWithAHostileGposIsSetWithoutKerning) {
  const std::string file = hostile_dejavu();
  if (file.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  lettering::FontCache cache;
  design::Lettering l;
  l.text = "AVATAR";
  l.font = file;
  l.kerning = true;
  const auto kerned = cache.layout_text(l);
  const auto again = cache.layout_text(l);
  l.kerning = false;
  const auto plain = cache.layout_text(l);
  std::filesystem::remove(file);
  ASSERT_EQ(kerned.size(), 6u);
  EXPECT_EQ(kerned, plain);
  EXPECT_EQ(again, plain);
  const auto notes = lettering::kerning::take_dropped_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(lettering::kerning::take_dropped_notes().empty());
  EXPECT_EQ(notes[0], "the kerning data of " + file + " needs too much work to read, so its lettering is set without kerning");
}

// The budget belongs to the face, not to one text: many lettering objects in
// the hostile font spend it once between them.
TEST(PairKerning, ManyTextsInAHostileFontShareOneFaceBudget) {
  const std::string file = hostile_dejavu();
  if (file.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  lettering::FontCache cache;
  design::Lettering l;
  l.font = file;
  l.kerning = true;
  constexpr int kTexts = 20;  // each would spend a whole budget of its own
  for (int i = 0; i < kTexts; ++i) {
    l.text = "AV" + std::to_string(i);
    EXPECT_FALSE(cache.layout_text(l).empty());
  }
  std::filesystem::remove(file);
  ASSERT_EQ(cache.kerning.size(), 1u);
  EXPECT_TRUE(cache.kerning.begin()->second->pairs.exhausted());
  EXPECT_EQ(lettering::kerning::take_dropped_notes().size(), 1u);
}

}  // namespace
