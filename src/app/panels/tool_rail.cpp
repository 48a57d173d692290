// The tool rail at the left edge of the editor.
#include "app/panels/tool_rail.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace panels {
namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;

// Each row pairs a pictogram and caption with the tool it picks. rail_name cuts the accessible
// name out of the tooltip, so the tooltip must start with a name, ended by a colon or by two
// spaces and the bracketed shortcut.
constexpr RailEntry SELECTING[] = {
    {RailGlyph{0xE1DC}, "Select", Tool::Select, "Select and transform  (V)"},
    {RailGlyph{0xEE64}, "Points", Tool::Points, "Edit points and curves  (A)"},
    {RailGlyph{0xE82E}, "Stitches", Tool::Stitches, "Edit single stitches  (E)"},
};
constexpr RailEntry DRAWING[] = {
    {RailStitch{0}, "Run", Tool::Run, "Run stitch: outlines and detail  (R)"},
    {RailStitch{1}, "Satin", Tool::Satin, "Satin column: borders and strokes  (S)"},
    {RailStitch{2}, "Fill", Tool::Fill, "Fill area: large shapes  (F)"},
    {RailGlyph{0xEC5E}, "Shapes", Tool::Shape, "Shapes: rectangle, ellipse, polygon, star  (U)"},
    {RailGlyph{0xE48A}, "Text", Tool::Text, "Lettering  (T)"},
};
constexpr RailEntry VIEWING[] = {
    {RailDirection{}, "Direction", Tool::Angle, "Stitch direction tool: drag a line the stitches should follow  (D)"},
    {RailGlyph{0xE6B8}, "Measure", Tool::Measure, "Measure a distance  (M)"},
    {RailGlyph{0xE57C}, "Hand", Tool::Pan, "Hand: pan the view  (H, or hold Space)"},
};
// These rows carry no tool, so rail_selected and App::tool_rail tell them apart by caption: "Auto"
// is one, and whatever else lacks a tool counts as the patch action. Both places depend on this
// text.
constexpr RailEntry ACTIONS[] = {
    {RailGlyph{0xE6B6}, "Auto", std::nullopt, "Auto-digitize artwork"},
    {RailGlyph{0xE604}, "Patch", std::nullopt, "Patch or applique"},
};

// Height kept for the three separators (9 each) and the spacing between the
// fifteen items (2 each, minus the last), and the items that must fit.
constexpr float SEPARATOR_ROOM = 33, SPACING_ROOM = 26;
// 598 is 13 buttons of 46 points, so the tall form starts where all of them fit at full height.
constexpr float TALL_FROM = 598, TALL_BUTTON = 46;
// The count must match the rows of the four tables, 3 + 5 + 3 + 2, because rail_size divides the
// height by it.
constexpr float BUTTON_COUNT = 13, MIN_BUTTON = 26, MAX_BUTTON = 34;
constexpr float ITEM_SPACING_Y = 2;
constexpr float SEP_H = 9, SEP_INSET = 8;
// The pictogram's square, where it sits on a tall button, the glyph size,
// and the caption's size and distance from the bottom.
constexpr float ICON = 30, TALL_ICON_CENTRE = 17, GLYPH_PT = 19, CAPTION_PT = 11, CAPTION_FROM_BOTTOM = 8;
// Rectangles are placed on a 1/32 point grid.
constexpr float GRID = 32;

// Rounds to the nearest 1/32 point: 10.02 becomes 321 / 32 = 10.03125.
float on_grid(float v) { return std::round(v * GRID) / GRID; }

// The alternative held by the icon picks the painter. The last branch takes whatever is neither
// glyph nor stitch, so a further alternative would be drawn as the direction.
void paint_icon(ImDrawList* dl, const RailIcon& icon, ImVec2 min, ImVec2 max, ui::theme::Rgba c) {
  const ui::icons::Rect r{min.x, min.y, max.x, max.y};
  if (const auto* g = std::get_if<RailGlyph>(&icon)) {
    w::paint_text_centred(min, max, Family::Proportional, GLYPH_PT, c, ui::icons::glyph(g->code));
  } else if (const auto* s = std::get_if<RailStitch>(&icon)) {
    ui::icons::paint_stitch_icon(dl, r, s->kind, c);
  } else {
    ui::icons::paint_direction(dl, r, c);
  }
}

}  // namespace

std::array<std::span<const RailEntry>, RAIL_GROUPS> rail_groups() { return {SELECTING, DRAWING, VIEWING, ACTIONS}; }

// "Run stitch: outlines and detail  (R)" is cut at the colon to "Run stitch"; "Select and
// transform  (V)" has none and reaches tooltip_name whole.
std::string_view rail_name(std::string_view tooltip) {
  const auto colon = tooltip.find(':');
  if (colon != std::string_view::npos) tooltip = tooltip.substr(0, colon);
  return w::tooltip_name(tooltip);
}

// Separators and spacing come off first, 59 points together. A rail of 657 points leaves 598 and
// gets tall buttons; 600 leaves 541, and 541 / 13 = 41.6 is clamped to 34; 400 leaves 341 and
// gives 26.2. Below 397 points the buttons stay at 26.
RailSize rail_size(float available_height) {
  const float usable = available_height - SEPARATOR_ROOM - SPACING_ROOM;
  if (usable >= TALL_FROM) return {TALL_BUTTON, true};
  return {std::clamp(usable / BUTTON_COUNT, MIN_BUTTON, MAX_BUTTON), false};
}

bool rail_selected(const RailEntry& e, Tool tool, bool drawing_guide, Dialog dialog) {
  if (e.tool) return tool == *e.tool && !(*e.tool == Tool::Run && drawing_guide);
  if (e.caption == "Auto") return dialog == Dialog::Auto;
  return dialog == Dialog::Patch;
}

void rail_sep() {
  const w::Response r = w::allocate(ImVec2(ImGui::GetContentRegionAvail().x, SEP_H), w::Sense::Hover);
  // Flooring puts the line on a whole coordinate, so at one pixel per point it fills one row
  // instead of blending over two.
  const float y = std::floor(r.centre().y);
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.min.x + SEP_INSET, y), ImVec2(r.max.x - SEP_INSET, y + 1),
                                            w::col(palette().hairline));
}

// One button: background, pictogram, caption on a tall rail, hover text.
bool rail_button(const RailEntry& e, const RailSize& size, bool selected) {
  const auto& p = palette();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // The layout is given the unrounded size; only the hit and paint rectangle below is rounded, so
  // grid rounding doesn't add up from button to button.
  ImGui::ItemSize(ImVec2(width, size.button));
  const ImVec2 min(on_grid(pos.x), on_grid(pos.y)), max(on_grid(pos.x + width), on_grid(pos.y + size.button));
  // The caption serves as the ID, so two entries sharing a caption would clash within this child
  // window.
  const w::Response r =
      w::interact(min, max, ImGui::GetID(e.caption.data(), e.caption.data() + e.caption.size()), w::Sense::Click);
  w::name(r, w::Role::Button, rail_name(e.tooltip), selected);
  if (e.tool) {
    w::paint_tool_bg(r.min, r.max, r, selected);
  } else {
    w::paint_button_bg(r.min, r.max, r, selected);
  }
  // The accent colour is for a selected tool alone; a selected action gets the strong text colour,
  // as an unselected hovered button does.
  const ui::theme::Rgba colour = selected && e.tool ? p.accent : selected || r.hovered ? p.strong_text : p.text;
  const float cx = (r.min.x + r.max.x) / 2;
  const float cy = size.tall ? r.min.y + TALL_ICON_CENTRE : (r.min.y + r.max.y) / 2;
  paint_icon(ImGui::GetWindowDrawList(), e.icon, ImVec2(cx - ICON / 2, cy - ICON / 2), ImVec2(cx + ICON / 2, cy + ICON / 2),
             colour);
  if (size.tall) {
    const ImVec2 ts = w::text_size(Family::Proportional, CAPTION_PT, e.caption);
    w::paint_text(ImVec2(cx - ts.x / 2, r.max.y - CAPTION_FROM_BOTTOM - ts.y / 2), Family::Proportional, CAPTION_PT,
                  selected ? p.strong_text : p.faint_text, e.caption);
  }
  w::hover_text(r, e.tooltip);
  return r.clicked;
}

}  // namespace panels

void App::tool_rail() {
  const panels::RailSize size = panels::rail_size(ImGui::GetContentRegionAvail().y);
  ImGui::BeginChild("rail buttons", ImGui::GetContentRegionAvail(), false, ImGuiWindowFlags_NoBackground);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, panels::ITEM_SPACING_Y));
  // The click is only remembered while drawing and acted on after EndChild, so a click doesn't
  // change the tool or dialog halfway through the rail. The pointer stays valid because the tables
  // are constants.
  const panels::RailEntry* clicked = nullptr;
  const auto groups = panels::rail_groups();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) panels::rail_sep();
    for (const panels::RailEntry& e : groups[g]) {
      const bool selected = panels::rail_selected(e, tool, guide_target.has_value(), forms.dialog);
      if (panels::rail_button(e, size, selected)) clicked = &e;
    }
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
  if (!clicked) return;
  if (clicked->tool) {
    set_tool(*clicked->tool);
  } else if (clicked->caption == "Auto") {
    // Without a backdrop there is nothing to digitize yet, so the button asks for artwork instead
    // of opening the dialog.
    if (design.backdrop) {
      forms.dialog = Dialog::Auto;
    } else {
      App::pick_artwork();
    }
  } else {
    forms.dialog = Dialog::Patch;
  }
}

}  // namespace app
