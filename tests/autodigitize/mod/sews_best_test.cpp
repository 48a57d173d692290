#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "autodigitize/mod/regions.hpp"
#include "autodigitize/mod/trial_pool.hpp"

namespace {

using namespace autodigitize;
using geom::Pt;
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(AngleCandidates, AlternateAroundTheBaseInQuarterStepsOfFifteen) {
  const std::array<double, 17> expect45 = {45,    41.25, 48.75, 37.5, 52.5,  33.75, 56.25, 30, 60,
                                           26.25, 63.75, 22.5,  67.5, 18.75, 71.25, 15,    75};
  EXPECT_EQ(angle_candidates(45.0), expect45);
  const auto ten = angle_candidates(10.0);
  EXPECT_EQ(*std::min_element(ten.begin(), ten.end()), -20.0);
  EXPECT_EQ(*std::max_element(ten.begin(), ten.end()), 40.0);
}

TEST(BestCandidate, KeepsTheEarlierOfNearTiesAndTheBaseWhenNothingScored) {
  struct Case {
    const char* what;
    std::vector<double> scores;
    std::size_t best;
  };
  const std::vector<Case> cases = {
      {"within 1e-9", {12.0, 11.9999999995}, 0},
      {"clearly lower", {12.0, 11.9}, 1},
      {"lowest of many", {5.0, 4.0, 3.0, 3.5, 3.0}, 2},
      {"all unscored", std::vector<double>(17, INF), 0},
      {"unscored base", {INF, INF, 7.0, INF}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(best_candidate(c.scores), c.best);
  }
}

TEST(TrialScore, WeighsATrimAsFourMillimetresOfTravel) {
  EXPECT_DOUBLE_EQ(trial_score(3.5, 2), 11.5);
  EXPECT_DOUBLE_EQ(trial_score(0.0, 0), 0.0);
}

TEST(PlanScore, CountsTrimsOfAPlan) {
  stitch::Pattern plan;
  plan.stitches = {{0, 0, stitch::Cmd::Stitch}, {10, 0, stitch::Cmd::Stitch}, {10, 0, stitch::Cmd::Trim},
                   {10, 0, stitch::Cmd::Trim}, {10, 0, stitch::Cmd::End}};
  plan.meta = std::vector<stitch::Meta>(plan.stitches.size(), stitch::Meta{0, stitch::Stage::Top});
  EXPECT_DOUBLE_EQ(plan_score(plan), 8.0);
}

// A tatami fill of one ring at a starting angle.
design::EmbObject tatami(design::Design& d, design::geometry::Nodes ring, double angle) {
  auto o = new_object(d, design::Shape(design::Area{{std::move(ring)}}), design::params::Style::Tatami, 0);
  o.params.angle = angle;
  return o;
}

// A fill of two squares joined by a thin bridge: its rows split into sections
// that need travel between them, more at some angles than at others.
design::EmbObject dumbbell(design::Design& d) {
  using design::geometry::Node;
  design::geometry::Nodes ring = {Node::corner({0, 0}),   Node::corner({10, 0}),  Node::corner({10, 4}),
                                  Node::corner({20, 4}),  Node::corner({20, 0}),  Node::corner({30, 0}),
                                  Node::corner({30, 10}), Node::corner({20, 10}), Node::corner({20, 6}),
                                  Node::corner({10, 6}),  Node::corner({10, 10}), Node::corner({0, 10})};
  return tatami(d, std::move(ring), 45.0);
}

TEST(SewsBest, PicksTheCandidateWithTheLowestScore) {
  design::Design d;
  d.threads.push_back(design::Thread{"Red", {200, 30, 40}, "1", "", 0});
  auto o = dumbbell(d);
  std::vector<float> reports;
  ASSERT_TRUE(sews_best(o, d, [&](float p) { reports.push_back(p); return true; }, 0.5f));
  const auto candidates = angle_candidates(45.0);
  EXPECT_NE(std::find(candidates.begin(), candidates.end(), o.params.angle), candidates.end());
  ASSERT_GE(reports.size(), 2u);
  for (float p : reports) EXPECT_EQ(p, 0.5f);
  // The same object sews to the same choice every time.
  auto again = dumbbell(d);
  ASSERT_TRUE(sews_best(again, d, [](float) { return true; }, 0.5f));
  EXPECT_EQ(again.params.angle, o.params.angle);
  EXPECT_TRUE(d.objects.empty());
}

// A jagged comb: its teeth split the rows into many sections at most angles,
// so the scores of neighbouring candidates differ.
design::EmbObject comb(design::Design& d) {
  using design::geometry::Node;
  design::geometry::Nodes ring = {Node::corner({0, 0}), Node::corner({24, 0}), Node::corner({24, 14})};
  for (int tooth = 5; tooth >= 0; --tooth) {
    const double x = 4.0 * tooth;
    ring.push_back(Node::corner({x + 3.0, 14.0 + tooth % 3}));
    ring.push_back(Node::corner({x + 2.0, 4}));
    ring.push_back(Node::corner({x + 1.0, 4}));
    ring.push_back(Node::corner({x, 12.0 - tooth % 2}));
  }
  return tatami(d, std::move(ring), 80.0);
}

// Trials sewn one after another on a thread find its memo tables filled by the
// earlier angles; the choice must be the one of every trial on a thread of its own.
TEST(SewsBest, ChoosesTheSameAngleHoweverTheTrialsAreSharedOut) {
  design::Design d;
  d.threads.push_back(design::Thread{"Red", {200, 30, 40}, "1", "", 0});
  TrialPool pool(4);
  for (const auto& make : {dumbbell, comb}) {
    std::optional<double> alone;
    for (const std::size_t lanes : {std::size_t{17}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      SCOPED_TRACE(lanes);
      auto o = make(d);
      ASSERT_TRUE(sews_best(o, d, [](float) { return true; }, 0.5f, pool, lanes));
      if (!alone) alone = o.params.angle;
      EXPECT_EQ(o.params.angle, *alone);
    }
  }
}

TEST(SewsBest, StartsNothingWhenTheFirstAnswerIsNo) {
  design::Design d;
  auto o = dumbbell(d);
  int calls = 0;
  EXPECT_FALSE(sews_best(o, d, [&](float) { return ++calls > 1; }, 0.5f));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(o.params.angle, 45.0);
}

TEST(SewsBest, ACancelAtTheFirstWaitEndsTheChoice) {
  design::Design d;
  auto o = dumbbell(d);
  // The pool's one thread is held, so no trial ends before the first wait
  // however fast the trials are.
  TrialPool pool(1);
  std::atomic<bool> release{false};
  pool.submit(pool.new_batch(), [&](const std::atomic<bool>& stopping) {
    while (!release && !stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  int calls = 0;
  EXPECT_FALSE(sews_best(o, d, [&](float) { return ++calls < 2; }, 0.5f, pool, 1));
  release = true;
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(o.params.angle, 45.0);
}

std::size_t threads_running() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(SewsBest, RepeatedCancelsLeaveNoMoreThreadsThanThePoolHolds) {
  design::Design d;
  auto o = dumbbell(d);
  ASSERT_TRUE(sews_best(o, d, [](float) { return true; }, 0.5f));  // the pool is up
  const std::size_t base = threads_running();
  for (int i = 0; i < 20; ++i) {
    auto c = dumbbell(d);
    int calls = 0;
    EXPECT_FALSE(sews_best(c, d, [&](float) { return ++calls < 2; }, 0.5f));
  }
  EXPECT_LE(threads_running(), base);
  EXPECT_GE(TrialPool::shared().size(), 2u);
  EXPECT_LE(TrialPool::shared().size(), std::max(2u, std::thread::hardware_concurrency()));
}

TEST(TrialPool, DropsTheQueuedJobsOfACancelledBatchAndJoinsAtTheEnd) {
  std::atomic<int> ran{0};
  std::atomic<bool> release{false}, started{false};
  {
    TrialPool pool(1);
    const auto a = pool.new_batch(), b = pool.new_batch();
    // The one thread is held by the first job; the rest wait in the queue.
    pool.submit(a, [&](const std::atomic<bool>& stopping) {
      started = true;
      while (!release && !stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++ran;
    });
    for (int i = 0; i < 5; ++i) pool.submit(a, [&](const std::atomic<bool>&) { ++ran; });
    pool.submit(b, [&](const std::atomic<bool>&) { ran += 100; });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pool.drop(a), 5u);
    release = true;
    while (ran < 101) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The pool ends with a job still queued behind a running one: it runs
    // with `stopping` set and so can end at once.
    release = false;
    pool.submit(a, [&](const std::atomic<bool>& stopping) {
      while (!release && !stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    pool.submit(a, [&](const std::atomic<bool>& stopping) { ran += stopping ? 1000 : 1; });
  }
  EXPECT_EQ(ran, 1101);
}

TEST(TrialPool, WithoutThreadsTakesNoJobAndTheBaseAngleStays) {
  TrialPool none(0);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_FALSE(none.submit(none.new_batch(), [](const std::atomic<bool>&) {}));
  design::Design d;
  auto o = dumbbell(d);
  o.params.angle = 30.0;
  EXPECT_TRUE(sews_best(o, d, [](float) { return true; }, 0.5f, none));
  EXPECT_EQ(o.params.angle, 30.0);
}

TEST(TrialPool, SharesOutEveryItemOnceWhateverThePoolAndLanes) {
  struct Case {
    std::size_t threads, lanes, items;
    bool held;  // the pool's threads are all busy with another job
  };
  const Case cases[] = {{0, 4, 9, false}, {1, 1, 9, false}, {2, 2, 40, false}, {4, 8, 40, false},
                        {3, 3, 1, false}, {2, 2, 0, false}, {1, 2, 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.lanes << " lanes, " << c.items << " items");
    TrialPool pool(c.threads);
    std::atomic<bool> release{false};
    if (c.held) {
      pool.submit(pool.new_batch(), [&](const std::atomic<bool>& stopping) {
        while (!release && !stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
    }
    std::vector<std::atomic<int>> runs(c.items);
    std::set<std::thread::id> threads;
    std::mutex mutex;
    std::size_t asks = 0;
    const std::thread::id caller = std::this_thread::get_id();
    const bool done = pool.share_out(
        c.items, c.lanes,
        [&](std::size_t i) {
          ++runs[i];
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
        },
        [&] {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          ++asks;
          return true;
        });
    release = true;
    EXPECT_TRUE(done);
    EXPECT_GE(asks, c.items);  // once per item, whichever thread ran it, and while waiting
    for (std::size_t i = 0; i < c.items; ++i) EXPECT_EQ(runs[i], 1) << "item " << i;
    EXPECT_LE(threads.size(), std::max<std::size_t>(c.lanes, 1));
  }
}

// An item left running on a pool thread after the caller has run out of
// items still lets the caller ask: the pool's item ends only once the caller
// has been asked three times while it runs (or after a long safety wait). The
// caller's own item waits for the pool's to start, so each takes one.
TEST(TrialPool, SharingOutAsksTheCallerWhileAPoolItemRuns) {
  TrialPool pool(2);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> asks{0};
  std::atomic<bool> pool_started{false}, heard_while_running{false};
  constexpr int kAsksWanted = 3;
  constexpr auto kSafety = std::chrono::seconds(20);
  const auto wait_until = [&](const auto& ready) {
    const auto give_up = std::chrono::steady_clock::now() + kSafety;
    while (!ready() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ready();
  };
  const bool done = pool.share_out(
      2, 2,
      [&](std::size_t) {
        if (std::this_thread::get_id() == caller) {
          wait_until([&] { return pool_started.load(); });
          return;
        }
        pool_started = true;
        const int before = asks.load();
        heard_while_running = wait_until([&] { return asks.load() >= before + kAsksWanted; });
      },
      [&] {
        ++asks;
        return true;
      });
  EXPECT_TRUE(done);
  ASSERT_TRUE(pool_started.load());
  EXPECT_TRUE(heard_while_running.load());
}

TEST(TrialPool, SharingOutStopsWhenTheCallerSaysAndWaitsForItemsStarted) {
  TrialPool pool(2);
  std::atomic<int> started{0}, ended{0};
  int asked = 0;
  const bool done = pool.share_out(
      100, 3,
      [&](std::size_t) {
        ++started;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++ended;
      },
      [&] { return ++asked < 3; });
  EXPECT_FALSE(done);
  // Every item that started has ended by the time the caller hears back, and
  // far fewer than all started.
  EXPECT_EQ(started.load(), ended.load());
  EXPECT_LT(started.load(), 100);
}

TEST(TrialPool, SharingOutHandsTheFirstFailureToTheCaller) {
  TrialPool pool(2);
  std::atomic<int> started{0};
  EXPECT_THROW(pool.share_out(
                   50, 2,
                   [&](std::size_t i) {
                     ++started;
                     if (i == 1) throw std::runtime_error("no");
                     std::this_thread::sleep_for(std::chrono::milliseconds(2));
                   },
                   [] { return true; }),
               std::runtime_error);
  EXPECT_LT(started.load(), 50);
}

}  // namespace
