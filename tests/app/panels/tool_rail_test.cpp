/*
 * Tests the tool rail, first through its sizing, naming and highlight rules, then as drawn in
 * harness windows of two heights. The rules work on the table from rail_groups(), whose entries
 * either carry a tool or open a dialog. The window tests find the same buttons by their accessible
 * names and check their height, their selected state and the dialog that a click opens.
 */
#include "app/panels/tool_rail.hpp"

#include <gtest/gtest.h>

#include "app/harness.hpp"
#include "ui/access.hpp"

namespace {

namespace panels = app::panels;

// Thirteen buttons share what is left of the height. 598 / 13 = 46 is just enough for the tall
// form; 597 / 13 is about 45.9, so the rail turns compact and caps the button at 34. 390 / 13
// gives 30 as it is, and 141 / 13, about 10.8, is raised to 26.
TEST(ToolRail, ButtonSizeByHeight) {
  // 59 of the height goes to the separators and the spacing.
  const struct {
    float height, button;
    bool tall;
  } cases[] = {
      {598 + 59, 46, true},
      {597 + 59, 34, false},  // 45.9 capped
      {13 * 30 + 59, 30, false},
      {200, 26, false},       // very short: the smallest buttons, and the list scrolls
  };
  for (const auto& c : cases) {
    const panels::RailSize s = panels::rail_size(c.height);
    EXPECT_FLOAT_EQ(s.button, c.button) << c.height;
    EXPECT_EQ(s.tall, c.tall) << c.height;
  }
}

TEST(ToolRail, TableAndAccessibleNames) {
  const char* names[] = {"Select and transform", "Edit points and curves", "Edit single stitches", "Run stitch",
                         "Satin column",         "Fill area",              "Shapes",               "Lettering",
                         "Stitch direction tool", "Measure a distance",    "Hand",                 "Auto-digitize artwork",
                         "Patch or applique"};
  std::size_t i = 0, tools = 0;
  for (const auto group : panels::rail_groups()) {
    for (const panels::RailEntry& e : group) {
      // Stops before reading past the names if the rail has gained an entry; the count after the
      // loops catches a lost one.
      ASSERT_LT(i, std::size(names));
      EXPECT_EQ(panels::rail_name(e.tooltip), names[i++]);
      tools += e.tool.has_value();
    }
  }
  EXPECT_EQ(i, std::size(names));
  // The two entries without a tool are the ones that open dialogs.
  EXPECT_EQ(tools, 11u);
  EXPECT_EQ(panels::rail_groups()[0].size(), 3u);
  EXPECT_EQ(panels::rail_groups()[3].size(), 2u);
}

// Looks entries up by caption, not tooltip. Throwing makes a misspelt caption fail the test, as
// there is no entry to refer to.
const panels::RailEntry& entry(std::string_view caption) {
  for (const auto group : panels::rail_groups()) {
    for (const panels::RailEntry& e : group) {
      if (e.caption == caption) return e;
    }
  }
  throw std::logic_error("no such rail entry");
}

// A tool's entry follows the current tool, but a guide curve in progress takes the highlight off
// Run without passing it to Select; Fill keeps its own. Auto and Patch follow the open dialog
// instead.
TEST(ToolRail, Highlight) {
  using app::Dialog;
  using app::Tool;
  EXPECT_TRUE(panels::rail_selected(entry("Run"), Tool::Run, false, Dialog::None));
  EXPECT_FALSE(panels::rail_selected(entry("Run"), Tool::Run, true, Dialog::None));  // drawing a guide curve
  EXPECT_FALSE(panels::rail_selected(entry("Select"), Tool::Run, true, Dialog::None));
  EXPECT_TRUE(panels::rail_selected(entry("Fill"), Tool::Fill, true, Dialog::None));
  EXPECT_TRUE(panels::rail_selected(entry("Auto"), Tool::Select, false, Dialog::Auto));
  EXPECT_FALSE(panels::rail_selected(entry("Auto"), Tool::Select, false, Dialog::Patch));
  EXPECT_TRUE(panels::rail_selected(entry("Patch"), Tool::Select, false, Dialog::Patch));
  EXPECT_FALSE(panels::rail_selected(entry("Patch"), Tool::Select, false, Dialog::None));
}

// A missing button counts as height 0, which fails each of the checks below instead of
// dereferencing null.
float height_of(std::string_view name) {
  const ui::access::Node* n = ui::access::find(name);
  return n ? n->y1 - n->y0 : 0;
}

TEST(ToolRail, TallAndCompactInTheWindow) {
  {
    apptest::Harness h(1600, 1000, apptest::setup_done);
    h.settle();
    EXPECT_FLOAT_EQ(height_of("Select and transform"), 46);
    EXPECT_FLOAT_EQ(height_of("Patch or applique"), 46);
    const ui::access::Node* run = ui::access::find("Run stitch");
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(*run->selected);
    EXPECT_TRUE(*ui::access::find("Select and transform")->selected);
  }
  {
    // The lower window must give the compact form, so the height is checked against that form's
    // range of 26 to 34.
    apptest::Harness h(1600, 640, apptest::setup_done);
    h.settle();
    const float compact = height_of("Select and transform");
    EXPECT_GE(compact, 26);
    EXPECT_LE(compact, 34);
  }
}

TEST(ToolRail, ActionButtonsOpenTheirDialogs) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  h.settle();
  h.click("Patch or applique");
  EXPECT_EQ(a.forms.dialog, app::Dialog::Patch);
  a.forms.dialog = app::Dialog::None;
  a.design.backdrop = design::Backdrop{};
  h.frame();
  h.click("Auto-digitize artwork");
  EXPECT_EQ(a.forms.dialog, app::Dialog::Auto);
  // Draws the rail again with the dialog open before the button's highlight is read.
  h.frame();
  EXPECT_TRUE(*ui::access::find("Auto-digitize artwork")->selected);
}

}  // namespace
