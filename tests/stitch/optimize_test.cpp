/*
 * Checks the sewing order that optimize proposes, the counts it reports and how apply carries an
 * order out. Most orders are tested through a table of small designs, each built by a function and
 * paired with the expected list of original indexes. An order trades fewer thread changes and
 * nearer objects against rules that must hold: layering of overlapping fills, groups, locks and
 * branches. The proposal leaves the design as it is; only apply moves its objects.
 */
#include "stitch/optimize.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "stitch/fixture.hpp"

namespace {

using design::params::Style;
using stitch_test::add_line;
using Order = std::vector<std::size_t>;

constexpr std::size_t A = 0, B = 1, C = 2;

design::EmbObject& add_square(design::Design& d, geom::Pt lo, geom::Pt hi, std::size_t color) {
  const auto id = d.add(design::Area{{design::geometry::corners({lo, {hi.x, lo.y}, hi, {lo.x, hi.y}})}},
                        Style::Tatami, color);
  return *d.find(id);
}

// Object 0 ends at (−20, 0). Object 1 is a fill of thread `b` whose centre is
// 25.5 mm away; object 2 is nearer (20 mm or less), so it goes second unless
// it must stay after object 1.
design::Design layering(std::size_t b, bool blend, bool sliver, bool line) {
  design::Design d;
  add_line(d, {{-30, 0}, {-20, 0}}, A);
  auto& one = add_square(d, {0, 0}, {10, 10}, b);
  // The blend thread C differs from the thread A of object 2. The overlap therefore has to keep
  // its layering even when the main threads of both fills are the same.
  if (blend) one.params.blend = C;
  if (line) {
    add_line(d, {{-1, 5}, {11, 5}}, A);  // crosses the fill
  } else if (sliver) {
    // The overlap is 0.04 mm wide and 5 mm high, too little to force an order between fills of
    // different threads.
    add_square(d, {-5, -5}, {0.04, 5}, A);  // 0.2 mm² of overlap
  } else {
    add_square(d, {-5, -5}, {5, 5}, A);  // 25 mm² of overlap
  }
  return d;
}

// Lines along y = 0 at x from..to, in the given threads.
design::Design lines(std::initializer_list<std::tuple<double, double, std::size_t>> spans) {
  design::Design d;
  // Object i comes from span i, so an expected order can be read straight off the list of spans.
  for (const auto& [from, to, color] : spans) add_line(d, {{from, 0}, {to, 0}}, color);
  return d;
}

// The design is made by a function so that each test gets its own copy to fill and change. The
// wanted order lists original indexes: {0, 2, 1} sews object 2 second.
struct OrderCase {
  const char* name;
  std::function<design::Design()> make;
  Order want;
};

class Optimize : public ::testing::TestWithParam<OrderCase> {};

TEST_P(Optimize, Order) {
  design::Design d = GetParam().make();
  // Called for the caches it fills in the design; the plan itself is dropped.
  stitch_test::build(d);
  EXPECT_EQ(stitch::optimize::optimize(d, d.sewing).order, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, Optimize,
    ::testing::Values(
        OrderCase{"SameThreadFillsMaySwap", [] { return layering(A, false, false, false); }, {0, 2, 1}},
        OrderCase{"OverlappingFillsOfOtherThreadsKeepTheirLayering", [] { return layering(B, false, false, false); },
                  {0, 1, 2}},
        OrderCase{"BlendThreadKeepsTheLayering", [] { return layering(A, true, false, false); }, {0, 1, 2}},
        OrderCase{"SliverOverlapMaySwap", [] { return layering(B, false, true, false); }, {0, 2, 1}},
        OrderCase{"LineAcrossAFillHasNoLayering", [] { return layering(B, false, false, true); }, {0, 2, 1}},
        OrderCase{"ThreadsAreGathered", [] { return lines({{-30, -20, A}, {-10, 0, B}, {10, 20, A}, {30, 40, A}}); },
                  {0, 2, 3, 1}},
        OrderCase{"GroupKeepsItsOrder",
                  [] {
                    // Object 2 has the thread of object 0 and starts 5 mm from its end, so it
                    // would be the natural second. Sharing a group with object 1 keeps it behind
                    // that object.
                    design::Design d = lines({{-30, -20, A}, {20, 30, B}, {-15, -10, A}});
                    d.objects[1].group = 7;
                    d.objects[2].group = 7;
                    return d;
                  },
                  {0, 1, 2}},
        OrderCase{"LockedObjectKeepsItsIndex",
                  [] {
                    // The same lines without a lock give 0, 2, 3, 1. With object 2 held at index
                    // 2, object 3 is not brought forward past it, although both use thread A.
                    design::Design d = lines({{-30, -20, A}, {-10, 0, B}, {10, 20, A}, {30, 40, A}});
                    d.objects[2].seq.locked = true;
                    return d;
                  },
                  {0, 1, 2, 3}},
        OrderCase{"EveryObjectLocked",
                  [] {
                    // The threads alternate and the lines do not follow one another along the
                    // axis, so an order that ignored the locks would be likely to differ.
                    design::Design d = lines({{30, 40, A}, {-10, 0, B}, {10, 20, A}, {-30, -20, B}});
                    for (auto& o : d.objects) o.seq.locked = true;
                    return d;
                  },
                  {0, 1, 2, 3}},
        OrderCase{"NearestOfOneThreadFirst", [] { return lines({{-30, -20, A}, {-10, 0, B}, {50, 60, B}, {5, 10, B}}); },
                  {0, 1, 3, 2}},
        OrderCase{"BranchKeepsTheNextObjectOfItsThreadAlongside",
                  [] {
                    // Without the branch, object 3 at 5 mm is sewn before object 2 at 50 mm. The
                    // branch on object 1 ties it to object 2, the next object of thread B, so the
                    // longer move is accepted.
                    design::Design d = lines({{-30, -20, A}, {-10, 0, B}, {50, 60, B}, {5, 10, B}});
                    d.objects[1].seq.branch = true;
                    return d;
                  },
                  {0, 1, 2, 3}},
        OrderCase{"BranchIntoAnotherThreadIsIndependent",
                  [] {
                    // Here the next object has thread C, so the branch holds nothing in place.
                    // Object 3 follows object 1 in thread B and saves a change.
                    design::Design d = lines({{-30, -20, A}, {-10, 0, B}, {50, 60, C}, {5, 10, B}});
                    d.objects[1].seq.branch = true;
                    return d;
                  },
                  {0, 1, 3, 2}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(Optimize, EmptyDesign) {
  const design::Design d;
  const auto p = stitch::optimize::optimize(d, d.sewing);
  EXPECT_TRUE(p.order.empty());
  EXPECT_EQ(p.before, p.after);
}

TEST(Optimize, CountsBeforeAndAfter) {
  design::Design d = lines({{-30, -20, A}, {-10, 0, B}, {10, 20, A}});
  const auto plan = stitch_test::build(d);
  const auto p = stitch::optimize::optimize(d, d.sewing);
  ASSERT_EQ(p.order, (Order{0, 2, 1}));
  // The counts before must be those of the plan assembled in the drawn order. A, B, A needs two
  // changes; the order 0, 2, 1 makes it A, A, B with one.
  EXPECT_EQ(p.before, stitch::optimize::count(plan));
  EXPECT_EQ(p.before.color_changes, 2u);
  EXPECT_EQ(p.after.color_changes, 1u);
  EXPECT_EQ(p.after.stops, 0u);
  EXPECT_GT(p.after.stitches, 0u);
  EXPECT_GT(p.after.jump_mm, 0.0);
}

TEST(PlanCounts, CountsEveryCommandAndJumpLength) {
  stitch::Pattern p;
  using stitch::Cmd;
  p.stitches = {{30, 40, Cmd::Jump}, {30, 40, Cmd::Stitch}, {30, 40, Cmd::Trim}, {30, 40, Cmd::Stop},
                {30, 40, Cmd::ColorChange}, {30, 50, Cmd::Jump},  {30, 50, Cmd::Stitch}, {30, 50, Cmd::End}};
  // The first jump is measured from the origin: hypot(30, 40) = 50 units, or 5 mm. The second
  // covers 10 units, or 1 mm, which makes 6.0 mm in total.
  EXPECT_EQ(stitch::optimize::count(p), (stitch::optimize::PlanCounts{2, 1, 1, 1, 6.0}));
}

std::vector<std::uint64_t> ids(const design::Design& d) {
  std::vector<std::uint64_t> out;
  for (const auto& o : d.objects) out.push_back(o.id);
  return out;
}

TEST(OptimizeApply, RearrangesOnlyByAPermutation) {
  design::Design d = lines({{0, 1, A}, {2, 3, B}, {4, 5, C}});
  stitch_test::build(d);
  const design::Design before = d;
  // The lists are too short, too long, holding a duplicate, and holding an index out of range.
  // Each must leave the design unchanged, since carrying it out would lose or repeat an object.
  for (const Order& bad : {Order{0, 1}, Order{0, 1, 2, 0}, Order{0, 0, 2}, Order{2, 1, 3}}) {
    stitch::optimize::apply(d, bad);
    EXPECT_EQ(d, before) << ::testing::PrintToString(bad);
  }
  // Entry i names the old position of the object that moves to place i. {2, 0, 1} turns ids 1, 2,
  // 3 into 3, 1, 2, and the same list applied to that gives 2, 3, 1.
  stitch::optimize::apply(d, {2, 0, 1});
  EXPECT_EQ(ids(d), (std::vector<std::uint64_t>{3, 1, 2}));
  EXPECT_TRUE(d.objects[0].has_cache());  // moved, caches kept
  stitch::optimize::apply(d, {2, 0, 1});  // applying twice rearranges twice
  EXPECT_EQ(ids(d), (std::vector<std::uint64_t>{2, 3, 1}));
}

}  // namespace
