// The export dialog and the sewing-order proposal.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "app/panels/status_bar.hpp"
#include "production/presets.hpp"
#include "ui/access.hpp"

namespace {

namespace dlg = app::dialogs;
using apptest::Harness;
using app::Dialog;

// Captions are compared by index, so the order of the machines and formats is tested along with
// the wording. The sizes are asserted first, which keeps the loops inside the arrays.
TEST(ExportParts, MachineAndFormatCaptions) {
  const char* machines[] = {"Poolin EOX (15 needles)   DST", "Poolin EOC05 / 06 / 07   DST",
                            "Brother / Baby Lock   PES",     "Janome / Elna   JEF",
                            "Tajima / other multi-needle   DST", "Bernina / Melco   EXP"};
  const auto families = production::machines();
  ASSERT_EQ(families.size(), std::size(machines));
  for (std::size_t i = 0; i < families.size(); ++i) EXPECT_EQ(dlg::machine_caption(families[i]), machines[i]);
  const char* formats[] = {"DST  Tajima DST (Poolin EOX/EOC, most commercial machines)",
                           "DSB  Barudan DSB (Poolin EOX; untested on hardware)",
                           "PES  Brother / Babylock / Deco PES",
                           "PEC  Brother PEC",
                           "EXP  Melco / Bernina EXP",
                           "JEF  Janome / Elna JEF",
                           "SVG  SVG preview image"};
  ASSERT_EQ(std::size(formats::ALL_FORMATS), std::size(formats));
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    EXPECT_EQ(dlg::format_caption(formats::ALL_FORMATS[i]), formats[i]);
  }
}

// Builds a plan whose steps take the threads in turn: 5 threads give 0, 1, 2, 3, 4, 0 and so on.
// The thread count must not be zero when there are steps, and must not exceed the steps if all the
// threads are to appear.
std::vector<production::NeedleStop> plan(std::size_t steps, std::size_t threads) {
  std::vector<production::NeedleStop> p(steps);
  for (std::size_t i = 0; i < steps; ++i) p[i].thread = i % threads;
  return p;
}

TEST(ExportParts, NeedlePlanNotes) {
  using Note = dlg::PlanNote;
  struct Case {
    std::size_t steps, threads;
    std::vector<Note> notes;
  };
  // The pairs sit on both sides of the two limits: 15 threads fit 15 needles and 16 do not, 200
  // steps pass and 201 do not. When both are broken, the needle note comes before the step note.
  const Case cases[] = {
      {16, 16, {{"16 threads but 15 needles: some needles need rethreading mid-design.", false}}},
      {15, 15, {}},
      {200, 5, {}},
      {201, 5, {{"201 colour steps: the EOX takes at most 200.", true}}},
      {201, 16,
       {{"16 threads but 15 needles: some needles need rethreading mid-design.", false},
        {"201 colour steps: the EOX takes at most 200.", true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(dlg::plan_notes(plan(c.steps, c.threads), 15), c.notes) << c.steps;
}

// Lengths are given in millimetres and converted for display: 1234.56 / 25.4 is about 48.605,
// shown as 48.60 in. An order counts as changed when some index is out of its place, so the empty
// order is unchanged.
TEST(ExportParts, CountsLengthsAndOrders) {
  EXPECT_EQ(dlg::failing_caption(1), "1 check failing");
  EXPECT_EQ(dlg::failing_caption(2), "2 checks failing");
  EXPECT_EQ(dlg::jump_length(1234.56, false), "1234.6 mm");
  EXPECT_EQ(dlg::jump_length(1234.56, true), "48.60 in");
  EXPECT_EQ(app::panels::format_thousands(12345), "12,345");
  EXPECT_TRUE(dlg::order_changed({1, 0, 2}));  // a pure permutation
  EXPECT_FALSE(dlg::order_changed({0, 1, 2}));
  EXPECT_FALSE(dlg::order_changed({}));
}

// Matches the end of an accessible name, for labels whose beginning the test leaves open, and
// searches the nodes of the last drawn frame.
bool shown_ending(std::string_view tail) {
  return std::ranges::any_of(ui::access::nodes(), [&](const ui::access::Node& n) { return n.name.ends_with(tail); });
}

// Holds one window for a test. The reference is bound to the app inside the harness, so the
// harness must stay declared before it. A test must call open() itself, which lets the design
// settle before the dialog is raised.
struct ExportDialog : ::testing::Test {
  Harness h{1600, 1000, apptest::setup_done};
  app::App& a = *h.app;
  void open() {
    a.set_design(apptest::named("Rose"));
    h.settle();
    a.forms.dialog = Dialog::Export;
    h.frame();
    h.frame();
  }
};

// Choosing a family sets the format, but not the other way round: after the format moves to DSB
// the machine is still the Brother one, while the button, the hint and the combo follow the new
// format.
TEST_F(ExportDialog, AFamilySetsItsFormatAndTheComboKeepsTheFamily) {
  open();
  h.click("Brother / Baby Lock   PES", 2);
  EXPECT_EQ(a.machine.name, "Brother / Baby Lock");
  EXPECT_EQ(a.export_format, formats::Format::Pes);
  // A single-needle family shows its sentence and no grid.
  EXPECT_NE(ui::access::find("Single-needle machine: it pauses at each colour block for a thread change."), nullptr);
  // Sets the field directly, without going through the combo, so the next frame shows what the
  // dialog derives from the format alone.
  a.export_format = formats::Format::Dsb;
  h.frame();
  EXPECT_EQ(a.machine.name, "Brother / Baby Lock");
  EXPECT_TRUE(shown_ending("Export DSB\u2026"));
  EXPECT_NE(ui::access::find("Untested on a machine; DST is safer."), nullptr);
  // The role is matched as well as the name, so a plain label reading "File type" can't be taken
  // for the combo.
  const auto combo = std::ranges::find_if(ui::access::nodes(), [](const ui::access::Node& n) {
    return n.role == ui::access::Role::ComboBox && n.name == "File type";
  });
  ASSERT_NE(combo, ui::access::nodes().end());
  EXPECT_EQ(combo->value, "DSB  Barudan DSB (Poolin EOX; untested on hardware)");
}

// Of the three warnings the two errors count as failing and the note does not. Review leaves the
// dialog and brings the Checks tab forward.
TEST_F(ExportDialog, ReviewOpensTheChecks) {
  open();
  stitch::diagnostics::Warning err, note;
  err.severity = stitch::diagnostics::Severity::Error;
  note.severity = stitch::diagnostics::Severity::Note;
  a.warnings = {err, note, err};
  h.frame();
  EXPECT_NE(ui::access::find("2 checks failing"), nullptr);
  h.click("Review", 2);
  EXPECT_EQ(a.left_tab, app::LeftTab::Checks);
  EXPECT_EQ(a.forms.dialog, Dialog::None);
}

// Drawing the dialog must not itself count as an edit. The click then makes exactly one undo
// entry, and undoing it brings the old setting back.
TEST_F(ExportDialog, AJoiningSettingIsOneEditAndAQuietFrameNone) {
  open();
  h.frame();
  EXPECT_FALSE(a.unsaved);
  EXPECT_TRUE(a.history.undo_stack.empty());
  const bool ties = a.design.sewing.ties;
  h.click("Lock stitches at starts and ends", 2);
  EXPECT_EQ(a.design.sewing.ties, !ties);
  EXPECT_TRUE(a.unsaved);
  EXPECT_EQ(a.history.undo_stack.size(), 1u);
  h.frame();
  EXPECT_EQ(a.history.undo_stack.size(), 1u);  // a quiet frame adds nothing
  a.undo();
  EXPECT_EQ(a.design.sewing.ties, ties);
}

TEST_F(ExportDialog, AStopShowsItsPauseAndTheNote) {
  open();
  h.click("Tajima / other multi-needle   DST", 2);
  using stitch::Cmd;
  a.pattern.stitches = {{0, 0, Cmd::Stitch}, {10, 0, Cmd::Stitch}, {10, 0, Cmd::Stop}, {20, 0, Cmd::Stitch},
                        {20, 0, Cmd::End}};
  // The 2 is an index into the stitches above, where the Stop command stands; the text is what the
  // dialog shows for that pause.
  a.pattern.stops = {{2, "Place the applique fabric"}};
  // The pattern was written by hand, so no rebuild may be pending when the frame is drawn, or it
  // could be replaced by one made from the design.
  a.needs_rebuild = false;
  h.frame();
  EXPECT_TRUE(shown_ending(" Place the applique fabric"));
  EXPECT_TRUE(shown_ending("so set the Appliqu\u00e9 flag on each step after a pause, or sew in A/M mode."));
}

// An identity order leaves nothing to apply, so Return must not close the dialog or accept the
// proposal. Close does both: it leaves the dialog and drops the proposal.
TEST(OptimizeDialog, AnUnchangedOrderOffersOnlyClose) {
  Harness h(1600, 1000, apptest::setup_done);
  stitch::optimize::Proposal p;
  p.order = {0, 1, 2};
  p.before.stitches = p.after.stitches = 12345;
  // Colour changes are shown without a thousands separator, unlike the stitch count: 1200 here
  // beside 12,345.
  p.before.color_changes = p.after.color_changes = 1200;
  h.app->proposal = p;
  h.app->forms.dialog = Dialog::Optimize;
  h.frame();
  h.frame();
  EXPECT_NE(ui::access::find("The order is already as good as it gets."), nullptr);
  EXPECT_NE(ui::access::find("12,345"), nullptr);
  EXPECT_NE(ui::access::find("1200"), nullptr);
  const ui::access::Node* use = ui::access::find("Use the new order");
  ASSERT_NE(use, nullptr);
  EXPECT_FALSE(use->enabled);
  app::platform::RawInput ret;
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  h.frame();
  EXPECT_EQ(h.app->forms.dialog, Dialog::Optimize);
  h.click("Close", 2);
  EXPECT_EQ(h.app->forms.dialog, Dialog::None);
  EXPECT_FALSE(h.app->proposal);
}

// With a real change in order the way out reads "Keep mine". Escape closes the dialog but leaves
// the proposal in the app, unlike the Close button above.
TEST(OptimizeDialog, EscapeKeepsTheProposal) {
  Harness h(1600, 1000, apptest::setup_done);
  stitch::optimize::Proposal p;
  p.order = {1, 0};
  h.app->proposal = p;
  h.app->forms.dialog = Dialog::Optimize;
  h.frame();
  h.frame();
  EXPECT_NE(ui::access::find("Keep mine"), nullptr);
  app::platform::RawInput esc;
  esc.press(app::platform::KEY_ESCAPE);
  h.frame(esc);
  h.frame();
  EXPECT_EQ(h.app->forms.dialog, Dialog::None);
  EXPECT_TRUE(h.app->proposal);
}

}  // namespace
