/*
 * Drives the numeric fields, sliders, dial, angle row and colour pickers with simulated input and
 * checks the values they write. A typical interactive test builds a Harness, wraps the widget in a
 * draw lambda and draws one frame, since controls are found by name in the access list that
 * drawing fills. It then feeds pointer or key events to h.input, and h.run(draw) lets the widget
 * act on them before the value and the changed flag are checked. Parsing, formatting and other
 * plain functions are called directly, several of them from tables.
 */
#include "ui/editors.hpp"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "harness.hpp"
#include "ui/access.hpp"
#include "ui/colour.hpp"

namespace {

using ui::widgets::Param;
using ui::widgets::Range;
using ui::widgets::Unit;

// Throws rather than returning null, so a missing control fails the test with its name instead of
// crashing it. The result refers into the access list, whose entries change as frames are drawn;
// tests that need a control beyond the next frame keep a copy.
const ui::access::Node& node(std::string_view name) {
  const ui::access::Node* n = ui::access::find(name);
  if (!n) throw std::runtime_error("no control named " + std::string(name));
  return *n;
}

// Several controls of one row can carry the same caption, so the role picks between them. The
// first match in list order wins.
const ui::access::Node& node(std::string_view name, ui::access::Role role) {
  for (const auto& n : ui::access::nodes()) {
    if (n.name == name && n.role == role) return n;
  }
  throw std::runtime_error("no control named " + std::string(name));
}

using ui::access::Role;

float cx(const ui::access::Node& n) { return (n.x0 + n.x1) / 2; }
float cy(const ui::access::Node& n) { return (n.y0 + n.y1) / 2; }

// The shared length parameter. Its hard maximum of 5 lies above the typical 4, so tests can tell
// which limit applies: typed values are held to 5, while the row's slider ends at 4.
Param spacing() {
  Param p;
  p.label = "Row spacing";
  p.help = "Distance between rows of stitches.";
  p.hard = {0.5, 5};
  p.typical = {0.5, 4};
  p.step = 0.5;
  p.default_value = 2;
  p.unit = Unit::Length;
  return p;
}

// Ctrl+click on a field to type, replace its text, press Enter. The pointer
// first moves, since after keyboard use the toolkit ignores a pointer that stays put.
void type_into(uitest::Harness& h, const std::function<void()>& draw, ui::access::Node field,
               const char* text) {
  // Three pixels off the centre, so that the click below lands on a new position. The frames run
  // in between let the toolkit see this move by itself.
  h.input.move(cx(field) + 3, cy(field));
  h.run(draw);
  h.input.modifiers({.ctrl = true});
  h.input.click(cx(field), cy(field));
  // Ctrl is released before the typing, or the characters would count as shortcuts. The caller has
  // to run more frames after this function for the text and Enter to take effect.
  h.input.modifiers({});
  h.input.type(text);
  h.input.tap(ImGuiKey_Enter);
}

// ---- typed text -------------------------------------------------------------------

struct TypedCase {
  const char* name;
  const char* text;
  Unit unit;
  bool inches;
  // Empty when the text must be rejected. Lengths are in millimetres even when typed in inches: 1
  // in gives 25.4.
  std::optional<double> value;
};

class TypedText : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedText, ReadsNumbersWithTheirUnit) {
  const TypedCase& c = GetParam();
  EXPECT_EQ(ui::widgets::parse_typed(c.text, c.unit, c.inches), c.value);
}

// Infinity is accepted where nan is refused: it still compares with the limits and can be clamped,
// as typing "inf" into a field shows below.
const double INF = std::numeric_limits<double>::infinity();

// Blanks around the number and a repeated unit are tolerated, but the inch suffix is read only
// when inches are switched on; otherwise "1 in" is no number at all.
INSTANTIATE_TEST_SUITE_P(
    Editors, TypedText,
    ::testing::Values(TypedCase{"MmWithBlank", "2.5 mm", Unit::Length, false, 2.5},
                      TypedCase{"MmJoined", "2.5mm", Unit::Length, false, 2.5},
                      TypedCase{"Bare", " 2.5 ", Unit::Length, false, 2.5},
                      TypedCase{"SuffixTwice", "2.5 mm mm", Unit::Length, false, 2.5},
                      TypedCase{"Inch", "1 in", Unit::Length, true, 25.4},
                      TypedCase{"InchJoined", "1in", Unit::Length, true, 25.4},
                      TypedCase{"InchOffMeansNoInchSuffix", "1 in", Unit::Length, false, std::nullopt},
                      TypedCase{"Exponent", "1e1", Unit::Length, false, 10},
                      TypedCase{"Degrees", "-45\u00B0", Unit::Angle, false, -45},
                      TypedCase{"Percent", "12 %", Unit::Percent, false, 12},
                      TypedCase{"Factor", "1.5\u00D7", Unit::Factor, false, 1.5},
                      TypedCase{"Area", "40 mm\u00B2", Unit::Area, false, 40},
                      TypedCase{"Letters", "abc", Unit::Length, false, std::nullopt},
                      TypedCase{"Empty", "  ", Unit::Length, false, std::nullopt},
                      TypedCase{"NotANumber", "nan", Unit::Length, false, std::nullopt},
                      TypedCase{"Infinity", "inf", Unit::Length, false, INF}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A step of 1 shows no decimals and a step of 0.5 shows one, while inches show three here. A mixed
// field shows a word in place of its number.
TEST(Editors, FieldTextUsesTheStepsDecimals) {
  Param count;
  count.unit = Unit::Count;
  count.step = 1;
  EXPECT_EQ(ui::widgets::field_text(2.4, count, false, false), "2");
  EXPECT_EQ(ui::widgets::field_text(2.4, count, false, true), "Mixed");
  const Param p = spacing();
  EXPECT_EQ(ui::widgets::field_text(25.4, p, true, false), "1.000 in");
  // 2.25 is exact in binary and lies midway between 2.2 and 2.3; the tie goes to the even digit.
  EXPECT_EQ(ui::widgets::field_text(2.25, p, false, false), "2.2 mm");
}

// arrow_presses() keeps the two directions apart while arrows() nets them, so opposite keys held
// together show up as two presses but a step of zero.
TEST(Editors, ArrowsPressedTogetherCancelOut) {
  uitest::Harness h;
  ui::widgets::ArrowPresses presses;
  ImVec2 step;
  auto draw = [&] {
    presses = ui::widgets::arrow_presses();
    step = ui::widgets::arrows();
  };
  h.input.key(ImGuiKey_LeftArrow, true);
  h.input.key(ImGuiKey_RightArrow, true);
  h.frame(draw);
  EXPECT_TRUE(presses.decrease);
  EXPECT_TRUE(presses.increase);
  EXPECT_EQ(step.x, 0);
  EXPECT_EQ(step.y, 0);
}

TEST(Editors, TypingIntoAFieldParsesAndClamps) {
  uitest::Harness h;
  double v = 2;
  const Param p = spacing();
  bool changed = false;
  // Flags are gathered with |= because a change is reported by the frame in which it happens, and
  // later frames would overwrite it with false.
  auto draw = [&] { changed |= ui::widgets::param_field(v, p, false, false, 76).changed; };
  h.frame(draw);
  type_into(h, draw, node("Row spacing"), "3.5 mm");
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 3.5);
  EXPECT_TRUE(changed);
  // Infinity parses and is then clamped to the hard maximum, 5. The text after it does not parse,
  // so the value stays where it was.
  type_into(h, draw, node("Row spacing"), "inf");
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 5);
  type_into(h, draw, node("Row spacing"), "many");
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 5);
}

// A plain click, pressed and released in place, types into the field; a drag
// changes the value without typing.
TEST(Editors, AClickInPlaceTypesIntoTheField) {
  uitest::Harness h;
  double v = 2;
  const Param p = spacing();
  auto draw = [&] { ui::widgets::param_field(v, p, false, false, 76); };
  h.frame(draw);
  const ui::access::Node field = node("Row spacing");
  h.input.move(cx(field) + 3, cy(field));
  h.run(draw);
  h.input.click(cx(field), cy(field));
  h.run(draw);
  // True only while the toolkit's text box is open on this very id, which tells typing apart from
  // a mere press. The field must also still count as hovered with the box over it.
  EXPECT_TRUE(ImGui::TempInputIsActive(static_cast<ImGuiID>(field.id)));
  EXPECT_NE(std::ranges::find(ui::access::hovered_ids(), field.id), ui::access::hovered_ids().end());
  // The result is exactly 3, so opening the box has to select the old text; otherwise the digit
  // would be added to it.
  h.input.type("3");
  h.input.tap(ImGuiKey_Enter);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 3);
}

// Drawing alone, without input, lifts 0.3 to the hard minimum 0.5 and reports it, so the caller
// can store the corrected value. A mixed field shows no single value, so drawing must leave the
// number behind it alone.
TEST(Editors, FieldClampsOnDrawButNotWhenMixed) {
  uitest::Harness h;
  const Param p = spacing();
  double v = 0.3;
  bool changed = false;
  h.frame([&] { changed = ui::widgets::param_field(v, p, false, false, 76).changed; });
  EXPECT_DOUBLE_EQ(v, 0.5);
  EXPECT_TRUE(changed);
  double mixed = 0.3;
  h.frame([&] { changed = ui::widgets::param_field(mixed, p, false, true, 76).changed; });
  EXPECT_DOUBLE_EQ(mixed, 0.3);
  EXPECT_FALSE(changed);
}

TEST(Editors, MixedFieldWritesOnlyTypedValues) {
  uitest::Harness h;
  const Param p = spacing();
  double v = 1;
  bool changed = false;
  auto draw = [&] { changed |= ui::widgets::param_field(v, p, false, true, 76).changed; };
  h.frame(draw);
  const auto field = node("Row spacing");
  // A drag writes nothing.
  h.input.move(cx(field), cy(field));
  // Press, 40 pixels of travel, release: in a field that is not mixed this gesture would change
  // the value.
  h.input.button(0, true);
  h.input.move(cx(field) + 40, cy(field));
  h.input.button(0, false);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 1);
  EXPECT_FALSE(changed);
  // A typed number is definite even for a mixed field, so it is written, after clamping 9 to the
  // hard maximum 5.
  type_into(h, draw, field, "9");
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 5);
  EXPECT_TRUE(changed);
}

struct ResetCase {
  const char* name;
  std::optional<double> default_value;
  double value;
  bool mixed, visible;
};

class ResetVisibility : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetVisibility, ShownOnlyOffTheDefault) {
  Param p = spacing();  // step 0.5: tolerance 0.005
  p.default_value = GetParam().default_value;
  EXPECT_EQ(ui::widgets::reset_visible(GetParam().value, p, GetParam().mixed), GetParam().visible);
}

// A mixed value counts as off the default even when the number passed in equals it. Without a
// default there is nothing to go back to, so the button stays hidden, mixed or not.
INSTANTIATE_TEST_SUITE_P(Editors, ResetVisibility,
                         ::testing::Values(ResetCase{"AtDefault", 2.0, 2.0, false, false},
                                           ResetCase{"WithinOnePercentOfAStep", 2.0, 2.004, false, false},
                                           ResetCase{"BeyondOnePercent", 2.0, 2.006, false, true},
                                           ResetCase{"MixedWithDefault", 2.0, 2.0, true, true},
                                           ResetCase{"NoDefault", std::nullopt, 3.0, true, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(Editors, ResetButtonRestoresTheDefault) {
  uitest::Harness h;
  const Param p = spacing();
  double v = 4;
  bool changed = false;
  auto draw = [&] { changed |= ui::widgets::reset_button(v, p, false, false).changed; };
  h.frame(draw);
  // The button's name contains the default formatted like the field text, so changing the step or
  // the unit in spacing() changes the name to look up.
  const auto& reset = node("Back to the default, 2.0 mm");
  h.input.click(cx(reset), cy(reset));
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 2);
  EXPECT_TRUE(changed);
  EXPECT_EQ(ui::access::find("Back to the default, 2.0 mm"), nullptr);  // hidden once at the default
}

// ---- sliders ---------------------------------------------------------------------

TEST(Sliders, ClickAt37PercentSnapsToTheStep) {
  uitest::Harness h;
  double v = 0;
  auto draw = [&] { ui::widgets::slider(v, {0, 10}, "Density", false, 0.5, 300); };
  h.frame(draw);
  const auto s = node("Density");
  // The track starts and ends 7 pixels inside the control. At 37 percent of it the raw value is
  // 3.7, or 7.4 steps of 0.5, which snaps to 7 steps: 3.5.
  const float left = s.x0 + 7, right = s.x1 - 7;
  h.input.click(left + 0.37f * (right - left), cy(s));
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 3.5);
  h.input.click(s.x0 + 1, cy(s));  // left of the track's end
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 0);
}

TEST(Sliders, ArrowKeysStepAndShiftTakesTenSteps) {
  uitest::Harness h;
  double v = 0;
  int changes = 0;
  auto draw = [&] { changes += ui::widgets::slider(v, {0, 10}, "Density", false, 0.5, 300).changed; };
  h.frame(draw);
  const auto s = node("Density");
  // Arrow keys act on the focused control, and clicking the very start of the track gives focus
  // while leaving the value at 0.
  h.input.click(s.x0 + 7, cy(s));  // focus it at the low end
  h.run(draw);
  h.input.tap(ImGuiKey_RightArrow);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 0.5);
  // Shift makes one press worth ten steps, so 0.5 + 10 * 0.5 gives 5.5. It is released before the
  // next tap, which moves by a single step again.
  h.input.modifiers({.shift = true});
  h.input.tap(ImGuiKey_RightArrow);
  h.input.modifiers({});
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 5.5);
  h.input.tap(ImGuiKey_LeftArrow);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 5);
  // The value is set from outside between frames, and the slider has to go on from it. The count
  // of exactly 1 below also shows that idle frames report no change.
  v = 10;
  changes = 0;
  h.input.tap(ImGuiKey_RightArrow);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 10);
  EXPECT_EQ(changes, 1);  // at the end a press still reports a change
}

TEST(Sliders, EmptyRangeIsInert) {
  uitest::Harness h;
  double v = 3;
  bool changed = false;
  // With both ends equal a pointer position cannot be mapped to a value. The slider also leaves 3
  // alone although it lies outside the range.
  auto draw = [&] { changed |= ui::widgets::slider(v, {1, 1}, "Width", false, 0.5, 300).changed; };
  h.frame(draw);
  const auto s = node("Width");
  h.input.click(cx(s), cy(s));
  h.input.tap(ImGuiKey_RightArrow);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 3);
  EXPECT_FALSE(changed);
}

TEST(Sliders, MixedPointerEventsAlwaysWrite) {
  uitest::Harness h;
  double v = 5;
  bool changed = false;
  auto draw = [&] { changed |= ui::widgets::slider(v, {0, 10}, "Density", true, 0.5, 300).changed; };
  h.frame(draw);
  const auto s = node("Density");
  // The centre maps to 5, the value already there. A change is reported all the same, because in a
  // mixed state the number shown need not be what every item holds.
  h.input.click(cx(s), cy(s));
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 5);
  EXPECT_TRUE(changed);
}

// ---- the dial and angle row --------------------------------------------------------

struct DialCase {
  const char* name;
  // Click offset from the dial's centre in pixels. Screen y grows downward, so an offset of (0,
  // 30) means 90 degrees and (0, -30) means -90.
  float dx, dy;
  bool shift;
  double angle;
};

class DialDrag : public ::testing::TestWithParam<DialCase> {};

TEST_P(DialDrag, PointerDirectionGivesTheAngle) {
  const DialCase& c = GetParam();
  uitest::Harness h;
  // Starts at 10, an angle no direction in the table gives, so the DeadCentre row can show that a
  // click too near the centre leaves the value unchanged.
  double v = 10;
  auto draw = [&] { ui::widgets::dial(v, "Angle", false, 100); };
  h.frame(draw);
  const auto d = node("Angle");
  if (c.shift) h.input.modifiers({.shift = true});
  h.input.click(cx(d) + c.dx, cy(d) + c.dy);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, c.angle);
}

// Shift snaps to the nearest multiple of 15. The midpoint between 45 and 60 is 52.5, so 52.0 falls
// to 45 and 53.1 rises to 60. Straight left is 180, not -180.
INSTANTIATE_TEST_SUITE_P(
    Editors, DialDrag,
    ::testing::Values(DialCase{"Below", 0, 30, false, 90}, DialCase{"Above", 0, -30, false, -90},
                      DialCase{"Left", -30, 0, false, 180},
                      // The toolkit floors pointer positions: whole-pixel offsets at 52.0 and 53.1 degrees.
                      DialCase{"Shift52", 25, 32, true, 45}, DialCase{"Shift53", 30, 40, true, 60},
                      DialCase{"DeadCentre", 1, 1, false, 10}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(Dial, ArrowsWrapAtTheHalfTurn) {
  uitest::Harness h;
  double v = 0;
  auto draw = [&] { ui::widgets::dial(v, "Angle", false, 100); };
  h.frame(draw);
  const auto d = node("Angle");
  h.input.click(cx(d) + 30, cy(d));  // focus it
  h.run(draw);
  // Set after the focusing click, which itself wrote 0. Angles stay above -180 and go up to 180
  // inclusive, so one step past 180 is 181 - 360 = -179.
  v = 179;
  h.input.tap(ImGuiKey_RightArrow);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, 180);
  h.input.tap(ImGuiKey_RightArrow);
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, -179);
}

struct PresetCase {
  const char* name;
  double value;
  // Position in the preset order 0, 45, 90, -45; empty when no preset is close enough.
  std::optional<std::size_t> index;
};

class Presets : public ::testing::TestWithParam<PresetCase> {};

TEST_P(Presets, SelectWithinTheTolerance) {
  EXPECT_EQ(ui::widgets::preset_index(GetParam().value, false), GetParam().index);
}

// Whole turns are removed before comparing: 405 - 360 and -315 + 360 both give 45, index 1, and
// 315 - 360 gives -45, index 3. The tolerance lies between 0.04 and 0.06 degrees.
INSTANTIATE_TEST_SUITE_P(Editors, Presets,
                         ::testing::Values(PresetCase{"FourHundredFive", 405, 1}, PresetCase{"MinusThreeFifteen", -315, 1},
                                           PresetCase{"Close", 45.04, 1}, PresetCase{"TooFar", 45.06, std::nullopt},
                                           PresetCase{"MinusFortyFive", 315, 3}, PresetCase{"Zero", -360, 0}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(AngleRow, CaptionsUseTheMinusSignAndPresetsWrite) {
  EXPECT_EQ(ui::widgets::angle_captions({0, 45, 90, -45}),
            (std::vector<std::string>{"0\u00B0", "45\u00B0", "90\u00B0", "\u221245\u00B0"}));
  // A mixed angle selects no preset, even when the number passed in matches one.
  EXPECT_EQ(ui::widgets::preset_index(45, true), std::nullopt);
  EXPECT_DOUBLE_EQ(ui::widgets::normalise_angle(-180), 180);
  uitest::Harness h;
  Param p;
  p.label = "Angle";
  p.unit = Unit::Angle;
  p.hard = {-360, 360};
  p.typical = {-90, 90};
  p.step = 1;
  double v = 10;
  bool changed = false;
  auto draw = [&] { changed |= ui::widgets::angle_param(v, p, false).changed; };
  h.frame(draw);
  // The name is the row's label followed by the caption, with the true minus sign U+2212; an ASCII
  // hyphen would find nothing.
  const auto& minus = node("Angle \u221245\u00B0");
  EXPECT_EQ(minus.selected, false);
  h.input.click(cx(minus), cy(minus));
  h.run(draw);
  EXPECT_DOUBLE_EQ(v, -45);
  EXPECT_TRUE(changed);
  // Looked up afresh, since the frames just run have redrawn the buttons and their selected state.
  EXPECT_EQ(node("Angle \u221245\u00B0").selected, true);
}

TEST(AngleRow, PresetsMoveUnderTheDialWhenTheyDoNotFitBesideIt) {
  uitest::Harness h;
  Param p;
  p.label = "Angle";
  p.unit = Unit::Angle;
  p.hard = {-360, 360};
  p.step = 1;
  double v = 45;
  auto draw = [&] { ui::widgets::angle_param(v, p, false); };
  // The style belongs to the ImGui context, so it is read only after the harness has been built.
  // Rows start at this padding, which the right-edge check below adds to the width.
  const float left = ImGui::GetStyle().WindowPadding.x;
  for (float width : {150.f, 300.f}) {
    SCOPED_TRACE(width);
    h.frame(draw, width);
    const auto* dial_node = &node("Angle", Role::Slider);
    const auto& first = node("Angle 0\u00B0");
    const auto& last = node("Angle \u221245\u00B0");
    EXPECT_LE(last.x1, left + width);
    if (width < 200) {
      EXPECT_GE(first.y0, dial_node->y1);  // on the next row
      EXPECT_FLOAT_EQ(first.x0, dial_node->x0 + 2);  // the track's inset from the row's start
    } else {
      EXPECT_LT(first.y0, dial_node->y1);  // beside the dial
      EXPECT_GT(first.x0, dial_node->x1);
    }
  }
}

// ---- colours --------------------------------------------------------------------

TEST(Colour, HexParsingAndForm) {
  // Surrounding blanks and repeated # signs are skipped, but there must be six hex digits, so four
  // digits or a stray letter give nothing.
  EXPECT_EQ(ui::widgets::parse_hex("  ##ff8000 "), (ui::widgets::Rgb{255, 128, 0}));
  EXPECT_EQ(ui::widgets::parse_hex("#ff80"), std::nullopt);
  EXPECT_EQ(ui::widgets::parse_hex("#ff80zz"), std::nullopt);
  EXPECT_EQ(ui::widgets::hex_of({255, 128, 0}), "#FF8000");
  const ui::widgets::Rgb c{12, 200, 99};
  // Going to hue, saturation and brightness and back must return the same bytes, or a colour would
  // drift each time it is converted.
  EXPECT_EQ(ui::widgets::to_rgb(ui::widgets::to_hsv(c)), c);
}

// Black has no hue of its own, so the picker must remember the green outside the colour value. The
// button stays down from the first press through black and back to the top edge, making it one
// drag.
TEST(Colour, GreysKeepTheChosenHue) {
  uitest::Harness h;
  ui::widgets::Rgb c{0, 200, 0};
  auto draw = [&] { ui::widgets::colour_picker(c, 7); };
  h.frame(draw);
  const auto sq = node("Saturation and brightness");
  h.input.move(cx(sq), sq.y0 + 10);
  h.input.button(0, true);
  h.input.move(cx(sq), sq.y1 + 5);  // past the bottom edge: black
  h.run(draw);
  EXPECT_EQ(c, (ui::widgets::Rgb{0, 0, 0}));
  h.input.move(cx(sq), sq.y0);
  h.input.button(0, false);  // released in the frame after the move
  h.run(draw);
  EXPECT_GT(c.g, 250);
  // The pointer sits at half width, so saturation is about one half: red and blue come out near
  // 128 while green is near 255.
  EXPECT_LT(c.r, 140);
  EXPECT_EQ(c.r, c.b);  // the green hue survived black
}

TEST(Colour, WellShowsHexAndOpensItsPicker) {
  uitest::Harness h;
  ui::widgets::Rgb c{255, 128, 0};
  auto draw = [&] { ui::widgets::colour_well(c, "Fabric"); };
  h.frame(draw);
  const auto well = node("Fabric");
  EXPECT_EQ(well.value, "#FF8000");
  h.input.click(cx(well), cy(well));
  h.run(draw);
  // The Hue control exists only while the picker is drawn, so finding it stands for an open
  // picker. A second click on the well closes it again.
  EXPECT_NE(ui::access::find("Hue"), nullptr);
  h.input.click(cx(well), cy(well));
  h.run(draw);
  EXPECT_EQ(ui::access::find("Hue"), nullptr);
}

// ---- the parameter row -----------------------------------------------------------------

TEST(ParamRow, OneLineAt300TwoLinesAt280) {
  uitest::Harness h;
  Param p = spacing();
  double v = 2;
  h.frame([&] { ui::widgets::param(v, p, false, false); }, 300);
  const auto field = node("Row spacing", Role::NumericField);
  EXPECT_EQ(field.role, ui::access::Role::NumericField);
  EXPECT_FLOAT_EQ(field.x1 - field.x0, 76);
  const float left = ImGui::GetStyle().WindowPadding.x;
  EXPECT_FLOAT_EQ(field.x1, left + 300 - 26);
  // Starts at the first entry so that the pointer is never null; the loop then moves it to the
  // row's slider.
  const auto* slider = &ui::access::nodes()[0];
  for (const auto& n : ui::access::nodes()) {
    if (n.role == ui::access::Role::Slider) slider = &n;
  }
  EXPECT_FLOAT_EQ(slider->y0, field.y0 + 2);  // same line
  // In both layouts the field is the first entry after the caption, so a row
  // looked up by its caption types into the field.
  const auto first_entry = [] {
    for (const auto& n : ui::access::nodes()) {
      if (n.role == Role::NumericField || n.role == Role::Slider) return n.role;
    }
    // Reached only when neither control is listed; Label then makes the comparison fail.
    return Role::Label;
  };
  EXPECT_EQ(first_entry(), Role::NumericField);
  h.frame([&] { ui::widgets::param(v, p, false, false); }, 280);
  const auto field2 = node("Row spacing", Role::NumericField);
  // The second frame has redrawn the list, so the slider is searched again instead of reusing the
  // earlier pointer.
  for (const auto& n : ui::access::nodes()) {
    if (n.role == ui::access::Role::Slider) slider = &n;
  }
  EXPECT_GT(slider->y0, field2.y1);  // slider on the second line
  EXPECT_EQ(first_entry(), Role::NumericField);
  // Width alone does not decide: this call gives two lines at 400, although the row above fits on
  // one at 300.
  EXPECT_EQ(ui::widgets::param_layout(113, 400), ui::widgets::RowLayout::TwoLines);
}

TEST(ParamRow, TooltipNamesTheSliderEnds) {
  Param p = spacing();
  p.ends = {{"Denser", "Lighter"}};
  const std::string t = ui::widgets::row_tooltip(p, false);
  // Takes the text after the last line break, where the sentence about the slider stands. Without
  // any line break rfind returns npos, npos + 1 wraps to 0, and the whole text is compared.
  EXPECT_EQ(t.substr(t.rfind('\n') + 1), "The slider runs from denser to lighter.");
  // End captions in any script, lower-cased by the full Unicode mappings.
  p.ends = {{"\u017B\u00F3\u0142w \u0141\u00D3D\u0179", "\u03A0\u03A5\u039A\u039D\u038C\u03A3"}};
  const std::string u = ui::widgets::row_tooltip(p, false);
  EXPECT_EQ(u.substr(u.rfind('\n') + 1),
            "The slider runs from \u017C\u00F3\u0142w \u0142\u00F3d\u017A to \u03C0\u03C5\u03BA\u03BD\u03CC\u03C2.");
}

TEST(ParamRow, SliderWritesAndReportsAChange) {
  uitest::Harness h;
  Param p = spacing();
  double v = 2;
  bool changed = false;
  auto draw = [&] { changed |= ui::widgets::param(v, p, false, false).changed; };
  h.frame(draw, 300);
  for (const auto& n : ui::access::nodes()) {
    // Just inside the right end of the track, which stands for the typical maximum 4 and not the
    // hard maximum 5.
    if (n.role == ui::access::Role::Slider) h.input.click(n.x1 - 8, cy(n));
  }
  // The width must match the first frame's; another layout could move the slider away from the
  // recorded click position.
  h.run(draw, 300);
  EXPECT_DOUBLE_EQ(v, 4);
  EXPECT_TRUE(changed);
}

}  // namespace
