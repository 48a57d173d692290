/*
 * Tests the JEF writer and reader against the binary layout: fixed little-endian header fields, a
 * table of thread codes, then two-byte stitch records. Writer tests build a plan, encode it with a
 * fixed time so the output repeats, and check fields by byte offset. Reader tests go the other
 * way, feeding hand-made files, some damaged, and comparing the stitches and colours that come
 * back. The last test joins both directions, and the byte helpers at the top serve both sides.
 */
#include "formats/jef.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "formats/charts.hpp"
#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Bytes;
using formats::Format;

namespace {

// Reads a little-endian field by starting at its highest byte and shifting down to the lowest. The
// value is gathered unsigned so that a set top bit is not shifted into a signed type. The caller
// must ensure that four bytes exist at `at`.
std::int32_t i32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(v);
}

// Overwrites four bytes in place and never grows the buffer, so `b` must already reach `at + 4`.
void put_i32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// The 14 timestamp digits fill bytes 8 to 21, so `b` needs at least 22 bytes.
std::string stamp(const Bytes& b) { return std::string(b.begin() + 8, b.begin() + 22); }

// A JEF header of `n` colours whose codes all are `code`, followed by `records`.
Bytes jef_file(std::int32_t n, std::int32_t code, const std::vector<std::uint8_t>& records) {
  // Each colour takes eight bytes: a four-byte code in a first table and a four-byte word in a
  // second one. Two colours give 116 + 16 = 132 bytes.
  Bytes b(116 + 8 * static_cast<std::size_t>(n), 0);
  // The size is taken before the records are appended, so the field at 0 holds the offset where
  // they start.
  put_i32(b, 0, static_cast<std::int32_t>(b.size()));
  put_i32(b, 24, n);
  for (std::int32_t i = 0; i < n; ++i) {
    put_i32(b, 116 + 4 * static_cast<std::size_t>(i), code);
    put_i32(b, 116 + 4 * static_cast<std::size_t>(n + i), 13);
  }
  for (std::uint8_t r : records) b.push_back(r);
  return b;
}

}  // namespace

TEST(JefWrite, EmptyPlanIsHeaderOneCodeAndEndMarker) {
  const Bytes b = formats::jef::write_at(plan_of({{0, 0, Cmd::End}}), 0);
  ASSERT_EQ(b.size(), 126u);
  EXPECT_EQ(i32(b, 0), 124);  // 116 + 8 x 1
  EXPECT_EQ(i32(b, 4), 20);
  EXPECT_EQ(stamp(b), "19700101000000");
  EXPECT_EQ(b[22], 0);
  EXPECT_EQ(b[23], 0);
  const std::int32_t want[] = {1, 1, 1, 0, 0, 0, 0, 550, 550, 550, 550, 250, 250, 250, 250,
                               700, 1000, 700, 1000, 700, 1000, 700, 1000, 1, 13};
  // The 25 fields run from offset 24 up to 124, where the end marker begins.
  for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(i32(b, 24 + 4 * i), want[i]) << "field at " << 24 + 4 * i;
  EXPECT_EQ(b[124], 0x80);
  EXPECT_EQ(b[125], 0x10);
}

TEST(JefWrite, TimestampIsUtcDigitsAndClampsBefore1970) {
  const stitch::Pattern p = plan_of({{0, 0, Cmd::End}});
  EXPECT_EQ(stamp(formats::jef::write_at(p, 1700000000)), "20231114221320");
  EXPECT_EQ(stamp(formats::jef::write_at(p, -86400 * 400)), "19700101000000");
  const std::string now = stamp(formats::jef::write(p));
  EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos) << now;
  // Comparing text works as a year comparison because the digits have fixed width; it relies on
  // the machine's clock being set.
  EXPECT_GE(now.substr(0, 4), "2024");
}

TEST(JefWrite, HoopCodeHalfExtentsAndFits) {
  struct Case {
    std::int32_t w, h, hoop;
    std::int32_t fits[6];  // 550 pair, 250 pair, 700 x 1000 pair
  };
  const Case cases[] = {
      {1200, 1000, 3, {-1, -1, -1, -1, 100, 500}},
      {499, 499, 1, {300, 300, 0, 0, 450, 750}},  // half extents 250 (249.5 rounds up)
      {500, 100, 3, {300, 500, 0, 200, 450, 950}},
      {1300, 1500, 2, {-1, -1, -1, -1, 50, 250}},
      {1900, 1999, 4, {-1, -1, -1, -1, -1, -1}},
      {2000, 10, 0, {-1, -1, -1, -1, -1, -1}},
  };
  // The right edge is `w - w / 2`, so an odd width survives integer division: 499 runs from -249
  // to 250.
  for (const Case& c : cases) {
    // Stitch and jump extents count; trims, colour changes and the end do not.
    const stitch::Pattern p = plan_of({{-c.w / 2, 0, Cmd::Jump},
                                       {c.w - c.w / 2, c.h, Cmd::Stitch},
                                       {c.w - c.w / 2, c.h, Cmd::Trim},
                                       {5000, 5000, Cmd::End}});
    const Bytes b = formats::jef::write_at(p, 0);
    EXPECT_EQ(i32(b, 32), c.hoop) << c.w << "x" << c.h;
    // Half extents round up, and each fit is the hoop's half size minus them. For 500 x 100 they
    // are 250 and 50, so the 550 pair gives 300 and 500. If either difference is negative both
    // become -1, as for 1200 x 1000, where 550 - 600 fails although 550 - 500 would not.
    const std::int32_t hw = (c.w + 1) / 2, hh = (c.h + 1) / 2;
    EXPECT_EQ(i32(b, 36), hw);
    EXPECT_EQ(i32(b, 40), hh);
    for (int f = 0; f < 3; ++f) {
      // The first two pairs are stored twice and the last four times, so the groups start at 52,
      // 68 and 84 and end at 116, where the thread codes begin.
      for (int rep = 0; rep < (f == 2 ? 4 : 2); ++rep) {
        const std::size_t at = 52 + 16 * static_cast<std::size_t>(f) + 8 * static_cast<std::size_t>(rep);
        EXPECT_EQ(i32(b, at), c.fits[2 * f]) << c.w << "x" << c.h << " at " << at;
        EXPECT_EQ(i32(b, at + 4), c.fits[2 * f + 1]) << c.w << "x" << c.h << " at " << at + 4;
      }
    }
  }
}

TEST(JefWrite, ConsecutiveBlocksNeverShareACode) {
  const stitch::Rgb red{255, 0, 0}, blue{11, 47, 132};
  const stitch::Pattern p = plan_of(
      {{0, 0, Cmd::Stitch}, {0, 0, Cmd::ColorChange}, {0, 0, Cmd::ColorChange}, {0, 0, Cmd::ColorChange},
       {0, 0, Cmd::End}},
      {{red, "a"}, {red, "b"}, {blue, "c"}, {red, "d"}});
  const Bytes b = formats::jef::write_at(p, 0);
  ASSERT_EQ(i32(b, 24), 4);
  bool skip[79] = {};
  // Blocking the first red's entry reproduces the choice expected for the second block, which must
  // take the next nearest thread.
  skip[10] = true;
  const auto second = static_cast<std::int32_t>(formats::charts::nearest(formats::charts::JEF, red, skip) + 1);
  EXPECT_EQ(i32(b, 116), 11);  // "Red", index 10
  EXPECT_EQ(i32(b, 120), second);
  EXPECT_NE(second, 11);
  EXPECT_EQ(i32(b, 124), 13);  // "Blue", index 12
  EXPECT_EQ(i32(b, 128), 11);  // not consecutive to the first red
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(i32(b, 132 + 4 * i), 13);
}

TEST(JefWrite, RecordsAndWordCount) {
  struct Case {
    const char* what;
    stitch::Pattern plan;
    std::vector<std::uint8_t> records;
  };
  const Case cases[] = {
      {"stitch negates y", plan_of({{10, 20, Cmd::Stitch}, {10, 20, Cmd::End}}), {10, 0xEC}},
      {"trim then jump writes only the jump",
       plan_of({{1, 1, Cmd::Stitch}, {1, 1, Cmd::Trim}, {-4, 6, Cmd::Jump}, {-4, 6, Cmd::End}}),
       {1, 0xFF, 0x80, 0x02, 0xFB, 0xFB}},
      {"colour change moves to its position",
       plan_of({{0, 0, Cmd::Stitch}, {3, -2, Cmd::ColorChange}, {3, -2, Cmd::End}}),
       {0, 0, 0x80, 0x01, 3, 2}},
      {"nothing after the end", plan_of({{0, 0, Cmd::End}, {5, 5, Cmd::Stitch}}), {}},
      {"long stitch splits into equal records", plan_of({{300, 0, Cmd::Stitch}, {300, 0, Cmd::End}}),
       {100, 0, 100, 0, 100, 0}},
      {"long colour change jumps first", plan_of({{0, 0, Cmd::ColorChange}, {0, -200, Cmd::ColorChange}}),
       {0x80, 0x01, 0, 0, 0x80, 0x02, 0, 100, 0x80, 0x01, 0, 100}},
  };
  for (const Case& c : cases) {
    const Bytes b = formats::jef::write_at(c.plan, 0);
    // The records are located through the header's own offset, so this also checks that the field
    // points at them.
    const std::size_t start = static_cast<std::size_t>(i32(b, 0));
    ASSERT_EQ(b.size(), start + c.records.size() + 2) << c.what;
    EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(start), b.end() - 2), c.records) << c.what;
    // The count is in two-byte words and includes the end marker. A colour change with its move
    // takes two words, so `0 0 80 01 3 2` counts 3 + 1 = 4.
    EXPECT_EQ(i32(b, 28), 1 + static_cast<std::int32_t>(c.records.size() / 2)) << c.what;
  }
}

TEST(JefRead, HeaderErrors) {
  EXPECT_EQ(formats::jef::read(view(Bytes(27, 0))).error(), "truncated JEF header");
  Bytes b(123, 0);
  put_i32(b, 24, 3);  // the second code would need 124 bytes
  EXPECT_EQ(formats::read(Format::Jef, view(b)).error(), "truncated JEF header");
  b.push_back(0);
  // Two codes end at exactly 116 + 8 = 124 bytes, so the file is accepted even though the second
  // table is absent.
  put_i32(b, 24, 2);
  EXPECT_TRUE(formats::read(Format::Jef, view(b)));
}

// The entry is the code's magnitude minus one, modulo 79, with 0 mapped to the first entry: 80
// gives 79 % 79 = 0 and -5 gives 4. The magnitude of the smallest code does not fit in 32 signed
// bits, hence the 64-bit constants.
TEST(JefRead, CodesMapOntoTheChartWithoutOverflow) {
  struct Case {
    std::int32_t code;
    std::size_t entry;
  };
  constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
  const Case cases[] = {{1, 0}, {0, 0}, {5, 4}, {-5, 4}, {11, 10}, {80, 0}, {79 + 11, 10},
                        {min, static_cast<std::size_t>((2147483648LL - 1) % 79)},
                        {std::numeric_limits<std::int32_t>::max(), static_cast<std::size_t>((2147483647LL - 1) % 79)}};
  for (const Case& c : cases) {
    auto p = formats::read(Format::Jef, view(jef_file(1, c.code, {})));
    ASSERT_TRUE(p) << c.code;
    ASSERT_EQ(p->colors.size(), 1u);
    EXPECT_EQ(p->colors[0].label, formats::charts::JEF[c.entry].name) << c.code;
    EXPECT_EQ(p->colors[0].rgb, formats::charts::JEF[c.entry].rgb) << c.code;
  }
}

// Moves are relative and y is negated: after (5, 2), the jump bytes F6 03 mean -10 and 3, giving
// (-5, -1). However reading stops, the plan closes with an End at the last position reached.
TEST(JefRead, RecordsAndStops) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<stitch::Stitch> want;
  };
  const Case cases[] = {
      {"stitch, jump, colour change, end",
       jef_file(1, 1, {5, 0xFE, 0x80, 0x02, 0xF6, 3, 0x80, 0x01, 1, 1, 0x80, 0x10, 9, 9}),
       {{5, 2, Cmd::Stitch}, {-5, -1, Cmd::Jump}, {-4, -2, Cmd::ColorChange}, {-4, -2, Cmd::End}}},
      {"unknown control stops", jef_file(1, 1, {1, 1, 0x80, 0x07, 1, 1, 2, 2}),
       {{1, -1, Cmd::Stitch}, {1, -1, Cmd::End}}},
      {"control record cut short stops", jef_file(1, 1, {1, 1, 0x80, 0x02, 1}),
       {{1, -1, Cmd::Stitch}, {1, -1, Cmd::End}}},
      {"odd trailing byte ignored", jef_file(1, 1, {1, 1, 7}), {{1, -1, Cmd::Stitch}, {1, -1, Cmd::End}}},
  };
  for (const Case& c : cases) {
    auto p = formats::read(Format::Jef, view(c.file));
    ASSERT_TRUE(p) << c.what;
    EXPECT_EQ(p->stitches, c.want) << c.what;
  }
  // A stitch-data offset beyond the file gives only the End, with the listed colours.
  Bytes far = jef_file(2, 3, {1, 1});
  put_i32(far, 0, 100000);
  auto p = formats::read(Format::Jef, view(far));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->stitches, (std::vector<stitch::Stitch>{{0, 0, Cmd::End}}));
  EXPECT_EQ(p->colors.size(), 2u);
  EXPECT_EQ(p->colors[0].label, "White");
}

TEST(JefRoundTrip, KeepsEveryStitchPosition) {
  stitch::Pattern p;
  p.colors = {{{255, 0, 0}, "r"}, {{0, 0, 255}, "b"}};
  p.stitches = {{0, 0, Cmd::Stitch},    {127, -127, Cmd::Stitch}, {-300, 450, Cmd::Jump},
                {-290, 455, Cmd::Stitch}, {-290, 455, Cmd::Trim},   {1000, -1000, Cmd::Jump},
                {1000, -1000, Cmd::ColorChange}, {1100, -900, Cmd::Stitch}, {1100, -900, Cmd::End}};
  auto b = formats::write(Format::Jef, p, "x");
  ASSERT_TRUE(b);
  auto q = formats::read(Format::Jef, view(*b));
  ASSERT_TRUE(q) << q.error();
  // The stitch lists themselves would differ, since JEF drops the trim and long moves are split
  // into several records, so positions are compared instead.
  EXPECT_EQ(needle_points(*q), needle_points(p));
  EXPECT_EQ(q->stitches.back(), (stitch::Stitch{1100, -900, Cmd::End}));
  ASSERT_EQ(q->colors.size(), 2u);
  EXPECT_EQ(q->colors[0].label, "Red");
  EXPECT_EQ(q->colors[1].label, formats::charts::JEF[formats::charts::nearest(formats::charts::JEF, {0, 0, 255})].name);
}
