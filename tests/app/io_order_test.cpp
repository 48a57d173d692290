/*
 * Checks two commands that rearrange a whole design: proposing and applying a sewing order, and
 * laying out one copy per name. Sorting only stores a proposal and opens a dialog; apply_proposal
 * then reorders the objects and clears it. The name grid takes its names and column count from the
 * form and changes the design directly, and the next frame brings the shown pattern up to date.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "app/harness.hpp"

namespace {

using apptest::Harness;
using apptest::setup_done;

design::geometry::Nodes square(double x, double y, double side) {
  using design::geometry::Node;
  return {Node::corner({x, y}), Node::corner({x + side, y}), Node::corner({x + side, y + side}),
          Node::corner({x, y + side})};
}

TEST(SewingOrder, TheProposalIsShownFirstAndTheLatestOneIsApplied) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  design::Design d;
  // Four squares alternating between two threads: two colour changes too many.
  for (int i = 0; i < 4; ++i) {
    // Threads run 0, 1, 0, 1, which takes three changes, where 0, 0, 1, 1 takes one. Squares of
    // side 10 placed every 12 units do not touch.
    d.add(design::Shape{design::Area{{square(i * 12.0, 0, 10)}}}, design::params::Style::Tatami,
          static_cast<std::size_t>(i % 2));
  }
  a.set_design(d);
  a.sort_by_color();
  EXPECT_EQ(a.forms.dialog, app::Dialog::Optimize);
  ASSERT_TRUE(a.proposal);
  EXPECT_EQ(a.design, d);
  EXPECT_LT(a.proposal->after.color_changes, a.proposal->before.color_changes);
  // A second command replaces the proposal; accepting applies that one.
  a.sort_by_color();
  // These values are set by hand so that the toast and the new order can only come from the stored
  // proposal. The order lists old indexes, so a leading 3 puts the old fourth object first.
  a.proposal->order = {3, 2, 1, 0};
  a.proposal->before.color_changes = 9;
  a.proposal->after.color_changes = 4;
  a.proposal->before.trims = 12;
  a.proposal->after.trims = 7;
  a.apply_proposal();
  EXPECT_FALSE(a.proposal);
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Sequence optimised: 9 → 4 colour changes, 12 → 7 trims");
  EXPECT_EQ(a.design.objects[0].id, d.objects[3].id);
  EXPECT_TRUE(a.unsaved);
  // Accepting with no proposal only closes the dialog.
  a.forms.dialog = app::Dialog::Optimize;
  a.apply_proposal();
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  EXPECT_EQ(a.toasts.size(), 1u);
}

TEST(NameGrid, OneGroupedCopyPerNameInOneUndoStep) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  design::Design d;
  d.name = "Tag";
  design::Lettering l;
  l.text = "{name}";
  d.add(design::Shape{design::Text{l}}, design::params::Style::SatinFill, 0);
  a.set_design(d);
  // The blank line makes no copy, so three lines give two.
  a.forms.names_text = "Ann\n\n Bob \n";
  a.forms.grid_columns = 0;
  a.forms.dialog = app::Dialog::Personalize;
  a.make_name_grid();
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Laid out 2 copies");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  // Two objects, not three: the original lettering does not stay beside its copies.
  ASSERT_EQ(a.design.objects.size(), 2u);
  EXPECT_NE(a.design.objects[0].group, a.design.objects[1].group);
  // One column: the copies sit one above the other.
  const geom::BBox first = design::object_bbox(a.design.objects[0]);
  const geom::BBox second = design::object_bbox(a.design.objects[1]);
  // Either copy may be the upper one; they only have to be apart in y.
  EXPECT_TRUE(first.max_y < second.min_y || second.max_y < first.min_y);
  EXPECT_TRUE(a.fit_pending);
  h.frame();
  ASSERT_TRUE(a.history.undo(a.design));
  EXPECT_EQ(a.design, d);

  a.toasts.clear();
  a.forms.names_text = "  \n";
  a.forms.dialog = app::Dialog::Personalize;
  a.make_name_grid();
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Add some names first, one per line.");
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_EQ(a.forms.dialog, app::Dialog::Personalize);
}

TEST(NameGrid, TheFrameAfterShowsThePlanOfTheGridMadeAfresh) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  design::Design d;
  design::Lettering team;
  team.text = "Team";
  team.origin = {0, -12};
  d.add(design::Shape{design::Text{team}}, design::params::Style::SatinFill, 0);
  a.set_design(d);
  a.add_name_lettering();
  h.frame();  // the opened design's stitches are made, as when the dialog opens
  a.forms.names_text = "Ann\nBenedict\nCy\n";
  a.forms.grid_columns = 2;
  a.make_name_grid();
  h.frame();
  design::Design fresh = a.design;
  // The copy drops its cached stitches and makes them all again. Had the grid kept stitches from
  // before the layout, the shown pattern would differ from this plan.
  fresh.invalidate_all();
  ASSERT_TRUE(stitch::ensure_cache(fresh, a.fonts));
  const auto plan = stitch::plan::assemble(fresh, fresh.sewing);
  ASSERT_TRUE(plan);
  EXPECT_EQ(a.pattern, *plan);
}

}  // namespace
