/*
 * Checks how a palette is built from Oklab samples: kmeans finds centres, swatches counts the
 * samples nearest to each, and merge_similar and merge_to join swatches that are too close, too
 * small or too many. Inputs are either a few hand-picked colours with a result that can be worked
 * out, or a fixed pseudo-random series, so failures repeat. The merge tests look at three things
 * together: the summed count, the place the merged swatch keeps, and its count-weighted colour.
 */
#include "autodigitize/color/color.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace autodigitize::color {
namespace {

// Equal channels differ in lightness alone, which makes distances easy to order. Values must stay
// within 0 to 255, as the cast would wrap.
Oklab grey(int v) { return oklab({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}); }

// A small generator with a fixed seed gives the same colours on each run.
std::vector<Oklab> scattered_samples(std::size_t n) {
  std::vector<Oklab> out;
  std::uint32_t state = 12345;
  auto byte = [&state] {
    // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus.
    state = state * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after short periods.
    return std::uint8_t(state >> 24);
  };
  // Braces fix the order of evaluation from left to right, so red, green and blue take successive
  // bytes; plain call arguments would leave the order to the compiler.
  for (std::size_t i = 0; i < n; ++i) out.push_back(oklab({byte(), byte(), byte()}));
  return out;
}

// Compares floats exactly, so it finds a centre only if it is bit for bit one of the listed
// colours.
bool contains(const std::vector<Oklab>& list, const Oklab& c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

std::uint64_t total_count(const std::vector<Swatch>& list) {
  std::uint64_t total = 0;
  for (const Swatch& s : list) total += s.count;
  return total;
}

// Count-weighted mean of two colours, as a merge keeps it.
Oklab weighted(const Oklab& p, float np, const Oklab& q, float nq) {
  Oklab out;
  for (int i = 0; i < 3; ++i) out[i] = (p[i] * np + q[i] * nq) / (np + nq);
  return out;
}

// Means summed in a different order can differ in their last bits, hence a tolerance instead of
// equality.
void expect_lab_near(const Oklab& actual, const Oklab& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << "component " << i;
}

// --- kmeans ---

TEST(Kmeans, EmptyInputsGiveNoCentres) {
  EXPECT_TRUE(kmeans({}, 4, 10).empty());
  const std::vector<Oklab> samples{grey(10), grey(200)};
  EXPECT_TRUE(kmeans(samples, 0, 10).empty());
}

TEST(Kmeans, FirstCentreComesFromTheFixedSequence) {
  std::vector<Oklab> samples;
  for (int i = 0; i < 10; ++i) samples.push_back(grey(20 * i));
  // Zero iterations return the seeds unmoved, which exposes the first random choice.
  const std::vector<Oklab> centres = kmeans(samples, 1, 0);
  ASSERT_EQ(centres.size(), 1u);
  // Of ten samples the fixed sequence picks index 1. Another generator, seed or way of reducing a
  // draw to an index would move this and could change the palettes made from the same artwork.
  EXPECT_EQ(centres[0], samples[1]);
}

TEST(Kmeans, SingleCentreMovesToTheMean) {
  // The components average to (0.2 + 0.4 + 0.9) / 3 = 0.5, (0 + 0.1 - 0.1) / 3 = 0 and (0.1 + 0 +
  // 0.2) / 3 = 0.1.
  const std::vector<Oklab> samples{{0.2f, 0.0f, 0.1f}, {0.4f, 0.1f, 0.0f}, {0.9f, -0.1f, 0.2f}};
  const std::vector<Oklab> centres = kmeans(samples, 1, 5);
  ASSERT_EQ(centres.size(), 1u);
  expect_lab_near(centres[0], {0.5f, 0.0f, 0.1f});
}

TEST(Kmeans, StopsSeedingWhenSamplesRunOut) {
  const std::vector<Oklab> colours{grey(30), oklab({200, 40, 40}), oklab({40, 40, 200})};
  std::vector<Oklab> samples;
  for (int i = 0; i < 12; ++i) samples.push_back(colours[i % 3]);

  // Zero iterations test the seeding alone; ten also show that refining leaves centres on their
  // samples. Ten centres are asked for, but once the three distinct colours are taken no sample
  // lies away from a centre.
  for (unsigned iterations : {0u, 10u}) {
    const std::vector<Oklab> centres = kmeans(samples, 10, iterations);
    ASSERT_EQ(centres.size(), 3u) << iterations;
    for (const Oklab& c : colours) EXPECT_TRUE(contains(centres, c)) << iterations;
  }

  const std::vector<Oklab> same(7, oklab({12, 34, 56}));
  const std::vector<Oklab> one = kmeans(same, 5, 10);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], same[0]);

  // Samples a hair apart (total squared spread under 1e-12) also count as one.
  const std::vector<Oklab> hair{{0.5f, 0.0f, 0.0f}, {0.5000003f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f},
                                {0.5000003f, 0.0f, 0.0f}};
  // The samples that differ lie about 3e-7 from the others, so two of them add roughly 2 · 9e-14 =
  // 1.8e-13, below the limit.
  EXPECT_EQ(kmeans(hair, 3, 0).size(), 1u);
}

TEST(Kmeans, ZeroIterationsKeepsTheSeededSamples) {
  const std::vector<Oklab> samples = scattered_samples(300);
  const std::vector<Oklab> centres = kmeans(samples, 6, 0);
  ASSERT_EQ(centres.size(), 6u);
  for (std::size_t i = 0; i < centres.size(); ++i) {
    EXPECT_TRUE(contains(samples, centres[i])) << i;
    // A sample already chosen is at distance zero and must not be drawn again, so no two seeds are
    // equal.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(centres[i], centres[j]);
  }
}

TEST(Kmeans, ConvergesOnSeparatedClusters) {
  std::vector<Oklab> samples;
  const Oklab dark{0.2f, 0.05f, -0.05f};
  const Oklab light{0.8f, -0.05f, 0.05f};
  for (int i = 0; i < 50; ++i) {
    // The offset runs through -0.002 to 0.002 and cancels out over every five samples. Fifty is a
    // multiple of five, so the cluster means are dark and light themselves.
    const float j = 0.001f * float(i % 5 - 2);
    samples.push_back({dark[0] + j, dark[1] - j, dark[2]});
    samples.push_back({light[0] - j, light[1], light[2] + j});
  }
  const std::vector<Oklab> centres = kmeans(samples, 2, 50);
  ASSERT_EQ(centres.size(), 2u);
  // The order of the centres depends on the seeding, so they are told apart by lightness.
  const bool dark_first = centres[0][0] < centres[1][0];
  expect_lab_near(centres[dark_first ? 0 : 1], dark);
  expect_lab_near(centres[dark_first ? 1 : 0], light);
}

TEST(Kmeans, EqualInputsGiveEqualCentres) {
  const std::vector<Oklab> samples = scattered_samples(2000);
  const std::vector<Oklab> first = kmeans(samples, 8, 30);
  const std::vector<Oklab> second = kmeans(samples, 8, 30);
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(first, second);
}

// --- swatches ---

TEST(Swatches, CountsNearestSamplesInCentreOrder) {
  const std::vector<Oklab> samples = scattered_samples(500);
  const std::vector<Oklab> centres = kmeans(samples, 5, 20);
  const std::vector<Swatch> list = swatches(samples, centres);
  ASSERT_EQ(list.size(), centres.size());
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].lab, centres[i]);
  // Each sample is counted for exactly one centre, so nothing is lost or counted twice.
  EXPECT_EQ(total_count(list), samples.size());
}

TEST(Swatches, TiesGoToTheFirstCentre) {
  const Oklab low{0.25f, 0.0f, 0.0f};
  const Oklab high{0.75f, 0.0f, 0.0f};
  // 0.5 is exactly 0.25 from both centres, and these values have exact float forms, so the tie is
  // real and not a matter of rounding.
  const std::vector<Oklab> samples{{0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.8f, 0.0f, 0.0f}};
  const std::vector<Swatch> list = swatches(samples, std::vector<Oklab>{low, high, low});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].count, 2u);
  EXPECT_EQ(list[1].count, 1u);
  EXPECT_EQ(list[2].count, 0u);  // duplicate of the first centre: nobody's nearest
}

TEST(Swatches, NoCentresGiveAnEmptyList) {
  const std::vector<Oklab> samples{grey(10), grey(90)};
  EXPECT_TRUE(swatches(samples, {}).empty());
  // Without samples the centre still gets its entry, with a count of zero, so the list stays
  // parallel to the centres.
  const std::vector<Swatch> none = swatches({}, std::vector<Oklab>{grey(50)});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].count, 0u);
}

// --- merge_similar ---

TEST(MergeSimilar, DropsEmptySwatchesAndKeepsOrder) {
  const Swatch a{grey(20), 3}, b{grey(120), 0}, c{grey(240), 2};
  // Threshold and share of zero switch both merging rules off, leaving only the removal of empty
  // swatches.
  EXPECT_EQ(merge_similar({a, b, c}, 0.0, 0.0), (std::vector<Swatch>{a, c}));
  EXPECT_EQ(merge_similar({a}, 50.0, 0.5), (std::vector<Swatch>{a}));
  EXPECT_TRUE(merge_similar({b, b}, 50.0, 0.5).empty());
  EXPECT_TRUE(merge_similar({}, 50.0, 0.5).empty());
}

TEST(MergeSimilar, SmallSwatchJoinsItsNeighbourWhateverTheDifference) {
  const Swatch red{oklab({230, 20, 20}), 1};
  const Swatch blue{oklab({20, 20, 230}), 99};
  // Red holds 1 of 100 samples, below the share of 0.05. The two are far more than 1.0 apart, so
  // only the share rule can join them.
  const std::vector<Swatch> out = merge_similar({red, blue}, 1.0, 0.05);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].count, 100u);
  expect_lab_near(out[0].lab, weighted(blue.lab, 99, red.lab, 1));
}

TEST(MergeSimilar, EqualCountsKeepTheFirstNamedInPlace) {
  // x and y are near each other and far from z; with equal counts the merged
  // pair stays where x was, ahead of z.
  const Swatch x{grey(100), 5}, z{oklab({20, 160, 40}), 100}, y{grey(104), 5};
  struct Case {
    const char* name;
    double threshold;
    double min_share;
  };
  // The first case relies on share alone: 5 of 110 is about 0.045, under 0.05, and after merging
  // 10 of 110 is about 0.09, so it stops there. The second relies on the difference between greys
  // 100 and 104 alone.
  const Case cases[] = {{"below the minimum share", 0.0, 0.05}, {"under the threshold", 5.0, 0.0}};
  for (const Case& c : cases) {
    const std::vector<Swatch> out = merge_similar({x, z, y}, c.threshold, c.min_share);
    ASSERT_EQ(out.size(), 2u) << c.name;
    EXPECT_EQ(out[0].count, 10u) << c.name;
    expect_lab_near(out[0].lab, weighted(x.lab, 5, y.lab, 5));
    EXPECT_EQ(out[1], z) << c.name;
  }
}

TEST(MergeSimilar, ClosestPairMergesFirst) {
  const Swatch a{grey(100), 10}, b{grey(104), 1}, c{grey(107), 100};
  const auto diff = [](const Swatch& p, const Swatch& q) {
    // Goes back through 8-bit colour before measuring, in the same units as the threshold passed
    // below.
    return ciede2000(cielab(oklab_to_rgb(p.lab)), cielab(oklab_to_rgb(q.lab)));
  };
  const double ab = diff(a, b), bc = diff(b, c), ac = diff(a, c);
  // Guards the setup: b must be nearer to c than to a, or the test would prove nothing about the
  // order of merging.
  ASSERT_LT(bc, ab);
  ASSERT_LT(ab, ac);
  // Both a-b and b-c are under the threshold; taking a-b first would be wrong.
  const std::vector<Swatch> out = merge_similar({a, b, c}, (ab + ac) / 2.0, 0.0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], a);
  EXPECT_EQ(out[1].count, 101u);
  expect_lab_near(out[1].lab, weighted(c.lab, 100, b.lab, 1));
}

// --- merge_to ---

TEST(MergeTo, TargetZeroLeavesOneSwatchWithEveryCount) {
  const std::vector<Swatch> list{{grey(10), 4}, {oklab({200, 30, 30}), 7}, {grey(240), 0}, {oklab({30, 30, 200}), 2}};
  // A target of 0 acts as 1, since the last swatch has no partner. The counts add up to 4 + 7 + 0
  // + 2 = 13.
  for (unsigned target : {0u, 1u}) {
    const std::vector<Swatch> out = merge_to(list, target);
    ASSERT_EQ(out.size(), 1u) << target;
    EXPECT_EQ(out[0].count, 13u) << target;
  }
}

TEST(MergeTo, LargerCountKeepsItsPlaceAndWeightsTheColour) {
  const Swatch light{grey(200), 1}, dark{grey(60), 3};
  const std::vector<Swatch> out = merge_to({light, dark}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].count, 4u);
  expect_lab_near(out[0].lab, weighted(dark.lab, 3, light.lab, 1));
}

TEST(MergeTo, MergesTheClosestPairAndBreaksTiesByOrder) {
  const Swatch a{oklab({200, 30, 30}), 5}, b{grey(100), 2}, c{grey(103), 6};
  // Greys 100 and 103 are the closest pair. c has the larger count, so the merged swatch takes its
  // place after a, with 2 + 6 = 8 samples.
  const std::vector<Swatch> out = merge_to({a, b, c}, 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], a);
  EXPECT_EQ(out[1].count, 8u);

  // Identical swatches: the first pair wins and its first member keeps its place.
  const Swatch s{grey(128), 1};
  EXPECT_EQ(merge_to({s, s, s}, 2), (std::vector<Swatch>{{s.lab, 2}, s}));

  // Not longer than the target: unchanged.
  EXPECT_EQ(merge_to({a, b, c}, 3), (std::vector<Swatch>{a, b, c}));
  EXPECT_EQ(merge_to({a, b, c}, 7), (std::vector<Swatch>{a, b, c}));
  EXPECT_TRUE(merge_to({}, 2).empty());
}

}  // namespace
}  // namespace autodigitize::color
