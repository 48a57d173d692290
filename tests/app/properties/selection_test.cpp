/*
 * Tests the panel for several selected objects: shared stitch types, arranging, combining, and
 * locking the sewing order. Each test builds a small design, opens a panel with everything in it
 * selected, clicks a button by its caption, and reads the result from the app's own design,
 * selection, toasts or dialog state. The design passed in serves as the starting point, and
 * changes are looked for in the panel's app.
 */
#include <gtest/gtest.h>

#include "app/canvas_harness.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/harness.hpp"

namespace {

namespace pr = app::properties;
using apptest::lettering_ab;
using apptest::Panel;
using apptest::two_stitches;
using design::params::Style;
using ui::access::Role;

design::Shape open_line() {
  return design::Path{{apptest::Node::corner({0, 30}), apptest::Node::corner({20, 30})}, false};
}

// A panel over the design with every object selected.
struct Several : Panel {
  // The design needs at least one object, since the panel first opens on the front one. The
  // selection is then rebuilt in the order of the design's objects, and settling redraws the panel
  // for it.
  explicit Several(design::Design d) : Panel(d, d.objects.front().id) {
    app->selection.clear();
    for (const auto& o : app->design.objects) app->selection.push_back(o.id);
    settle();
  }
  double left(std::size_t i) const { return design::object_bbox(app->design.objects[i]).min_x; }
  double centre_x(std::size_t i) const {
    const auto b = design::object_bbox(app->design.objects[i]);
    return (b.min_x + b.max_x) / 2;
  }
};

TEST(MultiStyles, OnlyWhatEveryShapeAllowsInTheFirstOnesOrder) {
  design::Design d;
  const auto text = d.add(lettering_ab(), Style::SatinFill, 0);
  const auto line = d.add(open_line(), Style::Run, 0);
  const auto manual = d.add(two_stitches(), Style::Run, 0);
  // The line is listed before the text although it was added after it: the order of the result
  // follows the ids passed in, not the design.
  const std::vector<std::uint64_t> two{line, text};
  EXPECT_EQ(pr::common_styles(d, two), (std::vector<Style>{Style::Run, Style::Bean, Style::Satin}));
  const std::vector<std::uint64_t> three{line, text, manual};
  // Manual stitches share no style with the others, so nothing is left to offer, and below the
  // whole card is missing.
  EXPECT_TRUE(pr::common_styles(d, three).empty());

  Several p(d);
  EXPECT_FALSE(p.card("Stitch type"));
  EXPECT_TRUE(p.shown("3 objects", Role::Label));
}

TEST(MultiStyles, PickingChangesOnlyTheObjectsThatDiffer) {
  design::Design d;
  d.add(open_line(), Style::Satin, 0);
  d.add(open_line(), Style::Run, 0);
  d.objects[0].params.width = 3.3;  // not a satin default: kept only when left alone
  Several p(d);
  EXPECT_TRUE(p.card("Stitch type"));
  // One satin and one run: a button counts as selected only when all the objects agree.
  EXPECT_EQ(p.node("Satin", Role::Button).selected, false);
  p.click("Satin");
  // The first object was a satin already, so it must not be given the defaults again, which would
  // lose its 3.3.
  EXPECT_EQ(p.app->design.objects[0].params.width, 3.3);
  EXPECT_EQ(p.app->design.objects[1].style, Style::Satin);
  EXPECT_TRUE(p.app->unsaved);
}

TEST(MultiArrange, AlignsSpacesAndGroups) {
  design::Design d;
  d.add(apptest::square(-10, 0, 0, 10), Style::Tatami, 0);
  d.add(apptest::square(5, 20, 15, 30), Style::Tatami, 0);
  {
    Several p(d);
    // Spacing needs objects between the two outer ones, so with two selected the buttons are
    // disabled.
    EXPECT_FALSE(p.node("Space across", Role::Button).enabled);
    EXPECT_FALSE(p.node("Space down", Role::Button).enabled);
    const double first = p.left(0);
    p.click("Align left edges");
    // The left edges start at -10 and 5; the leftmost one is the target, so the first square stays
    // and the second moves.
    EXPECT_NEAR(p.left(0), first, 1e-9);
    EXPECT_NEAR(p.left(1), first, 1e-9);
    // A group takes the next free id and uses it up, so the counter moves on by exactly one.
    const auto next = p.app->design.next_id;
    p.click("\uE2E2  Group");
    EXPECT_EQ(p.app->design.objects[0].group, next);
    EXPECT_EQ(p.app->design.objects[1].group, next);
    EXPECT_EQ(p.app->design.next_id, next + 1);
    EXPECT_TRUE(p.shown("2 objects, grouped", Role::Label));
    p.click("\uE2E4  Ungroup");
    EXPECT_FALSE(p.app->design.objects[0].group);
  }
  design::Design four;
  // The centres are at 2, 92, 12 and 32. The outer two stay, and the inner two go to 2 + 90 / 3 =
  // 32 and 2 + 60 = 62, so the outer ones are found by position and not by their place in the
  // list.
  for (double x : {0.0, 90.0, 10.0, 30.0}) four.add(apptest::square(x, 0, x + 4, 4), Style::Tatami, 0);
  Several p(four);
  const double a = p.centre_x(0), b = p.centre_x(1);
  p.click("Space across");
  EXPECT_NEAR(p.centre_x(0), a, 1e-9);
  EXPECT_NEAR(p.centre_x(1), b, 1e-9);
  EXPECT_NEAR(p.centre_x(2), a + (b - a) / 3, 1e-9);
  EXPECT_NEAR(p.centre_x(3), a + 2 * (b - a) / 3, 1e-9);
}

TEST(MultiCombine, WithHolesKeepsTheBackMostAndRefusalsAreToasts) {
  design::Design d;
  d.add(apptest::square(0, 0, 20, 20), Style::Tatami, 0);
  d.add(apptest::square(5, 5, 15, 15), Style::Tatami, 0);
  const auto back = d.objects[0].id;
  {
    Several p(d);
    p.click("With holes");
    // The combined shape keeps the id of the object added first, and it alone stays selected.
    EXPECT_EQ(p.app->selection, std::vector<std::uint64_t>{back});
    EXPECT_EQ(p.app->toasts.back().text, "Combined: overlaps are now holes");
  }
  design::Design lines;
  lines.add(open_line(), Style::Run, 0);
  lines.add(open_line(), Style::Run, 0);
  Several p(lines);
  p.click("With holes");
  // Open lines have no area to combine, so the click gives an error toast and leaves both objects
  // in place.
  EXPECT_TRUE(p.app->toasts.back().error);
  EXPECT_EQ(p.app->toasts.back().text, "Select two or more filled shapes to combine.");
  EXPECT_EQ(p.app->design.objects.size(), 2u);
  // This button changes nothing by itself; it opens the offset dialog with the overlaps option
  // already set.
  p.click("Remove overlaps\u2026");
  EXPECT_EQ(p.app->forms.dialog, app::Dialog::Offset);
  EXPECT_TRUE(p.app->forms.offset_overlaps);
}

TEST(MultiSequence, KeepInPlaceSetsEveryLock) {
  design::Design d;
  d.add(apptest::square(0, 0, 10, 10), Style::Tatami, 0);
  d.add(apptest::square(20, 0, 30, 10), Style::Tatami, 0);
  Several p(d);
  p.click("\uE2FA  Keep in place");
  EXPECT_TRUE(p.app->design.objects[0].seq.locked);
  EXPECT_TRUE(p.app->design.objects[1].seq.locked);
  // Once all are locked the button offers the reverse, so it has to be found by its new caption.
  p.click("\uE306  Let optimize move them");
  EXPECT_FALSE(p.app->design.objects[1].seq.locked);
}

}  // namespace
