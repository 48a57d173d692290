// The offset and remove-overlaps dialog.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "ui/access.hpp"

namespace {

namespace dlg = app::dialogs;
using design::geometry::Node;
using design::params::Style;

// The sign picks the verb and the flag picks inches: -2.5 mm is 2.5 / 25.4 = 0.098, shown as
// "Shrunk by 0.10 in". Zero counts as grown.
TEST(OffsetParts, MessagesInBothUnitsAndCounts) {
  EXPECT_EQ(dlg::offset_done(-2.5, true), "Shrunk by 0.10 in");
  EXPECT_EQ(dlg::offset_done(2.0, false), "Grown by 2.0 mm");
  EXPECT_EQ(dlg::offset_done(0.0, false), "Grown by 0.0 mm");
  EXPECT_EQ(dlg::overlaps_done(0), "Nothing was hidden, so nothing changed");
  EXPECT_EQ(dlg::overlaps_done(1), "Trimmed 1 shape");
  EXPECT_EQ(dlg::overlaps_done(2), "Trimmed 2 shapes");
}

design::geometry::Nodes square(double x0, double y0, double side) {
  return {Node::corner({x0, y0}), Node::corner({x0 + side, y0}), Node::corner({x0 + side, y0 + side}),
          Node::corner({x0, y0 + side})};
}

// The button of that name (the dialog's title can share it).
const ui::access::Node* button(std::string_view name) {
  for (const auto& n : ui::access::nodes()) {
    // The role has to match as well as the name, or the title could be returned in place of the
    // button.
    if (n.role == ui::access::Role::Button && n.name == name) return &n;
  }
  return nullptr;
}

// Each test gets its own harness. `a` refers into `h`, so `h` must stay declared first.
struct OffsetDialog : ::testing::Test {
  apptest::Harness h{1600, 1000, apptest::setup_done};
  app::App& a = *h.app;
  std::uint64_t fill(double x0, double y0, double side) {
    return a.design.add(design::Shape{design::Area{{square(x0, y0, side)}}}, Style::Tatami, 0);
  }
  // Clears the history, the unsaved mark and the toasts, so that edited() and the toast counts
  // report only what the dialog does afterwards. The selection and the distance are left as the
  // test set them.
  void open(bool overlaps) {
    a.history.reset(a.design);
    a.unsaved = false;
    a.toasts.clear();
    a.forms.offset_overlaps = overlaps;
    a.forms.dialog = app::Dialog::Offset;
    // The first frame lays out nothing, so the buttons can be found only after the second.
    h.frame();
    h.frame();
  }
  void press(std::string_view name) {
    const ui::access::Node* n = button(name);
    // A failed assertion here leaves press() but not the calling test, which carries on with its
    // own checks.
    ASSERT_NE(n, nullptr) << name;
    ui::access::request(n->id, ui::access::Action::Click);
    h.frame();
  }
  bool edited() const { return a.unsaved || a.history.dirty || !a.history.undo_stack.empty(); }
};

TEST_F(OffsetDialog, NothingSelectedDisablesThePrimaryAndReturn) {
  fill(0, 0, 10);
  open(false);
  EXPECT_NE(ui::access::find("Select shapes first."), nullptr);
  const ui::access::Node* go = button("Offset");
  ASSERT_NE(go, nullptr);
  EXPECT_FALSE(go->enabled);
  app::platform::RawInput ret;
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  h.frame();
  EXPECT_EQ(a.forms.dialog, app::Dialog::Offset);
  EXPECT_EQ(a.design.objects.size(), 1u);
}

TEST_F(OffsetDialog, AnOffsetSelectsWhatItMadeAndARefusalChangesNothing) {
  const std::uint64_t f = fill(0, 0, 10);
  a.selection = {f};
  a.forms.offset_distance = 1.0;
  // Without replacing, the source shape stays, which is why two objects are expected below.
  a.forms.offset_replace = false;
  open(false);
  press("Offset");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  ASSERT_EQ(a.design.objects.size(), 2u);
  ASSERT_EQ(a.selection.size(), 1u);
  EXPECT_NE(a.selection[0], f);
  EXPECT_NE(a.design.find(a.selection[0]), nullptr);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Grown by 1.0 mm");

  // Shrinking a 10 mm square by 6 mm leaves nothing.
  a.selection = {f};
  // Each edge would move in by 6 mm, 12 mm in all across a side of 10 mm.
  a.forms.offset_distance = -6.0;
  const design::Design before = a.design;
  open(false);
  press("Offset");
  EXPECT_EQ(a.design, before);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_TRUE(a.toasts.back().error);
  EXPECT_FALSE(edited());
}

TEST_F(OffsetDialog, RemovingOverlapsThatCutNothingMarksNothing) {
  const std::uint64_t f = fill(0, 0, 10), g = fill(30, 0, 10);
  a.selection = {f, g};
  open(true);
  press("Remove overlaps");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Nothing was hidden, so nothing changed");
  EXPECT_FALSE(edited());

  // This square spans 5 to 15 on both axes and f spans 0 to 10, so they share a 5 by 5 mm corner.
  // Only the covered shape counts as trimmed.
  const std::uint64_t k = fill(5, 5, 10);  // covers part of f
  a.selection = {f, k};
  open(true);
  press("Remove overlaps");
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Trimmed 1 shape");
  EXPECT_TRUE(edited());
}

}  // namespace
