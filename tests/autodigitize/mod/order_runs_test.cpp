/*
 * Pins down how moves between embroidery objects are priced and how short runs of one colour are
 * put into a cheaper sewing order. Most tests collect objects in a Maker, adjust them there if
 * needed, and hand them to prepare, whose Data feeds the pricing and ordering functions. Limits
 * such as the object to follow or the below lists must be in place before the ordering call. A
 * sequence lists object indices, while the entries beside it are looked up by object index and
 * hold a point only where a start is forced. Distances are in millimetres and a trim costs a flat
 * 40, so the expected charges can be added up by hand.
 */
#include "autodigitize/mod/order_runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "autodigitize/mod/order_fixture.hpp"

namespace {

using namespace autodigitize;
using namespace autodigitize::order;
using order_test::Maker;
using geom::Pt;
using Seq = std::vector<std::size_t>;
using Entries = std::vector<std::optional<Pt>>;

// A longer move is charged as a trim unless later stitching hides it; a shorter one can still cost
// as much when too much of it shows.
constexpr double TRIM_LEN = 3.0;

// A path with two hand-made blocks: a reversible one from a to b and a fixed
// one from c to d.
std::size_t two_block_path(Maker& m, Pt a, Pt b, Pt c, Pt d) {
  auto obj = new_object(m.design, design::Path{design::geometry::corners({a, b, c, d}), false},
                        design::params::Style::Run, 0);
  design::BlockList blocks;
  // Only this block can be turned, so the direction decides the travel to c: entered at a it
  // leaves from b, entered at b it leaves from a. The end at d stays the same either way.
  blocks.push_back(stitch::Block{.points = {a, b}, .reversible = true});
  blocks.push_back(stitch::Block{.points = {c, d}});
  obj.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  return m.add(std::move(obj), 0, false);
}

TEST(OrderRuns, ProfileChargeWeighsSamplesByWhatIsStillToCome) {
  using S = MoveProfile::Sample;
  // A profile is a length and its samples, each with a bit mask of the run members it crosses and
  // what else lies there. The charge is the length plus 40 / 1.5 for each visible millimetre, up
  // to a trim. In the sewn-member case, member 0b01 is no longer in the unsewn mask 0b10, so its
  // sample counts a quarter and the bare one counts fully: (0.25 + 1) / 2 = 0.625.
  const struct {
    const char* what;
    MoveProfile profile;
    std::uint32_t unsewn;
    double want;
  } cases[] = {
      {"short: its length", {0.4, {}}, 0, 0.4},
      {"long without a later fill: a trim", {5.0, {}}, 0, 40.0},
      {"long between two points of a later fill: its length", {5.0, {S{0, Under::SewnAfter}}}, 0, 5.0},
      {"under a member still to come: hidden", {1.0, {S{0b01, Under::Bare}, S{0b10, Under::Bare}}}, 0b11, 1.0},
      {"under a sewn member: a quarter", {1.0, {S{0b01, Under::Bare}, S{0, Under::Bare}}}, 0b10,
       1.0 + 0.625 * 40.0 / 1.5},
      {"over stitching sewn before the run: a quarter", {1.0, {S{0, Under::SewnBefore}}}, 0,
       1.0 + 0.25 * 40.0 / 1.5},
      {"bare and longer than 1 mm visible: a trim", {2.0, {S{0, Under::Bare}}}, 0, 40.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(profile_charge(c.profile, c.unsewn, TRIM_LEN), c.want, 1e-9) << c.what;
  }
}

TEST(OrderRuns, ALongMoveIsHiddenOnlyBetweenTwoPointsOfOneLaterFill) {
  Maker m;
  const auto before = m.fill(0, 20, 40, 30, 0);
  const auto r1 = m.path({{2, 5}, {6, 5}}, 0);
  const auto r2 = m.path({{20, 5}, {24, 5}}, 0);
  const auto later = m.fill(0, 0, 40, 10, 0);
  const auto other = m.fill(0, 0, 40, 10, 1);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  // Positions 1 and 2 form the run, so the first fill counts as sewn before it and the last two as
  // sewn after it.
  const Seq seq{before, r1, r2, later, other};
  const struct {
    const char* what;
    Pt x, y;
    std::size_t samples;
  } cases[] = {
      {"both ends on the later fill", {6, 5}, {20, 5}, 1},
      {"one end 0.25 beside it", {6, 10.25}, {20, 5}, 1},
      {"one end 0.4 beside it", {6, 10.4}, {20, 5}, 0},
      {"both ends on the fill sewn before", {6, 25}, {20, 25}, 0},
  };
  for (const auto& c : cases) {
    // For a move this long, an empty sample list is the sign that it is not hidden, which the
    // charge then turns into a trim.
    const MoveProfile prof = move_profile(data, seq, 1, 2, c.x, c.y);
    EXPECT_EQ(prof.samples.size(), c.samples) << c.what;
  }
  // Hidden, the move costs its length, 20 − 6 = 14; the same move over the earlier fill costs a
  // trim.
  EXPECT_DOUBLE_EQ(profile_charge(move_profile(data, seq, 1, 2, {6, 5}, {20, 5}), 0, TRIM_LEN), 14.0);
  EXPECT_DOUBLE_EQ(profile_charge(move_profile(data, seq, 1, 2, {6, 25}, {20, 25}), 0, TRIM_LEN), 40.0);
}

TEST(OrderRuns, ProfileSamplesKnowMembersAndWhatLiesBeforeAndAfter) {
  Maker m;
  const auto before = m.fill(0, 0, 1, 10, 0);
  const auto r1 = m.path({{1.5, 5}, {1.5, 8}}, 0);
  const auto r2 = m.path({{3, 4}, {3, 7}}, 0);
  const auto later = m.fill(2.5, 0, 10, 1, 0);
  // Without pull compensation the fills should end at their drawn edges, x = 1 and y = 1, which
  // the sample positions below rely on.
  m.made[before].object.params.pull_comp = 0.0;
  m.made[later].object.params.pull_comp = 0.0;
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  const Seq seq{before, r1, r2, later};
  // From inside the earlier fill across the first member to the second: 2.5 mm, 25 samples.
  const MoveProfile prof = move_profile(data, seq, 1, 2, {0.5, 5}, {3, 5});
  // Samples sit in the middle of 0.1 mm steps, so sample i lies at x = 0.5 + 0.1 · (i + 0.5). Bit
  // 0 of the mask stands for the first run member and bit 1 for the second.
  ASSERT_EQ(prof.samples.size(), 25u);
  EXPECT_EQ(prof.samples[0].under, Under::SewnBefore);   // x = 0.55
  EXPECT_EQ(prof.samples[0].members, 0u);
  EXPECT_EQ(prof.samples[10].under, Under::Bare);        // x = 1.55, on the first member
  EXPECT_EQ(prof.samples[10].members, 0b01u);
  EXPECT_EQ(prof.samples[24].members, 0b10u);            // x = 2.95, on the second
  // This move is also 2.5 mm long; its last sample is near (4.96, 0.53), inside the later fill.
  const MoveProfile low = move_profile(data, seq, 1, 2, {3, 2}, {5, 0.5});
  EXPECT_EQ(low.samples.back().under, Under::SewnAfter);  // on the later fill
}

TEST(OrderRuns, ARunAtTheStartPaysItsInnerChargesButNoEntry) {
  for (const bool lead : {false, true}) {
    Maker m;
    // Entered at a it pays 2 of inner travel, at b a trim.
    const auto x = two_block_path(m, {0, 0}, {5, 0}, {7, 0}, {8, 0});
    const auto y = m.path({{50, 0}, {55, 0}}, 0);
    const auto first = m.path({{-80, 40}, {-75, 40}}, 1);
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    const Seq seq = lead ? Seq{first, x, y} : Seq{x, y};
    // The last two arguments are the position where the run starts and its number of members, so
    // the leading object is context and is not moved.
    const auto choice = best_run_order(data, seq, Entries(data.size()), lead ? 1 : 0, 2);
    ASSERT_TRUE(choice);
    // x entered at a (inner 2) and one trim between the members; the run
    // after another object also pays a trim to reach it.
    EXPECT_DOUBLE_EQ(choice->charge, lead ? 82.0 : 42.0) << lead;
  }
}

TEST(OrderRuns, ExitIsChargedOnlyBeforeAnObjectOfTheRunColour) {
  const struct {
    const char* what;
    std::size_t next_colour;
    bool next;
    double want;
  } cases[] = {
      {"nothing follows", 0, false, 40.0},
      {"another colour follows", 1, true, 40.0},
      {"its colour follows far off", 0, true, 80.0},
  };
  for (const auto& c : cases) {
    Maker m;
    // The nearest ends are 45 mm apart, so the run itself costs one trim in any order and
    // direction; anything above 40 is the exit.
    m.path({{0, 0}, {5, 0}}, 0);
    m.path({{50, 0}, {55, 0}}, 0);
    Seq seq{0, 1};
    if (c.next) seq.push_back(m.path({{200, 0}, {205, 0}}, c.next_colour, 1));
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    const auto choice = best_run_order(data, seq, Entries(data.size()), 0, 2);
    ASSERT_TRUE(choice) << c.what;
    EXPECT_DOUBLE_EQ(choice->charge, c.want) << c.what;
  }
}

TEST(OrderRuns, OfEqualOrdersTheFirstFoundIsKept) {
  Maker m;
  m.path({{0, 0}, {5, 0}}, 0);
  m.path({{50, 0}, {55, 0}}, 0);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  // The order comes back as pairs of member number and direction, where direction 0 starts at the
  // drawn beginning and 1 at the other end.
  const auto choice = best_run_order(data, {0, 1}, Entries(2), 0, 2);
  ASSERT_TRUE(choice);
  // Every order costs one trim; the last member with the lowest number and
  // direction wins, reached from the first cell that got that charge.
  EXPECT_EQ(choice->order, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}, {0, 0}}));
}

TEST(OrderRuns, ForcesOnlyStartsThePlannerWouldNotPick) {
  Maker m;
  // Entering p at b saves a trim inside it: its blocks are (0, 0)–(5, 0), then (−2, 0)–(−1, 0).
  const auto p = two_block_path(m, {0, 0}, {5, 0}, {-2, 0}, {-1, 0});
  const auto q = m.path({{-20, 0}, {-1.3, 0}}, 0);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  // Entered at a, p travels from (5, 0) to (−2, 0), 7 mm and so a trim; entered at b it travels
  // only the 2 mm from (0, 0).
  ASSERT_DOUBLE_EQ(data.inner[p][0], 40.0);
  ASSERT_DOUBLE_EQ(data.inner[p][1], 2.0);
  Seq seq{q, p};
  Entries entries(data.size());
  reorder_runs(data, seq, entries, false);
  EXPECT_EQ(seq, (Seq{p, q}));
  // p starts the design at b, which the planner would not choose.
  EXPECT_EQ(entries[p], (Pt{5, 0}));
  // q is sewn from b too, but coming from (−1, 0) the planner starts there anyway.
  EXPECT_FALSE(entries[q]);
  const auto choice = best_run_order(data, {p, q}, Entries(data.size()), 0, 2);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->order, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 1}}));
  // This is 2 of travel inside p plus the 0.3 mm from (−1, 0) to q's near end at (−1.3, 0).
  EXPECT_NEAR(choice->charge, 2.3, 1e-9);
}

TEST(OrderRuns, BelowIsRespectedInsideARun) {
  for (const bool constrained : {false, true}) {
    Maker m;
    const auto lead = m.path({{-10, 0}, {-0.2, 0}}, 1);
    const auto y = m.path({{0, 0}, {5, 0}}, 0);
    const auto x = m.path({{5.3, 0}, {10, 0}}, 0);
    const auto z = m.path({{10.3, 0}, {15, 0}}, 0);
    // The limit names an object id, not an index, and has to be set before prepare reads it.
    if (constrained) m.made[y].after = {m.made[z].object.id};  // y must follow z
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    // The starting order already has z before y, so it is valid with and without the limit.
    // Unlimited, the chain from lead through y, x and z has gaps of only 0.2 and 0.3 mm.
    Seq seq{lead, x, z, y};
    Entries entries(data.size());
    reorder_runs(data, seq, entries, false);
    if (!constrained) {
      EXPECT_EQ(seq, (Seq{lead, y, x, z}));
    } else {
      // Only the required precedence is checked, leaving the place of x open.
      const auto at = [&](std::size_t k) { return std::find(seq.begin(), seq.end(), k) - seq.begin(); };
      EXPECT_LT(at(z), at(y));
    }
  }
}

TEST(OrderRuns, RunsThatCannotBeOrderedOrAreTooLongStayAsTheyAre) {
  {
    Maker m;
    const auto a = m.path({{50, 0}, {55, 0}}, 0);
    const auto b = m.path({{0, 0}, {5, 0}}, 0);
    auto data = prepare(std::move(m.made), TRIM_LEN);
    data.below[a] = {b};  // a cycle that preparing would have broken
    data.below[b] = {a};
    // Each member waits for the other, so neither can go first and no order is returned.
    EXPECT_FALSE(best_run_order(data, {a, b}, Entries(2), 0, 2));
    Seq seq{a, b};
    // Filling the entries with a marker point shows that they are left alone, not merely cleared.
    Entries entries(2, Pt{1, 1});
    reorder_runs(data, seq, entries, false);
    EXPECT_EQ(seq, (Seq{a, b}));
    EXPECT_EQ(entries, Entries(2, Pt{1, 1}));
  }
  {
    // Nine short paths in a zigzag the exact ordering would straighten.
    Maker m;
    Seq seq;
    // The x positions run 0, 41, 2, 43 and so on, so each move as drawn crosses about 40 mm. Nine
    // members are one more than the ordering accepts.
    for (int i = 0; i < 9; ++i) seq.push_back(m.path({{(i % 2) * 40.0 + i, 0}, {(i % 2) * 40.0 + i, 2}}, 0));
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    Seq nine = seq;
    Entries entries(9);
    reorder_runs(data, nine, entries, false);
    EXPECT_EQ(nine, seq);
    EXPECT_EQ(entries, Entries(9));
    // Eight of them are re-ordered.
    Maker m8;
    Seq eight;
    for (int i = 0; i < 8; ++i) eight.push_back(m8.path({{(i % 2) * 40.0 + i, 0}, {(i % 2) * 40.0 + i, 2}}, 0));
    const auto data8 = prepare(std::move(m8.made), TRIM_LEN);
    Seq got = eight;
    Entries e8(8);
    reorder_runs(data8, got, e8, false);
    EXPECT_NE(got, eight);
  }
}

TEST(OrderRuns, ColumnsJoinRunsOnlyWhenAllowed) {
  Maker m;
  const auto a = m.bar(0, 10, 0, 2, 0);
  const auto b = m.bar(40, 50, 0, 2, 0);
  const auto c = m.bar(11, 20, 0, 2, 0);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  // All three must be reversible, so that the switch alone explains the different results below.
  ASSERT_TRUE(data.reversible[a] && data.reversible[b] && data.reversible[c]);
  Seq off{a, b, c}, on{a, b, c};
  Entries e_off(3), e_on(3);
  reorder_runs(data, off, e_off, false);
  // With columns allowed, c, which starts 1 mm from the end of a, no longer has to wait behind the
  // distant b.
  reorder_runs(data, on, e_on, true);
  EXPECT_EQ(off, (Seq{a, b, c}));
  EXPECT_NE(on, (Seq{a, b, c}));
}

}  // namespace
