/*
 * Checks stitch::connected_boxes, which marks the boxes reachable from some seed boxes through a
 * chain of meeting boxes. A slow reference that tests each box against each link serves as the
 * definition. Hand-written cases first hold both the reference and the real function to known
 * answers, then random layouts compare the two on larger inputs.
 */
#include "stitch/box_chains.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "stitch/branch.hpp"

namespace {

using geom::BBox;

// Sets the sides exactly as given, so inverted and NaN boxes reach the code under test unchanged.
BBox box(double x0, double y0, double x1, double y1) {
  BBox b;
  b.min_x = x0;
  b.min_y = y0;
  b.max_x = x1;
  b.max_y = y1;
  return b;
}
BBox point(double x, double y) { return box(x, y, x, y); }

// Every box tested against every link: the chains by definition.
std::vector<char> reference(const std::vector<BBox>& boxes, const std::vector<BBox>& seeds) {
  // One flag per box. A box is pushed only when its flag is first set, so the loop ends even when
  // boxes meet in circles. Seeds start chains but get no flag themselves.
  std::vector<char> seen(boxes.size(), 0);
  std::vector<BBox> stack(seeds.begin(), seeds.end());
  while (!stack.empty()) {
    const BBox link = stack.back();
    stack.pop_back();
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (seen[k] || !stitch::branch::boxes_meet(boxes[k], link)) continue;
      seen[k] = 1;
      stack.push_back(boxes[k]);
    }
  }
  return seen;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The distance from -kHuge to kHuge overflows to infinity, which the case with extents past the
// doubles relies on.
constexpr double kHuge = std::numeric_limits<double>::max();

struct Case {
  std::string name;
  std::vector<BBox> boxes;
  std::vector<BBox> seeds;
  // One flag for each box, in the order of the boxes.
  std::vector<char> expected;
};

TEST(ConnectedBoxes, MatchesTheChainsByDefinition) {
  const std::vector<Case> cases{
      {"touching edges chain", {box(0, 0, 1, 1), box(1, 0, 2, 1), box(2, 1, 3, 2)}, {point(0.5, 0.5)}, {1, 1, 1}},
      {"a hair's gap breaks the chain", {box(0, 0, 1, 1), box(1.000001, 0, 2, 1)}, {point(0.5, 0.5)}, {1, 0}},
      {"one wide box joins far groups",
       {box(0, 0, 1, 1), box(100, 0, 101, 1), box(0.5, 0.5, 100.5, 0.6), box(200, 0, 201, 1)},
       {point(0, 0)},
       {1, 1, 1, 0}},
      {"a seed outside every box", {box(0, 0, 1, 1)}, {point(5, 5)}, {0}},
      {"no seed", {box(0, 0, 1, 1)}, {}, {0}},
      {"a seed box far beyond the grid meeting a box", {box(0, 0, 1, 1), box(1, 1, 2, 2)}, {box(-50, -50, 0, 0)}, {1, 1}},
      {"point boxes at one place", {point(3, 3), point(3, 3), point(4, 4)}, {point(3, 3)}, {1, 1, 0}},
      {"a box with a NaN side is never met", {box(0, 0, 1, 1), box(0.5, kNaN, 2, 1)}, {point(0.5, 0.5)}, {1, 0}},
      {"an unbounded box", {box(0, 0, 1, 1), box(-kInf, 0.5, kInf, 0.7), box(50, 0, 51, 1)}, {point(0, 0)}, {1, 1, 1}},
      {"extents past the doubles", {box(-kHuge, 0, -kHuge / 2, 1), box(-kHuge / 2, 0, kHuge, 1)}, {point(0, 0.5)}, {1, 1}},
      {"an inverted box meeting a wide one", {box(0, 0, 10, 1), box(7, 0.5, 3, 0.6)}, {point(0, 0)}, {1, 1}},
      {"an inverted seed", {box(0, 0, 10, 10)}, {box(5, 2, 6, 1)}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checking the reference against the written answers as well is what lets the random test
    // below lean on it.
    EXPECT_EQ(reference(c.boxes, c.seeds), c.expected);
    EXPECT_EQ(stitch::connected_boxes(c.boxes, c.seeds), c.expected);
  }
}

TEST(ConnectedBoxes, RandomLayoutsMatchTheChainsByDefinition) {
  // A fixed seed gives the same generator output in every run, so a failing round can be repeated.
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> at(0.0, 200.0), small(0.0, 6.0), large(0.0, 150.0), coin(0.0, 1.0);
  for (int round = 0; round < 40; ++round) {
    std::vector<BBox> boxes;
    // The rounds grow from 50 boxes to 50 + 39 * 20 = 830.
    const int n = 50 + round * 20;
    for (int i = 0; i < n; ++i) {
      const double x = at(rng), y = at(rng);
      // Mostly small boxes, a few long thin ones spanning many cells, a few
      // inverted on one axis (they still meet boxes spanning them).
      const bool wide = coin(rng) < 0.03;
      // A wide box is up to 150 long but at most 0.6 high, so it can link groups that lie far
      // apart.
      BBox b = box(x, y, x + (wide ? large(rng) : small(rng)), y + (wide ? small(rng) / 10 : small(rng)));
      if (coin(rng) < 0.05) std::swap(b.min_x, b.max_x);
      if (coin(rng) < 0.05) std::swap(b.min_y, b.max_y);
      boxes.push_back(b);
    }
    const double sx = at(rng), sy = at(rng);
    // Two seeds are points; the third usually has its x sides the wrong way round, so inverted
    // seeds are covered as well.
    const std::vector<BBox> seeds{point(at(rng), at(rng)), point(at(rng), at(rng)),
                                  box(sx + small(rng), sy, sx, sy + small(rng))};
    ASSERT_EQ(stitch::connected_boxes(boxes, seeds), reference(boxes, seeds)) << "round " << round;
  }
}

}  // namespace
