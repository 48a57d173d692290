/*
 * Checks how a saved style, a fabric preset and a thread weight change the objects of a design.
 * The helpers build small designs and look presets up by name, then each test calls one of the
 * apply functions and reads back the objects' parameters and the design's info. Spacing is changed
 * by multiplying, so expected values are worked out from a start of 0.4. Several tests apply twice
 * to the same design, because the second result depends on what the first left in the spacing, the
 * underlay and the info.
 */
#include "production/apply.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include <algorithm>
#include <string_view>

#include "support/param_name.hpp"

namespace production {
namespace {

using design::params::Style;

using design::geometry::corners;
using design::params::UnderlayKind;

design::Path line() { return design::Path{corners({{0, 0}, {10, 0}, {10, 10}}), false}; }
design::Area square() { return design::Area{{corners({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}}; }

// Returns a copy, so a test may edit the preset it gets without touching the list, and the result
// outlives a list passed as a temporary.
template <class T>
T named(const std::vector<T>& list, std::string_view name) {
  const auto it = std::ranges::find_if(list, [&](const T& t) { return t.name == name; });
  EXPECT_NE(it, list.end()) << name;
  return *it;
}

FabricPreset knit_polo() { return named(builtin_fabrics(), "Knit polo"); }

std::size_t fill_layers(const design::EmbObject& obj) {
  return static_cast<std::size_t>(std::ranges::count_if(
      obj.params.underlay, [](const design::params::UnderlayLayer& l) { return l.kind == UnderlayKind::Fill; }));
}

// A tatami of spacing 0.4 without the fill layer of its defaults.
design::Design one_tatami() {
  design::Design d;
  design::params::Params p = design::params::Params::for_style(Style::Tatami);
  p.spacing = 0.4;
  // Keeps just the first default layer. With a fill layer still there, the count in the fabric
  // test couldn't show whether apply_fabric had added one.
  p.underlay.resize(1);
  d.add_with(square(), Style::Tatami, p, 0);
  return d;
}

TEST(ApplyStyle, RefusesAStitchTypeTheShapeDoesNotAllow) {
  design::Design d;
  d.add(line(), Style::Run, 0);
  design::EmbObject& obj = d.objects[0];
  // A full copy taken before the call, so a refusal that had already altered some field would
  // show.
  const design::EmbObject before = obj;
  EXPECT_FALSE(apply_style(obj, named(builtin_styles(), "Dense tatami")));
  EXPECT_EQ(obj, before);

  // An object made of plain stitches has no outline to restitch, so even an outline style is
  // refused.
  d.add(design::Stitches{{{{1, 1}}}}, Style::Run, 0);
  EXPECT_FALSE(apply_style(d.objects[1], named(builtin_styles(), "Bean outline")));
}

TEST(ApplyStyle, BoldSatinBorderGivesAPathItsWidthAndUnderlay) {
  design::Design d;
  d.add(line(), Style::Run, 0);
  design::EmbObject& obj = d.objects[0];
  // Gives the object a cached block list, though an empty one. Without it the has_cache check at
  // the end would pass even if apply_style left old stitches in place.
  obj.blocks = std::make_shared<const design::BlockList>();
  const SavedStyle bold = named(builtin_styles(), "Bold satin border");
  EXPECT_TRUE(apply_style(obj, bold));
  EXPECT_EQ(obj.style, Style::Satin);
  EXPECT_DOUBLE_EQ(obj.params.width, 4.0);
  EXPECT_EQ(obj.params, bold.params);
  EXPECT_EQ(obj.params.underlay.size(), 2u);
  EXPECT_FALSE(obj.has_cache());
}

TEST(ApplyFabric, KnitPoloLightensATatamiOnceAndAddsOneFillLayer) {
  design::Design d = one_tatami();
  const FabricPreset polo = knit_polo();
  // The spacings below rest on these preset values, so the test stops here if the built-in fabric
  // changes.
  ASSERT_DOUBLE_EQ(polo.density, 1.1);
  ASSERT_DOUBLE_EQ(polo.pull_comp, 0.3);

  apply_fabric(d, polo);
  const design::EmbObject& obj = d.objects[0];
  EXPECT_NEAR(obj.params.spacing, 0.44, 1e-12);
  EXPECT_DOUBLE_EQ(obj.params.pull_comp, 0.3);
  EXPECT_EQ(fill_layers(obj), 1u);
  EXPECT_EQ(obj.params.underlay.back(), (design::params::UnderlayLayer{UnderlayKind::Fill, 0.5, 2.0, 90.0, 3.0}));

  // The density factor compounds while the fill layer doesn't: 0.4 * 1.1 = 0.44, then 0.44 * 1.1 =
  // 0.484, with still one fill layer.
  apply_fabric(d, polo);
  EXPECT_NEAR(obj.params.spacing, 0.484, 1e-12);
  EXPECT_EQ(fill_layers(obj), 1u);
}

TEST(ApplyFabric, LinesKeepTheirSpacingAndHandStitchesAreUntouched) {
  design::Design d;
  d.add(line(), Style::Run, 0);
  d.add(line(), Style::Zigzag, 0);
  d.add(square(), Style::Contour, 0);
  // A single manual stitch is enough to mark the square as edited by hand.
  d.objects[2].manual = std::vector<design::ManualStitch>{{{1, 1}}};
  d.add(design::Stitches{{{{1, 1}}}}, Style::Run, 0);
  const design::Design before = d;

  apply_fabric(d, knit_polo());
  // Compares whole parameter sets, so added pull compensation or underlay would fail as well as a
  // changed spacing.
  for (std::size_t i = 0; i < d.objects.size(); ++i) EXPECT_EQ(d.objects[i].params, before.objects[i].params) << i;
}

TEST(ApplyFabric, SatinGetsPullCompensationButNoFillUnderlay) {
  design::Design d;
  d.add(line(), Style::Satin, 0);
  // Read before the call, as the number of default satin layers isn't fixed by this test.
  const std::size_t layers = d.objects[0].params.underlay.size();
  apply_fabric(d, knit_polo());
  EXPECT_NEAR(d.objects[0].params.spacing, 0.44, 1e-12);
  EXPECT_DOUBLE_EQ(d.objects[0].params.pull_comp, 0.3);
  EXPECT_EQ(d.objects[0].params.underlay.size(), layers);
}

// One row for the clamp on spacing * density. 0.14 * 1.0 is raised to 0.15, and 19.0 * 1.15 =
// 21.85 is cut to 20.0. A density that is not a number leaves the spacing alone instead of
// spreading into it.
struct SpacingCase {
  const char* name;
  double spacing;
  double density;
  double expected;
};

class FabricSpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(FabricSpacing, StaysWithinTheLimits) {
  const SpacingCase& c = GetParam();
  design::Design d = one_tatami();
  d.objects[0].params.spacing = c.spacing;
  FabricPreset f = knit_polo();
  f.density = c.density;
  apply_fabric(d, f);
  EXPECT_NEAR(d.objects[0].params.spacing, c.expected, 1e-12);
}

// The case names contain spaces, which GoogleTest doesn't accept in test names, so they go through
// param_name.
INSTANTIATE_TEST_SUITE_P(Production, FabricSpacing,
                         ::testing::Values(SpacingCase{"below the least", 0.14, 1.0, 0.15},
                                           SpacingCase{"above the most", 19.0, 1.15, 20.0},
                                           SpacingCase{"no number keeps the spacing", 0.5, std::nan(""), 0.5}),
                         [](const auto& tp) { return test_support::param_name(tp.param.name); });

TEST(ApplyFabric, NotesTheFabricAndOnlyAMissingStabilizer) {
  design::Design d = one_tatami();
  apply_fabric(d, knit_polo());
  EXPECT_EQ(d.info.fabric, "Knit polo");
  EXPECT_EQ(d.info.stabilizer, "No-show mesh cutaway");

  // The first call filled an empty stabilizer. One that is already set must survive a change of
  // fabric, while the fabric name is replaced.
  d.info.stabilizer = "Sticky tearaway";
  apply_fabric(d, named(builtin_fabrics(), "Woven cotton"));
  EXPECT_EQ(d.info.fabric, "Woven cotton");
  EXPECT_EQ(d.info.stabilizer, "Sticky tearaway");
}

TEST(ApplyThreadWeight, SixtyWeightTightensAndBackLoosens) {
  design::Design d = one_tatami();
  d.add(line(), Style::Satin, 0);
  d.add(line(), Style::Bean, 0);
  const double bean = d.objects[2].params.spacing;
  const ThreadPreset sixty = named(builtin_thread_weights(), "60 wt (fine lettering)");

  apply_thread_weight(d, sixty);
  EXPECT_NEAR(d.objects[0].params.spacing, 0.32, 1e-12);
  EXPECT_NEAR(d.objects[1].params.spacing, 0.32, 1e-12);
  EXPECT_DOUBLE_EQ(d.objects[2].params.spacing, bean);
  EXPECT_EQ(d.info.thread_weight, 60);

  // Going back divides out the factor of the weight noted in the design: 0.32 / 0.8 * 1.0 = 0.4.
  // This is why thread_weight must be updated with the spacing.
  apply_thread_weight(d, builtin_thread_weights().front());
  EXPECT_NEAR(d.objects[0].params.spacing, 0.4, 1e-12);
  EXPECT_EQ(d.info.thread_weight, 40);
}

TEST(ApplyThreadWeight, UnknownWeightsCountAsFactorOne) {
  design::Design d = one_tatami();
  // With no factor to divide out, the new one applies directly: 0.4 * 1.2 = 0.48.
  d.info.thread_weight = 50;  // no built-in weight has this number
  apply_thread_weight(d, {"30 wt (bold)", 1.2, 30});
  EXPECT_NEAR(d.objects[0].params.spacing, 0.48, 1e-12);
  EXPECT_EQ(d.info.thread_weight, 30);
}

TEST(ApplyThreadWeight, HandEditedObjectsKeepTheirSpacing) {
  design::Design d = one_tatami();
  d.objects[0].manual = std::vector<design::ManualStitch>{{{1, 1}}};
  // The design still notes the new weight, although its one object keeps the old spacing.
  apply_thread_weight(d, {"60 wt (fine lettering)", 0.8, 60});
  EXPECT_DOUBLE_EQ(d.objects[0].params.spacing, 0.4);
  EXPECT_EQ(d.info.thread_weight, 60);
}

}  // namespace
}  // namespace production
