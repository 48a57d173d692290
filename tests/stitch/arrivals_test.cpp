/*
 * Tests what is reported about how the machine reaches each object, and where an object's
 * stitching starts and ends. The arrival sentences are checked first on hand-filled values, then
 * the values themselves are checked on a plan written stitch by stitch, and both together on a
 * plan built from a design. The remaining tests give blocks, an object with entry and exit points
 * and a starting position to ends and inner_moves, which have to agree on the order and direction
 * in which the blocks are sewn.
 */
#include "stitch/arrivals.hpp"

#include <gtest/gtest.h>

#include <string>

#include "stitch/fixture.hpp"
#include "stitch/hand_plan.hpp"

namespace {

using stitch::Stage;
using stitch::plan::Arrival;
using stitch_test::HandPlan;

// ---- describe ----

struct DescribeCase {
  const char* name;
  Arrival arrival;
  bool inches;
  std::string want;
};

class Describe : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, Sentence) { EXPECT_EQ(GetParam().arrival.describe(GetParam().inches), GetParam().want); }

// The arguments come in another order than the fields: first is last here, so that the table can
// leave it out, but sits before the colour change in Arrival.
Arrival arrival(std::size_t trims, double jump, double travel, bool cc = false, bool stop = false, bool first = false) {
  return Arrival{trims, jump, travel, first, cc, stop};
}

// Being first hides everything else, and a colour change hides the trim. Other parts are joined in
// a fixed order: stop, thread, jump, travel. Lengths get one decimal in millimetres and two in
// inches, so 25.4 mm reads 1.00 in. The 5.25 mm travel reads 5.2 because it is an exact tie, which
// goes to the even digit.
INSTANTIATE_TEST_SUITE_P(
    Arrivals, Describe,
    ::testing::Values(
        DescribeCase{"First", arrival(2, 30, 4, true, true, true), false, "It starts the design."},
        DescribeCase{"UnbrokenThread", arrival(0, 0, 0), false, "It starts where the last object ended, with no trim."},
        DescribeCase{"TrimThenJump", arrival(1, 12.5, 0), false, "The thread is trimmed, then a 12.5 mm jump."},
        DescribeCase{"ColourChangeHidesTrim", arrival(1, 0, 0, true), false, "The thread changes."},
        DescribeCase{"StopBeforeColourChange", arrival(0, 0, 0, true, true), false,
                     "The machine stops, then the thread changes."},
        DescribeCase{"ZeroJumpUnmentioned", arrival(0, 0.0, 0), false,
                     "It starts where the last object ended, with no trim."},
        DescribeCase{"ShortestJump", arrival(0, 0.1, 0), false, "A 0.1 mm jump."},
        DescribeCase{"TravelStartsWithDigit", arrival(0, 0, 3.04), false, "3.0 mm of travel under stitching."},
        DescribeCase{"Everything", arrival(1, 20, 5.25, false, true), false,
                     "The machine stops, then the thread is trimmed, then a 20.0 mm jump, then 5.2 mm of travel "
                     "under stitching."},
        DescribeCase{"InchJump", arrival(0, 25.4, 0), true, "A 1.00 in jump."},
        DescribeCase{"InchTravel", arrival(1, 0, 12.7), true,
                     "The thread is trimmed, then 0.50 in of travel under stitching."}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- arrivals ----

TEST(Arrivals, EmptyPlanGivesEmptySlots) {
  // There is a slot for each object asked for, even when the plan never reaches it.
  EXPECT_EQ(stitch::plan::arrivals({}, 3), std::vector<std::optional<Arrival>>(3));
  EXPECT_TRUE(stitch::plan::arrivals({}, 0).empty());
}

TEST(Arrivals, StretchesBetweenObjects) {
  HandPlan h;
  h.jump(10, 0, 0).color_change(0)                   // before the first object: still "first"
      .stitch(10, 0, 0, Stage::Tie).stitch(11, 0, 0)  // object 0 from its tie-in on
      .trim(0).jump(21, 0, 1).jump(31, 0, 1)          // trim and 20 mm of jumps
      .travel(33, 0, 1).travel(34, 0, 1)              // 3 mm hidden travel before the tie-in
      .stitch(34, 0, 1, Stage::Tie).stitch(35, 0, 1)
      .stitch(36, 0, 0)                               // object 0 again: its slot stays
      .stop(0).color_change(2).trim(2).stitch(36, 0, 5)  // object 5 is beyond the count: clears
      .jump(36, 0, 2).stitch(36, 0, 2)                // zero-length jump
      .end();
  // Asking for four objects makes slots 0 to 3, so object 5 in the plan has none.
  const auto got = stitch::plan::arrivals(h.plan, 4);
  ASSERT_EQ(got.size(), 4u);
  ASSERT_TRUE(got[0] && got[1] && got[2]);
  // Object 3 has no stitch in the plan, so its slot stays empty.
  EXPECT_FALSE(got[3]);
  // The 10 mm jump from the origin and the colour change are kept in the values, though the
  // sentence for a first object mentions neither. The later return to object 0 doesn't overwrite
  // them.
  EXPECT_EQ(*got[0], (Arrival{0, 10.0, 0.0, true, true, false}));
  EXPECT_EQ(got[1]->trims, 1u);
  // Both jumps add up: from x = 11 to 21 and on to 31. The travel then goes to 33 and 34, 2 + 1 =
  // 3 mm.
  EXPECT_DOUBLE_EQ(got[1]->jump_mm, 20.0);
  EXPECT_DOUBLE_EQ(got[1]->travel_mm, 3.0);
  EXPECT_FALSE(got[1]->first);
  EXPECT_EQ(got[1]->describe(false), "The thread is trimmed, then a 20.0 mm jump, then 3.0 mm of travel under stitching.");
  // The stop, colour change and trim came before the stitch of object 5, which ended that stretch.
  // Object 2 is left with a jump of no length.
  EXPECT_EQ(*got[2], (Arrival{0, 0.0, 0.0, false, false, false}));
}

TEST(Arrivals, AssembledDesignDescribesEachObject) {
  design::Design d;
  stitch_test::add_line(d, {{-20, 0}, {-10, 0}});
  stitch_test::add_line(d, {{-10, 0}, {0, 0}});  // continues on the same thread
  stitch_test::add_line(d, {{20, 0}, {30, 0}});  // far away: trimmed and jumped to
  stitch_test::add_line(d, {{30, 5}, {40, 5}}, 1);
  const auto plan = stitch_test::build(d);
  const auto got = stitch::plan::arrivals(plan, d.objects.size());
  ASSERT_EQ(got.size(), 4u);
  ASSERT_TRUE(got[0] && got[1] && got[2] && got[3]);
  EXPECT_EQ(got[0]->describe(false), "It starts the design.");
  EXPECT_EQ(got[1]->describe(false), "It starts where the last object ended, with no trim.");
  EXPECT_EQ(got[2]->describe(false), "The thread is trimmed, then a 20.0 mm jump.");
  EXPECT_EQ(got[3]->describe(false), "The thread changes, then a 5.0 mm jump.");
}

// ---- ends and inner moves ----

stitch::Block block(std::vector<geom::Pt> pts, bool reversible = false, bool closed = false) {
  // By default a block is open and has to be sewn in the given direction.
  stitch::Block b;
  b.points = std::move(pts);
  b.reversible = reversible;
  b.closed = closed;
  return b;
}

using Ends = std::optional<std::pair<geom::Pt, geom::Pt>>;

TEST(Ends, EmptyBlocksGiveNothing) {
  design::EmbObject o;
  o.seq.exit = geom::Pt{5, 5};
  std::optional<geom::Pt> from = geom::Pt{1, 1};
  // An exit point alone doesn't make an end: with no points in either block the result is empty.
  EXPECT_EQ(stitch::plan::ends({block({}), block({})}, o, from), Ends{});
  from.reset();
  // Moves lie between blocks, so a single block has none.
  EXPECT_TRUE(stitch::plan::inner_moves({block({{0, 0}, {1, 0}})}, o, from).empty());
}

TEST(Ends, ClosedRingStartsNearestTheExitWhateverTheEntry) {
  design::EmbObject o;
  o.seq.entry = geom::Pt{0, 0};
  o.seq.exit = geom::Pt{11, 11};
  const std::vector<stitch::Block> ring = {block({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false, true)};
  // Both the entry and this position would favour the corner (0, 0), which shows that the exit
  // decides.
  std::optional<geom::Pt> from = geom::Pt{-5, 0};
  // A closed ring ends where it starts, so both ends are (10, 10), the corner closest to (11, 11).
  EXPECT_EQ(stitch::plan::ends(ring, o, from), (Ends{{{10, 10}, {10, 10}}}));
}

TEST(Ends, LoneReversibleLineEndsNearTheExit) {
  design::EmbObject o;
  o.seq.exit = geom::Pt{0, 1};
  std::optional<geom::Pt> from = geom::Pt{0, 0};
  EXPECT_EQ(stitch::plan::ends({block({{0, 0}, {10, 0}}, true)}, o, from), (Ends{{{10, 0}, {0, 0}}}));
  // Not reversible: sewn as generated.
  EXPECT_EQ(stitch::plan::ends({block({{0, 0}, {10, 0}})}, o, from), (Ends{{{0, 0}, {10, 0}}}));
}

TEST(Ends, BlocksChainFromTheEntryPoint) {
  design::EmbObject o;
  o.seq.entry = geom::Pt{20, 0};
  o.seq.exit = geom::Pt{0, 0};  // two blocks: the exit has no effect
  const std::vector<stitch::Block> blocks = {block({{0, 0}, {19, 0}}, true), block({}),
                                             block({{0, 5}, {18, 5}}, true)};
  std::optional<geom::Pt> from;
  // From the entry (20, 0) the nearer end of the first block is (19, 0), so it is sewn backwards
  // to (0, 0). The empty block is passed over, and the last one starts at (0, 5) and ends at (18,
  // 5).
  EXPECT_EQ(stitch::plan::ends(blocks, o, from), (Ends{{{19, 0}, {18, 5}}}));
  // Clears the starting position again, so that both calls begin from the entry point alone.
  from.reset();
  const auto moves = stitch::plan::inner_moves(blocks, o, from);
  ASSERT_EQ(moves.size(), 1u);
  // One move joins the end of the first block to the start of the last; the empty block between
  // adds none.
  EXPECT_EQ(moves[0], (std::pair<geom::Pt, geom::Pt>{{0, 0}, {0, 5}}));
}

}  // namespace
