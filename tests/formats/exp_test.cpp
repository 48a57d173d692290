/*
 * Checks the EXP writer and reader, a format with neither header nor end record. Plain records are
 * two signed bytes, x then y, with y opposite to the plan; a leading 0x80 starts a four-byte
 * control record whose second byte is the kind. Writer tests compare bytes or read them back, and
 * the reader cases feed short byte strings, some broken, and compare the whole plan.
 */
#include "formats/exp.hpp"

#include <gtest/gtest.h>

#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Format;

TEST(Exp, JumpAndStitchRecords) {
  const auto b = write_ok(Format::Exp, plan_of({{10, -20, Cmd::Jump}, {15, -20, Cmd::Stitch}, {15, -20, Cmd::End}}),
                                "", {});
  // The jump is 0x80 0x04 followed by 10 and 20, the plan's y of -20 turned over. The stitch needs
  // only its own move of 5, 0.
  EXPECT_EQ(b, (formats::Bytes{0x80, 0x04, 0x0A, 0x14, 0x05, 0x00}));
}

TEST(Exp, EndOnlyPlanIsEmpty) {
  EXPECT_TRUE(write_ok(Format::Exp, plan_of({{0, 0, Cmd::End}}), "", {}).empty());
}

// An x of -128 would be the byte 0x80, which the reader takes for the start of a control record,
// so a plain record cannot carry it and the stitch is split in two.
TEST(Exp, TrimAndColourChangeRoundTrip) {
  const auto p = plan_of({{-128, 127, Cmd::Stitch}, {-128, 127, Cmd::Trim}, {-128, 127, Cmd::ColorChange},
                          {-1, 0, Cmd::Stitch}, {-1, 0, Cmd::End}});
  const auto b = write_ok(Format::Exp, p, "", {});
  const auto back = formats::read(Format::Exp, view(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(cmds(*back), (std::vector<Cmd>{Cmd::Stitch, Cmd::Stitch, Cmd::Trim, Cmd::ColorChange, Cmd::Stitch,
                                           Cmd::End}));
  // (-128, 127) does not fit one stitch record; the two halves land on it exactly.
  EXPECT_EQ(back->stitches[1], (stitch::Stitch{-128, 127, Cmd::Stitch}));
  // The move here is 127 in x and -127 in y, the largest that still fits one plain record.
  EXPECT_EQ(back->stitches[4], (stitch::Stitch{-1, 0, Cmd::Stitch}));
  EXPECT_EQ(back->colors.size(), 2u);
}

TEST(Exp, ReaderCases) {
  struct Case {
    const char* name;
    formats::Bytes bytes;
    std::vector<stitch::Stitch> want;  // before the End
  };
  // An incomplete record at the end is dropped. A kind the reader does not know ends the plan
  // there, so stitches behind it are not read. A colour change with a move gives the change first
  // and then a Jump, while the two bytes after a trim are ignored.
  const Case cases[] = {
      {"colour change with move", {0x80, 0x01, 0x05, 0x00},
       {{0, 0, Cmd::ColorChange}, {5, 0, Cmd::Jump}}},
      {"half control record", {0x01, 0x02, 0x80, 0x04, 0x01}, {{1, -2, Cmd::Stitch}}},
      {"lone last byte", {0x01, 0xFE, 0x07}, {{1, 2, Cmd::Stitch}}},
      {"two bits in the kind", {0x01, 0x01, 0x80, 0x03, 0x00, 0x00, 0x01, 0x01}, {{1, -1, Cmd::Stitch}}},
      {"unknown single bit", {0x80, 0x10, 0x00, 0x00, 0x01, 0x01}, {}},
      {"control move and trim", {0x80, 0x02, 0x80, 0x7F, 0x80, 0x80, 0x33, 0x44},
       {{-128, -127, Cmd::Jump}, {-128, -127, Cmd::Trim}}},
      // One record of each control kind between stitches: only plain records sew.
      {"each control kind",
       {0x02, 0x00, 0x80, 0x01, 0x00, 0x00, 0x02, 0x00, 0x80, 0x02, 0x64, 0x00, 0x02, 0x00, 0x80, 0x04, 0x00,
        0x64, 0x02, 0x00, 0x80, 0x80, 0x07, 0x00, 0x02, 0x00},
       {{2, 0, Cmd::Stitch},
        {2, 0, Cmd::ColorChange},
        {4, 0, Cmd::Stitch},
        {104, 0, Cmd::Jump},
        {106, 0, Cmd::Stitch},
        {106, -100, Cmd::Jump},
        {108, -100, Cmd::Stitch},
        {108, -100, Cmd::Trim},
        {110, -100, Cmd::Stitch}}},
  };
  for (const Case& c : cases) {
    const auto p = formats::read(Format::Exp, view(c.bytes));
    ASSERT_TRUE(p) << c.name;
    auto want = c.want;
    // The End takes the last position, or the origin when nothing came before it.
    want.push_back({want.empty() ? 0 : want.back().x, want.empty() ? 0 : want.back().y, Cmd::End});
    EXPECT_EQ(p->stitches, want) << c.name;
  }
}

// A file of zero moves is five million stitches per 10 MB: past the plan
// budget it is refused instead of growing without bound downstream.
TEST(Exp, StitchCountsPastTheBudgetAreRefused) {
  // Two bytes per stitch make 5,000,001 stitches, one past the limit.
  const formats::Bytes zeros(10'000'002, 0);
  auto r = formats::read(Format::Exp, formats::ByteView(zeros.data(), zeros.size()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the file holds more than 5,000,000 stitches, the most a stitch plan may hold");
  // This gives 4,999,995 stitches, which leaves room for the End that the reader adds.
  const formats::Bytes fewer(9'999'990, 0);
  EXPECT_TRUE(formats::read(Format::Exp, formats::ByteView(fewer.data(), fewer.size())));
}
