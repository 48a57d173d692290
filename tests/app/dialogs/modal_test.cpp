/*
 * Checks the rules the dialogs share: how Escape, the backdrop and Return act, where the keyboard
 * focus goes after a close, and whether controls fit their card. It also checks the progress card
 * of a running job. Input is fed through headless frames, and results are read from the app's form
 * state and from the accessibility nodes that the frame leaves behind. A dialog is raised by
 * setting one field, but some need state staged first, or they close at once.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/input.hpp"
#include "ui/access.hpp"
#include "ui/frame.hpp"
#include "ui/widgets.hpp"

namespace {

using apptest::Harness;
using app::Dialog;
using app::platform::Key;
using app::platform::Mods;
using app::platform::RawInput;

RawInput key(Key k, Mods mods = {}) {
  RawInput r;
  r.press(k, mods);
  return r;
}

// A primary click on the dim, beside any card.
RawInput backdrop_click() {
  RawInput r;
  app::platform::Event move;
  move.kind = app::platform::Event::Kind::Pointer;
  move.pointer = {4, 990};
  app::platform::Event down, up;
  down.kind = up.kind = app::platform::Event::Kind::Button;
  up.button.down = false;
  r.events = {move, down, up};
  return r;
}

// The request is made before the frame that carries it out, and raw input given here arrives in
// that same frame. This lets a test combine a press on a button with a key.
void click(Harness& h, std::string_view name, RawInput raw = {}) {
  const ui::access::Node* n = ui::access::find(name);
  ASSERT_NE(n, nullptr) << name;
  ui::access::request(n->id, ui::access::Action::Click);
  h.frame(std::move(raw));
}

// Opens a dialog and draws it twice, so it is settled.
void open(Harness& h, Dialog d) {
  h.app->forms.dialog = d;
  h.frame();
  h.frame();
}

// Gives a dialog the state it needs before it is raised. The discard question also gets a quit
// queue and a staged update, so a test can see that cancelling drops them too; dialogs not named
// here need nothing.
void stage(app::App& a, Dialog d) {
  if (d == Dialog::Recover) a.forms.recovered.push_back({apptest::named("Lost"), "a moment ago", std::nullopt, {}});
  if (d == Dialog::ConfirmDiscard) {
    a.design = apptest::named("A");
    a.unsaved = true;
    a.pending_discard = app::CloseTarget{app::CloseTarget::Kind::Quit, 0};
    a.quit_queue = {7};
    a.staged_update = "/tmp/update";
  }
}

// Recover stays open, so recovered work can't be dismissed by accident. Cancelling the discard
// question must drop the pending close, the rest of the quit queue and the staged update together,
// yet leave the design marked as unsaved.
TEST(DialogFrame, EscapeAndTheBackdropCloseAllButRecoverAndCancelTheQuestion) {
  struct Case {
    Dialog dialog;
    bool escape;
    Dialog after;
  };
  const Case cases[] = {
      {Dialog::Recover, true, Dialog::Recover},         {Dialog::Recover, false, Dialog::Recover},
      {Dialog::ConfirmDiscard, true, Dialog::None},     {Dialog::ConfirmDiscard, false, Dialog::None},
      {Dialog::Limits, true, Dialog::None},             {Dialog::Limits, false, Dialog::None},
      {Dialog::Tutorials, true, Dialog::None},          {Dialog::Tutorials, false, Dialog::None},
  };
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    stage(*h.app, c.dialog);
    open(h, c.dialog);
    h.frame(c.escape ? key(app::platform::KEY_ESCAPE) : backdrop_click());
    EXPECT_EQ(h.app->forms.dialog, c.after) << static_cast<int>(c.dialog) << " " << c.escape;
    if (c.dialog == Dialog::ConfirmDiscard) {
      EXPECT_FALSE(h.app->pending_discard);
      EXPECT_TRUE(h.app->quit_queue.empty());
      EXPECT_FALSE(h.app->staged_update);
      EXPECT_TRUE(h.app->unsaved);
    }
  }
}

// The close on Escape must apply to the dialog that was drawn, not to whatever is open when the
// frame ends. Otherwise the key pressed along with Discard would also close the setup that Discard
// has just raised.
TEST(DialogFrame, ADialogThatOpenedAnotherInTheFrameStays) {
  // Discard on a first run goes on to the setup in the frame Escape is pressed.
  Harness h;
  // The harness is made without setup_done here, which is what makes this a first run.
  stage(*h.app, Dialog::Recover);
  open(h, Dialog::Recover);
  click(h, "Discard", key(app::platform::KEY_ESCAPE));
  EXPECT_EQ(h.app->forms.dialog, Dialog::Setup);
}

// Return closes the limits dialog just when pressed bare; with Shift, Ctrl, Alt or Super held the
// dialog stays.
TEST(DialogFrame, ReturnWithAModifierFiresNothing) {
  struct Case {
    Mods mods;
    Dialog after;
  };
  const Case cases[] = {
      {{}, Dialog::None},
      {{.shift = true}, Dialog::Limits},
      {{.ctrl = true}, Dialog::Limits},
      {{.alt = true}, Dialog::Limits},
      {{.super = true}, Dialog::Limits},
  };
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    open(h, Dialog::Limits);
    h.frame(key(app::platform::KEY_ENTER, c.mods));
    EXPECT_EQ(h.app->forms.dialog, c.after);
  }
}

// One toolkit frame with a window of its own around the drawing.
template <class F>
void in_window(Harness& h, F&& draw) {
  // The application's own ui() is not called, so the drawing passed in is the sole user of the
  // frame. It must run between Begin and End, since it adds items to that window.
  ui::begin_frame(&h.queue);
  ImGui::Begin("probe");
  draw();
  ImGui::End();
  ui::end_frame();
}

TEST(DialogFrame, ADisabledPrimaryLeavesTheReturnToALaterEnabledOne) {
  Harness h;
  app::App& a = *h.app;
  // The starting values are the opposite of what is expected, so the test fails if the drawing
  // never runs.
  bool first = true, second = false, third = true;
  in_window(h, [&] {
    // Set inside the frame, just before the buttons that compete for it. The disabled one must
    // leave it alone; the first enabled one takes it and clears it, so the third gets nothing.
    a.forms.pending_return = true;
    first = a.primary(false, "First");
    second = a.primary(true, "Second");
    third = a.primary(true, "Third");
  });
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_FALSE(third);  // the press was taken
  EXPECT_FALSE(a.forms.pending_return);
}

// A frame of the application with a text field in a window of its own beside it.
void frame_with_field(Harness& h, std::string& text, RawInput raw = {}) {
  // Carries out the steps of an application frame by hand, because the extra field must be drawn
  // between begin_frame() and end_frame(). The hook sees the raw input before it is turned into
  // queued events, and the queue must be filled before the frame begins.
  h.app->tk.repaint_after.reset();
  h.app->raw_input_hook(raw);
  app::take_input(h.app->tk, raw, h.queue, h.held);
  ui::begin_frame(&h.queue);
  ImGui::Begin("probe");
  ui::widgets::text_field("##probe", "Probe", text);
  ImGui::End();
  h.app->ui();
  ui::end_frame();
}

// Follows the focus through its stages. Opening the dialog stores the focused field in
// focus_before, closing it moves the id to focus_to_restore, and that is held through one more
// frame and used on the next. The field has the focus again when the frame after that is drawn.
TEST(DialogFrame, FocusComesBackToTheFieldOnTheSecondFrameAfterTheClose) {
  Harness h(1600, 1000, apptest::setup_done);
  std::string text = "x";
  frame_with_field(h, text);
  ImGuiID field = 0;
  for (const ui::access::Node& n : ui::access::nodes()) {
    if (n.name == "Probe") field = static_cast<ImGuiID>(n.id);
  }
  ASSERT_NE(field, 0u);
  // The focus request needs frames to take effect, so two are drawn before the toolkit's focused
  // id is checked.
  ui::access::request(field, ui::access::Action::Focus);
  frame_with_field(h, text);
  frame_with_field(h, text);
  ASSERT_EQ(GImGui->NavId, field);
  h.app->forms.dialog = Dialog::Limits;
  frame_with_field(h, text);
  frame_with_field(h, text);
  EXPECT_EQ(h.app->forms.focus_before, field);
  frame_with_field(h, text, key(app::platform::KEY_ESCAPE));
  EXPECT_EQ(h.app->forms.dialog, Dialog::None);
  EXPECT_EQ(h.app->forms.focus_to_restore, field);
  frame_with_field(h, text);
  EXPECT_EQ(h.app->forms.focus_to_restore, field);  // not yet on the first frame
  frame_with_field(h, text);
  EXPECT_FALSE(h.app->forms.focus_to_restore);
  frame_with_field(h, text);
  EXPECT_EQ(GImGui->NavId, field);
}

// A focused id of 0 means nothing has the focus. It must not be stored as something to restore,
// either at the close or in the frames after it.
TEST(DialogFrame, NothingIsFocusedAfterADialogOpenedWithoutFocus) {
  Harness h(1600, 1000, apptest::setup_done);
  h.frame();
  ASSERT_EQ(GImGui->NavId, 0u);
  open(h, Dialog::Limits);
  h.frame(key(app::platform::KEY_ESCAPE));
  EXPECT_FALSE(h.app->forms.focus_to_restore);
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_FALSE(h.app->forms.focus_to_restore);
}

// Without a pending close the question has nothing to ask, so one frame is enough to close it, and
// neither of its buttons may appear.
TEST(DialogFrame, AQuestionWithNothingPendingClosesUndrawn) {
  Harness h(1600, 1000, apptest::setup_done);
  h.app->forms.dialog = Dialog::ConfirmDiscard;
  h.frame();
  EXPECT_EQ(h.app->forms.dialog, Dialog::None);
  EXPECT_EQ(ui::access::find("Save"), nullptr);
  EXPECT_EQ(ui::access::find("Don't save"), nullptr);
}

// A square run of a thread, `side` mm wide at (x, 0).
std::uint64_t square(design::Design& d, double x, double side, std::size_t colour) {
  using design::geometry::Node;
  return d.add(design::Shape{design::Path{{Node::corner({x, 0}), Node::corner({x + side, 0}),
                                           Node::corner({x + side, side}), Node::corner({x, side})},
                                          true}},
               design::params::Style::Run, colour);
}

// One colour with an object far past the hoop (a failing check), or eight colours.
design::Design dialog_design(bool many_colours) {
  // The default threads are removed first, so that colour index i is the thread added in the same
  // pass. Eight squares 5 mm wide stand 10 mm apart and end at 75 mm. The single-colour design
  // gets a second square at 500 mm instead.
  design::Design d;
  d.threads.clear();
  const std::size_t colours = many_colours ? 8 : 1;
  for (std::size_t i = 0; i < colours; ++i) {
    // The largest value is 30 * 7 = 210, which still fits in 8 bits.
    const auto c = static_cast<std::uint8_t>(30 * i);
    d.threads.push_back({"Thread with a long name " + std::to_string(i + 1), {c, 40, 200}, "", "", 0});
    square(d, 10.0 * static_cast<double>(i), 5, i);
  }
  if (!many_colours) square(d, 500, 5, 0);
  return d;
}

// Whether node `i` lies inside the container node `card`.
bool inside(const std::vector<ui::access::Node>& nodes, std::size_t i, std::size_t card) {
  // Climbs from parent to parent until a negative index marks the top. The index is signed for
  // that reason and is cast just after the check. The card does not count as lying inside itself.
  for (std::int32_t p = nodes[i].parent; p >= 0; p = nodes[static_cast<std::size_t>(p)].parent) {
    if (static_cast<std::size_t>(p) == card) return true;
  }
  return false;
}

// Runs 15 dialogs at two window sizes with two designs, 60 fresh windows in all. Long thread names
// and eight colours strain the width, while the single colour comes with an object out of bounds.
// The caption of a failure names the size, the colours and the dialog.
TEST(DialogFrame, EveryDialogKeepsItsControlsWithinItsCard) {
  constexpr Dialog DIALOGS[] = {Dialog::Auto,     Dialog::Export,         Dialog::Threads,  Dialog::Library,
                                Dialog::Personalize, Dialog::Patch,     Dialog::Offset,   Dialog::Optimize,
                                Dialog::Recover,  Dialog::ConfirmDiscard, Dialog::Setup,    Dialog::Tutorials,
                                Dialog::ImportSvg, Dialog::Limits,        Dialog::Updates};
  constexpr float SLACK = 0.5f;  // rounding of edges to whole pixels
  const ImVec2 sizes[] = {{980, 640}, {1600, 1000}};
  for (const ImVec2 size : sizes) {
    for (const bool many : {false, true}) {
      for (const Dialog d : DIALOGS) {
        Harness h(size.x, size.y, apptest::setup_done);
        h.app->set_design(dialog_design(many));
        // Selects the first object, so a dialog that works on the selection has something to show.
        h.app->selection = {h.app->design.objects.front().id};
        h.settle();
        stage(*h.app, d);
        if (d == Dialog::Optimize) h.app->sort_by_color();  // the dialog shows a proposal
        open(h, d);
        for (int i = 0; i < 4; ++i) h.frame();
        const std::string what = std::to_string(static_cast<int>(size.x)) + " wide, " + (many ? "8" : "1") +
                                 " colours, dialog " + std::to_string(static_cast<int>(d));
        EXPECT_EQ(h.app->forms.dialog, d) << what;
        const std::vector<ui::access::Node> nodes = ui::access::nodes();
        std::optional<std::size_t> card;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
          // If several dialog nodes exist, the last one found is taken as the card.
          if (nodes[i].role == ui::access::Role::Dialog) card = i;
        }
        EXPECT_TRUE(card) << what;
        // The missing card has already been reported; going on to the next dialog keeps the
        // remaining combinations tested.
        if (!card) continue;
        const ui::access::Node& c = nodes[*card];
        for (std::size_t i = 0; i < nodes.size(); ++i) {
          const ui::access::Node& n = nodes[i];
          // Nodes outside the card, nodes that can't be clicked and nodes with no width have no
          // edge worth comparing.
          if (!inside(nodes, i, *card) || !n.clickable || n.x1 <= n.x0) continue;
          EXPECT_GE(n.x0, c.x0 - SLACK) << what << ": " << n.name;
          EXPECT_LE(n.x1, c.x1 + SLACK) << what << ": " << n.name;
          // A choice box shows its whole caption beside its arrow.
          if (n.role == ui::access::Role::ComboBox && n.value) {
            const float caption = ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0,
                                                                   n.value->c_str()).x;
            // The arrow is counted as a square as wide as the box is high, so a box 20 px high
            // needs 20 px beyond its caption.
            EXPECT_GE(n.x1 - n.x0, caption + (n.y1 - n.y0)) << what << ": " << n.name << " " << *n.value;
          }
        }
      }
    }
  }
}

// The job card's progress row and whether the card is drawn.
const ui::access::Node* job_bar() {
  for (const ui::access::Node& n : ui::access::nodes()) {
    if (n.role == ui::access::Role::ProgressIndicator && n.name == "Digitizing artwork") return &n;
  }
  return nullptr;
}

bool label_shown(std::string_view text) { return ui::access::find(text) != nullptr; }

// The counter runs in thousandths: 420 gives 0.42. Past 1000 the bar stays at 1.0, and the
// percentage is cut, not rounded, so 999 reads 99 and 100 appears just at the full count.
TEST(JobCard, TheBarIsClampedAndThePercentWhole) {
  struct Case {
    std::uint64_t counter;
    double fraction;
    int percent;
  };
  const Case cases[] = {{1200, 1.0, 100}, {0, 0.0, 0}, {420, 0.42, 42}, {999, 0.999, 99}};
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    h.app->job = app::Job{.label = "Digitizing artwork"};
    h.app->job->progress->store(c.counter);
    h.frame();
    h.frame();
    const ui::access::Node* bar = job_bar();
    ASSERT_NE(bar, nullptr);
    // A bar without a value yields -1, which matches none of the expected fractions and so fails.
    EXPECT_NEAR(bar->numeric.value_or(-1), c.fraction, 1e-9) << c.counter;
    EXPECT_EQ(ui::widgets::progress_percent(bar->numeric.value_or(-1)), c.percent) << c.counter;
  }
}

// Cancel asks the work to stop; it does not remove the job. The card therefore stays at its 50
// percent, and a second press must leave the flag raised.
TEST(JobCard, CancelRaisesTheFlagAndTheCardStays) {
  Harness h(1600, 1000, apptest::setup_done);
  h.app->job = app::Job{.label = "Digitizing artwork"};
  h.app->job->progress->store(500);
  h.frame();
  h.frame();
  click(h, "Cancel");
  EXPECT_TRUE(h.app->job->cancel->load());
  click(h, "Cancel");
  EXPECT_TRUE(h.app->job->cancel->load());
  ASSERT_NE(job_bar(), nullptr);
  EXPECT_NEAR(job_bar()->numeric.value_or(-1), 0.5, 1e-6);
}

// The job belongs to a document, so its card shows just while that tab is in front. The second
// half raises a dialog over it and expects both to be present.
TEST(JobCard, ABackgroundTabsJobShowsNoCardAndADialogDoesNotHideIt) {
  Harness h(1600, 1000, apptest::setup_done);
  app::Doc other = app::Doc::fresh(h.app->next_tab_id++);
  other.job = app::Job{.label = "Digitizing artwork"};
  // Added at index 1 without switching to it, so the first document stays in front and the job
  // runs in the background.
  h.app->docs.push_back(std::move(other));
  h.frame();
  h.frame();
  EXPECT_EQ(job_bar(), nullptr);
  h.app->switch_tab(1);
  h.app->forms.dialog = Dialog::Limits;
  h.frame();
  h.frame();
  h.frame();
  EXPECT_NE(job_bar(), nullptr);
  EXPECT_TRUE(label_shown("DST and Poolin EOX limits"));
}

}  // namespace
