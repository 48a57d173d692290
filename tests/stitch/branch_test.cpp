#include "stitch/branch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "polyops/polyops.hpp"
#include "stitch/branch_memo.hpp"

namespace {

namespace branch = stitch::branch;
using geom::Pt;
using geom::Ring;
using geom::RingSet;

Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
RingSet rect_set(double x0, double y0, double x1, double y1) { return {rect(x0, y0, x1, y1)}; }

// Runs the body on a new thread, which starts with empty memo tables, the
// common ones emptied too.
void on_fresh_thread(const std::function<void()>& body) {
  branch::forget_common_memos();
  std::thread t(body);
  t.join();
}

bool inside_grown(const RingSet& region, double grow, const std::vector<Pt>& path) {
  const RingSet g = polyops::offset(region, grow);
  for (std::size_t i = 1; i < path.size(); ++i) {
    for (int k = 0; k <= 20; ++k) {
      if (!geom::point_in_rings(g, path[i - 1] + (path[i] - path[i - 1]) * (k / 20.0))) return false;
    }
  }
  return true;
}

// ---- keys --------------------------------------------------------------------

TEST(BranchKeys, SipHashMatchesThePublishedVectors) {
  // The paper's SipHash-2-4 vector: key 00..0f, message 00..0e.
  std::array<std::uint8_t, 15> msg{};
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(branch::siphash(msg, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, 2, 4), 0xa129ca6149be45e5ULL);
  // SipHash-1-3 with a zero key over the empty message.
  EXPECT_EQ(branch::siphash({}, 0, 0, 1, 3), 0xd1fba762150c532cULL);
}

TEST(BranchKeys, StreamedWordsHashLikeTheirBytes) {
  branch::KeyHasher h;
  h.word(0x0706050403020100ULL);
  h.word(0x0f0e0d0c0b0a0908ULL);
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(h.finish(), branch::siphash(bytes, 0, 0, 1, 3));
}

TEST(BranchKeys, KeysFollowTheExactGeometry) {
  const RingSet a = {{{0, 0}, {1, 0}, {1, 1}}};
  EXPECT_EQ(branch::shape_key(a), branch::shape_key(RingSet{{{0, 0}, {1, 0}, {1, 1}}}));
  const std::vector<std::pair<std::string, RingSet>> others = {
      {"negative zero", {{{-0.0, 0}, {1, 0}, {1, 1}}}},
      {"reversed", {{{1, 1}, {1, 0}, {0, 0}}}},
      {"rotated start", {{{1, 0}, {1, 1}, {0, 0}}}},
      {"split into two rings", {{{0, 0}, {1, 0}}, {{1, 1}}}},
  };
  for (const auto& [name, set] : others) EXPECT_NE(branch::shape_key(set), branch::shape_key(a)) << name;
}

// ---- memo tables -------------------------------------------------------------

TEST(BranchMemo, UnionsTableIsEmptiedOnlyPastItsLimit) {
  on_fresh_thread([] {
    // Each union another shape: unions of one shape in other places share an entry.
    const auto add_union = [](int i) {
      const double x = 10.0 * i, w = 2.0 + i / 1024.0;
      return branch::union_all(std::vector<RingSet>{rect_set(x, 0, x + 1, 1), rect_set(x + 0.5, 0, x + w, 1)});
    };
    for (int i = 0; i < 256; ++i) add_union(i);
    ASSERT_EQ(branch::memo_stats().unions, 256u);
    add_union(256);  // 256 held: simply added
    ASSERT_EQ(branch::memo_stats().unions, 257u);
    add_union(257);  // 257 held: emptied first
    EXPECT_EQ(branch::memo_stats().unions, 1u);
  });
}

TEST(BranchMemo, NewThreadStartsEmpty) {
  branch::union_all(std::vector<RingSet>{rect_set(0, 0, 1, 1), rect_set(0.5, 0, 2, 1)});
  ASSERT_GT(branch::memo_stats().unions, 0u);
  on_fresh_thread([] {
    const auto s = branch::memo_stats();
    EXPECT_EQ(s.unions + s.routes + s.joined + s.outlines + s.searches, 0u);
  });
}

// A key collision must never hand out another geometry's answer: hits compare
// the stored inputs. Equal keys are forced here through the outline table by
// asking with one key for two different shapes.
TEST(BranchMemo, HitWithOtherInputsIsRecomputed) {
  on_fresh_thread([] {
    const RingSet small = rect_set(0, 0, 1, 1), big = rect_set(0, 0, 20, 20);
    const auto a = branch::outline_of(small, 42);
    const auto b = branch::outline_of(big, 42);
    EXPECT_LT(a->bbox.max_x, 2.0);
    EXPECT_GT(b->bbox.max_x, 20.0);
    // Same key, same shapes as before but different pairing: answers must follow the shapes.
    const RingSet far = rect_set(100, 100, 101, 101);
    EXPECT_TRUE(branch::joined(small, 1, big, 2));
    EXPECT_FALSE(branch::joined(small, 1, far, 2));
  });
}

// A ring of n points on a circle.
Ring circle(Pt c, double r, int n) {
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / n;
    ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return ring;
}

// Route answers keep no copy of their covers: 5,000 distinct 10,000-point
// covers (160 KB each) pass through the route memo and leave it holding well
// under a megabyte.
TEST(BranchMemo, LargeCoversLeaveTheRouteMemoSmall) {
  on_fresh_thread([] {
    // Moved in place: a copy per pass would cost the test more than the memo.
    branch::Cover cover{{circle({0, 0}, 40.0, 10'000)}, {}};
    for (int i = 0; i < 5'000; ++i) {
      for (Pt& p : cover.hidden[0]) p.x += 1e-3;  // a new cover every time
      // Both ends far outside the cover: no route, remembered as such.
      EXPECT_FALSE(branch::route_cached(cover, {500, 500}, {510, 500}));
    }
    const auto s = branch::memo_stats();
    EXPECT_GT(s.routes, 0u);
    EXPECT_LT(s.bytes, std::size_t{1} << 20);
    EXPECT_LE(s.bytes, branch::kMemoBytes);
  });
}

// A table whose values would pass its byte limit is emptied first, whatever
// its entry count.
TEST(BranchMemo, TablesAreBoundedInBytes) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  branch::memo::UnionsTable table(1'000, kLimit);
  for (std::uint64_t i = 0; i < 50; ++i) {
    auto big = std::make_shared<const RingSet>(RingSet{circle({static_cast<double>(i), 0}, 10.0, 10'000)});
    table.insert(i, ~i, big, branch::memo::bytes_of(*big));
    EXPECT_LE(table.bytes(), kLimit);
  }
  EXPECT_LT(table.size(), 8u);
  EXPECT_TRUE(table.lookup(49, ~std::uint64_t{49}));
  EXPECT_FALSE(table.lookup(49, 49)) << "another check hash is another geometry";
}

// Threads asking the common table for a value one of them is making get
// that one value: it is made once, not again beside the first making.
TEST(BranchMemo, ValuesBeingMadeAreSharedNotMadeAgain) {
  branch::memo::CommonTable<branch::memo::SharedRings> table(16, std::size_t{1} << 20);
  std::atomic<int> makings{0};
  std::mutex m;
  std::condition_variable second_making;
  // The first making waits a while for a second one to start: long enough
  // for the second thread to ask, never a bound on how long anything takes.
  constexpr auto kRoomToAsk = std::chrono::milliseconds(300);
  const auto make = [&] {
    std::unique_lock lock(m);
    if (++makings == 1) {
      second_making.wait_for(lock, kRoomToAsk, [&] { return makings.load() > 1; });
    } else {
      second_making.notify_all();
    }
    return std::make_shared<const RingSet>(rect_set(0, 0, 1, 1));
  };
  branch::memo::SharedRings first, second;
  std::thread a([&] { first = table.find_or_make(7, 11, make); });
  std::thread b([&] { second = table.find_or_make(7, 11, make); });
  a.join();
  b.join();
  EXPECT_EQ(makings.load(), 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(table.lookup(7, 11), first);
}

// A making that fails reaches its caller and leaves nothing behind: the next
// ask makes the value again.
TEST(BranchMemo, AFailedMakingIsMadeAgainWhenAskedAgain) {
  branch::memo::CommonTable<branch::memo::SharedRings> table(16, std::size_t{1} << 20);
  int makings = 0;
  const auto failing = [&]() -> branch::memo::SharedRings {
    ++makings;
    throw std::runtime_error("could not grow");
  };
  EXPECT_THROW(table.find_or_make(7, 11, failing), std::runtime_error);
  EXPECT_FALSE(table.lookup(7, 11));
  const auto made = table.find_or_make(7, 11, [&] {
    ++makings;
    return std::make_shared<const RingSet>(rect_set(0, 0, 1, 1));
  });
  EXPECT_EQ(makings, 2);
  EXPECT_EQ(table.lookup(7, 11), made);
}

// Grown covers are remembered by shape and distance.
// A shape is grown once wherever it lies: the copies of a letter along a word
// share one growth, moved to where each lies.
TEST(BranchMemo, OffsetCoversAreSharedByShapeWhereverTheyLie) {
  on_fresh_thread([] {
    const RingSet a = rect_set(0, 0, 10, 10);
    const auto g1 = branch::offset_cached(a, 0.5);
    EXPECT_EQ(*branch::offset_cached(RingSet{rect(0, 0, 10, 10)}, 0.5), *g1);
    const auto far = branch::offset_cached(rect_set(100.25, -7.5, 110.25, 2.5), 0.5);
    EXPECT_EQ(branch::memo_stats().covers, 1u);
    const geom::BBox near_box = geom::BBox::of((*g1)[0]), far_box = geom::BBox::of((*far)[0]);
    EXPECT_NEAR(far_box.min_x - near_box.min_x, 100.25, 1e-9);
    EXPECT_NEAR(far_box.max_y - near_box.max_y, -7.5, 1e-9);
    EXPECT_NEAR(polyops::area(*far), polyops::area(*g1), 1e-9);
    EXPECT_NE(*branch::offset_cached(a, -0.5), *g1);
    EXPECT_EQ(branch::memo_stats().covers, 2u);
    // Remembered offsets draw their round joins within 0.01 mm of the arcs.
    EXPECT_NEAR(polyops::area(*g1), polyops::area(polyops::offset_coarse(a, 0.5, 0.01)), 1e-9);
    // Asked for again at one place, the cover is shared, not copied anew.
    EXPECT_EQ(branch::offset_cached(a, 0.5), branch::offset_cached(a, 0.5));
    EXPECT_NE(branch::offset_cached(a, 0.5), far);
  });
}

// Some rings of a set shrunk at the whole set's corner are the very rings the
// whole set shrinks to there: a travel's shown length may look only at the
// rings near it.
TEST(BranchMemo, NearRingsShrinkAtTheWholeSetsCornerAsInTheWholeSet) {
  RingSet whole;
  for (int i = 0; i < 12; ++i) {
    const Pt c{123.456789 + 7.1 * i, -98.7654321 + 3.3 * (i % 4)};
    whole.push_back(circle(c, 3.0, 37));
    if (i % 3 == 0) {
      Ring hole = circle(c, 1.2, 23);
      std::reverse(hole.begin(), hole.end());
      whole.push_back(hole);
    }
  }
  const geom::BBox window{150.0, -110.0, 170.0, -80.0};
  RingSet near;
  for (const Ring& r : whole) {
    if (branch::boxes_meet(geom::BBox::of(r), window)) near.push_back(r);
  }
  ASSERT_GT(near.size(), 2u);
  ASSERT_LT(near.size(), whole.size());
  on_fresh_thread([&] {
    const auto all = branch::offset_cached(whole, -0.15);
    const auto part = branch::memo::offset_cached_at(near, -0.15, branch::memo::low_corner({&whole}));
    ASSERT_FALSE(part->empty());
    for (const Ring& r : *part) {
      const bool found = std::ranges::any_of(*all, [&](const Ring& w) {
        if (w.size() != r.size()) return false;
        const auto at = std::ranges::find(w, r.front());
        if (at == w.end()) return false;
        Ring turned(at, w.end());
        turned.insert(turned.end(), w.begin(), at);
        return turned == r;
      });
      EXPECT_TRUE(found) << "a ring of " << r.size() << " points";
    }
  });
}

// An inset remembered by its shape moved by whole grid steps is exactly the
// polygon library's where the set lies, at places off the grid, far out, and
// for sets the moving cannot take; copies a whole number of steps apart share it.
TEST(BranchMemo, ExactOffsetsAreThePolygonLibrarysWhereverTheSetLies) {
  on_fresh_thread([] {
    // A letter-like shape: a ragged ring with a hole and a thin neck.
    RingSet letter = {circle({0.0, 0.0}, 2.5, 41),
                      circle({0.7, 0.2}, 0.7, 17),
                      {{3.1, -0.05}, {6.2, -0.05}, {6.2, 0.05}, {3.1, 0.05}}};
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> jitter(-0.004, 0.004), place(-900.0, 900.0);
    for (Ring& r : letter) {
      for (Pt& p : r) p = {p.x + jitter(rng), p.y + jitter(rng)};
    }
    for (int i = 0; i < 40; ++i) {
      const Pt at{place(rng), place(rng)};
      RingSet moved = letter;
      for (Ring& r : moved) {
        for (Pt& p : r) p = {p.x + at.x, p.y + at.y};
      }
      for (const double d : {-0.3, -0.05, 0.4}) {
        EXPECT_EQ(*branch::offset_exact_cached(moved, d), polyops::offset(moved, d)) << "at " << at.x << ", " << at.y;
      }
    }
    RingSet beyond = letter;
    beyond[0].push_back({2e6, 0.0});
    RingSet unusable = letter;
    unusable[0].push_back({std::nan(""), 1.0});
    for (const RingSet* set : {&beyond, &unusable})
      EXPECT_EQ(*branch::offset_exact_cached(*set, -0.3), polyops::offset(*set, -0.3));
    EXPECT_TRUE(branch::offset_exact_cached({}, -0.3)->empty());
  });
  on_fresh_thread([] {
    const RingSet letter = {circle({12.345678, -3.21}, 2.5, 41), circle({13.0, -3.0}, 0.7, 17)};
    RingSet steps_away = letter;
    for (Ring& r : steps_away) {
      for (Pt& p : r) p = {polyops::from_grid(polyops::grid_step(p.x) + 1'234'567), p.y};
    }
    EXPECT_EQ(*branch::offset_exact_cached(letter, -0.3), polyops::offset(letter, -0.3));
    EXPECT_EQ(*branch::offset_exact_cached(steps_away, -0.3), polyops::offset(steps_away, -0.3));
    EXPECT_EQ(branch::memo_stats().insets, 1u) << "copies whole steps apart share one inset";
    EXPECT_EQ(branch::memo_stats().covers, 0u) << "insets keep out of the travel covers' table";
    EXPECT_NE(*branch::offset_exact_cached(letter, -0.4), *branch::offset_exact_cached(letter, -0.3));
    EXPECT_EQ(branch::memo_stats().insets, 2u);
  });
}

// An inset one thread made is found by every other thread (the trials of one
// object at several angles), equal to the polygon library's own.
TEST(BranchMemo, AnInsetMadeOnOneThreadServesTheOthers) {
  const RingSet letter = {circle({4.2, 1.3}, 2.5, 41), circle({4.6, 1.1}, 0.7, 17)};
  int made = 0;
  const auto counted = [&made](const RingSet& moved) {
    ++made;
    return polyops::offset(moved, -0.4);
  };
  on_fresh_thread([&] { EXPECT_EQ(*branch::offset_exact_cached(letter, -0.4, counted), polyops::offset(letter, -0.4)); });
  std::thread other([&] {
    EXPECT_EQ(*branch::offset_exact_cached(letter, -0.4, counted), polyops::offset(letter, -0.4));
  });
  other.join();
  EXPECT_EQ(made, 1);
}

// ---- outlines and contact ------------------------------------------------------

TEST(BranchOutline, StretchesCloseEveryFiveMillimetres) {
  // Three 4 mm edges: the first box closes at 8 mm, the last edge gets its own.
  const double h = 4.0 * std::sqrt(3.0) / 2.0;
  const RingSet tri = {{{0, 0}, {4, 0}, {2, h}}};
  const auto o = branch::outline_of(tri, branch::shape_key(tri));
  ASSERT_EQ(o->stretches.size(), 2u);
  EXPECT_DOUBLE_EQ(o->stretches[0].min_x, -0.5);
  EXPECT_DOUBLE_EQ(o->stretches[0].max_x, 4.5);
  EXPECT_DOUBLE_EQ(o->stretches[0].max_y, h + 0.5);
  // The last edge, from (2, h) back to (0, 0).
  EXPECT_EQ(o->stretches[1], (geom::BBox{-0.5, -0.5, 2.5, h + 0.5}));

  const RingSet dot = {{{3, 4}}};
  const auto d = branch::outline_of(dot, branch::shape_key(dot));
  ASSERT_EQ(d->stretches.size(), 1u);
  EXPECT_EQ(d->stretches[0], (geom::BBox{2.5, 3.5, 3.5, 4.5}));

  const auto none = branch::outline_of({}, branch::shape_key({}));
  EXPECT_TRUE(none->bbox.is_empty());
  EXPECT_TRUE(none->stretches.empty());
}

struct JoinCase {
  std::string name;
  RingSet a, b;
  bool joined;
};

class BranchJoined : public ::testing::TestWithParam<JoinCase> {};

TEST_P(BranchJoined, InEitherOrder) {
  const auto& c = GetParam();
  const auto ka = branch::shape_key(c.a), kb = branch::shape_key(c.b);
  EXPECT_EQ(branch::joined(c.a, ka, c.b, kb), c.joined);
  EXPECT_EQ(branch::joined(c.b, kb, c.a, ka), c.joined);
}

// An L and a hooked shape round its corner: boxes overlap, edges stay 2 mm apart.
const RingSet kL1 = {{{0, 0}, {20, 0}, {20, 6}, {6, 6}, {6, 20}, {0, 20}}};
const RingSet kL2 = {{{8, 8}, {24, 8}, {24, 24}, {-4, 24}, {-4, 22}, {8, 22}}};

INSTANTIATE_TEST_SUITE_P(
    Shapes, BranchJoined,
    ::testing::Values(JoinCase{"gap_0_8", rect_set(0, 0, 10, 10), rect_set(10.8, 0, 20, 10), true},
                      JoinCase{"gap_1_2", rect_set(0, 0, 10, 10), rect_set(11.2, 0, 20, 10), false},
                      JoinCase{"contained", rect_set(0, 0, 40, 40), rect_set(18, 18, 20, 20), true},
                      JoinCase{"interlocking_l", kL1, kL2, false},
                      JoinCase{"empty", rect_set(0, 0, 10, 10), RingSet{}, false}),
    [](const auto& p) { return p.param.name; });

TEST(BranchJoinedMemo, BothOrdersShareOneEntry) {
  on_fresh_thread([] {
    const RingSet a = rect_set(0, 0, 10, 10), b = rect_set(10.5, 0, 20, 10);
    branch::joined(a, branch::shape_key(a), b, branch::shape_key(b));
    branch::joined(b, branch::shape_key(b), a, branch::shape_key(a));
    EXPECT_EQ(branch::memo_stats().joined, 1u);
    EXPECT_EQ(branch::memo_stats().outlines, 2u);
  });
}

// ---- reachable and unions -------------------------------------------------------

TEST(BranchReachable, ChainOfNearShapes) {
  std::vector<RingSet> c(8, rect_set(200, 200, 201, 201));
  c[3] = rect_set(0, 0, 10, 10);
  c[5] = rect_set(10.5, 0, 20, 10);
  c[7] = rect_set(20.5, 0, 30, 10);
  c[6] = rect_set(30.5, 0, 90, 10);   // touches 7, near edge at x = 30 (boxes from 30)
  // Travel from (2, 5) to (28, 5): margin 3 + 13 = 16, search box x in [-14, 44].
  const auto idx = [&] {
    std::vector<branch::Keyed> k;
    for (const auto& s : c) k.push_back({&s, branch::shape_key(s)});
    const std::vector<Pt> path{{2, 5}, {28, 5}};
    return branch::reachable_indices(k, path, {});
  }();
  EXPECT_EQ(idx, (std::vector<std::size_t>{3, 5, 6, 7}));

  // A shape touching 7 but wholly outside the search box is dropped.
  c[6] = rect_set(200, 200, 201, 201);
  c[7] = rect_set(20.5, 0, 44.5, 10);
  c.push_back(rect_set(45, 0, 60, 10));
  std::vector<branch::Keyed> k;
  for (const auto& s : c) k.push_back({&s, branch::shape_key(s)});
  const std::vector<Pt> path{{2, 5}, {28, 5}};
  EXPECT_EQ(branch::reachable_indices(k, path, {}), (std::vector<std::size_t>{3, 5, 7}));
}

TEST(BranchReachable, EmptyPathSeedsOnlyThroughTargets) {
  const std::vector<RingSet> c = {rect_set(0, 0, 10, 10), rect_set(50, 0, 60, 10), rect_set(60.5, 0, 70, 10)};
  const std::vector<RingSet> targets = {RingSet{}, rect_set(40, 0, 49.5, 10)};
  const auto got = branch::reachable(c, {}, targets);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], c[1]);
  EXPECT_EQ(got[1], c[2]);
  EXPECT_TRUE(branch::reachable(c, {}, {}).empty());
  EXPECT_TRUE(branch::reachable({}, {{1, 1}}, targets).empty());
}

// The chain grown from the shapes touching the targets is every shape joined
// to them through others, found by testing every pair: boxes of very
// different sizes, slivers without width or height, and boxes that share only
// an edge or a corner.
TEST(BranchReachable, TheChainIsWhatEveryPairTestedFinds) {
  std::mt19937 random(11);
  const auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * std::uniform_real_distribution<double>(0.0, 1.0)(random);
  };
  // Corners on a half-millimetre lattice, so that edges and corners meet exactly.
  const auto lattice = [](double v) { return std::round(v * 2) / 2; };
  for (int layout = 0; layout < 40; ++layout) {
    std::vector<RingSet> sets;
    for (int i = 0; i < 120; ++i) {
      const double x = lattice(uniform(0, 200)), y = lattice(uniform(0, 200));
      const double big = i % 17 == 0 ? 60.0 : 8.0;
      const double w = i % 23 == 0 ? 0.0 : lattice(uniform(0.5, big));
      const double h = i % 29 == 0 ? 0.0 : lattice(uniform(0.5, big));
      sets.push_back(w > 0 && h > 0 ? rect_set(x, y, x + w, y + h) : RingSet{{{x, y}, {x + w, y + h}, {x, y}}});
    }
    const RingSet target = rect_set(90, 90, 110, 110);
    std::vector<branch::Keyed> keyed;
    for (const auto& s : sets) keyed.push_back(branch::keyed(s));
    const branch::Keyed keyed_target = branch::keyed(target);
    const std::vector<std::size_t> got = branch::reachable_indices(keyed, {}, {&keyed_target, 1});

    std::vector<char> in(sets.size(), 0);
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      if (branch::joined(sets[i], keyed[i].key, target, keyed_target.key)) {
        in[i] = 1;
        stack.push_back(i);
      }
    }
    while (!stack.empty()) {
      const std::size_t u = stack.back();
      stack.pop_back();
      for (std::size_t v = 0; v < sets.size(); ++v) {
        if (!in[v] && branch::joined(sets[u], keyed[u].key, sets[v], keyed[v].key)) {
          in[v] = 1;
          stack.push_back(v);
        }
      }
    }
    std::vector<std::size_t> want;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      if (in[i]) want.push_back(i);
    }
    EXPECT_EQ(got, want) << "layout " << layout;
  }
}

TEST(BranchUnion, EmptySetsTakeNoPart) {
  const RingSet a = rect_set(0, 0, 10, 10), b = rect_set(5, 5, 15, 15);
  on_fresh_thread([&] {
    const RingSet u = branch::union_all(std::vector<RingSet>{a, {}, b});
    EXPECT_EQ(branch::memo_stats().unions, 1u);
    EXPECT_EQ(branch::union_all(std::vector<RingSet>{a, b}), u);
    EXPECT_EQ(branch::memo_stats().unions, 1u) << "same union key";
    EXPECT_NEAR(polyops::area(u), 175.0, 1e-6);
    EXPECT_TRUE(branch::union_all(std::vector<RingSet>{}).empty());
  });
}

// Each set is read with the even-odd rule before the sets are united: a ring
// inside another of its set is a hole, which another set may fill again.
TEST(BranchUnion, EachSetKeepsItsOwnHoles) {
  const RingSet frame = {rect(0, 0, 10, 10), rect(3, 3, 7, 7)};
  const RingSet crossing = {rect(0, 0, 10, 10), rect(5, 5, 15, 15)};  // the overlap is a hole
  RingSet clockwise = rect_set(20, 0, 30, 10);
  std::reverse(clockwise[0].begin(), clockwise[0].end());
  struct Case {
    std::vector<RingSet> sets;
    double area;
  };
  const Case cases[] = {
      {{frame}, 84.0},
      {{frame, rect_set(4, 4, 6, 6)}, 88.0},               // an island in the hole
      {{frame, rect_set(2, 2, 8, 8)}, 100.0},              // the hole filled
      {{crossing}, 150.0},
      {{crossing, rect_set(5, 5, 10, 10)}, 175.0},         // the even-odd hole filled
      {{frame, clockwise, rect_set(9, 4, 21, 6)}, 84.0 + 100.0 + 20.0},  // the bar overlaps both by 2
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(polyops::area(branch::union_all(c.sets)), c.area, 1e-6) << c.sets.size() << " sets";
  }
}

// Each set is brought to normal form once per shape, and a union is its own
// normal form: uniting it again with another set normalises only the other.
TEST(BranchUnion, SetsAreNormalisedOncePerShape) {
  on_fresh_thread([] {
    const RingSet a = rect_set(0, 0, 10, 10), b = rect_set(5, 5, 15, 15), c = rect_set(12, 3, 20, 7);
    const RingSet ab = branch::union_all(std::vector<RingSet>{a, b});
    EXPECT_EQ(branch::memo_stats().normals, 2u);  // one square in two places, and their union
    const RingSet abc = branch::union_all(std::vector<RingSet>{ab, c});
    EXPECT_EQ(branch::memo_stats().normals, 4u);  // c and the new union
    EXPECT_NEAR(polyops::area(abc), 175.0 + 32.0 - 6.0, 1e-6);  // c overlaps b by 3 by 2
    EXPECT_EQ(branch::union_all(std::vector<RingSet>{ab}), ab);
    EXPECT_EQ(branch::memo_stats().normals, 4u);
  });
}

// The same sets elsewhere are united once: the second union is the first one
// moved, whatever the offset's last bits.
TEST(BranchUnion, TheSameSetsElsewhereAreUnitedOnce) {
  on_fresh_thread([] {
    const RingSet a = rect_set(0.1, 0.2, 10.3, 10.4), b = rect_set(5.7, 5.3, 15.1, 15.9);
    const RingSet here = branch::union_all(std::vector<RingSet>{a, b});
    const Pt by{123.456789, -98.7654321};
    const auto moved = [&](const RingSet& set) {
      RingSet out = set;
      for (auto& r : out)
        for (auto& p : r) p = p + by;
      return out;
    };
    const RingSet there = branch::union_all(std::vector<RingSet>{moved(a), moved(b)});
    EXPECT_EQ(branch::memo_stats().unions, 1u);
    ASSERT_EQ(there.size(), here.size());
    for (std::size_t r = 0; r < here.size(); ++r) {
      ASSERT_EQ(there[r].size(), here[r].size());
      for (std::size_t i = 0; i < here[r].size(); ++i) EXPECT_LT(there[r][i].dist(here[r][i] + by), 1e-9);
    }
  });
}

// A long chain of overlapping diamonds unites into one region with a zigzag
// outline of four points per diamond, in time linear in the chain (uniting one
// set at a time would pass the growing outline through the library thousands
// of times).
TEST(BranchUnion, ALongChainUnitesAtOnce) {
  constexpr int kDiamonds = 2'000;
  std::vector<RingSet> chain;
  for (int i = 0; i < kDiamonds; ++i) {
    const double x = i;
    chain.push_back({{{x - 1, 0}, {x, -1}, {x + 1, 0}, {x, 1}}});
  }
  const RingSet u = branch::union_all(chain);
  ASSERT_EQ(u.size(), 1u);
  // Each diamond has area 2 and overlaps the next in a diamond of area 0.5.
  EXPECT_NEAR(polyops::area(u), 2.0 * kDiamonds - 0.5 * (kDiamonds - 1), 1e-6);
  // Between two diamonds the outline dips to half their height.
  EXPECT_TRUE(geom::point_in_rings(u, {kDiamonds / 2.0 + 0.5, 0.4}));
  EXPECT_FALSE(geom::point_in_rings(u, {kDiamonds / 2.0 + 0.5, 0.6}));
}

// A long list is united in runs of neighbours, each set still read with the
// even-odd rule: holes stay holes unless another set fills them, wherever the
// runs end.
TEST(BranchUnion, ALongListKeepsEachSetsHoles) {
  constexpr int kFrames = 40;
  std::vector<RingSet> frames;
  for (int i = 0; i < kFrames; ++i) {
    const double x = 20.0 * i;
    frames.push_back({rect(x, 0, x + 10, 10), rect(x + 3, 3, x + 7, 7)});
  }
  std::vector<RingSet> filled = frames;
  filled.insert(filled.begin() + 17, rect_set(20.0 * 23 + 2, 2, 20.0 * 23 + 8, 8));  // fills frame 23's hole
  on_fresh_thread([&] {
    EXPECT_NEAR(polyops::area(branch::union_all(frames)), 84.0 * kFrames, 1e-6);
    const RingSet u = branch::union_all(filled);
    EXPECT_NEAR(polyops::area(u), 84.0 * kFrames + 16.0, 1e-6);
    EXPECT_TRUE(geom::point_in_rings(u, {20.0 * 23 + 5, 5}));
    EXPECT_FALSE(geom::point_in_rings(u, {20.0 * 24 + 5, 5}));
  });
}

// A long list is united in runs of the sets that start in one tile of a fixed
// grid. The chain under a neighbouring move, a window of the same grid of
// covers listed row by row, unites only the runs of the tiles the window cuts
// (and its own union); the region is the window's.
TEST(BranchUnion, ALongListSharesTheUnionsOfItsRuns) {
  // Columns and rows of random widths: no run is another moved.
  constexpr int kSide = 24, kGone = 3;
  std::mt19937 random(7);
  std::vector<double> xs{0.0}, ys{0.0};
  for (int i = 0; i < kSide; ++i) {
    xs.push_back(xs.back() + 8.0 + static_cast<double>(random() % 20) * 0.1);
    ys.push_back(ys.back() + 8.0 + static_cast<double>(random() % 20) * 0.1);
  }
  const auto window = [&](int from, int to) {
    std::vector<RingSet> boxes;
    for (int r = from; r < to; ++r) {
      for (int c = from; c < to; ++c) boxes.push_back(rect_set(xs[c], ys[r], xs[c + 1], ys[r + 1]));
    }
    return boxes;
  };
  on_fresh_thread([&] {
    (void)branch::union_all(window(0, kSide));
    const std::size_t first = branch::memo_stats().unions;
    const RingSet u = branch::union_all(window(kGone, kSide - kGone));
    // The window is 18 covers of 8 to 10 mm a side, at most 7 tiles of 30 mm:
    // at most 24 tiles on its border, and its own union.
    EXPECT_LE(branch::memo_stats().unions - first, 25u);
    EXPECT_NEAR(polyops::area(u), (xs[kSide - kGone] - xs[kGone]) * (ys[kSide - kGone] - ys[kGone]), 1e-6);
  });
}

// ---- the routing grid ----------------------------------------------------------

TEST(BranchGrid, FillMarksCellsWhoseCentreIsInside) {
  branch::Grid g;
  g.origin = {0, 0};
  g.cols = 4;
  g.rows = 2;
  g.cells.assign(8, 0);
  g.fill(rect_set(0.2, -1, 0.6, 1), 1);
  // Cell centres at x = 0.125, 0.375, 0.625, 0.875: only 0.375 lies in [0.2, 0.6].
  EXPECT_EQ(g.cells, (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1, 0, 0}));
  g.fill(rect_set(0.0, 0.0, 1.0, 0.25), 2);  // row 0 only (centre y 0.125)
  EXPECT_EQ(g.cells, (std::vector<std::uint8_t>{2, 3, 2, 2, 0, 1, 0, 0}));
}

TEST(BranchGrid, SidesAreCappedWhateverTheExtents) {
  const auto g = branch::Grid::over(geom::BBox{0, 0, 5000, 2});
  EXPECT_EQ(g.cols, 4000u);
  EXPECT_EQ(g.rows, 11u);  // ceil(2 * 4) + 3
  EXPECT_EQ(g.origin, (Pt{-0.25, -0.25}));
  EXPECT_FALSE(g.cell_of({1500, 1}).has_value());
  EXPECT_FALSE(g.cell_of({-0.3, 1}).has_value());
  EXPECT_TRUE(g.cell_of({999, 1}).has_value());
  const auto huge = branch::Grid::over(geom::BBox{-1e300, -1e300, 1e300, 1e300});
  EXPECT_EQ(huge.cols, 4000u);
  EXPECT_EQ(huge.rows, 4000u);
}

Pt cell_centre(const branch::Grid& g, std::size_t row, std::size_t col) {
  return {g.origin.x + (static_cast<double>(col) + 0.5) * branch::Grid::kCell,
          g.origin.y + (static_cast<double>(row) + 0.5) * branch::Grid::kCell};
}

double distance_to_edges(const RingSet& rings, Pt p) {
  double d = std::numeric_limits<double>::infinity();
  for (const auto& ring : rings)
    for (std::size_t i = 0; i < ring.size(); ++i) d = std::min(d, geom::dist_to_segment(p, ring[i], ring[(i + 1) % ring.size()]));
  return d;
}

// Grown and shrunk rasters against the polygon library's offsets: every cell
// whose centre lies clearly inside or outside the offset rings agrees, and
// the cells holding the bit fall into the islands expected.
struct OffsetCase {
  const char* name;
  RingSet rings;
  double d;  // grown by d > 0, shrunk by -d < 0
  std::size_t islands;
};

const OffsetCase kOffsetCases[] = {
    {"bar_grown", rect_set(0, 0, 10, 1), 0.5, 1},
    {"bar_shrunk", rect_set(0, 0, 10, 1), -0.15, 1},
    {"l_grown", {{{0, 0}, {6, 0}, {6, 1}, {1, 1}, {1, 6}, {0, 6}}}, 0.5, 1},
    {"l_shrunk", {{{0, 0}, {6, 0}, {6, 1}, {1, 1}, {1, 6}, {0, 6}}}, -0.3, 1},
    {"islands_joined", {rect(0, 0, 3, 3), rect(3.8, 0, 6, 3)}, 0.5, 1},
    {"islands_apart", {rect(0, 0, 3, 3), rect(4.2, 0, 6, 3)}, 0.5, 2},
    {"hole_closed", {rect(0, 0, 6, 6), rect(2.6, 2.6, 3.4, 3.4)}, 0.5, 1},
    {"neck_opened", {{{0, 0}, {3, 0}, {3, 1.4}, {4, 1.4}, {4, 0}, {7, 0}, {7, 3}, {4, 3}, {4, 1.6}, {3, 1.6}, {3, 3}, {0, 3}}},
     -0.15, 2},
};

class BranchGridOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(BranchGridOffset, MatchesThePolygonOffset) {
  const OffsetCase& c = GetParam();
  // Cells this close to the offset's edge may go either way: its arcs are chords.
  constexpr double kEdgeBand = 0.01;
  constexpr std::uint8_t kBit = 4;
  geom::BBox box;
  for (const auto& r : c.rings)
    for (const Pt& p : r) box.extend(p);
  branch::Grid g = branch::Grid::over(box.grown(1.0));
  g.fill(c.rings, kBit);
  if (c.d > 0) {
    g.grow(c.rings, c.d, kBit);
  } else {
    g.shrink(c.rings, -c.d, kBit);
  }
  const RingSet offset = polyops::offset(c.rings, c.d);
  std::size_t mismatched = 0;
  for (std::size_t r = 0; r < g.rows; ++r) {
    for (std::size_t col = 0; col < g.cols; ++col) {
      const Pt centre = cell_centre(g, r, col);
      const double edge = distance_to_edges(offset, centre);
      if (edge < kEdgeBand) continue;
      const bool set = (g.cells[r * g.cols + col] & kBit) != 0;
      if (set != geom::point_in_rings(offset, centre)) ++mismatched;
    }
  }
  EXPECT_EQ(mismatched, 0u);
  // Each cell holding the bit lies in exactly one island.
  std::vector<int> met(g.cells.size(), 0);
  std::size_t islands = 0;
  for (std::size_t k = 0; k < g.cells.size(); ++k) {
    if ((g.cells[k] & kBit) == 0 || met[k] != 0) continue;
    ++islands;
    const branch::Grid island = g.island(k, kBit);
    for (std::size_t j = 0; j < g.cells.size(); ++j) {
      if (island.cells[j] != 0) ++met[j];
    }
  }
  EXPECT_EQ(islands, c.islands);
  for (std::size_t k = 0; k < g.cells.size(); ++k) EXPECT_EQ(met[k], (g.cells[k] & kBit) != 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchGridOffset, ::testing::ValuesIn(kOffsetCases),
                         [](const auto& c) { return std::string(c.param.name); });

// The island of a seed cell by a plain search over the eight neighbours of
// each cell met, every cell of the island copied whole.
branch::Grid island_reference(const branch::Grid& g, std::size_t seed, std::uint8_t bit) {
  branch::Grid out = g;
  std::fill(out.cells.begin(), out.cells.end(), 0);
  std::vector<char> met(g.cells.size(), 0);
  std::vector<std::size_t> stack{seed};
  met[seed] = 1;
  while (!stack.empty()) {
    const std::size_t k = stack.back();
    stack.pop_back();
    out.cells[k] = g.cells[k];
    const auto r = static_cast<long>(k / g.cols), c = static_cast<long>(k % g.cols);
    for (long dr = -1; dr <= 1; ++dr) {
      for (long dc = -1; dc <= 1; ++dc) {
        const long nr = r + dr, nc = c + dc;
        if (nr < 0 || nc < 0 || nr >= static_cast<long>(g.rows) || nc >= static_cast<long>(g.cols)) continue;
        const auto n = static_cast<std::size_t>(nr) * g.cols + static_cast<std::size_t>(nc);
        if ((g.cells[n] & bit) == 0 || met[n]) continue;
        met[n] = 1;
        stack.push_back(n);
      }
    }
  }
  return out;
}

branch::Grid grid_of(std::size_t cols, std::vector<std::uint8_t> cells) {
  branch::Grid g;
  g.origin = {-1.5, 2.0};
  g.cols = cols;
  g.rows = cells.size() / cols;
  g.cells = std::move(cells);
  return g;
}

// Small rasters where a fill along rows goes wrong: runs joined only corner
// to corner, a run reached only through a row below it, a spiral, cells on
// every edge, single cells. Other bits (2) ride along on the cells copied.
TEST(BranchGrid, IslandsMatchThePlainSearch) {
  constexpr std::uint8_t kBit = 1;
  const std::vector<branch::Grid> grids = {
      grid_of(1, {1}),
      grid_of(3, {1, 0, 1, 0, 1, 0, 1, 0, 1}),                           // an X joined at the corners
      grid_of(4, {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}),      // a diagonal to the far corner
      grid_of(5, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 3, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1}),  // a spiral
      grid_of(5, {3, 0, 2, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1}),        // a U closed below, a stray bit 2
      grid_of(4, {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1}),                  // four lone corner cells
  };
  for (std::size_t i = 0; i < grids.size(); ++i) {
    const branch::Grid& g = grids[i];
    for (std::size_t k = 0; k < g.cells.size(); ++k) {
      if ((g.cells[k] & kBit) == 0) continue;
      EXPECT_EQ(g.island(k, kBit).cells, island_reference(g, k, kBit).cells) << "grid " << i << " seed " << k;
    }
  }
}

// Random rasters from sparse (lone cells, diagonal chains) to dense (holes,
// one big island), narrow and wide, every cell holding the bit as a seed.
TEST(BranchGrid, IslandsOfRandomRastersMatchThePlainSearch) {
  constexpr std::uint8_t kBit = 4;
  std::mt19937 rng(20261218);
  for (int trial = 0; trial < 60; ++trial) {
    const std::size_t cols = 1 + rng() % 23, rows = 1 + rng() % 17;
    std::bernoulli_distribution holds(0.2 + 0.6 * (trial % 7) / 6.0);
    std::vector<std::uint8_t> cells(cols * rows);
    for (auto& cell : cells) cell = static_cast<std::uint8_t>((holds(rng) ? kBit : 0) | (rng() % 4));
    const branch::Grid g = grid_of(cols, std::move(cells));
    for (std::size_t k = 0; k < g.cells.size(); ++k) {
      if ((g.cells[k] & kBit) == 0) continue;
      const branch::Grid island = g.island(k, kBit);
      ASSERT_EQ(island.cells, island_reference(g, k, kBit).cells) << "trial " << trial << " seed " << k;
      EXPECT_EQ(island.cols, g.cols);
      EXPECT_EQ(island.rows, g.rows);
      EXPECT_EQ(island.origin, g.origin);
    }
  }
}

// Grown and shrunk cells against every cell measured to every edge: slanted
// edges, a zero-length edge, an edge along a row of cell centres at exactly
// the distance, and points off the grid.
struct NearEdgeCase {
  const char* name;
  RingSet rings;
  double d;
};

const NearEdgeCase kNearEdgeCases[] = {
    {"slanted_star", {{{5, 0}, {6.2, 3.9}, {10, 4.1}, {7, 6.3}, {8.1, 10}, {5, 7.7}, {1.9, 10}, {3, 6.3}, {0, 4.1}, {3.8, 3.9}}}, 0.5},
    {"slanted_star_inward", {{{5, 0}, {6.2, 3.9}, {10, 4.1}, {7, 6.3}, {8.1, 10}, {5, 7.7}, {1.9, 10}, {3, 6.3}, {0, 4.1}, {3.8, 3.9}}}, 0.15},
    {"thin_sliver", {{{0, 0}, {9.7, 0.31}, {9.7, 0.52}, {0, 0.2}}}, 0.5},
    {"zero_length_edge", {{{1, 1}, {1, 1}, {4.3, 2.9}, {0.4, 3.7}}}, 0.5},
    {"on_centre_row", {{{0.125, 0.125}, {3.125, 0.125}, {3.125, 1.125}}}, 0.5},
    {"past_the_grid", {{{-3, -3}, {12, 1}, {2, 14}}}, 0.5},
};

class BranchGridNearEdges : public ::testing::TestWithParam<NearEdgeCase> {};

TEST_P(BranchGridNearEdges, GrowAndShrinkMeetEveryCellWithinTheDistance) {
  const NearEdgeCase& c = GetParam();
  constexpr std::uint8_t kBit = 2, kOther = 1;
  const branch::Grid blank = branch::Grid::over(geom::BBox{0, 0, 10, 10});
  branch::Grid grown = blank, shrunk = blank;
  std::fill(shrunk.cells.begin(), shrunk.cells.end(), static_cast<std::uint8_t>(kBit | kOther));
  grown.grow(c.rings, c.d, kBit);
  shrunk.shrink(c.rings, c.d, kBit);
  std::size_t near = 0;
  for (std::size_t r = 0; r < blank.rows; ++r) {
    for (std::size_t col = 0; col < blank.cols; ++col) {
      const double dist = distance_to_edges(c.rings, cell_centre(blank, r, col));
      const std::size_t k = r * blank.cols + col;
      near += dist <= c.d;
      EXPECT_EQ(grown.cells[k], dist <= c.d ? kBit : 0) << "cell " << col << "," << r;
      EXPECT_EQ(shrunk.cells[k], dist < c.d ? kOther : kBit | kOther) << "cell " << col << "," << r;
    }
  }
  EXPECT_GT(near, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchGridNearEdges, ::testing::ValuesIn(kNearEdgeCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(BranchGrid, SnappedNodeOnlyWithinTwoMillimetres) {
  const RingSet b = rect_set(0, 0, 10, 10);
  const auto near = branch::snap_to_boundary(b, {5, 1.5}, 2.0);
  ASSERT_TRUE(near.has_value());
  EXPECT_EQ(*near, (Pt{5, 0}));
  EXPECT_FALSE(branch::snap_to_boundary(b, {5, 2.5}, 2.0).has_value());
}

// ---- inset rings ------------------------------------------------------------------

// Distance from p to the nearest edge of the rings.
double to_edges(const RingSet& rings, Pt p) {
  double d = std::numeric_limits<double>::infinity();
  for (const Ring& q : rings) d = std::min(d, geom::dist_to_polyline(q, true, p));
  return d;
}

// Largest distance from a point of `a` to the boundary of `b`.
double farthest_from(const RingSet& a, const RingSet& b) {
  double worst = 0.0;
  for (const Ring& r : a) {
    for (const Pt& p : r) worst = std::max(worst, to_edges(b, p));
  }
  return worst;
}

Ring reversed(Ring r) {
  std::reverse(r.begin(), r.end());
  return r;
}

struct InsetCase {
  const char* name;
  RingSet set;
  bool loops;  // narrower than twice the inset somewhere
};

constexpr double kInset = 0.3;

const InsetCase kInsetCases[] = {
    {"Square", rect_set(0, 0, 10, 10), false},
    {"SquareWoundBackwards", {reversed(rect(0, 0, 10, 10))}, false},
    {"LShape", {{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}}, false},
    {"SquareWithAHole", {rect(0, 0, 10, 10), reversed(rect(3, 3, 7, 7))}, false},
    {"HoleWoundLikeItsOuter", {rect(0, 0, 10, 10), rect(3, 3, 7, 7)}, false},
    // Two squares joined by a neck narrower than twice the inset.
    {"DumbbellWithANarrowNeck",
     {{{0, 0}, {4, 0}, {4, 1.8}, {8, 1.8}, {8, 0}, {12, 0}, {12, 4}, {8, 4}, {8, 2.2}, {4, 2.2}, {4, 4}, {0, 4}}},
     true},
    // A sharp notch and a spike: long mitres.
    {"SpikyStar", {{{0, 0}, {6, 0}, {7, -5}, {8, 0}, {14, 0}, {14, 6}, {7, 1}, {0, 6}}}, false},
    // Teeth narrower than twice the inset: the moved edges cross in each.
    {"CombWithThinTeeth",
     {{{0, 0}, {0.8, 0}, {0.8, -1}, {1.2, -1}, {1.2, 0}, {2.8, 0}, {2.8, -1}, {3.2, -1}, {3.2, 0}, {10, 0}, {10, 5},
       {0, 5}}},
     true},
    {"SliverThinnerThanTwiceTheInset", rect_set(0, 0, 10, 0.5), true},
};

class BranchInsetRings : public ::testing::TestWithParam<InsetCase> {};

// The library's offset of the set inward follows the inset rings within the
// error of both their arcs. The points of the inset inside the set and clear
// of its edges by the inset follow the offset; where the set is wide enough
// every point is such a point.
TEST_P(BranchInsetRings, FollowTheOffsetOfTheSet) {
  const InsetCase& c = GetParam();
  const RingSet ours = branch::inset_rings(c.set, kInset);
  const RingSet reference = polyops::offset(c.set, -kInset);
  ASSERT_EQ(ours.size(), c.set.size());
  constexpr double kArcTolerance = 0.02;  // both arcs lie within 0.01 mm of the circle
  EXPECT_LT(farthest_from(reference, ours), kArcTolerance);
  std::size_t kept = 0, left = 0;
  for (const Ring& r : ours) {
    for (const Pt& p : r) {
      if (geom::point_in_rings(c.set, p) && to_edges(c.set, p) > kInset - 1e-9) {
        ++kept;
        EXPECT_LT(to_edges(reference, p), kArcTolerance) << p.x << "," << p.y;
      } else {
        ++left;
      }
    }
  }
  EXPECT_EQ(left > 0, c.loops);
  EXPECT_EQ(kept > 0, !reference.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchInsetRings, ::testing::ValuesIn(kInsetCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(BranchInsetRings, SquareCornersAreTheMitrePoints) {
  const RingSet s = branch::inset_rings(rect_set(0, 0, 10, 10), kInset);
  ASSERT_EQ(s.size(), 1u);
  const Ring want{{0.3, 0.3}, {9.7, 0.3}, {9.7, 9.7}, {0.3, 9.7}};
  ASSERT_EQ(s[0].size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_LT(s[0][i].dist(want[i]), 1e-12);
}

// ---- routes ----------------------------------------------------------------------

TEST(BranchRoute, StraightInsideARectangle) {
  const branch::Cover cover{rect_set(0, 0, 20, 10), {}};
  const auto r = branch::route_cached(cover, {1, 1}, {19, 9});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (std::vector<Pt>{{1, 1}, {19, 9}}));
}

TEST(BranchRoute, BendsInsideAUShape) {
  const RingSet u = {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}};
  const Pt from{5, 25}, to{25, 25};
  const auto r = branch::route_cached({u, {}}, from, to);
  ASSERT_TRUE(r.has_value());
  ASSERT_GE(r->size(), 3u);
  EXPECT_EQ(r->front(), from);
  EXPECT_EQ(r->back(), to);
  EXPECT_TRUE(inside_grown(u, 0.5, *r));
  double len = 0;
  for (std::size_t i = 1; i < r->size(); ++i) len += (*r)[i - 1].dist((*r)[i]);
  EXPECT_LT(len, 60.0) << "round the inner corners, not the outer ones";
}

struct EndCase {
  std::string name;
  Pt to;
  bool found;
};

class BranchRouteEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(BranchRouteEnds, AllowedRegionIsTheCoverGrownHalfAMillimetre) {
  const auto r = branch::route_cached({rect_set(0, 0, 20, 10), {}}, {5, 5}, GetParam().to);
  EXPECT_EQ(r.has_value(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Ends, BranchRouteEnds,
                         ::testing::Values(EndCase{"outside_0_4", {20.4, 5}, true},
                                           EndCase{"outside_0_6", {20.6, 5}, false},
                                           EndCase{"nan", {NAN, 5}, false}),
                         [](const auto& p) { return p.param.name; });

// Ends are judged against each part of the cover grown on its own, before the
// cover is united or grown: a hole, a corner's arc and the extra region keep
// the answers the grown union gives.
TEST(BranchRoute, EndsAreJudgedByEveryPartOfTheCoverGrown) {
  // A 30 x 20 cover with a 10 x 10 hole, and an extra strip along its right side.
  const RingSet holed{rect(0, 0, 30, 20), rect(10, 5, 20, 15)};
  const RingSet strip = rect_set(30, 0, 34, 20);
  const RingSet grown = polyops::offset(polyops::boolean(holed, strip, polyops::BoolOp::Union), 0.5);
  const Pt from{5, 10};
  struct Case {
    std::string name;
    Pt to;
    bool found;
  };
  const std::vector<Case> cases{
      {"the middle of the hole", {15, 10}, false},
      {"in the hole near its edge", {10.4, 10}, true},
      {"past the corner within the arc", {-0.2, -0.2}, true},
      {"past the corner beyond the arc", {-0.4, -0.4}, false},
      {"past the extra strip", {34.4, 10}, true},
      {"beyond the extra strip", {34.6, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(geom::point_in_rings(grown, c.to), c.found) << "the case sits on the intended side";
    EXPECT_EQ(branch::route({holed, strip}, from, c.to).has_value(), c.found);
  }
}

TEST(BranchRoute, SeparateIslandsOnlyThroughABridge) {
  const RingSet two = {rect(0, 0, 10, 10), rect(13, 0, 23, 10)};
  EXPECT_FALSE(branch::route_cached({two, {}}, {5, 5}, {18, 5}).has_value());
  const RingSet bridge = rect_set(9, 4, 14, 6);
  const auto r = branch::route_cached({two, bridge}, {5, 5}, {18, 5});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(inside_grown(polyops::boolean(two, bridge, polyops::BoolOp::Union), 0.5, *r));
  // The bridge is not hidden: the route shows there.
  EXPECT_GT(branch::shown_length(*r, two), 2.0);
}

// A travel along a row of separate squares: when growing them by half a
// millimetre joins each to the next, the route follows the row; when the gaps
// are wider no route exists, and it is refused without uniting or growing
// the squares.
struct RowCase {
  std::string name;
  double gap;
  bool found;
};

class BranchRouteRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(BranchRouteRow, RouteOnlyWhenGrowthJoinsTheRow) {
  constexpr double kSide = 4.0;
  constexpr int kSquares = 30;
  RingSet row;
  for (int i = 0; i < kSquares; ++i) {
    // Each square a step higher than the one before: the straight line leaves the row.
    const double x = i * (kSide + GetParam().gap), y = i * 1.5;
    row.push_back(rect(x, y, x + kSide, y + kSide));
  }
  const Pt from{2, 2};
  const Pt to{(kSquares - 1) * (kSide + GetParam().gap) + 2, (kSquares - 1) * 1.5 + 2};
  std::optional<std::vector<Pt>> r;
  branch::MemoStats stats;
  on_fresh_thread([&] {
    r = branch::route_cached({row, {}}, from, to);
    stats = branch::memo_stats();
  });
  ASSERT_EQ(r.has_value(), GetParam().found);
  if (r) {
    EXPECT_TRUE(inside_grown(row, 0.5, *r));
  } else {
    EXPECT_EQ(stats.unions, 0u) << "the squares were united";
    EXPECT_EQ(stats.covers, 0u) << "the squares were grown";
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, BranchRouteRow,
                         ::testing::Values(RowCase{"joined_0_6", 0.6, true}, RowCase{"apart_1_2", 1.2, false},
                                           RowCase{"apart_3", 3.0, false}),
                         [](const auto& p) { return p.param.name; });

// A travel inside one letter of a long word: the route is found in the rings
// near its ends (and those that join them when grown), never in the whole word.
TEST(BranchRoute, OnlyTheNearPartOfALargeCoverIsGrown) {
  const RingSet u = {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}};
  const Pt from{5, 25}, to{25, 25};
  RingSet near = u;
  near.push_back(rect(30.8, 0, 34, 5));  // joins the U once both grow by 0.5
  RingSet word = near;
  for (int i = 0; i < 400; ++i) word.push_back(rect(36 + 6 * i, 0, 40 + 6 * i, 30));  // 2 mm apart: never join
  std::optional<std::vector<Pt>> in_word, in_part;
  branch::MemoStats word_stats, part_stats;
  on_fresh_thread([&] {
    in_word = branch::route_cached({word, {}}, from, to);
    word_stats = branch::memo_stats();
  });
  on_fresh_thread([&] {
    in_part = branch::route_cached({near, {}}, from, to);
    part_stats = branch::memo_stats();
  });
  ASSERT_TRUE(in_word.has_value());
  EXPECT_EQ(in_word, in_part);
  EXPECT_EQ(in_word, branch::route({word, {}}, from, to));
  EXPECT_EQ(word_stats.bytes, part_stats.bytes) << "the far letters were grown or united";
  // A ring nested in a taken ring is taken with it: a hole stays a hole.
  const RingSet with_hole = {rect(0, 0, 30, 10), rect(12, 2, 18, 8)};
  RingSet holed_word = with_hole;
  for (int i = 0; i < 50; ++i) holed_word.push_back(rect(40 + 6 * i, 0, 44 + 6 * i, 10));
  EXPECT_EQ(branch::route({holed_word, {}}, {5, 5}, {25, 5}), branch::route({with_hole, {}}, {5, 5}, {25, 5}));
  const auto around = branch::route({holed_word, {}}, {5, 5}, {25, 5});
  ASSERT_TRUE(around.has_value());
  EXPECT_GE(around->size(), 3u) << "the straight line crosses the hole";
}

TEST(BranchRoute, AnswersAreRemembered) {
  on_fresh_thread([] {
    const branch::Cover cover{rect_set(0, 0, 20, 10), {}};
    const auto first = branch::route_cached(cover, {1, 1}, {19, 9});
    const auto second = branch::route_cached(cover, {1, 1}, {19, 9});
    EXPECT_EQ(first, second);
    EXPECT_EQ(branch::memo_stats().searches, 1u);
    EXPECT_FALSE(branch::route_cached(cover, {1, 1}, {40, 9}).has_value());
    EXPECT_FALSE(branch::route_cached(cover, {1, 1}, {40, 9}).has_value());
    EXPECT_EQ(branch::memo_stats().searches, 2u);
    // The same travel elsewhere is the same search, its path moved with it
    // and ending exactly at the ends asked for.
    const Pt by{30.3, -12.7};
    const Pt from = Pt{1, 1} + by, to = Pt{19, 9} + by;
    const auto moved = branch::route_cached({rect_set(by.x, by.y, 20 + by.x, 10 + by.y), {}}, from, to);
    EXPECT_EQ(branch::memo_stats().searches, 2u);
    ASSERT_TRUE(first && moved);
    ASSERT_EQ(moved->size(), first->size());
    for (std::size_t i = 0; i < moved->size(); ++i) EXPECT_LT((*moved)[i].dist((*first)[i] + by), 1e-9) << i;
    EXPECT_EQ(moved->front(), from);
    EXPECT_EQ(moved->back(), to);
    // A cover a grid step away is other geometry.
    branch::route_cached({rect_set(0, 0, 20, 10 + 1e-5), {}}, {1, 1}, {19, 9});
    EXPECT_EQ(branch::memo_stats().searches, 3u);
  });
}

// Routes under connected covers: the same answer as uniting the connected
// candidates, routing and measuring what shows, and a move met again among the
// same covers is answered from the memo.
TEST(BranchRoute, UnderConnectedCoversIsTheUnionRouteRemembered) {
  struct Case {
    std::string name;
    Pt from, to;
    double allowance;
    bool found;
  };
  const std::vector<Case> cases{
      {"hidden across two touching covers", {2, 5}, {38, 5}, 0.0, true},
      {"an end past the covers shows", {2, 5}, {40.4, 5}, 0.1, false},
      {"the same move allowed to show more", {2, 5}, {40.4, 5}, 50.0, true},
      {"no cover near the move", {100, 100}, {120, 100}, 50.0, false},
  };
  on_fresh_thread([&] {
    // Two touching covers and one far away, which no chain reaches.
    const std::vector<RingSet> sets{rect_set(0, 0, 20, 10), rect_set(20, 0, 40, 10), rect_set(200, 0, 210, 10)};
    std::vector<branch::Keyed> candidates;
    for (const RingSet& s : sets) candidates.push_back(branch::keyed(s));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Pt ends[] = {c.from, c.to};
      std::vector<RingSet> chosen;
      for (std::size_t i : branch::reachable_indices(candidates, ends, {})) chosen.push_back(sets[i]);
      const RingSet united = branch::union_all(chosen);
      std::optional<std::vector<Pt>> expected;
      if (!united.empty()) expected = branch::route_cached_under(united, {}, c.from, c.to);
      if (expected && branch::shown_length(*expected, united) > c.allowance) expected.reset();
      EXPECT_EQ(expected.has_value(), c.found);

      const std::size_t moves = branch::memo_stats().moves;
      EXPECT_EQ(branch::route_under_connected(candidates, c.from, c.to, c.allowance), expected);
      EXPECT_EQ(branch::memo_stats().moves, moves + 1);
      const std::uint64_t searches = branch::memo_stats().searches;
      EXPECT_EQ(branch::route_under_connected(candidates, c.from, c.to, c.allowance), expected);
      EXPECT_EQ(branch::memo_stats().moves, moves + 1) << "met again: answered from the memo";
      EXPECT_EQ(branch::memo_stats().searches, searches);
    }
    // A candidate without its check is answered alike, and not remembered.
    std::vector<branch::Keyed> unchecked = candidates;
    unchecked[1].check.reset();
    const std::size_t moves = branch::memo_stats().moves;
    EXPECT_EQ(branch::route_under_connected(unchecked, {2, 5}, {38, 5}, 0.0),
              branch::route_under_connected(candidates, {2, 5}, {38, 5}, 0.0));
    EXPECT_EQ(branch::memo_stats().moves, moves);
  });
}

// Each answer through a cover of two islands is the same whether earlier
// routes through the cover filled the memo or the route starts on an empty one.
TEST(BranchRoute, SharedCoverPartsLeaveEveryAnswerAsIs) {
  const RingSet u = {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}};
  RingSet cover = u;
  // A second island 1.5 mm away: near enough to be looked at from an end
  // within 2 mm of it, too far to join when both grow by 0.5 mm.
  cover.push_back(rect(31.5, 0, 40, 10));
  const std::pair<Pt, Pt> moves[] = {{{5, 25}, {25, 25}},   {{29.5, 5}, {25, 25}}, {{32, 5}, {39, 9}},
                                     {{29.5, 25}, {32, 5}}, {{32, 1}, {39, 9}},    {{29.5, 5}, {5, 25}}};
  std::vector<std::optional<std::vector<Pt>>> cold, warm;
  for (const auto& [from, to] : moves) {
    on_fresh_thread([&] { cold.push_back(branch::route({cover, {}}, from, to)); });
  }
  on_fresh_thread([&] {
    for (const auto& [from, to] : moves) warm.push_back(branch::route({cover, {}}, from, to));
  });
  EXPECT_EQ(warm, cold);
  EXPECT_FALSE(cold[3].has_value()) << "the islands do not join";
  for (std::size_t i : {0, 1, 2, 4, 5}) EXPECT_TRUE(cold[i].has_value()) << i;
  ASSERT_TRUE(cold[5].has_value());
  EXPECT_GE(cold[5]->size(), 3u) << "round the U's inner corners";
}

// Searches in one cover share its raster, corners and corner-to-corner edges:
// every answer is the one a search of its own would give.
TEST(BranchRoute, SearchesInOneCoverShareItsRegion) {
  // A comb of four teeth: most moves bend round a tooth or two.
  const RingSet comb = {{{0, 0}, {40, 0}, {40, 30}, {35, 30}, {35, 8}, {25, 8}, {25, 30}, {20, 30},
                         {20, 8}, {10, 8}, {10, 30}, {5, 30}, {5, 8}, {0, 8}}};
  const std::pair<Pt, Pt> moves[] = {{{7, 28}, {37, 28}}, {{22, 28}, {7, 28}},  {{37, 28}, {22, 20}},
                                     {{7, 15}, {22, 15}}, {{38, 2}, {7, 28}},   {{22, 28}, {37, 12}},
                                     {{7, 28}, {37, 28}}, {{8, 29}, {36, 29}}};
  std::vector<std::optional<std::vector<Pt>>> alone, shared;
  for (const auto& [from, to] : moves) {
    on_fresh_thread([&] { alone.push_back(branch::route({comb, {}}, from, to)); });
  }
  on_fresh_thread([&] {
    for (const auto& [from, to] : moves) shared.push_back(branch::route({comb, {}}, from, to));
    EXPECT_EQ(branch::memo_stats().regions, 1u);
  });
  EXPECT_EQ(shared, alone);
  for (const auto& r : alone) {
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(inside_grown(comb, 0.5, *r));
  }
  EXPECT_GE(alone[0]->size(), 4u) << "round both teeth between the ends";
}

TEST(BranchRoute, RasterIsCutAtItsCap) {
  // 1200 mm long: the raster ends at 1000 mm, so the far end cannot be reached.
  const branch::Cover cover{rect_set(0, 0, 1200, 10), {}};
  EXPECT_TRUE(branch::route(cover, {5, 5}, {900, 5}).has_value());
  EXPECT_FALSE(branch::route(cover, {5, 5}, {1100, 5}).has_value());
}

TEST(BranchShown, LengthOutsideTheShrunkRings) {
  const RingSet r = rect_set(0, 0, 10, 10);
  EXPECT_DOUBLE_EQ(branch::shown_length({{1, 1}, {9, 9}, {9, 1}}, r), 0.0);
  EXPECT_NEAR(branch::shown_length({{20, 0}, {30, 0}}, r), 10.0, 1e-9);
  EXPECT_NEAR(branch::shown_length({{5, 5}, {15, 5}}, r), 5.0, 0.3);
  EXPECT_DOUBLE_EQ(branch::shown_length({{20, 0}}, r), 0.0);
}

// ---- fill section routes ---------------------------------------------------------

// Three 10 mm wide sections side by side, sewn left to right.
const std::vector<Ring> kSections = {rect(0, 0, 10, 10), rect(10, 0, 20, 10), rect(20, 0, 30, 10)};

struct SectionCase {
  std::string name;
  std::size_t s;
  Pt from, to;
  bool straight;
  bool found;
};

class BranchSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(BranchSections, Route) {
  const branch::SectionRoutes routes(kSections);
  const auto& c = GetParam();
  const auto r = routes.route(c.s, c.from, c.to);
  ASSERT_EQ(r.has_value(), c.found);
  if (!r) return;
  EXPECT_EQ(r->front(), c.from);
  EXPECT_EQ(r->back(), c.to);
  EXPECT_EQ(r->size() == 2, c.straight);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, BranchSections,
    ::testing::Values(
        // Entirely under the section entered and later ones.
        SectionCase{"under_later", 1, {12, 5}, {28, 5}, true, true},
        // 0.75 mm on top of section 0: under the 1.0 mm allowance.
        SectionCase{"short_over_earlier", 1, {9.25, 5}, {15, 5}, true, true},
        // 4 mm back across section 0 shows too much every way.
        SectionCase{"long_over_earlier", 2, {6, 5}, {25, 5}, false, false},
        // Leaves the fill grown by 0.15 mm.
        SectionCase{"outside", 1, {12, 5}, {12, 12}, false, false}),
    [](const auto& p) { return p.param.name; });

TEST(BranchSectionRoutes, LaterSectionOwnsTheOverlap) {
  const std::vector<Ring> s = {rect(0, 0, 10, 10), rect(8, 0, 18, 10)};
  const branch::SectionRoutes routes(s);
  // In the overlap x in [8, 10] the owner is 1: travel there into section 1 is covered,
  // while the same travel into section 2 (none later) counts as over an earlier section.
  const auto c = routes.origin;
  const auto cell = [&](Pt p) {
    return static_cast<std::size_t>((p.y - c.y) * 4) * routes.cols + static_cast<std::size_t>((p.x - c.x) * 4);
  };
  EXPECT_EQ(routes.owner[cell({9, 5})], 1);
  EXPECT_EQ(routes.owner[cell({5, 5})], 0);
  EXPECT_EQ(routes.inside[cell({9, 5})], 1);
  EXPECT_EQ(routes.owner[cell({10.05, 10.05})], 1);
  EXPECT_EQ(routes.route(1, {9, 2}, {9, 8}), (std::vector<Pt>{{9, 2}, {9, 8}}));
}

// Routes built on a sibling (the same sections in another order) are the
// routes built from nothing, whether or not the sibling's union is the same.
TEST(BranchSectionRoutes, SiblingGivesTheFreshRoutes) {
  // A staircase of overlapping sections, so owners depend on the order.
  const std::vector<Ring> forward = {rect(0, 0, 10, 4), rect(6, 3, 16, 7), rect(12, 6, 22, 10), rect(18, 9, 28, 13)};
  const std::vector<Ring> backward(forward.rbegin(), forward.rend());
  const std::vector<Ring> other = {rect(0, 0, 10, 4), rect(6, 3, 16, 7)};
  const branch::SectionRoutes first(forward);
  const branch::SectionRoutes unrelated(other);
  for (const branch::SectionRoutes* sibling : {&first, &unrelated}) {
    const branch::SectionRoutes fresh(backward);
    const branch::SectionRoutes shared(backward, *sibling);
    EXPECT_EQ(shared.region, fresh.region);
    EXPECT_EQ(shared.origin, fresh.origin);
    EXPECT_EQ(shared.cols, fresh.cols);
    EXPECT_EQ(shared.rows, fresh.rows);
    EXPECT_EQ(shared.owner, fresh.owner);
    EXPECT_EQ(shared.inside, fresh.inside);
    EXPECT_EQ(shared.nodes, fresh.nodes);
    for (std::size_t s = 1; s < backward.size(); ++s) {
      EXPECT_EQ(shared.route(s, {2, 2}, {26, 11}), fresh.route(s, {2, 2}, {26, 11}));
      EXPECT_EQ(shared.route(s, {20, 8}, {8, 5}), fresh.route(s, {20, 8}, {8, 5}));
    }
  }
  // Either order gives the same union, so the first sibling's parts are taken.
  EXPECT_EQ(first.region, branch::SectionRoutes(backward).region);
  // The owners follow the order: the top step is section 0 when sewn first.
  EXPECT_NE(branch::SectionRoutes(backward, first).owner, first.owner);
}

// Copies of a region elsewhere have the same corner points, moved with it: the
// shrunk region is simplified where it is remembered, once for all copies.
TEST(BranchSectionRoutes, CopiesOfARegionShareTheirCorners) {
  Ring wavy;
  for (int i = 0; i < 300; ++i) {
    const double a = i * 2 * M_PI / 300, r = 6.0 + 0.8 * std::sin(5 * a) + 0.05 * std::sin(37 * a);
    wavy.push_back({0.123456789 + r * std::cos(a), 0.987654321 + r * std::sin(a)});
  }
  const Pt shift{37.3000001, -12.9000007};
  Ring moved = wavy;
  for (Pt& p : moved) p = p + shift;
  const branch::SectionRoutes here({wavy});
  const std::size_t remembered = branch::memo_stats().covers;
  const branch::SectionRoutes there({moved});
  EXPECT_EQ(branch::memo_stats().covers, remembered);
  ASSERT_EQ(here.nodes.size(), there.nodes.size());
  ASSERT_GT(here.nodes.size(), 4u);
  for (std::size_t i = 0; i < here.nodes.size(); ++i) {
    EXPECT_NEAR(there.nodes[i].x - shift.x, here.nodes[i].x, 1e-9);
    EXPECT_NEAR(there.nodes[i].y - shift.y, here.nodes[i].y, 1e-9);
  }
}

TEST(BranchSectionRoutes, BoundedNodesAndRaster) {
  // A 400-point star: far more corners than the search may use.
  Ring star;
  for (int i = 0; i < 400; ++i) {
    const double a = i * 2 * M_PI / 400, r = i % 2 ? 20.0 : 30.0;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  const branch::SectionRoutes routes({star});
  EXPECT_LE(routes.nodes.size(), branch::SectionRoutes::kMaxNodes);
  EXPECT_FALSE(routes.nodes.empty());

  const branch::SectionRoutes wide({rect(0, 0, 3000, 1)});
  EXPECT_EQ(wide.cols, 4000u);
  EXPECT_FALSE(branch::SectionRoutes(std::vector<Ring>{}).route(0, {0, 0}, {1, 1}).has_value());
}

}  // namespace
