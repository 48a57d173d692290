// Assembly after an edit from what the assembly before it kept: the plan is
// the one a whole assembly makes, whatever the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "stitch/fixture.hpp"
#include "stitch/plan_check.hpp"
#include "support/param_name.hpp"

namespace {

using design::params::Style;
using design::params::Trim;
using geom::Pt;

design::EmbObject& add_square(design::Design& d, double x, double y, double side, std::size_t color) {
  design::Area a;
  a.rings.push_back(design::geometry::corners({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}));
  auto& o = *d.find(d.add(a, Style::Tatami, color));
  o.params.spacing = 0.4;  // dense: hides travel sewn before it
  return o;
}

// Runs needing trims among touching fills of two threads, a branched run, a
// stop after an object and lettering: every kind of move looks at other objects.
design::Design base() {
  design::Design d;
  for (int i = 0; i < 6; ++i) stitch_test::add_line(d, {{-40.0 + 7 * i, -30}, {-37.0 + 7 * i, -27}});
  for (int i = 0; i < 12; ++i) add_square(d, -30.0 + (i % 4) * 9.5, -20.0 + (i / 4) * 9.5, 10.0, i % 5 == 0 ? 1 : 0);
  d.objects[8].seq.branch = true;
  d.objects[12].seq.stop_after = true;
  design::Lettering l;
  l.text = "Ab";
  l.height = 8.0;
  d.add(design::Text{l}, Style::SatinFill, 0);
  d.objects.back().translate({-20, 12});
  for (int i = 0; i < 4; ++i) add_square(d, 12.0, -20.0 + 9.0 * i, 9.5, 1);
  return d;
}

struct Edit {
  std::string name;
  std::function<void(design::Design&)> apply;
};

const Edit kEdits[] = {
    {"nothing", [](design::Design&) {}},
    {"a fill moved", [](design::Design& d) { d.objects[10].translate({0.5, 0.0}); }},
    {"the first object moved", [](design::Design& d) { d.objects[0].translate({0.0, 2.0}); }},
    {"the last object moved", [](design::Design& d) { d.objects.back().translate({3.0, 0.0}); }},
    {"a fill recoloured", [](design::Design& d) { d.objects[9].color = 1; }},
    {"a fill moved onto its neighbour", [](design::Design& d) { d.objects[7].translate({9.5, 0.0}); }},
    {"a fill made sparse, hiding no travel", [](design::Design& d) {
       d.objects[13].params.spacing = 2.0;
       d.objects[13].invalidate();
     }},
    {"a run replaced by a dense fill", [](design::Design& d) {
       design::Design extra;
       add_square(extra, -33.0, -31.0, 5.0, 0);
       d.objects[2] = extra.objects.front();
     }},
    {"a fill hidden", [](design::Design& d) { d.objects[14].visible = false; }},
    {"a fill removed", [](design::Design& d) { d.objects.erase(d.objects.begin() + 11); }},
    {"the first object removed", [](design::Design& d) { d.objects.erase(d.objects.begin()); }},
    {"a fill inserted",
     [](design::Design& d) {
       design::Design extra;
       add_square(extra, -25.0, -16.0, 6.0, 0);
       d.objects.insert(d.objects.begin() + 9, extra.objects.front());
     }},
    {"a fill appended", [](design::Design& d) { add_square(d, 20.0, 20.0, 8.0, 0); }},
    {"a fill of the branched run's colour appended after it",
     [](design::Design& d) {
       design::Design extra;
       add_square(extra, -10.0, 30.0, 5.0, 0);
       d.objects.insert(d.objects.begin() + 9, extra.objects.front());
     }},
    {"the object with a stop renamed", [](design::Design& d) { d.objects[12].name = "Renamed"; }},
    {"the lettering edited", [](design::Design& d) {
       auto& l = d.objects[18].shape.get_if<design::Text>()->lettering;
       l.text = "Abc";
       d.objects[18].invalidate();
     }},
    {"the trim distance changed", [](design::Design& d) { d.sewing.trim_len = 1.5; }},
    {"a thread changed", [](design::Design& d) { d.threads[1].rgb = {250, 250, 250}; }},
    {"every object regenerated", [](design::Design& d) { d.invalidate_all(); }},
    {"a fill trimmed after", [](design::Design& d) { d.objects[9].seq.trim = Trim::Always; }},
    {"the branched run unbranched", [](design::Design& d) { d.objects[8].seq.branch = false; }},
    {"the stop after an object dropped", [](design::Design& d) { d.objects[12].seq.stop_after = false; }},
};

stitch::Pattern whole(design::Design& d, lettering::FontCache& fonts) {
  stitch::ensure_cache(d, fonts);
  return stitch::plan::assemble(d, d.sewing).value();
}

class PlanMemory : public ::testing::TestWithParam<Edit> {};

TEST_P(PlanMemory, AnEditGivesTheWholeAssemblysPlan) {
  lettering::FontCache fonts;
  design::Design d = base();
  stitch::ensure_cache(d, fonts);
  stitch::plan::Memory memory;
  const auto before = stitch::plan::assemble(d, d.sewing, memory).value();
  ASSERT_EQ(before, stitch::plan::assemble(d, d.sewing).value());
  ASSERT_TRUE(stitch_test::check_plan(before));
  GetParam().apply(d);
  const auto expected = whole(d, fonts);
  const auto after = stitch::plan::assemble(d, d.sewing, memory).value();
  EXPECT_EQ(after.stitches, expected.stitches);
  EXPECT_EQ(after.meta, expected.meta);
  EXPECT_EQ(after.colors, expected.colors);
  EXPECT_EQ(after.threads, expected.threads);
  EXPECT_EQ(after.stops, expected.stops);
}

INSTANTIATE_TEST_SUITE_P(Edits, PlanMemory, ::testing::ValuesIn(kEdits),
                         [](const auto& tp) { return test_support::param_name(tp.param.name); });

// One memory through every edit in turn, as a window keeps it.
TEST(PlanMemory, EditsInTurnEachGiveTheWholeAssemblysPlan) {
  lettering::FontCache fonts;
  design::Design d = base();
  stitch::ensure_cache(d, fonts);
  stitch::plan::Memory memory;
  (void)stitch::plan::assemble(d, d.sewing, memory).value();
  for (const Edit& e : kEdits) {
    e.apply(d);
    const auto expected = whole(d, fonts);
    EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected) << e.name;
  }
}

std::size_t trims(const stitch::Pattern& p) {
  return static_cast<std::size_t>(std::ranges::count_if(p.stitches, [](const stitch::Stitch& s) { return s.cmd == stitch::Cmd::Trim; }));
}

// A fill moved into the gap between the two covers an earlier long move found
// joins them: the move is hidden under all three and no longer trims. The run
// sewn before it looked at the fill only through the chain of covers.
TEST(PlanMemory, AFillJoiningTheCoversOfAnEarlierMoveIsSeen) {
  lettering::FontCache fonts;
  design::Design d;
  stitch_test::add_line(d, {{-20, 0}, {-15, 0}});
  stitch_test::add_line(d, {{15, 0}, {20, 0}});
  add_square(d, -18, -3, 6, 0);
  add_square(d, 12, -3, 6, 0);
  design::Area bar;
  bar.rings.push_back(design::geometry::corners({{-13, 10}, {13, 10}, {13, 14}, {-13, 14}}));
  d.find(d.add(bar, Style::Tatami, 0))->params.spacing = 0.4;
  stitch::ensure_cache(d, fonts);
  stitch::plan::Memory memory;
  const auto before = stitch::plan::assemble(d, d.sewing, memory).value();
  d.objects[4].translate({0.0, -12.0});
  const auto expected = whole(d, fonts);
  ASSERT_LT(trims(expected), trims(before));
  EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected);
}

// The stitches the plan sews for one object.
std::vector<stitch::Stitch> stitches_of(const stitch::Pattern& p, std::size_t object) {
  std::vector<stitch::Stitch> out;
  for (std::size_t i = 0; i < p.stitches.size() && i < p.meta.size(); ++i) {
    if (p.meta[i].object == static_cast<std::int32_t>(object)) out.push_back(p.stitches[i]);
  }
  return out;
}

// A trim set after an object carries past a hidden object to the next one
// sewn: that object, though unchanged, is reached differently and must be
// sewn again, not taken from the kept plan. Each object in turn, before a
// hidden one; some of them change how the object after it is sewn.
TEST(PlanMemory, ATrimCarriedPastAHiddenObjectSewsTheNextOneAgain) {
  lettering::FontCache fonts;
  std::size_t reached_anew = 0;
  for (std::size_t k = 0; k + 2 < base().objects.size(); ++k) {
    design::Design d = base();
    d.objects[k + 1].visible = false;
    stitch::ensure_cache(d, fonts);
    stitch::plan::Memory memory;
    const auto before = stitch::plan::assemble(d, d.sewing, memory).value();
    d.objects[k].seq.trim = Trim::Always;
    const auto expected = whole(d, fonts);
    EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected) << "object " << k;
    reached_anew += stitches_of(before, k + 2) != stitches_of(expected, k + 2);
  }
  EXPECT_GT(reached_anew, 0u);
}

// A branched run looks at the later objects of its colour up to the first
// that stops after it: a stop set on one of them changes which covers the
// run's move may take, though the stopping object's stitches stay the same.
TEST(PlanMemory, AStopSetAfterALaterObjectIsSeenByTheBranchedRunBeforeIt) {
  lettering::FontCache fonts;
  design::Design d;
  add_square(d, 0, 0, 10, 0).seq.branch = true;
  add_square(d, 20, 0, 10, 0);
  add_square(d, 0, 30, 5, 0);
  design::Area bar;
  bar.rings.push_back(design::geometry::corners({{5, 3}, {25, 3}, {25, 7}, {5, 7}}));
  d.find(d.add(bar, Style::Tatami, 0))->params.spacing = 0.4;
  stitch::ensure_cache(d, fonts);
  stitch::plan::Memory memory;
  const auto before = stitch::plan::assemble(d, d.sewing, memory).value();
  d.objects[2].seq.stop_after = true;
  const auto expected = whole(d, fonts);
  ASSERT_NE(stitches_of(before, 1), stitches_of(expected, 1));
  EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected);
}

// Runs sewn back and forth between two places before two fills that hide
// their moves: each move from the second round on is recalled, and an edit
// that breaks the chain of fills must still reach the objects that recalled it.
TEST(PlanMemory, AMoveRecalledUnderAChainSeesTheChainBroken) {
  lettering::FontCache fonts;
  design::Design d;
  for (int pair = 0; pair < 3; ++pair) {
    stitch_test::add_line(d, {{1, 5}, {3, 5}});
    stitch_test::add_line(d, {{27, 5}, {29, 5}});
  }
  add_square(d, 0, 0, 15, 0);
  add_square(d, 15, 0, 15, 0);
  stitch::ensure_cache(d, fonts);
  stitch::plan::Memory memory;
  const auto before = stitch::plan::assemble(d, d.sewing, memory).value();
  d.objects[7].translate({0.0, 30.0});
  const auto expected = whole(d, fonts);
  ASSERT_GT(trims(expected), trims(before));
  EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected);
}

// Small fills, runs and satin columns in a grid, close enough to route
// between, in three threads: the long move back at each row's end searches
// most of the design, and each move searches the rows around it.
design::Design grid(int side) {
  design::Design d;
  const double pitch = 3.0, s = pitch * 0.8;
  for (int i = 0; i < side * side; ++i) {
    const double x = -20.0 + (i % side) * pitch, y = -20.0 + (i / side) * pitch;
    const std::size_t color = static_cast<std::size_t>(i / 17 % 3);
    if (i % 3 == 0) {
      add_square(d, x, y, s, color).params.spacing = 0.2;
    } else if (i % 3 == 1) {
      stitch_test::add_line(d, {{x, y}, {x + s, y + s * 0.5}, {x, y + s}}, color);
    } else {
      design::Path p{design::geometry::corners({{x, y + s * 0.5}, {x + s, y + s * 0.5}}), false};
      d.add(p, Style::Satin, color);
    }
  }
  return d;
}

struct GridEdit {
  std::string name;
  std::function<void(design::Design&, std::size_t)> apply;  // to the object at an index
};

const GridEdit kGridEdits[] = {
    {"moved a little", [](design::Design& d, std::size_t j) { d.objects[j].translate({0.4, 0.0}); }},
    {"moved onto its neighbour", [](design::Design& d, std::size_t j) { d.objects[j].translate({3.0, 3.0}); }},
    {"recoloured", [](design::Design& d, std::size_t j) { d.objects[j].color = (d.objects[j].color + 1) % 3; }},
    {"removed", [](design::Design& d, std::size_t j) { d.objects.erase(d.objects.begin() + static_cast<std::ptrdiff_t>(j)); }},
    // A trim or branching changed, as the trim fixes change them: the earlier
    // objects are kept, the later ones sewn again where they are reached anew.
    {"trimmed after", [](design::Design& d, std::size_t j) { d.objects[j].seq.trim = Trim::Always; }},
    {"branching toggled", [](design::Design& d, std::size_t j) { d.objects[j].seq.branch = !d.objects[j].seq.branch; }},
    {"stopped after", [](design::Design& d, std::size_t j) { d.objects[j].seq.stop_after = true; }},
    {"copied in after itself", [](design::Design& d, std::size_t j) {
       design::EmbObject copy = d.objects[j];
       copy.translate({1.0, 1.0});
       d.objects.insert(d.objects.begin() + static_cast<std::ptrdiff_t>(j) + 1, copy);
     }},
};

// A 9 × 9 grid with its stitches and the memory of its whole assembly.
class PlanMemoryGrid : public ::testing::TestWithParam<GridEdit> {
 protected:
  void SetUp() override {
    stitch::ensure_cache(d, fonts);
    (void)stitch::plan::assemble(d, d.sewing, kept).value();
  }
  lettering::FontCache fonts;
  design::Design d = grid(9);
  stitch::plan::Memory kept;
};

// Each object in turn edited from the one kept plan of the grid: objects
// before the edit that looked at it are sewn again, the ones between them are
// taken from the kept plan.
TEST_P(PlanMemoryGrid, EachObjectEditedGivesTheWholeAssemblysPlan) {
  for (std::size_t j = 0; j < d.objects.size(); ++j) {
    design::Design e = d;
    GetParam().apply(e, j);
    const auto expected = whole(e, fonts);
    stitch::plan::Memory memory = kept;
    EXPECT_EQ(stitch::plan::assemble(e, e.sewing, memory).value(), expected) << "object " << j;
  }
}

// One memory through edits in turn: what an assembly keeps of the objects
// after an insertion or a removal is numbered for the design it was kept for.
TEST_P(PlanMemoryGrid, EditsInTurnGiveTheWholeAssemblysPlan) {
  stitch::plan::Memory& memory = kept;
  for (std::size_t j : {70u, 20u, 55u, 8u, 79u, 40u}) {
    GetParam().apply(d, j);
    d.objects[j / 2].translate({0.0, 0.3});
    const auto expected = whole(d, fonts);
    EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected) << "object " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, PlanMemoryGrid, ::testing::ValuesIn(kGridEdits),
                         [](const auto& tp) { return test_support::param_name(tp.param.name); });

// A grid of several hundred objects through one memory: edits in different
// hundreds of objects, each followed by its undo (the object put back as it
// was kept before the edit), removals and insertions that renumber the
// objects after them, an object that sews nothing for a while, and many
// edits in turn. Each plan is the whole assembly's.
TEST(PlanMemory, EditsAndTheirUndoInALargeDesignGiveTheWholeAssemblysPlan) {
  lettering::FontCache fonts;
  design::Design d = grid(21);
  ASSERT_GT(d.objects.size(), 400u);
  stitch::ensure_cache(d, fonts);
  stitch::plan::Memory memory;
  ASSERT_TRUE(stitch::plan::assemble(d, d.sewing, memory).has_value());
  const auto move = [](std::size_t j, double dx) {
    return [j, dx](design::Design& e) { e.objects[j].translate({dx, 0.0}); };
  };
  const GridEdit steps[] = {
      {"an object among the last moved", [&](design::Design& e, std::size_t) { move(300, 0.4)(e); }},
      {"and moved back", [&](design::Design& e, std::size_t) { move(300, -0.4)(e); }},
      {"an object among the first moved", [&](design::Design& e, std::size_t) { move(10, 0.4)(e); }},
      {"and moved back", [&](design::Design& e, std::size_t) { move(10, -0.4)(e); }},
      {"an object removed", [](design::Design& e, std::size_t) { e.objects.erase(e.objects.begin() + 100); }},
      {"an object moved after the removal", [&](design::Design& e, std::size_t) { move(380, 0.4)(e); }},
      {"and moved back", [&](design::Design& e, std::size_t) { move(380, -0.4)(e); }},
      {"an object copied in", [](design::Design& e, std::size_t) {
         design::EmbObject copy = e.objects[5];
         copy.translate({1.0, 1.0});
         e.objects.insert(e.objects.begin() + 6, copy);
       }},
      {"objects in two hundreds recoloured", [](design::Design& e, std::size_t) {
         e.objects[50].color = (e.objects[50].color + 1) % 3;
         e.objects[350].color = (e.objects[350].color + 1) % 3;
       }},
      {"and recoloured back", [](design::Design& e, std::size_t) {
         e.objects[50].color = (e.objects[50].color + 2) % 3;
         e.objects[350].color = (e.objects[350].color + 2) % 3;
       }},
      {"an object hidden", [](design::Design& e, std::size_t) { e.objects[200].visible = false; }},
      {"an object after it moved", [&](design::Design& e, std::size_t) { move(260, 0.4)(e); }},
      {"the hidden object shown", [](design::Design& e, std::size_t) { e.objects[200].visible = true; }},
  };
  for (const GridEdit& step : steps) {
    step.apply(d, 0);
    const auto expected = whole(d, fonts);
    EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected) << step.name;
  }
  // Many more edits through the same memory, each in another place.
  for (std::size_t j = 7; j < d.objects.size(); j += 17) {
    move(j, 0.4)(d);
    const auto expected = whole(d, fonts);
    EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected) << "object " << j;
  }
}

// Candidate sewing orders of one design share stretches: the memory of one
// order starts the assembly of another, as the build sews its candidates.
struct Order {
  std::string name;
  std::function<void(std::vector<design::EmbObject>&)> apply;  // to the objects as drawn
};

void reverse_range(std::vector<design::EmbObject>& o, std::size_t from, std::size_t to) {
  std::reverse(o.begin() + static_cast<std::ptrdiff_t>(from), o.begin() + static_cast<std::ptrdiff_t>(to));
}

// Orders of the 81 objects of a 9 × 9 grid (colour blocks of 17 objects).
const Order kOrders[] = {
    {"the same order", [](auto&) {}},
    {"the head kept, the rest reversed", [](auto& o) { reverse_range(o, 30, o.size()); }},
    {"the tail kept, the head reversed", [](auto& o) { reverse_range(o, 0, 50); }},
    {"head and tail kept, two blocks swapped between",
     [](auto& o) { std::rotate(o.begin() + 17, o.begin() + 34, o.begin() + 51); }},
    {"a middle block kept, the ends swapped",
     [](auto& o) {
       std::vector<design::EmbObject> out(o.begin() + 64, o.end());
       out.insert(out.end(), o.begin() + 17, o.begin() + 64);
       out.insert(out.end(), o.begin(), o.begin() + 17);
       o = std::move(out);
     }},
    {"one object taken from the end to the start", [](auto& o) { std::rotate(o.begin(), o.end() - 1, o.end()); }},
    {"the last two objects swapped", [](auto& o) { std::swap(o[o.size() - 1], o[o.size() - 2]); }},
    {"the even objects first",
     [](auto& o) {
       std::vector<design::EmbObject> out;
       for (std::size_t from : {0u, 1u})
         for (std::size_t i = from; i < o.size(); i += 2) out.push_back(o[i]);
       o = std::move(out);
     }},
    {"a trim fixed in the head of an order with its tail reversed",
     [](auto& o) {
       reverse_range(o, 60, o.size());
       o[10].seq.trim = Trim::Always;
     }},
};

class PlanMemoryOrder : public ::testing::TestWithParam<Order> {
 protected:
  void SetUp() override {
    stitch::ensure_cache(d, fonts);
    (void)stitch::plan::assemble(d, d.sewing, kept).value();
  }
  design::Design ordered(const Order& order) const {
    design::Design e = d;
    order.apply(e.objects);
    return e;
  }
  lettering::FontCache fonts;
  design::Design d = grid(9);
  stitch::plan::Memory kept;
};

TEST_P(PlanMemoryOrder, ALikeOrdersMemoryGivesTheWholeAssemblysPlan) {
  design::Design e = ordered(GetParam());
  const auto expected = whole(e, fonts);
  stitch::plan::Memory memory = kept;
  EXPECT_EQ(stitch::plan::assemble(e, e.sewing, memory).value(), expected);
  // The memory the order leaves starts the drawn order again.
  EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), whole(d, fonts));
}

// Copies of one memory start two orders on two threads at once, as the
// candidates of a build share the memory of a like one.
TEST_P(PlanMemoryOrder, TwoThreadsStartFromOneMemoryAtOnce) {
  const design::Design e = ordered(GetParam());
  const design::Design f = ordered(kOrders[1]);
  design::Design e_whole = e, f_whole = f;
  const auto expected_e = whole(e_whole, fonts), expected_f = whole(f_whole, fonts);
  stitch::plan::Memory one = kept, other = kept;
  kept = {};  // the copies alone hold the kept plan
  std::optional<stitch::Pattern> got_e, got_f;
  std::thread a([&] { got_e = stitch::plan::assemble(e, e.sewing, one).value(); });
  std::thread b([&] { got_f = stitch::plan::assemble(f, f.sewing, other).value(); });
  a.join();
  b.join();
  EXPECT_EQ(got_e, expected_e);
  EXPECT_EQ(got_f, expected_f);
}

INSTANTIATE_TEST_SUITE_P(Orders, PlanMemoryOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& tp) { return test_support::param_name(tp.param.name); });

// A memory that outlives its thread's own objects, as one held by a static
// owner does at exit, is dropped cleanly after a larger plan was kept in it.
TEST(PlanMemory, AMemoryDroppedAfterItsThreadsOwnObjects) {
  // Every plan on the one thread, so its lists come back to that thread.
  const unsigned ahead = stitch::plan::sew_ahead_threads.exchange(0);
  std::thread([] {
    thread_local stitch::plan::Memory late;  // made first, so dropped last
    lettering::FontCache fonts;
    design::Design small;
    add_square(small, 0, 0, 10, 0);
    stitch::ensure_cache(small, fonts);
    {
      stitch::plan::Memory first;
      ASSERT_TRUE(stitch::plan::assemble(small, small.sewing, first).has_value());
    }  // its lists wait on this thread for the next plan
    design::Design large = base();
    stitch::ensure_cache(large, fonts);
    ASSERT_TRUE(stitch::plan::assemble(large, large.sewing, late).has_value());
  }).join();
  stitch::plan::sew_ahead_threads = ahead;
}

}  // namespace
