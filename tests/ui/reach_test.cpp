// Every control kind of the kit, in each form it takes, as a script reaches
// it: named, carrying its action (a click, or focus for a text field), and
// reported under the pointer at its centre, which a scripted click waits for.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "ui/access.hpp"
#include "ui/cards.hpp"
#include "ui/colour.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"

namespace {

namespace w = ui::widgets;
using ui::access::Role;

struct Form {
  const char* control;  // the accessible name a script uses
  float width;          // room the control is drawn in
  std::function<void()> draw;
};

w::Param spacing() {
  w::Param p;
  p.label = "Row spacing";
  p.help = "Distance between rows.";
  p.hard = {0.15, 5};
  p.typical = {0.2, 1};
  p.step = 0.01;
  p.default_value = 0.4;
  return p;
}

w::Param angle() {
  w::Param p;
  p.label = "Stitch angle";
  p.hard = {-180, 180};
  p.typical = {-180, 180};
  p.unit = w::Unit::Angle;
  return p;
}

bool text_entry(Role r) { return r == Role::TextField || r == Role::MultilineTextField; }

std::vector<Form> forms() {
  static std::string name = "Rose", notes = "Sew slowly";
  static bool on = false;
  static double mm = 0.3, length = 4, count = 3, turn = 45;
  static w::Rgb colour{200, 30, 40};
  static const std::vector<std::string> units{"Millimetres", "Inches", "Points"};
  // A track at 600 points, whose segments scripts click by their captions; the
  // same choices as a dropdown at 120, clicked by its name.
  const auto segmented = [] { (void)w::segmented_index("Units", units, {}, 0); };
  const auto choice = [] { (void)w::choice_index("Show units", units, {}, 1); };
  return {
      {"Plain", 600, [] { w::button("Plain"); }},
      {"Pick me", 600, [] { w::selectable("Pick me", false); }},
      {"Name field", 600, [] { w::text_field("##name", "Name field", name); }},
      {"Notes", 600, [] { w::text_area("##notes", "Notes", notes, ImVec2(300, 60)); }},
      {"Export", 600, [] { w::primary_button("Export"); }},
      {"Close", 600, [] { w::icon_button_sized("\xEE\x93\xB6", "Close  (Esc)", false, 28); }},
      {"Red", 600, [] { w::swatch({200, 30, 40, 255}, false, "Red", 24); }},
      {"Trim here", 600, [] { w::checkbox(on, "Trim here"); }},
      {"Inches", 600, segmented},
      {"Units", 120, segmented},
      {"Inches", 600, choice},
      {"Show units", 150, choice},
      {"Row spacing", 600, [] { w::param(mm, spacing(), false, false); }},
      {"Row spacing", 200, [] { w::param(mm, spacing(), false, false); }},
      {"Stitch angle", 600, [] { w::angle_param(turn, angle(), false); }},
      {"Stitch angle", 200, [] { w::angle_param(turn, angle(), false); }},
      {"Width", 600, [] { w::name_value(w::length(length, {0, 100}, false, 0.1), "Width", length); }},
      {"Copies", 600, [] { w::name_value(w::value(count, {1, 10}, "", 1), "Copies", count); }},
      {"Thread colour", 600, [] { w::colour_well(colour, "Thread colour"); }},
      {"Hex colour", 600, [] { w::colour_picker(colour, ImGui::GetID("picker")); }},
      {"Lettering", 600, [] { w::card("card_lettering", "Lettering", true, [] {}); }},
  };
}

// Roles that are not controls: texts, containers, read-only figures.
bool control(Role r) {
  return r != Role::Label && r != Role::Dialog && r != Role::Menu && r != Role::ProgressIndicator && r != Role::Canvas;
}

TEST(Reach, EveryControlCarriesItsActionAndReportsHover) {
  for (const Form& f : forms()) {
    SCOPED_TRACE(std::string(f.control) + " at " + std::to_string(static_cast<int>(f.width)));
    uitest::Harness h;
    w::install_card_memory();
    h.frame(f.draw, f.width);
    h.frame(f.draw, f.width);
    std::vector<ui::access::Node> found;
    for (const ui::access::Node& n : ui::access::nodes()) {
      if (control(n.role)) found.push_back(n);
    }
    EXPECT_TRUE(std::ranges::any_of(found, [&](const ui::access::Node& n) { return n.name == f.control; }));
    for (const ui::access::Node& n : found) {
      SCOPED_TRACE(std::string(ui::access::role_name(n.role)) + " \"" + n.name + "\"");
      EXPECT_TRUE(n.clickable || text_entry(n.role));
      h.input.move((n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2);
      h.run(f.draw, f.width);
      const auto& ids = ui::access::hovered_ids();
      EXPECT_NE(std::ranges::find(ids, n.id), ids.end());
    }
  }
}

// A numeric field asked for focus, or clicked, by a script starts typing, as
// a real click on it does.
TEST(Reach, ANumericFieldAskedByAScriptTakesTypedText) {
  for (const auto action : {ui::access::Action::Focus, ui::access::Action::Click}) {
    uitest::Harness h;
    double mm = 0.3;
    auto draw = [&] { w::param_field(mm, spacing(), false, false, 80); };
    h.frame(draw);
    ui::access::request(ui::access::find("Row spacing")->id, action);
    h.frame(draw);
    h.frame(draw);
    h.input.type("2.5");
    h.input.tap(ImGuiKey_Enter);
    h.run(draw);
    EXPECT_DOUBLE_EQ(mm, 2.5) << (action == ui::access::Action::Focus ? "focus" : "click");
  }
}

}  // namespace
