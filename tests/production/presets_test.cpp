/*
 * Pins the content and order of the built-in preset tables. Most cases pick rows by index and
 * compare whole structs, so a change to one field or a moved row fails a test. Styles are checked
 * by another route: the expected parameters start from the defaults of the style's type and
 * receive the listed edits, so they follow when those defaults change.
 */
#include "production/presets.hpp"

#include <gtest/gtest.h>

namespace production {
namespace {

using design::params::Params;
using design::params::Style;
using design::params::UnderlayKind;

// A row that is added, dropped or moved has to be matched here and in the cases below that use
// fixed indexes, such as f[3] or m[5].
TEST(BuiltinPresets, TablesHaveTheirSizesAndOrder) {
  EXPECT_EQ(builtin_styles().size(), 9u);
  EXPECT_EQ(builtin_fabrics().size(), 7u);
  EXPECT_EQ(builtin_stabilizers().size(), 6u);
  EXPECT_EQ(builtin_thread_weights().size(), 3u);
  EXPECT_EQ(builtin_patches().size(), 4u);
  EXPECT_EQ(machines().size(), 6u);
  EXPECT_EQ(builtin_styles().front().name, "Small text satin (4\u20137 mm)");
  EXPECT_EQ(builtin_styles().back().name, "Stipple background");
  EXPECT_EQ(builtin_stabilizers()[2], (StabilizerPreset{"No-show mesh cutaway", "Light knits and polos; doesn't show through."}));
  EXPECT_EQ(builtin_thread_weights()[1], (ThreadPreset{"60 wt (fine lettering)", 0.8, 60}));
}

TEST(BuiltinPresets, FabricsCarryEveryField) {
  const auto f = builtin_fabrics();
  EXPECT_EQ(f[3], (FabricPreset{"Fleece / towel", 0.25, 0.95, true, true, "Cutaway + water-soluble topping",
                                "Topping keeps stitches above the pile."}));
  // This row differs from f[3] in its second flag, so the pair shows both values of that field.
  EXPECT_EQ(f[6], (FabricPreset{"Performance stretch", 0.35, 1.15, true, false, "Fusible no-show mesh",
                                "Very stretchy: light fills, ballpoint needle."}));
}

TEST(BuiltinPresets, MachineFamiliesStartWithTheFifteenNeedleMachine) {
  const auto m = machines();
  EXPECT_EQ(m[0], (MachinePreset{"Poolin EOX (15 needles)", 1000, 15, formats::Format::Dst}));
  EXPECT_EQ(m[2], (MachinePreset{"Brother / Baby Lock", 800, 1, formats::Format::Pes}));
  EXPECT_EQ(m[5], (MachinePreset{"Bernina / Melco", 800, 1, formats::Format::Exp}));
}

TEST(BuiltinPresets, PatchTemplatesShareBorderAndSpec) {
  const auto p = builtin_patches();
  // The sizes are whole millimetres: 4 in is 101.6 mm, stored as 102, and 2.5 in is 63.5 mm,
  // stored as 64.
  EXPECT_EQ(p[1], (PatchTemplate{"Oval 4 \u00d7 2.5 in", {shapes::ShapeKind::Ellipse, 6, 5, 0.4, false}, 102.0, 64.0, 4.0, true}));
  EXPECT_EQ(p[3].spec.kind, shapes::ShapeKind::Polygon);
  EXPECT_EQ(p[3].height, 66.0);
}

// A built-in style is its type's defaults except for the listed fields and
// the underlay.
struct StyleCase {
  // Position in builtin_styles(), which also gives the test its name, such as Style1.
  std::size_t index;
  const char* name;
  Style style;
  // A plain function pointer is enough because the lambdas in the table capture nothing and work
  // only on the Params they are given.
  void (*edit)(Params&);
  std::vector<design::params::UnderlayLayer> underlay;  // empty: the type's default
};

class BuiltinStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(BuiltinStyle, IsTheTypesDefaultsWithItsChanges) {
  const StyleCase& c = GetParam();
  const SavedStyle got = builtin_styles()[c.index];
  // The order matters: defaults first, then the edits, then the underlay, which replaces the whole
  // default list instead of adding layers to it.
  Params want = Params::for_style(c.style);
  c.edit(want);
  if (!c.underlay.empty()) want.underlay = c.underlay;
  EXPECT_EQ(got.name, c.name);
  EXPECT_EQ(got.style, c.style);
  EXPECT_EQ(got.params, want);
}

using K = UnderlayKind;
// Row 1, for example, takes the satin fill defaults, sets spacing to 0.38 and pull_comp to 0.18,
// and swaps the underlay for an edge and a zigzag layer. Tests are named by index because the
// style names hold spaces and brackets, which are not valid in test names.
INSTANTIATE_TEST_SUITE_P(
    Presets, BuiltinStyle,
    ::testing::Values(
        StyleCase{1, "Lettering satin (8\u201325 mm)", Style::SatinFill,
                  [](Params& p) { p.spacing = 0.38, p.pull_comp = 0.18; },
                  {{K::Edge, 0.3, 2.0, 0, 2.5}, {K::Zigzag, 0.5, 2.0, 0, 2.5}}},
        StyleCase{4, "Dense tatami", Style::Tatami, [](Params& p) { p.spacing = 0.38; }, {}},
        StyleCase{5, "Cap front tatami", Style::Tatami, [](Params& p) { p.pull_comp = 0.25, p.angle = 90; },
                  {{K::Edge, 0.4, 2.0, 0, 2.5}, {K::Fill, 0.5, 2.0, 90, 3.0}}},
        StyleCase{7, "3D foam satin", Style::Satin, [](Params& p) { p.width = 5.0, p.spacing = 0.22, p.foam = true; },
                  {{K::Center, 0.0, 2.0, 0, 2.0}}},
        StyleCase{8, "Stipple background", Style::Stipple, [](Params& p) { p.stitch_len = 2.5, p.spacing = 2.5; }, {}}),
    [](const auto& row) { return "Style" + std::to_string(row.param.index); });

TEST(BuiltinPresets, EveryCallGivesAFreshList) {
  // The edit goes to the caller's own copy; a list shared between calls would return the changed
  // name below.
  auto first = builtin_fabrics();
  first[0].name = "changed";
  EXPECT_EQ(builtin_fabrics()[0].name, "Woven cotton");
}

}  // namespace
}  // namespace production
