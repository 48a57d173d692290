/*
 * Checks the DST and DSB writers and readers byte by byte and through round trips, with EXP
 * joining the loops on long and displaced moves. Writer tests build a plan and split the result at
 * byte 512: header_text takes the text before the 0x1A marker, records takes the three-byte
 * records behind the header. Reader tests start from hand-made bytes instead. Plan y runs opposite
 * to file y, so signs of y differ between the two sides.
 */
#include "formats/dst.hpp"

#include <gtest/gtest.h>

#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Format;

namespace {

// Needs at least 512 bytes. If no 0x1A is found, find returns npos and substr gives back the whole
// 512-byte block.
std::string header_text(const formats::Bytes& b) {
  std::string s(b.begin(), b.begin() + 512);
  return s.substr(0, s.find('\x1A'));
}

formats::Bytes records(const formats::Bytes& b) { return formats::Bytes(b.begin() + 512, b.end()); }

}  // namespace

TEST(Dst, EmptyPlanIsHeaderAndEndRecord) {
  const auto b = write_ok(Format::Dst, plan_of({{0, 0, Cmd::End}}), "", {});
  // 512 header bytes plus one three-byte end record.
  ASSERT_EQ(b.size(), 515u);
  // ST is 1 although nothing is sewn, because the end record is counted too.
  EXPECT_EQ(header_text(b),
            "LA:                \rST:      1\rCO:  0\r+X:    0\r-X:    0\r+Y:    0\r-Y:    0\r"
            "AX:+    0\rAY:+    0\rMX:+    0\rMY:+    0\rPD:******\r");
  const std::size_t end_of_text = header_text(b).size();
  EXPECT_EQ(b[end_of_text], 0x1A);
  for (std::size_t i = end_of_text + 1; i < 512; ++i) ASSERT_EQ(b[i], ' ') << i;
  EXPECT_EQ(records(b), (formats::Bytes{0x00, 0x00, 0xF3}));
}

TEST(Dst, HeaderCarriesExtentsAndLastPosition) {
  // The plan spans x -30 to 10 and y -20 to 40. The header gives distances from the origin with y
  // turned over, so the plan's -20 becomes +Y 20 and its 40 becomes -Y 40. AX and AY hold the last
  // position, (-30, 40), as -30 and -40.
  const auto p = plan_of({{10, -20, Cmd::Stitch}, {-30, 40, Cmd::Stitch}, {-30, 40, Cmd::ColorChange},
                          {-30, 40, Cmd::Stitch}, {-30, 40, Cmd::End}});
  const auto b = write_ok(Format::Dst, p, "Rose", {});
  EXPECT_EQ(header_text(b),
            "LA:Rose            \rST:      5\rCO:  1\r+X:   10\r-X:   30\r+Y:   20\r-Y:   40\r"
            "AX:-   30\rAY:-   40\rMX:+    0\rMY:+    0\rPD:******\r");
}

TEST(Dst, LabelKeepsPrintableAsciiUpTo16) {
  struct Case {
    std::string label;
    std::string field;
  };
  // Bytes outside printable ASCII are dropped, not replaced: the two UTF-8 bytes of the accented
  // letter vanish. A carriage return has to go as well, since it ends a header line.
  const Case cases[] = {
      {"\xC3\x89toile", "toile           "},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
      {"Cap", "Cap             "},
      {"a\tb\rc", "abc             "},
  };
  for (const Case& c : cases) {
    const auto b = write_ok(Format::Dst, plan_of({{0, 0, Cmd::End}}), c.label, {});
    // The three characters of LA:, the padded field of 16 and the carriage return make 20.
    EXPECT_EQ(header_text(b).substr(0, 20), "LA:" + c.field + "\r") << c.label;
  }
}

TEST(Dst, ThreadColourLinesOnlyWhenAsked) {
  // The comma in the thread name has to disappear on writing, because commas separate the fields
  // of a TC line.
  const auto p = plan_of({{0, 0, Cmd::Stitch}, {0, 0, Cmd::End}}, {{{255, 0, 0}, "Red, bright"}});
  formats::ExportOptions tc;
  tc.flags = formats::FLAG_TC_LINES;
  const std::string with = header_text(write_ok(Format::Dst, p, "", tc));
  EXPECT_TRUE(with.ends_with("PD:******\rTC:#ff0000,Red bright,\r")) << with;
  const std::string without = header_text(write_ok(Format::Dst, p, "", {}));
  EXPECT_TRUE(without.ends_with("PD:******\r"));
  // DSB never writes them.
  formats::Bytes dsb = write_ok(Format::Dsb, p, "", tc);
  EXPECT_EQ(std::string(dsb.begin(), dsb.begin() + 512).find("TC:"), std::string::npos);
}

// Each TC line here takes 36 bytes, so 40 of them need 1440 and cannot fit in the 512-byte header.
// The text must be cut so that the marker still lands inside the block and the records still start
// at byte 512.
TEST(Dst, OverlongHeaderIsCutWithMarkerLast) {
  stitch::Pattern p;
  for (int i = 0; i < 40; ++i) {
    p.colors.push_back({{1, 2, 3}, "A very long thread name"});
    // No change before the first colour: 40 colours need 39 changes, and with the End that gives
    // the 40 records expected below.
    if (i) p.stitches.push_back({0, 0, Cmd::ColorChange});
  }
  p.stitches.push_back({0, 0, Cmd::End});
  formats::ExportOptions tc;
  tc.flags = formats::FLAG_TC_LINES;
  const auto b = write_ok(Format::Dst, p, "", tc);
  ASSERT_EQ(b.size(), 512u + 3 * 40);
  EXPECT_EQ(b[511], 0x1A);
  EXPECT_EQ(std::count(b.begin(), b.begin() + 512, 0x1A), 1);
}

// 121 is 81 + 27 + 9 + 3 + 1, the most the five ternary digits of one axis can add up to. The
// plan's y of -121 is +121 in the file, so both axes use their positive bits.
TEST(Dst, LargestSingleRecordSetsEveryPositiveDigit) {
  const auto b = write_ok(Format::Dst, plan_of({{121, -121, Cmd::Stitch}, {121, -121, Cmd::End}}), "", {});
  EXPECT_EQ(records(b), (formats::Bytes{0xA5, 0xA5, 0x27, 0x00, 0x00, 0xF3}));
  const auto back = formats::read(Format::Dst, view(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->stitches[0], (stitch::Stitch{121, -121, Cmd::Stitch}));
}

// Walks dx through all 243 values from -121 to 121 and dy through 23 values 11 apart. Plan
// positions are absolute, so each pair is added to a running x and y, and the file size then
// proves that no move took more than one record.
TEST(Dst, EveryMoveWithinOneRecordDecodesExactly) {
  formats::Bytes b(512, ' ');
  stitch::Pattern p;
  std::int32_t x = 0, y = 0;
  for (int dx = -121; dx <= 121; ++dx) {
    for (int dy = -121; dy <= 121; dy += 11) {
      x += dx;
      y += dy;
      p.stitches.push_back({x, y, (dx + dy) % 3 == 0 ? Cmd::Jump : Cmd::Stitch});
      // Without this zero move, three jumps could follow each other and the reader would add a
      // Trim that the plan does not have.
      p.stitches.push_back({x, y, Cmd::Stitch});  // breaks up runs of jumps
    }
  }
  p.stitches.push_back({x, y, Cmd::End});
  const auto bytes = write_ok(Format::Dst, p, "", {});
  EXPECT_EQ(bytes.size(), 512 + 3 * p.stitches.size());
  const auto back = formats::read(Format::Dst, view(bytes));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->stitches, p.stitches);
}

// DST has no trim record of its own here, so the trim becomes jumps of (2, 2), (-4, -4) and (2,
// 2), which add up to zero. The six records are one stitch, three jumps, one stitch and the end.
TEST(Dst, TrimIsThreeJumpsThatReturn) {
  const auto p = plan_of({{10, 10, Cmd::Stitch}, {10, 10, Cmd::Trim}, {20, 10, Cmd::Stitch}, {20, 10, Cmd::End}});
  const auto b = write_ok(Format::Dst, p, "", {});
  EXPECT_NE(header_text(b).find("ST:      6\r"), std::string::npos);
  const auto r = records(b);
  ASSERT_EQ(r.size(), 18u);
  EXPECT_EQ(formats::Bytes(r.begin() + 3, r.begin() + 12),
            (formats::Bytes{0x82, 0x41, 0x83, 0x82, 0x82, 0x83, 0x82, 0x41, 0x83}));
  const auto back = formats::read(Format::Dst, view(b));
  ASSERT_TRUE(back);
  // The trim does not come back where it was. From (10, 10) the jumps pass (12, 12) and (8, 8),
  // and the reader puts the Trim at (8, 8), before the third jump.
  EXPECT_EQ(back->stitches, (std::vector<stitch::Stitch>{{10, 10, Cmd::Stitch},
                                                         {12, 12, Cmd::Jump},
                                                         {8, 8, Cmd::Jump},
                                                         {8, 8, Cmd::Trim},
                                                         {10, 10, Cmd::Jump},
                                                         {20, 10, Cmd::Stitch},
                                                         {20, 10, Cmd::End}}));
}

// The Trim is an extra entry in front of the third jump, so four jump records give five entries
// before the End. The fourth jump adds no second Trim, and a stitch or a colour change starts the
// count afresh.
TEST(Dst, ThirdJumpInARowReadsAsTrim) {
  const std::uint8_t J[] = {0x01, 0x00, 0x83};  // jump x +1
  const std::uint8_t S[] = {0x01, 0x00, 0x03};  // stitch x +1
  const std::uint8_t C[] = {0x00, 0x00, 0xC3};  // colour change
  // Copies three bytes from each pointer, so every array passed in must hold one whole record.
  auto file = [](std::initializer_list<const std::uint8_t*> recs) {
    formats::Bytes b(512, ' ');
    for (const std::uint8_t* r : recs) b.insert(b.end(), r, r + 3);
    return b;
  };
  struct Case {
    formats::Bytes bytes;
    std::vector<Cmd> want;
  };
  const Case cases[] = {
      {file({J, J, J, J}), {Cmd::Jump, Cmd::Jump, Cmd::Trim, Cmd::Jump, Cmd::Jump, Cmd::End}},
      {file({J, J, S, J, J}), {Cmd::Jump, Cmd::Jump, Cmd::Stitch, Cmd::Jump, Cmd::Jump, Cmd::End}},
      {file({J, J, C, J}), {Cmd::Jump, Cmd::Jump, Cmd::ColorChange, Cmd::Jump, Cmd::End}},
  };
  for (const Case& c : cases) {
    const auto p = formats::read(Format::Dst, view(c.bytes));
    ASSERT_TRUE(p);
    EXPECT_EQ(cmds(*p), c.want);
  }
  // The trim sits where the second jump ended.
  const auto p = formats::read(Format::Dst, view(file({J, J, J, J})));
  EXPECT_EQ(p->stitches[2], (stitch::Stitch{2, 0, Cmd::Trim}));
}

TEST(Dst, ReadsRealFileQuirks) {
  // Bytes after the end record, a header count that disagrees, a ragged tail.
  formats::Bytes b = with_header({0x01, 0x00, 0x03, 0x00, 0x00, 0xF3, 0x01, 0x00, 0x03, 0x01});
  const char* st = "ST:9999999";
  std::copy(st, st + 10, b.begin());
  auto p = formats::read(Format::Dst, view(b));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->stitches, (std::vector<stitch::Stitch>{{1, 0, Cmd::Stitch}, {1, 0, Cmd::End}}));
  // No end record: the plan ends where the records end; a partial record is ignored.
  formats::Bytes c = with_header({0x00, 0x01, 0x03, 0x00, 0x80});
  p = formats::read(Format::Dst, view(c));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->stitches, (std::vector<stitch::Stitch>{{3, 0, Cmd::Stitch}, {3, 0, Cmd::End}}));
}

// Records hold relative moves, so clamping one would shift everything after it. The last needle
// point and (650, -300) in the middle must both survive, which shows that the pieces of a split
// move add up to the full distance.
TEST(Dst, LongMovesAreSplitNotClamped) {
  // Plans read from other formats can hold moves longer than one record.
  const auto p = plan_of({{500, -300, Cmd::Jump}, {650, -300, Cmd::Stitch}, {-400, 900, Cmd::Stitch},
                          {-400, 900, Cmd::End}});
  for (Format f : {Format::Dst, Format::Dsb, Format::Exp}) {
    const auto b = write_ok(f, p, "", {});
    const auto back = formats::read(f, view(b));
    ASSERT_TRUE(back) << f.ext();
    EXPECT_EQ(back->stitches.back(), (stitch::Stitch{-400, 900, Cmd::End})) << f.ext();
    const auto pts = needle_points(*back);
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.back(), (std::pair<std::int32_t, std::int32_t>{-400, 900})) << f.ext();
    EXPECT_TRUE(std::find(pts.begin(), pts.end(), std::pair<std::int32_t, std::int32_t>{650, -300}) != pts.end())
        << f.ext();
  }
  // The header counts the records actually written.
  const auto b = write_ok(Format::Dst, p, "", {});
  // Taken from the file size, not from the plan: four plan entries become more records once the
  // long moves are split.
  const std::size_t n = (b.size() - 512) / 3;
  EXPECT_NE(header_text(b).find("ST:" + std::string(7 - std::to_string(n).size(), ' ') + std::to_string(n) + "\r"),
            std::string::npos);
  EXPECT_GT(n, 4u);
}

// The 50 units of the colour change and the 30 of the trim have to reach the file as travel.
// Dropping them would shift the later stitches, and sewing them would add needle points at (50, 0)
// or (60, 30).
TEST(Dst, CommandsAwayFromThePreviousStitchKeepTheirMove) {
  // A colour change or trim read from a file may sit elsewhere than the stitch before.
  const auto p = plan_of({{0, 0, Cmd::Stitch}, {50, 0, Cmd::ColorChange}, {60, 0, Cmd::Stitch},
                          {60, 30, Cmd::Trim}, {70, 30, Cmd::Stitch}, {70, 30, Cmd::End}});
  for (Format f : {Format::Dst, Format::Dsb, Format::Exp}) {
    const auto back = formats::read(f, view(write_ok(f, p, "", {})));
    ASSERT_TRUE(back) << f.ext();
    EXPECT_EQ(needle_points(*back), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {60, 0}, {70, 30}}))
        << f.ext();
  }
}

// A needle select is 0xE8 plus the needle number. The list covers only the first block, giving
// 0xEB for needle 3; the second block falls back to its own number, giving 0xEA for needle 2. The
// colour change has no further record, and both selects count towards ST.
TEST(Dsb, NeedlesFromOptionsThenCycling) {
  const auto p = plan_of({{1, 1, Cmd::Stitch}, {1, 1, Cmd::ColorChange}, {2, 1, Cmd::Stitch}, {2, 1, Cmd::End}});
  formats::ExportOptions o;
  o.needles = {3};
  const auto b = write_ok(Format::Dsb, p, "", o);
  EXPECT_EQ(records(b), (formats::Bytes{0xEB, 0, 0, 0xC0, 1, 1, 0xEA, 0, 0, 0x80, 0, 1, 0xF8, 0, 0}));
  EXPECT_NE(header_text(b).find("ST:      5\r"), std::string::npos);
}

TEST(Dsb, NeedleSelectBytes) {
  struct Case {
    std::uint8_t needle;
    std::uint8_t byte;
  };
  // Needle numbers are held within 1 to 15: 0 is raised to 1 and 200 is lowered to 15.
  const Case cases[] = {{0, 0xE9}, {1, 0xE9}, {2, 0xEA}, {14, 0xF6}, {15, 0xF7}, {200, 0xF7}};
  for (const Case& c : cases) {
    formats::ExportOptions o;
    o.needles = {c.needle};
    const auto b = write_ok(Format::Dsb, plan_of({{0, 0, Cmd::End}}), "", o);
    EXPECT_EQ(b[512], c.byte) << int(c.needle);
  }
}

TEST(Dsb, JumpRecordFlags) {
  const auto b = write_ok(Format::Dsb, plan_of({{-30, 10, Cmd::Jump}, {-30, 10, Cmd::End}}), "", {});
  // The y byte comes before the x byte and both are magnitudes. 0xE1 is 0x80 with 0x40 for
  // negative y, 0x20 for negative x and 0x01 for a jump; plan y 10 counts as negative in the file.
  EXPECT_EQ(records(b), (formats::Bytes{0xE9, 0, 0, 0xE1, 10, 30, 0xF8, 0, 0}));
  const auto back = formats::read(Format::Dsb, view(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->stitches[0], (stitch::Stitch{-30, 10, Cmd::Jump}));
}

TEST(Dsb, ReadsRealFileQuirks) {
  // Records after the end record, a header count that disagrees, a ragged tail.
  const std::uint8_t dsb_records[] = {0xE9, 0, 0, 0x80, 0, 4, 0xF8, 0, 0, 0x80, 9, 9, 0x80};
  formats::Bytes d(512 + sizeof dsb_records, ' ');
  for (std::size_t i = 0; i < sizeof dsb_records; ++i) d[512 + i] = dsb_records[i];
  for (std::size_t i = 0; i < 10; ++i) d[i] = static_cast<std::uint8_t>("ST:9999999"[i]);
  auto p = formats::read(Format::Dsb, view(d));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->stitches, (std::vector<stitch::Stitch>{{4, 0, Cmd::Stitch}, {4, 0, Cmd::End}}));
  d.resize(d.size() - 1);
  // Turns the end record into a stitch with no move, so reading goes on to the 9, 9 record that
  // was out of reach before.
  d[512 + 6] = 0x80;  // no end record: the plan ends where the records end
  p = formats::read(Format::Dsb, view(d));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->stitches, (std::vector<stitch::Stitch>{{4, 0, Cmd::Stitch}, {4, 0, Cmd::Stitch}, {13, -9, Cmd::Stitch},
                                                      {13, -9, Cmd::End}}));
}

// The first select (0xEA) gives no entry, while the later 0xEB and 0xEC each give a ColorChange,
// so two changes make three colours. 0xE7 reads as a Trim, and 0x85 closes the plan, which leaves
// the last 9, 9 record unread.
TEST(Dsb, FirstNeedleSelectOnlyStartsTheNeedle) {
  const auto b = with_header({0xEA, 0, 0, 0x80, 5, 5, 0xEB, 0, 0, 0xE7, 0, 0, 0xEC, 0, 0, 0x81, 1, 1, 0x85, 0, 0,
                              0x80, 9, 9});
  const auto p = formats::read(Format::Dsb, view(b));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->stitches, (std::vector<stitch::Stitch>{{5, -5, Cmd::Stitch},
                                                      {5, -5, Cmd::ColorChange},
                                                      {5, -5, Cmd::Trim},
                                                      {5, -5, Cmd::ColorChange},
                                                      {6, -6, Cmd::Jump},
                                                      {6, -6, Cmd::End}}));
  EXPECT_EQ(p->colors.size(), 3u);
}
