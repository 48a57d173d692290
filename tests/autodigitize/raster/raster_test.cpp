/*
 * Checks the pixel-grid operations: size-checked creation, connected components, distance
 * transforms, and opening and closing by a radius. Expected results are small drawn pictures,
 * distances worked out by hand, or a slower direct computation of the same thing. Components are
 * numbered by their first pixel in row-major order and list their pixels sorted, and splitting the
 * work into bands must not change that numbering. Distances run from pixel centre to pixel centre,
 * and 1,000,000 stands for having no pixel to measure to.
 */
#include "autodigitize/raster/raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

#include "support/masks.hpp"

namespace {

using namespace autodigitize::raster;
using testing_masks::draw;
using testing_masks::picture;

// The list must hold w × h values, since assigning it replaces the data but leaves the width and
// height as they were.
Labels labels_of(std::size_t w, std::size_t h, std::vector<std::uint16_t> v) {
  Labels g = Labels::sized(w, h);
  g.data.assign(v.begin(), v.end());
  return g;
}

TEST(Grid, MakeRefusesOverflowAndHugeSizes) {
  // A grid with a zero side is valid and simply has no pixels.
  EXPECT_TRUE(Mask::make(0, 5).has_value());
  EXPECT_EQ(pixel_count(4000, 4000), std::optional<std::size_t>(16'000'000));
  // 2^40 × 2^40 does not fit in 64 bits, so the product has to be checked before it is used as a
  // size.
  const auto overflow = Mask::make(std::size_t{1} << 40, std::size_t{1} << 40);
  ASSERT_FALSE(overflow.has_value());
  EXPECT_NE(overflow.error().find("too large"), std::string::npos);
  // 2^20 × 2^20 = 2^40 does fit in 64 bits but is still refused, so there is a limit on size
  // besides the overflow check.
  EXPECT_FALSE(Mask::make(std::size_t{1} << 20, std::size_t{1} << 20).has_value());
  EXPECT_FALSE(pixel_count(SIZE_MAX, 2).has_value());
}

TEST(Grid, OperationsRefuseAGridWhoseDataDoesNotMatchItsSize) {
  Mask m;
  m.w = 3;
  m.h = 3;
  // The grid claims nine pixels and holds four; the operation has to throw instead of reading past
  // the end.
  m.data.assign(4, 1);
  EXPECT_THROW(edt(m, true), std::invalid_argument);
}

TEST(Components, EmptyGridHasNone) {
  const Components c = components(Labels{}, true);
  EXPECT_TRUE(c.pixels.empty());
  EXPECT_TRUE(c.ids.data.empty());
}

TEST(Components, FourConnectedEqualLabelsInRowMajorOrderWithSortedPixels) {
  // 0 0 1
  // 1 0 1
  // 1 1 0   <- the two 0 pixels at the corner-touch are separate components
  const Labels g = labels_of(3, 3, {0, 0, 1, 1, 0, 1, 1, 1, 0});
  const Components c = components(g, false);
  ASSERT_EQ(c.pixels.size(), 4u);
  // Indices are y × 3 + x, so 4 is the centre, reached from 1 above it. Pixels 5 and 7 carry the
  // same label but meet only at a corner, which is why 2 and 3 open separate components.
  EXPECT_EQ(c.pixels[0], (std::vector<std::uint32_t>{0, 1, 4}));
  EXPECT_EQ(c.pixels[1], (std::vector<std::uint32_t>{2, 5}));
  EXPECT_EQ(c.pixels[2], (std::vector<std::uint32_t>{3, 6, 7}));
  EXPECT_EQ(c.pixels[3], (std::vector<std::uint32_t>{8}));
  EXPECT_EQ(c.ids.data, (PixelVector<std::uint32_t>{0, 0, 1, 2, 0, 1, 2, 2, 3}));
}

TEST(Components, NoneLabelOnlyFormsComponentsWhenAsked) {
  const Labels g = labels_of(3, 1, {NO_LABEL, 7, NO_LABEL});
  const Components without = components(g, false);
  ASSERT_EQ(without.pixels.size(), 1u);
  // Pixels left out carry NO_COMPONENT, and the numbering of the others starts at 0 without
  // counting them.
  EXPECT_EQ(without.ids.data, (PixelVector<std::uint32_t>{NO_COMPONENT, 0, NO_COMPONENT}));
  const Components with = components(g, true);
  // The two NO_LABEL pixels are kept apart by the 7, so they form two components, not one.
  EXPECT_EQ(with.pixels.size(), 3u);
  EXPECT_EQ(with.ids.data, (PixelVector<std::uint32_t>{0, 1, 2}));

  const Labels none = labels_of(2, 2, {NO_LABEL, NO_LABEL, NO_LABEL, NO_LABEL});
  EXPECT_TRUE(components(none, false).pixels.empty());
  EXPECT_EQ(components(none, true).pixels.size(), 1u);
}

// Components as a flood fill from every unseen pixel in row-major order finds them.
Components flood_components(const Labels& g, bool include_none) {
  Components c{Ids::like(g, NO_COMPONENT), {}};
  for (std::size_t seed = 0; seed < g.data.size(); ++seed) {
    if (c.ids.data[seed] != NO_COMPONENT || (!include_none && g.data[seed] == NO_LABEL)) continue;
    const auto id = static_cast<std::uint32_t>(c.pixels.size());
    std::vector<std::size_t> todo{seed};
    // The ids also serve as the visited mark. A pixel gets its id when it is pushed, not when it
    // is popped, so it cannot enter the stack twice.
    c.ids.data[seed] = id;
    std::vector<std::uint32_t> pixels;
    while (!todo.empty()) {
      const std::size_t p = todo.back();
      todo.pop_back();
      pixels.push_back(static_cast<std::uint32_t>(p));
      const std::size_t x = p % g.w, y = p / g.w;
      // The index q is computed even for a neighbour off the grid, where it wraps round or falls
      // in another row. Testing `inside` first keeps such an index from being read.
      const auto visit = [&](bool inside, std::size_t q) {
        if (inside && c.ids.data[q] == NO_COMPONENT && g.data[q] == g.data[p]) {
          c.ids.data[q] = id;
          todo.push_back(q);
        }
      };
      visit(x > 0, p - 1);
      visit(x + 1 < g.w, p + 1);
      visit(y > 0, p - g.w);
      visit(y + 1 < g.h, p + g.w);
    }
    // The stack yields pixels in no useful order; sorting makes the list comparable with that of
    // `components`.
    std::sort(pixels.begin(), pixels.end());
    c.pixels.push_back(std::move(pixels));
  }
  return c;
}

// Random labels, `none_share` of them NO_LABEL: few labels make large shapes
// winding across many bands of rows, many make specks.
Labels random_labels(std::size_t w, std::size_t h, std::uint16_t labels, double none_share, unsigned seed) {
  // A fixed seed gives the same picture on each run, so a failing case can be repeated.
  std::mt19937 rng(seed);
  // Both bounds are inclusive, hence labels - 1. The number of labels must be at least 1, or the
  // bound would wrap to 65535.
  std::uniform_int_distribution<std::uint16_t> label(0, static_cast<std::uint16_t>(labels - 1));
  std::bernoulli_distribution none(none_share);
  Labels g = Labels::sized(w, h);
  for (auto& v : g.data) v = none(rng) ? NO_LABEL : label(rng);
  return g;
}

TEST(Components, BandsGiveTheComponentsOfAFloodFillWhateverOrderTheyRunIn) {
  const ForEach backwards = [](std::size_t n, const std::function<void(std::size_t)>& item) {
    // The index is tested before it is decremented, so the unsigned counter runs from n - 1 down
    // to 0 and stops there.
    for (std::size_t i = n; i-- > 0;) item(i);
  };
  const ForEach on_threads = [](std::size_t n, const std::function<void(std::size_t)>& item) {
    // The threads are joined when the vector is destroyed, so all items are done before this
    // returns and the reference to `item` stays valid. The index is captured by value because the
    // loop goes on changing it.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < n; ++i) threads.emplace_back([&item, i] { item(i); });
  };
  struct Case {
    std::size_t w, h;
    std::uint16_t labels;
    double none_share;
  };
  const Case cases[] = {
      {1, 300, 2, 0.0},     // one column through several bands
      {300, 1, 2, 0.2},     // one row
      {97, 203, 2, 0.0},    // two labels: shapes winding across bands
      {120, 260, 2, 0.45},  // near the percolation threshold: long thin paths
      {64, 129, 5, 0.1},    // a band and a row past the last band
      {150, 150, 40, 0.3},  // specks
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const Labels g = random_labels(c.w, c.h, c.labels, c.none_share, seed++);
    for (const bool include_none : {false, true}) {
      const Components want = flood_components(g, include_none);
      // The empty ForEach leaves the running of the bands to `components` itself; the other two
      // force reverse and concurrent order.
      for (const ForEach& each : {ForEach{}, backwards, on_threads}) {
        const Components got = components(g, include_none, each);
        EXPECT_EQ(got.ids, want.ids) << c.w << " x " << c.h << " none " << include_none;
        EXPECT_EQ(got.pixels, want.pixels) << c.w << " x " << c.h << " none " << include_none;
      }
    }
  }
}

TEST(Components, ARingJoinedOnlyInItsLastRowIsOneComponent) {
  // Two columns of label 1 that meet only at the bottom, many bands below
  // their tops, with a column of label 2 between them.
  const std::size_t w = 5, h = 200;
  Labels g = Labels::sized(w, h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    g.set(1, y, 1);
    g.set(2, y, y + 1 < h ? 2 : 1);
    g.set(3, y, 1);
  }
  const Components c = components(g, false);
  ASSERT_EQ(c.pixels.size(), 4u);  // left 0s, the ring, the 2s, right 0s
  // Two columns of 200 pixels and the one joining pixel make 401.
  EXPECT_EQ(c.pixels[1].size(), 2 * h + 1);
  // The right column looks like a new shape until the last row. Its top must still carry the
  // ring's id 1, and the 0s to its right must get 3, with no number lost to the late join.
  EXPECT_EQ(c.ids.at(3, 0), 1u);
  EXPECT_EQ(c.ids.at(4, 0), 3u);
  EXPECT_EQ(c.ids.at(2, 0), 2u);
}

TEST(Components, LargeComponentFillsWithoutRecursion) {
  // One component of a million pixels would need a call depth that could exhaust the stack if the
  // fill were recursive.
  const Labels g = Labels::sized(1000, 1000, 3);
  const Components c = components(g, false);
  ASSERT_EQ(c.pixels.size(), 1u);
  EXPECT_EQ(c.pixels[0].size(), 1'000'000u);
  EXPECT_TRUE(std::is_sorted(c.pixels[0].begin(), c.pixels[0].end()));
}

TEST(Edt, AllSetMaskDistancesToTheBorderOrTheSentinel) {
  const Mask m = Mask::sized(7, 5, true);
  const Distances with = edt(m, true);
  const Distances without = edt(m, false);
  for (std::size_t y = 0; y < m.h; ++y) {
    for (std::size_t x = 0; x < m.w; ++x) {
      // With the border counted as unset, a corner pixel is 1 away from it and the centre (3, 2)
      // is min(4, 4, 3, 3) = 3. Without it the full mask has nothing to measure to.
      const auto want = std::min({x + 1, m.w - x, y + 1, m.h - y});
      EXPECT_FLOAT_EQ(with.at(x, y), float(want)) << x << "," << y;
      EXPECT_FLOAT_EQ(without.at(x, y), 1'000'000.0f) << x << "," << y;
    }
  }
}

TEST(Edt, SinglePixelIsOneEitherWay) {
  const Mask m = draw({"...", ".#.", "..."});
  EXPECT_FLOAT_EQ(edt(m, true).at(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(edt(m, false).at(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(edt(m, false).at(0, 0), 0.0f);
}

TEST(Edt, MatchesBruteForceOnAnIrregularMask) {
  const Mask m = draw({
      "..........",
      ".####.....",
      ".########.",
      "..#######.",
      "..###..##.",
      "....#####.",
      "..........",
  });
  const Distances d = edt(m, false);
  const Distances to = distance_to(m);
  for (std::size_t y = 0; y < m.h; ++y) {
    for (std::size_t x = 0; x < m.w; ++x) {
      double best_unset = 1e9;
      double best_set = 1e9;
      // Tries each pixel as the nearest set and the nearest unset one. The mask has both kinds, so
      // neither start value survives.
      for (std::size_t v = 0; v < m.h; ++v)
        for (std::size_t u = 0; u < m.w; ++u) {
          const double dd = std::hypot(double(u) - double(x), double(v) - double(y));
          (m.at(u, v) ? best_set : best_unset) = std::min(m.at(u, v) ? best_set : best_unset, dd);
        }
      EXPECT_FLOAT_EQ(d.at(x, y), m.at(x, y) ? float(best_unset) : 0.0f) << x << "," << y;
      EXPECT_FLOAT_EQ(to.at(x, y), m.at(x, y) ? 0.0f : float(best_set)) << x << "," << y;
    }
  }
}

TEST(Edt, EmptyGridsGiveEmptyResults) {
  EXPECT_TRUE(edt(Mask{}, true).data.empty());
  EXPECT_TRUE(opening(Mask{}, 2.0f).data.empty());
  // No pixel is set, so the distance to the nearest set one is the sentinel everywhere.
  const Distances none = distance_to(Mask::sized(3, 2));
  for (float v : none.data) EXPECT_FLOAT_EQ(v, 1'000'000.0f);
}

TEST(Opening, RadiusZeroKeepsTheMaskAndThinLinesVanish) {
  const Mask m = draw({
      ".........",
      ".#######.",
      ".........",
      "..####...",
      "..####...",
      "..####...",
      "..####...",
  });
  EXPECT_EQ(opening(m, 0.0f), m);
  // The line is one pixel thick and goes completely. The block comes back whole, corners included,
  // although it touches the last row of the grid.
  const Mask opened = opening(m, 1.0f);
  EXPECT_EQ(picture(opened), (std::vector<std::string>{
                                 ".........",
                                 ".........",
                                 ".........",
                                 "..####...",
                                 "..####...",
                                 "..####...",
                                 "..####...",
                             }));
  // The block is four columns wide, so none of its pixels is more than 2 from an unset one, and
  // nothing is left to grow back from at 2.5.
  EXPECT_EQ(testing_masks::count_set(opening(m, 2.5f)), 0u);
}

TEST(Closing, FillsNarrowGapsAndKeepsTheShape) {
  const Mask m = draw({
      "..........",
      ".###.####.",
      ".###.####.",
      ".###.####.",
      "..........",
  });
  EXPECT_EQ(closing(m, 0.0f), m);
  const Mask closed = closing(m, 1.0f);
  for (std::size_t i = 0; i < m.data.size(); ++i) {
    // Closing may add pixels but must not lose any that were set.
    if (m.data[i]) {
      EXPECT_TRUE(closed.data[i]) << i;
    }
  }
  EXPECT_TRUE(closed.at(4, 2));
  EXPECT_FALSE(closed.at(0, 0));
  EXPECT_EQ(testing_masks::count_set(closing(Mask::sized(4, 4), 3.0f)), 0u);
}

}  // namespace
