/*
 * Checks the rows of the settings, underlay and applique cards at two levels. The first half calls
 * the functions that describe rows, build summaries and change parameters, with no window
 * involved. The second half draws the rows through a small harness: a body function draws one
 * frame, input is queued, the harness runs frames, and the test then reads the access nodes and
 * the parameters the rows wrote to. Node positions come from the last drawing, so a body must run
 * before any control can be clicked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "app/properties/cards.hpp"
#include "stitch/fill.hpp"
#include "ui/access.hpp"
#include "ui/harness.hpp"

namespace {

namespace pr = app::properties;
using design::params::Params;
using design::params::Style;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;
using pr::Flag;
using ui::access::Role;

// ---- row descriptions ----------------------------------------------------------

struct NumberCase {
  // One expected number row, found by style and label together, because the same label has
  // different limits in different styles. The typical range is the narrower one and lies within
  // the hard range.
  Style style;
  const char* label;
  double typical_low, typical_high, hard_low, hard_high, step;
  const char* left_end;  // empty: no end captions
  Flag flag;
};

// Returns a pointer into the rows that style_rows gives, so those must outlive the call. Null
// means the style has no number row of that name; rows of other kinds with the same label are
// passed over.
const pr::Row* find_row(Style s, std::string_view label) {
  for (const pr::Row& r : pr::style_rows(s)) {
    if (r.item == pr::Item::Number && r.label == label) return &r;
  }
  return nullptr;
}

class NumberRows : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRows, MatchTheirDescription) {
  const NumberCase& c = GetParam();
  const pr::Row* r = find_row(c.style, c.label);
  // Stops here on a missing row, since everything below dereferences the pointer.
  ASSERT_NE(r, nullptr) << c.label;
  // Limits are compared exactly, not within a tolerance, so a changed digit in the row table has
  // to be changed here too.
  EXPECT_EQ(r->typical.low, c.typical_low);
  EXPECT_EQ(r->typical.high, c.typical_high);
  EXPECT_EQ(r->hard.low, c.hard_low);
  EXPECT_EQ(r->hard.high, c.hard_high);
  EXPECT_EQ(r->step, c.step);
  EXPECT_EQ(r->flag, c.flag);
  // Tests the first character: an empty caption in the case means the row must have no end
  // captions at all, not blank ones.
  if (*c.left_end) {
    ASSERT_TRUE(r->ends.has_value());
    EXPECT_EQ(r->ends->first, c.left_end);
  } else {
    EXPECT_FALSE(r->ends.has_value());
  }
}

// Limits differ by style even under one label: "Spacing" may go down to 0.3 in steps of 0.02 for
// Zigzag, but to 0.15 in steps of 0.01 for Satin. For "Split stitches over" the typical and hard
// maximum are both 12.1, so nothing lies beyond the typical end there.
INSTANTIATE_TEST_SUITE_P(
    EveryStyle, NumberRows,
    ::testing::Values(
        NumberCase{Style::Run, "Stitch length", 1.0, 5.0, 0.3, 12.0, 0.05, "", Flag::StitchLen},
        NumberCase{Style::Run, "Skip stitches under", 0, 1.0, 0, 2.0, 0.05, "", Flag::MinLen},
        NumberCase{Style::Bean, "Stitch length", 1.0, 5.0, 0.3, 12.0, 0.05, "", Flag::StitchLen},
        NumberCase{Style::Zigzag, "Width", 0.5, 6.0, 0.3, 10.0, 0.05, "", Flag::Width},
        NumberCase{Style::Zigzag, "Spacing", 0.3, 3.0, 0.3, 5.0, 0.02, "Denser", Flag::Spacing},
        NumberCase{Style::Satin, "Width", 0.5, 12.0, 0.3, 15.0, 0.05, "", Flag::Width},
        NumberCase{Style::Satin, "End width", 0.5, 12.0, 0.3, 15.0, 0.05, "", Flag::None},
        NumberCase{Style::Satin, "Spacing", 0.2, 0.8, 0.15, 3.0, 0.01, "Denser", Flag::Spacing},
        NumberCase{Style::Satin, "Pull compensation", 0, 0.6, 0, 2.0, 0.01, "", Flag::PullComp},
        NumberCase{Style::Satin, "Extra pull", 0, 30, 0, 50, 0.5, "", Flag::PullPct},
        NumberCase{Style::Satin, "Split stitches over", 4.0, 12.1, 2.0, 12.1, 0.1, "", Flag::MaxLen},
        NumberCase{Style::Tatami, "Row spacing", 0.25, 1.2, 0.15, 5.0, 0.01, "Denser", Flag::Spacing},
        NumberCase{Style::Tatami, "Stitch length", 2.0, 7.0, 1.0, 12.0, 0.05, "", Flag::StitchLen},
        NumberCase{Style::Tatami, "Grow edges", 0, 1.5, 0, 3.0, 0.05, "", Flag::Overlap},
        NumberCase{Style::SatinFill, "Spacing", 0.25, 0.8, 0.15, 5.0, 0.01, "Denser", Flag::Spacing},
        NumberCase{Style::SatinFill, "Split stitches over", 4.0, 12.1, 2.0, 12.1, 0.1, "", Flag::MaxLen},
        NumberCase{Style::Contour, "Ring spacing", 0.3, 2.0, 0.2, 5.0, 0.02, "Denser", Flag::Spacing},
        NumberCase{Style::Contour, "Stitch length", 1.5, 5.0, 1.0, 8.0, 0.05, "", Flag::StitchLen},
        NumberCase{Style::Guided, "Row spacing", 0.25, 1.2, 0.15, 5.0, 0.01, "Denser", Flag::Spacing},
        NumberCase{Style::Guided, "Stitch length", 2.0, 7.0, 1.0, 12.0, 0.05, "", Flag::StitchLen},
        NumberCase{Style::Motif, "Motif size", 2.0, 20.0, 1.0, 40.0, 0.1, "", Flag::MotifScale},
        NumberCase{Style::Motif, "Row spacing", 1.0, 10.0, 0.5, 20.0, 0.05, "Denser", Flag::Spacing},
        NumberCase{Style::Motif, "Stitch length", 1.0, 5.0, 0.5, 8.0, 0.05, "", Flag::StitchLen},
        NumberCase{Style::Stipple, "Loop size", 1.0, 8.0, 0.8, 20.0, 0.05, "Tighter", Flag::Spacing},
        NumberCase{Style::Stipple, "Stitch length", 1.0, 5.0, 0.5, 8.0, 0.05, "", Flag::StitchLen}));

// The labels of the rows a style draws for these parameters, in order.
std::vector<std::string> shown(Style s, bool is_line, const Params& p) {
  // Filters with the same condition check for lines and areas, keeping the order of the table, so
  // comparing the result tests both which rows appear and their sequence.
  std::vector<std::string> out;
  for (const pr::Row& r : pr::style_rows(s)) {
    if (pr::row_shown(r.cond, is_line, p)) out.emplace_back(r.label);
  }
  return out;
}

TEST(SettingsRows, ListTheRowsOfEachStyleInOrder) {
  using V = std::vector<std::string>;
  struct Case {
    Style style;
    bool is_line;
    V rows;
  } cases[] = {
      {Style::Run, true, V{"Stitch length", "Passes", "Skip stitches under"}},
      {Style::Bean, true, V{"Stitch length", "Strands", "Skip stitches under"}},
      {Style::Satin, true,
       V{"Width", "Taper to a different width", "Corners", "Spacing", "Stitch direction", "Pull compensation",
         "Extra pull", "Split stitches over", "Shorten inner stitches on curves", "3D foam (raised satin)",
         "Skip stitches under"}},
      // A satin column takes its width from its rails.
      {Style::Satin, false,
       V{"Spacing", "Stitch direction", "Pull compensation", "Extra pull", "Split stitches over",
         "Shorten inner stitches on curves", "3D foam (raised satin)", "Skip stitches under"}},
      {Style::Guided, false,
       V{"Row spacing", "Stitch direction", "Guide", "Stitch length", "Pull compensation", "Grow edges"}},
      {Style::Motif, false, V{"Motif", "Motif size", "Row spacing", "Stitch direction", "Stitch length", "Grow edges"}},
      {Style::Stipple, false, V{"Loop size", "Stitch length", "Pattern", "Grow edges"}},
  };
  // Uses each style's default parameters, so rows that hang on a switch that is off by default,
  // such as the end width of a taper, are absent from the lists above.
  for (const Case& c : cases) EXPECT_EQ(shown(c.style, c.is_line, Params::for_style(c.style)), c.rows);
}

TEST(SettingsRows, DependentRowsFollowTheirSwitches) {
  Params p = Params::for_style(Style::Satin);
  p.foam = true;
  pr::toggle_taper(p, true);
  const auto rows = shown(Style::Satin, true, p);
  // The dependent rows slot in next to their switches: the end width comes third, after the width
  // and the taper switch, and the foam note comes last but one, with "Skip stitches under" still
  // closing the list.
  EXPECT_EQ(rows[2], "End width");
  EXPECT_EQ(rows[rows.size() - 2], std::string("Use 2–3 mm foam. Spacing should be 0.2–0.25 mm; the machine stops "
                                               "before the satin so you can lay the foam."));
}

TEST(SettingsRows, DirectionFollowsHandEditsGuidesAndStyle) {
  design::Design d;
  // Keeps ids rather than pointers, and looks each object up again when needed, because adding
  // more objects may move those already stored.
  const auto tatami = d.add(design::Shape{design::Area{}}, Style::Tatami, 0);
  const auto guided = d.add(design::Shape{design::Area{}}, Style::Guided, 0);
  const auto satin = d.add(design::Shape{design::Path{}}, Style::Satin, 0);
  const auto run = d.add(design::Shape{design::Path{}}, Style::Run, 0);
  const auto contour = d.add(design::Shape{design::Area{}}, Style::Contour, 0);
  // An empty node list is enough to count as a guide: what matters is that one is set, not what it
  // holds. The empty list of manual stitches further down works the same way.
  d.find(guided)->guide = design::geometry::Nodes{};
  EXPECT_EQ(pr::direction_state(*d.find(tatami)), pr::DirectionState::Free);
  EXPECT_EQ(pr::direction_state(*d.find(guided)), pr::DirectionState::Guide);
  EXPECT_EQ(pr::direction_state(*d.find(satin)), pr::DirectionState::Across);
  EXPECT_EQ(pr::direction_state(*d.find(run)), pr::DirectionState::AlongPath);
  EXPECT_EQ(pr::direction_state(*d.find(contour)), pr::DirectionState::Outline);
  // Hand edits come before a guide.
  d.find(guided)->manual = std::vector<design::ManualStitch>{};
  EXPECT_EQ(pr::direction_state(*d.find(guided)), pr::DirectionState::HandEdited);
  EXPECT_EQ(pr::direction_note(pr::DirectionState::Across),
            "Satin stitches run across the column. Reshape its edges to turn them.");
}

TEST(SettingsRows, TogglesStartFromTheCurrentValues) {
  Params p = Params::for_style(Style::Satin);
  // The end width starts at half the current width: 4.0 gives 2.0. Switching off forgets it, so
  // after the width changes to 6.0 switching on again gives 3.0 and not the old 2.0.
  p.width = 4.0;
  pr::toggle_taper(p, true);
  EXPECT_EQ(p.width_end, 2.0);
  p.width = 6.0;
  pr::toggle_taper(p, false);
  EXPECT_FALSE(p.width_end);
  pr::toggle_taper(p, true);
  EXPECT_EQ(p.width_end, 3.0);

  // The gradient starts at the current spacing and opens towards a wider one. The far end is not a
  // fixed multiple: 2.25 is five times 0.45, but 4.0 is only four times 1.0.
  struct Grad {
    double spacing, from, to;
  } grads[] = {{0.45, 0.45, 2.25}, {1.0, 1.0, 4.0}};
  for (const Grad& g : grads) {
    Params t = Params::for_style(Style::Tatami);
    t.spacing = g.spacing;
    pr::toggle_gradient(t, true);
    ASSERT_TRUE(t.gradient);
    EXPECT_DOUBLE_EQ(t.gradient->from, g.from);
    EXPECT_DOUBLE_EQ(t.gradient->to, g.to);
  }
  Params t = Params::for_style(Style::Tatami);
  pr::toggle_gradient(t, true);
  // The last argument decides which index the blend starts with: 1 gives index 0, while 4 gives
  // index 1. The second call also shows that switching on again replaces an earlier choice.
  pr::toggle_blend(t, true, 1);
  EXPECT_EQ(t.blend, 0u);
  pr::toggle_blend(t, true, 4);
  EXPECT_EQ(t.blend, 1u);
  // A blend depends on the gradient, so switching the gradient off has to clear both; otherwise a
  // blend would be left with no gradient to share.
  pr::toggle_gradient(t, false);
  EXPECT_FALSE(t.gradient);
  EXPECT_FALSE(t.blend);

  // The number wraps from 99999 to 1, passing over 0.
  EXPECT_EQ(pr::shuffled(99999), 1u);
  EXPECT_EQ(pr::shuffled(7), 8u);
}

TEST(SettingsRows, ResetDefaultsComeFromTheStyle) {
  const pr::Row* spacing = find_row(Style::Tatami, "Row spacing");
  ASSERT_NE(spacing, nullptr);
  // The value to reset to is read from the style's own parameters, not stored in the row.
  EXPECT_EQ(pr::row_param(*spacing, Params::for_style(Style::Tatami)).default_value, 0.45);
  const pr::Row* end = find_row(Style::Satin, "End width");
  ASSERT_NE(end, nullptr);
  // A satin has no end width until it is tapered, so there is no default to go back to and the
  // field must be empty, not zero.
  EXPECT_FALSE(pr::row_param(*end, Params::for_style(Style::Satin)).default_value);
}

// ---- summaries -------------------------------------------------------------------

TEST(Summaries, ReadAsTheCardsShowThem) {
  Params tatami = Params::for_style(Style::Tatami);
  // Summaries round: the default spacing of 0.45 mm reads as 0.5 mm, and in inches 0.45 / 25.4 =
  // 0.0177 reads as 0.02.
  EXPECT_EQ(pr::settings_summary(Style::Tatami, tatami, false), "0.5 mm spacing at 45°");
  EXPECT_EQ(pr::settings_summary(Style::Tatami, tatami, true), "0.02 in spacing at 45°");
  EXPECT_EQ(pr::settings_summary(Style::Stipple, Params::for_style(Style::Stipple), false), "2.0 mm loops");
  EXPECT_EQ(pr::settings_summary(Style::Applique, Params::for_style(Style::Applique), false), "Fabric piece");
  EXPECT_EQ(pr::settings_summary(Style::Satin, Params::for_style(Style::Satin), false), "3.5 mm wide, 0.4 mm spacing");

  std::vector<UnderlayLayer> layers;
  // No layers reads as "None" rather than as empty text, so the card always has something to say.
  EXPECT_EQ(pr::underlay_summary(layers, false), "None");
  EXPECT_EQ(pr::underlay_summary(Params::for_style(Style::Satin).underlay, false),
            "edge run 0.4 mm in, then zigzag 0.5 mm in");
  layers.push_back(pr::underlay_default(UnderlayKind::Center));
  EXPECT_EQ(pr::underlay_summary(layers, false), "Centre run");
  // The first "in" is the unit and the second is the word, so the doubling is intended.
  EXPECT_EQ(pr::underlay_summary({pr::underlay_default(UnderlayKind::Edge)}, true), "edge run 0.02 in in");
}

TEST(Summaries, LowerFirstUsesTheFullMapping) {
  // Empty text has no first letter to change and must come back empty.
  EXPECT_EQ(pr::lower_first(""), "");
  EXPECT_EQ(pr::lower_first("The machine stops"), "the machine stops");
  // Capital I with a dot becomes a small i and a combining dot; the rest stays.
  EXPECT_EQ(pr::lower_first("\u0130STANBUL"), "i\u0307STANBUL");
}

// ---- underlay ----------------------------------------------------------------

TEST(Underlay, KindChangesResetAndActionsMoveLayers) {
  UnderlayLayer layer = pr::underlay_default(UnderlayKind::Edge);
  // A value unlike the default, so that a reset would show.
  layer.inset = 1.1;
  pr::change_layer_kind(layer, UnderlayKind::Edge);
  EXPECT_EQ(layer.inset, 1.1);  // the same kind keeps its values
  // A new kind replaces the whole layer with the defaults of that kind; the inset of 1.1 is not
  // carried over.
  pr::change_layer_kind(layer, UnderlayKind::Fill);
  EXPECT_EQ(layer, (UnderlayLayer{UnderlayKind::Fill, 0.5, 2.0, 90, 3.0}));

  auto layers = Params::for_style(Style::Satin).underlay;  // edge run, zigzag
  // An action is a layer index and a step: +1 moves the layer one place later, -1 one place
  // earlier, and 0 removes it. The three calls swap the two layers, swap them back, then remove
  // the edge run.
  pr::apply_layer_action(layers, {0, +1});
  EXPECT_EQ(pr::underlay_summary(layers, false), "zigzag 0.5 mm in, then edge run 0.4 mm in");
  pr::apply_layer_action(layers, {1, -1});
  EXPECT_EQ(layers[0].kind, UnderlayKind::Edge);
  pr::apply_layer_action(layers, {0, 0});
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].kind, UnderlayKind::Zigzag);
}

// ---- drawn rows ------------------------------------------------------------------

struct Drawn {
  // Draws the settings rows with the members as their input and output. Tests set the members, run
  // the body once to get controls on screen, then click or type and look at the members again.
  uitest::Harness h;
  Params params;
  Style style = Style::Tatami;
  bool is_line = false;
  pr::DirectionState direction = pr::DirectionState::Free;
  pr::Mixed mixed, edited;
  std::optional<bool> guides;
  pr::SettingsAction action = pr::SettingsAction::None;
  std::vector<design::Thread> threads = design::default_threads();

  void draw() {
    const pr::SettingsAction a =
        pr::settings_rows(style, is_line, direction, params, threads, false, mixed, edited, guides);
    // A click is reported in one frame, and the frames after it return None, so only a real action
    // is stored and later frames can't wipe it.
    if (a != pr::SettingsAction::None) action = a;
  }
  std::function<void()> body() {
    // The function holds a pointer to this object, so it must not be used after the object has
    // moved or gone.
    return [this] { draw(); };
  }
  // Name and role must both match, as a label and a field may share a name. The reference points
  // into the current node list, so read it before running more frames. A missing control throws,
  // which fails the test with its name.
  const ui::access::Node& node(std::string_view name, Role role) {
    for (const auto& n : ui::access::nodes()) {
      if (n.name == name && n.role == role) return n;
    }
    throw std::runtime_error("no control named " + std::string(name));
  }
  bool has(std::string_view name) {
    return std::ranges::any_of(ui::access::nodes(), [&](const auto& n) { return n.name == name; });
  }
  void click(std::string_view name, Role role = Role::Button) {
    const auto& n = node(name, role);
    h.input.click((n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2);
    h.run(body());
  }
  // Types a value into a number field. Ctrl with a click turns a Dear ImGui slider or drag field
  // into a text box; the modifier is released before the text so the characters are not taken as
  // shortcuts, and Enter commits the value.
  void type(std::string_view field, const char* text) {
    const auto n = node(field, Role::NumericField);
    const float x = (n.x0 + n.x1) / 2, y = (n.y0 + n.y1) / 2;
    // The pointer rests on the field for some frames before the click, so the field is already
    // hovered when the click arrives.
    h.input.move(x + 3, y);
    h.run(body());
    h.input.modifiers({.ctrl = true});
    h.input.click(x, y);
    h.input.modifiers({});
    h.input.type(text);
    h.input.tap(ImGuiKey_Enter);
    h.run(body());
  }
};

TEST(DrawnRows, MixedSpacingIsOnlyMarkedEditedOnceTyped) {
  // Four labels, one parameter: each of these rows writes to the same spacing field.
  struct Case {
    Style style;
    const char* row;
  } cases[] = {{Style::Tatami, "Row spacing"},
               {Style::Satin, "Spacing"},
               {Style::Contour, "Ring spacing"},
               {Style::Stipple, "Loop size"}};
  for (const Case& c : cases) {
    Drawn d;
    d.style = c.style;
    d.params = Params::for_style(c.style);
    d.mixed.spacing = true;
    d.h.run(d.body());
    ASSERT_TRUE(d.has(c.row)) << c.row;
    // Drawing a mixed value must not count as an edit, or merely showing the panel would write one
    // spacing to every selected object.
    EXPECT_FALSE(d.edited.any()) << c.row;
    // 1.5 is beyond the typical range of Tatami (1.2) and Satin (0.8) but within the hard range of
    // all four, so it must be kept as typed.
    d.type(c.row, "1.5");
    // Compares the whole set of marks, so an edit that also marked another field would fail.
    EXPECT_EQ(d.edited, (pr::Mixed{.spacing = true})) << c.row;
    EXPECT_DOUBLE_EQ(d.params.spacing, 1.5) << c.row;
  }
}

TEST(DrawnRows, TickingTaperShowsHalfTheWidthInTheSameFrame) {
  Drawn d;
  d.style = Style::Satin;
  d.is_line = true;
  d.direction = pr::DirectionState::Across;
  d.params = Params::for_style(Style::Satin);
  d.params.width = 4.0;
  d.h.run(d.body());
  EXPECT_FALSE(d.has("End width"));
  EXPECT_TRUE(d.has("Satin stitches run across the column. Reshape its edges to turn them."));
  d.click("Taper to a different width", Role::Checkbox);
  ASSERT_TRUE(d.has("End width"));
  // Half of 4.0, as toggle_taper gives it, read from the field on screen rather than from the
  // parameters.
  EXPECT_EQ(d.node("End width", Role::NumericField).numeric, 2.0);
}

TEST(DrawnRows, GuideButtonsReturnTheirActions) {
  // The buttons depend on the direction state and on the optional flag: a guide offers both redraw
  // and remove, and with the flag set even the Free state offers removal. Drawing and redrawing
  // return the same action.
  struct Case {
    pr::DirectionState direction;
    std::optional<bool> guides;
    const char* button;
    pr::SettingsAction action;
  } cases[] = {
      {pr::DirectionState::Free, std::nullopt, "\uE1D6  Draw a guide curve", pr::SettingsAction::DrawGuide},
      {pr::DirectionState::Guide, std::nullopt, "Redraw the guide", pr::SettingsAction::DrawGuide},
      {pr::DirectionState::Guide, std::nullopt, "Remove it", pr::SettingsAction::RemoveGuides},
      {pr::DirectionState::Free, true, "Remove their guides", pr::SettingsAction::RemoveGuides},
  };
  for (const Case& c : cases) {
    Drawn d;
    d.style = Style::Guided;
    d.direction = c.direction;
    d.guides = c.guides;
    d.params = Params::for_style(Style::Guided);
    d.h.run(d.body());
    d.click(c.button);
    EXPECT_EQ(d.action, c.action) << c.button;
  }
}

TEST(DrawnRows, ShuffleStepsThePatternNumber) {
  Drawn d;
  d.style = Style::Stipple;
  d.direction = pr::DirectionState::Outline;
  d.params = Params::for_style(Style::Stipple);
  // The largest number, so one click also goes through the wrap to 1.
  d.params.seed = 99999;
  d.h.run(d.body());
  d.click("Shuffle");
  EXPECT_EQ(d.params.seed, 1u);
}

// The mean gap of the first (or last) few rows one share of a blend sews
// across 40 mm.
double share_gap(const design::params::Gradient& g, bool second, bool at_end) {
  constexpr std::size_t ROWS = 4;
  const stitch::fill::Rows rows{stitch::fill::Rows::Blend{std::min(g.from, g.to), g.from, g.to, second}};
  const std::vector<double> at = rows.positions(false, 0.0, 40.0);
  const std::size_t first = at_end ? at.size() - 1 - ROWS : 0;
  return (at[first + ROWS] - at[first]) / ROWS;
}

TEST(DrawnRows, GradientRowsShowTheSpacingEachShareSews) {
  using design::params::BlendShare;
  // The ends are far apart, so it is clear which of the two a measured gap is nearer to.
  const design::params::Gradient sewn{0.4, 1.6};
  struct Case {
    BlendShare share;
    const char* row;
    const char* typed;
    design::params::Gradient after_typing;
  } cases[] = {
      {BlendShare::Both, "Rows from", "0.5", {0.5, 1.6}},
      {BlendShare::First, "Rows to", "1.2", {0.4, 1.2}},
      // The second thread's rows open the other way.
      {BlendShare::Second, "Rows from", "1.2", {0.4, 1.2}},
      {BlendShare::Second, "Rows to", "0.5", {0.5, 1.6}},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(static_cast<int>(c.share)) + " " + c.row;
    Drawn d;
    d.params = Params::for_style(Style::Tatami);
    d.params.gradient = sewn;
    // A share has meaning only within a blend, so a second thread is set as well.
    d.params.blend = 1;
    d.params.share = c.share;
    d.h.run(d.body());
    const bool second = c.share == BlendShare::Second;
    // A field without a number becomes NaN, and since every comparison with NaN is false, the
    // checks below then fail instead of passing by chance.
    const double from = d.node("Rows from", Role::NumericField).numeric.value_or(NAN);
    const double to = d.node("Rows to", Role::NumericField).numeric.value_or(NAN);
    // The rows sewn start and end nearer the spacing shown for them than the other.
    const double start = share_gap(sewn, second, false), end = share_gap(sewn, second, true);
    EXPECT_LT(std::abs(start - from), std::abs(start - to)) << what;
    EXPECT_LT(std::abs(end - to), std::abs(end - from)) << what;
    d.type(c.row, c.typed);
    // For the second share the two rows are swapped: typing 1.2 in "Rows from" changes the far end
    // of the stored gradient, giving 0.4 to 1.2. The next check reads the field again, so the swap
    // must work for showing as well as for writing.
    EXPECT_EQ(d.params.gradient, c.after_typing) << what;
    EXPECT_EQ(d.node(c.row, Role::NumericField).numeric, std::stod(c.typed)) << what;
  }
}

// Underlay and applique bodies drawn alone.
struct Stages {
  // Draws either the underlay or the applique body, chosen by a flag. The click results are
  // gathered with "or", so a click seen in one frame survives the frames that follow it.
  uitest::Harness h;
  std::vector<UnderlayLayer> layers;
  design::params::Applique applique;
  bool underlay = true;
  bool stages_clicked = false, cut_clicked = false;
  std::function<void()> body() {
    return [this] {
      if (underlay) {
        stages_clicked |= pr::underlay_rows(layers, false, false);
      } else {
        cut_clicked |= pr::applique_rows(applique, false);
      }
    };
  }
  // Matches by name alone and returns the first hit, or null, so a test can also check that a
  // control is absent. Where layers repeat a name, all() gives every match in drawing order.
  const ui::access::Node* find(std::string_view name) const {
    for (const auto& n : ui::access::nodes()) {
      if (n.name == name) return &n;
    }
    return nullptr;
  }
  std::vector<const ui::access::Node*> all(std::string_view name) const {
    std::vector<const ui::access::Node*> out;
    for (const auto& n : ui::access::nodes()) {
      if (n.name == name) out.push_back(&n);
    }
    return out;
  }
  void click(const ui::access::Node* n) {
    // On null this records a failure and leaves the helper, but the calling test goes on.
    ASSERT_NE(n, nullptr);
    h.input.click((n->x0 + n->x1) / 2, (n->y0 + n->y1) / 2);
    h.run(body());
  }
};

TEST(UnderlayRows, DisableTheEndsAndShowTheEmptyNoteAtOnce) {
  Stages s;
  s.layers = Params::for_style(Style::Satin).underlay;
  s.h.run(s.body());
  const auto earlier = s.all("Sew earlier"), later = s.all("Sew later");
  ASSERT_EQ(earlier.size(), 2u);
  ASSERT_EQ(later.size(), 2u);
  // The first layer can't go earlier and the last can't go later; with two layers that leaves one
  // live button in each pair.
  EXPECT_FALSE(earlier[0]->enabled);
  EXPECT_TRUE(earlier[1]->enabled);
  EXPECT_TRUE(later[0]->enabled);
  EXPECT_FALSE(later[1]->enabled);
  // The nodes are looked up again for each click, because the frames drawn in between renew the
  // list.
  s.click(s.all("Sew later")[0]);
  EXPECT_EQ(pr::underlay_summary(s.layers, false), "zigzag 0.5 mm in, then edge run 0.4 mm in");
  // Only the frame of the click: the removal and the note come together.
  s.layers.resize(1);
  s.h.run(s.body());
  const auto* remove = s.find("Remove this layer");
  ASSERT_NE(remove, nullptr);
  // Steps one frame at a time and stops as soon as the layer is gone. A full run would draw
  // further frames and hide a note that came one frame late.
  s.h.input.click((remove->x0 + remove->x1) / 2, (remove->y0 + remove->y1) / 2);
  while (!s.h.input.empty() && s.layers.size() == 1) s.h.frame(s.body());
  EXPECT_TRUE(s.layers.empty());
  EXPECT_NE(s.find("No underlay: fine for small details and running stitches."), nullptr);
  s.h.run(s.body());  // the list's rows move up once the layer is gone
  s.click(s.find("Fill"));
  ASSERT_EQ(s.layers.size(), 1u);
  EXPECT_EQ(s.layers[0], pr::underlay_default(UnderlayKind::Fill));
  s.click(s.find("Show stages"));
  EXPECT_TRUE(s.stages_clicked);
}

TEST(AppliqueRows, DependentRowsFollowTheirSwitches) {
  struct Case {
    const char* row;
    std::function<void(design::params::Applique&)> off;
  } cases[] = {
      {"Zigzag width", [](auto& a) { a.tack = design::params::Tack::Run; }},
      {"Cover width", [](auto& a) { a.cover = false; }},
      {"Move forward", [](auto& a) { a.frame_out = false; }},
  };
  for (const Case& c : cases) {
    Stages s;
    s.underlay = false;
    // Moving the frame out is switched on by hand so that its row shows; the other two rows
    // already show with the default values.
    s.applique.frame_out = true;
    s.h.run(s.body());
    EXPECT_NE(s.find(c.row), nullptr) << c.row;
    c.off(s.applique);
    // The same body is drawn again with one switch changed, so the row's absence can only come
    // from that switch.
    s.h.run(s.body());
    EXPECT_EQ(s.find(c.row), nullptr) << c.row;
  }
  Stages s;
  s.underlay = false;
  s.h.run(s.body());
  s.click(s.find("\uEAE0  Export cutting lines (SVG)…"));
  EXPECT_TRUE(s.cut_clicked);
}

}  // namespace
