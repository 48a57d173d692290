#include "ui/gallery/pages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/access.hpp"
#include "ui/harness.hpp"

namespace {

using ui::gallery::Shot;

// The names of the focused controls, with their roles when asked ("" when none).
std::string focused_name(bool with_role = false) {
  std::string out;
  for (const auto& n : ui::access::nodes()) {
    if (!n.focused) continue;
    if (!out.empty()) out += " + ";
    out += n.name;
    if (with_role) out += " (" + std::string(ui::access::role_name(n.role)) + ")";
  }
  return out;
}

struct Gallery {
  uitest::Harness h;
  ui::gallery::State state;
  Shot shot;
  bool first = true;

  explicit Gallery(const char* page) : shot(find(page)) {}
  explicit Gallery(Shot s) : shot(std::move(s)) {}

  static const Shot& find(std::string_view page) {
    for (const Shot& s : ui::gallery::shots()) {
      if (s.name == page) return s;
    }
    throw std::runtime_error("no gallery page " + std::string(page));
  }

  void frame() {
    ui::begin_frame(&h.input);
    ui::gallery::draw_panels(state, shot, first);
    ui::end_frame();
    first = false;
  }
  void run() {
    do {
      frame();
    } while (!h.input.empty());
    frame();
  }
  // Presses Tab (or Shift+Tab) `times` times; the focused control's name after each.
  std::vector<std::string> tab(int times, bool shift = false, bool with_role = false) {
    std::vector<std::string> visited;
    if (shift) h.input.modifiers({.shift = true});
    for (int i = 0; i < times; ++i) {
      h.input.tap(ImGuiKey_Tab);
      run();
      visited.push_back(focused_name(with_role));
    }
    if (shift) h.input.modifiers({});
    run();
    return visited;
  }
};

TEST(GalleryFocus, TabVisitsEveryControlOfTheBasicPageInDrawingOrder) {
  Gallery g("basic");
  g.run();
  const std::vector<std::string> order{
      "Export design", "Select and transform", "Draw a run", "Cut",  // the disabled "Preview sew-out" is skipped
      "Poppy red", "Royal blue", "Trim after each colour", "Tie in and tie off", "Millimetres", "Inches",
      "Sharp", "Round", "Mitre",  // corners
      "Round", "Oval", "Square",  // hoop
      "Hidden under fill", "Jump and trim", "Along the edge",
  };
  std::vector<std::string> expected = order;
  expected.push_back(order.front());  // and round again
  EXPECT_EQ(g.tab(static_cast<int>(expected.size())), expected);
  // Shift+Tab walks back, wrapping at the start.
  EXPECT_EQ(g.tab(2, true), (std::vector<std::string>{order.back(), order[order.size() - 2]}));
}

TEST(GalleryFocus, TabVisitsFieldsSlidersDialsAndPresets) {
  // The left panel alone: the editors page's open colour picker would keep the focus.
  Gallery g(Shot{"editors", {ui::gallery::editors_page}, {}});
  g.run();
  const std::vector<std::string> expected{
      "Row spacing (numeric field)", "Row spacing (slider)",  // one-line row: field, slider; reset hidden at the default
      "Column width (numeric field)", "Back to the default, 3.5 mm (button)", "Column width (slider)",
      "Repeats of the outline run (numeric field)", "Back to the default, 2 (button)",  // two-line row
      "Repeats of the outline run (slider)",
      "Stitch angle (numeric field)", "Stitch angle (slider)",  // the dial
      "Stitch angle 0\u00B0 (radio button)", "Stitch angle 45\u00B0 (radio button)",
      "Stitch angle 90\u00B0 (radio button)", "Stitch angle \u221245\u00B0 (radio button)",
      "Underlay angle (numeric field)", "Back to the default, 45\u00B0 (button)", "Underlay angle (slider)",
      "Underlay angle 0\u00B0 (radio button)", "Underlay angle 45\u00B0 (radio button)",
      "Underlay angle 90\u00B0 (radio button)", "Underlay angle \u221245\u00B0 (radio button)",
      "", "",  // the plain length and value fields register no accessible name
      "Row spacing (numeric field)",
  };
  EXPECT_EQ(g.tab(static_cast<int>(expected.size()), false, true), expected);
}

TEST(GalleryFocus, KeysDriveTheFocusedControl) {
  Gallery basic("basic");
  basic.run();
  ASSERT_EQ(basic.tab(7).back(), "Trim after each colour");
  ASSERT_TRUE(basic.state.trim);
  basic.h.input.tap(ImGuiKey_Space);
  basic.run();
  EXPECT_FALSE(basic.state.trim);
  basic.h.input.tap(ImGuiKey_Enter);
  basic.run();
  EXPECT_TRUE(basic.state.trim);
  EXPECT_EQ(focused_name(), "Trim after each colour");

  Gallery editors(Shot{"editors", {ui::gallery::editors_page}, {}});
  editors.run();
  // A field reached by Tab takes typed text at once, and Tab moves on with it.
  ASSERT_EQ(editors.tab(1).back(), "Row spacing");
  editors.h.input.type("0.55");
  editors.run();
  EXPECT_EQ(editors.tab(1).back(), "Back to the default, 0.40 mm");  // shown now the value is off its default
  EXPECT_DOUBLE_EQ(editors.state.density, 0.55);
  // Arrows stay with a focused dial.
  ASSERT_EQ(editors.tab(9).back(), "Stitch angle");
  editors.h.input.tap(ImGuiKey_RightArrow);
  editors.run();
  EXPECT_DOUBLE_EQ(editors.state.angle, 46);
  EXPECT_EQ(focused_name(), "Stitch angle");
}

}  // namespace
