#include "autodigitize/mod/order_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "autodigitize/mod/order_fixture.hpp"

namespace {

using namespace autodigitize;
using namespace autodigitize::order;
using Waits = std::vector<std::vector<std::size_t>>;

constexpr std::size_t A = 0, B = 1, C = 2;

// Whether sewing the blocks' threads in turn, each block sewing every object of
// its thread whose waits are sewn, sews every object.
bool sews_all(const std::vector<std::size_t>& thread, const Waits& below, const std::vector<std::size_t>& blocks) {
  std::vector<char> sewn(thread.size(), 0);
  for (const std::size_t t : blocks) {
    for (bool more = true; more;) {
      more = false;
      for (std::size_t k = 0; k < thread.size(); ++k) {
        const bool ready = std::all_of(below[k].begin(), below[k].end(), [&](std::size_t j) { return sewn[j] != 0; });
        if (!sewn[k] && thread[k] == t && ready) sewn[k] = more = true;
      }
    }
  }
  return std::all_of(sewn.begin(), sewn.end(), [](char s) { return s != 0; });
}

struct WaitCase {
  const char* what;
  std::vector<std::size_t> thread;  // one per object
  Waits below;
  std::size_t forced;
};

// Wait graphs where the fewest blocks any order sews is what the chains force.
const WaitCase REACHED[] = {
    {"no waits: a block per thread", {A, B, A, C, B}, {{}, {}, {}, {}, {}}, 3},
    {"a thread under and over another", {A, B, A}, {{}, {0}, {1}}, 3},
    {"a thread over itself carries on", {A, A, B}, {{}, {0}, {1}}, 2},
    {"a thread over two others side by side", {A, B, C, A}, {{}, {0}, {0}, {1, 2}}, 4},
    {"two threads stacked in turn", {A, B, A, B}, {{}, {0}, {1}, {2}}, 4},
    {"the longest of two chains", {A, B, A, C, A}, {{}, {0}, {1}, {}, {3}}, 4},
    {"waits named later in the list", {B, A, A}, {{1}, {}, {0}}, 3},
    {"a wait through another thread's objects only", {A, B, B, A}, {{}, {0}, {1}, {2}}, 3},
};

TEST(OrderBlocks, TheSearchReachesWhatTheChainsForce) {
  for (const WaitCase& c : REACHED) {
    std::vector<ThreadRuns> runs;
    for (const std::size_t t : c.thread) runs.push_back({t});
    EXPECT_EQ(forced_blocks(runs, c.below), c.forced) << c.what;
    const auto blocks = fewest_blocks(c.thread, c.below);
    ASSERT_TRUE(blocks) << c.what;
    EXPECT_EQ(blocks->size(), c.forced) << c.what;
    EXPECT_TRUE(sews_all(c.thread, c.below, *blocks)) << c.what;
  }
}

TEST(OrderBlocks, TheSearchFindsTheFewestWhereTheChainsForceFewer) {
  // A under B and, apart, B under A: each chain alone needs two blocks, both
  // together three in either order.
  const std::vector<std::size_t> thread{A, B, B, A};
  const Waits below{{}, {0}, {}, {2}};
  EXPECT_EQ(forced_blocks({{A}, {B}, {B}, {A}}, below), 2u);
  const auto blocks = fewest_blocks(thread, below);
  ASSERT_TRUE(blocks);
  EXPECT_EQ(*blocks, (std::vector<std::size_t>{A, B, A}));
  EXPECT_TRUE(sews_all(thread, below, *blocks));
}

TEST(OrderBlocks, TheGreedyChoiceOfThreadIsNotTaken) {
  // B has an object ready that no wait involves; beginning with it, as the
  // lower thread number or the earlier object would, costs a fourth block.
  const std::vector<std::size_t> thread{B, A, B, A};
  const Waits below{{}, {}, {1}, {2}};
  const auto blocks = fewest_blocks(thread, below);
  ASSERT_TRUE(blocks);
  EXPECT_EQ(*blocks, (std::vector<std::size_t>{A, B, A}));
}

TEST(OrderBlocks, BlendedObjectsCountTheirSecondThread) {
  // Object 0 is sewn in A then B; what lies on it in B carries on its last run.
  EXPECT_EQ(forced_blocks({{A, B}, {B}}, {{}, {0}}), 2u);
  EXPECT_EQ(forced_blocks({{A, B}, {A}}, {{}, {0}}), 3u);
  EXPECT_EQ(forced_blocks({{A, B}, {}, {A}}, {{}, {0}, {1}}), 3u) << "an object without stitches passes the chain on";
  EXPECT_EQ(forced_blocks({}, {}), 0u);
}

TEST(OrderBlocks, CyclesAndLargeSearchesGiveNoPlan) {
  EXPECT_FALSE(fewest_blocks({A, B}, {{1}, {0}}));
  EXPECT_GE(forced_blocks({{A}, {B}}, {{1}, {0}}), 2u) << "a cycle's waits count as absent";
  EXPECT_FALSE(fewest_blocks({A, B, A}, {{}, {0}, {1}}, 0));
  EXPECT_TRUE(fewest_blocks({A, B, A}, {{}, {0}, {1}}, 3));
}

TEST(OrderBlocks, ThreadRunsFollowTheStitchBlocks) {
  order_test::Maker m;
  const std::size_t k = m.path({{0, 0}, {5, 0}}, 2);
  EXPECT_EQ(thread_runs(m.made[k].object), (ThreadRuns{2}));
  design::EmbObject blend = m.made[k].object;
  design::BlockList blocks{stitch::Block{.thread = 4, .points = {{0, 0}, {1, 0}}},
                           stitch::Block{.thread = 4, .points = {{1, 0}, {2, 0}}}, stitch::Block{},
                           stitch::Block{.points = {{2, 0}, {3, 0}}}};
  blend.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  EXPECT_EQ(thread_runs(blend), (ThreadRuns{4, 2})) << "repeats merged, empty blocks left out";
  blend.blocks.reset();
  EXPECT_TRUE(thread_runs(blend).empty());
}

}  // namespace
