/*
 * Checks the colour clustering of the classic pipeline on small canvases, going from sample()
 * through kmeans() to label(), which gives each pixel the index of its centre or EMPTY. The random
 * generator starts from a fixed state, so whole results can be compared for equality.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "autodigitize/classic/classic.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize::classic;

TEST(ClassicCluster, FirstDrawOfTheFixedGenerator) {
  Lcg rng;
  EXPECT_EQ(rng.next(), 2009503174u);
  // The draw equals the upper 31 bits of this state: shifted right by 33 it gives 2009503174.
  EXPECT_EQ(rng.state, 0xEF8D2B8DC280C3F8ull);
}

TEST(ClassicCluster, ClusterCountIsClamped) {
  const std::pair<unsigned, unsigned> cases[] = {{0, 1}, {1, 1}, {6, 6}, {32, 32}, {33, 32}, {1000, 32}};
  for (auto [asked, k] : cases) EXPECT_EQ(cluster_count(asked), k) << asked;
}

TEST(ClassicCluster, TwoFlatColoursGiveTwoCentresWhateverK) {
  test_art::Canvas c(40, 20, test_art::RED);
  c.band(20, 0, 40, 20, test_art::NAVY);
  const auto samples = sample(c.image);
  const auto centres = kmeans(samples, 6);
  // Six clusters are asked for, but only two distinct colours exist. The centres are looked up
  // through the labels below, so their order stays open.
  ASSERT_EQ(centres.size(), 2u);
  const auto labels = label(c.image, centres);
  EXPECT_NE(labels[0], labels[39]);
  const Colour red{200, 30, 40};
  const Colour navy{20, 35, 110};
  EXPECT_EQ(centres[labels[0]], red);
  EXPECT_EQ(centres[labels[39]], navy);
}

TEST(ClassicCluster, KZeroGivesOneCentreAtTheMean) {
  test_art::Canvas c(4, 1, {0, 0, 0});
  c.put(1, 0, {100, 50, 10});
  c.put(2, 0, {200, 100, 20});
  c.put(3, 0, {100, 50, 30});
  const auto centres = kmeans(sample(c.image), 0);
  ASSERT_EQ(centres.size(), 1u);
  // The blues 0, 10, 20 and 30 average to 15.
  EXPECT_EQ(centres[0], (Colour{100.0f, 50.0f, 15.0f}));
}

TEST(ClassicCluster, AlphaBelowHalfIsEmpty) {
  test_art::Canvas c(3, 1, test_art::GOLD);
  c.put(0, 0, test_art::GOLD, 127);
  c.put(1, 0, test_art::GOLD, 128);
  c.put(2, 0, test_art::GOLD, 0);
  const auto samples = sample(c.image);
  EXPECT_EQ(samples.size(), 1u);
  const auto labels = label(c.image, kmeans(samples, 3));
  // Alpha 127 and 0 are left out and 128 counts, in label() just as in sample().
  EXPECT_EQ(labels, (std::vector<std::uint16_t>{EMPTY, 0, EMPTY}));
}

TEST(ClassicCluster, NoOpaquePixelGivesNoCentresAndEmptyLabels) {
  test_art::Canvas c(5, 4, test_art::WHITE, 0);
  EXPECT_TRUE(sample(c.image).empty());
  EXPECT_TRUE(kmeans({}, 4).empty());
  EXPECT_EQ(label(c.image, {}), std::vector<std::uint16_t>(20, EMPTY));
}

TEST(ClassicCluster, SamplingStepsThroughLargeImages) {
  // n opaque pixels → every (n / 20000)-th one, the first always taken.
  const std::pair<std::uint32_t, std::size_t> cases[] = {{100, 100}, {39'999, 39'999}, {40'000, 20'000},
                                                         {50'000, 25'000}, {70'000, 23'334}};
  // The step is a whole-number division and at least 1: 39,999 pixels give 1, while 70,000 give 3
  // and so 23,334 samples.
  for (auto [n, count] : cases) {
    test_art::Canvas c(n, 1, test_art::GOLD);
    EXPECT_EQ(sample(c.image).size(), count) << n;
  }
}

TEST(ClassicCluster, RunsAgreeExactly) {
  imageio::Image art = test_art::logo(300, 90.0);
  const auto a = kmeans(sample(art), 5);
  const auto b = kmeans(sample(art), 5);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(label(art, a), label(art, b));
}

}  // namespace
