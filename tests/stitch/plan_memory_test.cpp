// Assembly after an edit from what the assembly before it kept: the plan is
// the one a whole assembly makes, whatever the edit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "stitch/fixture.hpp"
#include "stitch/plan_check.hpp"
#include "support/param_name.hpp"

namespace {

using design::params::Style;
using geom::Pt;

design::EmbObject& add_square(design::Design& d, double x, double y, double side, std::size_t color) {
  design::Area a;
  a.rings.push_back(design::geometry::corners({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}));
  auto& o = *d.find(d.add(a, Style::Tatami, color));
  o.params.spacing = 0.4;  // dense: hides travel sewn before it
  return o;
}

// Runs needing trims among touching fills of two threads, a branched run, a
// stop after an object and lettering: every kind of move looks at other objects.
design::Design base() {
  design::Design d;
  for (int i = 0; i < 6; ++i) stitch_test::add_line(d, {{-40.0 + 7 * i, -30}, {-37.0 + 7 * i, -27}});
  for (int i = 0; i < 12; ++i) add_square(d, -30.0 + (i % 4) * 9.5, -20.0 + (i / 4) * 9.5, 10.0, i % 5 == 0 ? 1 : 0);
  d.objects[8].seq.branch = true;
  d.objects[12].seq.stop_after = true;
  design::Lettering l;
  l.text = "Ab";
  l.height = 8.0;
  d.add(design::Text{l}, Style::SatinFill, 0);
  d.objects.back().translate({-20, 12});
  for (int i = 0; i < 4; ++i) add_square(d, 12.0, -20.0 + 9.0 * i, 9.5, 1);
  return d;
}

struct Edit {
  std::string name;
  std::function<void(design::Design&)> apply;
};

const Edit kEdits[] = {
    {"nothing", [](design::Design&) {}},
    {"a fill moved", [](design::Design& d) { d.objects[10].translate({0.5, 0.0}); }},
    {"the first object moved", [](design::Design& d) { d.objects[0].translate({0.0, 2.0}); }},
    {"the last object moved", [](design::Design& d) { d.objects.back().translate({3.0, 0.0}); }},
    {"a fill recoloured", [](design::Design& d) { d.objects[9].color = 1; }},
    {"a fill moved onto its neighbour", [](design::Design& d) { d.objects[7].translate({9.5, 0.0}); }},
    {"a fill made sparse, hiding no travel", [](design::Design& d) {
       d.objects[13].params.spacing = 2.0;
       d.objects[13].invalidate();
     }},
    {"a run replaced by a dense fill", [](design::Design& d) {
       design::Design extra;
       add_square(extra, -33.0, -31.0, 5.0, 0);
       d.objects[2] = extra.objects.front();
     }},
    {"a fill hidden", [](design::Design& d) { d.objects[14].visible = false; }},
    {"a fill removed", [](design::Design& d) { d.objects.erase(d.objects.begin() + 11); }},
    {"the first object removed", [](design::Design& d) { d.objects.erase(d.objects.begin()); }},
    {"a fill inserted",
     [](design::Design& d) {
       design::Design extra;
       add_square(extra, -25.0, -16.0, 6.0, 0);
       d.objects.insert(d.objects.begin() + 9, extra.objects.front());
     }},
    {"a fill appended", [](design::Design& d) { add_square(d, 20.0, 20.0, 8.0, 0); }},
    {"a fill of the branched run's colour appended after it",
     [](design::Design& d) {
       design::Design extra;
       add_square(extra, -10.0, 30.0, 5.0, 0);
       d.objects.insert(d.objects.begin() + 9, extra.objects.front());
     }},
    {"the object with a stop renamed", [](design::Design& d) { d.objects[12].name = "Renamed"; }},
    {"the lettering edited", [](design::Design& d) {
       auto& l = d.objects[18].shape.get_if<design::Text>()->lettering;
       l.text = "Abc";
       d.objects[18].invalidate();
     }},
    {"the trim distance changed", [](design::Design& d) { d.sewing.trim_len = 1.5; }},
    {"a thread changed", [](design::Design& d) { d.threads[1].rgb = {250, 250, 250}; }},
    {"every object regenerated", [](design::Design& d) { d.invalidate_all(); }},
};

stitch::Pattern whole(design::Design& d, lettering::FontCache& fonts) {
  stitch::ensure_cache(d, fonts);
  return stitch::plan::assemble(d, d.sewing).value();
}

class PlanMemory : public ::testing::TestWithParam<Edit> {};

TEST_P(PlanMemory, AnEditGivesTheWholeAssemblysPlan) {
  lettering::FontCache fonts;
  design::Design d = base();
  stitch::ensure_cache(d, fonts);
  stitch::plan::Memory memory;
  const auto before = stitch::plan::assemble(d, d.sewing, memory).value();
  ASSERT_EQ(before, stitch::plan::assemble(d, d.sewing).value());
  ASSERT_TRUE(stitch_test::check_plan(before));
  GetParam().apply(d);
  const auto expected = whole(d, fonts);
  const auto after = stitch::plan::assemble(d, d.sewing, memory).value();
  EXPECT_EQ(after.stitches, expected.stitches);
  EXPECT_EQ(after.meta, expected.meta);
  EXPECT_EQ(after.colors, expected.colors);
  EXPECT_EQ(after.threads, expected.threads);
  EXPECT_EQ(after.stops, expected.stops);
}

INSTANTIATE_TEST_SUITE_P(Edits, PlanMemory, ::testing::ValuesIn(kEdits),
                         [](const auto& tp) { return test_support::param_name(tp.param.name); });

// One memory through every edit in turn, as a window keeps it.
TEST(PlanMemory, EditsInTurnEachGiveTheWholeAssemblysPlan) {
  lettering::FontCache fonts;
  design::Design d = base();
  stitch::ensure_cache(d, fonts);
  stitch::plan::Memory memory;
  (void)stitch::plan::assemble(d, d.sewing, memory).value();
  for (const Edit& e : kEdits) {
    e.apply(d);
    const auto expected = whole(d, fonts);
    EXPECT_EQ(stitch::plan::assemble(d, d.sewing, memory).value(), expected) << e.name;
  }
}

}  // namespace
