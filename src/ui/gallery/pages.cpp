// Widget gallery pages.
#include "ui/gallery/pages.hpp"

#include <imgui.h>

#include <string>

#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"

namespace ui::gallery {
namespace {

namespace w = ui::widgets;
using ui::theme::palette;

// Icon glyphs.
const std::string G_CROSSHAIR = ui::icons::glyph(0xE1D6);
const std::string G_PEN = ui::icons::glyph(0xE3AC);
const std::string G_SCISSORS = ui::icons::glyph(0xEAE0);
const std::string G_EYE = ui::icons::glyph(0xE220);

// Pushes the semibold font for this one title and pops it straight away. The push and pop must
// stay paired, or the widgets after it would be drawn in the heading's font.
void section(const char* title) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, 15));
  ImGui::TextUnformatted(title);
  ImGui::PopFont();
}

// The hard range is wider than the typical one, and the default of 0.4 is also what State::density
// starts with. The screenshot check finds this row by the label "Row spacing", so a changed label
// has to be changed there too.
w::Param density_param() {
  w::Param p;
  p.label = "Row spacing";
  p.help = "Distance between rows of stitches. Smaller spacing adds stitches.";
  p.hard = {0.15, 5};
  p.typical = {0.2, 1.5};
  p.step = 0.01;
  p.default_value = 0.4;
  p.ends = {{"Denser", "Lighter"}};
  return p;
}

w::Param width_param() {
  w::Param p;
  p.label = "Column width";
  p.hard = {0.5, 12};
  p.typical = {1, 8};
  p.step = 0.1;
  p.default_value = 3.5;
  return p;
}

// Both angle rows share this description and differ in label only. With State's starting values
// the stitch angle sits on the default of 45, while the underlay angle starts away from it at 0.
w::Param angle_param_desc(const char* label) {
  w::Param p;
  p.label = label;
  p.unit = w::Unit::Angle;
  p.hard = {-360, 360};
  p.typical = {-90, 90};
  p.step = 1;
  p.default_value = 45;
  return p;
}

}  // namespace

// The screenshot check looks up "Export design" and "Tie in and tie off" by name and role, so both
// must be drawn here under those names. The export button must also stay the first control: a
// single Tab has to land on it for the focus ring to be found.
void basic_page(State& s) {
  section("Buttons");
  w::primary_button("Export design");
  ImGui::SameLine();
  // The page only reads s.tool and ignores the buttons' results. State starts it at 1, so the pen
  // is the one passed as selected.
  w::icon_button_sized(G_CROSSHAIR, "Select and transform  (V)", s.tool == 0, 30);
  ImGui::SameLine();
  w::icon_button_sized(G_PEN, "Draw a run  (R)", s.tool == 1, 30);
  ImGui::SameLine();
  w::icon_button_sized(G_SCISSORS, "Cut  (Cmd+X)", false, 30);
  ImGui::SameLine();
  ImGui::BeginDisabled();
  w::icon_button_sized(G_EYE, "Preview sew-out", false, 30);
  ImGui::EndDisabled();
  ImGui::Spacing();
  section("Chips and swatches");
  w::chip("12,480 stitches");
  ImGui::SameLine();
  // The palette is read while drawing, so the colours follow the theme that was refreshed before
  // this frame.
  w::pill("Ready", palette().on_accent, palette().accent);
  ImGui::SameLine();
  w::needle_chip(3);
  ImGui::SameLine();
  w::swatch(ui::theme::hex(0xc8102e), true, "Poppy red", 22);
  ImGui::SameLine();
  w::swatch(ui::theme::hex(0x1b5e9b), false, "Royal blue", 22);
  ImGui::SameLine();
  w::swatch_mark(ui::theme::hex(0xf2c200), 16);
  w::faint("Secondary text explains a setting in a quieter voice.");
  w::hairline();
  section("Progress and checks");
  w::progress("Stitching", 0.62);
  w::checkbox(s.trim, "Trim after each colour");
  // State::tie has to start false, as the check compares this box with the colours of an unchecked
  // one.
  w::checkbox(s.tie, "Tie in and tie off");
  ImGui::Spacing();
  section("Segmented controls");
  w::segmented("Units", s.units, {{Units::Mm, "Millimetres"}, {Units::Inch, "Inches"}});
  // s.mixed starts empty, so none of the three options matches it. The travel choice below is
  // given the same variable.
  w::segmented_of<int>("Corners", s.mixed, {{0, "Sharp", ""}, {1, "Round", ""}, {2, "Mitre", ""}});
  w::choice("Hoop", s.hoop, {{Hoop::Round, "Round"}, {Hoop::Oval, "Oval"}, {Hoop::Square, "Square"}});
  ImGui::PushItemWidth(160);
  w::choice_of<int>("Travel", s.mixed,
                    {{0, "Hidden under fill", ""}, {1, "Jump and trim", ""}, {2, "Along the edge", ""}});
  ImGui::PopItemWidth();
}

void editors_page(State& s) {
  section("Parameter rows");
  w::param(s.density, density_param(), false, false);
  w::param(s.mixed_width, width_param(), false, true);
  // Built in place because a single row uses it. The starting count of 3 lies inside both ranges.
  w::Param count;
  count.label = "Repeats of the outline run";
  count.unit = w::Unit::Count;
  count.hard = {1, 9};
  count.typical = {1, 5};
  count.step = 1;
  count.default_value = 2;
  w::param(s.count, count, false, false);
  ImGui::Spacing();
  section("Angles");
  w::angle_param(s.angle, angle_param_desc("Stitch angle"), false);
  w::angle_param(s.mixed_angle, angle_param_desc("Underlay angle"), true);
  section("Fields");
  ImGui::PushItemWidth(120);
  w::length(s.length, {0, 500}, true, 0.1);
  ImGui::SameLine();
  // Edits the same s.count as the repeats row above, so both show one number.
  w::value(s.count, {0, 100}, " %", 0.5);
  ImGui::PopItemWidth();
}

void colour_page(State& s) {
  w::Rgb& fabric = s.fabric;
  section("Colours");
  w::row_label("Fabric colour", 112);
  ImGui::SameLine();
  w::colour_well(fabric, "Fabric colour");
  // Applies to the next window begun, so it has to come before BeginPopup. The cursor is read
  // after the colour well, which puts the popup 120 to the right of the following line's start and
  // 4 below it.
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetCursorScreenPos().x + 120, ImGui::GetCursorScreenPos().y + 4));
  // Asked for in every frame, so the popup shows without a click and comes back after being
  // dismissed.
  ImGui::OpenPopup("picker-shown");
  if (ImGui::BeginPopup("picker-shown")) {
    w::colour_picker(s.thread, 99);
    // EndPopup may be called only when BeginPopup returned true, hence inside the branch.
    ImGui::EndPopup();
  }
}

// The state is unnamed because no card edits a value, but the parameter must stay for the function
// to fit the Page type.
void cards_page(State&) {
  w::card("card_shape", "Shape", true, [] {
    w::row_label("Width", 112);
    ImGui::SameLine();
    w::chip("48.20 mm");
    w::row_label("A caption far too long for its column", 112);
  });
  w::card_with("card_thread", "Thread", false, "Madeira Classic 1147, poppy red", [] {});
  w::card_showing("card_seq", "Sequence", false, "14 objects", [] {});
  w::card("card_style", "Stitch type", true, [] {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* d = ImGui::GetWindowDrawList();
    const auto ink = palette().text;
    // Lays out styles 0 to 10, six to a row, as 40-pixel icons at a pitch of 46. Style 10, for
    // example, lands in column 4 of row 1, at an offset of (184, 46). Style 3 takes the accent
    // colour to show a highlighted icon.
    for (int i = 0; i <= 10; ++i) {
      const float x = p.x + static_cast<float>(i % 6) * 46, y = p.y + static_cast<float>(i / 6) * 46;
      ui::icons::paint_style(d, {x, y, x + 40, y + 40}, i, i == 3 ? palette().accent : ink);
    }
    // Drawing through the draw list doesn't move the layout cursor. This reserves the two rows,
    // 276 by 92, so that q below starts under them.
    ImGui::Dummy(ImVec2(6 * 46, 92));
    const ImVec2 q = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 4; ++i) {
      const float x = q.x + static_cast<float>(i) * 46;
      ui::icons::paint_underlay(d, {x, q.y, x + 40, q.y + 40}, i, ink);
    }
    // Takes the fifth slot, at 4 * 46 = 184, right after the four underlays.
    ui::icons::paint_direction(d, {q.x + 4 * 46, q.y, q.x + 4 * 46 + 40, q.y + 40}, ink);
    ImGui::Dummy(ImVec2(6 * 46, 44));
  });
}


// Built on the first call and kept for the rest of the run, so the reference stays valid. The
// names become the screenshots' file names, "basic" selects which pixels are checked, and the
// first entry is the one shown in the live window.
const std::vector<Shot>& shots() {
  static const std::vector<Shot> all{{"basic", {basic_page}, {cards_page}}, {"editors", {editors_page}, {colour_page}}};
  return all;
}

// Position and size are set again in each frame, so the panels can't be dragged out of place. The
// left one spans x 24 to 484 and the right one 508 to 888, which leaves a gap of 24. ImGui needs
// an End for each Begin, whatever Begin returned.
void draw_panels(State& s, const Shot& shot, bool focus_left) {
  constexpr auto FLAGS = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  ImGui::SetNextWindowPos(ImVec2(24, 24));
  ImGui::SetNextWindowSize(ImVec2(LEFT_PANEL_W, WINDOW_H - 48));
  ImGui::Begin("Widgets", nullptr, FLAGS);
  for (Page p : shot.left) p(s);
  ImGui::End();
  ImGui::SetNextWindowPos(ImVec2(PANEL_W + 168, 24));
  ImGui::SetNextWindowSize(ImVec2(RIGHT_PANEL_W, WINDOW_H - 48));
  ImGui::Begin("Properties", nullptr, FLAGS);
  for (Page p : shot.right) p(s);
  ImGui::End();
  // After both: a window appearing for the first time takes the focus itself.
  if (focus_left) ImGui::SetWindowFocus("Widgets");
}

}  // namespace ui::gallery
