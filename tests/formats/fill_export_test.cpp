// Designs with every kind of filled area, from their objects to machine files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "design/design.hpp"
#include "formats/plan_helpers.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "stitch/plan_check.hpp"

namespace {

using design::params::Params;
using design::params::Style;
using formats::Format;
using test_plans::view;

// Lists the corners around the outline, not row by row; swapping the last two would make the edges
// cross.
design::geometry::Nodes rect(double x0, double y0, double x1, double y1) {
  return design::geometry::corners({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Builds four areas that together use five threads, since the second area with a gradient also
// blends in thread 3. The first area has a smaller rectangle inside the larger one, so the fill
// has an inner outline to deal with.
design::Design fills_design() {
  design::Design d;
  d.add(design::Area{{rect(-45, -45, -5, -5), rect(-35, -35, -15, -15)}}, Style::Tatami, 0);
  d.add(design::Area{{rect(5, -45, 20, -5)}}, Style::SatinFill, 1);
  Params blend = Params::for_style(Style::Tatami);
  blend.gradient = design::params::Gradient{0.4, 1.6};
  blend.blend = 3;
  d.add_with(design::Area{{rect(-45, 5, -5, 45)}}, Style::Tatami, blend, 2);
  d.add(design::Area{{rect(5, 5, 45, 45)}}, Style::Applique, 4);
  return d;
}

TEST(FillExport, EveryAreaKindReachesThePlanAndTheMachineFiles) {
  design::Design d = fills_design();
  lettering::FontCache fonts;
  // Has to run before the blocks are looked at and before assemble, because it fills in the blocks
  // of each object.
  stitch::ensure_cache(d, fonts);
  for (const auto& o : d.objects) EXPECT_FALSE(o.blocks->empty()) << o.name;
  const auto plan = stitch::plan::assemble(d, d.sewing).value();
  ASSERT_TRUE(stitch_test::check_plan(plan));

  std::vector<std::string> stops;
  for (const auto& s : plan.stops) stops.push_back(s.text);
  // Only the applique needs the operator, and the order matters: fabric is laid on the placement
  // line before it can be trimmed at the tack-down.
  EXPECT_EQ(stops, (std::vector<std::string>{"Applique 4: Lay the applique fabric over the placement line",
                                             "Applique 4: Trim the applique fabric close to the tack-down"}));
  // The blend thread sews its own colour block after the gradient's first thread.
  EXPECT_NE(std::find(plan.threads.begin(), plan.threads.end(), std::size_t{3}), plan.threads.end());

  for (Format f : {Format::Dst, Format::Pes}) {
    const auto bytes = test_plans::write_ok(f, plan, "Fills", {});
    const auto back = formats::read(f, view(bytes));
    ASSERT_TRUE(back.has_value());
    // Each operator stop became a colour change to the same thread.
    EXPECT_EQ(back->colors.size(), plan.colors.size() + plan.stops.size());
  }
}

// Approximates the circle with 48 corners, 7.5 degrees apart. The loop stops before a full turn,
// so the first point is not repeated at the end.
design::geometry::Nodes circle(double cx, double cy, double r) {
  std::vector<geom::Pt> pts;
  constexpr int kSides = 48;
  for (int i = 0; i < kSides; ++i) {
    const double a = 2.0 * std::numbers::pi * i / kSides;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return design::geometry::corners(pts);
}

// Leaves out jumps, trims and colour changes, because a DST round trip turns one trim into several
// entries. What remains is where the needle goes down, which must not change.
std::vector<std::pair<int, int>> needle_points(const stitch::Pattern& p) {
  std::vector<std::pair<int, int>> out;
  for (const auto& s : p.stitches) {
    if (s.cmd == stitch::Cmd::Stitch) out.emplace_back(s.x, s.y);
  }
  return out;
}

// Takes four textures through generation, assembly and DST, each with its own thread so that none
// can go missing unnoticed in the colour count.
TEST(FillExport, EveryTextureReachesTheMachineFile) {
  design::Design d;
  d.add(design::Area{{circle(-25, -25, 20)}}, Style::Contour, 0);
  d.add(design::Area{{rect(-45, 5, -5, 45)}}, Style::Guided, 1);
  // Sets the guide line on the object just added, so it must stay directly after that add and
  // ahead of ensure_cache.
  d.objects.back().guide = design::geometry::corners({{-45, 35}, {-5, 15}});
  d.add(design::Area{{rect(5, -45, 45, -5)}}, Style::Motif, 2);
  // The circle of radius 7 shares its centre with the one of radius 20, which makes the area a
  // ring.
  d.add(design::Area{{circle(25, 25, 20), circle(25, 25, 7)}}, Style::Stipple, 3);
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  for (const auto& o : d.objects) {
    // Counts only blocks of the Top stage; a plain check for blocks would also pass if a texture
    // gave nothing but blocks of another stage.
    const auto top = std::count_if(o.blocks->begin(), o.blocks->end(),
                                   [](const stitch::Block& b) { return b.stage == stitch::Stage::Top; });
    EXPECT_GT(top, 0) << o.name;
  }
  const auto plan = stitch::plan::assemble(d, d.sewing).value();
  ASSERT_TRUE(stitch_test::check_plan(plan));
  EXPECT_EQ(plan.colors.size(), 4u);

  const auto bytes = test_plans::write_ok(Format::Dst, plan, "Textures", {});
  const auto back = formats::read(Format::Dst, view(bytes));
  ASSERT_TRUE(back.has_value());
  // Compares every needle point in order, so a lost, added or shifted stitch fails even if the
  // design still ends in the right place.
  EXPECT_EQ(needle_points(*back), needle_points(plan));
}

}  // namespace
