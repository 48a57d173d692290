/*
 * Tests the design properties at two levels. The DesignRules tests call the naming, limit, message
 * and preset functions directly. The DesignTab tests drive the drawn panel through Bare, which
 * finds controls by accessible name and role, and then check the design, the toasts and the
 * unsaved flag. Several rules are met at both levels, so a changed caption or limit usually has to
 * be changed in both groups.
 */
#include "app/properties/design.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/canvas_harness.hpp"
#include "app/properties/harness.hpp"
#include "production/apply.hpp"
#include "ui/access.hpp"

namespace {

namespace pr = app::properties;
using design::HoopShape;
using ui::access::Role;

// Both the starting hoop and the expected result of picking the preset. Its name and its fields
// must match the preset exactly, since the tests find the menu line by this name and compare whole
// hoops.
const design::Hoop FOUR_BY_FOUR{"4\u00d74 in (100\u00d7100)", 100, 100, HoopShape::Rect};

// The panel with nothing selected over a design with the 4×4 hoop.
struct Bare : apptest::Panel {
  // The base panel is built first; clearing the selection and settling then brings up the design's
  // own cards before a test looks for a control.
  explicit Bare(design::Design d = with_hoop(FOUR_BY_FOUR)) : Panel(std::move(d), 0) {
    app->selection.clear();
    settle();
  }
  static design::Design with_hoop(design::Hoop h) {
    design::Design d;
    d.hoop = std::move(h);
    return d;
  }
  // Opens a dropdown by its name and clicks one of its lines.
  void pick(std::string_view menu, std::string_view line) {
    click(menu, Role::ComboBox);
    click(line);
  }
  // The selected state is optional, so comparing with true counts a line without one as unmarked.
  bool any_line_marked(const std::vector<std::string>& lines) const {
    return std::ranges::any_of(lines, [&](const std::string& l) { return node(l, Role::Button).selected == true; });
  }
  // Types into a number field of the lower cards once the panel has been
  // scrolled to its end.
  void type_seen(std::string_view field, const char* text) {
    // Scrolling is only requested here; the panel has to settle at its new position before the
    // field can be typed into. The shortcuts button serves as the mark for the end of the panel.
    ui::access::request(node("Keyboard shortcuts", Role::Button).id, ui::access::Action::ScrollIntoView);
    settle();
    type(field, text);
  }
  // The newest toast, or an empty text when there is none, so that a check on a missing toast
  // fails instead of reading the back of an empty list.
  std::string toast() const { return app->toasts.empty() ? std::string() : app->toasts.back().text; }
};

// Whole numbers get no decimal point and fractions keep just the digits they need. resize_hoop
// returns whether the size changed: setting 100 by 100 again returns false and keeps the preset's
// name, while 126.5 by 100 returns true and renames the hoop.
TEST(DesignRules, CustomHoopNamesUseShortestDecimals) {
  struct Case {
    double width, height;
    const char* name;
  } cases[] = {
      {1000, 100, "Custom 1000 \u00d7 100 mm"},
      {126.5, 100, "Custom 126.5 \u00d7 100 mm"},
      {20, 180.25, "Custom 20 \u00d7 180.25 mm"},
  };
  for (const Case& c : cases) EXPECT_EQ(pr::custom_hoop_name(c.width, c.height), c.name);
  design::Hoop h = FOUR_BY_FOUR;
  EXPECT_FALSE(pr::resize_hoop(h, 100, 100));
  EXPECT_EQ(h.name, FOUR_BY_FOUR.name);
  EXPECT_TRUE(pr::resize_hoop(h, 126.5, 100));
  EXPECT_EQ(h.name, "Custom 126.5 \u00d7 100 mm");
  EXPECT_EQ(h.width, 126.5);
}

// Only round hoops call their size a field; rectangles and cap frames share the sewing labels.
TEST(DesignRules, HoopRowsAndSummaryFollowTheShape) {
  struct Case {
    HoopShape shape;
    const char *width, *height, *summary;
  } cases[] = {
      {HoopShape::Rect, "Sewing width", "Sewing height", "H, rectangle"},
      {HoopShape::Round, "Field width", "Field height", "H, round or oval"},
      {HoopShape::Cap, "Sewing width", "Sewing height", "H, cap frame"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pr::hoop_width_param(c.shape).label, c.width);
    EXPECT_EQ(pr::hoop_height_param(c.shape).label, c.height);
    EXPECT_EQ(pr::hoop_summary({"H", 10, 10, c.shape}), c.summary);
  }
  // The hard limits of 20 to 1000 also hold for typed input, as the clamping test on the panel
  // shows.
  EXPECT_EQ(pr::hoop_width_param(HoopShape::Rect).hard.high, 1000);
  EXPECT_EQ(pr::hoop_width_param(HoopShape::Rect).hard.low, 20);
}

// The library's hoops follow the presets, so one hoop of the user's own makes the list one longer
// and stands last.
TEST(DesignRules, HoopMenuListsPresetsThenTheLibrarys) {
  const std::vector<design::Hoop> mine{{"My frame", 150, 150, HoopShape::Round}};
  const auto entries = pr::hoop_entries(mine);
  ASSERT_EQ(entries.size(), design::hoop_presets().size() + 1);
  EXPECT_EQ(entries.front(), design::hoop_presets().front());
  EXPECT_EQ(entries.back(), mine.front());
  EXPECT_EQ(pr::hoop_line(mine.front()), "\uE18A  My frame");
}

TEST(DesignRules, ArtworkNameIsTheLastComponent) {
  EXPECT_EQ(pr::artwork_name("/art/logo.png"), "logo.png");
  EXPECT_EQ(pr::artwork_name("/art/"), "");
  // The escape ends after ff because g is not a hex digit. That single byte is not valid UTF-8 and
  // comes out as U+FFFD, so the name can still be shown.
  EXPECT_EQ(pr::artwork_name("/art/lo\xffgo.png"), "lo\uFFFDgo.png");
  EXPECT_EQ(pr::opacity_of_percent(100), 1.0f);
  EXPECT_EQ(pr::opacity_of_percent(55), 0.55f);
  // Percentages are divided by 100 and capped, so 140 gives 1.0 and not 1.4.
  EXPECT_EQ(pr::opacity_of_percent(140), 1.0f);
}

// Both numbers are written with two decimals, so 0.1 reads 0.10. The topping advice appears for
// fleece and is left out for a preset with both flags off.
TEST(DesignRules, FabricAndWeightMessages) {
  const auto fabrics = production::builtin_fabrics();
  const auto fleece = std::ranges::find(fabrics, std::string("Fleece / towel"), &production::FabricPreset::name);
  ASSERT_NE(fleece, fabrics.end());
  EXPECT_EQ(pr::fabric_message(*fleece),
            "Set up for Fleece / towel: pull compensation 0.25 mm, spacing \u00d70.95, use a topping");
  EXPECT_EQ(pr::fabric_message({"Mine", 0.1, 1.2, false, false, "", ""}),
            "Set up for Mine: pull compensation 0.10 mm, spacing \u00d71.20");
  EXPECT_EQ(pr::weight_caption(40), "40 wt polyester (Richword Selected)");
  // A weight without a caption of its own falls back to the number and its unit.
  EXPECT_EQ(pr::weight_caption(50), "50 wt");
}

// pick_weight returns the message to show, or nothing when the weight is already the current one.
// In that case the design is left alone: the stored 0 is not even rewritten as 40, and the object
// keeps its spacing. Picking 60 stores it, so a second pick of 60 returns nothing.
TEST(DesignRules, PickingTheCurrentWeightDoesNothing) {
  const auto weights = production::builtin_thread_weights();
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 20, 20), design::params::Style::Tatami, 0);
  const double spacing = d.find(id)->params.spacing;
  // An unset weight reads as 40: the 40 wt preset is the current one.
  EXPECT_EQ(pr::pick_weight(d, weights[0]), std::nullopt);
  EXPECT_EQ(d.info.thread_weight, 0);
  EXPECT_EQ(d.find(id)->params.spacing, spacing);
  EXPECT_EQ(pr::pick_weight(d, weights[1]), "Spacing set for 60 wt (fine lettering)");
  EXPECT_EQ(d.info.thread_weight, 60);
  EXPECT_EQ(pr::pick_weight(d, weights[1]), std::nullopt);
}

// The sewing gap has no default to go back to. The longest move has its default at its upper
// limit, so it can only be lowered from there.
TEST(DesignRules, JoiningLimitsAndShortcuts) {
  EXPECT_FALSE(pr::sew_gap_param().default_value);
  EXPECT_EQ(pr::max_move_param().hard.high, 12.1);
  EXPECT_EQ(pr::max_move_param().default_value, 12.1);
  const auto& rows = pr::shortcuts();
  // Stops here on a wrong count, because the checks below index up to row 18. They also pin the
  // order of the rows.
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[7].keys, "Ctrl+0");
  EXPECT_EQ(rows[9].keys, "Ctrl+=  Ctrl+\u2212");
  EXPECT_EQ(rows[11].keys, "Alt");
  EXPECT_EQ(rows[12].keys, "Ctrl");
  EXPECT_EQ(rows[18].does, "Print the worksheet");
}

// The name is built from the clamped width, 1000, and not from the typed 1500. Picking the preset
// then restores the name along with the size.
TEST(DesignTab, TypedWidthIsClampedAndNamesTheHoopUntilAPresetReturns) {
  Bare p;
  p.type("Sewing width", "1500");
  EXPECT_EQ(p.app->design.hoop.width, 1000);
  EXPECT_EQ(p.app->design.hoop.name, "Custom 1000 \u00d7 100 mm");
  EXPECT_TRUE(p.app->unsaved);
  p.pick("Hoop", "\uE3F0  " + FOUR_BY_FOUR.name);
  EXPECT_EQ(p.app->design.hoop, FOUR_BY_FOUR);
}

TEST(DesignTab, PickingTheCurrentHoopStillRefits) {
  Bare p;
  // A zoom of 50 with no fit pending means that a changed zoom must come from the pick. The hoop
  // is the same before and after, so the zoom is the only sign of it.
  p.app->zoom = 50;
  p.app->fit_pending = false;
  p.pick("Hoop", "\uE3F0  " + FOUR_BY_FOUR.name);
  EXPECT_NE(p.app->zoom, 50);
  EXPECT_EQ(p.app->design.hoop, FOUR_BY_FOUR);
}

// The labels follow the current shape: clicking Rectangle changes the hoop's shape, and the same
// field then goes by its sewing name.
TEST(DesignTab, RoundHoopsNameTheirField) {
  Bare p(Bare::with_hoop({"Round", 150, 150, HoopShape::Round}));
  EXPECT_TRUE(p.shown("Field width", Role::NumericField));
  EXPECT_TRUE(p.shown("Field height", Role::NumericField));
  EXPECT_FALSE(p.shown("Sewing width", Role::NumericField));
  p.click("Rectangle", Role::RadioButton);
  EXPECT_EQ(p.app->design.hoop.shape, HoopShape::Rect);
  EXPECT_TRUE(p.shown("Sewing width", Role::NumericField));
}

// The first fabric fills in the stabilizer, but a later one leaves it as it stands: after Woven
// cotton the fabric has changed and fleece's stabilizer is still there.
TEST(DesignTab, FleeceSetsItsStabilizerOnceAndSaysSo) {
  Bare p;
  p.pick("Fabric", "Fleece / towel");
  EXPECT_EQ(p.toast(), "Set up for Fleece / towel: pull compensation 0.25 mm, spacing \u00d70.95, use a topping");
  EXPECT_EQ(p.app->design.info.fabric, "Fleece / towel");
  EXPECT_EQ(p.app->design.info.stabilizer, "Cutaway + water-soluble topping");
  EXPECT_TRUE(p.shown("Fabric", Role::ComboBox));
  p.click("Stabilizer", Role::ComboBox);
  std::vector<std::string> stabilizers;
  for (const auto& s : production::builtin_stabilizers()) stabilizers.push_back(s.name);
  // Fleece's stabilizer text combines two materials and equals none of the names in the menu, so
  // no line may be marked as the current one.
  EXPECT_FALSE(p.any_line_marked(stabilizers));
  // The second click closes the menu again before the Fabric menu is used.
  p.click("Stabilizer", Role::ComboBox);
  p.pick("Fabric", "Woven cotton");
  EXPECT_EQ(p.app->design.info.fabric, "Woven cotton");
  EXPECT_EQ(p.app->design.info.stabilizer, "Cutaway + water-soluble topping");
  // The same fabric applies again and says so again.
  p.app->toasts.clear();
  p.pick("Fabric", "Woven cotton");
  EXPECT_TRUE(p.toast().starts_with("Set up for Woven cotton"));
}

// A stored weight of 0 is shown as 40, so picking the 40 line gives no toast and leaves the design
// unmarked. Picking 30 does both, which shows that the first pick was skipped on purpose.
TEST(DesignTab, ThreadWeightZeroShowsFortyAndTheCurrentWeightDoesNothing) {
  Bare p;
  const auto& weight = p.node("Thread weight", Role::ComboBox);
  EXPECT_EQ(weight.value, "40 wt polyester (Richword Selected)");
  p.pick("Thread weight", "40 wt polyester (Richword Selected)");
  EXPECT_TRUE(p.app->toasts.empty());
  EXPECT_FALSE(p.app->unsaved);
  p.pick("Thread weight", "30 wt (bold)");
  EXPECT_EQ(p.toast(), "Spacing set for 30 wt (bold)");
  EXPECT_EQ(p.app->design.info.thread_weight, 30);
  EXPECT_TRUE(p.app->unsaved);
}

TEST(DesignTab, InchesShowFromTheNextFrameAndMarkNothing) {
  design::Design d = Bare::with_hoop(FOUR_BY_FOUR);
  // A trim length of 5 differs from the default of 3.0 mm, which makes the reset button appear.
  // Its caption carries the unit, so it shows the switch to inches: 3.0 / 25.4 is about 0.118.
  d.sewing.trim_len = 5;
  Bare p(std::move(d));
  p.click("Joining objects");
  EXPECT_TRUE(p.shown("Back to the default, 3.0 mm", Role::Button));
  p.click("Inches", Role::RadioButton);
  EXPECT_EQ(p.app->library.units, production::Units::Inches);
  EXPECT_TRUE(p.shown("Back to the default, 0.118 in", Role::Button));
  // The units belong to the library and not to the design, so switching them must neither mark the
  // design unsaved nor leave an edit to undo.
  EXPECT_FALSE(p.app->unsaved);
  EXPECT_FALSE(p.app->history.dirty);
}

// The field works in percent and the design stores a fraction: 100 is stored as 1.0, and the reset
// gives 0.55 rather than the 0.3 that the backdrop came with.
TEST(DesignTab, OpacityIsStoredAsAFractionAndResetsTo55) {
  design::Design d = Bare::with_hoop(FOUR_BY_FOUR);
  d.backdrop = design::Backdrop{"/art/logo.png", {0, 0}, 60, 0.3f, true};
  Bare p(std::move(d));
  EXPECT_TRUE(p.shown("logo.png", Role::Label));
  EXPECT_TRUE(p.shown("Remove", Role::Button));
  p.type("Opacity", "100");
  EXPECT_EQ(p.app->design.backdrop->opacity, 1.0f);
  p.click("Back to the default, 55%");
  EXPECT_FLOAT_EQ(p.app->design.backdrop->opacity, 0.55f);
  p.click("Remove");
  // Removing the artwork empties the optional backdrop, and the card goes back to offering an
  // import.
  EXPECT_FALSE(p.app->design.backdrop);
  EXPECT_TRUE(p.shown("\uE2CA  Import artwork\u2026", Role::Button));
  EXPECT_FALSE(p.shown("Remove", Role::Button));
}

// Opening the card must not count as an edit. The typed 20 is then held to the limit of 12.1, and
// it is this change of the stored value that marks the design unsaved.
TEST(DesignTab, JoiningMarksOnlyAChangedValue) {
  Bare p;
  p.click("Joining objects");
  p.settle();
  EXPECT_FALSE(p.app->unsaved);
  p.type_seen("Longest stitch", "20");
  EXPECT_EQ(p.app->design.sewing.max_move, 12.1);
  EXPECT_TRUE(p.app->unsaved);
}

}  // namespace
