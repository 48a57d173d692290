/*
 * Drives the production tab of the properties panel as a user would, by clicking and typing into
 * named controls, then reads back both the app state and the controls on show. The fixture opens
 * the tab once, and its helpers queue input and settle before anything is checked. Plain sentence
 * builders are compared directly, without a panel.
 */
#include <gtest/gtest.h>

#include "app/properties/design.hpp"
#include "app/properties/harness.hpp"
#include "ui/access.hpp"

namespace {

namespace pr = app::properties;
using stitch::diagnostics::Severity;
using ui::access::Role;

// The panel with nothing selected, on the production tab.
struct Production : apptest::Panel {
  // The selection is cleared and settled first, because the Production button is clicked in the
  // panel as it stands with nothing selected.
  Production() : Panel(design::Design{}, 0) {
    app->selection.clear();
    settle();
    click("Production", Role::RadioButton);
    settle();
  }
  void pick(std::string_view menu, std::string_view line) {
    click(menu, Role::ComboBox);
    click(line);
  }
  void type_text(std::string_view field, const char* text) {
    click(field, Role::TextField);
    queue.type(text);
    queue.tap(ImGuiKey_Enter);
    settle();
  }
  // The machine families marked in the open model menu.
  int lit_models() const {
    // Counts over every known machine, so a second marked family would show as 2 instead of
    // passing unnoticed.
    int n = 0;
    for (const auto& m : production::machines()) n += node(m.name, Role::Button).selected == true;
    return n;
  }
};

stitch::diagnostics::Warning check(Severity s) {
  stitch::diagnostics::Warning w;
  w.message = "m";
  w.severity = s;
  return w;
}

TEST(ProductionRules, FailingSentenceAndSummaries) {
  // Zero failing checks gives no sentence at all rather than "0 checks", and one takes the
  // singular.
  EXPECT_EQ(pr::failing_sentence(0), std::nullopt);
  EXPECT_EQ(pr::failing_sentence(1), "1 check failing. See the Checks tab before exporting.");
  EXPECT_EQ(pr::failing_sentence(3), "3 checks failing. See the Checks tab before exporting.");
  design::Production info;
  info.revision = 4;
  EXPECT_EQ(pr::job_summary(info), "Revision 4");
  info.customer = "Harbour Club";
  EXPECT_EQ(pr::job_summary(info), "Harbour Club");
  EXPECT_EQ(pr::revision_text(4), "4 (goes up on every save)");
  EXPECT_EQ(pr::export_button_caption(formats::Format::Pes), "\uEAF0  Export PES\u2026");
}

TEST(ProductionTab, CountsOnlyErrorsAsFailing) {
  struct Case {
    std::vector<Severity> checks;
    const char* shown;
  } cases[] = {
      {{Severity::Error, Severity::Warning}, "1 check failing. See the Checks tab before exporting."},
      {{Severity::Error, Severity::Error, Severity::Note, Severity::Error},
       "3 checks failing. See the Checks tab before exporting."},
      {{Severity::Warning, Severity::Note}, "No failing checks."},
  };
  Production p;
  for (const Case& c : cases) {
    // Warnings are put in by hand, so the expected sentences hold as long as settling leaves the
    // list alone.
    p.app->warnings.clear();
    for (Severity s : c.checks) p.app->warnings.push_back(check(s));
    p.settle();
    EXPECT_TRUE(p.shown(c.shown, Role::Label)) << c.shown;
  }
}

TEST(ProductionTab, AMachineSetsTheExportFormatAndLeavesTheDesignAlone) {
  struct Case {
    const char* family;
    const char* button;
  } cases[] = {
      {"Brother / Baby Lock", "\uEAF0  Export PES\u2026"},
      {"Janome / Elna", "\uEAF0  Export JEF\u2026"},
      {"Bernina / Melco", "\uEAF0  Export EXP\u2026"},
  };
  Production p;
  for (const Case& c : cases) {
    p.pick("Model", c.family);
    EXPECT_EQ(p.app->machine.name, c.family);
    EXPECT_TRUE(p.shown(c.button, Role::Button)) << c.family;
  }
  // Three machine changes later the design is still unmodified: the machine belongs to the app,
  // not to the design.
  EXPECT_FALSE(p.app->unsaved);
  EXPECT_FALSE(p.app->history.dirty);
}

TEST(ProductionTab, AHandEditedSpeedLightsNoModel) {
  Production p;
  p.click("Model", Role::ComboBox);
  EXPECT_EQ(p.lit_models(), 1);
  // The menu is clicked again before typing and once more afterwards, since the marks can be
  // counted only while it is open.
  p.click("Model", Role::ComboBox);
  p.type("Machine speed", "900");
  EXPECT_EQ(p.app->machine.spm, 900u);
  p.click("Model", Role::ComboBox);
  EXPECT_EQ(p.lit_models(), 0);
}

TEST(ProductionTab, OneNeedleHidesTheThreadsButton) {
  Production p;
  const std::string threads = "\uE82E  Threads on the needles\u2026";
  EXPECT_TRUE(p.shown(threads, Role::Button));
  p.type("Needles", "1");
  EXPECT_EQ(p.app->machine.needles, 1);
  EXPECT_FALSE(p.shown(threads, Role::Button));
  // Picking a model replaces the needle count typed by hand, which brings the button back.
  p.pick("Model", "Poolin EOX (15 needles)");
  EXPECT_TRUE(p.shown(threads, Role::Button));
}

TEST(ProductionTab, TypingACustomerMarksTheDesign) {
  Production p;
  EXPECT_FALSE(p.app->unsaved);
  // The ampersand and angle brackets must reach the design unchanged, with no escaping.
  p.type_text("Customer or job", "Tom & <Jerry>");
  EXPECT_EQ(p.app->design.info.customer, "Tom & <Jerry>");
  EXPECT_TRUE(p.app->unsaved);
}

}  // namespace
