/*
 * Checks the parts that the formats share: looking up a format by extension, the reader's
 * finishing step, turning stops into colour changes, and the helpers for position, move splitting
 * and extents. Reader tests use blank 512-byte headers with few or no records, so what comes back
 * is mostly what finishing adds. The helper tests work on plans or plain numbers and need no file.
 */
#include "formats/format.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Format;

TEST(FormatExt, MatchesThreeLettersInAnyCase) {
  struct Case {
    const char* text;
    std::optional<Format::Kind> want;
  };
  // The text must be exactly three letters without the dot. The last case is three bytes long as
  // well, so a check of the length alone would not turn it away.
  const Case cases[] = {
      {"dst", Format::Dst}, {"DST", Format::Dst}, {"Dst", Format::Dst}, {"dsb", Format::Dsb},
      {"PES", Format::Pes}, {"pec", Format::Pec}, {"eXp", Format::Exp}, {"jef", Format::Jef},
      {"svg", Format::Svg}, {".dst", std::nullopt}, {"ds", std::nullopt}, {"dsta", std::nullopt},
      {"", std::nullopt},   {"png", std::nullopt},  {"d\xC3\xA9", std::nullopt},
  };
  for (const Case& c : cases) {
    auto f = Format::from_ext(c.text);
    // Stops the test when one side has a value and the other does not, so the reads of f and want
    // below are always valid.
    ASSERT_EQ(f.has_value(), c.want.has_value()) << c.text;
    if (f) {
      EXPECT_EQ(f->kind, *c.want) << c.text;
    }
  }
  for (Format f : formats::ALL_FORMATS) EXPECT_EQ(Format::from_ext(f.ext())->kind, f.kind);
  EXPECT_EQ(Format(Format::Exp).label(), "Melco / Bernina EXP");
}

TEST(FormatRead, ShortDstAndDsbAreRefused) {
  // One byte less than the 512-byte header.
  formats::Bytes b(511, ' ');
  EXPECT_EQ(formats::read(Format::Dst, view(b)).error(), "file too short for a DST header");
  EXPECT_EQ(formats::read(Format::Dsb, view(b)).error(), "file too short for a DSB header");
}

// The End and the colour are not in the file; the reader adds them, so even a blank design has a
// last entry and a thread for its single block.
TEST(FormatRead, BareHeaderGivesEndAndOneDefaultColour) {
  formats::Bytes b(512, ' ');
  for (Format f : {Format::Dst, Format::Dsb}) {
    auto p = formats::read(f, view(b));
    ASSERT_TRUE(p) << p.error();
    ASSERT_EQ(p->stitches.size(), 1u);
    EXPECT_EQ(p->stitches[0], (stitch::Stitch{0, 0, Cmd::End}));
    ASSERT_EQ(p->colors.size(), 1u);
    EXPECT_EQ(p->colors[0].label, "Color 1");
    EXPECT_EQ(p->colors[0].rgb, (stitch::Rgb{20, 20, 20}));
    EXPECT_TRUE(p->meta.empty());
    EXPECT_TRUE(p->threads.empty());
    EXPECT_TRUE(p->stops.empty());
  }
  // EXP has no header: no bytes at all is an empty plan.
  auto e = formats::read(Format::Exp, {});
  ASSERT_TRUE(e);
  EXPECT_EQ(e->stitches, (std::vector<stitch::Stitch>{{0, 0, Cmd::End}}));
}

TEST(FormatRead, ColourBlocksGetDefaultColoursCycling) {
  // Six colour changes: seven blocks, the seventh takes the first colour again.
  formats::Bytes b(512, ' ');
  for (int i = 0; i < 6; ++i) b.insert(b.end(), {0x00, 0x00, 0xC3});
  b.insert(b.end(), {0x00, 0x00, 0xF3});
  auto p = formats::read(Format::Dst, view(b));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->colors.size(), 7u);
  // Six default colours are used in turn by block number: block index 6 wraps round to 0 and takes
  // the first one, while its label goes on to Color 7.
  const stitch::Rgb want[] = {{20, 20, 20}, {200, 30, 40}, {30, 90, 200}, {240, 180, 20},
                              {40, 150, 60}, {140, 60, 160}, {20, 20, 20}};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(p->colors[i].label, "Color " + std::to_string(i + 1));
    EXPECT_EQ(p->colors[i].rgb, want[i]);
  }
}

// Three changes make four blocks, but only two threads are listed. The missing ones take the
// default colour of their own position, so the third block gets the third default and does not
// start again at the first. The added End stands at the last entry, (5, 7).
TEST(FormatRead, FinishKeepsListedThreadsAndAddsMissingOnes) {
  auto p = plan_of({{0, 0, Cmd::Stitch}, {0, 0, Cmd::ColorChange}, {0, 0, Cmd::ColorChange},
                    {5, 7, Cmd::ColorChange}},
                   {{{1, 2, 3}, "A"}, {{4, 5, 6}, "B"}});
  formats::finish_read(p);
  ASSERT_EQ(p.colors.size(), 4u);
  EXPECT_EQ(p.colors[1].label, "B");
  EXPECT_EQ(p.colors[2].label, "Color 3");
  EXPECT_EQ(p.colors[2].rgb, (stitch::Rgb{30, 90, 200}));
  EXPECT_EQ(p.colors[3].label, "Color 4");
  EXPECT_EQ(p.colors[3].rgb, (stitch::Rgb{240, 180, 20}));
  EXPECT_EQ(p.stitches.back(), (stitch::Stitch{5, 7, Cmd::End}));

  // More listed threads than blocks: all kept; an existing End is not doubled.
  auto q = plan_of({{1, 1, Cmd::Stitch}, {1, 1, Cmd::End}}, {{{1, 2, 3}, "A"}, {{4, 5, 6}, "B"}});
  formats::finish_read(q);
  EXPECT_EQ(q.colors.size(), 2u);
  EXPECT_EQ(q.stitches.size(), 2u);
}

TEST(FormatRead, SvgIsNeverRead) {
  // Long enough for a DST or DSB header, so the refusal comes from the format and not from the
  // length.
  formats::Bytes b(600, 'x');
  EXPECT_EQ(formats::read(Format::Svg, view(b)).error(), "SVG import is not supported");
  EXPECT_EQ(formats::read(Format::Svg, {}).error(), "SVG import is not supported");
}

// The stop splits the first block in two, and both halves must show the same thread. Colour A and
// thread 4 are therefore repeated, and B moves from index 1 to 2. Without the copy, the stitches
// after the stop would be shown in B.
TEST(FormatConvert, StopsBecomeColourChangesRepeatingTheBlock) {
  stitch::Pattern p = plan_of({{0, 0, Cmd::Stitch}, {0, 0, Cmd::Stop}, {10, 0, Cmd::Stitch},
                               {10, 0, Cmd::ColorChange}, {20, 0, Cmd::Stitch}, {20, 0, Cmd::End}},
                              {{{255, 0, 0}, "A"}, {{0, 0, 255}, "B"}});
  p.threads = {4, 7};
  p.stops = {{1, "Place fabric"}};
  const auto q = p.stops_as_color_changes();
  EXPECT_EQ(cmds(q), (std::vector<Cmd>{Cmd::Stitch, Cmd::ColorChange, Cmd::Stitch, Cmd::ColorChange, Cmd::Stitch,
                                       Cmd::End}));
  ASSERT_EQ(q.colors.size(), 3u);
  EXPECT_EQ(q.colors[0].label, "A");
  EXPECT_EQ(q.colors[1].label, "A");
  EXPECT_EQ(q.colors[2].label, "B");
  EXPECT_EQ(q.threads, (std::vector<std::size_t>{4, 4, 7}));
  EXPECT_EQ(q.stops, p.stops);
}

// The second plan is the first with the conversion done by hand: the Stop replaced and Red listed
// twice. Equal bytes mean that the writers convert stops themselves.
TEST(FormatWrite, StopWritesLikeAColourChangeOfTheSameThread) {
  const stitch::Pattern with_stop =
      plan_of({{0, 0, Cmd::Stitch}, {30, 0, Cmd::Stitch}, {30, 0, Cmd::Stop}, {30, 40, Cmd::Stitch},
               {30, 40, Cmd::ColorChange}, {0, 40, Cmd::Stitch}, {0, 40, Cmd::End}},
              {{{255, 0, 0}, "Red"}, {{0, 0, 255}, "Blue"}});
  stitch::Pattern as_change = with_stop;
  as_change.stitches[2].cmd = Cmd::ColorChange;
  as_change.colors = {{{255, 0, 0}, "Red"}, {{255, 0, 0}, "Red"}, {{0, 0, 255}, "Blue"}};
  formats::ExportOptions tc;
  // Puts the thread list into the DST header, so the repeated Red is compared too and not just the
  // records.
  tc.flags = formats::FLAG_TC_LINES;
  for (Format f : {Format::Dst, Format::Dsb, Format::Exp, Format::Svg}) {
    EXPECT_EQ(write_ok(f, with_stop, "x", tc), write_ok(f, as_change, "x", tc)) << f.ext();
  }
  // The caller's plan is left as it was.
  EXPECT_EQ(with_stop.stitches[2].cmd, Cmd::Stop);
}

// The first two moves reach the largest x and the smallest y exactly, which is still allowed; one
// more unit on either axis is refused. The position is kept in range so that it can be stored in a
// 32-bit stitch.
TEST(FormatPen, RefusesToLeaveThe32BitRange) {
  formats::Pen p;
  constexpr std::int64_t max = std::numeric_limits<std::int32_t>::max();
  EXPECT_TRUE(p.move(max - 10, -max - 1));
  EXPECT_TRUE(p.move(10, 0));
  EXPECT_FALSE(p.move(1, 0));
  EXPECT_FALSE(p.move(0, -1));
  EXPECT_EQ(p.x, max);  // a refused move leaves the position unchanged
  EXPECT_EQ(p.at(Cmd::Stitch).y, std::numeric_limits<std::int32_t>::min());
}

// The longer axis decides the number of steps, rounded up: 500 / 121 gives 5 and 1000 / 127 gives
// 8. A zero move still gives one step, so a stitch in place is not lost. The last case spans the
// whole 32-bit range on both axes: 4294967295 / 1048576 rounds up to 4096.
TEST(FormatSplit, StepsFitTheLimitAndAddUpExactly) {
  struct Case {
    std::int64_t dx, dy, limit;
    std::size_t steps;
  };
  const Case cases[] = {
      {0, 0, 121, 1},      {121, -121, 121, 1}, {122, 0, 121, 2},        {-500, 37, 121, 5},
      {1000, -999, 127, 8}, {-256, 255, 255, 2}, {4294967295LL, -4294967295LL, 1 << 20, 4096},
  };
  for (const Case& c : cases) {
    std::int64_t sx = 0, sy = 0;
    std::size_t n = 0;
    bool fits = true;
    formats::split_move(c.dx, c.dy, c.limit, [&](formats::Step s) {
      sx += s.dx;
      sy += s.dy;
      ++n;
      fits = fits && std::abs(s.dx) <= c.limit && std::abs(s.dy) <= c.limit;
    });
    EXPECT_EQ(n, c.steps) << c.dx;
    EXPECT_TRUE(fits) << c.dx;
    // The steps must add up without any rounding loss, because an error in one move would carry
    // over to all later positions.
    EXPECT_EQ(sx, c.dx);
    EXPECT_EQ(sy, c.dy);
  }
}

// The Trim, ColorChange and End sit far outside on purpose; counting any of them would widen the
// box beyond x -5 to 7 and y -2 to 3.
TEST(FormatExtents, CountOnlyStitchesAndJumps) {
  const auto p = plan_of({{-5, 3, Cmd::Jump}, {7, -2, Cmd::Stitch}, {100, 100, Cmd::Trim},
                          {-50, -50, Cmd::ColorChange}, {500, 500, Cmd::End}});
  const auto e = formats::extents(p);
  EXPECT_EQ(e.min_x, -5);
  EXPECT_EQ(e.max_x, 7);
  EXPECT_EQ(e.min_y, -2);
  EXPECT_EQ(e.max_y, 3);
  // With nothing to count the box is all zeros, and the End at (9, 9) does not pull it away from
  // the origin.
  const auto none = formats::extents(plan_of({{9, 9, Cmd::End}}));
  EXPECT_EQ(none.width(), 0);
  EXPECT_EQ(none.min_x, 0);
}
