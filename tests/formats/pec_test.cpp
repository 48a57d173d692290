/*
 * Checks the bytes that the PES and PEC writers produce, and the plans the readers make of such
 * bytes, against values worked out by hand. Writer tests turn a plan into a PEC block with
 * block_of and compare fixed offsets: the label at 0, the colour count at 48, the data length at
 * 514, stitch records from 528 and the icons after them. Reader tests assemble files byte by byte,
 * and the round trips join both directions. A PEC file has its block at byte 8, so its offsets are
 * shifted by 8; a PES file has it where the 32-bit word at byte 8 points.
 */
#include "formats/pec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "formats/charts.hpp"
#include "formats/pes.hpp"
#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Bytes;
using formats::Format;

namespace {

// The label is part of the block's bytes. The default "x" therefore has to match the label given
// to formats::write wherever a whole file is compared with block_of(p).
Bytes block_of(const stitch::Pattern& p, std::string_view label = "x") {
  auto b = formats::pec::pec_block(p, label);
  EXPECT_TRUE(b) << b.error();
  return b ? *b : Bytes{};
}

// The three bytes at 514 are a little-endian length counted from byte 512, not from the first
// record. An empty plan has 17: the 16 bytes from 512 to 527 plus the end marker, which puts its
// icons at 529.
std::size_t data_end(const Bytes& block) {
  return 512 + (block[514] | block[515] << 8 | block[516] << 16);
}

// The closing 0xFF lies inside the counted length, so expected record lists have to end with it.
Bytes stitch_data(const Bytes& block) {
  return Bytes(block.begin() + 528, block.begin() + static_cast<std::ptrdiff_t>(data_end(block)));
}

// Six bytes make a row of 48 columns, with bit 0 the leftmost of its eight. Column 43 of row 36 is
// bit 3 of byte 36 * 6 + 5 = 221, and 38 rows take 228 bytes.
bool pixel(const std::uint8_t* icon, int col, int row) { return (icon[row * 6 + col / 8] >> (col % 8)) & 1; }

// Words come back unsigned, so negative coordinates are compared in two's complement: -10 reads as
// 0xFFF6. The unsigned 32-bit result also lets u32 shift the upper half by 16 without reaching a
// sign bit.
std::uint32_t u16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// Every position of `sub` occurs in `all`, in order.
bool in_order(const std::vector<std::pair<std::int32_t, std::int32_t>>& sub,
              const std::vector<std::pair<std::int32_t, std::int32_t>>& all) {
  // The search resumes one past the last match, so a repeated position needs as many occurrences
  // in `all`: A, A is not found in A, B. Taking the earliest match loses nothing, as it leaves the
  // longest remainder for the positions that follow.
  auto it = all.begin();
  for (const auto& p : sub) {
    it = std::find(it, all.end(), p);
    if (it == all.end()) return false;
    ++it;
  }
  return true;
}

}  // namespace

TEST(PecColours, BytesFollowTheChartWithTakenEntriesAndTies) {
  const stitch::Rgb red{237, 23, 31}, red2{240, 30, 30}, black{0, 0, 0};
  const stitch::Pattern p =
      plan_of({{0, 0, Cmd::End}}, {{red, "a"}, {red, "b"}, {red2, "c"}, {black, "d"}, {black, "e"}, {{1, 1, 1}, "f"}});
  const Bytes b = block_of(p);
  EXPECT_EQ(b[48], 5);  // six entries
  // Entries are counted from 0 but written as entry + 1, so taking entry 5 stands for the byte 6
  // that the first red got. The second red must then go to the nearest entry still free.
  bool taken[65] = {};
  taken[5] = true;
  const auto second_red = static_cast<std::uint8_t>(formats::charts::nearest(formats::charts::PEC, red2, taken) + 1);
  EXPECT_NE(second_red, 6);
  // The repeated red shares its byte; black takes entry 0 over 20; a near-black then takes 20.
  const std::vector<std::uint8_t> want = {6, 6, second_red, 1, 1, 21};
  EXPECT_EQ(Bytes(b.begin() + 49, b.begin() + 55), want);
  // Six colours fill bytes 49 to 54, and the rest of the 512-byte header must stay padded with
  // spaces.
  EXPECT_TRUE(std::all_of(b.begin() + 55, b.begin() + 512, [](std::uint8_t c) { return c == ' '; }));
}

TEST(PecColours, AllEntriesTakenFallsBackToTheNearest) {
  stitch::Pattern p = plan_of({{0, 0, Cmd::End}});
  // 66 different colours are one more than the 65 chart entries, so none is free when the last red
  // arrives. The steps of 3 end at 195, which still fits in a byte.
  for (int i = 0; i < 66; ++i) p.colors.push_back({{static_cast<std::uint8_t>(i * 3), 0, 0}, "c"});
  p.colors.push_back({{237, 23, 31}, "red"});
  const Bytes b = block_of(p);
  // The red is colour 66 counting from 0. With nothing free it shares entry 5, written as 6,
  // although another colour may hold it already.
  EXPECT_EQ(b[49 + 66], 6);
}

TEST(PecStitches, FirstRecords) {
  struct Case {
    const char* what;
    // Plan positions are absolute while records hold moves from the previous position, so an End
    // that repeats the last position adds no move.
    stitch::Pattern plan;
    std::vector<std::uint8_t> data;
  };
  // An axis from -63 to 62 takes one byte of 7-bit two's complement: -63 is 0x41. Anything else
  // takes two bytes, 0x80 plus flags plus the top four of 12 bits, then the low eight: a jump of
  // -200 is 0xF38, hence 0x9F 0x38. Flag 0x10 marks a jump and 0x20 a cut. The pair 0x00 0x00 is
  // an anchor, written before a stitch that starts the data or follows a jump or cut if both axes
  // move, and before a colour change in that same state.
  const Case cases[] = {
      {"a long x with a zero y writes no leading zeros", plan_of({{63, 0, Cmd::Stitch}, {63, 0, Cmd::End}}),
       {0x80, 0x3F, 0x00, 0xFF}},
      {"short forms from -63 to 62", plan_of({{-63, 62, Cmd::Stitch}, {-63, 62, Cmd::End}}),
       {0x00, 0x00, 0x41, 0x3E, 0xFF}},
      {"first jump is plain, later ones cut",
       plan_of({{-200, 100, Cmd::Jump}, {-200, 100, Cmd::Trim}, {-400, 200, Cmd::Jump}, {-400, 200, Cmd::End}}),
       {0x9F, 0x38, 0x90, 0x64, 0xAF, 0x38, 0xA0, 0x64, 0xFF}},
      {"a leading trim makes the first jump cut",
       plan_of({{0, 0, Cmd::Trim}, {-200, 100, Cmd::Jump}, {-200, 100, Cmd::End}}),
       {0xAF, 0x38, 0xA0, 0x64, 0xFF}},
      {"stitch after a jump restarts", plan_of({{0, 0, Cmd::Jump}, {5, -5, Cmd::Stitch}, {5, 0, Cmd::Stitch}}),
       {0x90, 0x00, 0x90, 0x00, 0x00, 0x00, 0x05, 0x7B, 0x00, 0x05, 0xFF}},
      {"colour changes alternate 2 and 1",
       plan_of({{1, 1, Cmd::Stitch}, {1, 1, Cmd::ColorChange}, {1, 1, Cmd::ColorChange}, {1, 1, Cmd::ColorChange},
                {1, 1, Cmd::End}}),
       {0x00, 0x00, 0x01, 0x01, 0xFE, 0xB0, 0x02, 0xFE, 0xB0, 0x01, 0xFE, 0xB0, 0x02, 0xFF}},
      {"a stop writes as a colour change", plan_of({{0, 0, Cmd::Stop}, {0, 0, Cmd::End}}),
       {0x00, 0x00, 0xFE, 0xB0, 0x02, 0xFF}},
      {"a colour change away from the needle jumps there first",
       plan_of({{0, 0, Cmd::Stitch}, {10, 0, Cmd::ColorChange}, {10, 0, Cmd::End}}),
       {0x00, 0x00, 0x90, 0x0A, 0x90, 0x00, 0x00, 0x00, 0xFE, 0xB0, 0x02, 0xFF}},
      {"long moves split into records of the same kind",
       plan_of({{3000, 0, Cmd::Jump}, {3000, -4100, Cmd::Stitch}, {3000, -4100, Cmd::End}}),
       {0x95, 0xDC, 0x90, 0x00, 0x95, 0xDC, 0x90, 0x00,   // two jumps of 1500
        0x00, 0x8A, 0xA9, 0x00, 0x8A, 0xA9,               // stitches of -1367, -1367
        0x00, 0x8A, 0xAA, 0xFF}},                          // and -1366
      {"nothing after the end", plan_of({{0, 0, Cmd::End}, {9, 9, Cmd::Stitch}}), {0xFF}},
      {"jumps between stitches stay plain",
       plan_of({{1, 1, Cmd::Stitch}, {101, 1, Cmd::Jump}, {201, 1, Cmd::Jump}, {202, 1, Cmd::Stitch},
                {202, 1, Cmd::End}}),
       {0x00, 0x00, 0x01, 0x01, 0x90, 0x64, 0x90, 0x00, 0x90, 0x64, 0x90, 0x00, 0x01, 0x00, 0xFF}},
      {"a trim cuts on the first of the jumps after it only",
       plan_of({{1, 1, Cmd::Stitch}, {1, 1, Cmd::Trim}, {2601, 1, Cmd::Jump}, {2701, 1, Cmd::Jump},
                {2702, 1, Cmd::Stitch}, {2702, 1, Cmd::End}}),
       {0x00, 0x00, 0x01, 0x01, 0xA5, 0x14, 0xA0, 0x00, 0x95, 0x14, 0x90, 0x00, 0x90, 0x64, 0x90, 0x00, 0x01, 0x00,
        0xFF}},
      {"a trim before a colour change cuts on the jump after it",
       plan_of({{1, 1, Cmd::Stitch}, {1, 1, Cmd::Trim}, {1, 1, Cmd::ColorChange}, {101, 1, Cmd::Jump},
                {102, 1, Cmd::Stitch}, {102, 1, Cmd::End}}),
       {0x00, 0x00, 0x01, 0x01, 0xFE, 0xB0, 0x02, 0xA0, 0x64, 0xA0, 0x00, 0x01, 0x00, 0xFF}},
      {"a trim with no jump after it cuts where the needle stands",
       plan_of({{1, 1, Cmd::Stitch}, {1, 1, Cmd::Trim}, {2, 2, Cmd::Stitch}, {2, 2, Cmd::Trim}, {2, 2, Cmd::End}}),
       {0x00, 0x00, 0x01, 0x01, 0xA0, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x01, 0x01, 0xA0, 0x00, 0xA0, 0x00, 0xFF}},
  };
  // The whole record list is compared, end marker included, so an extra anchor or a missing split
  // fails as surely as a wrong value.
  for (const Case& c : cases) EXPECT_EQ(stitch_data(block_of(c.plan)), c.data) << c.what;
}

TEST(PecBlock, EmptyPlanHeaderThumbnailsAndShortPes) {
  const stitch::Pattern p = plan_of({{0, 0, Cmd::End}});
  // The two UTF-8 bytes of the accented letter are dropped and "Hi there" remains, padded to 16
  // characters between "LA:" and the carriage return.
  const Bytes b = block_of(p, "Hi\xC3\xA9 there, friend");
  EXPECT_EQ(std::string(b.begin(), b.begin() + 20), "LA:Hi there        \r");
  EXPECT_TRUE(std::all_of(b.begin() + 20, b.begin() + 32, [](std::uint8_t c) { return c == ' '; }));
  // The last of these 17 bytes is the colour count less one, at offset 48. With no colours, 0 - 1
  // wraps to 0xFF, which the reader takes as an empty list.
  EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + 49),
            (Bytes{0xFF, 0x00, 0x06, 0x26, 0x20, 0x20, 0x20, 0x20, 0x64, 0x20, 0x00, 0x20, 0x00, 0x20, 0x20, 0x20, 0xFF}));
  EXPECT_EQ(Bytes(b.begin() + 512, b.begin() + 529),
            (Bytes{0x00, 0x00, 17, 0, 0, 0x31, 0xFF, 0xF0, 0, 0, 0, 0, 0xE0, 0x01, 0xB0, 0x01, 0xFF}));
  // Even an empty plan has two icons, one for the design and one for its single colour block. The
  // size must hold before the comparisons below read up to its last byte.
  ASSERT_EQ(b.size(), 529u + 2 * 228);
  const auto blank = formats::pec::blank_icon();
  EXPECT_TRUE(std::equal(blank.begin(), blank.end(), b.begin() + 529));
  EXPECT_TRUE(std::equal(blank.begin(), blank.end(), b.begin() + 529 + 228));

  auto pes = formats::write(Format::Pes, p, "x");
  ASSERT_TRUE(pes);
  Bytes head(pes->begin(), pes->begin() + 22);
  // The 22 at byte 8 is the offset of the PEC block. An empty plan has no sewing segments, so the
  // block follows this short header directly.
  EXPECT_EQ(head, (Bytes{'#', 'P', 'E', 'S', '0', '0', '0', '1', 22, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(pes->begin() + 22, pes->end()), block_of(p));

  auto pec = formats::write(Format::Pec, p, "x");
  ASSERT_TRUE(pec);
  EXPECT_EQ(std::string(pec->begin(), pec->begin() + 8), "#PEC0001");
  EXPECT_EQ(Bytes(pec->begin() + 8, pec->end()), block_of(p));
}

TEST(PecBlock, WithColoursUsesSpacesAndCountMinusOne) {
  const Bytes b = block_of(plan_of({{0, 0, Cmd::Stitch}, {0, 0, Cmd::End}}, {{{0, 0, 0}, "k"}}));
  // These twelve bytes hold another pattern when the plan has no colours, as the empty plan's
  // header shows.
  EXPECT_TRUE(std::all_of(b.begin() + 36, b.begin() + 48, [](std::uint8_t c) { return c == ' '; }));
  EXPECT_EQ(b[48], 0);
}

TEST(PecIcons, BlankFrameAndDesignPixels) {
  const auto icon = formats::pec::blank_icon();
  int set = 0;
  for (int r = 0; r < 38; ++r)
    for (int c = 0; c < 48; ++c) set += pixel(icon.data(), c, r);
  // The total of 80 + 60 + 8 = 148 catches a stray pixel anywhere in the 48 by 38 grid, which the
  // few single checks below would miss.
  EXPECT_EQ(set, 40 * 2 + 30 * 2 + 8);
  EXPECT_EQ(icon[6], 0xF0);  // row 1: columns 4 to 7, bit 0 leftmost
  EXPECT_TRUE(pixel(icon.data(), 43, 36));
  EXPECT_TRUE(pixel(icon.data(), 1, 33));
  EXPECT_TRUE(pixel(icon.data(), 45, 34));
  EXPECT_FALSE(pixel(icon.data(), 0, 0));

  // Two blocks: a 100 x 50 box corner to corner, then a point in the centre.
  const stitch::Pattern p = plan_of({{-50, -25, Cmd::Stitch}, {50, 25, Cmd::Stitch}, {50, 25, Cmd::ColorChange},
                                     {0, 0, Cmd::Stitch}, {0, 0, Cmd::End}});
  const Bytes b = block_of(p);
  const std::size_t at = data_end(b);
  // The design's icon comes first, then one for each of the two colour blocks, 228 bytes apiece.
  // The raw pointers below depend on this size.
  ASSERT_EQ(b.size(), at + 3 * 228);
  const std::uint8_t* design = &b[at];
  const std::uint8_t* first = design + 228;
  const std::uint8_t* second = first + 228;
  // Design scale min(44/100, 34/50) = 0.44: (-50,-25) -> (2, 8), (50,25) -> (46, 30), (0,0) -> (24,19).
  EXPECT_TRUE(pixel(design, 2, 8));
  EXPECT_TRUE(pixel(design, 46, 30));
  // This pixel comes from the second block's point, since the design icon gathers the stitches of
  // both blocks.
  EXPECT_TRUE(pixel(design, 24, 19));
  // Block scale min(43/100, 33/50) = 0.43: -> (2, 8) (floor 2.5, 8.25), (45, 29) (floor 45.5, 29.75).
  EXPECT_TRUE(pixel(first, 2, 8));
  EXPECT_TRUE(pixel(first, 45, 29));
  // The straight line between the first block's two stitches runs through the centre, so a clear
  // pixel here shows that stitch points are plotted and not the thread between them.
  EXPECT_FALSE(pixel(first, 24, 19));
  EXPECT_TRUE(pixel(second, 24, 19));
  EXPECT_FALSE(pixel(second, 2, 8));
}

TEST(PecRead, HeaderAndColourErrors) {
  struct Case {
    const char* what;
    Format format;
    Bytes file;
    const char* error;
  };
  // The offset takes bytes 8 to 11, so 12 bytes are the least a PES file can have, and this one
  // stops one short.
  Bytes pes11 = {'#', 'P', 'E', 'S', '0', '0', '0', '1', 12, 0, 0};
  // The largest 32-bit offset: a bounds check that added to it in 32 bits would wrap round to a
  // small number and pass.
  Bytes pes_far = {'#', 'P', 'E', 'S', '0', '0', '0', '1', 0xFF, 0xFF, 0xFF, 0xFF};
  // The offset equals the file's size, which leaves a block of no bytes at all.
  Bytes pes_at_end = {'#', 'P', 'E', 'S', '0', '0', '0', '1', 12, 0, 0, 0};
  // The magic and 48 header bytes end just before the count byte, which would be at 8 + 48 = 56.
  Bytes pec_short(8 + 48, 0);
  std::memcpy(pec_short.data(), "#PEC0001", 8);
  Bytes pec_colours_cut = pec_short;
  pec_colours_cut.push_back(3);  // four colours claimed
  pec_colours_cut.insert(pec_colours_cut.end(), {1, 2, 3});
  // Other programs' PES files whose header offset lands on zeros, not on "LA:".
  Bytes pes_zeros = {'#', 'P', 'E', 'S', '0', '0', '0', '1', 12, 0, 0, 0};
  // The added length puts offset 12 well inside the file, so the refusal comes from the missing
  // "LA:" and not from truncation.
  pes_zeros.resize(4000, 0);
  const char* no_block = "the PES file has no PEC block where its header points";
  const Case cases[] = {
      {"11-byte PES", Format::Pes, pes11, "not a PES file"},
      {"PEC offset into zeros", Format::Pes, pes_zeros, no_block},
      {"wrong PES magic", Format::Pes, Bytes(40, '#'), "not a PES file"},
      {"PEC offset far beyond the file", Format::Pes, pes_far, "truncated PEC block"},
      {"PEC offset at the end", Format::Pes, pes_at_end, "truncated PEC block"},
      {"3-byte PEC", Format::Pec, Bytes{'#', 'P', 'E'}, "not a PEC file"},
      {"PEC without its count byte", Format::Pec, pec_short, "truncated PEC block"},
      {"PEC colour list cut", Format::Pec, pec_colours_cut, "truncated PEC block"},
  };
  for (const Case& c : cases) {
    auto p = formats::read(c.format, view(c.file));
    // A fatal check, because the error text can be read only when the read has failed.
    ASSERT_FALSE(p) << c.what;
    EXPECT_EQ(p.error(), c.error) << c.what;
  }
}

TEST(PecRead, ColoursCountByteAndCompletion) {
  // Two listed threads, three colour changes: two chart entries, then "Color 3" and "Color 4".
  Bytes f(8 + 528, ' ');
  // The rest of the header stays blank on purpose. A PEC file needs no "LA:" to be read, and the
  // length field, now 0x202020 and far beyond the file, must not stop the records from being
  // decoded.
  std::memcpy(f.data(), "#PEC0001", 8);
  f[8 + 48] = 1;
  f[8 + 49] = 6;
  // Byte 86 gives (86 - 1) mod 65 = 20, the same entry that the plain byte 21 names.
  f[8 + 50] = 65 + 21;  // wraps round to entry 20
  // Three colour changes make four blocks. As only two threads are listed, the reader has to add
  // two so that each block has a colour.
  f.insert(f.end(), {0xFE, 0xB0, 0x02, 0xFE, 0xB0, 0x01, 0xFE, 0xB0, 0x02, 0xFF});
  auto p = formats::read(Format::Pec, view(f));
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(p->colors.size(), 4u);
  EXPECT_EQ(p->colors[0].label, "Red");
  EXPECT_EQ(p->colors[1].label, "Black");
  EXPECT_EQ(p->colors[2], (stitch::ColorEntry{{30, 90, 200}, "Color 3"}));
  EXPECT_EQ(p->colors[3], (stitch::ColorEntry{{240, 180, 20}, "Color 4"}));

  // 0xFF counts no colours; byte 0 reads as entry 0.
  f[8 + 48] = 0xFF;
  // With no listed thread, even the first block gets a made-up one, whatever stands in the colour
  // bytes.
  p = formats::read(Format::Pec, view(f));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->colors[0].label, "Color 1");
  f[8 + 48] = 0;
  f[8 + 49] = 0;
  p = formats::read(Format::Pec, view(f));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->colors[0].label, "Unknown");
}

TEST(PecRead, StitchRecords) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    std::vector<stitch::Stitch> want;
  };
  // In the first case 0x8F 0xFF is a y of -1 in 12 bits: an 0xFF inside a long form is data, and
  // only one at the start of a record ends the stitches. Running out of bytes also ends them. An
  // incomplete record is dropped whole, and the End takes the last complete position.
  const Case cases[] = {
      {"short and long forms", {0x41, 0x3E, 0x80, 0x3F, 0x8F, 0xFF},
       {{-63, 62, Cmd::Stitch}, {0, 61, Cmd::Stitch}, {0, 61, Cmd::End}}},
      {"jump and cut-and-jump", {0x9F, 0x38, 0x90, 0x64, 0xAF, 0x38, 0x01},
       {{-200, 100, Cmd::Jump}, {-200, 100, Cmd::Trim}, {-400, 101, Cmd::Jump}, {-400, 101, Cmd::End}}},
      {"flags on y count too", {0x05, 0xA0, 0x05}, {{0, 0, Cmd::Trim}, {5, 5, Cmd::Jump}, {5, 5, Cmd::End}}},
      {"y missing stops", {0x05, 0x05, 0x07}, {{5, 5, Cmd::Stitch}, {5, 5, Cmd::End}}},
      {"long y cut short stops", {0x05, 0x05, 0x07, 0x80}, {{5, 5, Cmd::Stitch}, {5, 5, Cmd::End}}},
      {"end marker stops", {0x05, 0x05, 0xFF, 0x00, 0x01, 0x01}, {{5, 5, Cmd::Stitch}, {5, 5, Cmd::End}}},
  };
  for (const Case& c : cases) {
    Bytes f(8 + 528, ' ');
    std::memcpy(f.data(), "#PEC0001", 8);
    // A count byte of 0 lists one colour, which keeps the header valid while the records vary.
    f[8 + 48] = 0;
    f.insert(f.end(), c.data.begin(), c.data.end());
    auto p = formats::read(Format::Pec, view(f));
    ASSERT_TRUE(p) << c.what;
    EXPECT_EQ(p->stitches, c.want) << c.what;
  }
}

TEST(PesWrite, HeaderSegmentsAndColourLog) {
  const stitch::Pattern p =
      plan_of({{10, 20, Cmd::Jump}, {10, 20, Cmd::Stitch}, {30, 40, Cmd::Stitch}, {30, 40, Cmd::Trim},
               {50, -10, Cmd::Jump}, {50, -10, Cmd::ColorChange}, {60, -10, Cmd::Stitch}, {60, -10, Cmd::End}},
              {{{237, 23, 31}, "red"}, {{0, 0, 0}, "black"}});
  auto r = formats::write(Format::Pes, p, "label");
  ASSERT_TRUE(r) << r.error();
  const Bytes& b = *r;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "#PES0001");
  const std::uint32_t pec_at = u32(b, 8);
  ASSERT_LT(pec_at + 3u, b.size());
  EXPECT_EQ(std::string(b.begin() + pec_at, b.begin() + pec_at + 3), "LA:");
  // The block inside a PES file must equal, byte for byte, the one built alone from the same plan
  // and label.
  EXPECT_EQ(Bytes(b.begin() + pec_at, b.end()), block_of(p, "label"));
  const std::uint32_t head[] = {1, 1, 1, 0xFFFF, 0, 7};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(u16(b, 12 + 2 * i), head[i]);
  EXPECT_EQ(std::string(b.begin() + 24, b.begin() + 31), "CEmbOne");
  EXPECT_TRUE(std::all_of(b.begin() + 31, b.begin() + 47, [](std::uint8_t c) { return c == 0; }));
  // w = 50, h = 50.
  const float affine[] = {1, 0, 0, 1, 975, 1025};
  // The four bytes are taken as the bits of a float and compared exactly, without a tolerance.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(std::bit_cast<float>(u32(b, 47 + 4 * i)), affine[i]) << i;
  EXPECT_EQ(u16(b, 71), 1u);
  EXPECT_EQ(u16(b, 77), 50u);
  EXPECT_EQ(u16(b, 79), 50u);
  EXPECT_EQ(std::string(b.begin() + 97, b.begin() + 104), "CSewSeg");

  // Origin (10, 40). Segments: jump from the hoop centre, stitches, jump, stitch in black.
  const std::vector<std::uint32_t> want = {
      1, 6, 2, 0xFFF6, 0xFFD8, 0, 0xFFEC, 0x8003,          // jump (0,0) -> (10,20)
      0, 6, 2, 0, 0xFFEC, 20, 0, 0x8003,                   // stitches (10,20), (30,40)
      1, 6, 2, 20, 0, 40, 0xFFCE, 0x8003,                  // jump (30,40) -> (50,-10)
      0, 1, 1, 50, 0xFFCE,                                 // stitch (60,-10), black is entry 0
      2, 0, 6, 3, 1,                                       // colour log
      0, 0};
  EXPECT_EQ(u16(b, 89), 4u);
  // A segment is its kind, thread byte, point count and points, with 0x8003 between segments.
  // Points are relative to the origin: (30,40) becomes (20,0) and (50,-10) becomes (40,-50), the
  // latter 0xFFCE in y. The log counts two colours, 6 from segment 0 and 1 from segment 3. These
  // 36 words put the PEC block at 104 + 72 = 176.
  ASSERT_EQ(pec_at, 104 + 2 * want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(u16(b, 104 + 2 * i), want[i]) << "word " << i;
}

TEST(PesWrite, LongStitchRunsSplitIntoSegmentsThatJoin) {
  stitch::Pattern p;
  // The modulo keeps the design small, so that only the number of stitches tests a limit.
  for (int i = 0; i < 70000; ++i) p.stitches.push_back({i % 100, i % 7, Cmd::Stitch});
  p.stitches.push_back({0, 0, Cmd::End});
  auto r = formats::write(Format::Pes, p, "x");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(u16(*r, 89), 2u);
  EXPECT_EQ(u16(*r, 108), 65535u);
  // The first segment has 6 bytes of header, 65535 points of 4 bytes and the 2-byte separator. The
  // second repeats its last point to keep the thread joined, so it holds 70000 - 65535 + 1 = 4466
  // points.
  const std::size_t second = 104 + 6 + 4 * 65535 + 2;
  EXPECT_EQ(u16(*r, second + 4), 70000u - 65535u + 1u);
  EXPECT_EQ(u16(*r, second + 6), u16(*r, 104 + 6 + 4 * 65534));  // starts where the first ended
}

TEST(PesPecWrite, RefusesPlansTheFormatCannotCarry) {
  stitch::Pattern many = plan_of({{0, 0, Cmd::Stitch}});
  // The stitches before the first change are a block as well, so 255 changes make 256 blocks, one
  // too many.
  for (int i = 0; i < 255; ++i) many.stitches.push_back({0, 0, Cmd::ColorChange});
  many.stitches.push_back({0, 0, Cmd::End});
  for (Format f : {Format::Pes, Format::Pec}) {
    auto r = formats::write(f, many, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the design has 256 colour blocks, more than the 255 a PES or PEC file can hold");
  }
  many.stitches.erase(many.stitches.begin() + 1);  // 255 blocks fit
  EXPECT_TRUE(formats::write(Format::Pec, many, "x"));

  // Too wide or too tall for PES is refused by PEC too, with the same message,
  // rather than wrapping its 16-bit width and height; 3276.7 mm still fits.
  const auto across = [](std::int32_t w, bool tall) {
    // The middle stitch halves the distance, but each half is still split into many records, so
    // what is read back has extra stitches. That is why the result is compared by order and not
    // for equality.
    return plan_of({{0, 0, Cmd::Stitch},
                    {tall ? 0 : w / 2, tall ? w / 2 : 0, Cmd::Stitch},
                    {tall ? 0 : w, tall ? w : 0, Cmd::Stitch},
                    {tall ? 0 : w, tall ? w : 0, Cmd::End}});
  };
  for (bool tall : {false, true}) {
    for (Format f : {Format::Pes, Format::Pec}) {
      // Positions are in tenths of a millimetre, so 32768 is one step past the limit. 200000 would
      // wrap in 16 bits to 3392 and look harmless, so the check has to come before any narrowing.
      for (std::int32_t w : {32768, 200000}) {
        auto r = formats::write(f, across(w, tall), "x");
        ASSERT_FALSE(r) << w;
        EXPECT_EQ(r.error(), "the design is too large for a PES or PEC file, which holds at most 3276.7 mm across");
      }
      auto fits = formats::write(f, across(32767, tall), "x");
      ASSERT_TRUE(fits);
      auto back = formats::read(f, view(*fits));
      ASSERT_TRUE(back);
      EXPECT_TRUE(in_order(needle_points(across(32767, tall)), needle_points(*back)));
    }
  }
}

// A plan past both the PES segment limit and the PEC colour limit is refused
// for its colours, as a PEC file of it is.
TEST(PesWrite, PlanPastBothLimitsIsRefusedForWhatThePecBlockCannotHold) {
  stitch::Pattern p;
  // Each jump and each stitch after it is a segment of its own, so 33,000 pairs make 66,000
  // segments, more than a 16-bit count can hold.
  for (int i = 0; i < 33'000; ++i) {
    p.stitches.push_back({i % 100, 0, Cmd::Jump});
    p.stitches.push_back({i % 100, 5, Cmd::Stitch});
  }
  for (int i = 0; i < 255; ++i) p.stitches.push_back({0, 0, Cmd::ColorChange});
  p.stitches.push_back({0, 0, Cmd::End});
  for (Format f : {Format::Pes, Format::Pec}) {
    auto r = formats::write(f, p, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the design has 256 colour blocks, more than the 255 a PES or PEC file can hold");
  }
  // The range covers the 255 colour changes and stops before the End, which has to stay last.
  p.stitches.erase(p.stitches.end() - 256, p.stitches.end() - 1);  // one colour: only PES's limit is passed
  auto r = formats::write(Format::Pes, p, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the design has too many jumps and colour changes for a PES file");
}

TEST(PesPecRoundTrip, KeepsEveryStitchPosition) {
  stitch::Pattern p;
  p.colors = {{{237, 23, 31}, "r"}, {{0, 0, 0}, "k"}};
  // The steps sit at the edges of the encoding: 62 and -63 are the last short values, the jump of
  // 2990 needs splitting, and the stitch from 1100 to 3147 is 2047, the longest move one record
  // holds.
  p.stitches = {{0, 0, Cmd::Stitch},         {62, -63, Cmd::Stitch},    {-2000, 1500, Cmd::Jump},
                {-1990, 1505, Cmd::Stitch},  {-1990, 1505, Cmd::Trim},  {1000, -1000, Cmd::Jump},
                {1000, -1000, Cmd::ColorChange}, {1100, -900, Cmd::Stitch}, {3147, -900, Cmd::Stitch},
                {3147, -900, Cmd::Stop},     {3000, -800, Cmd::Stitch}, {3000, -800, Cmd::End}};
  for (Format f : {Format::Pes, Format::Pec}) {
    auto b = formats::write(f, p, "round");
    ASSERT_TRUE(b) << b.error();
    auto q = formats::read(f, view(*b));
    ASSERT_TRUE(q) << q.error();
    // Every stitch comes back in order; the only additions are the zero-length
    // anchor stitches written where sewing resumes after a jump.
    const auto got = needle_points(*q);
    EXPECT_TRUE(in_order(needle_points(p), got)) << f.ext();
    // One anchor precedes the stitch at (-1990,1505), which moves on both axes after a jump. The
    // other precedes the colour change that follows the jump to (1000,-1000).
    EXPECT_EQ(got.size(), needle_points(p).size() + 2) << f.ext();
    EXPECT_EQ(q->stitches.back(), (stitch::Stitch{3000, -800, Cmd::End})) << f.ext();
    // The stop became a colour change repeating black.
    ASSERT_EQ(q->colors.size(), 3u);
    EXPECT_EQ(q->colors[0].label, "Red");
    // Black was written as entry 0, whose chart label is "Unknown", so the colour survives but not
    // its name.
    EXPECT_EQ(q->colors[1].label, "Unknown");
    EXPECT_EQ(q->colors[2].label, "Unknown");
  }
}

namespace {

// The long-form records of PEC stitch data that carry the trim flag.
std::size_t cut_records(const Bytes& data) {
  std::size_t cuts = 0;
  for (std::size_t k = 0; k < data.size() && data[k] != 0xFF;) {
    // This test must come before the axis decoding: 0xFE has the high bit and both flag bits set,
    // so a colour change would otherwise count as a cut.
    if (data[k] == 0xFE && k + 1 < data.size() && data[k + 1] == 0xB0) {
      k += 3;
      continue;
    }
    std::uint8_t flags = 0;
    for (int axis = 0; axis < 2; ++axis) {
      const bool long_form = data[k] & 0x80;
      // Both axes can carry the flags. Merging them first makes 0xA0 0x64 0xA0 0x00 one cut and
      // not two.
      if (long_form) flags = static_cast<std::uint8_t>(flags | (data[k] & 0x30));
      k += long_form ? 2 : 1;
    }
    if (flags & 0x20) ++cuts;
  }
  return cuts;
}

std::size_t count(const stitch::Pattern& p, Cmd c) {
  return static_cast<std::size_t>(
      std::count_if(p.stitches.begin(), p.stitches.end(), [&](const stitch::Stitch& s) { return s.cmd == c; }));
}

}  // namespace

// Jumps that travel under the thread and trims that cut it, as an assembled
// plan and the maker's own files mix them: only the trims cut.
TEST(PesPecTrims, OnlyTheTrimsCarryTheCut) {
  stitch::Pattern p;
  p.colors = {{{237, 23, 31}, "r"}, {{10, 85, 163}, "b"}};
  p.stitches = {{0, 0, Cmd::Stitch},       {30, 0, Cmd::Stitch},      {30, 0, Cmd::Trim},
                {500, 100, Cmd::Jump},     {900, 100, Cmd::Jump},     {910, 110, Cmd::Stitch},
                {950, 110, Cmd::Jump},     {990, 110, Cmd::Stitch},   {1000, 120, Cmd::Stitch},
                {1000, 120, Cmd::Trim},    {1000, 120, Cmd::ColorChange}, {200, 300, Cmd::Jump},
                {210, 300, Cmd::Stitch},   {3000, 300, Cmd::Jump},    {3010, 310, Cmd::Stitch},
                {3010, 310, Cmd::Trim},    {3010, 310, Cmd::End}};
  for (Format f : {Format::Pes, Format::Pec}) {
    SCOPED_TRACE(std::string(f.ext()));
    const Bytes b = write_ok(f, p, "trims");
    // The trim before the colour change cuts on the jump after it, and the last trim, with no jump
    // to ride on, gets a record of zero length. Each of the three is therefore found once.
    EXPECT_EQ(cut_records(stitch_data(block_of(p, "trims"))), 3u);
    const auto back = formats::read(f, view(b));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(count(*back, Cmd::Trim), count(p, Cmd::Trim));
    // The final zero-length cut reads back as a trim alone. If it also gave a jump, this count
    // would be one higher.
    EXPECT_EQ(count(*back, Cmd::Jump), count(p, Cmd::Jump) + 1);  // the 2,790 jump takes two records
    EXPECT_EQ(count(*back, Cmd::ColorChange), 1u);
    EXPECT_TRUE(in_order(needle_points(p), needle_points(*back)));
  }
}

TEST(PesRead, LaterVersionsReachTheirPecBlockThroughTheOffset) {
  const stitch::Pattern p =
      plan_of({{10, 10, Cmd::Stitch}, {20, -5, Cmd::Stitch}, {20, -5, Cmd::End}}, {{{237, 23, 31}, "r"}});
  Bytes f = {'#', 'P', 'E', 'S', '0', '0', '6', '0', 40, 0, 0, 0};
  f.resize(40, 0xCD);  // a description this reader does not look at
  const Bytes block = block_of(p);
  // The block lands at byte 40, the offset in the header, because the filler was sized to end
  // there.
  f.insert(f.end(), block.begin(), block.end());
  auto q = formats::read(Format::Pes, view(f));
  ASSERT_TRUE(q) << q.error();
  // The anchor stitch at the origin, then the design's stitches.
  EXPECT_EQ(needle_points(*q), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {10, 10}, {20, -5}}));
  ASSERT_EQ(q->colors.size(), 1u);
  EXPECT_EQ(q->colors[0].label, "Red");
}
