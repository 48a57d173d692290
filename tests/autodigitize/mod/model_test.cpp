/*
 * Pins down the values that digitizing takes from its options, the analysis and the fabric, and
 * the helpers that add to a design. Presets fill in the options; underlap_amount and run_constants
 * then turn options, fabric and working scale into the numbers the build uses. The colour tests
 * work on a small hand-made analysis, so no image is needed. The last tests cover the state a
 * design carries between calls: its id counter and its thread list.
 */
#include <gtest/gtest.h>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/context.hpp"
#include "autodigitize/mod/model.hpp"

namespace {

using namespace autodigitize;

TEST(ForPreset, GivesEachKindOfArtworkItsDefaults) {
  struct Case {
    Preset preset;
    bool background, satins, gradients;
    double spacing;
  };
  // The photo preset alone keeps the background, makes no satins and spaces rows wider; line art
  // differs from the logo only in gradients. The checks after these columns hold for all three
  // presets.
  for (const Case c : {Case{Preset::Logo, true, true, true, 0.4}, Case{Preset::LineArt, true, true, false, 0.4},
                       Case{Preset::Photo, false, false, false, 0.42}}) {
    SCOPED_TRACE(std::string(label(c.preset)));
    const AutoOpts o = AutoOpts::for_preset(c.preset);
    EXPECT_EQ(o.preset, c.preset);
    EXPECT_EQ(o.remove_background, c.background);
    EXPECT_EQ(o.satins, c.satins);
    EXPECT_EQ(o.gradients, c.gradients);
    EXPECT_DOUBLE_EQ(o.spacing, c.spacing);
    EXPECT_DOUBLE_EQ(o.width_mm, 90.0);
    EXPECT_DOUBLE_EQ(o.angle, 45.0);
    EXPECT_DOUBLE_EQ(o.speck_mm2, 1.0);
    EXPECT_DOUBLE_EQ(o.max_px_per_mm, 12.0);
    EXPECT_TRUE(o.turn_per_colour);
    EXPECT_FALSE(o.outline);
    EXPECT_FALSE(o.colours);
    // Left unset rather than zero, so that the fabric can decide the amount; a given zero would
    // switch the underlap off.
    EXPECT_FALSE(o.underlap);
    EXPECT_FALSE(o.subject);
  }
}

TEST(Labels, NameKindsAndPresetsAsTheUserSeesThem) {
  EXPECT_EQ(label(RegionKind::DontSew), "Don't sew");
  EXPECT_EQ(label(Preset::LineArt), "Line art");
  EXPECT_EQ(ARMS_LABEL, "Fill with satin arms");
}

TEST(Subject, MasksAreEqualBySharingOrByPixels) {
  auto a = std::make_shared<const vision::Mask>(vision::Mask{2, 1, {0, 255}});
  auto b = std::make_shared<const vision::Mask>(vision::Mask{2, 1, {0, 255}});
  // The same bytes as the other two with width and height swapped, so comparing pixels without the
  // size would wrongly call it equal.
  auto c = std::make_shared<const vision::Mask>(vision::Mask{1, 2, {0, 255}});
  EXPECT_EQ(Subject{a}, Subject{a});
  EXPECT_EQ(Subject{a}, Subject{b});
  EXPECT_NE(Subject{a}, Subject{c});
  EXPECT_NE(Subject{a}, Subject{nullptr});
  AutoOpts x, y;
  x.subject = Subject{a};
  y.subject = Subject{b};
  EXPECT_EQ(x, y);
}

// Three threads but two regions: red is filled, blue is not to be sewn, and green has no region,
// so only something other than a region can bring it in.
Analysis two_colours() {
  Analysis a;
  a.threads = {{"Red", {200, 0, 0}, "1", "B", 0}, {"Blue", {0, 0, 200}, "2", "B", 0}, {"Green", {0, 200, 0}, "3", "B", 0}};
  Region red;
  red.colour = 0;
  red.kind = RegionKind::Fill;
  Region blue;
  blue.colour = 1;
  blue.kind = RegionKind::DontSew;
  a.regions = {red, blue};
  return a;
}

TEST(SewnColours, LeavesOutDroppedAndUnsewnColours) {
  Analysis a = two_colours();
  EXPECT_EQ(a.sewn_colours(0, 3), (std::vector<std::size_t>{0}));
  a.dropped = {0};
  EXPECT_TRUE(a.sewn_colours(0, 3).empty());
}

TEST(SewnColours, KeepsAColourAKeptWordsThreadCarries) {
  Analysis a = two_colours();
  a.words.push_back({Rebuild{"HI", {}}, a.threads[2]});
  EXPECT_EQ(a.sewn_colours(0, 3), (std::vector<std::size_t>{0, 2}));
  // The first argument is where the listing starts: from 1, red at index 0 falls out and the
  // word's green stays.
  EXPECT_EQ(a.sewn_colours(1, 3), (std::vector<std::size_t>{2}));
  // A thread equal in all but its needle is another thread.
  a.words.back().second.needle = 4;
  EXPECT_EQ(a.sewn_colours(0, 3), (std::vector<std::size_t>{0}));
}

TEST(Underlap, ComesFromTheOptionsOrTheFabric) {
  struct Case {
    std::optional<double> given;
    std::string fabric;
    double expected;
  };
  // An amount given in the options wins over the fabric, even when it is zero. With none given, an
  // empty or unknown fabric name falls back to 0.3175.
  for (const auto& c : {Case{0.05, "", 0.05}, Case{std::nullopt, "", 0.3175}, Case{std::nullopt, "No such cloth", 0.3175},
                        Case{std::nullopt, "Knit polo", 0.385}, Case{std::nullopt, "Woven cotton", 0.3175},
                        // A negative amount would shrink fills instead; it acts as none.
                        Case{-0.5, "", 0.0}, Case{0.0, "Knit polo", 0.0}}) {
    SCOPED_TRACE(c.fabric + " " + (c.given ? std::to_string(*c.given) : "none"));
    AutoOpts o;
    o.underlap = c.given;
    o.fabric = c.fabric;
    EXPECT_NEAR(underlap_amount(o), c.expected, 1e-12);
  }
}

TEST(RunConstants, FollowTheFabricAndTheWorkingScale) {
  AutoOpts o;
  Analysis a;
  a.mm_per_px = 0.1;
  a.px_per_mm = 10.0;
  RunConstants k = run_constants(o, a);
  EXPECT_FALSE(k.fabric);
  EXPECT_DOUBLE_EQ(k.pull_comp, 0.2);
  EXPECT_DOUBLE_EQ(k.density, 1.0);
  EXPECT_DOUBLE_EQ(k.spacing, 0.4);
  EXPECT_DOUBLE_EQ(k.s, 10.0);
  // The underlap of 0.3175 mm at 10 px per mm is 3.175 px: u_px is rounded to whole pixels while r
  // keeps the fraction.
  EXPECT_FLOAT_EQ(k.u_px, 3.0f);  // round(3.175)
  EXPECT_FLOAT_EQ(k.r, 3.175f);
  EXPECT_NEAR(k.hold_back, 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(k.trace.reach_px, 2.4);

  o.fabric = "Knit polo";
  // This spacing is not taken as given; it comes out as 2.0.
  o.spacing = 5.0;
  k = run_constants(o, a);
  ASSERT_TRUE(k.fabric);
  EXPECT_DOUBLE_EQ(k.pull_comp, 0.3);
  EXPECT_DOUBLE_EQ(k.spacing, 2.0);
  // 0.01 mm is 0.1 px at this scale and would round to nothing, yet a positive underlap still gets
  // one whole pixel.
  o.underlap = 0.01;
  EXPECT_FLOAT_EQ(run_constants(o, a).u_px, 1.0f);
}

TEST(RunConstants, TurnEachColourBySixtyDegrees) {
  AutoOpts o;
  Analysis a;
  RunConstants k = run_constants(o, a);
  // Starting from the default 45 degrees, colour 3 would be at 225, which is the same row
  // direction as 45, so angles wrap at 180.
  EXPECT_EQ((std::vector<double>{k.colour_angle(0), k.colour_angle(1), k.colour_angle(2), k.colour_angle(3)}),
            (std::vector<double>{45, 105, 165, 45}));
  o.turn_per_colour = false;
  EXPECT_DOUBLE_EQ(run_constants(o, a).colour_angle(2), 45.0);
}

TEST(NewObject, DrawsAFreshIdWithoutLeavingTheObject) {
  design::Design d;
  d.add(design::Shape{}, design::params::Style::Run, 0);
  const auto before = d.objects;
  const auto a = new_object(d, design::Shape{}, design::params::Style::Tatami, 1);
  const auto b = new_object(d, design::Shape{}, design::params::Style::Tatami, 1);
  // new_object only advances the design's id counter. Adding the object to the list is left to the
  // caller, as test_made::appended does.
  EXPECT_EQ(d.objects, before);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(d.next_id, b.id + 1);
  EXPECT_EQ(a.style, design::params::Style::Tatami);
  EXPECT_EQ(a.color, 1u);
}

TEST(ThreadIndex, MatchesColourNumberAndNameButNotBrand) {
  design::Design d;
  d.threads = {{"Red", {200, 0, 0}, "800", "Madeira", 0}};
  // Brand and needle both differ here, yet the existing entry is reused and the list does not
  // grow. This is looser than the match for a kept word's thread in sewn_colours, where another
  // needle means another thread.
  EXPECT_EQ(thread_index(d, {"Red", {200, 0, 0}, "800", "Isacord", 3}), 0u);
  EXPECT_EQ(d.threads.size(), 1u);
  // A different code alone makes a new thread, which is added at the end so that indices already
  // handed out stay valid.
  EXPECT_EQ(thread_index(d, {"Red", {200, 0, 0}, "801", "Madeira", 0}), 1u);
  EXPECT_EQ(d.threads.size(), 2u);
  EXPECT_EQ(d.threads[1].code, "801");
}

}  // namespace
