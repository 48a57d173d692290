#include "autodigitize/mod/order_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "autodigitize/mod/order_fixture.hpp"

namespace {

using namespace autodigitize;
using namespace autodigitize::order;
using order_test::Maker;
using geom::Pt;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double TRIM_LEN = 3.0;

TEST(OrderData, VisibleLengthWeighsSamplesByWhatLiesOverThem) {
  Maker m;
  const auto under = m.fill(0, 0, 10, 10, 0);
  m.fill(20, 0, 30, 10, 1);  // another colour is never a cover
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  const std::vector<char> none(2, 0), sewn{1, 0};
  struct Case {
    const char* what;
    const std::vector<char>* done;
    std::size_t colour, self;
    Pt p, q;
    double want;
  };
  const Case cases[] = {
      {"under an unsewn object of its colour", &none, 0, 5, {2, 5}, {8, 5}, 0.0},
      {"under a sewn one: a quarter", &sewn, 0, 5, {2, 5}, {8, 5}, 1.5},
      {"under the object travelled to, sewn or not", &sewn, 0, under, {2, 5}, {8, 5}, 0.0},
      {"under another colour only", &none, 1, 5, {2, 5}, {8, 5}, 6.0},
      {"bare", &none, 0, 5, {-10, 50}, {-4, 50}, 6.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(visible_length(data, *c.done, c.colour, c.self, c.p, c.q), c.want, 1e-9) << c.what;
  }
  // A move from inside to 2 mm beyond the cover margin (0.45): the bare part shows.
  const double half = visible_length(data, none, 0, 5, {8, 5}, {12.45, 5});
  EXPECT_NEAR(half, 2.0, STEP);
}

// Overlapping fills with holes between them, a line, another colour, and
// moves along box edges, diagonals and a move of no length.
struct CoverScene {
  struct Move {
    std::size_t self;
    Pt p, q;
  };
  Data data;
  std::vector<std::vector<char>> sewn_sets;
  std::vector<Move> moves;

  static CoverScene make() {
    Maker m;
    const auto a = m.fill(0, 0, 10, 10, 0);
    const auto b = m.fill(8, 2, 18, 6, 0);
    const auto c = m.fill(12, 8, 20, 14, 0);
    const auto line = m.path({{0, 12}, {6, 16}, {9, 12}}, 0);
    m.fill(0, 0, 20, 20, 1);  // another colour
    return {prepare(std::move(m.made), TRIM_LEN),
            {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 1, 0}, {0, 1, 1, 0, 0}, {1, 1, 1, 1, 0}},
            {{c, {1, 1}, {19, 13}}, {b, {-1, 4}, {21, 4}}, {a, {10, -1}, {10, 21}}, {line, {3, 14}, {15, 3}},
             {c, {0, 10}, {20, 10}}, {b, {5, 5}, {5, 5}}, {a, {19, 19}, {-1, -1}}, {line, {-5, 12}, {12.45, 12}},
             {c, {8.3, 2.2}, {8.3, 5.8}}}};
  }
};

// The kept covers give every move, asked again under other sewn sets, the
// very length the samples give.
TEST(OrderData, KeptMoveCoversGiveTheSampledLengthExactly) {
  const CoverScene scene = CoverScene::make();
  MoveMemo memo;
  for (int round = 0; round < 2; ++round) {  // the second round reads the kept covers
    for (const auto& sewn : scene.sewn_sets) {
      for (const auto& mv : scene.moves) {
        EXPECT_EQ(memo.visible_length(scene.data, sewn, 0, mv.self, mv.p, mv.q),
                  visible_length(scene.data, sewn, 0, mv.self, mv.p, mv.q))
            << mv.p.x << "," << mv.p.y << " -> " << mv.q.x << "," << mv.q.y << " round " << round;
      }
    }
  }
}

// Memos on two threads sharing their covers, asking in opposite orders (each
// finds covers the other made, or makes them beside it): every length is the
// sampled one.
TEST(OrderData, MemosSharingCoversOnTwoThreadsGiveTheSampledLength) {
  const CoverScene scene = CoverScene::make();
  MoveMemo::CommonCovers common;
  const std::size_t n = scene.moves.size() * scene.sewn_sets.size();
  std::vector<double> got[2] = {std::vector<double>(n), std::vector<double>(n)};
  const auto ask = [&](std::size_t lane) {
    MoveMemo memo(&common);
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t i = lane == 0 ? j : n - 1 - j;
      const auto& mv = scene.moves[i % scene.moves.size()];
      got[lane][i] = memo.visible_length(scene.data, scene.sewn_sets[i / scene.moves.size()], 0, mv.self, mv.p, mv.q);
    }
  };
  std::thread other(ask, 1);
  ask(0);
  other.join();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& mv = scene.moves[i % scene.moves.size()];
    const double want = visible_length(scene.data, scene.sewn_sets[i / scene.moves.size()], 0, mv.self, mv.p, mv.q);
    EXPECT_EQ(got[0][i], want) << i;
    EXPECT_EQ(got[1][i], want) << i;
  }
}

// Preparing asks for progress once per object in each of its slow steps, and
// a cancel stops it at once with nothing made.
TEST(OrderData, PreparingAsksForProgressPerObjectAndStopsWhenCancelled) {
  constexpr std::size_t OBJECTS = 12;
  const auto made = [&] {
    Maker m;
    for (std::size_t i = 0; i < OBJECTS; ++i) m.fill(6.0 * static_cast<double>(i), 0, 6.0 * static_cast<double>(i) + 5, 5, 0);
    return std::move(m.made);
  };
  std::size_t asks = 0;
  const auto counted = prepare(made(), TRIM_LEN, [&](float f) {
    EXPECT_EQ(f, SEARCH_PROGRESS);
    ++asks;
    return true;
  });
  ASSERT_TRUE(counted);
  EXPECT_GE(asks, 3 * OBJECTS);  // touching, below and the inner charges
  for (const std::size_t stop_at : {std::size_t{1}, OBJECTS + 2, 3 * OBJECTS}) {
    std::size_t seen = 0;
    const auto cancelled = prepare(made(), TRIM_LEN, [&](float) { return ++seen < stop_at; });
    EXPECT_FALSE(cancelled) << stop_at;
    EXPECT_EQ(seen, stop_at);
  }
}

TEST(OrderData, TravelChargeAddsVisibleMillimetresAtTheTrimRate) {
  const struct {
    double d, vis, want;
  } cases[] = {{0.0, 0.0, 0.0}, {3.0, 0.0, 3.0}, {3.0, 1.5, 43.0}, {10.0, 0.75, 30.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(travel_charge(c.d, c.vis), c.want) << c.d << " " << c.vis;
}

TEST(OrderData, CoveredTestsFillsThenLinesWithoutClosingEdges) {
  Maker m;
  const auto fill = m.fill(0, 0, 10, 10, 0);
  const auto line = m.path({{0, 20}, {10, 20}, {10, 30}}, 0);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  const struct {
    std::size_t k;
    Pt p;
    double tol;
    bool want;
  } cases[] = {
      {fill, {5, 5}, 0.0, true},          // inside the ring
      {fill, {10.2, 5}, 0.25, true},      // just outside, within the tolerance of the edge
      {fill, {10.3, 5}, 0.25, false},     // beyond it
      {line, {5, 20.2}, 0.25, true},      // beside the first segment
      {line, {5, 25}, 0.25, false},       // on the chord back to the start: not a segment
      {line, {10, 31}, 0.25, false},      // outside the box grown by the tolerance
      {line, {10, 31}, 1.0, true},        // within a tolerance of 1.0 of the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(covered(data, c.k, c.p, c.tol), c.want) << c.k << " (" << c.p.x << ", " << c.p.y << ") " << c.tol;
  }
}

TEST(OrderData, CoveredMeasuresAPointSegmentToItsPoint) {
  Maker m;
  const auto line = m.path({{5, 5}, {5, 5}, {8, 5}}, 0, 0, false);
  auto data = prepare(std::move(m.made), TRIM_LEN);
  data.lines[line] = {{{5, 5}, {5, 5}}};
  data.outline_box[line] = geom::BBox{0, 0, 10, 10};
  EXPECT_TRUE(covered(data, line, {5, 5.2}, 0.25));
  EXPECT_FALSE(covered(data, line, {5, 5.3}, 0.25));
}

TEST(OrderData, SampleCountsStayBetweenOneAndTheCap) {
  const struct {
    double L;
    std::size_t want;
  } cases[] = {{0.0, 1},
               {0.05, 1},
               {0.25, 3},
               {-2.0, 1},
               {NaN, 1},
               {std::numeric_limits<double>::infinity(), MAX_SAMPLES},
               {1e300, MAX_SAMPLES}};
  for (const auto& c : cases) EXPECT_EQ(sample_count(c.L, STEP), c.want) << c.L;
}

TEST(OrderData, AnOpenLineKeepsItsLastStretch) {
  // The last stretch comes back within 0.1 of the chord to the start, where
  // simplifying the line as a ring would drop it.
  Maker m;
  const auto k = m.path({{0, 0}, {10, 0}, {10, 5}, {0, 0.05}}, 0);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  EXPECT_EQ(data.lines[k].front().back(), (Pt{0, 0.05}));
  EXPECT_TRUE(covered(data, k, {5, 2.6}, 0.25));
}

TEST(OrderData, PaletteIndicesOfAnySizeAreListedByColour) {
  constexpr std::size_t HUGE_INDEX = std::size_t{1} << 60;
  Maker m;
  const auto a = m.path({{0, 0}, {5, 0}}, 0);
  const auto b = m.path({{0, 5}, {5, 5}}, HUGE_INDEX);
  const auto c = m.path({{0, 9}, {5, 9}}, 0);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  EXPECT_EQ(data.objects_of(0), (std::vector<std::size_t>{a, c}));
  EXPECT_EQ(data.objects_of(HUGE_INDEX), (std::vector<std::size_t>{b}));
  EXPECT_TRUE(data.objects_of(7).empty());
}

TEST(OrderData, PointIndexListsEveryObjectWithinReach) {
  const std::vector<geom::BBox> boxes{{0, 0, 10, 10}, {50, 0, 60, 10}, geom::BBox::empty(), {NaN, 0, 1, 1}};
  const PointIndex index = point_index(boxes, 3.0);
  const auto has = [&](Pt p, std::size_t k) {
    const auto* near = index.near(p);
    return near && std::find(near->begin(), near->end(), k) != near->end();
  };
  EXPECT_TRUE(has({12.9, 5}, 0));
  EXPECT_TRUE(has({-3, -3}, 0));
  EXPECT_TRUE(has({47.1, 12.9}, 1));
  EXPECT_FALSE(has({12.9, 5}, 1));
  EXPECT_EQ(index.near({100, 100}), nullptr);
  EXPECT_EQ(index.near({NaN, 5}), nullptr);
  for (const auto& cell : index.cells) {
    for (const std::size_t k : cell) EXPECT_LT(k, 2u);
  }
  const PointIndex everything = point_index(boxes, std::numeric_limits<double>::infinity());
  ASSERT_NE(everything.near({1e9, 1e9}), nullptr);
  EXPECT_EQ(everything.near({1e9, 1e9})->size(), boxes.size());
}

TEST(OrderData, BelowListsEarlierOtherColoursThenKnownAfterIds) {
  Maker m;
  const auto a = m.fill(0, 0, 10, 10, 0);
  const auto b = m.fill(9, 0, 20, 10, 1);  // over a's edge by 1 mm
  const auto c = m.fill(0, 0, 10, 10, 1);     // same colour as b, overlaps a
  const auto far = m.fill(50, 50, 60, 60, 2);
  const auto d = m.fill(0, 0, 10, 10, 0);
  m.made[far].after = {m.made[d].object.id, 999999, m.made[far].object.id, m.made[a].object.id};
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  EXPECT_TRUE(data.below[a].empty());
  EXPECT_EQ(data.below[b], (std::vector<std::size_t>{a}));
  EXPECT_EQ(data.below[c], (std::vector<std::size_t>{a}));  // b has its colour
  EXPECT_EQ(data.below[far], (std::vector<std::size_t>{d, a}));
  EXPECT_EQ(data.below[d], (std::vector<std::size_t>{b, c}));
}

TEST(OrderData, BoxesThatAreNotNumbersMeetNothing) {
  const geom::BBox box{0, 0, 10, 10};
  EXPECT_TRUE(boxes_meet(box, geom::BBox{10.5, 0, 20, 10}, NEAR));
  EXPECT_FALSE(boxes_meet(box, geom::BBox{10.6, 0, 20, 10}, NEAR));
  EXPECT_FALSE(boxes_meet(box, geom::BBox{NaN, 0, 5, 5}, NEAR));
  EXPECT_FALSE(boxes_meet(box, geom::BBox{0, 0, 5, NaN}, NEAR));
  EXPECT_FALSE(boxes_meet(geom::BBox::empty(), geom::BBox::empty(), NEAR));
  EXPECT_FALSE(boxes_meet(box, geom::BBox::empty(), NEAR));
}

TEST(OrderData, AnObjectWithoutNodesHasTheEmptyBoxAndOverlapsNothing) {
  Maker m;
  m.fill(0, 0, 10, 10, 0);
  const auto empty = m.path({}, 1, 0, false);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  EXPECT_TRUE(data.anchor_box[empty].is_empty());
  EXPECT_TRUE(data.below[empty].empty());
  EXPECT_TRUE(data.below[0].empty());
}

TEST(OrderData, TouchingIsSymmetricAndListedInVisitingOrder) {
  Maker m;
  const auto f0 = m.fill(0, 0, 10, 10, 0);
  const auto f1 = m.fill(10.2, 0, 20, 10, 0);  // 0.2 apart: grown by 0.3 they overlap
  const auto other = m.fill(0, 10, 20, 20, 1);  // another colour never touches
  const auto f2 = m.fill(0, 10.1, 20, 20, 0);   // touches f0 and f1
  const auto apart = m.fill(20.4, 0, 30, 10, 0);  // 0.4 from f1: does not touch
  const auto line = m.path({{0, 5}, {20, 5}}, 0);  // no fill: never touches
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  EXPECT_EQ(data.touching[f0], (std::vector<std::size_t>{f1, f2}));
  EXPECT_EQ(data.touching[f1], (std::vector<std::size_t>{f0, f2}));
  EXPECT_EQ(data.touching[f2], (std::vector<std::size_t>{f0, f1}));
  EXPECT_TRUE(data.touching[other].empty());
  EXPECT_TRUE(data.touching[apart].empty());
  EXPECT_TRUE(data.touching[line].empty());
}

// A large fill grown by TOUCH against small fills off its right side: the
// overlap near the small fill decides, however little of the large one lies there.
TEST(OrderData, TouchingWeighsTheOverlapNearTheSmallerFill) {
  struct Case {
    double x0, y0, x1, y1;
    bool touches;
  };
  const Case cases[] = {
      {40.2, 10, 45, 15, true},             // a 0.1 mm strip of 5 mm under the grown edge
      {40.25, 40.25, 45, 45, false},        // off the corner, beyond its rounded growth
      {40.2, 10, 40.3, 10.2, true},         // 0.02 mm² of overlap
      {40.2, 10, 40.3, 10.04, false},       // 0.004 mm²
      {40.2, 10, 40.3, 10.11, true},        // 0.011 mm², just over TOUCH_AREA
      {40.2, 10, 40.3, 10.09, false},       // 0.009 mm², just under
  };
  for (const Case& c : cases) {
    Maker m;
    const auto large = m.fill(0, 0, 40, 40, 0);
    const auto small = m.fill(c.x0, c.y0, c.x1, c.y1, 0);
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    const auto expected = c.touches ? std::vector<std::size_t>{small} : std::vector<std::size_t>{};
    EXPECT_EQ(data.touching[large], expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST(OrderData, ReversibleEndsOnlyForFreeOpenLinesAndColumns) {
  Maker m;
  const auto open = m.path({{0, 0}, {10, 0}}, 0);
  const auto column = m.bar(0, 20, 5, 2, 0);
  const auto fill = m.fill(0, 0, 10, 10, 0);
  const auto bare = m.path({{0, 0}, {10, 0}}, 0, 0, false);
  auto closed_obj = new_object(m.design, design::Path{design::geometry::corners({{0, 0}, {5, 0}, {5, 5}}), true},
                               design::params::Style::Run, 0);
  const auto closed = m.add(std::move(closed_obj), 0);
  const auto entered = m.path({{0, 0}, {10, 0}}, 0);
  m.made[entered].object.seq.entry = Pt{10, 0};
  const auto exited = m.path({{0, 0}, {10, 0}}, 0);
  m.made[exited].object.seq.exit = Pt{10, 0};
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  ASSERT_TRUE(data.reversible[open]);
  EXPECT_EQ(data.reversible[open]->first, (Pt{0, 0}));
  EXPECT_EQ(data.reversible[open]->second, (Pt{10, 0}));
  EXPECT_TRUE(data.reversible[column]);
  for (const auto k : {fill, bare, closed, entered, exited}) EXPECT_FALSE(data.reversible[k]) << k;
}

TEST(OrderData, OrientedEndsFollowTheChosenEnd) {
  Maker m;
  const auto open = m.path({{0, 0}, {10, 0}}, 0);
  const auto bare = m.path({{0, 0}, {10, 4}}, 0, 0, false);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  EXPECT_EQ(oriented_ends(data, open, false), (Ends{{0, 0}, {10, 0}}));
  EXPECT_EQ(oriented_ends(data, open, true), (Ends{{10, 0}, {0, 0}}));
  // Without blocks the object sits at its centre, whichever way.
  EXPECT_EQ(oriented_ends(data, bare, true), (Ends{{5, 2}, {5, 2}}));
  EXPECT_EQ(data.inner[bare], (std::array<double, 2>{0.0, 0.0}));
}

// A satin-like column 20 × 2 mm with two hand-made blocks: a reversible first
// block from (0, 1) to (5, 1), then a fixed block that starts at `next`.
design::EmbObject two_blocks(Maker& m, Pt next, bool column) {
  design::EmbObject obj =
      column ? new_object(m.design,
                          design::Column{design::geometry::corners({{0, 0}, {20, 0}}),
                                         design::geometry::corners({{0, 2}, {20, 2}}), {}},
                          design::params::Style::Satin, 0)
             : new_object(m.design, design::Path{design::geometry::corners({{0, 1}, {20, 1}}), false},
                          design::params::Style::Run, 0);
  design::BlockList blocks;
  blocks.push_back(stitch::Block{.points = {{0, 1}, {5, 1}}, .reversible = true});
  blocks.push_back(stitch::Block{.points = {next, next + Pt{1, 0}}});
  obj.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  return obj;
}

TEST(OrderData, InnerChargesByMoveLengthAndHull) {
  const struct {
    const char* what;
    Pt next;
    bool column;
    double at_a, at_b;
  } cases[] = {
      {"under 0.05: free", {5.04, 1}, true, 0.0, 5.04},
      {"up to trim_len: its length", {7, 1}, true, 2.0, 7.0},
      {"longer, inside the grown rings: its length", {15, 1}, true, 10.0, 15.0},
      {"longer, leaving the grown rings: a trim", {15, 5}, true, 40.0, 40.0},
      {"just inside the rings grown by 0.5", {15, 2.4}, true, std::hypot(10.0, 1.4), std::hypot(15.0, 1.4)},
      {"just outside them", {15, 2.6}, true, 40.0, 40.0},
      {"longer without rings: a trim", {15, 1}, false, 40.0, 40.0},
  };
  for (const auto& c : cases) {
    Maker m;
    const auto k = m.add(two_blocks(m, c.next, c.column), 0, false);
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    ASSERT_TRUE(data.reversible[k]) << c.what;
    EXPECT_NEAR(data.inner[k][0], c.at_a, 1e-9) << c.what;
    EXPECT_NEAR(data.inner[k][1], c.at_b, 1e-9) << c.what;
  }
}

TEST(OrderData, CoverMarginAddsPullCompensationOfFills) {
  const struct {
    bool fill;
    double pull, want;
  } cases[] = {{false, 0.4, 0.25}, {true, 0.2, 0.45}, {true, -0.3, 0.25}, {true, NaN, 0.25}};
  for (const auto& c : cases) {
    design::EmbObject obj;
    obj.params.pull_comp = c.pull;
    EXPECT_DOUBLE_EQ(cover_margin(obj, c.fill), c.want) << c.fill << " " << c.pull;
  }
}

TEST(OrderData, CentreIsTheMiddleOfTheSimplifiedOutline) {
  Maker m;
  const auto fill = m.fill(2, 4, 12, 8, 0);
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  EXPECT_EQ(data.centre[fill], (Pt{7, 6}));
  EXPECT_EQ(data.outline_box[fill], (geom::BBox{2, 4, 12, 8}));
}

// The banded index answers as a test of every segment would: each segment alone
// (one band, always read) is the reference, over a zigzag of many bands, level
// and zero-length segments, points exactly at the tolerance and values that
// are not numbers.
TEST(OrderData, LineIndexAnswersAsEverySegmentTested) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  std::vector<geom::Polyline> lines;
  geom::Polyline zigzag;
  for (int i = 0; i <= 200; ++i) zigzag.push_back({0.37 * i, (i % 2 ? 3.0 : 0.0) + 0.05 * i});
  lines.push_back(zigzag);
  lines.push_back({{-5, 4}, {5, 4}});        // level
  lines.push_back({{20, 20}, {20, 20}});     // zero length
  lines.push_back({{30, -8}});               // one point: no segment
  lines.push_back({{40, 1}, {40, 1e-300}});  // a hair-thin height
  lines.push_back({{-30, NaN}, {-20, 30}});  // not a number
  const LineIndex index(lines);
  std::vector<LineIndex> alone;
  for (const geom::Polyline& line : lines) {
    for (std::size_t i = 1; i < line.size(); ++i)
      alone.emplace_back(std::vector<geom::Polyline>{{line[i - 1], line[i]}});
  }
  const auto reference = [&](Pt p, double tol) {
    return std::any_of(alone.begin(), alone.end(), [&](const LineIndex& one) { return one.near(p, tol); });
  };
  std::vector<Pt> points{{-5, 4.5}, {0, 4.5}, {20, 20.3}, {40, -0.2}, {-25, 15}, {NaN, 1}, {3, INF}, {74, 13}};
  for (int i = 0; i < 400; ++i) points.push_back({-10 + 0.23 * i, -3 + std::fmod(i * 0.731, 20.0)});
  for (const Pt p : points) {
    for (const double tol : {0.0, 0.1, 0.45, 0.5, 3.0, 25.0, INF, NaN}) {
      EXPECT_EQ(index.near(p, tol), reference(p, tol)) << p.x << "," << p.y << " within " << tol;
    }
  }
  EXPECT_TRUE(index.near({-5, 4.5}, 0.5)) << "exactly at the tolerance above a level segment";
  EXPECT_FALSE(LineIndex({}).near({0, 0}, INF));
}

TEST(OrderData, WaitsThatCloseACycleAreDropped) {
  // Three columns each ending against the next one's side, all round, and a
  // fourth waiting on the first: one wait of the ring goes, the rest stay.
  std::vector<std::vector<std::size_t>> below = {{1}, {2}, {0}, {0}};
  break_cycles(below);
  EXPECT_EQ(below, (std::vector<std::vector<std::size_t>>{{1}, {2}, {}, {0}}));
  std::vector<std::vector<std::size_t>> mutual = {{1}, {0, 2}, {}};
  break_cycles(mutual);
  EXPECT_EQ(mutual, (std::vector<std::vector<std::size_t>>{{1}, {2}, {}}));
  std::vector<std::vector<std::size_t>> chain = {{}, {0}, {1, 0}};  // no cycle: nothing changes
  const auto kept = chain;
  break_cycles(chain);
  EXPECT_EQ(chain, kept);
}

TEST(OrderData, AFirmWaitStaysAndTheRestOfItsCycleGoes) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::size_t>> below;
    std::vector<Wait> firm;
    std::vector<std::vector<std::size_t>> want;
  };
  using Waits = std::vector<std::vector<std::size_t>>;
  const Case cases[] = {
      // A fill's first share waits on an arm that waits on the second share,
      // which waits on the first: the walk reaches the firm wait last.
      {"the arm's wait goes", Waits{{2}, {0}, {1}}, {Wait{1, 0}}, Waits{{2}, {0}, {}}},
      // Two ways round: both lose their last loose wait.
      {"every way round is cut", Waits{{2, 3}, {0}, {1}, {1}}, {Wait{1, 0}}, Waits{{2, 3}, {0}, {}, {}}},
      {"a wait the walk kept stays where it was", Waits{{}, {0}, {1}}, {Wait{1, 0}}, Waits{{}, {0}, {1}}},
      {"without firm waits the walk decides", Waits{{2}, {0}, {1}}, {}, Waits{{2}, {}, {1}}},
      {"firm waits alone in a cycle: one goes", Waits{{1}, {0}}, {Wait{1, 0}, Wait{0, 1}}, Waits{{1}, {}}},
  };
  for (const Case& c : cases) {
    auto below = c.below;
    break_cycles(below, c.firm);
    EXPECT_EQ(below, c.want) << c.what;
  }
}

TEST(OrderData, ASecondShareKeepsItsWaitOnTheFirstAgainstAnArmBetweenThem) {
  using design::params::BlendShare;
  Maker m;
  const auto share = [&](std::size_t colour, std::size_t blend, BlendShare which) {
    auto obj = new_object(m.design, design::Area{{design::geometry::corners({{0, 0}, {20, 0}, {20, 10}, {0, 10}})}},
                          design::params::Style::Tatami, colour);
    obj.params.gradient = design::params::Gradient{0.4, 1.6};
    obj.params.blend = blend;
    obj.params.share = which;
    return m.add(std::move(obj), 0);
  };
  const auto first = share(0, 1, BlendShare::First);
  const auto second = share(1, 0, BlendShare::Second);
  const auto arm = m.bar(-5, 25, 5, 3, 0);
  // The fill is sewn after its arm (as arms are); the arm lies on the second share.
  m.made[first].after = {m.made[arm].object.id};
  m.made[second].after = {m.made[first].object.id, m.made[arm].object.id};
  const auto firm = firm_waits(m.made, id_table(m.made));
  EXPECT_EQ(firm, (std::vector<Wait>{Wait{second, first}}));
  const auto data = prepare(std::move(m.made), TRIM_LEN);
  const auto& waits = data.below[second];
  EXPECT_NE(std::find(waits.begin(), waits.end(), first), waits.end());
  EXPECT_EQ(data.below[first], (std::vector<std::size_t>{arm}));
}

TEST(OrderData, StitchCoversAreTheCellsUnderTheThread) {
  // One stitch 2 mm long along y = 0.05: cells whose centres lie within half
  // a thread of it, the ends rounded.
  const std::vector<stitch::Block> blocks{stitch::Block{.points = {{0.0, 0.05}, {2.0, 0.05}}}};
  const StitchCover c = stitch_cover(blocks);
  ASSERT_TRUE(c.measured);
  const auto cell = [](double mm) { return static_cast<std::int64_t>(std::floor(mm / COVER_CELL)); };
  EXPECT_TRUE(c.has(cell(1.0), cell(0.05)));
  EXPECT_TRUE(c.has(cell(1.0), cell(0.05 + 0.19)));
  EXPECT_FALSE(c.has(cell(1.0), cell(0.05 + 0.26)));
  EXPECT_TRUE(c.has(cell(2.14), cell(0.05)));
  EXPECT_FALSE(c.has(cell(2.26), cell(0.05)));
  EXPECT_FALSE(c.has(cell(2.16), cell(0.05 + 0.16)));  // past the rounded end's corner
  EXPECT_LT(shared_cells(c, c, 10), shared_cells(c, c, SIZE_MAX));  // the count stops once it is enough
  const std::vector<stitch::Block> beside{stitch::Block{.points = {{0.0, 0.45}, {2.0, 0.45}}}};
  EXPECT_LT(shared_cells(c, stitch_cover(beside), SIZE_MAX), 25u);  // the threads' sides only
  const std::vector<stitch::Block> broken{stitch::Block{.points = {{NaN, 0.0}, {1e300, 1.0}}}};
  EXPECT_FALSE(stitch_cover(broken).measured);
  EXPECT_FALSE(stitch_cover({}).measured);
}

TEST(OrderData, OnlyStitchesThatLieOnEachOtherForceAnOrder) {
  struct Case {
    const char* what;
    bool waits;
    std::function<std::size_t(Maker&)> later;  // made after a navy satin bar from (0, 5) to (10, 5), 2 mm wide
  };
  const std::vector<Case> cases = {
      {"a red bar end to end with it", false, [](Maker& m) { return m.bar(10, 20, 5, 2, 1); }},
      {"a red bar crossing it", true, [](Maker& m) { return m.bar(5, 15, 5, 2, 1); }},
      // Held back from its side by the pull compensation and 0.2 mm, as the build holds a fill back.
      {"a red fill beside its side", false, [](Maker& m) { return m.fill(0, 6.4, 10, 12, 1); }},
      {"a red fill 0.5 mm under its side", true, [](Maker& m) { return m.fill(0, 5.5, 10, 12, 1); }},
      {"a red fill under half of it", true, [](Maker& m) { return m.fill(0, 5, 10, 12, 1); }},
      {"a red run along its middle", true, [](Maker& m) { return m.path({{1, 5}, {9, 5}}, 1); }},
      {"a red run 0.6 mm off its side", false, [](Maker& m) { return m.path({{0, 6.6}, {10, 6.6}}, 1); }},
  };
  for (const Case& c : cases) {
    Maker m;
    m.bar(0, 10, 5, 2, 0);
    const std::size_t later = c.later(m);
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    EXPECT_EQ(!data.below[later].empty(), c.waits) << c.what;
  }
}

TEST(OrderData, AFillOnABlendWaitsForBothSharesWhereTheWholeBlendMadeItWait) {
  // A blend of a light thread (0) with dark rows (1), sewn as two shares of a
  // 20 mm square, and a later fill over its middle: a dark pupil in a ramp of
  // fur. A fill of either thread waits for the rows of the other; the light
  // one may sew before the light rows, as before a whole blend starting in them.
  using design::params::BlendShare;
  constexpr std::size_t LIGHT = 0, DARK = 1;
  const struct {
    const char* what;
    std::size_t colour;
    bool after_light_rows;
    bool after_dark_rows;
  } cases[] = {
      {"a dark fill", DARK, true, true},
      {"a light fill", LIGHT, false, true},
      {"a fill of a third thread", 2, true, true},
  };
  for (const auto& c : cases) {
    Maker m;
    const auto light_rows = m.fill(0, 0, 20, 20, LIGHT, 0, false);
    const auto dark_rows = m.fill(0, 0, 20, 20, DARK, 0, false);
    auto& first = m.made[light_rows].object.params;
    first.gradient = design::params::Gradient{0.4, 1.6};
    first.blend = DARK;
    first.share = BlendShare::First;
    auto& second = m.made[dark_rows].object.params;
    second.gradient = first.gradient;
    second.blend = LIGHT;
    second.share = BlendShare::Second;
    m.made[dark_rows].after = {m.made[light_rows].object.id};
    for (const std::size_t k : {light_rows, dark_rows}) {
      auto& o = m.made[k].object;
      auto [blocks, outline] = stitch::generate(o, m.fonts);
      o.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
      o.outline = std::make_shared<const design::OutlineList>(std::move(outline));
    }
    const auto later = m.fill(7, 7, 13, 13, c.colour, 1);
    const auto data = prepare(std::move(m.made), TRIM_LEN);
    const auto& waits = data.below[later];
    EXPECT_EQ(std::ranges::count(waits, light_rows) > 0, c.after_light_rows) << c.what;
    EXPECT_EQ(std::ranges::count(waits, dark_rows) > 0, c.after_dark_rows) << c.what;
  }
}

}  // namespace
