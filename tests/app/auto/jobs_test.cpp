/*
 * Checks how artwork is identified and how background work is collected. An art key is made from
 * the image's size, a sample of its bytes and a load number. Pending hands a job to a thread
 * starter, the job's outcome lands in a slot, and poll() reports its arrival once. Most of the
 * Pending tests use a Starter that holds the job back, so the test decides when the worker
 * finishes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "app/auto/workspace.hpp"

namespace {

namespace ws = app::workspace;

// A thread starter that keeps the bodies for the test to run, or refuses.
struct Starter {
  std::vector<std::function<void()>> bodies;
  bool refuse = false;
  ws::Spawn spawn() {
    // The returned function points back to this Starter, which must outlive it, and refuse is read
    // when a job is started, not when spawn() is called.
    return [this](std::function<void()> body) {
      if (refuse) return false;
      bodies.push_back(std::move(body));
      return true;
    };
  }
};

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ArtKey, SipHash13MatchesReferenceVectors) {
  // Zero keys, as CPython hashes bytes with PYTHONHASHSEED=0.
  struct Case {
    std::string_view text;
    std::uint64_t hash;
  };
  // SipHash reads 8 bytes at a time, so the lengths 1, 8, 9 and 19 cover a tail alone, one full
  // word, a word with one byte over, and two words with three over.
  const Case cases[] = {
      {"a", 0x407448d2b89b1813ull},
      {"abcdefgh", 0x3f7b849c0b8e35eaull},
      {"abcdefghi", 0xf89b34a3d11eb6e5ull},
      {"The quick brown fox", 0x975e410714568333ull},
  };
  for (const Case& c : cases) EXPECT_EQ(ws::siphash13(0, 0, bytes_of(c.text)), c.hash) << c.text;
}

TEST(ArtKey, TheStrideVisitsAllFourChannels) {
  std::vector<std::uint8_t> rgba(4 * 100);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i % 4);
  // A stride of 97 leaves 1 when divided by 4, so each sample moves on by one channel. A multiple
  // of 4 would read the same channel every time.
  const auto sample = ws::sampled_bytes(rgba);
  ASSERT_EQ(sample.size(), 5u);  // offsets 0, 97, 194, 291, 388
  EXPECT_EQ(sample, (std::vector<std::uint8_t>{0, 1, 2, 3, 0}));
}

TEST(ArtKey, KeysDifferBySizeSampledBytesAndLoads) {
  imageio::Image a{4, 4, std::vector<std::uint8_t>(64, 9)};
  imageio::Image unsampled = a;
  unsampled.rgba[1] = 200;  // byte 1 is not sampled
  imageio::Image sampled = a;
  sampled.rgba[0] = 200;
  // The same 64 bytes as 8 × 2 instead of 4 × 4, so only the size can tell the keys apart.
  imageio::Image turned{8, 2, a.rgba};
  EXPECT_EQ(ws::art_key(a, 1), ws::art_key(unsampled, 1));
  EXPECT_NE(ws::art_key(a, 1), ws::art_key(sampled, 1));
  EXPECT_NE(ws::art_key(a, 1), ws::art_key(turned, 1));
  // The load number catches what sampling misses: these two images have equal keys under the same
  // number.
  EXPECT_NE(ws::art_key(a, 1), ws::art_key(unsampled, 2));
}

TEST(Pending, PollIsTrueOnceAfterTheStore) {
  Starter st;
  auto p = ws::Pending<int>::start([] { return ws::Outcome<int>(7); }, st.spawn());
  ws::Pending<int> idle;
  EXPECT_FALSE(idle.poll());
  EXPECT_TRUE(idle.idle());
  EXPECT_FALSE(p.poll()) << "the worker has not run";
  EXPECT_TRUE(p.running());
  ASSERT_EQ(st.bodies.size(), 1u);
  st.bodies[0]();
  EXPECT_TRUE(p.poll());
  ASSERT_NE(p.value(), nullptr);
  EXPECT_EQ(*p.value(), 7);
  EXPECT_FALSE(p.poll()) << "Done polls false";
  EXPECT_EQ(p.state, ws::Pending<int>::State::Done);
}

TEST(Pending, AReplacedJobsResultNeverArrives) {
  Starter st;
  auto p = ws::Pending<int>::start([] { return ws::Outcome<int>(1); }, st.spawn());
  p = ws::Pending<int>::start([] { return ws::Outcome<int>(2); }, st.spawn());
  // The replaced worker still has its own slot to write to, but p now watches the second one, so
  // the value 1 is never seen.
  st.bodies[0]();  // the first worker finishes into its own slot
  EXPECT_FALSE(p.poll());
  st.bodies[1]();
  EXPECT_TRUE(p.poll());
  EXPECT_EQ(*p.value(), 2);
}

TEST(Pending, FailuresEndAsErrors) {
  struct Case {
    std::string name;
    bool refuse;
    std::function<ws::Outcome<int>()> job;
    std::string error;
  };
  // An error returned, an exception thrown and a thread refused all end the same way: poll() is
  // true once and error() has the text. In the refused case no body was kept, so the loop below
  // runs nothing.
  const std::vector<Case> cases = {
      {"error", false, [] { return ws::Outcome<int>(std::unexpected(std::string("no text here"))); }, "no text here"},
      {"throws", false, []() -> ws::Outcome<int> { throw std::runtime_error("out of memory"); }, "out of memory"},
      {"no thread", true, [] { return ws::Outcome<int>(1); }, ws::NO_THREAD},
  };
  for (const Case& c : cases) {
    Starter st;
    st.refuse = c.refuse;
    auto p = ws::Pending<int>::start(c.job, st.spawn());
    for (auto& b : st.bodies) b();
    EXPECT_TRUE(p.poll()) << c.name;
    ASSERT_NE(p.error(), nullptr) << c.name;
    EXPECT_EQ(*p.error(), c.error);
    EXPECT_EQ(p.value(), nullptr);
  }
}

TEST(Pending, ARealThreadIsCollected) {
  auto p = ws::Pending<int>::start([] { return ws::Outcome<int>(5); }, ws::spawn_detached);
  // Waits up to 10 seconds, 2000 turns of 5 ms. The loop must end on the first true poll, since
  // later ones are false again.
  for (int i = 0; i < 2000 && !p.poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(p.value(), nullptr);
  EXPECT_EQ(*p.value(), 5);
}

}  // namespace
