// The options bar of the Select, Angle and Measure tools: the selection's
// position and size, rotating, mirroring and aligning it, the stitch
// direction of the selected fills, and the measurement's read-outs.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/panels/options.hpp"
#include "app/panels/options_row.hpp"
#include "ops/arrange.hpp"
#include "ui/editors.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/degrees.hpp"

namespace app::panels {
namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;

// A box narrower or lower than this is not scaled along that side.
constexpr double LEAST_SIDE = 0.01;
// Scale factors never fall below this.
constexpr double LEAST_SCALE = 0.01;
// A typed size this close to the box's is no change.
constexpr double SIZE_EPS = 1e-9;
// Angles of targets closer than this are one direction.
constexpr double SAME_ANGLE = 1e-6;
// The same limit bounds all four fields on both sides, so W and H accept zero and negative numbers
// too; resize_selection turns those into its smallest scale.
constexpr double GEOMETRY_LIMIT = 2000, GEOMETRY_SPEED = 0.1;
constexpr float SPACE_BEFORE_SIZE = 6, READOUT_AFTER = 6, READOUT_PT = 13;

// The words are the middle of the tooltip that align_tip builds, so they must read well between
// "Align" and "to".
struct AlignButton {
  char32_t glyph;
  std::string_view words;
};
// By align mode.
constexpr std::array<AlignButton, 6> ALIGNS{{{0xE50E, "left edges"},
                                             {0xE50A, "centres across"},
                                             {0xE510, "right edges"},
                                             {0xE512, "top edges"},
                                             {0xE50C, "centres down"},
                                             {0xE506, "bottom edges"}}};

constexpr char32_t KEEP_ON = 0xE2FA, KEEP_OFF = 0xE306;
constexpr char32_t TURN_LEFT = 0xE038, TURN_RIGHT = 0xE036, MIRROR = 0xED6A, FLIP = 0xED6C;


// One geometry field: the letter and a length field; true when changed.
bool geometry_field(BarRow& row, bool inches, std::string_view letter, double& value) {
  // X, Y, W and H share this one static in turn, so it carries nothing from one call to the next
  // and is refilled from value before each field is drawn.
  static double edited;  // the field's identity follows its address
  edited = value;
  if (!length_field(row, letter, letter, edited, -GEOMETRY_LIMIT, GEOMETRY_LIMIT, GEOMETRY_SPEED, inches)) {
    return false;
  }
  // Without a change value keeps the exact number the caller read from the box, so an untouched
  // field can't bring in a rounded one.
  value = edited;
  return true;
}

// A single object is never called grouped, even if it forms a group by itself. Three objects of
// one group read "3 objects, grouped".
void summary(App& a, BarRow& row) {
  const std::size_t n = a.selection.size();
  std::string text = n == 1 ? std::string("1 object") : std::to_string(n) + " objects";
  if (n != 1 && a.selection_is_one_group()) text += ", grouped";
  bar_text(row, text, palette().faint_text);
}

// The value is measured with the same family and size it is painted in, because that size is both
// the room asked of the row and the widget's area. The row needs place before the widget and
// finish_item after it.
void readout(BarRow& row, std::string_view name, const std::string& value) {
  bar_text(row, name, palette().faint_text);
  const ImVec2 size = w::text_size(Family::Semibold, READOUT_PT, value);
  row.place(size);
  const w::Response r = w::allocate(size, w::Sense::Hover);
  w::paint_text(r.min, Family::Semibold, READOUT_PT, palette().strong_text, value);
  w::name(r, w::Role::Label, value);
  row.finish_item();
  row.space(READOUT_AFTER);
}

}  // namespace

// x and y are where the top left corner of the selection's box should land. With the corner at
// (10, 5), a call with (12, 5) shifts everything by (2, 0). A box whose minimum exceeds its
// maximum is empty, and nothing moves.
void move_selection_to(App& a, double x, double y) {
  const geom::BBox b = a.selection_bbox();
  if (b.min_x > b.max_x) return;
  a.translate_selected(x - b.min_x, y - b.min_y);
}

// Scales the selected objects about the top left corner of their common box, so that corner stays
// put while the right and bottom edges move. With proportions kept, a box of 40 by 20 and a wanted
// width of 60 give a factor of 1.5 for both sides, hence 60 by 30.
void resize_selection(App& a, double wanted_w, double wanted_h) {
  const geom::BBox b = a.selection_bbox();
  if (b.min_x > b.max_x) return;
  const double w = b.max_x - b.min_x, h = b.max_y - b.min_y;
  const bool new_w = w > LEAST_SIDE && std::abs(wanted_w - w) > SIZE_EPS;
  const bool new_h = h > LEAST_SIDE && std::abs(wanted_h - h) > SIZE_EPS;
  if (!new_w && !new_h) return;
  // The divisor is held at LEAST_SIDE or more, so a perfectly flat box, such as that of a straight
  // horizontal line, doesn't divide by zero.
  double sx = wanted_w / std::max(w, LEAST_SIDE), sy = wanted_h / std::max(h, LEAST_SIDE);
  if (a.keep_proportions) {
    // The width leads when it was changed; the height's factor is used only when the width is as
    // it was.
    const double s = std::abs(wanted_w - w) > SIZE_EPS ? sx : sy;
    sx = sy = s;
  }
  // A typed zero or negative size would collapse or mirror the objects. A width of -5 on a box 50
  // wide gives -0.1, which is raised to 0.01.
  sx = std::max(sx, LEAST_SCALE);
  sy = std::max(sy, LEAST_SCALE);
  for (std::uint64_t id : a.selection) {
    // All objects get the same corner, taken before the first one changes, so the gaps between
    // them scale along with them.
    if (design::EmbObject* o = a.design.find(id)) o->transform({sx, 0, 0, sy}, {b.min_x, b.min_y});
  }
  a.mark_edited();
}

// With y growing downward a positive angle turns clockwise on screen. A step of 90 gives the
// matrix (0, -1, 1, 0), which takes a point at the right, (1, 0), to (0, 1) below.
void rotate_selection(App& a, bool clockwise) {
  const double t = (clockwise ? a.rotate_step : -a.rotate_step) * std::numbers::pi / 180;
  a.transform_selected(std::cos(t), -std::sin(t), std::sin(t), std::cos(t));
}

// mode is an index into ALIGNS, and at() throws for one outside it. Mode 0 with one object
// selected gives "Align left edges to the hoop".
std::string align_tip(std::size_t mode, std::size_t selected) {
  return "Align " + std::string(ALIGNS.at(mode).words) + " to " + (selected == 1 ? "the hoop" : "each other");
}

// The angle shown is that of the first target, and mixed tells whether another target departs from
// it. An empty target list is the one sign that there is no direction to show; the angle means
// nothing then.
DirectionState direction_state(const App& a) {
  DirectionState s;
  s.targets = a.direction_targets();
  if (s.targets.empty()) return s;
  const design::EmbObject* first = a.design.find(s.targets.front());
  // Clearing the list keeps that sign true, so callers need to test only whether targets is empty.
  if (first == nullptr) {
    s.targets.clear();
    return s;
  }
  s.angle = first->params.angle;
  s.mixed = std::ranges::any_of(s.targets, [&](std::uint64_t id) {
    const design::EmbObject* o = a.design.find(id);
    return o != nullptr && std::abs(o->params.angle - s.angle) > SAME_ANGLE;
  });
  return s;
}

// Both the typed angle and the presets end here. The targets are asked for afresh, the angle is
// normalised once for all of them, and each changed object is invalidated because its stitches
// were made for the old angle. The edit is marked once, after the loop.
void set_direction(App& a, double degrees) {
  const double v = w::normalise_angle(degrees);
  for (std::uint64_t id : a.direction_targets()) {
    if (design::EmbObject* o = a.design.find(id)) {
      o->params.angle = v;
      o->invalidate();
    }
  }
  a.mark_edited();
}

// A line from (0, 0) to (30, -40) has the length 50, the angle 53.1 degrees, 30 across and 40
// down; the last two are distances without a sign.
MeasureText measure_text(geom::Pt start, geom::Pt end, bool inches) {
  const double dx = end.x - start.x, dy = end.y - start.y;
  // y grows downward on the fabric: a line up and to the right turns positive.
  const double angle = std::atan2(-dy, dx) * 180 / std::numbers::pi;
  return {canvas::length_text(std::hypot(dx, dy), inches), ui::widgets::degrees_text(angle, 1),
          canvas::length_text(std::abs(dx), inches), canvas::length_text(std::abs(dy), inches)};
}

void select_fields(App& a, BarRow& row, bool inches) {
  if (a.selection.empty()) {
    bar_text(row, "Click to select, drag for a marquee, double-click to edit points.", palette().faint_text);
    return;
  }
  const geom::BBox b = a.selection_bbox();
  if (b.min_x > b.max_x) return;
  double x = b.min_x, y = b.min_y, wd = b.max_x - b.min_x, ht = b.max_y - b.min_y;
  // The sizes before any typing, kept so that a side left alone can be handed to resize_selection
  // as unchanged.
  const double w0 = wd, h0 = ht;
  const bool moved_x = geometry_field(row, inches, "X", x);
  const bool moved_y = geometry_field(row, inches, "Y", y);
  row.space(SPACE_BEFORE_SIZE);
  const bool sized_w = geometry_field(row, inches, "W", wd);
  if (icon_button(row, ui::icons::glyph(a.keep_proportions ? KEEP_ON : KEEP_OFF), "Keep proportions",
                  a.keep_proportions)
          .clicked) {
    // The button stands between W and H but the resize comes after all four fields, so a click
    // already counts for a resize in the same frame.
    a.keep_proportions = !a.keep_proportions;
  }
  const bool sized_h = geometry_field(row, inches, "H", ht);
  // The move goes first because resize_selection reads the box again and scales about its corner,
  // which is then the new one.
  if (moved_x || moved_y) move_selection_to(a, x, y);
  if (sized_w || sized_h) resize_selection(a, sized_w ? wd : w0, sized_h ? ht : h0);

  bar_vsep(row);
  value_field(row, "Rotate by", "Rotate by", a.rotate_step, 0.1, 180, "\u00b0", 0.5, 1,
              "How far the rotate buttons turn the selection. Its stitches turn with it.");
  // The four turn and mirror buttons, and the six aligns, each stay on one line.
  row.keep(4 * BAR_ICON + 3 * BAR_GAP);
  if (icon_button(row, ui::icons::glyph(TURN_LEFT), "Rotate anticlockwise by this much", false).clicked) {
    rotate_selection(a, false);
  }
  if (icon_button(row, ui::icons::glyph(TURN_RIGHT), "Rotate clockwise by this much", false).clicked) {
    rotate_selection(a, true);
  }
  if (icon_button(row, ui::icons::glyph(MIRROR), "Mirror left to right", false).clicked) a.transform_selected(-1, 0, 0, 1);
  if (icon_button(row, ui::icons::glyph(FLIP), "Flip top to bottom", false).clicked) a.transform_selected(1, 0, 0, -1);

  bar_vsep(row);
  // Six icons have five gaps between them, so one gap is taken off again.
  row.keep(static_cast<float>(ALIGNS.size()) * (BAR_ICON + BAR_GAP) - BAR_GAP);
  for (std::size_t mode = 0; mode < ALIGNS.size(); ++mode) {
    if (icon_button(row, ui::icons::glyph(ALIGNS[mode].glyph), align_tip(mode, a.selection.size()), false).clicked) {
      // The loop index is cast straight to the align mode, so the order of ALIGNS must follow the
      // values of ops::AlignMode.
      ops::align(a.design, a.selection, static_cast<ops::AlignMode>(mode));
      a.prune_selection();
      a.mark_edited();
    }
  }
  bar_vsep(row);
  summary(a, row);
}

void direction_fields(App& a, BarRow& row) {
  const DirectionState s = direction_state(a);
  if (s.targets.empty()) {
    bar_text(row,
             a.selection.empty() ? "Drag a line across a fill, or select fills first."
                                 : "The selection has no stitch direction: satins follow their column, contours "
                                   "their outline.",
             palette().faint_text);
    return;
  }
  w::Param p;
  p.label = "Stitch direction";
  p.hard = p.typical = {-180, 180};
  p.step = 1;
  p.unit = w::Unit::Angle;
  static double edited;  // the field's identity follows its address
  // Refilled on every call, so the field follows the selection and not the angle typed last.
  edited = s.angle;
  row.keep(w::text_size(Family::Proportional, 12, "Direction").x + BAR_GAP + BAR_FIELD_W);
  bar_label(row, "Direction");
  row.place(ImVec2(BAR_FIELD_W, ImGui::GetFrameHeight()));
  // A change is written to every target, which ends a mixed state.
  if (w::param_field(edited, p, false, s.mixed, BAR_FIELD_W).changed) set_direction(a, edited);
  row.finish_item();

  std::vector<double> presets(std::begin(w::PRESET_ANGLES), std::end(w::PRESET_ANGLES));
  const std::vector<std::string> captions = w::angle_captions(presets);
  std::vector<std::string> names;
  for (const std::string& c : captions) names.push_back("Stitch direction " + c);
  const float track = w::track_width(captions, w::SEGMENT_PAD_COMPACT);
  row.place(ImVec2(track, ImGui::GetFrameHeight()));
  const w::TrackResult t = w::segment_track("Stitch direction", captions, names, {}, w::preset_index(s.angle, s.mixed));
  row.finish_item();
  // The clicked index counts segments, and these were built from PRESET_ANGLES in its own order,
  // so it can index that array directly.
  if (t.clicked) set_direction(a, w::PRESET_ANGLES[*t.clicked]);

  bar_vsep(row);
  const std::size_t n = s.targets.size();
  bar_text(row, std::to_string(n) + (n == 1 ? " object" : " objects") + " with a direction", palette().faint_text);
}

void measure_fields(App& a, BarRow& row, bool inches) {
  if (!a.measurement) {
    bar_text(row, "Drag between two points on the fabric.", palette().faint_text);
    return;
  }
  const MeasureText m = measure_text(a.measurement->first, a.measurement->second, inches);
  readout(row, "Length", m.length);
  readout(row, "Angle", m.angle);
  readout(row, "Across", m.across);
  readout(row, "Down", m.down);
  // Cleared after the read-outs are drawn; the hint takes their place from the next call.
  if (text_button(row, "Clear", {})) a.measurement.reset();
}

}  // namespace app::panels
