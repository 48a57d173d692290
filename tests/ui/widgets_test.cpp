/*
 * Draws the kit's widgets in a uitest::Harness without a real window and checks them through the
 * accessibility nodes, tooltips and return values they leave behind. The usual path is to draw a
 * frame, look a control up by name, queue input at its rectangle, draw again and check the result.
 * Queued input does nothing until further frames are drawn, and a press and its release need
 * separate frames, so clicks are followed by h.run() with the same draw function. The last groups
 * test popup settling and right alignment against ImGui directly.
 */
#include "ui/widgets.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "harness.hpp"
#include "ui/access.hpp"
#include "ui/cards.hpp"
#include "ui/fields.hpp"
#include "ui/segmented.hpp"

namespace fs = std::filesystem;
using ui::access::Role;

namespace {

// Throws instead of returning null, so a missing control fails the test with its name rather than
// crashing it. The reference belongs to ui::access; copy the node, as several tests do, when it is
// needed after another frame.
const ui::access::Node& node(std::string_view name) {
  const ui::access::Node* n = ui::access::find(name);
  if (!n) throw std::runtime_error("no control named " + std::string(name));
  return *n;
}

// Only queues the click: the caller must draw frames afterwards for it to arrive.
void click_centre(uitest::Harness& h, const ui::access::Node& n) {
  h.input.click((n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2);
}

// ---- short_path -------------------------------------------------------------

struct PathCase {
  const char* name;
  const char* path;
  // Counted in characters, not bytes, with the ellipsis as one of them.
  std::size_t budget;
  const char* shortened;
};

class ShortPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ShortPath, KeepsTheTailWithinTheBudget) {
  const PathCase& c = GetParam();
  EXPECT_EQ(ui::widgets::short_path(c.path, c.budget), c.shortened);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, ShortPath,
    ::testing::Values(
        // 26 characters, last slash starts a 9-character tail: 10 + "…" + 9 = 20.
        PathCase{"HeadEllipsisTail", "/home/anna/studio/rose.vlm", 20, "/home/anna\u2026/rose.vlm"},
        PathCase{"TailTooLongKeepsTheEnd", "/a/very-long-file-name.vlm", 20, "\u2026-long-file-name.vlm"},
        PathCase{"WithinBudgetUnchanged", "/a/b.vlm", 8, "/a/b.vlm"},
        PathCase{"NoSlash", "embroidery-design-final.vlm", 10, "\u2026final.vlm"},
        PathCase{"ZeroBudget", "/a/b.vlm", 0, "\u2026"},
        PathCase{"CharactersNotBytes", "/d\u00E9j\u00E0/\u00FC\u00FC\u00FC\u00FC/r\u00F6se.vlm", 17,
                 "/d\u00E9j\u00E0/\u00FC\u2026/r\u00F6se.vlm"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- text from data --------------------------------------------------------

// A wrapped text draws every glyph: 20,000 of them would pass the 65,536
// vertices one draw list holds and abort the frame.
TEST(Widgets, ATextOfAnyLengthFitsOneDrawList) {
  uitest::Harness h;
  const std::string huge(20000, 'w');
  h.frame([&] {
    ImGui::PushTextWrapPos(0);
    ui::widgets::text(huge);
    ImGui::PopTextWrapPos();
    ui::widgets::paint_text(ImVec2(0, 0), ui::theme::Family::Proportional, 13, ui::theme::palette().text, huge);
  });
  // The text is cut to 4,000 characters including the ellipsis, and the label is registered under
  // the cut text.
  EXPECT_EQ(node(std::string(3999, 'w') + "\u2026").role, Role::Label);
  // At four vertices a glyph, the two cut texts need about 32,000 vertices; a single uncut one
  // would need 80,000.
  EXPECT_LT(ImGui::GetDrawData()->TotalVtxCount, 1 << 16);
}

// ---- progress ---------------------------------------------------------------

TEST(Widgets, ProgressClampsTheFraction) {
  EXPECT_EQ(ui::widgets::progress_percent(1.5), 100);
  EXPECT_EQ(ui::widgets::progress_percent(-0.2), 0);
  // Rounded down, so 100 is not shown before the work is complete.
  EXPECT_EQ(ui::widgets::progress_percent(0.999), 99);
  EXPECT_EQ(ui::widgets::progress_fraction(1.5), 1.0);
  // Every ordered comparison with NaN is false, so a plain clamp would let it through; it has to
  // be caught separately.
  EXPECT_EQ(ui::widgets::progress_fraction(std::nan("")), 0.0);
  uitest::Harness h;
  h.frame([] { ui::widgets::progress("Stitching", 1.5); });
  const auto& bar = node("Stitching");
  EXPECT_EQ(bar.role, Role::ProgressIndicator);
  // The node carries the clamped fraction, not the 1.5 passed in and not a percentage.
  EXPECT_EQ(bar.numeric, 1.0);
}

// ---- icon button --------------------------------------------------------------

TEST(Widgets, IconButtonIsNamedBeforeItsShortcut) {
  uitest::Harness h;
  auto draw = [] { ui::widgets::icon_button_sized("\xEE\x93\xB6", "Close  (Esc)", false, 28); };
  h.frame(draw);
  // The shortcut in brackets is dropped from the accessible name, while the tooltip checked below
  // keeps the whole text.
  const auto& close = node("Close");
  EXPECT_EQ(close.role, Role::Button);
  h.input.move((close.x0 + close.x1) / 2, (close.y0 + close.y1) / 2);
  h.run(draw);
  EXPECT_EQ(ui::shown_tooltip(), "Close  (Esc)");
  // A tooltip without a shortcut is its own name.
  EXPECT_EQ(ui::widgets::tooltip_name("Undo"), "Undo");
}

// ImGui reports a disabled item as not hovered unless asked otherwise, so a tooltip behind a plain
// hover test would vanish here.
TEST(Widgets, DisabledIconButtonStillShowsItsTooltip) {
  uitest::Harness h;
  auto draw = [] {
    ImGui::BeginDisabled();
    ui::widgets::icon_button_sized("\xEE\x93\xB6", "Close  (Esc)", false, 28);
    ImGui::EndDisabled();
  };
  h.frame(draw);
  const auto& close = node("Close");
  EXPECT_FALSE(close.enabled);
  h.input.move((close.x0 + close.x1) / 2, (close.y0 + close.y1) / 2);
  h.run(draw);
  EXPECT_EQ(ui::shown_tooltip(), "Close  (Esc)");
}

TEST(Widgets, AccessibilityDumpListsEveryControl) {
  uitest::Harness h;
  bool on = true;
  h.frame([&] {
    // The quotes in the caption make the dump prove its JSON escaping: each must come out with a
    // backslash before it.
    ui::widgets::checkbox(on, "Trim \"now\"");
    ui::widgets::progress("Stitching", 0.5);
  });
  const std::string json = ui::access::dump_json();
  EXPECT_NE(json.find("\"role\": \"checkbox\""), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"Trim \\\"now\\\"\""), std::string::npos);
  EXPECT_NE(json.find("\"selected\": true"), std::string::npos);
  EXPECT_NE(json.find("\"role\": \"progress indicator\""), std::string::npos);
  EXPECT_NE(json.find("\"rect\""), std::string::npos);
}

// A segmented control too narrow for its track falls back to a dropdown that
// scripts can click and see under the pointer, as they can the track.
TEST(Widgets, ADropdownStandingForATrackIsClickableAndReportsHover) {
  uitest::Harness h;
  const std::vector<std::string> labels{"Millimetres", "Inches", "Points"};
  auto draw = [&] { (void)ui::widgets::segmented_index("Units", labels, {}, 0); };
  // The second argument is the width of the frame, 60, far less than three labels side by side
  // need.
  h.frame(draw, 60);
  // A copy, because its rectangle and id are used after more frames are drawn.
  const ui::access::Node box = node("Units");
  EXPECT_EQ(box.role, Role::ComboBox);
  EXPECT_TRUE(box.clickable);
  h.input.move((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
  h.run(draw, 60);
  const auto& ids = ui::access::hovered_ids();
  EXPECT_NE(std::find(ids.begin(), ids.end(), box.id), ids.end());
}

TEST(Widgets, AnOpenDropdownIsAMenuWhoseRowsTakeClicksAskedOfThem) {
  uitest::Harness h;
  std::optional<std::size_t> picked;
  const std::vector<std::string> labels{"Millimetres", "Inches", "Points"};
  auto draw = [&] {
    // Many frames are drawn, and a frame without a pick returns nothing, so only a real pick is
    // stored.
    if (auto p = ui::widgets::segmented_index("Units", labels, {}, 0)) picked = p;
  };
  h.frame(draw, 60);  // too narrow for a track: a dropdown
  click_centre(h, node("Units"));
  h.run(draw, 60);
  const ui::access::Node& inches = node("Inches");
  // The parent is an index into nodes(), negative when there is none. It must be checked before
  // the cast below, which would turn -1 into a huge index.
  ASSERT_GE(inches.parent, 0);
  const ui::access::Node& menu = ui::access::nodes()[static_cast<std::size_t>(inches.parent)];
  EXPECT_EQ(menu.role, Role::Menu);
  EXPECT_EQ(menu.name, "Units");
  EXPECT_TRUE(inches.clickable);
  // Goes by id, without the pointer; the next frame that draws the row carries it out.
  ui::access::request(inches.id, ui::access::Action::Click);
  h.frame(draw, 60);
  EXPECT_EQ(picked, 1u);
}

TEST(Widgets, TextFieldsShowTheirTextAndStartEditingWhenFocusIsAsked) {
  uitest::Harness h;
  std::string name = "Ava";
  auto draw = [&] {
    ui::widgets::text("Name");
    ui::widgets::text_field("##name", "Name field", name);
  };
  h.frame(draw);
  EXPECT_EQ(node("Name").role, Role::Label);
  const ui::access::Node field = node("Name field");
  EXPECT_EQ(field.role, Role::TextField);
  EXPECT_EQ(field.value, "Ava");
  ui::access::request(field.id, ui::access::Action::Focus);
  // Two frames pass between the request and the check that the field is the active item.
  h.frame(draw);
  h.frame(draw);
  EXPECT_EQ(ImGui::GetActiveID(), field.id);
  h.input.type("Ben");
  h.run(draw);
  // Only the ending is checked, so the test holds whether focusing selects the old text, giving
  // "Ben", or leaves it, giving "AvaBen".
  EXPECT_TRUE(name.ends_with("Ben")) << name;
  EXPECT_EQ(node("Name field").value, name);
}

// A field the toolkit draws and the kit names afterwards, asked for focus
// after a pointer click elsewhere: typed text goes into it.
TEST(Widgets, AFieldNamedAfterItIsDrawnTakesTypedTextWhenFocusIsAsked) {
  uitest::Harness h;
  std::string query;
  auto draw = [&] {
    ui::widgets::button("Elsewhere");
    // The size is capacity() + 1 because a std::string has room for its terminator beyond its
    // capacity. When typing outgrows that, the resize callback gets &query as its user data and
    // enlarges the string.
    ImGui::InputTextWithHint("##query", "Name or number", query.data(), query.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize, ui::widgets::grow_string, &query);
    // Names the item drawn last, so no other item may come between it and the input field.
    ui::widgets::register_item(Role::TextField, "Find a thread");
  };
  h.frame(draw);
  const ui::access::Node elsewhere = node("Elsewhere");
  h.input.click((elsewhere.x0 + elsewhere.x1) / 2, (elsewhere.y0 + elsewhere.y1) / 2);
  h.run(draw);
  ui::access::request(node("Find a thread").id, ui::access::Action::Focus);
  h.frame(draw);
  h.frame(draw);
  h.input.type("red");
  h.run(draw);
  EXPECT_EQ(query, "red");
}

TEST(Widgets, NeedleChipNamesItsNeedle) {
  uitest::Harness h;
  h.frame([] { ui::widgets::needle_chip(3); });
  EXPECT_EQ(node("Needle 3").role, Role::Label);
}

// ---- checkbox and input ---------------------------------------------------------

TEST(Widgets, CheckboxCaptionTogglesLikeTheBox) {
  uitest::Harness h;
  bool value = false;
  bool changed = false;
  // Collected with |= because the change is reported in one frame only and later frames of the
  // same run would overwrite it.
  auto draw = [&] { changed |= ui::widgets::checkbox(value, "Trim at end").changed; };
  h.frame(draw);
  const auto box = node("Trim at end");
  EXPECT_EQ(box.selected, false);
  // On the caption, right of the box.
  h.input.click(box.x1 + 7 + 10, (box.y0 + box.y1) / 2);
  h.run(draw);
  EXPECT_TRUE(value);
  EXPECT_TRUE(changed);
  // Cleared so that the second click has to report its own change.
  changed = false;
  click_centre(h, box);
  h.run(draw);
  EXPECT_FALSE(value);
  EXPECT_TRUE(changed);
}

TEST(Input, PressAndReleaseGoToConsecutiveFrames) {
  ImGuiIO io;
  // Lets KeysDown be indexed directly by ImGuiKey values in the checks below.
  ui::input::use_identity_keymap(io);
  ui::input::Queue q;
  // The click queues a move, a press and a release, and the tap a key press and a key release.
  // These five events are fed as 2, 2 and 1: a press and its release in the same frame would
  // cancel out before the toolkit saw the button or key down.
  q.click(10, 20);
  q.tap(ImGuiKey_RightArrow);
  EXPECT_EQ(ui::input::feed(q, io), 2);  // move and press
  EXPECT_TRUE(io.MouseDown[0]);
  EXPECT_EQ(ui::input::feed(q, io), 2);  // release, then the key press
  EXPECT_FALSE(io.MouseDown[0]);
  EXPECT_TRUE(io.KeysDown[ImGuiKey_RightArrow]);
  EXPECT_EQ(ui::input::feed(q, io), 1);
  EXPECT_FALSE(io.KeysDown[ImGuiKey_RightArrow]);
  EXPECT_TRUE(q.empty());
}

// ---- segmented controls and choice rows --------------------------------------------

enum class Units { Mm, Inch };

TEST(Segmented, HalfPixelToleranceThenDropdown) {
  uitest::Harness h;
  const std::vector<ui::widgets::Choice<Units>> table{{Units::Mm, "Millimetres", ""}, {Units::Inch, "Inches", ""}};
  float compact = 0;
  // The track is measured inside a frame, with the fonts in use, so the limits below follow the
  // real text width.
  h.frame([&] { compact = ui::widgets::track_width({"Millimetres", "Inches"}, ui::widgets::SEGMENT_PAD_COMPACT); });
  auto draw_at = [&](float available, std::optional<Units> value) {
    const float frame = std::ceil(compact) + 10;
    h.frame(
        [&] {
          // The frame keeps a whole-number width and the indent takes up the rest, which sets the
          // available width to a tenth of a pixel. With a track of 100.2 and 99.7 available, the
          // frame is 111 wide and the indent 11.3. For more room than the frame has, the indent
          // turns negative.
          ImGui::Indent(frame - available);
          ui::widgets::segmented_of<Units>("Units", value, table);
        },
        frame);
  };
  draw_at(compact - 0.5f, Units::Mm);
  ASSERT_NE(ui::access::find("Millimetres"), nullptr);
  EXPECT_EQ(node("Millimetres").role, Role::RadioButton);
  EXPECT_EQ(node("Millimetres").selected, true);
  // A tenth of a pixel beyond the tolerance is enough to switch to the dropdown.
  draw_at(compact - 0.6f, Units::Mm);
  EXPECT_EQ(node("Units").role, Role::ComboBox);
  EXPECT_EQ(node("Units").value, "Millimetres");
  draw_at(compact - 0.6f, std::nullopt);
  EXPECT_EQ(node("Units").value, "Mixed");
  // With no common value the track marks neither segment, where the dropdown said "Mixed".
  draw_at(compact + 20, std::nullopt);
  EXPECT_EQ(node("Millimetres").selected, false);
  EXPECT_EQ(node("Inches").selected, false);
}

TEST(Segmented, PickingTheCurrentValueChangesNothing) {
  uitest::Harness h;
  Units value = Units::Mm;
  std::optional<Units> returned;
  bool changed = false;
  const std::vector<std::pair<Units, std::string>> table{{Units::Mm, "mm"}, {Units::Inch, "in"}};
  auto draw = [&] {
    changed |= ui::widgets::segmented("Units", value, table);
    returned = ui::widgets::segmented_of<Units>("Other", Units::Mm, ui::widgets::plain_choices(table));
  };
  h.frame(draw);
  // Both controls have segments named "mm" and "in". The last two checks need the lookup to give
  // those of "Units", since only that control writes to value.
  const auto mm = *ui::access::find("mm");
  click_centre(h, mm);
  h.run(draw);
  EXPECT_FALSE(changed);
  EXPECT_EQ(value, Units::Mm);
  click_centre(h, node("in"));
  h.run(draw);
  EXPECT_TRUE(changed);
  EXPECT_EQ(value, Units::Inch);
}

struct LayoutCase {
  const char* name;
  float track;
  // The layout expected when the row is 300 wide.
  ui::widgets::ChoiceLayout layout;
};

class ChoiceRowAt300 : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ChoiceRowAt300, LabelBesideOrAbove) {
  EXPECT_FLOAT_EQ(ui::widgets::label_column(300), 112);
  EXPECT_EQ(ui::widgets::choice_layout(GetParam().track, 300), GetParam().layout);
}

// The label column of 112 leaves at most 188 of the 300. A track of 150 fits there; 200 does not,
// but fits on a line of its own; 350 fits in neither place, so stacking would gain nothing and it
// stays in the row.
INSTANTIATE_TEST_SUITE_P(Choice, ChoiceRowAt300,
                         ::testing::Values(LayoutCase{"Fits", 150, ui::widgets::ChoiceLayout::Row},
                                           LayoutCase{"Stacks", 200, ui::widgets::ChoiceLayout::Stacked},
                                           LayoutCase{"TooWideStaysInRow", 350, ui::widgets::ChoiceLayout::Row}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(Choice, StackedRowPutsTheControlUnderTheLabel) {
  uitest::Harness h;
  Units u = Units::Mm;
  // Wide labels so the track needs most of the row.
  const std::vector<std::pair<Units, std::string>> table{{Units::Mm, "Millimetres wide"}, {Units::Inch, "Inches wide"}};
  float track = 0;
  h.frame([&] { track = ui::widgets::track_width({"Millimetres wide", "Inches wide"}, ui::widgets::SEGMENT_PAD); });
  const float width = track + 20;  // fits alone, not beside a label column
  h.frame([&] { ui::widgets::choice("Units", u, table); }, width);
  // Stacked: the segment starts below the label's bottom edge. In the wider frame that follows,
  // the two overlap vertically and the segment starts well to the right.
  EXPECT_GT(node("Millimetres wide").y0, node("Units").y1);
  h.frame([&] { ui::widgets::choice("Units", u, table); }, track + 200);
  EXPECT_LT(node("Millimetres wide").y0, node("Units").y1);
  EXPECT_GT(node("Millimetres wide").x0, node("Units").x0 + 100);
}

// ---- cards --------------------------------------------------------------------

TEST(Cards, ClosedCardStaysClosedAfterARestart) {
  // The process id keeps parallel runs apart, and the removal clears what an earlier process with
  // the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("velmora-ui-cards-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  bool drawn = false;
  auto draw = [&] { ui::widgets::card("card_shape", "Shape", true, [&] { drawn = true; }); };
  {
    // The block ends the first harness, and with it the toolkit's context, before the second opens
    // the same folder; the state has to be on disk by then.
    uitest::Harness h(dir);
    h.frame(draw);
    EXPECT_TRUE(drawn);
    click_centre(h, node("Shape"));
    h.run(draw);
    EXPECT_EQ(node("Shape").selected, false);
  }
  {
    uitest::Harness h(dir);
    // Still true from the first run, so it must be cleared to show whether the body is drawn now.
    drawn = false;
    h.frame(draw);
    EXPECT_FALSE(drawn);
    std::optional<bool> flag;
    h.frame([&] { flag = ui::widgets::card_flag("card_shape"); });
    // An empty optional would not equal false, so this proves a stored flag and not merely a
    // missing one.
    EXPECT_EQ(flag, false);
  }
  fs::remove_all(dir);
}

TEST(Cards, SummaryOnlyWhileClosedValueAlways) {
  uitest::Harness h;
  std::optional<int> body;
  auto draw = [&] {
    // Returns the body's result while the card is open and nothing while it is closed.
    body = ui::widgets::card_with("card_thread", "Thread", false, "Madeira 1147", [] { return 7; });
    ui::widgets::card_showing("card_seq", "Sequence", true, "12 objects", [] { return 1; });
  };
  h.frame(draw);
  EXPECT_EQ(body, std::nullopt);
  const auto thread = node("Thread");
  h.input.move((thread.x0 + thread.x1) / 2, (thread.y0 + thread.y1) / 2);
  h.run(draw);
  EXPECT_EQ(ui::shown_tooltip(), "Madeira 1147");
  click_centre(h, thread);
  h.run(draw);
  EXPECT_EQ(body, 7);
  // The pointer still rests on the header after the click, so the tooltip is gone because the card
  // opened, not because the pointer left.
  EXPECT_EQ(ui::shown_tooltip(), "");  // open: no summary hover
  const auto seq = node("Sequence");
  h.input.move((seq.x0 + seq.x1) / 2, (seq.y0 + seq.y1) / 2);
  h.run(draw);
  EXPECT_EQ(ui::shown_tooltip(), "12 objects");
}

TEST(Fields, RowLabelCutsWithEllipsisAndShowsTheWholeCaption) {
  uitest::Harness h;
  const std::string caption = "Pull compensation across the column";
  auto draw = [&] { ui::widgets::row_label(caption, 80); };
  h.frame(draw);
  // The node keeps the whole caption as its name although the drawn text is cut.
  const auto label = node(caption);
  h.input.move(label.x0 + 10, (label.y0 + label.y1) / 2);
  h.run(draw);
  EXPECT_EQ(ui::shown_tooltip(), caption);
  // Drawn in the same place under the unmoved pointer, so an empty tooltip means that the label
  // fits.
  auto fits = [&] { ui::widgets::row_label("Width", 80); };
  h.run(fits);
  EXPECT_EQ(ui::shown_tooltip(), "");
  EXPECT_EQ(ui::widgets::fit_text(ui::theme::Family::Proportional, 13, caption, 80).substr(0, 4), "Pull");
}

}  // namespace

namespace {

// A card that opens over the window sizes itself to its content over the
// frames after it first appears: the frame loop draws on until it is whole.
TEST(Frame, LayoutSettlesAfterAPopupOpens) {
  uitest::Harness h;
  bool open = false;
  const auto body = [&] {
    // Opened only while it is not yet open: calling OpenPopup in every frame would keep reopening
    // it.
    if (open && !ImGui::IsPopupOpen("card")) ImGui::OpenPopup("card");
    // A height of 0 asks the toolkit to fit the height to the content, which it must first
    // measure.
    ImGui::SetNextWindowSize(ImVec2(300, 0));
    if (ImGui::BeginPopupModal("card", nullptr, ImGuiWindowFlags_NoTitleBar)) {
      ImGui::TextUnformatted("Save changes?");
      ImGui::Button("Save");
      ImGui::EndPopup();
    }
  };
  for (int i = 0; i < 3; ++i) h.frame(body);
  EXPECT_FALSE(ui::layout_settling());
  open = true;
  h.frame(body);
  EXPECT_TRUE(ui::layout_settling());
  // The card is measured in a few frames; the dim behind it fades in over a
  // sixth of a second, ten frames of the harness.
  constexpr int MOST_FRAMES = 20;
  // The frame that opened the card counts as the first.
  int frames = 1;
  // The bound keeps a layout that never settles from hanging the test; reaching it fails the check
  // below.
  while (ui::layout_settling() && frames < MOST_FRAMES) {
    h.frame(body);
    ++frames;
  }
  EXPECT_FALSE(ui::layout_settling());
  EXPECT_LT(frames, MOST_FRAMES);
  EXPECT_EQ(GImGui->DimBgRatio, 1.0f) << "the loop sleeps only once the dim behind the card is whole";
  // The card is drawn whole once settled: its button has its place.
  const ImGuiWindow* card = ImGui::FindWindowByName("card");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->Active);
  EXPECT_GT(card->Size.y, 0);
}

}  // namespace

namespace {

// Content pushed to the right ends at the row's right edge, after what the row
// already holds, or on a row of its own when it does not fit there.
TEST(PushRight, EndsAtTheRightEdgeAfterTheRowsContent) {
  uitest::Harness h;
  constexpr float WIDTH = 600, BUTTON = 100;
  struct Case {
    float before;  // width of the row's first item
    bool own_row;
  };
  // In a frame 600 wide, 120 + 100 fits easily and 450 + 100 leaves 50 for spacing and margins,
  // but 550 + 100 = 650 does not fit and the button moves down.
  for (const Case c : {Case{120, false}, Case{450, false}, Case{550, true}}) {
    ImVec2 first_min, first_max, min, max;
    float right = 0;
    h.frame(
        [&] {
          ImGui::Dummy(ImVec2(0, 0));
          ImGui::SameLine();
          ImGui::Button("first", ImVec2(c.before, 0));
          first_min = ImGui::GetItemRectMin();
          first_max = ImGui::GetItemRectMax();
          // The content region is relative to the window while item rectangles are in screen
          // coordinates, so the window's position is added.
          right = ImGui::GetWindowContentRegionMax().x + ImGui::GetWindowPos().x;
          ui::widgets::push_right(BUTTON, [&] { ImGui::Button("pushed", ImVec2(BUTTON, 0)); });
          // Reads the last item drawn, so push_right must not add an item after the content.
          min = ImGui::GetItemRectMin();
          max = ImGui::GetItemRectMax();
        },
        WIDTH);
    EXPECT_FLOAT_EQ(max.x, right) << c.before;
    EXPECT_EQ(min.y >= first_max.y, c.own_row) << c.before;
    if (!c.own_row) {
      EXPECT_FLOAT_EQ(min.y, first_min.y) << c.before;
    }
  }
}

}  // namespace
