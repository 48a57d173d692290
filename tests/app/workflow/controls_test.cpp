/*
 * Pins down how a name written in a script is matched to a control on screen. Names are first
 * reduced to a plain form, then looked up in a list the tests build by hand with control(), so no
 * window or application runs. The lookup weighs layer, exactness, role and list order, and gives
 * an empty result when nothing fits. The last tests cover fields found through the label before
 * them and the wording used in reports.
 */
#include "app/workflow/controls.hpp"

#include <gtest/gtest.h>

namespace {

namespace wf = app::workflow;

// The defaults describe a control that can be found: enabled, with a 40 by 20 area. The static
// counter gives ids that differ between tests as well.
wf::Control control(std::string name, wf::Role role = wf::Role::Button, std::uint8_t layer = 0) {
  wf::Control c;
  c.name = std::move(name);
  c.role = role;
  c.layer = layer;
  c.clickable = role == wf::Role::Button || role == wf::Role::CheckBox;
  c.rect = wf::RectF{0, 0, 40, 20};
  static std::uint64_t next = 1;
  c.id = next++;
  return c;
}

TEST(WorkflowControls, PlainFormDropsGlyphsAndExtraSpace) {
  EXPECT_EQ(wf::plain("\xEE\x8A\xB2  Save"), "Save");
  EXPECT_EQ(wf::plain("  Save   as \n"), "Save as");
  // Other white space counts too; a stray byte reads as the replacement character.
  EXPECT_EQ(wf::plain("\t Save\xC2\xA0" "as\xFF "), "Save as\xEF\xBF\xBD");
  const std::vector<wf::Control> cs{control(wf::plain("\xEE\x8A\xB2  Save"))};
  EXPECT_TRUE(wf::find(cs, "Save"));
}

TEST(WorkflowControls, NothingCapturedFindsNothing) { EXPECT_FALSE(wf::find({}, "Save")); }

TEST(WorkflowControls, ADialogsControlWinsOverTheWindows) {
  const std::vector<wf::Control> cs{control("Cancel"), control("Cancel", wf::Role::Button, 1)};
  ASSERT_TRUE(wf::find(cs, "Cancel"));
  EXPECT_EQ(wf::find(cs, "Cancel")->layer, 1);
  // The third argument picks the nth match and counts within the winning layer, so the window's
  // own Cancel does not become the second one.
  EXPECT_FALSE(wf::find(cs, "Cancel", 2));
}

TEST(WorkflowControls, ExactNamesBeforePrefixes) {
  const std::vector<wf::Control> cs{control("Save as"), control("Save")};
  EXPECT_EQ(wf::find(cs, "Save")->name, "Save");
  // No control is called exactly Sav, so prefixes count, in list order: Save as is first and Save
  // second. Counting starts at 1, which is why 0 finds nothing.
  EXPECT_EQ(wf::find(cs, "Sav")->name, "Save as");
  EXPECT_EQ(wf::find(cs, "Sav", 2)->name, "Save");
  EXPECT_FALSE(wf::find(cs, "Sav", 0));
}

TEST(WorkflowControls, DisabledAndFlatControlsAreNeverFound) {
  wf::Control off = control("Export");
  off.disabled = true;
  wf::Control flat = control("Import");
  // Its upper and lower edges are both 10, so the control has no height and nothing to click.
  flat.rect = wf::RectF{0, 10, 40, 10};
  wf::Control none = control("Open");
  none.rect.reset();
  const std::vector<wf::Control> cs{off, flat, none};
  EXPECT_FALSE(wf::find(cs, "Export"));
  EXPECT_FALSE(wf::find(cs, "Import"));
  EXPECT_FALSE(wf::find(cs, "Open"));
}

TEST(WorkflowControls, AButtonBeforeALabelOfTheSameName) {
  const std::vector<wf::Control> cs{control("Density", wf::Role::Label), control("Density")};
  EXPECT_EQ(wf::find(cs, "Density")->role, wf::Role::Button);
}

TEST(WorkflowControls, FieldAfterALabel) {
  std::vector<wf::Control> cs{control("Width", wf::Role::Label), control("Reset"), control("", wf::Role::Slider),
                              control("Angle", wf::Role::Label), control("Angle", wf::Role::Label),
                              control("", wf::Role::TextInput)};
  // Reset is skipped because a button is not a field. The two Angle labels in a row show that a
  // label is passed over too.
  EXPECT_EQ(wf::field_after(cs, "Width")->role, wf::Role::Slider);
  EXPECT_EQ(wf::field_after(cs, "Angle")->role, wf::Role::TextInput);
  // With the text input gone no field follows Angle; the slider does not count, as it comes before
  // the label.
  cs.pop_back();
  EXPECT_FALSE(wf::field_after(cs, "Angle"));
  EXPECT_FALSE(wf::field_after(cs, "Missing"));
}

TEST(WorkflowControls, Descriptions) {
  wf::Control grid = control("Grid", wf::Role::CheckBox);
  grid.toggled = 1;
  EXPECT_EQ(wf::long_description(grid), "CheckBox \"Grid\" (on)");
  grid.toggled = 0;
  EXPECT_EQ(wf::long_description(grid), "CheckBox \"Grid\" (off)");
  EXPECT_EQ(wf::short_description(control("Say \"hi\"")), "Button \"Say \\\"hi\\\"\"");
}

}  // namespace
