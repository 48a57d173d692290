// The Checks tab: the plan's figures, the density map and worksheet buttons,
// and the design checks, errors first, with Show and Fix.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.hpp"
#include "app/panels/status_bar.hpp"
#include "app/sequence/checks.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app::checks {

namespace {

namespace w = ui::widgets;
namespace diag = stitch::diagnostics;
using ui::theme::Family;
using ui::theme::palette;

// Side of a density-map cell, mm.
constexpr double DENSITY_CELL = 2.0;
// "Show" looks at least this close: screen points per millimetre (200 %).
constexpr float SHOW_ZOOM = 8.0f;
constexpr float TOP_GAP = 6, ROW_GAP = 4, LIST_GAP = 8, WARNING_GAP = 6;
// The grid's cells are padded by half these gaps on each side.
constexpr float GRID_COLUMN_GAP = 12, GRID_ROW_GAP = 4;
constexpr float LABEL_PT = 13, VALUE_PT = 13, CATEGORY_PT = 11, MESSAGE_PT = 13, SEVERITY_PT = 15;

constexpr char32_t DENSITY_GLYPH = 0xE5C6, WORKSHEET_GLYPH = 0xE3DC, READY_GLYPH = 0xE182, FIX_GLYPH = 0xE6B6;

struct Presentation {
  char32_t glyph;
  ui::theme::Rgba colour;
};
// Notes leave the switch and share the final return, which also covers a value outside the
// enumerators.
Presentation severity_look(diag::Severity s) {
  const auto& p = palette();
  switch (s) {
    case diag::Severity::Error: return {0xE4F8, p.error};
    case diag::Severity::Warning: return {0xE4E0, p.warning};
    case diag::Severity::Note: break;
  }
  return {0xE2CE, p.faint_text};
}

// Stitch records hold whole tenths of a millimetre, so 25 becomes 2.5.
double mm(std::int32_t tenths) { return static_cast<double>(tenths) / 10.0; }

// Text at a size and family, registered as a label.
void label(std::string_view text, Family family, float size, ui::theme::Rgba colour) {
  // Font and colour are pushed and popped in pairs around the text; an early return between them
  // would leave ImGui's stacks unbalanced.
  ImGui::PushFont(ui::theme::font(family, size));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  w::text(text);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

std::string densest_text(double densest) {
  char out[64];
  std::snprintf(out, sizeof out, "%.1f holes per mm\u00b2 (limit %g)", densest, DENSITY_LIMIT);
  return out;
}

std::string captioned(char32_t glyph, std::string_view caption) {
  return ui::icons::label(ui::icons::glyph(glyph), caption);
}

// A button shown pressed while `selected`; true when clicked.
bool toggle_button(const std::string& caption, bool selected) {
  const auto& p = palette();
  if (selected) {
    ImGui::PushStyleColor(ImGuiCol_Button, w::col(p.accent_soft));
    // Hovering uses the same colour, so a selected button keeps its pressed look under the mouse.
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, w::col(p.accent_soft));
  }
  const bool clicked = ImGui::Button(caption.c_str());
  if (selected) ImGui::PopStyleColor(2);
  // register_item stands on the left of the || so that it runs on every frame; with the operands
  // swapped, a real click would skip the registration.
  return w::register_item(w::Role::Button, caption, selected) || clicked;
}

// A button without frame padding, for the rows of the list.
bool small_button(const std::string& caption) {
  const bool clicked = ImGui::SmallButton(caption.c_str());
  return w::register_item(w::Role::Button, caption) || clicked;
}

}  // namespace

// Copies the status bar's counts from panels::count, then adds what only this tab shows: the
// jumps, their travel and the densest cell. Without a density map, densest stays 0.
Figures figures(const stitch::Pattern& plan, const std::optional<diag::DensityMap>& density) {
  Figures f;
  f.counts = panels::count(plan);
  f.stitches = f.counts.stitches;
  f.trims = f.counts.trims;
  f.stops = f.counts.stops;
  f.colours = f.counts.colours;
  f.width_mm = f.counts.width_mm;
  f.height_mm = f.counts.height_mm;
  std::int32_t px = 0, py = 0;  // the previous record's point; the origin first
  for (const stitch::Stitch& s : plan.stitches) {
    if (s.cmd == stitch::Cmd::Jump) {
      ++f.jumps;
      // A jump is measured from the record before it, whatever its command. A first jump to (30,
      // 40) starts at the origin and adds hypot(3, 4) = 5 mm.
      f.jump_mm += std::hypot(mm(s.x) - mm(px), mm(s.y) - mm(py));
    }
    // Updated for every record, not just jumps; otherwise a jump after a run of stitches would be
    // measured from the previous jump.
    px = s.x;
    py = s.y;
  }
  if (density) {
    for (std::uint32_t r = 0; r < density->rows; ++r) {
      for (std::uint32_t c = 0; c < density->cols; ++c) {
        // Cells lie row by row, so with 10 columns, column 3 of row 2 is index 23. Empty cells are
        // skipped, as they cannot raise the maximum.
        if (density->counts[c + density->cols * r] > 0) f.densest = std::max(f.densest, density->density(c, r));
      }
    }
  }
  return f;
}

// The word describes the hoop, not the design: a design that is too large makes the hoop "too
// small".
std::string_view hoop_word(diag::HoopFit fit) {
  switch (fit) {
    case diag::HoopFit::Inside: break;
    case diag::HoopFit::Outside: return "partly outside";
    case diag::HoopFit::TooLarge: return "too small";
  }
  return "fits";
}

std::vector<std::pair<std::string_view, std::string>> grid(const Figures& f, const design::Hoop& hoop, diag::HoopFit fit,
                                                           production::Units units) {
  // The labels are views of string literals, so they stay valid after the return; a label built at
  // run time would dangle.
  return {
      {"Stitches", panels::format_thousands(f.stitches)},
      {"Colour blocks", std::to_string(f.colours)},
      {"Stops", std::to_string(f.stops)},
      {"Trims", std::to_string(f.trims)},
      {"Jumps", std::to_string(f.jumps) + " (" + production::fmt(units, f.jump_mm) + " travelled)"},
      {"Size", panels::size_text(f.width_mm, f.height_mm, units)},
      {"Hoop", hoop.name + " (" + std::string(hoop_word(fit)) + ")"},
      {"Densest spot", densest_text(f.densest)},
  };
}

std::vector<std::size_t> display_order(const std::vector<diag::Warning>& warnings) {
  std::vector<std::size_t> order(warnings.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices rather than warnings, so callers can still address app.warnings with them.
  // Descending order relies on severities being declared from mild to serious: note, error,
  // warning, error gives 1, 3, 2, 0.
  std::ranges::stable_sort(order, std::greater{}, [&](std::size_t i) { return warnings[i].severity; });
  return order;
}

// Notes do not count against readiness, and an empty list is ready. This leans on the same ranking
// of severities as display_order.
bool ready(const std::vector<diag::Warning>& warnings) {
  return std::ranges::none_of(warnings, [](const diag::Warning& w) { return w.severity > diag::Severity::Note; });
}

bool can_show(const diag::Warning& w) { return w.object || w.position; }

void show(App& app, const diag::Warning& w) {
  if (w.object) app.selection = {*w.object};
  if (w.position) {
    // The zoom is raised first because the pan is in screen points and depends on it. For a
    // position of (10, -5) at zoom 4, the zoom becomes 8 and the pan (-80, 40); a zoom already
    // above 8 is kept.
    app.zoom = std::max(app.zoom, SHOW_ZOOM);
    app.pan = {static_cast<float>(-w.position->x) * app.zoom, static_cast<float>(-w.position->y) * app.zoom};
  }
}

void fix(App& app, const diag::Warning& w) {
  if (!w.fix) return;
  diag::apply(app.design, *w.fix);
  app.mark_edited();
  app.toast("Fixed");
}

void panel(App& app) {
  const auto& p = palette();
  // Built only when app.density is empty and then kept across frames, so a change of the pattern
  // has to reset it. The figures need it even while the map is hidden.
  if (!app.density) app.density = diag::DensityMap::of(app.pattern, DENSITY_CELL);
  const Figures f = figures(app.pattern, app.density);
  static panels::BoxMemo boxes;  // the interface thread's alone
  const diag::HoopFit fit = panels::hoop_fit(app.pattern, app.design, &boxes);

  ImGui::Dummy(ImVec2(0, TOP_GAP));
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(GRID_COLUMN_GAP / 2, GRID_ROW_GAP / 2));
  // EndTable may be called only when BeginTable returned true, whereas the style variable is
  // popped either way.
  if (ImGui::BeginTable("plan_stats", 2, ImGuiTableFlags_SizingFixedFit)) {
    for (const auto& [name, value] : grid(f, app.design.hoop, fit, app.library.units)) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      label(name, Family::Proportional, LABEL_PT, p.text);
      ImGui::TableNextColumn();
      label(value, Family::Semibold, VALUE_PT, p.strong_text);
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();

  if (toggle_button(captioned(DENSITY_GLYPH, "Show density map"), app.show_density)) {
    app.show_density = !app.show_density;
  }
  ImGui::SameLine();
  if (w::button(captioned(WORKSHEET_GLYPH, "Worksheet\u2026").c_str())) app.export_worksheet();
  ImGui::Dummy(ImVec2(0, ROW_GAP));
  w::hairline();

  // Notes may still be listed below this line, since ready ignores them.
  if (ready(app.warnings)) {
    ImGui::Dummy(ImVec2(0, LIST_GAP));
    label(ui::icons::glyph(READY_GLYPH), Family::Proportional, LABEL_PT, p.text);
    ImGui::SameLine();
    label("Ready to sew: no problems found.", Family::Semibold, MESSAGE_PT, p.strong_text);
  }

  // Clicks are only recorded while the list is drawn and carried out after it, so that no fix
  // changes the design or its warnings while the loop holds a reference into them.
  std::optional<std::size_t> show_request, fix_request;
  // The tab's id is hashed into the child's id, so ImGui keeps a separate scroll position for each
  // document tab.
  const ImGuiID list_id = ImHashData(&app.tab_id, sizeof app.tab_id, ImGui::GetID("checks"));
  ImGui::BeginChild(list_id, ImVec2(0, 0), false);
  for (const std::size_t i : display_order(app.warnings)) {
    const diag::Warning& wn = app.warnings[i];
    // The Show and Fix captions repeat in every row; the warning's index keeps their ImGui ids
    // apart.
    ImGui::PushID(static_cast<int>(i));
    ImGui::Dummy(ImVec2(0, WARNING_GAP));
    const Presentation look = severity_look(wn.severity);
    label(ui::icons::glyph(look.glyph), Family::Proportional, SEVERITY_PT, look.colour);
    ImGui::SameLine();
    ImGui::BeginGroup();
    label(diag::category_name(wn.category), Family::Proportional, CATEGORY_PT, p.faint_text);
    // Zero wraps at the right edge of the content region, so long messages follow the panel's
    // width.
    ImGui::PushTextWrapPos(0);
    label(wn.message, Family::Proportional, MESSAGE_PT, p.text);
    ImGui::PopTextWrapPos();
    if (can_show(wn)) {
      if (small_button("Show")) show_request = i;
      // Only when Fix follows; otherwise the next item would be pulled up beside Show.
      if (wn.fix) ImGui::SameLine();
    }
    if (wn.fix && small_button(captioned(FIX_GLYPH, "Fix"))) fix_request = i;
    ImGui::EndGroup();
    ImGui::PopID();
  }
  // Called whatever BeginChild returned, as ImGui requires for child windows.
  ImGui::EndChild();

  // Show goes first because it leaves the warnings alone, while a fix may change them.
  if (show_request) show(app, app.warnings[*show_request]);
  if (fix_request) fix(app, app.warnings[*fix_request]);
  // Escape returns to the sequence list only while no dialog is open, so a key press meant for a
  // dialog does not also switch the tab.
  if (app.forms.dialog == Dialog::None && app.pressed(platform::KEY_ESCAPE, false)) app.left_tab = LeftTab::Sequence;
}

}  // namespace app::checks
