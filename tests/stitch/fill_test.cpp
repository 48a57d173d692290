#include "stitch/fill.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <set>

#include "geom/geom.hpp"

namespace {

using geom::Pt;
using stitch::fill::Rows;
using stitch::fill::Section;
using stitch::fill::Span;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

geom::Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

void expect_pts(const std::vector<Pt>& got, const std::vector<Pt>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
  }
}

design::params::Params params_with_len(double len) {
  design::params::Params p;
  p.stitch_len = len;
  return p;
}

// ---- row positions ----------------------------------------------------------

struct PositionCase {
  const char* name;
  Rows rows;
  bool centred;
  double lo, hi;
  std::vector<double> want;
};

class RowPositions : public testing::TestWithParam<PositionCase> {};

TEST_P(RowPositions, MatchTheLattice) {
  const auto& c = GetParam();
  expect_near(c.rows.positions(c.centred, c.lo, c.hi), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Fill, RowPositions,
    testing::Values(PositionCase{"EvenFromZero", Rows{Rows::Even{1.0}}, false, 0, 3, {0.5, 1.5, 2.5}},
                    PositionCase{"EvenCentredOdd", Rows{Rows::Even{1.0}}, true, 0, 3, {0.5, 1.5, 2.5}},
                    PositionCase{"EvenCentredEven", Rows{Rows::Even{1.0}}, true, 0, 4, {0, 1, 2, 3, 4}},
                    // The lattice is fixed in the frame, not at the extent's start.
                    PositionCase{"EvenSharedLattice", Rows{Rows::Even{1.0}}, false, 0.7, 3.2, {1.5, 2.5}},
                    PositionCase{"Offset", Rows{Rows::Offset{1.0, 0.25}}, false, 0, 3, {0.75, 1.75, 2.75}},
                    PositionCase{"OffsetCentred", Rows{Rows::Offset{1.0, 0.25}}, true, 0, 4, {0.25, 1.25, 2.25, 3.25}},
                    // 0.25, then +0.5 + 1.5·0.25/2.5 = 0.9, then +0.5 + 1.5·0.9/2.5 = 1.94.
                    PositionCase{"Graded", Rows{Rows::Graded{0.5, 2.0}}, false, 0, 2.5, {0.25, 0.9, 1.94}},
                    PositionCase{"NaNSpacingIsSmallest", Rows{Rows::Even{kNaN}}, false, 0, 0.2, {0.025, 0.075, 0.125, 0.175}},
                    PositionCase{"TinySpacingIsSmallest", Rows{Rows::Even{1e-9}}, false, 0, 0.1, {0.025, 0.075}},
                    PositionCase{"ShorterThanFirstRow", Rows{Rows::Even{1.0}}, false, 0, 0.4, {}},
                    PositionCase{"NonFiniteExtent", Rows{Rows::Even{1.0}}, false, 0, kInf, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(FillRows, GradedRowsAreCapped) {
  const auto ys = Rows{Rows::Graded{0.0, 0.0}}.positions(false, 0, 1e9);
  EXPECT_EQ(ys.size(), stitch::fill::kMaxRows);
  const auto even = Rows{Rows::Even{0.0}}.positions(false, -1e9, 1e9);
  EXPECT_EQ(even.size(), stitch::fill::kMaxRows);
}

TEST(FillRows, BlendThreadsSplitTheFineLattice) {
  for (bool centred : {false, true}) {
    const Rows::Blend b{0.4, 0.4, 2.0, false};
    const auto fine = Rows{Rows::Even{0.4}}.positions(centred, 0, 30);
    const auto first = Rows{b}.positions(centred, 0, 30);
    auto b2 = b;
    b2.second = true;
    const auto second = Rows{b2}.positions(centred, 0, 30);
    std::set<double> all(first.begin(), first.end());
    for (double y : second) EXPECT_TRUE(all.insert(y).second) << "row " << y << " taken twice";
    EXPECT_EQ(std::vector<double>(all.begin(), all.end()), fine);
    // The first thread is dense at the low end and sparse at the high end.
    const auto low = std::ranges::count_if(first, [](double y) { return y < 10; });
    const auto high = std::ranges::count_if(first, [](double y) { return y > 20; });
    EXPECT_GT(low, 2 * high);
  }
}

TEST(FillRows, HalvedAndEffectiveSpacing) {
  const auto h = std::get<Rows::Blend>(Rows{Rows::Blend{0.4, 0.4, 2.0, true}}.halved().kind);
  EXPECT_EQ(h.fine, 0.2);
  EXPECT_EQ(h.to, 1.0);
  EXPECT_TRUE(h.second);
  EXPECT_EQ((Rows{Rows::Graded{0.4, 1.5}}.effective_spacing()), 1.5);
  // 2 · 0.4 · ceil(2.0 / 0.4)
  EXPECT_NEAR((Rows{Rows::Blend{0.4, 0.4, 2.0, false}}.effective_spacing()), 4.0, 1e-12);
}

// ---- scanning ---------------------------------------------------------------

std::vector<Section> scan_flat(const geom::RingSet& rings, double spacing, bool satin, bool one_to_one,
                               double pull = 0.0, double turn = kInf) {
  return stitch::fill::scan(rings, Rows{Rows::Even{spacing}}, satin, one_to_one, 0.0, pull, turn);
}

TEST(FillScan, NothingToScan) {
  EXPECT_TRUE(scan_flat({}, 1.0, false, false).empty());
  EXPECT_TRUE(scan_flat({{}}, 1.0, false, false).empty());
  EXPECT_TRUE(scan_flat({rect(0, 0, 5, 0.4)}, 1.0, false, false).empty());
}

TEST(FillScan, RectangleIsOneSection) {
  const auto secs = scan_flat({rect(0, 0, 10, 3)}, 1.0, false, false);
  ASSERT_EQ(secs.size(), 1u);
  ASSERT_EQ(secs[0].size(), 3u);
  EXPECT_EQ(secs[0][1], (Span{1, 1.5, 0, 10}));
}

struct NarrowCase {
  const char* name;
  double width;
  bool satin;
  double pull;
  double want_x0, want_x1;  // NaN: dropped
};

class NarrowSpans : public testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowSpans, DroppedOrWidened) {
  const auto& c = GetParam();
  const auto secs = scan_flat({rect(5, 0, 5 + c.width, 1)}, 1.0, c.satin, false, c.pull);
  if (std::isnan(c.want_x0)) {
    EXPECT_TRUE(secs.empty());
    return;
  }
  ASSERT_EQ(secs.size(), 1u);
  EXPECT_NEAR(secs[0][0].x0, c.want_x0, 1e-9);
  EXPECT_NEAR(secs[0][0].x1, c.want_x1, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Fill, NarrowSpans,
    testing::Values(NarrowCase{"TatamiDropsNarrow", 0.1, false, 0.0, kNaN, kNaN},
                    NarrowCase{"SatinWidensNarrow", 0.1, true, 0.0, 4.875, 5.225},
                    NarrowCase{"SatinDropsSliver", 0.02, true, 0.0, kNaN, kNaN},
                    // Pull grows each end by a fifth of the width at most.
                    NarrowCase{"PullLimitedToAFifth", 1.0, false, 0.5, 4.8, 6.2},
                    NarrowCase{"SmallPullInFull", 1.0, false, 0.1, 4.9, 6.1},
                    NarrowCase{"NegativePullShrinks", 1.0, false, -0.3, 5.3, 5.7},
                    NarrowCase{"NegativePullDrops", 0.5, false, -0.2, kNaN, kNaN},
                    NarrowCase{"NaNPullIsZero", 1.0, false, kNaN, 5.0, 6.0}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A 10 × 6 ring with a 4 × 2 hole in the middle of its right half: rows
// 2.5 and 3.5 split in two.
geom::RingSet ring_with_hole() { return {rect(0, 0, 10, 6), rect(4, 2, 8, 4)}; }

TEST(FillScan, FirstMatchContinuesTheLeftPart) {
  const auto secs = scan_flat(ring_with_hole(), 1.0, false, false);
  // Both parts line up (unlimited turn): the left one continues the section,
  // the right one starts a new section, and the merged rows continue the left.
  ASSERT_EQ(secs.size(), 2u);
  ASSERT_EQ(secs[0].size(), 2u);  // right part, closed first
  EXPECT_EQ(secs[0][0], (Span{2, 2.5, 8, 10}));
  ASSERT_EQ(secs[1].size(), 6u);
  EXPECT_EQ(secs[1][2], (Span{2, 2.5, 0, 4}));
  EXPECT_EQ(secs[1][4], (Span{4, 4.5, 0, 10}));
}

TEST(FillScan, TurnToleranceStartsSectionsAtNotches) {
  // Row 2 is sewn left to right after two rows, so it turns at the left end:
  // a left end that jumps by 4 mm breaks the section when the tolerance is 1.
  const geom::RingSet notch = {{{0, 0}, {10, 0}, {10, 5}, {4, 5}, {4, 2}, {0, 2}}};
  EXPECT_EQ(scan_flat(notch, 1.0, false, false, 0.0, 1.0).size(), 2u);
  EXPECT_EQ(scan_flat(notch, 1.0, false, false, 0.0, 5.0).size(), 1u);
}

TEST(FillScan, OneToOneSplitsAndMergesStartNewSections) {
  const auto secs = scan_flat(ring_with_hole(), 1.0, false, true);
  // Rows 0.5–1.5 above, the two parts beside the hole, rows 4.5–5.5 below.
  ASSERT_EQ(secs.size(), 4u);
  std::multiset<std::pair<std::uint64_t, std::size_t>> firsts;
  for (const auto& s : secs) firsts.insert({s.front().row, s.size()});
  EXPECT_EQ(firsts, (std::multiset<std::pair<std::uint64_t, std::size_t>>{{0, 2}, {2, 2}, {2, 2}, {4, 2}}));
}

TEST(FillScan, OneToOneMergesOverlappingSpans) {
  // Two overlapping squares: the even-odd rule cuts the overlap out, and the
  // pull closes the gap again, so each row is one span.
  const geom::RingSet rings = {rect(0, 0, 5, 3), rect(4.6, 0, 10, 3)};
  const auto merged = scan_flat(rings, 1.0, false, true, 0.3);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_NEAR(merged[0][0].x1, 10.3, 1e-9);
  EXPECT_EQ(scan_flat(rings, 1.0, false, false, 0.3).size(), 2u);
}

TEST(FillScan, TurnedRows) {
  // At 90° the rows run down the design's y axis: a 3 wide, 10 tall rectangle
  // gives three rows of 10 mm.
  const auto secs =
      stitch::fill::scan({rect(0, 0, 3, 10)}, Rows{Rows::Even{1.0}}, false, false, std::numbers::pi / 2, 0, kInf);
  ASSERT_EQ(secs.size(), 1u);
  ASSERT_EQ(secs[0].size(), 3u);
  EXPECT_NEAR(secs[0][0].x1 - secs[0][0].x0, 10.0, 1e-9);
}

// ---- row fills --------------------------------------------------------------

TEST(Fill, TatamiRowsOnAStaggeredLattice) {
  const auto alts = stitch::fill::fill({rect(0, 0, 10, 3)}, params_with_len(3.0), Rows{Rows::Even{1.0}}, false,
                                       false, 0.0, 0.0);
  ASSERT_EQ(alts.size(), 1u);
  ASSERT_EQ(alts[0].size(), 1u);
  EXPECT_TRUE(alts[0][0].reversible);
  expect_pts(alts[0][0].points, {{0, 0.5},  {3, 0.5},  {6, 0.5}, {9, 0.5}, {10, 0.5},   // row 0, phase 0
                                 {10, 1.5}, {7, 1.5},  {4, 1.5}, {1, 1.5}, {0, 1.5},    // row 1, phase 1, back
                                 {0, 2.5},  {2, 2.5},  {5, 2.5}, {8, 2.5}, {10, 2.5}});  // row 2, phase 2
}

TEST(Fill, TatamiKeepsRowEndsClear) {
  const auto rows = stitch::fill::tatami({rect(0, 0, 9.8, 1)}, params_with_len(3.0), Rows{Rows::Even{1.0}}, 0, 0);
  ASSERT_EQ(rows.size(), 1u);
  expect_pts(rows[0], {{0, 0.5}, {3, 0.5}, {6, 0.5}, {9.8, 0.5}});
}

TEST(Fill, TatamiStepIsAtLeastHalfAMillimetre) {
  for (double len : {0.2, kNaN}) {
    const auto rows = stitch::fill::tatami({rect(0, 0, 10, 1)}, params_with_len(len), Rows{Rows::Even{1.0}}, 0, 0);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 21u) << len;
    for (std::size_t i = 1; i < rows[0].size(); ++i) EXPECT_NEAR(rows[0][i].x - rows[0][i - 1].x, 0.5, 1e-9);
  }
}

TEST(Fill, SatinZigzagsAcrossWithSplitLongStitches) {
  design::params::Params p;
  p.max_len = 4.0;
  // Satin rows at half of 2.0, centred on the 2 mm extent: rows 0, 1 and 2,
  // of which the last touches only the top edge and has no span.
  const auto narrow = stitch::fill::satin({rect(0, 0, 3, 2)}, p, Rows{Rows::Even{2.0}}, 0, 0);
  ASSERT_EQ(narrow.size(), 1u);
  expect_pts(narrow[0], {{0, 0}, {3, 1}});
  // 9 mm wide: the stitch across is split into three.
  const auto wide = stitch::fill::satin({rect(0, 0, 9, 2)}, p, Rows{Rows::Even{2.0}}, 0, 0);
  ASSERT_EQ(wide.size(), 1u);
  ASSERT_EQ(wide[0].size(), 4u);
  for (std::size_t i = 1; i < wide[0].size(); ++i) EXPECT_LE(wide[0][i].dist(wide[0][i - 1]), 4.0 + 1e-9);
  // One row only: sewn across and split, with the row end kept.
  const auto single = stitch::fill::satin({rect(0, 0, 9, 1)}, p, Rows{Rows::Even{2.0}}, 0, 0);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].size(), 4u);
  EXPECT_EQ(single[0].back(), (Pt{9, 0.5}));
}

TEST(Fill, RoutedRectangleIsOneAlternative) {
  const auto alts = stitch::fill::fill({rect(0, 0, 10, 6)}, params_with_len(3.0), Rows{Rows::Even{1.0}}, false,
                                       true, 0.0, 0.0);
  ASSERT_EQ(alts.size(), 1u);
  ASSERT_EQ(alts[0].size(), 1u);
  EXPECT_TRUE(alts[0][0].reversible);
  EXPECT_EQ(alts[0][0].points.front(), (Pt{0, 0.5}));
  // The outline covers the rows with about half a row of margin.
  const auto box = geom::BBox::of(alts[0][0].outline);
  EXPECT_NEAR(box.min_y, 0.5 - 0.51, 1e-9);
  EXPECT_NEAR(box.max_y, 5.5 + 0.51, 1e-9);
}

TEST(Fill, EmptyAreaIsOneEmptyAlternative) {
  const auto alts = stitch::fill::fill({}, params_with_len(3.0), Rows{Rows::Even{1.0}}, false, true, 0.0, 0.0);
  ASSERT_EQ(alts.size(), 1u);
  EXPECT_TRUE(alts[0].empty());
}

TEST(Fill, RoutedRingWithHoleSewsEverySectionOnce) {
  for (double angle : {0.0, 30.0, 90.0}) {
    const auto alts = stitch::fill::fill(ring_with_hole(), params_with_len(3.0), Rows{Rows::Even{0.5}}, false,
                                         true, angle, 0.0);
    ASSERT_GE(alts.size(), 1u);
    ASSERT_LE(alts.size(), 2u);
    const std::size_t sections = alts[0].size();
    EXPECT_GE(sections, 2u) << angle;
    for (const auto& alt : alts) {
      ASSERT_EQ(alt.size(), sections);
      std::set<std::vector<double>> outlines;
      for (const auto& s : alt) {
        EXPECT_FALSE(s.reversible);
        EXPECT_GE(s.points.size(), 2u);
        std::vector<double> key;
        for (const Pt& p : s.outline) key.push_back(p.x + 1000 * p.y);
        outlines.insert(key);
        for (const Pt& p : s.points) {
          EXPECT_FALSE(p.x > 4.2 && p.x < 7.8 && p.y > 2.2 && p.y < 3.8) << "stitch in the hole";
        }
      }
      EXPECT_EQ(outlines.size(), sections) << "a section sewn twice";
    }
  }
}

TEST(Fill, RoutedGreedyOrderKeepsTheThreadInside) {
  // Sections: above the hole, left and right of it, below it. From the end of
  // the top section (left, row 1) the left part is one row away; after it the
  // right part is the nearest whose exit still touches the bottom section, and
  // the bottom one is entered at its right end.
  const auto alts = stitch::fill::fill(ring_with_hole(), params_with_len(3.0), Rows{Rows::Even{1.0}}, false, true,
                                       0.0, 0.0);
  const auto& greedy = alts.front();
  ASSERT_EQ(greedy.size(), 4u);
  const std::vector<Pt> starts = {{0, 0.5}, {0, 2.5}, {8, 2.5}, {10, 4.5}};
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(greedy[i].points.front(), starts[i]) << i;
}

TEST(Fill, NearestNeighbourTiesGoToListOrder) {
  using stitch::fill::Item;
  const Item a{{{-1, 0}, {0, 0}}, {}};
  const Item b{{{0, 5}, {0, -5}}, {}};
  const Item c{{{5, 0}, {9, 0}}, {}};
  const Item d{{{3, 4}, {9, 9}}, {}};
  const auto out = stitch::fill::order_with({a, b, c, d});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].points.front(), (Pt{-1, 0}));
  // Taking A moves D into its place: [D, B, C]. From (0, 0) all three are 5
  // away; D comes first in the list and wins.
  EXPECT_EQ(out[1].points.front(), (Pt{3, 4}));
  // [C, B] from (9, 9): C's last point is nearest (9), so C is sewn reversed.
  EXPECT_EQ(out[2].points.front(), (Pt{9, 0}));
  // From (5, 0) both ends of B are equally near: forwards.
  EXPECT_EQ(out[3].points.front(), (Pt{0, 5}));
}

TEST(Fill, NearestNeighbourDropsEmptyItems) {
  using stitch::fill::Item;
  const auto out = stitch::fill::order_with({{{}, {}}, {{{1, 1}}, {}}, {{}, {}}});
  ASSERT_EQ(out.size(), 1u);
}

TEST(Fill, OrderSectionsSearchMayFindACheaperOrder) {
  // Three stacked sections of one column: the greedy order may differ from the
  // searched one; both sew every section once and the budget bounds the search.
  const auto secs = scan_flat(ring_with_hole(), 1.0, false, true);
  std::vector<std::array<std::vector<Pt>, 2>> variants;
  for (const auto& s : secs) {
    variants.push_back({std::vector<Pt>{{s.front().x0, s.front().y}, {s.back().x1, s.back().y}},
                        std::vector<Pt>{{s.front().x1, s.front().y}, {s.back().x0, s.back().y}}});
  }
  for (std::size_t budget : {std::size_t{0}, std::size_t{1}, stitch::fill::kSearchBudget}) {
    const auto orders = stitch::fill::order_sections(secs, variants, budget);
    ASSERT_GE(orders.size(), 1u);
    ASSERT_LE(orders.size(), 2u);
    for (const auto& o : orders) {
      std::set<std::size_t> seen;
      for (const auto& w : o) {
        EXPECT_LT(w.way, 4);
        seen.insert(w.section);
      }
      EXPECT_EQ(seen.size(), secs.size());
    }
  }
}

// The greedy routed order worked out the slow way: before each choice the parts
// left by every candidate are found by labelling the unsewn sections again.
// The router's own rules: a section joins the next when its last row is just
// below the other's first and the two overlap; an exit touches the spans on
// its row and the rows beside it that reach within 0.3 mm of it; a move that
// cannot stay inside, or each part cut off, costs 40 mm.
class SlowGreedy {
 public:
  using Variants = std::vector<std::array<std::vector<Pt>, 2>>;
  SlowGreedy(const std::vector<Section>& secs, const Variants& vars) : secs_(secs), vars_(vars), adj_(secs.size()) {
    for (std::size_t i = 0; i < secs.size(); ++i) {
      for (std::size_t j = 0; j < secs.size(); ++j) {
        const Span &a = secs[i].back(), &b = secs[j].front();
        if (a.row + 1 == b.row && a.x0 < b.x1 && b.x0 < a.x1) {
          adj_[i].push_back(j);
          adj_[j].push_back(i);
        }
      }
    }
  }

  std::vector<stitch::fill::Way> order() const {
    std::vector<char> sewn(secs_.size(), 0);
    std::optional<stitch::fill::Way> last;
    std::vector<stitch::fill::Way> out;
    while (out.size() < secs_.size()) {
      struct Pick {
        double cost;
        stitch::fill::Way way;
      };
      std::optional<Pick> best;
      const auto all = parts(sewn, kNone);
      std::set<int> reached;
      if (last) {
        for (std::size_t t : touching(*last)) {
          if (!sewn[t]) reached.insert(all[t]);
        }
      }
      for (std::size_t s = 0; s < secs_.size(); ++s) {
        if (sewn[s]) continue;
        auto left = parts(sewn, s);
        const int rest = static_cast<int>(std::set<int>(left.begin(), left.end()).size()) - 1;  // less "none"
        for (std::uint8_t w = 0; w < 4; ++w) {
          const stitch::fill::Way way{s, w};
          double c = 0.0;
          if (last) {
            const Pt d = exit(*last) - entry(way);
            c = reached.contains(all[s]) ? std::sqrt(d.x * d.x + d.y * d.y) : 40.0;
          }
          std::set<int> touched;
          for (std::size_t t : touching(way)) {
            if (!sewn[t]) touched.insert(left[t]);
          }
          const double cost = c + 40.0 * (rest - static_cast<int>(touched.size()));
          if (!best || cost < best->cost) best = Pick{cost, way};
        }
      }
      out.push_back(best->way);
      sewn[best->way.section] = 1;
      last = best->way;
    }
    return out;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  Pt entry(stitch::fill::Way w) const {
    const auto& v = vars_[w.section][w.way / 2];
    return w.way % 2 == 0 ? v.front() : v.back();
  }
  Pt exit(stitch::fill::Way w) const {
    const auto& v = vars_[w.section][w.way / 2];
    return w.way % 2 == 0 ? v.back() : v.front();
  }

  std::vector<std::size_t> touching(stitch::fill::Way w) const {
    const Section& sec = secs_[w.section];
    const std::uint64_t r = w.way % 2 == 0 ? sec.back().row : sec.front().row;
    const double x = exit(w).x;
    std::vector<std::size_t> out;
    for (std::size_t t = 0; t < secs_.size(); ++t) {
      if (t == w.section) continue;
      for (const Span& sp : secs_[t]) {
        if (sp.row + 1 >= r && sp.row <= r + 1 && sp.x0 - 0.3 <= x && x <= sp.x1 + 0.3) {
          out.push_back(t);
          break;
        }
      }
    }
    return out;
  }

  // A part number per section; -1 for the sewn ones and `skip`.
  std::vector<int> parts(const std::vector<char>& sewn, std::size_t skip) const {
    std::vector<int> label(secs_.size(), -1);
    int count = 0;
    for (std::size_t i = 0; i < secs_.size(); ++i) {
      if (sewn[i] || i == skip || label[i] != -1) continue;
      std::vector<std::size_t> stack{i};
      label[i] = count;
      while (!stack.empty()) {
        const std::size_t u = stack.back();
        stack.pop_back();
        for (std::size_t v : adj_[u]) {
          if (sewn[v] || v == skip || label[v] != -1) continue;
          label[v] = count;
          stack.push_back(v);
        }
      }
      ++count;
    }
    return label;
  }

  const std::vector<Section>& secs_;
  const Variants& vars_;
  std::vector<std::vector<std::size_t>> adj_;
};

TEST(Fill, RoutedGreedyOrderCountsThePartsEachChoiceLeaves) {
  // Sections stacked at random in a narrow band join and branch into graphs
  // where sewing one section often cuts the rest in two or three.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> count(2, 40), first_row(0, 20), rows(1, 5);
  std::uniform_real_distribution<double> left(0, 10), width(0.5, 5), drift(-0.7, 0.7), anywhere(0, 15);
  for (int round = 0; round < 300; ++round) {
    std::vector<Section> secs;
    SlowGreedy::Variants vars;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
      Section s;
      const int r0 = first_row(rng), len = rows(rng);
      double x0 = left(rng);
      const double w = width(rng);
      for (int r = r0; r < r0 + len; ++r) {
        x0 += drift(rng);
        s.push_back({static_cast<std::uint64_t>(r), static_cast<double>(r), x0, x0 + w});
      }
      vars.push_back(
          {std::vector<Pt>{{s.front().x0, s.front().y}, {anywhere(rng), anywhere(rng)}, {s.back().x1, s.back().y}},
           std::vector<Pt>{{s.front().x1, s.front().y}, {s.back().x0, s.back().y}}});
      secs.push_back(std::move(s));
    }
    const auto orders = stitch::fill::order_sections(secs, vars, 0);
    ASSERT_FALSE(orders.empty());
    ASSERT_EQ(orders.front(), SlowGreedy(secs, vars).order()) << "round " << round;
  }
}
// ---- bounds -----------------------------------------------------------------

TEST(Fill, NonFiniteInputsCountAsTheSmallestOrZero) {
  const auto nan_angle = stitch::fill::tatami({rect(0, 0, 10, 3)}, params_with_len(3.0), Rows{Rows::Even{1.0}},
                                              kNaN, kNaN);
  const auto zero_angle =
      stitch::fill::tatami({rect(0, 0, 10, 3)}, params_with_len(3.0), Rows{Rows::Even{1.0}}, 0.0, 0.0);
  EXPECT_EQ(nan_angle, zero_angle);
  const auto nan_rows =
      stitch::fill::tatami({rect(0, 0, 10, 1)}, params_with_len(3.0), Rows{Rows::Offset{kNaN, kInf}}, 0, 0);
  ASSERT_EQ(nan_rows.size(), 1u);
  EXPECT_EQ(nan_rows[0].front(), (Pt{0, 0.025}));
}

TEST(Fill, HugeAreaAtTinySpacingStaysBounded) {
  const auto t0 = std::chrono::steady_clock::now();
  design::params::Params p;
  p.stitch_len = 0.0;
  const auto rows = stitch::fill::tatami({rect(-1e6, -1e6, 1e6, 1e6)}, p, Rows{Rows::Even{0.0}}, 0, 0);
  std::size_t points = 0;
  for (const auto& r : rows) points += r.size();
  EXPECT_GT(points, 0u);
  EXPECT_LE(points, 3'000'000u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

// ---- centre walks -----------------------------------------------------------

TEST(CentreWalks, RectangleWalksDownItsMiddle) {
  const auto walks = stitch::fill::centre_walks({rect(0, 0, 10, 6)}, 0.0, 1.0, 2.5);
  ASSERT_EQ(walks.size(), 1u);
  for (const Pt& p : walks[0]) EXPECT_NEAR(p.x, 5.0, 1e-9);
  EXPECT_NEAR(walks[0].front().y, 0.5, 1e-9);
  EXPECT_NEAR(walks[0].back().y, 5.5, 1e-9);
}

TEST(CentreWalks, NarrowAreasGiveNone) {
  EXPECT_TRUE(stitch::fill::centre_walks({rect(0, 0, 10, 0.4)}, 0.0, 1.0, 2.5).empty());
  EXPECT_TRUE(stitch::fill::centre_walks({rect(0, 0, 10, 1.2)}, 0.0, 1.0, 2.5).empty());
}

TEST(CentreWalks, UShapeGivesTwoWalks) {
  // Base along y 0..2, arms rising to y 8: scanned from the base across the arms.
  const geom::RingSet u = {{{0, 0}, {10, 0}, {10, 8}, {7, 8}, {7, 2}, {3, 2}, {3, 8}, {0, 8}}};
  const auto walks = stitch::fill::centre_walks(u, 0.0, 1.0, 2.5);
  ASSERT_EQ(walks.size(), 2u);
  // The left arm continues the base's walk; the right arm walks alone.
  const auto right = std::ranges::find_if(walks, [](const auto& w) {
    return std::ranges::all_of(w, [](Pt p) { return std::abs(p.x - 8.5) < 1e-9; });
  });
  ASSERT_NE(right, walks.end());
  const auto& base = walks[right == walks.begin() ? 1 : 0];
  EXPECT_TRUE(std::ranges::any_of(base, [](Pt p) { return std::abs(p.x - 5.0) < 1e-9; }));
  EXPECT_TRUE(std::ranges::any_of(base, [](Pt p) { return std::abs(p.x - 1.5) < 1e-9 && p.y > 7; }));
}

TEST(CentreWalks, NonFiniteArgumentsStillWalk) {
  const auto walks = stitch::fill::centre_walks({rect(0, 0, 10, 6)}, kNaN, kNaN, kNaN);
  ASSERT_EQ(walks.size(), 1u);
}

}  // namespace
