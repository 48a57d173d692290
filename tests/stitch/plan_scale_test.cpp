// Planning work stays local: generated designs whose moves each could redo
// work over the whole design (a self-crossing fill with underlay, a fill with
// many holes, chains of touching objects) plan in time proportional to their
// size, quick under the sanitizer build too.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "stitch/fixture.hpp"
#include "stitch/plan_check.hpp"
#include "support/memory_ceiling.hpp"

namespace {

using design::params::Style;
using design::params::UnderlayKind;
using geom::Pt;

// Every case plans under a memory ceiling.
class PlanScale : public ::testing::Test {
  test_support::MemoryCeiling ceiling_;
};

std::size_t count(const stitch::Pattern& p, stitch::Cmd cmd) {
  std::size_t n = 0;
  for (const auto& s : p.stitches) n += s.cmd == cmd;
  return n;
}

// A 100-point ring joining every 37th point of a circle crosses itself
// everywhere; filled with underlay it makes hundreds of small sections.
TEST_F(PlanScale, SelfCrossingRingWithUnderlay) {
  geom::Ring star;
  constexpr int kPoints = 100;
  for (int i = 0; i < kPoints; ++i) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>((i * 37) % kPoints) / kPoints;
    star.push_back({40.0 * std::cos(a), 40.0 * std::sin(a)});
  }
  design::Design d;
  design::Area area;
  area.rings.push_back(design::geometry::corners(star));
  auto& o = *d.find(d.add(area, Style::Tatami, 0));
  o.params.underlay = {{UnderlayKind::Edge, 0.3, 2.0, 0.0, 2.0}, {UnderlayKind::Fill, 0.5, 2.0, 90.0, 3.0}};
  const auto plan = stitch_test::build(d);
  EXPECT_TRUE(stitch_test::check_plan(plan));
  EXPECT_GT(count(plan, stitch::Cmd::Stitch), 1000u);
}

// A 120 mm square with a thousand square holes, with a fill underlay.
TEST_F(PlanScale, FillUnderlayAmongAThousandHoles) {
  design::Design d;
  d.hoop.width = d.hoop.height = 200.0;
  design::Area area;
  area.rings.push_back(design::geometry::corners({{-60, -60}, {60, -60}, {60, 60}, {-60, 60}}));
  for (int i = 0; i < 1000; ++i) {
    const double x = -58.0 + (i % 32) * 3.6, y = -58.0 + (i / 32) * 3.6;
    area.rings.push_back(design::geometry::corners({{x, y}, {x + 1.2, y}, {x + 1.2, y + 1.2}, {x, y + 1.2}}));
  }
  auto& o = *d.find(d.add(area, Style::Tatami, 0));
  o.params.underlay = {{UnderlayKind::Fill, 0.4, 2.0, 90.0, 3.0}};
  const auto plan = stitch_test::build(d);
  EXPECT_TRUE(stitch_test::check_plan(plan));
  EXPECT_GT(count(plan, stitch::Cmd::Stitch), 10'000u);
}

// Two thousand small squares of one thread whose boxes touch in one grid,
// each a dense fill: every move from one to the next is long enough to trim
// and looks for cover among the squares still to come, whose boxes chain
// across the whole grid.
TEST_F(PlanScale, TwoThousandTouchingSquares) {
  design::Design d;
  d.hoop.width = d.hoop.height = 400.0;
  for (int i = 0; i < 2000; ++i) {
    const double x = -180.0 + (i % 50) * 3.0, y = -180.0 + (i / 50) * 3.0;
    design::Area area;
    area.rings.push_back(design::geometry::corners({{x, y}, {x + 3.2, y}, {x + 3.2, y + 3.2}, {x, y + 3.2}}));
    auto& o = *d.find(d.add(area, Style::Tatami, 0));
    o.params.spacing = 0.4;
  }
  const auto plan = stitch_test::build(d);
  EXPECT_TRUE(stitch_test::check_plan(plan));
  EXPECT_GT(count(plan, stitch::Cmd::Stitch), 2000u * 10u);
}

// Two hundred and fifty small lettering objects of one thread in rows whose
// letters touch along and across the rows: the move from the end of a row to
// the start of the next looks for cover among every object still to come, and
// all of them join into one region.
TEST_F(PlanScale, TwoHundredFiftyTouchingLetteringObjects) {
  design::Design d;
  constexpr int kObjects = 250, kPerRow = 32;
  constexpr double kPitch = 6.0;
  for (int i = 0; i < kObjects; ++i) {
    design::Lettering l;
    l.text = "Ab";
    l.height = 5.0;
    d.add(design::Text{l}, Style::SatinFill, 0);
    d.objects.back().translate({-90.0 + (i % kPerRow) * kPitch, -90.0 + (i / kPerRow) * kPitch});
  }
  const auto plan = stitch_test::build(d);
  EXPECT_TRUE(stitch_test::check_plan(plan));
  // Every object is sewn: each word's two letters take over 90 stitches, ties included.
  EXPECT_GT(count(plan, stitch::Cmd::Stitch), std::size_t{kObjects} * 90);
  EXPECT_EQ(count(plan, stitch::Cmd::ColorChange), 0u);
}

// Side of each square of a row, mm.
constexpr double kSide = 2.6;

// One area of `squares` squares of side kSide in a row, `pitch` apart, each
// with one underlay block from 0.2 mm inside its lower left corner to
// `block_end` (from the square's lower left corner), planned on a hoop wide
// enough for the row.
stitch::Pattern row_of_squares(int squares, double pitch, Pt block_end) {
  design::Design d;
  d.hoop.width = d.hoop.height = 10'000.0;
  d.sewing.return_to_start = false;
  design::Area area;
  design::BlockList blocks;
  for (int i = 0; i < squares; ++i) {
    const double x = i * pitch;
    area.rings.push_back(design::geometry::corners({{x, 0}, {x + kSide, 0}, {x + kSide, kSide}, {x, kSide}}));
    blocks.push_back({.points = {{x + 0.2, 0.2}, {x + block_end.x, block_end.y}}, .stage = stitch::Stage::Underlay});
  }
  auto& o = *d.find(d.add(area, Style::Tatami, 0));
  o.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  return stitch::plan::assemble(d, d.sewing).value();
}

// One area of three thousand small squares in a row, their gaps narrower
// than the cover's growth: every underlay move from one square to the next
// runs straight under the object's own cover, which is grown only where the
// move is, never for the whole row at once.
TEST_F(PlanScale, MovesInsideALongRowOfRingsGrowOnlyTheirOwnPart) {
  constexpr int kSquares = 3000;
  constexpr double kPitch = 3.0;  // gaps of 0.4 mm, closed by the 0.3 mm growth
  const auto plan = row_of_squares(kSquares, kPitch, {kSide - 0.2, kSide - 0.2});
  EXPECT_TRUE(stitch_test::check_plan(plan));
  EXPECT_EQ(count(plan, stitch::Cmd::Jump), 1u);  // to the first stitch
  EXPECT_EQ(count(plan, stitch::Cmd::Trim), 1u);  // after the last
}

// Three hundred and twenty squares in a row, their gaps too wide to be covered
// straight but narrow enough to route through: each move from one square to
// the next is routed inside the object, among the squares near it, never the
// whole row (over a metre long, past the size a route's raster may take).
TEST_F(PlanScale, RoutesInsideALongRowOfRingsStayNearTheirMove) {
  constexpr int kSquares = 320;
  constexpr double kPitch = 3.4;  // gaps of 0.8 mm
  // Up the left side: the next square's start is far enough to trim.
  const auto plan = row_of_squares(kSquares, kPitch, {0.3, kSide - 0.2});
  EXPECT_TRUE(stitch_test::check_plan(plan));
  EXPECT_EQ(count(plan, stitch::Cmd::Jump), 1u);  // to the first stitch
  EXPECT_EQ(count(plan, stitch::Cmd::Trim), 1u);  // after the last
}

}  // namespace
