// The options bar of the Points and Stitches tools: the chosen node or letter
// of the first selected object, its chosen needle points, and the commands on
// them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/canvas/tools.hpp"
#include "app/panels/options.hpp"
#include "app/panels/options_row.hpp"
#include "ops/convert.hpp"
#include "stitch/convert/convert.hpp"
#include "text/utf8.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace app::panels {
namespace {

namespace w = ui::widgets;
using design::ManualCmd;
using design::geometry::NodeKind;
using ui::theme::palette;

// Letter adjustments this close to the identity are none.
constexpr double IDENTITY_EPS = 1e-9;
// Bounds for a letter's own shift, the same along and across the baseline, and the speed handed to
// both fields.
constexpr double LETTER_SHIFT = 100, LETTER_SPEED = 0.05;
// The size field works in percent while the stored scale is a factor, so 20 to 400 percent stands
// for a scale of 0.2 to 4.
constexpr double SIZE_MIN_PCT = 20, SIZE_MAX_PCT = 400, PERCENT = 100;
// Shared by the X and Y fields of shape nodes and of needle points, so both accept coordinates
// from -1000 to 1000.
constexpr double POINT_LIMIT = 1000, POINT_SPEED = 0.05;
// Caption lengths when the object is missing, and the least tiny-stitch length.
constexpr double SPLIT_FALLBACK = 7.0, REMOVE_FLOOR = 0.3;
constexpr char32_t DELETE_GLYPH = 0xE4A6;

// Node, letter and stitch indexes held by the app are applied to this object, so edits must find
// it the same way. The result is null for an empty selection and must be checked after each call.
design::EmbObject* first_selected(App& a) {
  return a.selection.empty() ? nullptr : a.design.find(a.selection.front());
}
const design::EmbObject* first_selected(const App& a) {
  return a.selection.empty() ? nullptr : a.design.find(a.selection.front());
}

// Scale is measured against 1 and the other values against 0. The index plays no part, so the
// answer depends on the adjustment alone.
bool is_identity(const design::GlyphAdjust& g) {
  return std::abs(g.dx) < IDENTITY_EPS && std::abs(g.dy) < IDENTITY_EPS && std::abs(g.scale - 1) < IDENTITY_EPS &&
         std::abs(g.rotate) < IDENTITY_EPS;
}

// Only exactly one takes the singular, so zero reads "0 long stitches".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Rounds to one decimal for display only; the commands use the full value. A length of 7 gives
// "Split over 7.0 mm".
std::string caption_mm(std::string_view words, double mm) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f mm", mm);
  return std::string(words) + " " + buf;
}

// Finds the stored adjustment of the chosen letter, lets the fields edit a copy, and hands a
// changed copy to `set_letter`, which looks the object up again and writes it.
void letter_fields(App& a, BarRow& row, const design::Text& t, bool inches) {
  if (!a.selected_letter) {
    bar_text(row, "Click a letter to move, scale or turn it on its own.", palette().faint_text);
    return;
  }
  const std::size_t i = *a.selected_letter;
  // The letter index counts decoded characters, not bytes, so an accented letter before the chosen
  // one still counts as one. An index past the end shows a space in the label instead of reading
  // outside the text.
  const std::u32string chars = text::utf8::decode(t.lettering.text);
  std::string c;
  text::utf8::append(c, i < chars.size() ? chars[i] : U' ');
  // A letter without an entry of its own starts from the default adjustment, with only its index
  // filled in.
  design::GlyphAdjust adj{.index = i};
  for (const design::GlyphAdjust& g : t.lettering.glyphs) {
    if (g.index == i) adj = g;
  }
  bar_label(row, "Letter \u201c" + c + "\u201d");
  // Copies with places that last: the fields' identities follow their addresses.
  static design::GlyphAdjust edited;
  static double size_pct;
  // Both copies are refilled from the stored text on every call, so a change made elsewhere, or
  // another letter being chosen, shows up at once. A scale of 1.25 is shown as 125.
  edited = adj;
  size_pct = adj.scale * PERCENT;
  bool changed = false;
  // `|=` evaluates its right side even when `changed` is already true, so every field is still
  // drawn. A short-circuiting `||` would make later fields vanish during an edit.
  changed |= length_field(row, "Along", "Along", edited.dx, -LETTER_SHIFT, LETTER_SHIFT, LETTER_SPEED, inches,
                          "Shift along the baseline");
  changed |= length_field(row, "Up/down", "Up/down", edited.dy, -LETTER_SHIFT, LETTER_SHIFT, LETTER_SPEED, inches,
                          "Positive moves the letter down from the baseline");
  // The scale is recomputed only when this field changes, so editing the shift or turn keeps the
  // stored factor without a trip through percent.
  if (value_field(row, "Size", "Letter size", size_pct, SIZE_MIN_PCT, SIZE_MAX_PCT, "%", 1, 0)) {
    edited.scale = size_pct / PERCENT;
    changed = true;
  }
  changed |= value_field(row, "Turn", "Letter turn", edited.rotate, -180, 180, "\u00b0", 0.5, 1);
  if (changed) set_letter(a, i, edited);
  // Comes after the field edit, so if both happen in one pass the reset is what remains.
  if (text_button(row, "Reset letter", {})) set_letter(a, i, {.index = i});
}

// Draws the position, kind and commands of the chosen node. Values shown come from a copy of the
// nodes taken at the start, so `node` stays readable after a move has changed the shape.
void node_fields(App& a, BarRow& row, design::EmbObject& o, bool inches) {
  const design::geometry::Nodes nodes = o.shape.nodes();
  // The chosen index can outlast the node it was made for, for example when the shape has fewer
  // nodes now, so it is checked against the current count before use.
  if (!a.selected_node || *a.selected_node >= nodes.size()) {
    bar_text(row, "Click a point to select it. Arrows nudge it 0.1 mm, Esc returns to Select.", palette().faint_text);
    return;
  }
  const std::size_t i = *a.selected_node;
  const design::geometry::Node& node = nodes[i];
  bar_label(row, "Point " + std::to_string(i + 1) + " of " + std::to_string(nodes.size()));
  static geom::Pt edited;  // the fields' identities follow its address
  edited = node.p;
  // Each result is stored before the test below. Joining the two calls with `||` would skip
  // drawing Y whenever X changed.
  const bool moved_x = length_field(row, "X", "X", edited.x, -POINT_LIMIT, POINT_LIMIT, POINT_SPEED, inches);
  const bool moved_y = length_field(row, "Y", "Y", edited.y, -POINT_LIMIT, POINT_LIMIT, POINT_SPEED, inches);
  if (moved_x || moved_y) a.move_node(o.id, i, edited.x, edited.y);

  bar_vsep(row);
  const std::vector<w::Choice<std::size_t>> kinds{
      {0, "Corner", "A sharp point"},
      {1, "Smooth", "The curve flows through, shaped by its neighbours"},
      {2, "Handles", "B\u00e9zier handles you drag. " + std::string(MOD_ALT) + "-drag a handle to make a sharp corner."}};
  // Handles take precedence over the stored kind: a node with even one handle shows as choice 2,
  // whether it is marked as a corner or smooth. The numbers must match those `pick_node_kind`
  // expects.
  const std::size_t shown = node.h_in || node.h_out ? 2 : node.kind == NodeKind::Smooth ? 1 : 0;
  if (auto pick = bar_segmented<std::size_t>(row, "Point", shown, kinds)) pick_node_kind(a, *pick);

  bar_vsep(row);
  if (icon_button(row, ui::icons::glyph(DELETE_GLYPH), "Delete point  (Delete)", false).clicked) {
    a.delete_node();
    // Leaves at once because `i` was checked against the nodes before the deletion and may now
    // name another node or none.
    return;
  }
  if (o.shape.is<design::Path>() && text_button(row, "Split here", "Cut the line in two at this point")) {
    // The operation receives the design and finds the path by id, so it does not rely on the
    // reference `o` while the design is being changed.
    const std::uint64_t id = o.id;
    auto pieces = a.op("Split", [&](design::Design& d, const std::vector<std::uint64_t>&) {
      return ops::split_path(d, id, i);
    });
    // Without a result the old selection stays; otherwise the returned pieces replace it.
    if (pieces) a.selection = std::move(*pieces);
  }
}

// Shows the needle points read from the view and sends each edit to the functions below, which
// fetch the writable list themselves.
void stitch_rows(App& a, BarRow& row, const design::EmbObject& o, bool inches) {
  // Read in place: copying a list of 100,000 points every frame would cost more than the bar.
  const canvas::EditableList view = canvas::editable_list(o);
  const std::vector<design::ManualStitch>& shown = view.list();
  const std::size_t n = shown.size(), k = a.stitch_selection.size();
  // With 250 points, no choice reads "250 needle points", choosing index 4 reads "Point 5 of 250",
  // and choosing three reads "3 of 250 points".
  const std::string count = k == 0   ? std::to_string(n) + " needle points"
                            : k == 1 ? "Point " + std::to_string(a.stitch_selection.front() + 1) + " of " +
                                           std::to_string(n)
                                     : std::to_string(k) + " of " + std::to_string(n) + " points";
  bar_label(row, count, "Every needle position, plus the jumps, trims and stops between runs");
  // Position fields make sense for a single point only, and its index must still lie inside the
  // list.
  if (k == 1 && a.stitch_selection.front() < n) {
    const std::size_t i = a.stitch_selection.front();
    static geom::Pt edited;  // the fields' identities follow its address
    edited = shown[i].p;
    // Measured before the fields may move the point, as the frame shows it.
    const std::optional<double> from_last =
        i > 0 ? std::optional(shown[i - 1].p.dist(shown[i].p)) : std::nullopt;
    const bool moved_x = length_field(row, "X", "X", edited.x, -POINT_LIMIT, POINT_LIMIT, POINT_SPEED, inches);
    const bool moved_y = length_field(row, "Y", "Y", edited.y, -POINT_LIMIT, POINT_LIMIT, POINT_SPEED, inches);
    if (moved_x || moved_y) set_stitch_point(a, i, edited);
    if (from_last) {
      const std::string d = production::fmt(a.library.units, *from_last);
      bar_label(row, d + " from the last", "Length of the stitch ending here");
    }
  }
  // The remaining commands act on chosen points, and the `front()` call below needs at least one.
  if (k == 0) return;
  bar_vsep(row);
  const std::vector<w::Choice<ManualCmd>> cmds{{ManualCmd::Stitch, "Stitch", "Sew to this point"},
                                              {ManualCmd::Jump, "Jump", "Move here without sewing"},
                                              {ManualCmd::Trim, "Trim", "Cut the thread here"},
                                              {ManualCmd::Stop, "Stop", "Pause the machine here (and trim)"}};
  // The control shows the command of the first chosen point, even if the others differ, while a
  // pick is written to all of them. An index outside the list leaves no segment marked.
  const std::size_t first = a.stitch_selection.front();
  const std::optional<ManualCmd> current = first < n ? std::optional(shown[first].cmd) : std::nullopt;
  if (auto pick = bar_segmented<ManualCmd>(row, "Stitch", current, cmds)) set_stitch_command(a, *pick);
  if (text_button(row, "Add trim after", {})) add_trim_after(a);
  if (icon_button(row, ui::icons::glyph(DELETE_GLYPH), "Delete stitches  (Delete)", false).clicked) {
    a.delete_stitches();
  }
}

}  // namespace

// Keeps the list sparse: an entry is added when a letter first gets an adjustment and removed once
// it is back at the identity. Does nothing if the first selected object is not a text.
void set_letter(App& a, std::size_t index, const design::GlyphAdjust& adjust) {
  design::EmbObject* o = first_selected(a);
  auto* t = o ? o->shape.get_if<design::Text>() : nullptr;
  if (t == nullptr) return;
  std::vector<design::GlyphAdjust>& glyphs = t->lettering.glyphs;
  auto at = std::ranges::find_if(glyphs, [&](const design::GlyphAdjust& g) { return g.index == index; });
  // `insert` returns the place of the new entry, so `at` is valid in both cases even if the vector
  // had to grow.
  if (at == glyphs.end()) at = glyphs.insert(glyphs.end(), design::GlyphAdjust{.index = index});
  // The values are copied one by one and the index is left alone, so `index` decides which letter
  // changes and `adjust.index` is not read.
  at->dx = adjust.dx;
  at->dy = adjust.dy;
  at->scale = adjust.scale;
  at->rotate = adjust.rotate;
  if (is_identity(*at)) glyphs.erase(at);
  o->invalidate();
  a.mark_edited();
}

// Takes 0 for corner, 1 for smooth and 2 for handles, as numbered in `node_fields`.
void pick_node_kind(App& a, std::size_t pick) {
  design::EmbObject* o = first_selected(a);
  if (o == nullptr || !a.selected_node) return;
  design::geometry::Node* node = o->shape.node_mut(*a.selected_node);
  if (node == nullptr) return;
  const bool handles = node->h_in || node->h_out;
  const bool plain_corner = node->kind == NodeKind::Corner && !handles;
  if (pick == 2) {
    // A node that already has a handle is left as it is, so picking the choice again does not
    // replace handles the user has shaped.
    if (!handles) a.add_handles(o->id, *a.selected_node);
    return;
  }
  // Picking the corner for a plain corner would change nothing, so the design is not marked as
  // edited. A corner with handles goes on, to lose them.
  if (pick == 0 && plain_corner) return;
  node->kind = pick == 0 ? NodeKind::Corner : NodeKind::Smooth;
  // Both handles have to go, since a single one left behind would make the bar show the node as
  // having handles again.
  node->h_in.reset();
  node->h_out.reset();
  o->invalidate();
  a.mark_edited();
}

// The index is checked against the writable list, the one about to be changed, and not against the
// list the bar displayed.
void set_stitch_point(App& a, std::size_t index, geom::Pt p) {
  design::EmbObject* o = first_selected(a);
  std::vector<design::ManualStitch>* list = o ? canvas::edited_list(*o) : nullptr;
  if (list == nullptr || index >= list->size()) return;
  (*list)[index].p = p;
  o->invalidate();
  a.mark_edited();
}

void set_stitch_command(App& a, ManualCmd cmd) {
  design::EmbObject* o = first_selected(a);
  std::vector<design::ManualStitch>* list = o ? canvas::edited_list(*o) : nullptr;
  if (list == nullptr) return;
  // Indexes beyond the list are skipped one by one, so the rest of the choice still gets the
  // command.
  for (std::size_t i : a.stitch_selection) {
    if (i < list->size()) (*list)[i].cmd = cmd;
  }
  o->invalidate();
  a.mark_edited();
}

// Adds one trim behind the highest chosen point, however many are chosen. With points 2 and 5
// chosen, the trim becomes index 6 and the old point 6 moves to 7; the chosen indexes stay valid
// because none lies behind the insertion.
void add_trim_after(App& a) {
  // Must come before `std::ranges::max`, which may not be called on an empty range.
  if (a.stitch_selection.empty()) return;
  design::EmbObject* o = first_selected(a);
  std::vector<design::ManualStitch>* list = o ? canvas::edited_list(*o) : nullptr;
  const std::size_t p = std::ranges::max(a.stitch_selection);
  if (list == nullptr || p >= list->size()) return;
  // Copying the point keeps its position, so the cut happens where the needle already is.
  design::ManualStitch trim = (*list)[p];
  trim.cmd = ManualCmd::Trim;
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(p + 1), trim);
  // The needle must not sew from the cut to the next point.
  if (p + 2 < list->size() && (*list)[p + 2].cmd == ManualCmd::Stitch) (*list)[p + 2].cmd = ManualCmd::Jump;
  o->invalidate();
  a.mark_edited();
}

// Used by both the button caption and `split_long`, so the length the user reads is the one
// applied.
double split_length(const App& a) {
  const design::EmbObject* o = first_selected(a);
  return o ? o->params.max_len : SPLIT_FALLBACK;
}

// Settings can raise the limit but not take it below the floor: a minimum of 0.1 gives 0.3, while
// 0.5 stays 0.5.
double remove_length(const App& a) {
  const design::EmbObject* o = first_selected(a);
  return std::max(o ? o->params.min_len : REMOVE_FLOOR, REMOVE_FLOOR);
}

// Splits across the whole list, regardless of which points are chosen. The toast appears even when
// nothing was split or no list was available, and then reports zero.
void split_long(App& a) {
  const double max = split_length(a);
  design::EmbObject* o = first_selected(a);
  std::vector<design::ManualStitch>* list = o ? canvas::edited_list(*o) : nullptr;
  std::size_t n = 0;
  if (list != nullptr) {
    n = stitch::split_long_stitches(*list, max);
    o->invalidate();
    a.mark_edited();
  }
  a.toast("Split " + plural(n, "long stitch", "long stitches"));
}

// Works on the whole list like `split_long`, with the floor from `remove_length` applied before
// any stitch is dropped.
void remove_short(App& a) {
  const double min = remove_length(a);
  design::EmbObject* o = first_selected(a);
  std::vector<design::ManualStitch>* list = o ? canvas::edited_list(*o) : nullptr;
  std::size_t n = 0;
  if (list != nullptr) {
    n = stitch::remove_short_stitches(*list, min);
    o->invalidate();
    a.mark_edited();
  }
  a.toast("Removed " + plural(n, "tiny stitch", "tiny stitches"));
}

// Chooses the fields by the kind of the first selected object: a hint for plain stitches, letter
// fields for a text, node fields for the rest.
void point_fields(App& a, BarRow& row, bool inches) {
  if (a.selection.empty()) {
    bar_text(row, "Click a shape to edit its points.", palette().faint_text);
    return;
  }
  design::EmbObject* o = first_selected(a);
  if (o == nullptr) return;
  if (o->shape.is<design::Stitches>()) {
    bar_text(row, "Plain stitches have no points; use the stitch tool (E) to move single stitches.",
             palette().faint_text);
  } else if (const auto* t = o->shape.get_if<design::Text>()) {
    letter_fields(a, row, *t, inches);
  } else {
    node_fields(a, row, *o, inches);
  }
}

void stitch_fields(App& a, BarRow& row, bool inches) {
  if (a.selection.empty()) {
    bar_text(row, "Click an object to edit its stitches.", palette().faint_text);
    return;
  }
  if (const design::EmbObject* o = first_selected(a)) stitch_rows(a, row, *o, inches);
  bar_vsep(row);
  if (text_button(row, caption_mm("Split over", split_length(a)), "Break long stitches into even pieces")) {
    split_long(a);
  }
  if (text_button(row, caption_mm("Remove under", remove_length(a)), "Drop tiny stitches that wear the thread")) {
    remove_short(a);
  }
  // Looked up afresh because the buttons above may have changed the design since the first lookup.
  const design::EmbObject* o = first_selected(a);
  // The tests run left to right, so the button is drawn only for an object that holds hand edits.
  if (o != nullptr && o->manual && text_button(row, "Discard hand edits", "Go back to the stitches its settings make")) {
    a.discard_hand_edits(o->id);
  }
}

}  // namespace app::panels
