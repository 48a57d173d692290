#include "autodigitize/mod/order_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "autodigitize/mod/order_fixture.hpp"

namespace {

using namespace autodigitize;
using namespace autodigitize::order;
using order_test::Maker;
using geom::Pt;

constexpr double TRIM_LEN = 3.0;

// A path with two hand-made blocks: a reversible one from (0, 1) to (5, 1) and a
// fixed one 2 mm on, so that entering at a costs 2 of inner travel.
std::size_t two_block_path(Maker& m, Pt at) {
  auto obj = new_object(m.design, design::Path{design::geometry::corners({at, at + Pt{8, 0}}), false},
                        design::params::Style::Run, 0);
  design::BlockList blocks;
  blocks.push_back(stitch::Block{.points = {at, at + Pt{5, 0}}, .reversible = true});
  blocks.push_back(stitch::Block{.points = {at + Pt{7, 0}, at + Pt{8, 0}}});
  obj.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  return m.add(std::move(obj), 0, false);
}

Order after(const Data& data, std::size_t last, Pt needle) {
  Order o = initial_order(data);
  o.done[last] = 1;
  o.sequence = {last};
  o.needle = needle;
  return o;
}

// Fills F2 and G touch (one island), F3 lies apart, P is a short path, and a
// path with two blocks lies far off; S was sewn last, far from all of them; Q
// has another colour.
struct Scene {
  Maker m;
  std::size_t s, f2, g, f3, p, q, two;
  Data data;

  Scene() {
    s = m.path({{-10, 5}, {-5, 5}}, 0);
    f2 = m.fill(0, 0, 30, 10, 0);
    g = m.fill(30.2, 0, 40, 10, 0);
    f3 = m.fill(0, 20, 30, 30, 0);
    p = m.path({{50, 0}, {55, 0}}, 0);
    q = m.path({{1000, 1000}, {1005, 1000}}, 1);
    two = two_block_path(m, {-100, -100});
    for (const auto k : {f2, g, f3}) m.made[k].object.params.pull_comp = 0.0;
    data = prepare(std::move(m.made), TRIM_LEN);
  }
};

TEST(OrderSearch, StepChargesByColourIslandAndDistance) {
  const Scene sc;
  const SearchSettings off{}, on{.weigh_travel = true};
  const struct {
    const char* what;
    Pt needle;
    std::size_t k;
    Pt start;
    const SearchSettings* settings;
    double want, tol;
  } cases[] = {
      {"a colour change however far", {0, 0}, sc.q, {1000, 1000}, &off, 400.0, 0.0},
      {"in the island at the needle: its length", {1, 5}, sc.f2, {29, 5}, &off, 28.0, 0.0},
      {"through the island: its length however long", {1, 5}, sc.g, {39, 5}, &off, 38.0, 0.0},
      {"beyond trim_len outside the island: a trim", {1, 5}, sc.f3, {1, 25}, &off, 40.0, 0.0},
      {"in the island with weighing: plus what shows", {1, 10.82}, sc.f2, {1, 1.82}, &on,
       9.0 + 0.6 * 40.0 / 1.5, 0.3},
      {"in the island, hidden all the way", {1, 5}, sc.g, {39, 5}, &on, 38.0, 1e-9},
      {"under 0.5: exactly its length", {49.7, 0}, sc.p, {50, 0}, &on, 0.3, 1e-12},
      {"short, mostly visible: a trim", {48, 0}, sc.p, {50, 0}, &off, 40.0, 0.0},
      {"short, partly hidden: length plus what shows", {49.22, 0}, sc.p, {50, 0}, &off,
       0.78 + 0.78 * 5.0 / 8.0 * 40.0 / 1.5, 1e-9},
  };
  for (const auto& c : cases) {
    const Order state = after(sc.data, sc.s, c.needle);
    EXPECT_NEAR(step_charge(sc.data, state, c.k, c.start, *c.settings), c.want, c.tol) << c.what;
  }
}

TEST(OrderSearch, TheFirstObjectPaysItsInnerTravelOnly) {
  const Scene sc;
  const Order empty = initial_order(sc.data);
  EXPECT_DOUBLE_EQ(step_charge(sc.data, empty, sc.two, {-100, -100}, {}), 2.0);
  EXPECT_DOUBLE_EQ(step_charge(sc.data, empty, sc.two, {-95, -100}, {}), sc.data.inner[sc.two][1]);
  EXPECT_DOUBLE_EQ(step_charge(sc.data, empty, sc.q, {1000, 1000}, {}), 0.0);
}

TEST(OrderSearch, EstimateCountsIslandsLeftAndOtherColours) {
  const Scene sc;
  const Order state = after(sc.data, sc.s, {0, 0});
  const struct {
    const char* what;
    std::size_t k;
    Pt end;
    double want;
  } cases[] = {
      {"P sewn: F2 with G, F3 and the far path are left", sc.p, {500, 500}, 3 * 40.0 + 400.0},
      {"ending within trim_len of F3", sc.p, {15, 32}, 2 * 40.0 + 400.0},
      {"F2 sewn: G alone, F3, P, the far path", sc.f2, {500, 500}, 4 * 40.0 + 400.0},
      {"the other colour: no island of its own left", sc.q, {500, 500}, 400.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(estimate(sc.data, state, c.k, c.end), c.want) << c.what;
}

namespace {

// The islands of unsewn objects of `colour` other than `skip`, found afresh by a walk.
std::size_t islands_recounted(const Data& data, const std::vector<char>& done, std::size_t colour, std::size_t skip) {
  std::vector<char> seen(data.size(), 0);
  const auto open = [&](std::size_t j) { return !done[j] && j != skip && data.colour(j) == colour && !seen[j]; };
  std::size_t islands = 0;
  for (std::size_t start = 0; start < data.size(); ++start) {
    if (!open(start)) continue;
    ++islands;
    std::vector<std::size_t> stack{start};
    seen[start] = 1;
    while (!stack.empty()) {
      const std::size_t j = stack.back();
      stack.pop_back();
      for (const std::size_t t : data.touching[j]) {
        if (open(t)) {
          seen[t] = 1;
          stack.push_back(t);
        }
      }
    }
  }
  return islands;
}

}  // namespace

// A 2 × 3 block of touching fills (every one on a loop), a tail of two hung
// on its corner (the corner and the tail's first cut the island), a lone fill
// and a path; the islands counted for each object and sewn set agree with a
// walk made afresh.
TEST(OrderSearch, IslandsLeftAgreeWithAFreshCount) {
  Maker m;
  constexpr double SIDE = 4.0, GAP = 0.1;
  std::vector<std::size_t> grid;
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      const double x = col * (SIDE + GAP), y = row * (SIDE + GAP);
      grid.push_back(m.fill(x, y, x + SIDE, y + SIDE, 0, 0, false));
    }
  }
  const std::size_t tail1 = m.fill(3 * (SIDE + GAP), 0, 4 * (SIDE + GAP) - GAP, SIDE, 0, 0, false);
  const std::size_t tail2 = m.fill(4 * (SIDE + GAP), 0, 5 * (SIDE + GAP) - GAP, SIDE, 0, 0, false);
  m.fill(100, 100, 104, 104, 0, 0, false);
  m.path({{200, 0}, {205, 0}}, 0, 0, false);
  const Data data = prepare(std::move(m.made), TRIM_LEN);
  const Pt far{500, 500};  // no island near the needle
  const std::vector<std::vector<std::size_t>> sewn_sets{
      {}, {grid[0]}, {grid[1], grid[4]}, {tail1}, {grid[2], tail2}, {grid[0], grid[1], grid[2]}};
  std::size_t cuts = 0;
  for (const auto& sewn : sewn_sets) {
    Order state = initial_order(data);
    for (const std::size_t j : sewn) state.done[j] = 1;
    const std::size_t before = islands_recounted(data, state.done, 0, data.size());
    for (std::size_t k = 0; k < data.size(); ++k) {
      if (state.done[k]) continue;
      const std::size_t want = islands_recounted(data, state.done, 0, k);
      EXPECT_DOUBLE_EQ(estimate(data, state, k, far), TRIM_CHARGE * static_cast<double>(want))
          << "object " << k << " after " << sewn.size() << " sewn";
      cuts += want > before;  // k cut its island in two or more
    }
  }
  EXPECT_GT(cuts, 0u);  // the fixture does split islands
}

TEST(OrderSearch, StaysInTheRegionThenTheColour) {
  Maker m;
  const auto p1 = m.path({{0, 0}, {5, 0}}, 0, 0);
  const auto q = m.path({{5.3, 0}, {10, 0}}, 0, 1);  // nearer, but another region
  const auto p2 = m.path({{50, 0}, {55, 0}}, 0, 0);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  for (const std::size_t width : {NARROW_BEAM, WIDE_BEAM}) {
    for (const bool weigh : {false, true}) {
      const auto o = search(data, {.width = width, .weigh_travel = weigh}, nullptr);
      ASSERT_TRUE(o);
      const auto at = std::find(o->sequence.begin(), o->sequence.end(), p1);
      ASSERT_NE(at + 1, o->sequence.end()) << width << " " << weigh;
      EXPECT_EQ(at[1], p2) << width << " " << weigh;
      // The greedy pass starts at p1; the wide one enters q from its far end and ends beside p1.
      const auto want = width == NARROW_BEAM ? std::vector<std::size_t>{p1, p2, q} : std::vector<std::size_t>{q, p1, p2};
      EXPECT_EQ(o->sequence, want) << width << " " << weigh;
    }
  }
}

TEST(OrderSearch, FinishesAColourBeforeTheNextAndPaysAChangeOnce) {
  Maker m;
  const auto a = m.path({{0, 0}, {5, 0}}, 0);
  const auto b = m.path({{100, 0}, {105, 0}}, 0);
  const auto c = m.path({{5.3, 0}, {10, 0}}, 1);  // beside a, sewn over it
  m.made[c].after = {m.made[a].object.id};
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  ASSERT_EQ(data.below[c], (std::vector<std::size_t>{a}));
  for (const std::size_t width : {NARROW_BEAM, WIDE_BEAM}) {
    const auto o = search(data, {.width = width}, nullptr);
    ASSERT_TRUE(o);
    // The wide search keeps, of equal sequences ending in c, the one whose last
    // move is shortest: b first, so that a ends beside c.
    const auto want = width == NARROW_BEAM ? std::vector<std::size_t>{a, b, c} : std::vector<std::size_t>{b, a, c};
    EXPECT_EQ(o->sequence, want) << width;
    EXPECT_DOUBLE_EQ(o->cost, 40.0 + 400.0) << width;  // one trim, one colour change
  }
}

// Colour blocks of a sequence: one more at every change of thread.
std::size_t blocks_of(const Data& data, const std::vector<std::size_t>& sequence) {
  std::size_t blocks = 0;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (i == 0 || data.colour(sequence[i]) != data.exit_colour(sequence[i - 1])) ++blocks;
  }
  return blocks;
}

TEST(OrderSearch, BeginsWithAColourItCanFinish) {
  // Thread 0: one island of two fills, the second lying partly over the
  // thread-1 fill and so waiting for it. Beginning with thread 0 would leave
  // that fill for a third block.
  Maker m;
  const auto first = m.fill(0, 0, 10, 10, 0, 0);
  const auto under = m.fill(20, 0, 30, 10, 1, 1);
  const auto over = m.fill(2, 0, 25, 10, 0, 2);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  ASSERT_EQ(data.below[over], (std::vector<std::size_t>{under}));
  const Order start = initial_order(data);
  // Thread 0 begun now must come back: a block for each thread is still to come.
  EXPECT_DOUBLE_EQ(estimate(data, start, first, {5, 5}), 2 * 400.0);
  EXPECT_DOUBLE_EQ(estimate(data, start, under, {25, 5}), 400.0);
  for (const std::size_t width : {NARROW_BEAM, WIDE_BEAM}) {
    const auto o = search(data, {.width = width}, nullptr);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->sequence.front(), under) << width;
    EXPECT_EQ(blocks_of(data, o->sequence), 2u) << width;
  }
}

TEST(OrderSearch, ABlendedFillLeadsIntoItsSecondThread) {
  // Apart from each other: a fill of thread 0 blended into thread 1, and one
  // plain fill of each thread.
  Maker m;
  const std::vector<Pt> ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto blended = new_object(m.design, design::Area{{design::geometry::corners(ring)}}, design::params::Style::Tatami, 0);
  blended.params.gradient = design::params::Gradient{0.4, 1.6};
  blended.params.blend = 1;
  const auto ramp = m.add(std::move(blended), 0);
  const auto second = m.fill(20, 0, 30, 10, 1, 1);
  const auto first = m.fill(40, 0, 50, 10, 0, 2);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  ASSERT_EQ(data.exit_colour(ramp), 1u);
  ASSERT_EQ(data.exit_colour(first), 0u);
  // The greedy search cannot see a chain coming; the wide one finds it.
  const auto o = search(data, {.width = WIDE_BEAM}, nullptr);
  ASSERT_TRUE(o);
  // Thread 0, the blend into thread 1, thread 1: two blocks, not four.
  EXPECT_EQ(o->sequence, (std::vector<std::size_t>{first, ramp, second}));
}

TEST(OrderSearch, ASecondOptionStartingLikeTheFirstIsDropped) {
  Maker m;
  const auto loop = m.path({{0, 0}, {5, 0}, {5, 5}, {0, 0}}, 0);  // open, ends where it starts
  Maker m2;
  m2.path({{0, 0}, {5, 0}}, 0);
  const auto looped = prepare(std::move(m.made), TRIM_LEN);
  const auto open = prepare(std::move(m2.made), TRIM_LEN);
  ASSERT_TRUE(looped.reversible[loop]);
  const auto one = search_step(looped, {initial_order(looped)}, {.width = WIDE_BEAM});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FALSE(one[0].entries[loop]);
  const auto two = search_step(open, {initial_order(open)}, {.width = WIDE_BEAM});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FALSE(two[0].entries[0]);
  EXPECT_EQ(two[1].entries[0], (Pt{5, 0}));
}

TEST(OrderSearch, WidthOneKeepsTheBestChildAlone) {
  Maker m;
  m.fill(0, 0, 10, 10, 0);
  m.path({{12, 0}, {20, 0}}, 0);
  m.bar(0, 20, 15, 2, 1);
  m.path({{30, 0}, {40, 5}}, 1, 1);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  std::vector<Order> narrow{initial_order(data)}, wide{initial_order(data)};
  for (std::size_t t = 0; t < data.size(); ++t) {
    const auto greedy = search_step(data, narrow, {.width = NARROW_BEAM, .flip_columns = true});
    const auto all = search_step(data, narrow, {.width = WIDE_BEAM, .flip_columns = true});
    ASSERT_EQ(greedy.size(), 1u);
    ASSERT_GE(all.size(), 1u);
    EXPECT_EQ(greedy[0].sequence, all[0].sequence);
    EXPECT_EQ(greedy[0].cost, all[0].cost);
    narrow = greedy;
  }
  const auto o = search(data, {.width = NARROW_BEAM, .flip_columns = true}, nullptr);
  EXPECT_EQ(o->sequence, narrow[0].sequence);
}

namespace {

// The next beam worked out child by child from the step charges and the
// estimates, for objects of one colour and one region that are never
// reversed: every unsewn object is a candidate with one option.
std::vector<Order> reference_step(const Data& data, const std::vector<Order>& beam, const SearchSettings& settings) {
  struct Scored {
    double f, d;
    std::size_t parent, k;
  };
  std::vector<Scored> children;
  for (std::size_t i = 0; i < beam.size(); ++i) {
    for (std::size_t k = 0; k < data.size(); ++k) {
      if (beam[i].done[k]) continue;
      const auto [start, end] = ends_from(data, k, beam[i].needle);
      const double f = beam[i].cost + step_charge(data, beam[i], k, start, settings) + estimate(data, beam[i], k, end);
      children.push_back({f, beam[i].needle ? beam[i].needle->dist(start) : 0.0, i, k});
    }
  }
  std::ranges::stable_sort(children, [&](const Scored& a, const Scored& b) {
    if (a.f != b.f) return a.f < b.f;
    if (a.d != b.d) return a.d < b.d;
    if (beam[a.parent].sequence != beam[b.parent].sequence) return beam[a.parent].sequence < beam[b.parent].sequence;
    return a.k < b.k;
  });
  std::vector<Order> next;
  for (const Scored& c : children) {
    if (next.size() == settings.width) break;
    Order o = beam[c.parent];
    o.done[c.k] = 1;
    const auto same = [&](const Order& kept) { return kept.sequence.back() == c.k && kept.done == o.done; };
    if (std::ranges::any_of(next, same)) continue;
    o.sequence.push_back(c.k);
    o.needle = ends_from(data, c.k, beam[c.parent].needle).second;
    o.cost += c.f - beam[c.parent].cost - estimate(data, beam[c.parent], c.k, o.needle.value());
    next.push_back(std::move(o));
  }
  return next;
}

}  // namespace

// Small fills scattered on and around a large one and a block of tiles: most
// moves are long and partly hidden, and the wide search weighs only the children that can still
// be kept. Each step keeps the children the full reckoning keeps.
TEST(OrderSearch, AStepKeepsWhatWeighingEveryChildKeeps) {
  Maker m;
  m.fill(0, 0, 40, 40, 0, 0, false);
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;  // a fixed sequence on every platform
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
  };
  for (int i = 0; i < 30; ++i) {
    const double x = -15.0 + 70.0 * next(), y = -15.0 + 70.0 * next(), side = 0.5 + 3.0 * next();
    m.fill(x, y, x + side, y + side, 0, 0, false);
  }
  // A block of touching tiles: moves across it pass mostly over tiles still to come.
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) m.fill(60.0 + 2.1 * col, 2.1 * row, 62.0 + 2.1 * col, 2.0 + 2.1 * row, 0, 0, false);
  }
  for (auto& made : m.made) made.object.params.pull_comp = 0.0;
  const Data data = prepare(std::move(m.made), TRIM_LEN);
  for (const bool weigh : {false, true}) {
    const SearchSettings settings{.width = WIDE_BEAM, .weigh_travel = weigh};
    std::vector<Order> beam{initial_order(data)};
    for (std::size_t t = 0; t < data.size(); ++t) {
      const auto want = reference_step(data, beam, settings);
      const auto got = search_step(data, beam, settings);
      ASSERT_EQ(got.size(), want.size()) << "step " << t << " weigh " << weigh;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].sequence, want[i].sequence) << "step " << t << " child " << i << " weigh " << weigh;
        EXPECT_NEAR(got[i].cost, want[i].cost, 1e-9) << "step " << t << " child " << i << " weigh " << weigh;
      }
      beam = got;
    }
  }
}

TEST(OrderSearch, ExactTiesGoToTheLowerIndex) {
  for (const double x0 : {0.0, -40.0}) {
    Maker m;
    m.fill(x0, 0, x0 + 10, 10, 0);
    m.fill(-40.0 - x0, 0, -30.0 - x0, 10, 0);
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    const auto o = search(data, {.width = NARROW_BEAM}, nullptr);
    EXPECT_EQ(o->sequence, (std::vector<std::size_t>{0, 1})) << x0;
  }
}

TEST(OrderSearch, ACycleOfAfterIdsFallsBackToTheLowestUnsewn) {
  Maker m;
  const auto a = m.path({{0, 0}, {5, 0}}, 0);
  const auto b = m.path({{50, 0}, {55, 0}}, 1);
  const auto c = m.path({{20, 0}, {25, 0}}, 0);
  auto data = prepare(std::move(m.made), TRIM_LEN);
  data.below[a] = {b};  // a cycle that preparing would have broken
  data.below[b] = {a};
  const auto o = search(data, {.width = WIDE_BEAM}, nullptr);
  ASSERT_TRUE(o);
  // c alone is ready; then nothing is, and the lowest unsewn object breaks the cycle.
  EXPECT_EQ(o->sequence, (std::vector<std::size_t>{c, a, b}));
}

TEST(OrderSearch, ObjectsWithoutBlocksSitAtTheirCentre) {
  Maker m;
  m.path({{0, 0}, {10, 0}}, 0, 0, false);
  m.path({{10.2, 0}, {12, 0}}, 0, 0, false);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  const auto o = search(data, {}, nullptr);
  ASSERT_TRUE(o);
  // The second ends within trim_len of the first, so it goes first; the move
  // between the centres is 6.1 mm, a trim.
  EXPECT_EQ(o->sequence, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(o->needle, data.centre[0]);
  EXPECT_DOUBLE_EQ(o->cost, 40.0);
}

TEST(OrderSearch, AsksForProgressEveryEighthStepAndStopsWhenTold) {
  Maker m;
  for (int i = 0; i < 17; ++i) m.path({{i * 10.0, 0}, {i * 10.0 + 5, 0}}, 0, 0, false);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  std::vector<float> calls;
  ASSERT_TRUE(search(data, {}, [&](float f) {
    calls.push_back(f);
    return true;
  }));
  // Steps 0, 8 and 16, and more when a step outlasts the report wait.
  EXPECT_GE(calls.size(), 3u);
  EXPECT_TRUE(std::ranges::all_of(calls, [](float f) { return f == 0.99f; }));
  calls.clear();
  EXPECT_FALSE(search(data, {}, [&](float f) {
    calls.push_back(f);
    return false;
  }));
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace

namespace {

// Reports of a search over nine paths whose callback takes `first_ms` at its first call.
std::size_t reports_with_slow_first(int first_ms) {
  Maker m;
  for (int i = 0; i < 9; ++i) m.path({{10.0 * i, 0}, {10.0 * i + 5, 0}}, 0);
  const Data data = prepare(std::move(m.made), TRIM_LEN);
  std::size_t calls = 0;
  const auto found = search(data, {NARROW_BEAM, false, false}, [&](float p) {
    EXPECT_FLOAT_EQ(p, SEARCH_PROGRESS);
    if (calls++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(first_ms));
    return true;
  });
  EXPECT_TRUE(found);
  return calls;
}

}  // namespace

// Steps 0 and 8 report; a step that begins REPORT_WAIT or more after the last
// report reports too, so a slow stretch of the search still hears a cancel.
TEST(OrderSearch, ReportsEveryEighthStepAndAfterAWait) {
  EXPECT_EQ(reports_with_slow_first(0), 2u);
  EXPECT_GE(reports_with_slow_first(int(REPORT_WAIT.count()) + 10), 3u);
}
