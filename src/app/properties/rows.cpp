// The stitch-settings rows: one row table per stitch type, the rows drawn from
// it, the collapsed card's summary and the toggles the check boxes apply.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "text/case.hpp"
#include "text/utf8.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/degrees.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using design::params::Corner;
using design::params::MotifKind;
using ui::theme::palette;
using ui::widgets::Range;
using ui::widgets::Unit;

// Describes the stitch settings as tables of rows, one table per style, and draws the editors from
// them. settings_rows picks the table, leaves out rows whose condition fails and hands each
// remaining row to the drawer for its item kind. Number rows reach their value through a Field key
// and their mixed and edited marks through a Flag key, so a table entry needs no drawing code of
// its own. Edits go straight into the caller's Params, while guide requests come back as an
// action. The toggles keep the optional taper, gradient and blend values consistent with one
// another.
constexpr Row row(Item item, std::string_view label, Field field = Field::StitchLen, Range typical = {},
                  Range hard = {}, double step = 0.01, std::string_view help = {}, std::optional<Ends> ends = {},
                  Flag flag = Flag::None) {
  Row r;
  r.item = item;
  r.label = label;
  r.field = field;
  r.typical = typical;
  r.hard = hard;
  r.step = step;
  r.help = help;
  r.ends = ends;
  r.flag = flag;
  return r;
}

// Shared rows.
constexpr Row SKIP_UNDER = row(Item::Number, "Skip stitches under", Field::MinLen, {0, 1.0}, {0, 2.0}, 0.05,
                         "Tiny stitches wear the thread; they're merged.", {}, Flag::MinLen);
// Shared by the satin, tatami, satin fill and guided tables, so a changed range or help text shows
// in all four.
constexpr Row PULL_COMP = row(Item::Number, "Pull compensation", Field::PullComp, {0, 0.6}, {0, 2.0}, 0.01,
                        "Added to each side of the stitches, to make up for the thread pulling the fabric in.", {},
                        Flag::PullComp);
constexpr Row GROW_EDGES = row(Item::Number, "Grow edges", Field::Overlap, {0, 1.5}, {0, 3.0}, 0.05,
                         "Grows the outline on every side, so the fill tucks under the shapes next to it and no "
                         "fabric shows between them.",
                         {}, Flag::Overlap);
// Carries no range or help: direction_row ignores the table's values and takes them from
// direction_param when the angle can be edited.
constexpr Row DIRECTION = row(Item::Direction, "Stitch direction");
constexpr std::string_view DIRECTION_HELP =
    "Which way the rows run. Drag the diamond handle on the canvas, or press [ and ] (with Shift for 15° steps).";
// Serves as both the typical and the hard range, so no angle that can be entered counts as
// unusual.
constexpr Range FULL_TURN{-180, 180};

constexpr Row run_length() {
  return row(Item::Number, "Stitch length", Field::StitchLen, {1.0, 5.0}, {0.3, 12.0}, 0.05,
          "Shorter stitches follow curves more closely.", {}, Flag::StitchLen);
}
// Starts higher than the run length above, typically at 2 mm and never below 1 mm, and is used by
// the tatami and guided tables.
constexpr Row fill_length() {
  return row(Item::Number, "Stitch length", Field::StitchLen, {2.0, 7.0}, {1.0, 12.0}, 0.05,
          "Length of each stitch along a row.", {}, Flag::StitchLen);
}
constexpr std::string_view ROW_SPACING_HELP = "Distance between rows of stitches. Smaller spacing adds stitches.";

std::vector<Row> run_rows() {
  return {run_length(), row(Item::Passes, "Passes"), SKIP_UNDER};
}
std::vector<Row> bean_rows() {
  return {run_length(), row(Item::Strands, "Strands"), SKIP_UNDER};
}
std::vector<Row> zigzag_rows() {
  return {
      row(Item::Number, "Width", Field::Width, {0.5, 6.0}, {0.3, 10.0}, 0.05, "", {}, Flag::Width),
      row(Item::Number, "Spacing", Field::Spacing, {0.3, 3.0}, {0.3, 5.0}, 0.02,
       "Distance between zigs. Smaller spacing adds stitches.", DENSER_LIGHTER, Flag::Spacing),
      SKIP_UNDER,
  };
}
// The only table with conditional rows. row() has no parameter for condition, unit or missing
// default, so those are set on named rows first and the table is put together at the end.
std::vector<Row> satin_rows() {
  Row width = row(Item::Number, "Width", Field::Width, {0.5, 12.0}, {0.3, 15.0}, 0.05, "Width of the column.", {},
            Flag::Width);
  width.cond = Cond::Line;
  Row taper = row(Item::Taper, "Taper to a different width");
  taper.cond = Cond::Line;
  Row end = row(Item::Number, "End width", Field::WidthEnd, {0.5, 12.0}, {0.3, 15.0}, 0.05,
          "Width at the end of the line; it changes evenly along it.");
  // The end width is optional in Params. Asking the defaults for it would make up half their
  // width, so the row is marked as having none.
  end.has_default = false;
  end.cond = Cond::Tapered;
  Row corners = row(Item::Corners, "Corners");
  corners.cond = Cond::Line;
  Row extra = row(Item::Number, "Extra pull", Field::PullPct, {0, 30}, {0, 50}, 0.5,
            "More pull compensation for wider columns, as a share of the width.", {}, Flag::PullPct);
  // Keeps the value out of the inch conversion in number_row, which applies to lengths alone.
  extra.unit = Unit::Percent;
  // A note row's label is the whole text to show; settings_rows passes it to faint_note.
  Row foam_note = row(Item::Note,
                "Use 2–3 mm foam. Spacing should be 0.2–0.25 mm; the machine stops before the satin so you can lay "
                "the foam.");
  foam_note.cond = Cond::FoamOn;
  return {
      width,
      taper,
      end,
      corners,
      row(Item::Number, "Spacing", Field::Spacing, {0.2, 0.8}, {0.15, 3.0}, 0.01,
       "Distance between needle holes along the same side of the column. 0.40 mm is standard; smaller spacing adds "
       "stitches.",
       DENSER_LIGHTER, Flag::Spacing),
      DIRECTION,
      PULL_COMP,
      extra,
      row(Item::Number, "Split stitches over", Field::MaxLen, {4.0, 12.1}, {2.0, 12.1}, 0.1,
       "Wider columns are split into staggered stitches so they don't snag. The EOX splits at 6.5 mm itself.", {},
       Flag::MaxLen),
      row(Item::ShortStitch, "Shorten inner stitches on curves"),
      row(Item::Foam, "3D foam (raised satin)"),
      foam_note,
      SKIP_UNDER,
  };
}
std::vector<Row> tatami_rows() {
  return {
      row(Item::Number, "Row spacing", Field::Spacing, {0.25, 1.2}, {0.15, 5.0}, 0.01, ROW_SPACING_HELP, DENSER_LIGHTER,
       Flag::Spacing),
      DIRECTION,
      fill_length(),
      PULL_COMP,
      GROW_EDGES,
      row(Item::Gradient, "Spacing gradient"),
  };
}
std::vector<Row> satin_fill_rows() {
  return {
      row(Item::Number, "Spacing", Field::Spacing, {0.25, 0.8}, {0.15, 5.0}, 0.01,
       "Distance between the satin stitches. Smaller spacing adds stitches.", DENSER_LIGHTER, Flag::Spacing),
      DIRECTION,
      row(Item::Number, "Split stitches over", Field::MaxLen, {4.0, 12.1}, {2.0, 12.1}, 0.1,
       "Longer stitches are split so they don't snag.", {}, Flag::MaxLen),
      PULL_COMP,
      GROW_EDGES,
      row(Item::Gradient, "Spacing gradient"),
  };
}
// The direction row stays in this table although contour stitches have no angle: direction_row
// then explains that they follow the outline.
std::vector<Row> contour_rows() {
  return {
      row(Item::Number, "Ring spacing", Field::Spacing, {0.3, 2.0}, {0.2, 5.0}, 0.02,
       "Distance between the rings that follow the outline. Smaller spacing adds stitches.", DENSER_LIGHTER,
       Flag::Spacing),
      DIRECTION,
      row(Item::Number, "Stitch length", Field::StitchLen, {1.5, 5.0}, {1.0, 8.0}, 0.05, "", {}, Flag::StitchLen),
      GROW_EDGES,
  };
}
// The direction row is an angle editor as long as no guide exists, and turns into a note once the
// rows follow one.
std::vector<Row> guided_rows() {
  return {
      row(Item::Number, "Row spacing", Field::Spacing, {0.25, 1.2}, {0.15, 5.0}, 0.01, ROW_SPACING_HELP, DENSER_LIGHTER,
       Flag::Spacing),
      DIRECTION,
      row(Item::Guide, "Guide"),
      fill_length(),
      PULL_COMP,
      GROW_EDGES,
  };
}
std::vector<Row> motif_rows() {
  return {
      row(Item::MotifChoice, "Motif"),
      row(Item::Number, "Motif size", Field::MotifScale, {2.0, 20.0}, {1.0, 40.0}, 0.1, "Length of one repeat.", {},
       Flag::MotifScale),
      row(Item::Number, "Row spacing", Field::Spacing, {1.0, 10.0}, {0.5, 20.0}, 0.05,
       "Distance between rows of the motif.", DENSER_LIGHTER, Flag::Spacing),
      DIRECTION,
      row(Item::Number, "Stitch length", Field::StitchLen, {1.0, 5.0}, {0.5, 8.0}, 0.05, "", {}, Flag::StitchLen),
      GROW_EDGES,
  };
}
// The loop size is kept in the spacing field, so it shares the spacing flag and is what the
// collapsed summary reports as loops.
std::vector<Row> stipple_rows() {
  return {
      row(Item::Number, "Loop size", Field::Spacing, {1.0, 8.0}, {0.8, 20.0}, 0.05,
       "Distance between neighbouring passes of the meander.", Ends{"Tighter", "Looser"}, Flag::Spacing),
      row(Item::Number, "Stitch length", Field::StitchLen, {1.0, 5.0}, {0.5, 8.0}, 0.05, "", {}, Flag::StitchLen),
      row(Item::Pattern, "Pattern"),
      GROW_EDGES,
  };
}
std::vector<Row> applique_rows_table() {
  return {row(Item::Note, "Sewn in stages for a fabric piece; see Applique stages.")};
}

// Whole-number limits of the count rows.
constexpr Range PASSES{1, 9}, STRANDS{3, 9}, PATTERN{1, 99999};
// Drag speed of the count rows, and of the pattern number.
constexpr double COUNT_SPEED = 0.05, PATTERN_SPEED = 0.25;
// Gradient end spacing: five times the start, at most 4 mm.
constexpr double GRADIENT_SPREAD = 5.0, GRADIENT_END_MAX = 4.0;
// Used both to draw a thread swatch and to decide whether the next one still fits on the line.
constexpr float SWATCH = 20;

// A check box with an optional tooltip; true when toggled.
bool check(bool& value, std::string_view caption, std::string_view tooltip = {}) {
  const w::Response r = w::checkbox(value, caption);
  if (!tooltip.empty()) w::hover_text(r, tooltip);
  return r.changed;
}

// Draws one of three things: nothing when the stitches run along the path, an angle editor when
// the direction is free, and otherwise a caption with a note saying why it can't be set here. The
// edited mark is raised only when the angle really changed.
void direction_row(DirectionState direction, Params& params, const Params& defaults, const Mixed& mixed,
                   Mixed& edited) {
  if (direction == DirectionState::AlongPath) return;
  if (direction == DirectionState::Free) {
    if (w::angle_param(params.angle, direction_param(defaults.angle), mixed.angle).changed) edited.angle = true;
    return;
  }
  row_caption("Stitch direction");
  ImGui::BeginGroup();
  note(direction_note(direction), palette().text);
  ImGui::EndGroup();
}

void number_row(const Row& row, Params& params, const Params& defaults, bool inches, const Mixed& mixed,
                Mixed& edited) {
  const w::Param p = row_param(row, defaults);
  // field_ref creates a missing end width or gradient, so drawing such a row would switch the
  // feature on. Rows for optional values must therefore be drawn only once the value exists, which
  // the Tapered condition and the early return in gradient_block see to.
  double& v = field_ref(params, row.field);
  // Percent rows are never shown in inches.
  const bool in = row.unit == Unit::Length && inches;
  if (w::param(v, p, in, flag_of(mixed, row.flag)).changed) raise_flag(edited, row.flag);
}

// Draws nested settings: the two spacings need a gradient, and the thread swatches need a blend on
// top of it. Each toggle is applied before the check that follows it, so the dependent rows appear
// or vanish in the same frame.
void gradient_block(Params& params, const Params& defaults, const std::vector<design::Thread>& threads, bool inches) {
  bool on = params.gradient.has_value();
  if (check(on, "Spacing gradient", "Rows spread out across the shape, from dense to light")) {
    toggle_gradient(params, on);
  }
  if (!params.gradient) return;
  // Gradient rows carry no flag, so they are drawn against empty marks; nothing here shows as
  // mixed or is reported as edited.
  const Mixed none;
  Mixed scratch;
  for (const Row& row : gradient_rows(params)) number_row(row, params, defaults, inches, none, scratch);
  bool blend = params.blend.has_value();
  if (check(blend, "Blend into a second colour", "A second thread sewn with the opposite gradient")) {
    toggle_blend(params, blend, threads.size());
  }
  if (!params.blend) return;
  // With any share other than Both, this object sews one thread's part of the blend, and both the
  // note and the swatch names change to say so.
  const bool share = params.share != design::params::BlendShare::Both;
  if (share) {
    faint_note("Sews only its own thread's rows of the blend: the rows of the thread picked below are a fill of "
               "their own.");
  }
  for (std::size_t i = 0; i < threads.size(); ++i) {
    wrap_next(SWATCH, i == 0);
    const auto& t = threads[i];
    // The blend is an index into the thread list, not a colour, so two threads of equal colour
    // still count as different choices.
    const w::Response r = w::swatch(ui::theme::opaque(t.rgb), params.blend == i,
                                    fill(share ? "Blended with {}" : "Blend into {}", {t.name}), SWATCH);
    w::hover_text(r, t.name);
    if (r.clicked) params.blend = i;
  }
}

// An empty `guides` means a guide can be drawn here, and `direction` then tells whether one exists
// already. With a value, guides can only be removed, and only if it is true; the note then asks
// for a single fill. Nothing is changed here: the caller has to carry out the returned action.
SettingsAction guide_row(DirectionState direction, std::optional<bool> guides) {
  SettingsAction out = SettingsAction::None;
  if (!guides) {
    if (direction == DirectionState::Guide) {
      if (small_button("Redraw the guide")) out = SettingsAction::DrawGuide;
      wrap_next(small_button_width("Remove it"), false);
      if (small_button("Remove it")) out = SettingsAction::RemoveGuides;
      return out;
    }
    const std::string caption = ui::icons::label(ui::icons::glyph(0xE1D6), "Draw a guide curve");
    if (small_button(caption, true,
                     "Without a guide the rows run in the stitch direction. Draw a curve for them to follow.")) {
      out = SettingsAction::DrawGuide;
    }
    return out;
  }
  if (*guides) {
    if (small_button("Remove their guides", true, "The rows of each selected fill go back to the stitch direction")) {
      out = SettingsAction::RemoveGuides;
    }
  }
  faint_note("Select one curved fill to draw a guide for its rows.");
  return out;
}

// The flag a row reports to; null for none.
bool* flag_slot(Mixed& m, Flag f) {
  switch (f) {
    case Flag::None: return nullptr;
    case Flag::Spacing: return &m.spacing;
    case Flag::Angle: return &m.angle;
    case Flag::StitchLen: return &m.stitch_len;
    case Flag::Width: return &m.width;
    case Flag::PullComp: return &m.pull_comp;
    case Flag::PullPct: return &m.pull_pct;
    case Flag::Overlap: return &m.overlap;
    case Flag::MaxLen: return &m.max_len;
    case Flag::MinLen: return &m.min_len;
    case Flag::MotifScale: return &m.motif_scale;
    case Flag::Corner: return &m.corner;
    case Flag::Motif: return &m.motif;
  }
  return nullptr;
}

}  // namespace

bool flag_of(const Mixed& m, Flag f) {
  // flag_slot wants something it can write to, so a copy is searched; this keeps one mapping for
  // reading and raising. Flag::None reads as false.
  Mixed copy = m;
  bool* slot = flag_slot(copy, f);
  return slot && *slot;
}

void raise_flag(Mixed& m, Flag f) {
  if (bool* slot = flag_slot(m, f)) *slot = true;
}

ui::widgets::Param direction_param(double default_angle) {
  return w::Param{default_angle, FULL_TURN, FULL_TURN, "Stitch direction", std::string(DIRECTION_HELP), 1, {},
                  Unit::Angle};
}

// The tables are built on the first call and kept, so the returned reference stays valid.
const std::vector<Row>& style_rows(Style s) {
  // Indexed by the numeric value of the style, so the order must match the enumerators of Style.
  // There are eleven tables; a new style needs its table at the matching position.
  static const std::vector<Row> tables[] = {
      run_rows(),     bean_rows(),    zigzag_rows(),   satin_rows(),  tatami_rows(),        satin_fill_rows(),
      contour_rows(), guided_rows(),  motif_rows(),    stipple_rows(), applique_rows_table(),
  };
  return tables[static_cast<std::size_t>(s)];
}

// The second row is copied from the first after its default was removed, so both share range, step
// and the missing default. Only label, field and help differ.
const std::vector<Row>& gradient_rows() {
  static const std::vector<Row> rows = [] {
    Row from = row(Item::Number, "Rows from", Field::GradientFrom, {0.25, 4.0}, {0.15, 20.0}, 0.01,
             "Spacing of the first rows.");
    from.has_default = false;
    Row to = from;
    to.label = "Rows to";
    to.field = Field::GradientTo;
    to.help = "Spacing of the last rows.";
    return std::vector<Row>{from, to};
  }();
  return rows;
}

std::vector<Row> gradient_rows(const Params& p) {
  std::vector<Row> rows = gradient_rows();
  // The blend thread's rows run the other way: its first rows lie as far
  // apart as the first thread's last ones.
  if (p.blend && p.share == design::params::BlendShare::Second) std::swap(rows[0].field, rows[1].field);
  return rows;
}

bool row_shown(Cond c, bool is_line, const Params& p) {
  switch (c) {
    case Cond::Always: return true;
    case Cond::Line: return is_line;
    // Needs an existing end width as well as a line, because drawing the row would otherwise
    // create one through field_ref.
    case Cond::Tapered: return is_line && p.width_end.has_value();
    case Cond::FoamOn: return p.foam;
  }
  return true;
}

// Turns a table row into the editor's description. The default comes from the style's defaults,
// not from the values being edited, and stays unset for rows marked as having none. Labels and
// help are copied into strings.
ui::widgets::Param row_param(const Row& row, const Params& defaults) {
  w::Param p;
  if (row.has_default) p.default_value = field_value(defaults, row.field);
  p.typical = row.typical;
  p.hard = row.hard;
  p.label = std::string(row.label);
  p.help = std::string(row.help);
  p.step = row.step;
  if (row.ends) p.ends = std::pair<std::string, std::string>(row.ends->first, row.ends->second);
  p.unit = row.unit;
  return p;
}

// Gives write access to the value behind a key, filling in a missing optional first so that there
// is something to refer to. A width of 6 without an end width gets an end width of 3. The
// reference is lost when that optional is reset.
double& field_ref(Params& p, Field f) {
  switch (f) {
    case Field::StitchLen: return p.stitch_len;
    case Field::Width: return p.width;
    case Field::WidthEnd:
      if (!p.width_end) p.width_end = p.width / 2;
      return *p.width_end;
    case Field::Spacing: return p.spacing;
    case Field::PullComp: return p.pull_comp;
    case Field::PullPct: return p.pull_pct;
    case Field::MaxLen: return p.max_len;
    case Field::MinLen: return p.min_len;
    case Field::Angle: return p.angle;
    case Field::Overlap: return p.overlap;
    case Field::MotifScale: return p.motif_scale;
    case Field::GradientFrom:
      if (!p.gradient) p.gradient = design::params::Gradient{};
      return p.gradient->from;
    case Field::GradientTo:
      if (!p.gradient) p.gradient = design::params::Gradient{};
      return p.gradient->to;
  }
  return p.spacing;
}

double field_value(const Params& p, Field f) {
  // Reading goes through a copy because field_ref may create a missing value, which must not reach
  // the caller's settings.
  Params copy = p;
  return field_ref(copy, f);
}

std::string_view direction_note(DirectionState d) {
  switch (d) {
    case DirectionState::Guide: return "The rows follow the guide curve. Redraw or remove it to change them.";
    case DirectionState::Across: return "Satin stitches run across the column. Reshape its edges to turn them.";
    case DirectionState::Outline: return "The stitches follow the outline, so there's no direction to set.";
    case DirectionState::HandEdited: return "Hand-edited stitches are sewn as they are.";
    case DirectionState::Free:
    // These two have no note: direction_row returns before asking for one, with an angle editor
    // for the first and nothing for the second.
    case DirectionState::AlongPath: return "";
  }
  return "";
}

// The direction a style has by itself, before hand edits and guides are considered;
// direction_state puts those on top.
DirectionState style_direction(Style s) {
  switch (s) {
    case Style::Run:
    case Style::Bean: return DirectionState::AlongPath;
    case Style::Zigzag:
    case Style::Satin: return DirectionState::Across;
    case Style::Contour:
    case Style::Stipple:
    case Style::Applique: return DirectionState::Outline;
    case Style::Tatami:
    case Style::SatinFill:
    case Style::Guided:
    case Style::Motif: return DirectionState::Free;
  }
  return DirectionState::Free;
}

DirectionState direction_state(const design::EmbObject& object) {
  // Tested first, so hand-edited stitches win even over a guided fill that has a guide.
  if (object.shape.is<design::Stitches>() || object.manual) return DirectionState::HandEdited;
  // A guided fill without a guide falls through to its style's own state, Free, so its angle can
  // still be set.
  if (object.style == Style::Guided && object.guide) return DirectionState::Guide;
  return style_direction(object.style);
}

// Switching on starts at half the width, 6 mm giving 3 mm, the same value field_ref would fill in.
// Switching off discards the end width, so a later switch on starts from half again.
void toggle_taper(Params& p, bool on) {
  p.width_end = p.width / 2;
  if (!on) p.width_end.reset();
}

// A blend only exists on top of a gradient, so switching the gradient off clears the blend and its
// share too.
void toggle_gradient(Params& p, bool on) {
  if (!on) {
    p.gradient.reset();
    p.blend.reset();
    p.share = design::params::BlendShare::Both;
    return;
  }
  // Starts at the current spacing and spreads to five times that, up to the limit: 0.4 mm runs to
  // 2.0 mm, while 1.0 mm would reach 5.0 and is held at 4.0 mm.
  p.gradient = design::params::Gradient{p.spacing, std::min(p.spacing * GRADIENT_SPREAD, GRADIENT_END_MAX)};
}

void toggle_blend(Params& p, bool on, std::size_t threads) {
  if (!on) {
    p.blend.reset();
    p.share = design::params::BlendShare::Both;
    return;
  }
  // Starts with the second thread in the list, or the first if there is no second. The swatches
  // let the user pick another.
  p.blend = threads > 1 ? 1 : 0;
}

std::uint64_t shuffled(std::uint64_t seed) {
  // Moves on to the next number and wraps at the end of the pattern range: 7 gives 8, and 99999
  // leaves a remainder of 0 and gives 1. The result lies within 1 to 99999 for any seed, so the
  // field can show it.
  return seed % static_cast<std::uint64_t>(PATTERN.high) + 1;
}

// Draws the rows of one style in table order and writes changes into `params`. `mixed` says which
// values differ and is only read; `edited` gets a mark for each flagged value changed here and is
// never cleared, so the caller must pass it in the state it wants to add to.
SettingsAction settings_rows(Style style, bool is_line, DirectionState direction, Params& params,
                             const std::vector<design::Thread>& threads, bool inches, const Mixed& mixed,
                             Mixed& edited, std::optional<bool> guides) {
  const Params defaults = Params::for_style(style);
  SettingsAction action = SettingsAction::None;
  ImGui::PushID("settings");
  for (const Row& row : style_rows(style)) {
    // Tested row by row during drawing, so an earlier row's edit counts at once: ticking the taper
    // box brings up the end width below it in the same frame.
    if (!row_shown(row.cond, is_line, params)) continue;
    ImGui::PushID(row.label.data(), row.label.data() + row.label.size());
    switch (row.item) {
      case Item::Number: number_row(row, params, defaults, inches, mixed, edited); break;
      case Item::Direction: direction_row(direction, params, defaults, mixed, edited); break;
      case Item::Passes:
        // The count rows have no flag; a change shows in `params` alone.
        count_row(row.label, params.repeats, PASSES, COUNT_SPEED, "2 or more sews back and forth over the path (redwork)");
        break;
      case Item::Strands:
        count_row(row.label, params.bean, STRANDS, COUNT_SPEED, "Each stitch is sewn this many times (3 is a triple run)");
        break;
      case Item::Taper: {
        bool on = params.width_end.has_value();
        // The toggle must run only on a click. It overwrites the end width, so running it every
        // frame would undo what was typed there.
        if (check(on, row.label)) toggle_taper(params, on);
        break;
      }
      case Item::Corners: {
        const std::vector<w::Choice<Corner>> table{{Corner::Blunt, "Rounded", "Stitches fan around sharp turns"},
                                                   {Corner::Miter, "Mitred", "Edges meet in a point"}};
        // With differing values no choice is shown as current. Picking one then settles the value
        // and marks it as edited.
        const auto current = mixed.corner ? std::nullopt : std::optional<Corner>(params.corner);
        if (const auto picked = w::choice_of<Corner>(row.label, current, table)) {
          params.corner = *picked;
          edited.corner = true;
        }
        break;
      }
      case Item::ShortStitch: check(params.short_stitch, row.label); break;
      case Item::Foam: check(params.foam, row.label, "Dense stitches with closed ends to cut and cap the foam"); break;
      case Item::Note: faint_note(row.label); break;
      case Item::Gradient: gradient_block(params, defaults, threads, inches); break;
      case Item::Guide: {
        const SettingsAction a = guide_row(direction, guides);
        // Copied only when something was asked for, so a row without a request can't wipe out an
        // action already noted.
        if (a != SettingsAction::None) action = a;
        break;
      }
      case Item::MotifChoice: {
        const std::vector<w::Choice<MotifKind>> table{{MotifKind::Wave, "Wave", {}},
                                                      {MotifKind::Zigzag, "Zigzag", {}},
                                                      {MotifKind::Diamond, "Diamond", {}},
                                                      {MotifKind::Scallop, "Scallop", {}}};
        const auto current = mixed.motif ? std::nullopt : std::optional<MotifKind>(params.motif);
        if (const auto picked = w::choice_of<MotifKind>(row.label, current, table)) {
          params.motif = *picked;
          edited.motif = true;
        }
        break;
      }
      case Item::Pattern:
        count_row(row.label, params.seed, PATTERN, PATTERN_SPEED, "The same number always gives the same meander");
        ImGui::SameLine();
        // Comes after the field, so a number typed in this frame is the one moved on, and the
        // field shows the new number in the next frame.
        if (small_button("Shuffle")) params.seed = shuffled(params.seed);
        break;
    }
    ImGui::PopID();
  }
  ImGui::PopID();
  return action;
}

// Inches get two decimals and millimetres one, since an inch is the much larger unit: 12.7 mm
// reads "12.7 mm" or "0.50 in".
std::string length_text(double mm, bool inches) {
  if (inches) return w::fixed(mm / w::MM_PER_INCH, 2) + " in";
  return w::fixed(mm, 1) + " mm";
}

// Names the one or two values that tell a style's look, such as "4.0 mm wide, 0.4 mm spacing" for
// satin. The temporary strings passed to fill live until the full expression ends, by which time
// fill has copied them.
std::string settings_summary(Style style, const Params& params, bool inches) {
  switch (style) {
    case Style::Run:
    case Style::Bean: return fill("{} stitches", {length_text(params.stitch_len, inches)});
    case Style::Zigzag: return fill("{} wide", {length_text(params.width, inches)});
    case Style::Satin:
      return fill("{} wide, {} spacing", {length_text(params.width, inches), length_text(params.spacing, inches)});
    case Style::Tatami:
    case Style::SatinFill:
    case Style::Guided:
    case Style::Motif: return fill("{} spacing at {}", {length_text(params.spacing, inches), w::degrees_text(params.angle)});
    case Style::Stipple: return fill("{} loops", {length_text(params.spacing, inches)});
    case Style::Applique: return "Fabric piece";
    // Leaves the switch for the plain spacing text at the end, which also covers a value outside
    // the enumerators.
    case Style::Contour: break;
  }
  return fill("{} spacing", {length_text(params.spacing, inches)});
}

std::string lower_first(std::string_view t) {
  if (t.empty()) return {};
  // The first character may take several bytes in UTF-8: "É" takes two, so the rest is copied from
  // byte 2 on. At least one byte is taken, even if the length comes back as 0. Only this character
  // is lowered, so capitals later in the text stay.
  const std::size_t n = std::max<std::size_t>(1, text::utf8::sequence_length(t, 0));
  return text::lower(t.substr(0, n)) + std::string(t.substr(n));
}

}  // namespace app::properties
