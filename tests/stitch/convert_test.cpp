/*
 * Checks the conversions between machine patterns, stitch blocks, hand stitches and design objects
 * on small inputs with exact expected results. Pattern coordinates are whole tenths of a
 * millimetre, while hand stitches use millimetres, so 10 in a pattern becomes 1.0 in an object.
 * The two list edits, splitting long stitches and removing short ones, change the vector in place
 * and return a count. Most cases pin down what happens to commands such as jumps, trims and stops,
 * since these must survive with the right position and order.
 */
#include "stitch/convert/convert.hpp"

#include <gtest/gtest.h>

#include "stitch/fixture.hpp"
#include "stitch/plan_check.hpp"
#include "support/plans.hpp"

namespace {

using design::ManualCmd;
using design::ManualStitch;
using geom::Pt;
using stitch::Cmd;
using test_support::cmds;

TEST(StopsAsColorChanges, StopRepeatsTheCurrentThread) {
  stitch::Pattern p;
  // The stop is entry 1 and must become a colour change in place. Nothing is inserted or removed,
  // so the indexes in stops and the one-per-entry meta stay valid.
  p.stitches = {{0, 0, Cmd::Stitch}, {0, 0, Cmd::Stop}, {10, 0, Cmd::Stitch},
                {10, 0, Cmd::ColorChange}, {20, 0, Cmd::Stitch}, {20, 0, Cmd::End}};
  p.meta.resize(6);
  p.colors = {{{1, 2, 3}, "A"}, {{4, 5, 6}, "B"}};
  p.threads = {7, 8};
  p.stops = {{1, "Obj: stop after this object"}};
  ASSERT_TRUE(stitch_test::check_plan(p));
  const auto q = p.stops_as_color_changes();
  EXPECT_EQ(cmds(q), (std::vector<Cmd>{Cmd::Stitch, Cmd::ColorChange, Cmd::Stitch, Cmd::ColorChange, Cmd::Stitch,
                                       Cmd::End}));
  // Each stop adds a colour block: two colours and one stop give three. The new block repeats the
  // colour and thread in use at the stop, so A and 7 appear twice.
  ASSERT_EQ(q.colors.size(), 3u);
  EXPECT_EQ(q.colors[0].label, "A");
  EXPECT_EQ(q.colors[1].label, "A");
  EXPECT_EQ(q.colors[2].label, "B");
  EXPECT_EQ(q.threads, (std::vector<std::size_t>{7, 7, 8}));
  EXPECT_EQ(q.stops, p.stops);
  EXPECT_EQ(q.meta, p.meta);
  // The plan of a design with a stop converts the same way.
  design::Design d;
  stitch_test::add_line(d, {{0, 0}, {10, 0}}).seq.stop_after = true;
  stitch_test::add_line(d, {{0, 5}, {10, 5}}, 2);
  const auto plan = stitch_test::build(d);
  ASSERT_TRUE(stitch_test::check_plan(plan));
  const auto conv = plan.stops_as_color_changes();
  EXPECT_EQ(conv.threads, (std::vector<std::size_t>{0, 0, 2}));
  EXPECT_EQ(stitch::Pattern{}.stops_as_color_changes(), stitch::Pattern{});
}

TEST(BlocksToManual, MarkersThenJumpThenStitches) {
  stitch::Block both, trim, plain;
  both.points = {{0, 0}, {1, 0}};
  // This block asks for a stop and a trim, but just the stop marker comes out. The empty block
  // passed after it adds nothing to the list.
  both.stop = "Lay the fabric";
  both.trim = true;
  trim.points = {{5, 0}};
  trim.trim = true;
  plain.points = {{7, 0}, {8, 0}};
  const auto m = stitch::blocks_to_manual({both, stitch::Block{}, trim, plain});
  const std::vector<ManualStitch> want = {
      {{0, 0}, ManualCmd::Stop}, {{0, 0}, ManualCmd::Jump}, {{1, 0}, ManualCmd::Stitch},
      {{5, 0}, ManualCmd::Trim}, {{5, 0}, ManualCmd::Jump},
      {{7, 0}, ManualCmd::Jump}, {{8, 0}, ManualCmd::Stitch},
  };
  EXPECT_EQ(m, want);
  // Hand blocks convert back to the same blocks.
  EXPECT_EQ(stitch::manual_blocks(m).size(), 3u);
  // A hand stitch holds a point and a command but no text, so "Lay the fabric" is replaced by a
  // fixed label on the way back.
  EXPECT_EQ(stitch::manual_blocks(m)[0].stop, "Stop (set by hand)");
}

TEST(SplitLongStitches, InsertsEvenPointsAndLeavesJumps) {
  std::vector<ManualStitch> l = {{{0, 0}, ManualCmd::Jump}, {{7, 0}, ManualCmd::Stitch}, {{27, 0}, ManualCmd::Jump}};
  // The result counts stitches that were split, not points added. The 7 mm stitch needs ⌈7 / 3⌉ =
  // 3 parts, so two points go in, while the 20 mm jump stays whole.
  EXPECT_EQ(stitch::split_long_stitches(l, 3.0), 1u);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_NEAR(l[1].p.x, 7.0 / 3, 1e-12);
  EXPECT_NEAR(l[2].p.x, 14.0 / 3, 1e-12);
  EXPECT_EQ(l[1].cmd, ManualCmd::Stitch);
  EXPECT_EQ(l[4].cmd, ManualCmd::Jump);

  std::vector<ManualStitch> small = {{{0, 0}, ManualCmd::Jump}, {{1, 0}, ManualCmd::Stitch}};
  EXPECT_EQ(stitch::split_long_stitches(small, 0.2), 1u);  // limit 0.5
  // With the limit raised to 0.5 the 1 mm stitch gets one middle point. A limit of 0.2 would make
  // five parts and a size of 6, so the size tells them apart where the return value can't.
  EXPECT_EQ(small.size(), 3u);
  std::vector<ManualStitch> empty;
  EXPECT_EQ(stitch::split_long_stitches(empty, 1.0), 0u);
}

TEST(RemoveShortStitches, KeepsStitchesBeforeCommandsAndTheLast) {
  std::vector<ManualStitch> a = {{{0, 0}, ManualCmd::Stitch}, {{0.2, 0}, ManualCmd::Stitch}, {{1, 0}, ManualCmd::Stitch}};
  // The middle point is 0.2 mm from the one before it and goes. The last point stays, so the line
  // still ends at (1, 0).
  EXPECT_EQ(stitch::remove_short_stitches(a, 0.5), 1u);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1].p, (Pt{1, 0}));
  // The same 0.2 mm stitch now comes right before a trim and is kept, so the thread is still cut
  // where the sewing ended.
  std::vector<ManualStitch> b = {{{0, 0}, ManualCmd::Stitch}, {{0.2, 0}, ManualCmd::Stitch}, {{0.2, 0}, ManualCmd::Trim}};
  EXPECT_EQ(stitch::remove_short_stitches(b, 0.5), 0u);
  EXPECT_EQ(b.size(), 3u);
}

TEST(PatternToObjects, OneObjectPerColourBlock) {
  stitch::Pattern p;
  p.stitches = {{300, 0, Cmd::Jump}, {10, 0, Cmd::Stitch}, {20, 0, Cmd::Stitch}, {20, 0, Cmd::End}};
  design::Design d;
  stitch::pattern_to_objects(p, d);
  ASSERT_EQ(d.objects.size(), 1u);
  const auto* s = d.objects[0].shape.get_if<design::Stitches>();
  ASSERT_TRUE(s);
  // The lead-in jump to 30 mm is replaced by a jump to the block's first stitch at 1 mm, and the
  // end command isn't copied.
  EXPECT_EQ(s->pts, (std::vector<ManualStitch>{
                        {{1, 0}, ManualCmd::Jump}, {{1, 0}, ManualCmd::Stitch}, {{2, 0}, ManualCmd::Stitch}}));
  EXPECT_EQ(d.objects[0].style, design::params::Style::Run);
  // No colour entry: a grey thread named "Thread" is added.
  EXPECT_EQ(d.threads.size(), 6u);
  EXPECT_EQ(d.threads.back().name, "Thread");
  EXPECT_EQ(d.objects[0].color, 5u);
}

TEST(PatternToObjects, ColourBlocksMatchOrAddThreads) {
  stitch::Pattern p;
  p.stitches = {{0, 0, Cmd::Stitch},      {10, 0, Cmd::Stitch}, {10, 0, Cmd::Trim},
                {10, 0, Cmd::ColorChange}, {50, 0, Cmd::Jump},   {10, 0, Cmd::ColorChange},
                {20, 0, Cmd::Stitch},      {30, 0, Cmd::Stitch}, {30, 0, Cmd::End}};
  // Near black is close enough to reuse thread 0. The jump-only block still uses up its colour
  // entry, so the third block gets Green and not "Skipped"; Green has no match and becomes thread
  // 5.
  p.colors = {{{21, 20, 20}, "Near black"}, {{0, 0, 200}, "Skipped"}, {{0, 255, 0}, "Green"}};
  design::Design d;
  stitch::pattern_to_objects(p, d);
  // The block of only a jump makes no object and no thread.
  ASSERT_EQ(d.objects.size(), 2u);
  EXPECT_EQ(d.objects[0].color, 0u);
  EXPECT_EQ(d.objects[1].color, 5u);
  EXPECT_EQ(d.threads.size(), 6u);
  EXPECT_EQ(d.threads[5].name, "Green");
  const auto& first = d.objects[0].shape.get_if<design::Stitches>()->pts;
  EXPECT_EQ(first.back(), (ManualStitch{{1, 0}, ManualCmd::Trim}));
}

}  // namespace
