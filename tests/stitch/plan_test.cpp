/*
 * Builds small designs, turns them into stitch plans and compares the result with hand-worked
 * stitches. Designs are given in millimetres and planned stitches in tenths of a millimetre, so
 * (20, 10) becomes (200, 100). A plan keeps p.stitches and p.meta in step: the same index gives
 * the command and the object and stage it belongs to. The tests go through build, or set an
 * object's block list by hand and call plan::assemble; they then run check_plan before looking at
 * details. The later tests call the building steps directly: push, rotate_to, orient, block_ends
 * and the cover checks.
 */
#include "stitch/plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "stitch/fixture.hpp"
#include "stitch/plan_check.hpp"

namespace {

using design::params::Style;
using design::params::Tie;
using design::params::Trim;
using stitch::Cmd;
using stitch::Meta;
using stitch::Stage;
using stitch::Stitch;
using stitch_test::add_line;
using stitch_test::build;
using stitch_test::check_plan;

// Counts over the whole plan, so a count of trims includes the one after the last object.
std::size_t count_cmd(const stitch::Pattern& p, Cmd c) {
  return static_cast<std::size_t>(
      std::count_if(p.stitches.begin(), p.stitches.end(), [&](const Stitch& s) { return s.cmd == c; }));
}

// The way from the origin to (200, 100) is 223.6 tenths, which at 120 per move takes two jumps by
// way of (100, 50). The way home from (300, 100) is 316.2 tenths and takes three, with the pieces
// rounded to (200, 67) and (100, 33).
TEST(Assemble, SingleRunObjectStitchByStitch) {
  design::Design d;
  add_line(d, {{20, 10}, {30, 10}});
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p, 120.0));

  // The jumps leading to an object carry that object's index. The way home and the End belong to
  // no object and carry -1.
  const Meta jump{0, Stage::Travel}, top{0, Stage::Top}, tie{0, Stage::Tie};
  // The tie-in comes after the first needle point and goes 6 tenths toward the next one and back,
  // twice. The tie-off does the same at the last point, toward the stitch before it, so it uses
  // 294 and 300. The trim then falls where the needle already stands.
  const std::vector<std::pair<Stitch, Meta>> want = {
      {{100, 50, Cmd::Jump}, jump},   {{200, 100, Cmd::Jump}, jump},
      {{200, 100, Cmd::Stitch}, top},
      {{206, 100, Cmd::Stitch}, tie}, {{200, 100, Cmd::Stitch}, tie},
      {{206, 100, Cmd::Stitch}, tie}, {{200, 100, Cmd::Stitch}, tie},
      {{225, 100, Cmd::Stitch}, top}, {{250, 100, Cmd::Stitch}, top},
      {{275, 100, Cmd::Stitch}, top}, {{300, 100, Cmd::Stitch}, top},
      {{294, 100, Cmd::Stitch}, tie}, {{300, 100, Cmd::Stitch}, tie},
      {{294, 100, Cmd::Stitch}, tie}, {{300, 100, Cmd::Stitch}, tie},
      {{300, 100, Cmd::Trim}, tie},
      {{200, 67, Cmd::Jump}, {-1, Stage::Travel}}, {{100, 33, Cmd::Jump}, {-1, Stage::Travel}},
      {{0, 0, Cmd::Jump}, {-1, Stage::Travel}},
      {{0, 0, Cmd::End}, {-1, Stage::Tie}},
  };
  // The loop indexes by want, so a plan of another length has to end the test here.
  ASSERT_EQ(p.stitches.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(p.stitches[i], want[i].first) << "stitch " << i;
    EXPECT_EQ(p.meta[i], want[i].second) << "meta " << i;
  }
  ASSERT_EQ(p.colors.size(), 1u);
  EXPECT_EQ(p.colors[0].label, "Black");
  EXPECT_EQ(p.colors[0].rgb, (stitch::Rgb{20, 20, 20}));
  // threads holds the design's thread index for each colour block, while colors holds the resolved
  // label and colour.
  EXPECT_EQ(p.threads, std::vector<std::size_t>{0});
  EXPECT_TRUE(p.stops.empty());
}

TEST(Assemble, NothingToSewGivesOnlyEnd) {
  // Hidden objects, objects without blocks, and lettering in a stitch font
  // that cannot be found sew nothing.
  design::Design d;
  // Hidden after it was added: the line itself is long enough to sew, so only the flag keeps it
  // out of the plan.
  add_line(d, {{5, 5}, {20, 5}}).visible = false;
  // At 0.05 mm the line is too short to give a zigzag or a satin any block, though the object
  // itself is visible.
  add_line(d, {{5, 5}, {5.05, 5}}, 0, Style::Zigzag);
  add_line(d, {{5, 5}, {5.05, 5}}, 0, Style::Satin);
  design::Lettering l;
  l.text = "Hi";
  l.font = "stitched:/no/such/velmora/font";
  d.add(design::Text{l}, Style::SatinFill, 2);
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  ASSERT_EQ(p.stitches.size(), 1u);
  // With nothing sewn the needle is still at the origin, so no jump home comes before the End.
  EXPECT_EQ(p.stitches[0], (Stitch{0, 0, Cmd::End}));
  EXPECT_EQ(p.meta[0], (Meta{-1, Stage::Tie}));
  EXPECT_TRUE(p.colors.empty());
  EXPECT_TRUE(p.threads.empty());
  EXPECT_TRUE(p.stops.empty());
}

// The longest move is set in millimetres and used as split in tenths, kept between 10 and 121. A
// setting of 15.0 would be 150 and becomes 121; 0.5 would be 5 and becomes 10. The jump counts
// follow by rounding up: 223.6 / 120 gives 2, 223.6 / 50 gives 5 and 223.6 / 10 gives 23.
TEST(Assemble, LongestMoveIsClamped) {
  struct Case {
    double max_move;
    double split;
    std::size_t first_jumps;
  };
  // 223.6 tenths from the origin to (20, 10) mm.
  const Case cases[] = {{12.0, 120.0, 2}, {15.0, 121.0, 2}, {0.5, 10.0, 23}, {1.0, 10.0, 23}, {5.0, 50.0, 5}};
  for (const auto& c : cases) {
    design::Design d;
    d.sewing.max_move = c.max_move;
    add_line(d, {{20, 10}, {30, 10}});
    EXPECT_DOUBLE_EQ(stitch::plan::Asm::for_sewing(d.sewing).split, c.split) << c.max_move;
    const auto p = build(d);
    ASSERT_TRUE(check_plan(p, c.split)) << c.max_move;
    // Counts the jumps before the first needle point. Whatever the split, the last of them has to
    // land exactly on the object's first point.
    std::size_t jumps = 0;
    while (p.stitches[jumps].cmd == Cmd::Jump) ++jumps;
    EXPECT_EQ(jumps, c.first_jumps) << c.max_move;
    EXPECT_EQ(p.stitches[jumps - 1], (Stitch{200, 100, Cmd::Jump}));
  }
}

// The gap from (10, 0) to (11.5, 0) is short and both lines use the same thread, so it is crossed
// by one needle stitch at 115. That stitch has the Travel stage and belongs to the object it leads
// to.
TEST(Assemble, SameColourGapIsStitchedOver) {
  design::Design d;
  add_line(d, {{0, 0}, {10, 0}});
  add_line(d, {{11.5, 0}, {20, 0}});
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  EXPECT_EQ(count_cmd(p, Cmd::Trim), 1u);  // only the final one
  std::size_t over = 0, at = 0;
  for (std::size_t i = 0; i < p.stitches.size(); ++i) {
    if (p.meta[i] == Meta{1, Stage::Travel}) {
      ++over;
      at = i;
      EXPECT_EQ(p.stitches[i], (Stitch{115, 0, Cmd::Stitch}));
    }
  }
  // One match means that at holds the index of the crossing stitch, so its neighbours can be
  // checked for ties: a Top stage on both sides shows that neither a tie-off nor a tie-in was
  // added.
  EXPECT_EQ(over, 1u);
  // No tie-in for the second object: the thread stayed attached.
  EXPECT_EQ(p.meta[at + 1], (Meta{1, Stage::Top}));
  EXPECT_EQ(p.meta[at - 1], (Meta{0, Stage::Top}));
}

// The same two lines as in the test before, but with different threads. The order has to be
// tie-off, trim, colour change, jump, first stitch. The tie-off and the trim still belong to
// object 0, while the colour change already belongs to object 1.
TEST(Assemble, ColourChangeTiesOffTrimsAndJumps) {
  design::Design d;
  add_line(d, {{0, 0}, {10, 0}}, 0);
  add_line(d, {{11.5, 0}, {20, 0}}, 1);
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  const auto cc = std::find_if(p.stitches.begin(), p.stitches.end(), [](const Stitch& s) {
    return s.cmd == Cmd::ColorChange;
  });
  // The indices below count back from the colour change, so it has to exist.
  ASSERT_NE(cc, p.stitches.end());
  const auto i = static_cast<std::size_t>(cc - p.stitches.begin());
  EXPECT_EQ(p.meta[i], (Meta{1, Stage::Tie}));
  EXPECT_EQ(p.stitches[i - 1].cmd, Cmd::Trim);
  EXPECT_EQ(p.meta[i - 1], (Meta{0, Stage::Tie}));
  // Tie-off of four stitches before the trim.
  for (std::size_t k = i - 5; k < i - 1; ++k) EXPECT_EQ(p.meta[k], (Meta{0, Stage::Tie})) << k;
  // The 1.5 mm gap fits into one jump, and the needle then goes down at the same place to begin
  // the new thread.
  EXPECT_EQ(p.stitches[i + 1], (Stitch{115, 0, Cmd::Jump}));
  EXPECT_EQ(p.meta[i + 1], (Meta{1, Stage::Travel}));
  EXPECT_EQ(p.stitches[i + 2], (Stitch{115, 0, Cmd::Stitch}));
  ASSERT_EQ(p.colors.size(), 2u);
  EXPECT_EQ(p.colors[1].label, "Red");
  EXPECT_EQ(p.threads, (std::vector<std::size_t>{0, 1}));
}

// A stop after an object follows its trim and is recorded in p.stops with its index into the
// stitches. A stop with nothing sewn after it is taken out again.
TEST(Assemble, StopsAfterObjects) {
  design::Design d;
  // a is filled in before the second line is added and not used afterwards, so the test does not
  // depend on the reference outliving that call.
  auto& a = add_line(d, {{0, 0}, {10, 0}});
  a.name = "Leaf";
  a.seq.stop_after = true;
  auto& b = add_line(d, {{0, 5}, {10, 5}});
  b.seq.stop_after = true;
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  // The stop after the last object is removed; the one after the first stays.
  ASSERT_EQ(p.stops.size(), 1u);
  // The text is made of the object's name and the reason for the stop.
  EXPECT_EQ(p.stops[0].text, "Leaf: stop after this object");
  EXPECT_EQ(p.meta[p.stops[0].index], (Meta{0, Stage::Tie}));
  EXPECT_EQ(p.stitches[p.stops[0].index - 1].cmd, Cmd::Trim);
  EXPECT_EQ(count_cmd(p, Cmd::Stop), 1u);
  // The trim before the removed stop stays.
  EXPECT_EQ(count_cmd(p, Cmd::Trim), 2u);
  const auto n = p.stitches.size();
  EXPECT_EQ(p.stitches[n - 1].cmd, Cmd::End);
}

// The setting on the first object governs the move that leaves it. At 120 tenths per move, 500
// tenths need 4.17 pieces, so five jumps of 100 each. Since the thread was not cut, the second
// object starts without a tie-in, and the one trim left is the final one.
TEST(Assemble, TrimNeverKeepsTheThreadOverLongMoves) {
  design::Design d;
  add_line(d, {{0, 0}, {10, 0}}).seq.trim = Trim::Never;
  add_line(d, {{60, 0}, {70, 0}});
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p, 120.0));
  EXPECT_EQ(count_cmd(p, Cmd::Trim), 1u);
  // 500 tenths from (10, 0) to (60, 0): five jumps, then a stitch of the second object.
  std::size_t first = 0;
  while (p.meta[first].object != 1) ++first;
  for (std::size_t k = first; k < first + 5; ++k) EXPECT_EQ(p.stitches[k].cmd, Cmd::Jump) << k;
  // The last jump and the first needle point share a position: the jump only moves the frame, and
  // the stitch puts the needle down.
  EXPECT_EQ(p.stitches[first + 4], (Stitch{600, 0, Cmd::Jump}));
  EXPECT_EQ(p.stitches[first + 5], (Stitch{600, 0, Cmd::Stitch}));
  EXPECT_EQ(p.meta[first + 5], (Meta{1, Stage::Top}));
  EXPECT_EQ(p.meta[first + 6], (Meta{1, Stage::Top}));  // no tie-in
}

// A gap of 0.5 mm is less than the 1.5 mm that is sewn over in SameColourGapIsStitchedOver, so the
// second trim can only come from the setting.
TEST(Assemble, TrimAlwaysForcesATrimOnAShortMove) {
  design::Design d;
  add_line(d, {{0, 0}, {10, 0}}).seq.trim = Trim::Always;
  add_line(d, {{10.5, 0}, {20, 0}});
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  EXPECT_EQ(count_cmd(p, Cmd::Trim), 2u);
}

// Here the two blocks lie in one object of hand-set stitches, with 2.5 mm between them. With
// hidden travel off the gap is jumped, but it is too short for a trim, so the final trim is the
// only one.
TEST(Assemble, GapBetweenBlocksUnderTrimDistanceJumps) {
  design::Design d;
  d.sewing.hidden_travel = false;
  using design::ManualCmd;
  d.add(design::Stitches{{{{0, 0}, ManualCmd::Jump},
                          {{5, 0}, ManualCmd::Stitch},
                          {{7.5, 0}, ManualCmd::Jump},
                          {{12, 0}, ManualCmd::Stitch}}},
        Style::Run, 0);
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  EXPECT_EQ(count_cmd(p, Cmd::Trim), 1u);
  // The comparison includes the command, so this finds the jump to (75, 0) and not the needle
  // point that follows at the same place.
  const auto it = std::find(p.stitches.begin(), p.stitches.end(), Stitch{75, 0, Cmd::Jump});
  ASSERT_NE(it, p.stitches.end());
  const auto i = static_cast<std::size_t>(it - p.stitches.begin());
  EXPECT_EQ(p.stitches[i - 1], (Stitch{50, 0, Cmd::Stitch}));
  EXPECT_EQ(p.stitches[i + 1], (Stitch{75, 0, Cmd::Stitch}));
  // The stage after the jump is the object's own and not Tie, as the thread was never cut.
  EXPECT_EQ(p.meta[i + 1], (Meta{0, Stage::HandEdited}));
}

// A small tie has four stitches and a lock tie six. A tie also needs a neighbouring point far
// enough away to give it a direction; without one it is left out, even if the setting asks for it.
TEST(Assemble, TieKinds) {
  struct Case {
    Tie kind;
    std::vector<geom::Pt> line;
    std::size_t tie_in;
    std::size_t tie_off;
  };
  const Case cases[] = {
      {Tie::Small, {{10, 0}, {20, 0}}, 4, 4},
      {Tie::Lock, {{10, 0}, {20, 0}}, 6, 6},
      {Tie::Off, {{10, 0}, {20, 0}}, 0, 0},
      {Tie::Small, {{10, 0}, {12, 0}}, 4, 0},      // two points: no tie-off direction
      {Tie::Small, {{10, 0}, {10.25, 0}}, 0, 0},   // every point within 0.3 mm
  };
  for (const auto& c : cases) {
    design::Design d;
    auto& o = add_line(d, c.line);
    o.seq.tie_in = c.kind;
    o.seq.tie_off = c.kind;
    const auto p = build(d);
    ASSERT_TRUE(check_plan(p));
    // The trim marks the end of the sewing. Its own stage is Tie, so counting has to stop before
    // it.
    const auto trim = static_cast<std::size_t>(
        std::find_if(p.stitches.begin(), p.stitches.end(), [](const Stitch& s) { return s.cmd == Cmd::Trim; }) -
        p.stitches.begin());
    // start is the first needle point, which the tie-in follows directly. The unbroken row of Tie
    // stages from start + 1 is therefore the tie-in, and the other ties before the trim are the
    // tie-off.
    std::size_t start = 0;
    while (p.stitches[start].cmd == Cmd::Jump) ++start;
    std::size_t in = 0, ties = 0;
    while (p.meta[start + 1 + in].stage == Stage::Tie) ++in;
    for (std::size_t i = 0; i < trim; ++i) ties += p.meta[i].stage == Stage::Tie;
    EXPECT_EQ(in, c.tie_in) << static_cast<int>(c.kind) << " " << c.line[1].x;
    EXPECT_EQ(ties - in, c.tie_off) << static_cast<int>(c.kind) << " " << c.line[1].x;
    // Ties alternate 0.6 mm out and home, ending on the tie point.
    const Stitch home = p.stitches[start];
    // The lines run along +x, so odd steps lie 6 tenths to the right of the tie point and even
    // steps on it. The counts of 4 and 6 are even, which makes the last one end at home.
    for (std::size_t k = 1; k <= in; ++k) {
      const Stitch want = k % 2 == 1 ? Stitch{home.x + 6, home.y, Cmd::Stitch} : home;
      EXPECT_EQ(p.stitches[start + k], want) << k;
    }
  }
}

// The line ends at the origin, so the End follows the trim with no jump between them.
TEST(Assemble, ReturnToStartSkippedAtOrigin) {
  design::Design d;
  add_line(d, {{10, 0}, {0, 0}});
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  const auto n = p.stitches.size();
  EXPECT_EQ(p.stitches[n - 2], (Stitch{0, 0, Cmd::Trim}));
  EXPECT_EQ(p.meta[n - 2].object, 0);
  EXPECT_EQ(p.stitches[n - 1], (Stitch{0, 0, Cmd::End}));

  // With the return switched off the End stays where sewing finished, at (200, 0).
  design::Design off;
  off.sewing.return_to_start = false;
  add_line(off, {{10, 0}, {20, 0}});
  const auto q = build(off);
  ASSERT_TRUE(check_plan(q));
  EXPECT_EQ(q.stitches.back(), (Stitch{200, 0, Cmd::End}));
}

// A stop among hand-set stitches cuts the thread at the place already reached, (50, 0), and then
// halts. It keeps the HandEdited stage of its object.
TEST(Assemble, HandSetStopCarriesItsText) {
  design::Design d;
  using design::ManualCmd;
  const auto id = d.add(design::Stitches{{{{0, 0}, ManualCmd::Jump},
                                          {{5, 0}, ManualCmd::Stitch},
                                          {{5, 0}, ManualCmd::Stop},
                                          {{6, 0}, ManualCmd::Stitch},
                                          {{9, 0}, ManualCmd::Stitch}}},
                        Style::Run, 0);
  d.find(id)->name = "Badge";
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  ASSERT_EQ(p.stops.size(), 1u);
  EXPECT_EQ(p.stops[0].text, "Badge: Stop (set by hand)");
  EXPECT_EQ(p.meta[p.stops[0].index], (Meta{0, Stage::HandEdited}));
  EXPECT_EQ(p.stitches[p.stops[0].index - 1].cmd, Cmd::Trim);
  EXPECT_EQ(p.stitches[p.stops[0].index - 1], (Stitch{50, 0, Cmd::Trim}));
}

// The stop text of a block applies before the block is sewn. The frame therefore moves out from
// the end of the line at (10, 40) and not from the end of the placement line at (10, 10): 40 - 60
// = -20 mm, or y = -200, with x unchanged.
TEST(Assemble, AppliquePlacementStopMovesTheFrameOut) {
  design::Design d;  // 130 x 180 mm hoop
  add_line(d, {{0, 40}, {10, 40}});
  const auto id = d.add(design::Area{{design::geometry::corners({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}},
                        Style::Applique, 0);
  auto& patch = *d.find(id);
  patch.name = "Patch 1";
  patch.params.applique.frame_out = true;
  lettering::FontCache fonts;
  // Filling the cache first gives the line its blocks too. Below, the patch's list alone is
  // replaced, and assemble then plans the lists as they stand.
  stitch::ensure_cache(d, fonts);
  // The applique steps are set directly in the block cache.
  stitch::Block place;
  place.points = {{0, 0}, {10, 0}, {10, 10}};
  place.stop = "Lay the applique fabric over the placement line";
  place.stage = Stage::Placement;
  d.find(id)->blocks = std::make_shared<const design::BlockList>(design::BlockList{place});
  const auto p = stitch::plan::assemble(d, d.sewing).value();
  ASSERT_TRUE(check_plan(p, 120.0));
  ASSERT_EQ(p.stops.size(), 1u);
  EXPECT_EQ(p.stops[0].text, "Patch 1: Lay the applique fabric over the placement line");
  const auto s = p.stops[0].index;
  EXPECT_EQ(p.meta[s], (Meta{1, Stage::Placement}));
  // From y = 40 mm the frame moves 60 mm toward the top, but stays 2 mm inside it (-88 mm).
  EXPECT_EQ(p.stitches[s - 1], (Stitch{100, -200, Cmd::Jump}));
  EXPECT_EQ(p.meta[s - 1], (Meta{1, Stage::Travel}));
  EXPECT_EQ(p.stitches[s], (Stitch{100, -200, Cmd::Stop}));

  // The block list stays the same and only the distance changes, so the distance is read while
  // assembling. 40 - 200 would be -160 mm; the limit is half the hoop height less 2 mm, 90 - 2 =
  // 88.
  d.find(id)->params.applique.frame_out_mm = 200.0;
  const auto q = stitch::plan::assemble(d, d.sewing).value();
  ASSERT_TRUE(check_plan(q, 120.0));
  EXPECT_EQ(q.stitches[q.stops[0].index], (Stitch{100, -880, Cmd::Stop}));
}

// b1 names no thread and takes the object's own, 0. b2 names thread 3, so one object gives two
// colour blocks.
TEST(Assemble, BlendThreadOpensItsOwnColourBlock) {
  design::Design d;
  add_line(d, {{0, 0}, {10, 0}});
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  stitch::Block b1, b2;
  b1.points = {{0, 0}, {10, 0}};
  b2.points = {{10, 2}, {0, 2}};
  b2.thread = 3;
  d.objects[0].blocks = std::make_shared<const design::BlockList>(design::BlockList{b1, b2});
  const auto p = stitch::plan::assemble(d, d.sewing).value();
  ASSERT_TRUE(check_plan(p));
  EXPECT_EQ(p.threads, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(p.colors[1].label, "Gold");
}

// The line as drawn ends at (10, 0), far from the wanted exit. Turned round it begins at (100, 0),
// which is one jump of 100 tenths from the origin, so index 1 is the first needle point.
TEST(Assemble, EntryAndExitPointsOrientASingleBlock) {
  design::Design d;
  auto& o = add_line(d, {{0, 0}, {10, 0}});
  o.seq.exit = geom::Pt{0.5, 0};
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p));
  // Reversed so that it ends near the exit point.
  EXPECT_EQ(p.stitches[1], (Stitch{100, 0, Cmd::Stitch}));
}

// Moves between the blocks of one object, with the blocks set in the cache by hand.
TEST(Assemble, MovesInsideAnObject) {
  // Fields other than the points and the stage keep their defaults, so a case differs from the
  // next only in what it lists.
  auto block = [](std::vector<geom::Pt> pts, Stage stage) {
    stitch::Block b;
    b.points = std::move(pts);
    b.stage = stage;
    return b;
  };
  stitch::Block walk = block({{4, 18}, {4, 2}}, Stage::Top);
  // The ready-made way leads from the end of the block before, (2, 18), to the start of this one,
  // (4, 18). Its first point is where the needle already is, so the plan shows only the other two
  // as travel.
  walk.walk_in = std::vector<geom::Pt>{{2, 18}, {3, 19}, {4, 18}};
  const design::Shape square = design::Area{{design::geometry::corners({{0, 0}, {20, 0}, {20, 20}, {0, 20}})}};
  const design::Shape column = design::Column{design::geometry::corners({{0, 0}, {10, 0}}),
                                              design::geometry::corners({{0, 4}, {10, 4}}), {}};
  struct Case {
    const char* name;
    design::Shape shape;
    Style style;
    std::vector<stitch::Block> blocks;
    bool hidden;
    bool blend;
    std::vector<Stitch> travel;  // the Travel stitches between the blocks
    std::size_t trims;
  };
  // The straight way from (20, 180) to (70, 180) is sewn in three pieces of 16.7 tenths, rounded
  // to 37, 53 and 70. Without hidden travel the same 5 mm become a trim and a jump, hence two
  // trims. In the column, five pieces of (-18, 4) lead from (100, 10) to (10, 30).
  const Case cases[] = {
      {"straight under the fill", square, Style::Tatami,
       {block({{2, 2}, {2, 18}}, Stage::Underlay), block({{7, 18}, {7, 2}}, Stage::Underlay)}, true, false,
       {{37, 180, Cmd::Stitch}, {53, 180, Cmd::Stitch}, {70, 180, Cmd::Stitch}}, 1},
      {"no hidden travel", square, Style::Tatami,
       {block({{2, 2}, {2, 18}}, Stage::Underlay), block({{7, 18}, {7, 2}}, Stage::Underlay)}, false, false,
       {{70, 180, Cmd::Jump}}, 2},
      {"precomputed walk", square, Style::Tatami, {block({{2, 2}, {2, 18}}, Stage::Top), walk}, true, false,
       {{30, 190, Cmd::Stitch}, {40, 180, Cmd::Stitch}}, 1},
      {"blend rows sew over instead", square, Style::Tatami, {block({{2, 2}, {2, 18}}, Stage::Top), walk}, true,
       true, {{40, 180, Cmd::Stitch}}, 1},
      {"inside a satin column", column, Style::Satin,
       {block({{0, 1}, {10, 1}}, Stage::Underlay), block({{1, 3}, {10, 3}}, Stage::Underlay)}, true, false,
       {{82, 14, Cmd::Stitch}, {64, 18, Cmd::Stitch}, {46, 22, Cmd::Stitch}, {28, 26, Cmd::Stitch},
        {10, 30, Cmd::Stitch}},
       1},
  };
  for (const auto& c : cases) {
    design::Design d;
    d.sewing.hidden_travel = c.hidden;
    const auto id = d.add(c.shape, c.style, 0);
    auto& o = *d.find(id);
    // Thread index 0 counts as a blend too. With a blend set the ready-made walk is left out, and
    // the needle goes straight to the next row.
    if (c.blend) o.params.blend = 0;
    o.blocks = std::make_shared<const design::BlockList>(c.blocks);
    const auto p = stitch::plan::assemble(d, d.sewing).value();
    ASSERT_TRUE(check_plan(p, 120.0)) << c.name;
    std::vector<Stitch> travel;
    for (std::size_t i = 1; i < p.stitches.size(); ++i) {  // after the single jump in
      // The jumps home also have the Travel stage but carry object -1, so they stay out of the
      // list.
      if (p.meta[i] == Meta{0, Stage::Travel}) travel.push_back(p.stitches[i]);
    }
    EXPECT_EQ(travel, c.travel) << c.name;
    EXPECT_EQ(count_cmd(p, Cmd::Trim), c.trims) << c.name;
  }
}

// A damaged fill reaching to +-1e308 mm has finite points but an infinite
// extent; the covers near each travel are still found, and the fills sew.
TEST(Assemble, CoverReachingBeyondTheDoublesRange) {
  design::Design d;
  d.sewing.hidden_travel = true;
  // A U whose two arms are filled in sections joined by travel under the fill.
  d.add(design::Area{{design::geometry::corners(
            {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}})}},
        Style::Tatami, 0);
  // The points lie at y = 1e308 and -1e308. Each is a valid double, but their difference of 2e308
  // is beyond the largest one, so a height worked out as maximum less minimum becomes infinite.
  d.add(design::Area{{design::geometry::corners({{40, 0}, {41, 1e308}, {42, 0}, {41, -1e308}})}}, Style::Tatami, 0);
  d.add(design::Area{{design::geometry::corners(
            {{50, 0}, {80, 0}, {80, 30}, {70, 30}, {70, 10}, {60, 10}, {60, 30}, {50, 30}})}},
        Style::Tatami, 0);
  const auto p = build(d);
  ASSERT_TRUE(check_plan(p, 120.0));
  std::array<bool, 3> sewn{};
  // Object -1 has to be ruled out before the cast, since it would turn into a huge index.
  for (std::size_t i = 0; i < p.stitches.size(); ++i)
    if (p.meta[i].stage == Stage::Top && p.meta[i].object >= 0) sewn[static_cast<std::size_t>(p.meta[i].object)] = true;
  EXPECT_TRUE(sewn[0]);
  EXPECT_TRUE(sewn[2]);
}

// Each piece of a split move lies at round(delta * i / n), halves away from zero.
TEST(Push, SplitPiecesRoundExactly) {
  // Adding n before dividing by 2n rounds to the nearest in whole numbers, with no floating-point
  // error. The sign is put back afterwards, so halves go away from zero: v = -3, i = 1, n = 2
  // gives (6 + 2) / 4 = 2, so -1.5 becomes -2.
  auto exact = [](std::int64_t v, std::int64_t i, std::int64_t n) {
    const std::int64_t a = v < 0 ? -v : v;
    const auto r = static_cast<std::int32_t>((2 * a * i + n) / (2 * n));
    return v < 0 ? -r : r;
  };
  for (const double split : {10.0, 50.0, 120.0, 121.0}) {
    for (std::int32_t x = -3000; x <= 3000; ++x) {
      stitch::plan::Asm a;
      a.split = split;
      // A start away from the origin shows that the move is divided and rounded, and not the final
      // coordinates.
      a.cur = {7, -3};
      const std::int32_t y = x / 3;
      a.push(7 + x, -3 + y, Cmd::Jump, 0, Stage::Travel);
      // A move of length zero still gives one record, hence the lower limit of 1. For x = 3000 and
      // y = 1000 the length is 3162.3, which at 120 makes 27 pieces.
      const auto n = static_cast<std::int64_t>(std::max(std::ceil(std::hypot(x, y) / split), 1.0));
      ASSERT_EQ(a.stitches.size(), static_cast<std::size_t>(n)) << split << " " << x;
      for (std::int64_t i = 1; i <= n; ++i) {
        const Stitch want{7 + exact(x, i, n), -3 + exact(y, i, n), Cmd::Jump};
        ASSERT_EQ(a.stitches[static_cast<std::size_t>(i - 1)], want) << split << " " << x << " piece " << i;
      }
      // The position has to end on the target itself, or rounding errors would add up from one
      // move to the next.
      EXPECT_EQ(a.cur, (std::array<std::int32_t, 2>{7 + x, -3 + y}));
    }
  }
}

// The closing point of a ring repeats its first, so rotation has to drop it and repeat the new
// first point instead; the size stays 5. A path whose ends differ is rotated without adding a
// point. Two points are left as they are, even if the second is nearer.
TEST(Rotate, RingStartsAtNearestPoint) {
  std::vector<geom::Pt> closed = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  stitch::plan::rotate_to(closed, {11, 11});
  EXPECT_EQ(closed, (std::vector<geom::Pt>{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}));

  std::vector<geom::Pt> open = {{0, 0}, {10, 0}, {10, 10}};
  stitch::plan::rotate_to(open, {10, 1});
  EXPECT_EQ(open, (std::vector<geom::Pt>{{10, 0}, {10, 10}, {0, 0}}));

  std::vector<geom::Pt> two = {{0, 0}, {10, 0}};
  stitch::plan::rotate_to(two, {10, 0});
  EXPECT_EQ(two, (std::vector<geom::Pt>{{0, 0}, {10, 0}}));
}

// block_ends tells where a block will start and end without building it. It has to agree with
// orient for each kind of block, or a caller would measure moves to places the stitches do not
// use.
TEST(Orient, BlockEndsMatchTheOrientedBlock) {
  stitch::Block ring;
  ring.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  ring.closed = true;
  stitch::Block line;
  line.points = {{20, 0}, {30, 0}};
  line.reversible = true;
  stitch::Block fixed;
  fixed.points = {{40, 0}, {50, 0}};
  // A closed path of two points: marked closed and reversible, but only ever rotated.
  stitch::Block pair;
  pair.points = {{0, 0}, {30, 0}};
  pair.closed = true;
  pair.reversible = true;
  // A ring that is also reversible and already starts at its nearest point.
  stitch::Block both = ring;
  // Here the first point is not repeated at the end, so start and end differ.
  both.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  both.reversible = true;
  for (const auto& b : {ring, line, fixed, pair, both}) {
    for (const geom::Pt at : {geom::Pt{11, 11}, geom::Pt{31, 0}, geom::Pt{-1, -1}}) {
      const auto o = stitch::plan::orient({b}, at, std::nullopt);
      const auto [s, e] = stitch::plan::block_ends(b, at);
      EXPECT_EQ(o[0].points.front(), s);
      EXPECT_EQ(o[0].points.back(), e);
    }
  }
  // An empty block is dropped.
  EXPECT_TRUE(stitch::plan::orient({stitch::Block{}}, std::nullopt, std::nullopt).empty());
}

// A closed ring ends where it starts, so arrival and exit compete for one point, and the exit
// wins. In the last case the arrival alone would start the ring at (10, 0); the expected (0, 0)
// shows that the exit is applied to the ring as it was given.
TEST(Orient, ExitRotationReplacesTheArrivalRotation) {
  stitch::Block ring;
  ring.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  ring.closed = true;
  struct Case {
    std::optional<geom::Pt> arrival;
    std::optional<geom::Pt> exit;
    geom::Pt start;
  };
  const Case cases[] = {
      {geom::Pt{11, 11}, std::nullopt, {10, 10}},
      {std::nullopt, geom::Pt{-1, 11}, {0, 10}},
      {geom::Pt{11, 11}, geom::Pt{-1, 11}, {0, 10}},
      // (0, 0) and (10, 0) are equally near the exit: the earlier point of the
      // ring as generated wins, whatever the arrival did.
      {geom::Pt{11, -1}, geom::Pt{5, -1}, {0, 0}},
  };
  for (const auto& c : cases) {
    // The empty block in front is dropped, so the ring is the only one left.
    const auto o = stitch::plan::orient({stitch::Block{}, ring}, c.arrival, c.exit);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].points.front(), c.start);
    EXPECT_EQ(o[0].points.back(), c.start);
    EXPECT_EQ(o[0].points.size(), 5u);
  }
}

// Both ends of the segment at y = 5 lie in the square, but the second ring takes out x from 4 to
// 6, so testing the ends alone would not do. Both rings run the same way round, so the hole does
// not depend on direction. No rings cover nothing.
TEST(Covered, SegmentInsideRings) {
  const geom::RingSet sq = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  EXPECT_TRUE(stitch::plan::covered(sq, {1, 1}, {9, 9}));
  EXPECT_FALSE(stitch::plan::covered(sq, {1, 1}, {11, 9}));
  EXPECT_FALSE(stitch::plan::covered({}, {1, 1}, {2, 2}));
  const geom::RingSet holed = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{4, -1}, {6, -1}, {6, 11}, {4, 11}}};
  EXPECT_FALSE(stitch::plan::covered(holed, {1, 5}, {9, 5}));
}

// The cover grown by 0.3 mm: a segment may leave the rings by up to the growth,
// and cross a gap narrower than twice it, but no farther.
TEST(Covered, SegmentWithinTheGrownRings) {
  const geom::RingSet sq = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  const geom::RingSet slit = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{4.75, -1}, {5.25, -1}, {5.25, 11}, {4.75, 11}}};
  const geom::RingSet wide = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{4, -1}, {6, -1}, {6, 11}, {4, 11}}};
  // rings refers to the sets declared above, which have to outlive the table.
  struct Case {
    const char* name;
    const geom::RingSet& rings;
    geom::Pt a, b;
    bool covered;
  } const cases[] = {
      {"inside", sq, {1, 1}, {9, 9}, true},
      {"along the edge just outside", sq, {1, 10.25}, {9, 10.25}, true},
      {"beyond the growth", sq, {1, 10.35}, {9, 10.35}, false},
      {"across a slit of 0.5 mm", slit, {1, 5}, {9, 5}, true},
      {"across a gap of 2 mm", wide, {1, 5}, {9, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stitch::plan::covered_within(c.rings, 0.3, c.a, c.b), c.covered);
  }
  EXPECT_FALSE(stitch::plan::covered_within({}, 0.3, {1, 1}, {2, 2}));
}

// In tenths these are 2.5, -2.5 and 10.4. Rounding to even would give 2 and -2 instead of 3 and
// -3.
TEST(Units, HalvesRoundAwayFromZero) {
  EXPECT_EQ(stitch::to_units(0.25), 3);
  EXPECT_EQ(stitch::to_units(-0.25), -3);
  EXPECT_EQ(stitch::to_units(1.04), 10);
}

// p.meta is left empty here, so meta_at has to answer without indexing into it.
TEST(Meta, PlansWithoutRecordsBelongToNoObject) {
  stitch::Pattern p;
  p.stitches = {{0, 0, Cmd::Stitch}, {0, 0, Cmd::End}};
  EXPECT_EQ(p.meta_at(1).object, -1);
}

}  // namespace
