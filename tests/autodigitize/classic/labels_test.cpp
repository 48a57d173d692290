/*
 * Follows label images through three steps: majority() smooths them, components() splits them into
 * four-connected regions, and trace() turns the outline of a region into rings of corners.
 * Pictures are drawn as rows of characters, and pixel numbers count row by row from the top left.
 * Ring vertices are pixel corners, with y pointing down.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "autodigitize/classic/classic.hpp"

namespace {

using namespace autodigitize::classic;

constexpr std::uint16_t E = EMPTY;

// Labels from rows of characters: '.' empty, digits their label.
std::vector<std::uint16_t> grid(const std::vector<std::string>& rows) {
  std::vector<std::uint16_t> out;
  for (const auto& r : rows)
    for (char ch : r) out.push_back(ch == '.' ? E : static_cast<std::uint16_t>(ch - '0'));
  return out;
}

// Keeps the component map together with its size, since both tracing calls need them. walks()
// gives each unit step of the outline, rings() only the points where it turns. traced() fills the
// fields by position, so their order matters.
struct Traced {
  Components comps;
  std::uint32_t w, h;
  std::vector<VertexRing> rings(std::uint32_t id) const { return trace(comps.ids, w, h, id, comps.list[id]); }
  std::vector<VertexRing> walks(std::uint32_t id) const { return boundary_walks(comps.ids, w, h, id, comps.list[id]); }
};

Traced traced(const std::vector<std::string>& rows) {
  // The width comes from the first row: there has to be one, and the other rows need the same
  // length.
  const auto w = static_cast<std::uint32_t>(rows[0].size()), h = static_cast<std::uint32_t>(rows.size());
  return {components(grid(rows), w, h), w, h};
}

TEST(ClassicMajority, LonePixelsTakeTheSurroundingLabel) {
  auto single = grid({"11111", "11111", "11211", "11111", "11111"});
  majority(single, 5, 5);
  EXPECT_EQ(single, grid({"11111", "11111", "11111", "11111", "11111"}));
  // Each of the two 2s has seven 1s in its 3 × 3 window, so touching at a corner does not save
  // them.
  auto diagonal = grid({"11111", "11211", "11121", "11111", "11111"});
  majority(diagonal, 5, 5);
  EXPECT_EQ(diagonal, grid({"11111", "11111", "11111", "11111", "11111"}));
}

TEST(ClassicMajority, CornersNeverChangeAndEmptyCounts) {
  auto l = grid({"211", "111", "11."});
  majority(l, 3, 3);
  // The 2 has three neighbours, all 1, and stays all the same.
  EXPECT_EQ(l, grid({"211", "111", "11."}));
  // Empty pixels vote like any label: a colour pixel amid transparency goes.
  auto holes = grid({"....", ".1..", "....", "...."});
  majority(holes, 4, 4);
  EXPECT_EQ(holes, grid({"....", "....", "....", "...."}));
}

TEST(ClassicComponents, FourConnectedInRasterOrder) {
  const auto l = grid({"1.1", ".1.", "22."});
  const Components c = components(l, 3, 3);
  ASSERT_EQ(c.list.size(), 4u);  // diagonal contact does not connect
  EXPECT_EQ(c.list[0], (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(c.list[1], (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(c.list[2], (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(c.list[3], (std::vector<std::uint32_t>{6, 7}));
  EXPECT_EQ(c.ids[1], NO_COMPONENT);
  EXPECT_EQ(c.ids[7], 3u);
}

TEST(ClassicComponents, DepthFirstOrderStartsAtTheSmallestPixel) {
  // Pop order: start, then the last pushed neighbour (down before right).
  const Components c = components(grid({"11", "11"}), 2, 2);
  ASSERT_EQ(c.list.size(), 1u);
  EXPECT_EQ(c.list[0], (std::vector<std::uint32_t>{0, 2, 3, 1}));
  EXPECT_TRUE(components(grid({"...", "..."}), 3, 2).list.empty());
}

TEST(ClassicComponents, HugeRegionNeedsNoRecursion) {
  const std::uint32_t w = 2000, h = 600;
  const Components c = components(std::vector<std::uint16_t>(std::size_t{w} * h, 4), w, h);
  ASSERT_EQ(c.list.size(), 1u);
  // With one nested call per pixel, this region could go 1,200,000 calls deep.
  EXPECT_EQ(c.list[0].size(), std::size_t{w} * h);
}

TEST(ClassicTrace, SinglePixelIsOneClockwiseSquare) {
  const Traced t = traced({"...", ".1.", "..."});
  EXPECT_EQ(t.rings(0), (std::vector<VertexRing>{{{1, 1}, {2, 1}, {2, 2}, {1, 2}}}));
}

TEST(ClassicTrace, BarKeepsOnlyItsCorners) {
  const Traced t = traced({"1111111111"});
  const auto walks = t.walks(0);
  ASSERT_EQ(walks.size(), 1u);
  // The outline has 2 · (10 + 1) = 22 unit steps.
  EXPECT_EQ(walks[0].size(), 22u);
  EXPECT_EQ(t.rings(0), (std::vector<VertexRing>{{{0, 0}, {10, 0}, {10, 1}, {0, 1}}}));
}

TEST(ClassicTrace, HoleComesSecondCounterClockwise) {
  const Traced t = traced({"111", "1.1", "111"});
  EXPECT_EQ(t.rings(0), (std::vector<VertexRing>{{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}));
}

TEST(ClassicTrace, PocketOpenAtACornerJoinsTheOuterRing) {
  const Traced t = traced({"11.", "1.1", "111"});
  // The pocket and the open corner touch at vertex (2, 1), so the outline passes that vertex twice
  // and there is no separate hole ring.
  EXPECT_EQ(t.rings(0), (std::vector<VertexRing>{
                            {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 1}, {3, 1}, {3, 3}, {0, 3}}}));
}

TEST(ClassicTrace, AreaOfRingsEqualsPixelCount) {
  // Outer area minus holes: the shoelace sums of all rings add up to the pixels.
  const Traced t = traced({"1111111", "1.1.1.1", "1111111", "1..1..1", "1111111"});
  const auto rings = t.rings(0);
  // One outer ring, three holes of one pixel and two holes of two pixels.
  ASSERT_EQ(rings.size(), 6u);
  long long twice = 0;
  for (const auto& r : rings)
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Vertex& a = r[i];
      const Vertex& b = r[(i + 1) % r.size()];
      twice += static_cast<long long>(a.x) * b.y - static_cast<long long>(b.x) * a.y;
    }
  // Holes run the other way round and count negative: 35 - 3 - 4 = 28 pixels, so twice is 56.
  EXPECT_EQ(twice / 2, static_cast<long long>(t.comps.list[0].size()));
}

}  // namespace
