#include "autodigitize/mod/order_passes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>

#include "autodigitize/mod/order_blocks.hpp"
#include "autodigitize/mod/order_fixture.hpp"
#include "autodigitize/mod/order_search.hpp"

namespace {

using namespace autodigitize;
using order_test::Maker;
using geom::Pt;

constexpr double TRIM_LEN = 3.0;

std::optional<std::vector<Candidate>> order_of(Maker& m, int* calls = nullptr) {
  auto grouping = group_by_thread(std::move(m.made), [calls](float) {
    if (calls) ++*calls;
    return true;
  }, TRIM_LEN);
  if (!grouping) return std::nullopt;
  return std::move(grouping->candidates);
}

// An object with two hand-made blocks on the given shape: a reversible one
// from a to b and a fixed one from c to d.
std::size_t with_two_blocks(Maker& m, design::Shape shape, design::params::Style style, Pt a, Pt b, Pt c, Pt d) {
  auto obj = new_object(m.design, std::move(shape), style, 0);
  design::BlockList blocks;
  blocks.push_back(stitch::Block{.points = {a, b}, .reversible = true});
  blocks.push_back(stitch::Block{.points = {c, d}});
  obj.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  return m.add(std::move(obj), 0, false);
}

TEST(OrderPasses, AnEmptyListGivesOneEmptyCandidateWithoutProgress) {
  Maker m;
  int calls = 0;
  const auto c = order_of(m, &calls);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->size(), 1u);
  EXPECT_TRUE(c->front().empty());
  EXPECT_EQ(calls, 0);
}

TEST(OrderPasses, OneObjectThatCannotBeReversedKeepsItsSeq) {
  Maker m;
  m.fill(0, 0, 10, 10, 0);
  m.made[0].object.seq.trim = design::params::Trim::Always;
  const auto want = m.made[0].object;
  const auto c = order_of(m);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->size(), 1u);
  ASSERT_EQ(c->front().size(), 1u);
  EXPECT_EQ(c->front()[0], want);
  EXPECT_EQ(c->front()[0].seq, want.seq);
}

TEST(OrderPasses, ASingleOpenPathIsEnteredAtItsCheaperEnd) {
  {
    Maker m;  // one block: equal inner charges, entered at a
    m.path({{0, 0}, {5, 0}}, 0);
    const auto got = order_of(m);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u);
    EXPECT_FALSE(got->front()[0].seq.entry);
  }
  const struct {
    const char* what;
    Pt c, d;  // the second block
    std::optional<Pt> entry;
  } cases[] = {
      {"cheaper at a", {7, 0}, {8, 0}, std::nullopt},
      {"cheaper at b", {-2, 0}, {-1, 0}, Pt{5, 0}},
  };
  for (const auto& c : cases) {
    Maker m;
    with_two_blocks(m, design::Path{design::geometry::corners({{0, 0}, {5, 0}, c.c, c.d}), false},
                    design::params::Style::Run, {0, 0}, {5, 0}, c.c, c.d);
    const auto got = order_of(m);
    ASSERT_TRUE(got) << c.what;
    ASSERT_EQ(got->size(), 1u) << c.what;
    EXPECT_EQ(got->front()[0].seq.entry, c.entry) << c.what;
  }
}

TEST(OrderPasses, AColumnCheaperFromBGivesTwoCandidates) {
  Maker m;
  const design::Column col{design::geometry::corners({{0, 0}, {20, 0}}), design::geometry::corners({{0, 2}, {20, 2}}),
                           {}};
  // From a the second block is 4.5 mm on (inside the column), from b 0.5 mm.
  with_two_blocks(m, col, design::params::Style::Satin, {0, 1}, {5, 1}, {0.5, 1}, {3, 1});
  const auto got = order_of(m);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_FALSE((*got)[0][0].seq.entry);
  EXPECT_EQ((*got)[1][0].seq.entry, (Pt{5, 1}));
}

TEST(OrderPasses, SetEntryOrExitPointsAreNeverReversed) {
  for (const bool exit : {false, true}) {
    Maker m;
    // Entering this path at b would save a trim, but it has points of its own.
    with_two_blocks(m, design::Path{design::geometry::corners({{0, 0}, {5, 0}, {-2, 0}, {-1, 0}}), false},
                    design::params::Style::Run, {0, 0}, {5, 0}, {-2, 0}, {-1, 0});
    (exit ? m.made[0].object.seq.exit : m.made[0].object.seq.entry) = Pt{0, 0};
    const auto want = m.made[0].object.seq;
    const auto got = order_of(m);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ(got->front()[0].seq, want) << exit;
  }
}

TEST(OrderPasses, ResultsAreTheSameWhenTheSameObjectsAreForced) {
  const order::Result a{{0, 1, 2}, {Pt{1, 1}, std::nullopt, std::nullopt}};
  const order::Result moved{{0, 1, 2}, {Pt{2, 2}, std::nullopt, std::nullopt}};
  const order::Result other{{0, 1, 2}, {std::nullopt, Pt{1, 1}, std::nullopt}};
  const order::Result swapped{{1, 0, 2}, {Pt{1, 1}, std::nullopt, std::nullopt}};
  EXPECT_TRUE(order::same_result(a, moved));
  EXPECT_FALSE(order::same_result(a, other));
  EXPECT_FALSE(order::same_result(a, swapped));
}

TEST(OrderPasses, BranchMarksTravelThroughTouchingFillsStillToCome) {
  const struct {
    const char* what;
    double f2_x;
    bool f1, f2;
  } cases[] = {
      {"F2 touches F3, which touches F1", 20.2, true, true},
      {"only F1 and F3 touch", 50.0, false, false},
  };
  for (const auto& c : cases) {
    Maker m;
    const auto f1 = m.fill(0, 0, 10, 10, 0);
    const auto f2 = m.fill(c.f2_x, 0, c.f2_x + 9.8, 10, 0);
    const auto f3 = m.fill(10.2, 0, 20, 10, 0);
    const auto data = order::prepare(std::move(m.made), TRIM_LEN);
    const order::Result r{{f1, f2, f3}, std::vector<std::optional<Pt>>(3)};
    const Candidate cand = order::candidate_of(data, r);
    EXPECT_EQ(cand[0].seq.branch, c.f1) << c.what;
    EXPECT_EQ(cand[1].seq.branch, c.f2) << c.what;
    EXPECT_FALSE(cand[2].seq.branch) << c.what;
  }
}

TEST(OrderPasses, CancellingAtTheFirstReportReturnsNothing) {
  const auto nine = [] {
    auto m = std::make_unique<Maker>();
    for (int i = 0; i < 9; ++i) m->path({{i * 10.0, 0}, {i * 10.0 + 5, 0}}, 0);
    return m;
  };
  auto m = nine();
  int calls = 0;
  EXPECT_FALSE(group_by_thread(std::move(m->made), [&](float f) {
    ++calls;
    EXPECT_EQ(f, 0.99f);
    return false;
  }, TRIM_LEN));
  EXPECT_EQ(calls, 1);
  // Uncancelled, every pass reports at its steps 0 and 8, and more often
  // when a step outlasts the report wait (a slow machine).
  calls = 0;
  EXPECT_TRUE(order_of(*nine(), &calls));
  EXPECT_GE(calls, 20);
}

// Four colours: two touching fills under a satin bar, a T of two columns, and
// run lines; the list is in layering order, fills first.
void four_colours(Maker& m) {
  m.fill(0, 0, 20, 20, 0, 0);
  m.fill(20.2, 0, 40, 20, 0, 1);
  m.bar(2, 38, 10, 3, 1, 2);
  m.column({{60, 0}, {60, 30}}, {{63, 0}, {63, 30}}, 2, 3);  // stem of the T
  m.bar(50, 73, 1.5, 3, 2, 3);                               // its bar, sewn over the stem
  m.path({{0, 30}, {40, 30}}, 3, 4);
  m.path({{0, 34}, {40, 34}}, 3, 4);
  m.path({{0, 38}, {40, 38}}, 3, 4);
  m.made[4].after = {m.made[3].object.id};
}

TEST(OrderPasses, CandidatesSewEveryObjectOnceInOneBlockPerColour) {
  Maker m;
  four_colours(m);
  std::vector<std::uint64_t> ids;
  for (const auto& made : m.made) ids.push_back(made.object.id);
  const auto got = order_of(m);
  ASSERT_TRUE(got);
  ASSERT_GE(got->size(), 1u);
  ASSERT_LE(got->size(), 10u);
  for (const Candidate& cand : *got) {
    std::vector<std::uint64_t> seen;
    for (const auto& o : cand) seen.push_back(o.id);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, ids);
    std::set<std::size_t> finished;
    for (std::size_t i = 0; i < cand.size(); ++i) {
      EXPECT_FALSE(finished.count(cand[i].color)) << "colour " << cand[i].color << " comes back";
      if (i + 1 < cand.size() && cand[i + 1].color != cand[i].color) finished.insert(cand[i].color);
    }
    // The fills lie under the satin bar; the T's stem comes before its bar.
    const auto at = [&](std::uint64_t id) {
      return std::find_if(cand.begin(), cand.end(), [&](const auto& o) { return o.id == id; }) - cand.begin();
    };
    EXPECT_LT(at(ids[0]), at(ids[2]));
    EXPECT_LT(at(ids[1]), at(ids[2]));
    EXPECT_LT(at(ids[3]), at(ids[4]));
  }
}

}  // namespace

// The work cap: every pass's candidate for ordinary artwork, fewer for a
// crowded design, never none however many objects (nor an overflow).
// Colour blocks of a candidate: runs of one palette colour.
std::size_t blocks_of(const Candidate& c) {
  std::size_t blocks = 0;
  for (std::size_t k = 0; k < c.size(); ++k) blocks += k == 0 || c[k].color != c[k - 1].color;
  return blocks;
}

TEST(OrderPasses, OnlyStitchingThatLiesOnOtherStitchingSplitsAThread) {
  struct Case {
    const char* what;
    double reach;   // how far each red bar reaches over an end of the navy one (none: end to end)
    bool cycle;     // the two red bars name each other in their after lists
    std::size_t blocks;
  };
  const Case cases[] = {
      {"end to end", 0.0, false, 2},
      {"over both navy ends", 3.0, false, 3},
      {"end to end, waiting on each other", 0.0, true, 2},
  };
  for (const Case& c : cases) {
    // Red, then navy end to end with it, then red again after the navy.
    Maker m;
    const auto first = m.bar(-10, c.reach, 5, 2, 0);
    m.bar(0, 10, 5, 2, 1);
    const auto second = m.bar(10 - c.reach, 20, 5, 2, 0);
    if (c.cycle) {
      m.made[first].after = {m.made[second].object.id};
      m.made[second].after = {m.made[first].object.id};
    }
    const auto found = order_of(m);
    ASSERT_TRUE(found);
    for (const Candidate& cand : *found) EXPECT_EQ(blocks_of(cand), c.blocks) << c.what;
  }
}

// A fill of thread 0 under one of thread 1 under a second of thread 0, and a
// thread-1 fill apart that sorts first: the greedy pass begins with it and
// comes back to thread 1, four blocks; every candidate sews the three the
// stacking forces, in the stacking's order.
TEST(OrderPasses, EveryCandidateSewsTheFewestBlocksTheStackingAllows) {
  Maker m;
  const auto apart = m.fill(100, 0, 110, 10, 1);
  const auto base = m.fill(0, 0, 20, 20, 0);
  const auto middle = m.fill(5, 5, 15, 15, 1);
  const auto top = m.fill(8, 8, 12, 12, 0);
  std::vector<std::uint64_t> ids;
  for (const auto& made : m.made) ids.push_back(made.object.id);
  const auto data = order::prepare(m.made, TRIM_LEN);
  const auto greedy = order::search(data, {}, nullptr);
  ASSERT_TRUE(greedy);
  EXPECT_EQ(greedy->sequence.front(), apart);
  EXPECT_EQ(order::blocks_of(data, greedy->sequence), 4u);
  auto grouping = group_by_thread(std::move(m.made), nullptr, TRIM_LEN);
  ASSERT_TRUE(grouping);
  EXPECT_EQ(grouping->forced_blocks, 3u);
  for (const Candidate& cand : grouping->candidates) {
    EXPECT_EQ(blocks_of(cand), 3u);
    const auto at = [&](std::size_t k) {
      return std::find_if(cand.begin(), cand.end(), [&](const auto& o) { return o.id == ids[k]; }) - cand.begin();
    };
    EXPECT_LT(at(base), at(middle));
    EXPECT_LT(at(middle), at(top));
  }
}

TEST(OrderPasses, CandidatesAreCappedByTheSquaredObjects) {
  struct Case {
    std::size_t objects, cap;
  };
  const Case cases[] = {
      {0, 10}, {1, 10}, {450, 10}, {451, 9}, {676, 4}, {1'500, 1}, {std::numeric_limits<std::size_t>::max(), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(candidate_cap(c.objects), c.cap) << c.objects << " objects";
}
