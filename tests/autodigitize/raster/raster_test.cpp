#include "autodigitize/raster/raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/masks.hpp"

namespace {

using namespace autodigitize::raster;
using testing_masks::draw;
using testing_masks::picture;

Labels labels_of(std::size_t w, std::size_t h, std::vector<std::uint16_t> v) {
  Labels g = Labels::sized(w, h);
  g.data.assign(v.begin(), v.end());
  return g;
}

TEST(Grid, MakeRefusesOverflowAndHugeSizes) {
  EXPECT_TRUE(Mask::make(0, 5).has_value());
  EXPECT_EQ(pixel_count(4000, 4000), std::optional<std::size_t>(16'000'000));
  const auto overflow = Mask::make(std::size_t{1} << 40, std::size_t{1} << 40);
  ASSERT_FALSE(overflow.has_value());
  EXPECT_NE(overflow.error().find("too large"), std::string::npos);
  EXPECT_FALSE(Mask::make(std::size_t{1} << 20, std::size_t{1} << 20).has_value());
  EXPECT_FALSE(pixel_count(SIZE_MAX, 2).has_value());
}

TEST(Grid, OperationsRefuseAGridWhoseDataDoesNotMatchItsSize) {
  Mask m;
  m.w = 3;
  m.h = 3;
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
  EXPECT_EQ(without.ids.data, (PixelVector<std::uint32_t>{NO_COMPONENT, 0, NO_COMPONENT}));
  const Components with = components(g, true);
  EXPECT_EQ(with.pixels.size(), 3u);
  EXPECT_EQ(with.ids.data, (PixelVector<std::uint32_t>{0, 1, 2}));

  const Labels none = labels_of(2, 2, {NO_LABEL, NO_LABEL, NO_LABEL, NO_LABEL});
  EXPECT_TRUE(components(none, false).pixels.empty());
  EXPECT_EQ(components(none, true).pixels.size(), 1u);
}

TEST(Components, LargeComponentFillsWithoutRecursion) {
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
    if (m.data[i]) {
      EXPECT_TRUE(closed.data[i]) << i;
    }
  }
  EXPECT_TRUE(closed.at(4, 2));
  EXPECT_FALSE(closed.at(0, 0));
  EXPECT_EQ(testing_masks::count_set(closing(Mask::sized(4, 4), 3.0f)), 0u);
}

}  // namespace
