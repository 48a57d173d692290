// The options bar: its frame around the edit protocol, the fields of the
// drawing tools and the groups that close the bar.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/panels/options.hpp"
#include "app/panels/options_row.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"

namespace app::panels {
namespace {

namespace w = ui::widgets;
using design::params::Style;
using ui::theme::Family;
using ui::theme::palette;

// Shown when the pointer rests on the "Editing" chip. The fields write the new-object settings,
// and run_bar then carries the same change to the selected targets, so one edit reaches both.
constexpr std::string_view EDITING_TIP =
    "Changes here apply to the selected shape and to the next ones you make. Press Esc to deselect first to change "
    "only new shapes.";
// Space after the "Editing" chip and after the fill/outline switch.
constexpr float CHIP_AFTER = 4, SWITCH_AFTER = 6;
constexpr float TITLE_PT = 13;
// The fill style dropdown's width.
constexpr float STYLE_PICKER_W = 120;
// Side of a thread swatch; thread_group also uses it to reserve room for the first swatch next to
// the label.
constexpr float SWATCH = 18;
// Star inner corners: the percentage field's range without curved sides.
constexpr double INNER_MIN_PCT = 5, INNER_MAX_PCT = 95, PERCENT = 100;

// The areas' stitch types in the dropdown's order.
constexpr Style AREA_STYLES[] = {Style::Tatami, Style::SatinFill, Style::Contour, Style::Guided,
                                 Style::Motif,  Style::Stipple,   Style::Applique};

// A shape button needs only its kind and icon: its name comes from shape_label, so the bar and the
// named objects use the same words.
struct ShapeButton {
  shapes::ShapeKind kind;
  char32_t glyph;
};
constexpr ShapeButton SHAPE_BUTTONS[] = {{shapes::ShapeKind::Rect, 0xE3F0},
                                         {shapes::ShapeKind::Ellipse, 0xE18A},
                                         {shapes::ShapeKind::Polygon, 0xE2AE},
                                         {shapes::ShapeKind::Star, 0xE46A}};
constexpr char32_t SNAP_GLYPH = 0xE680;

// These tools get the Corner/Curve switch, the snap button and, unless a fill guide is being
// drawn, the threads. The Shape tool is left out because it has no Corner/Curve switch;
// options_bar names it separately for the other two groups.
bool draws_lines(Tool t) { return t == Tool::Run || t == Tool::Satin || t == Tool::Fill; }

// Picks BAR_ICON over BAR_ROW for the row. The choice is handed to the BarRow constructor, so it
// has to follow from the tool alone, before a field is drawn.
bool has_icon_buttons(Tool t) {
  return t == Tool::Select || t == Tool::Shape || t == Tool::Points || t == Tool::Stitches;
}

// Shows the order the hand-drawn items here keep: measure, place the row for that size, draw, then
// finish_item so the next item starts after this one.
void title(BarRow& row, std::string_view text) {
  const ImVec2 size = w::text_size(Family::Semibold, TITLE_PT, text);
  row.place(size);
  const w::Response r = w::allocate(size, w::Sense::Hover);
  w::paint_text(r.min, Family::Semibold, TITLE_PT, palette().strong_text, text);
  w::name(r, w::Role::Label, text);
  row.finish_item();
}

void editing_chip(BarRow& row, const std::string& label) {
  const std::string text = "Editing " + label;
  row.place(ImVec2(w::text_size(Family::Proportional, 11, text).x, ImGui::GetFrameHeight() - 4));
  const w::Response r = w::chip(text);
  w::name(r, w::Role::Label, text);
  w::hover_text(r, EDITING_TIP);
  row.finish_item();
  row.space(CHIP_AFTER);
}

// Draws nothing for styles whose rows have no direction, such as Contour or Stipple, so callers
// can call it without checking the style.
void direction_row(App& a, BarRow& row) {
  if (!has_direction(a.fill_style)) return;
  value_field(row, "Direction", "Stitch direction", a.new_params.angle, -180, 180, "\u00b0", 1, 0,
              "Which way the stitch rows run");
}

// The style switch comes first, so a style picked in this frame already decides which extra fields
// follow. Length is common to all three styles.
void run_fields(App& a, BarRow& row, bool inches) {
  const std::vector<w::Choice<Style>> styles{{Style::Run, "Run", {}}, {Style::Bean, "Bean", {}},
                                             {Style::Zigzag, "Zigzag", {}}};
  if (auto s = bar_segmented<Style>(row, "Line style", a.line_style, styles)) a.line_style = *s;
  design::params::Params& p = a.new_params;
  length_field(row, "Length", "Length", p.stitch_len, 0.5, 12, 0.05, inches);
  switch (a.line_style) {
    case Style::Run:
      count_field(row, "Passes", "Passes", p.repeats, 1, 9, 0.1,
                  "1 is a single run; 2 or more sews back and forth (redwork)");
      break;
    case Style::Bean:
      count_field(row, "Strands", "Strands", p.bean, 3, 9, 0.1, "Each stitch is sewn this many times (odd numbers)");
      break;
    case Style::Zigzag:
      length_field(row, "Width", "Width", p.width, 0.3, 10, 0.05, inches);
      length_field(row, "Spacing", "Spacing", p.spacing, 0.3, 5, 0.02, inches);
      break;
    // The line style is shared with the Shape tool's outline switch, which also offers Satin; a
    // style without a case here adds no fields after Length.
    default: break;
  }
}

void satin_fields(App& a, BarRow& row, bool inches) {
  design::params::Params& p = a.new_params;
  length_field(row, "Width", "Width", p.width, 0.3, 15, 0.05, inches);
  length_field(row, "Spacing", "Spacing", p.spacing, 0.15, 3, 0.01, inches,
               "Distance between needle holes along a side. Smaller spacing adds stitches.");
  length_field(row, "Pull comp.", "Pull compensation", p.pull_comp, 0, 2, 0.01, inches);
}

// The style picker must come before the direction row, which reads the fill style the picker may
// just have changed.
void fill_fields(App& a, BarRow& row, bool inches) {
  area_style_picker(a, row);
  length_field(row, "Spacing", "Spacing", a.new_params.spacing, 0.15, 20, 0.01, inches,
               "Distance between rows. Smaller spacing adds stitches.");
  direction_row(a, row);
}

void star_fields(App& a, BarRow& row) {
  shapes::ShapeSpec& s = a.shape_spec;
  count_field(row, "Points", "Star points", s.points, 3, 24, 0.1);
  // The lower limit in percent. A curved star with 5 points gives cos(36°) / 3 + 0.04, about 0.31,
  // so the field starts near 31; without curved sides it starts at 5.
  const double least = s.curved ? star_inner_min(s.points, true) * PERCENT : INNER_MIN_PCT;
  static double pct;  // the field's identity follows its address
  // Refilled from the shape on each call, so the static carries no value between frames. The
  // clamped figure is only for display: it goes back into the shape when the field reports a
  // change, because writing it while drawing could look like an edit to run_bar.
  pct = std::max(s.inner * PERCENT, least);
  if (value_field(row, "Inner", "Inner corners", pct, least, INNER_MAX_PCT, "%", 0.5, 0,
                  "Inner corners as a share of the point length")) {
    s.inner = pct / PERCENT;
  }
  bool curved = s.curved;
  row.place(ImVec2(w::text_size(Family::Proportional, 13, "Curved sides").x + 24, ImGui::GetFrameHeight()));
  if (w::checkbox(curved, "Curved sides").changed) {
    // Ticking lifts an inner ratio that is too small for curves: 0.2 with 5 points becomes about
    // 0.31. Unticking only applies the 0.05 floor, so the ratio stays at 0.31 and does not return
    // to 0.2.
    s.curved = curved;
    s.inner = inner_after_curving(s.inner, s.points, curved);
  }
  row.finish_item();
}

// A kind clicked in the button loop takes effect at once, so the star or polygon fields below
// already match it. A hand-edited selection only adds a note; the fields stay usable for new
// shapes.
void shape_fields(App& a, BarRow& row, bool hand_edited) {
  for (const ShapeButton& b : SHAPE_BUTTONS) {
    if (icon_button(row, ui::icons::glyph(b.glyph), shape_label(b.kind), a.shape_spec.kind == b.kind).clicked) {
      a.shape_spec.kind = b.kind;
    }
  }
  if (a.shape_spec.kind == shapes::ShapeKind::Star) star_fields(a, row);
  if (a.shape_spec.kind == shapes::ShapeKind::Polygon) count_field(row, "Sides", "Sides", a.shape_spec.sides, 3, 24, 0.1);
  if (hand_edited) {
    const w::Response r = bar_text(row, "New shapes only", palette().faint_text);
    w::hover_text(r, "The selected shape was drawn or reshaped by hand, so changing its shape settings won't redraw it.");
  }
  bar_vsep(row);
  const std::vector<w::Choice<bool>> as{{false, "Fill", {}}, {true, "Outline", {}}};
  if (auto o = bar_segmented<bool>(row, "Shape as", a.shape_outline, as)) a.shape_outline = *o;
  row.space(SWITCH_AFTER);
  // An outline is sewn with a line style and a filled shape with an area style; the two are stored
  // apart, so switching back and forth here overwrites neither.
  if (a.shape_outline) {
    const std::vector<w::Choice<Style>> styles{{Style::Run, "Run", {}}, {Style::Bean, "Bean", {}},
                                               {Style::Satin, "Satin", {}}};
    if (auto s = bar_segmented<Style>(row, "Outline style", a.line_style, styles)) a.line_style = *s;
  } else {
    area_style_picker(a, row);
    direction_row(a, row);
  }
}

void text_fields(BarRow& row) { bar_text(row, "Click the fabric to place text, then type it in the panel on the right.", palette().faint_text); }

// The point kind has no member in BarState, so switching it is not carried to the selected
// objects.
void curve_group(App& a, BarRow& row) {
  bar_vsep(row);
  bar_label(row, "Points");
  const std::vector<w::Choice<bool>> kinds{
      {false, "Corner", std::string(MOD_ALT) + "-click for a curve point"},
      {true, "Curve", std::string(MOD_ALT) + "-click for a corner point"}};
  if (auto c = bar_segmented<bool>(row, "Points", a.curve_points, kinds)) a.curve_points = *c;
}

void thread_group(App& a, BarRow& row) {
  bar_vsep(row);
  // Keeps the label and the first swatch on one line; later swatches may wrap one at a time.
  row.keep(w::text_size(Family::Proportional, 12, "Thread").x + BAR_GAP + SWATCH);
  bar_label(row, "Thread");
  for (std::size_t i = 0; i < a.design.threads.size(); ++i) {
    const design::Thread& t = a.design.threads[i];
    const std::string label = canvas::thread_label(t);
    row.place(ImVec2(SWATCH, SWATCH));
    // Two threads can have the same label, so the index goes on the ID stack to tell their
    // swatches apart.
    ImGui::PushID(static_cast<int>(i));
    const w::Response r = w::swatch(ui::theme::opaque(t.rgb), i == a.current_thread, label, SWATCH);
    ImGui::PopID();
    w::hover_text(r, label);
    if (r.clicked) a.current_thread = i;
    row.finish_item();
  }
}

}  // namespace

// The name is read before the list is drawn, so the closed box shows a newly picked style from the
// next frame on.
void area_style_picker(App& a, BarRow& row) {
  const std::string shown(design::params::style_label(a.fill_style));
  row.place(ImVec2(STYLE_PICKER_W, ImGui::GetFrameHeight()));
  ImGui::SetNextItemWidth(STYLE_PICKER_W);
  ImGui::PushID("area_style");
  // BeginCombo returns true only while the list is open, and EndCombo may be called only in that
  // case.
  if (ImGui::BeginCombo("##area_style", shown.c_str())) {
    for (const Style s : AREA_STYLES) {
      const std::string label(design::params::style_label(s));
      if (w::selectable(label.c_str(), s == a.fill_style)) a.fill_style = s;
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
  // Has to follow the combo directly, since it describes the last item drawn.
  w::name_choice(last_item(), "Fill style", shown);
  row.finish_item();
}

void snap_group(App& a, BarRow& row) {
  bar_vsep(row);
  const std::string caption = snap_caption(a.snap, a.zoom);
  const std::string text = ui::icons::label(ui::icons::glyph(SNAP_GLYPH), caption);
  const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
  const ImVec2 size(ts.x + 2 * ImGui::GetStyle().FramePadding.x, ImGui::GetFrameHeight());
  row.place(size);
  ImGui::PushID("snap");
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
  bool clicked = ImGui::Selectable(text.c_str(), a.snap, 0, size);
  ImGui::PopStyleVar();
  ImGui::PopID();
  // register_item stands on the left of the "or" so that it runs on a mouse click too; the other
  // way round, the short circuit would skip registering the button in that frame.
  clicked = w::register_item(w::Role::Button, caption, a.snap) || clicked;
  const std::string step = shortest_decimal(canvas::snap_step(a.zoom));
  w::hover_text(last_item(), "Points land on a " + step +
                                 " mm grid and on nearby points. Zoom in for a finer grid, down to 0.1 mm. Hold " +
                                 std::string(MOD_COMMAND) + " to place freely.");
  if (clicked) a.snap = !a.snap;
  row.finish_item();
}

// "%g" keeps six significant digits and drops trailing zeros, so a float step of 0.1, which widens
// to 0.10000000149, still prints as "0.1".
std::string shortest_decimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string snap_caption(bool snap, float zoom) {
  if (!snap) return "Snap off";
  return "Snap " + shortest_decimal(canvas::snap_step(zoom)) + " mm";
}

double star_inner_min(std::uint8_t points, bool curved) {
  constexpr double FLAT_MIN = 0.05;
  // Curved sides bulge past the inner corners unless they sit this far out.
  constexpr double CURVE_MARGIN = 0.04, CURVE_SHARE = 3;
  if (!curved) return FLAT_MIN;
  // Fewer than 3 points count as 3, which avoids a division by zero and gives a curved minimum of
  // 0.5 / 3 + 0.04, about 0.207. The minimum rises with the number of points but stays under
  // 0.374.
  const double n = std::max<std::uint8_t>(points, 3);
  return std::cos(std::numbers::pi / n) / CURVE_SHARE + CURVE_MARGIN;
}

double inner_after_curving(double inner, std::uint8_t points, bool curved) {
  return std::max(inner, star_inner_min(points, curved));
}

bool has_direction(Style s) {
  return s == Style::Tatami || s == Style::SatinFill || s == Style::Guided || s == Style::Motif;
}

// The settings must follow the first target before the first snapshot is taken. Otherwise the gap
// between the old settings and that target would count as an edit and be applied to every target.
// With no targets, the changed settings simply stay for new objects.
void run_bar(App& a, const std::function<void(const BarInput&)>& fields) {
  a.sync_new_params();
  BarInput in;
  in.targets = bar_targets(a);
  const design::EmbObject* first = in.targets.empty() ? nullptr : a.design.find(in.targets.front());
  if (first != nullptr) follow_target(a, *first);
  const BarState before = bar_state(a);
  in.editing = editing_label(a, in.targets);
  in.pristine = first != nullptr && is_pristine(*first);
  in.inches = a.library.units == production::Units::Inches;
  fields(in);
  const BarState after = bar_state(a);
  if (in.targets.empty() || !bar_differs(before, after)) return;
  // The targets are in sewing order: one walk over the objects finds them all.
  auto next = in.targets.begin();
  // Both lists are walked once: for targets 4 and 9 among objects 2, 4, 7, 9, the walk skips 2,
  // changes 4, skips 7 and changes 9. This relies on the shared order; a target that is out of
  // order or absent would hold up the ones after it.
  for (design::EmbObject& o : a.design.objects) {
    if (next == in.targets.end()) break;
    if (o.id != *next) continue;
    apply_bar_change(o, before, after);
    ++next;
  }
  // One call covers the whole change, however many targets it reached.
  a.mark_edited();
}

}  // namespace app::panels

namespace app {

// run_bar calls the lambda between its two snapshots, so a setting changed by a field in here is
// seen as an edit. The tool's own fields come first, then the shared closing groups.
void App::options_bar() {
  panels::run_bar(*this, [&](const panels::BarInput& in) {
    panels::BarRow row(panels::has_icon_buttons(tool) ? panels::BAR_ICON : panels::BAR_ROW);
    panels::title(row, panels::bar_title(*this));
    panels::bar_vsep(row);
    if (in.editing) panels::editing_chip(row, *in.editing);
    // Needs an edited selection as well, because pristine is also false when there are no targets.
    const bool hand_edited = in.editing && !in.pristine;
    switch (tool) {
      case Tool::Run: panels::run_fields(*this, row, in.inches); break;
      case Tool::Satin: panels::satin_fields(*this, row, in.inches); break;
      case Tool::Fill: panels::fill_fields(*this, row, in.inches); break;
      case Tool::Shape: panels::shape_fields(*this, row, hand_edited); break;
      case Tool::Text: panels::text_fields(row); break;
      case Tool::Select: panels::select_fields(*this, row, in.inches); break;
      case Tool::Angle: panels::direction_fields(*this, row); break;
      case Tool::Measure: panels::measure_fields(*this, row, in.inches); break;
      case Tool::Points: panels::point_fields(*this, row, in.inches); break;
      case Tool::Stitches: panels::stitch_fields(*this, row, in.inches); break;
      case Tool::Pan: break;
    }
    if (panels::draws_lines(tool)) panels::curve_group(*this, row);
    if (panels::draws_lines(tool) || tool == Tool::Shape || tool == Tool::Points) panels::snap_group(*this, row);
    // No threads are offered to a line tool while a fill guide is drawn; bar_targets is empty then
    // too.
    if ((panels::draws_lines(tool) && !guide_target) || tool == Tool::Shape || tool == Tool::Text) {
      panels::thread_group(*this, row);
    }
    row.end();
  });
}

}  // namespace app
