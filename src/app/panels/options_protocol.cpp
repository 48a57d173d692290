// The options bar's edit protocol: its targets, the snapshot of the
// new-object settings, and the change carried from the snapshots to every
// target.
#include <algorithm>
#include <array>
#include <string>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/panels/options.hpp"

namespace app::panels {
namespace {

using design::params::Params;
using design::params::Style;

// Kind labels of the parametric shapes, by `shapes::ShapeKind`.
constexpr std::array<std::string_view, 4> SHAPE_LABELS{"Rectangle", "Ellipse", "Polygon", "Star"};

// Decides whether the bar of this tool may change the object. Run and Satin also look at the
// style, so a path sewn in satin belongs to Satin and not to Run, while Fill accepts an area in
// whatever style it has. Tools not listed have no targets.
bool is_target(Tool tool, const design::EmbObject& o) {
  const auto* path = o.shape.get_if<design::Path>();
  switch (tool) {
    case Tool::Run: return path && (o.style == Style::Run || o.style == Style::Bean || o.style == Style::Zigzag);
    case Tool::Satin: return (path || o.shape.is<design::Column>()) && o.style == Style::Satin;
    case Tool::Fill: return o.shape.is<design::Area>();
    case Tool::Shape: return (path && path->closed) || o.shape.is<design::Area>();
    case Tool::Text: return o.shape.is<design::Text>();
    default: return false;
  }
}

// Copies the fields of `to` that differ from `from` into `into`; the row
// shift is never among them.
void merge_params(Params& into, const Params& from, const Params& to) {
  // Compares the two snapshots, not the object. If the bar moves the stitch length from 2.5 to 3,
  // the object gets 3 but keeps its own width, even where that differs from the bar's. A setting
  // without a line below is not carried to the targets.
  auto take = [](auto& dst, const auto& was, const auto& now) {
    if (!(was == now)) dst = now;
  };
  take(into.stitch_len, from.stitch_len, to.stitch_len);
  take(into.repeats, from.repeats, to.repeats);
  take(into.bean, from.bean, to.bean);
  take(into.width, from.width, to.width);
  take(into.width_end, from.width_end, to.width_end);
  take(into.spacing, from.spacing, to.spacing);
  take(into.pull_comp, from.pull_comp, to.pull_comp);
  take(into.pull_pct, from.pull_pct, to.pull_pct);
  take(into.max_len, from.max_len, to.max_len);
  take(into.min_len, from.min_len, to.min_len);
  take(into.short_stitch, from.short_stitch, to.short_stitch);
  take(into.corner, from.corner, to.corner);
  take(into.angle, from.angle, to.angle);
  take(into.overlap, from.overlap, to.overlap);
  take(into.gradient, from.gradient, to.gradient);
  take(into.blend, from.blend, to.blend);
  take(into.share, from.share, to.share);
  take(into.motif, from.motif, to.motif);
  take(into.motif_scale, from.motif_scale, to.motif_scale);
  take(into.seed, from.seed, to.seed);
  take(into.foam, from.foam, to.foam);
  take(into.applique, from.applique, to.applique);
  take(into.underlay, from.underlay, to.underlay);
}

// Turns a closed path into a one-ring fill or a one-ring fill into a closed
// path; anything else keeps its geometry. Then settles the style.
void switch_fill_outline(design::EmbObject& o, const BarState& after) {
  // An open path has no inside to fill, so it keeps its geometry. The nodes are moved into the new
  // area before the assignment replaces the shape, after which `path` must not be used.
  if (auto* path = o.shape.get_if<design::Path>(); path && !after.outline && path->closed) {
    o.shape = design::Area{{std::move(path->nodes)}};
  } else if (auto* area = o.shape.get_if<design::Area>(); area && after.outline && area->rings.size() == 1) {
    o.shape = design::Path{std::move(area->rings.front()), true};
  }
  // Read after the conversion, because the allowed styles depend on the new kind.
  const design::ShapeKind kind = o.shape.kind();
  if (design::style_allowed(kind, o.style)) return;
  const auto allowed = design::allowed_styles(kind);
  // `front()` below needs at least one entry.
  if (allowed.empty()) return;
  // The bar's style wins if the new kind can take it; otherwise the first allowed style is used.
  // The parameters are then set for that style, before `apply_bar_change` merges the bar's own
  // changes over them.
  o.style = design::style_allowed(kind, after.style) ? after.style : allowed.front();
  o.params.apply_style_defaults(o.style);
}

// Values are compared exactly, without a tolerance, so the smallest change between the two
// snapshots counts.
bool shape_differs(const shapes::ShapeSpec& a, const shapes::ShapeSpec& b) {
  return a.sides != b.sides || a.points != b.points || a.inner != b.inner || a.curved != b.curved ||
         a.kind != b.kind;
}

// Redraws a pristine parametric shape inside its own box, renaming a name the
// program gave it.
void reshape(design::EmbObject& o, const shapes::ShapeSpec& spec) {
  // Built from the current points, so the new outline fills the place and size the object has now,
  // not those it was first drawn with.
  geom::BBox box;
  for (const geom::Pt& p : o.shape.points()) box.extend(p);
  design::geometry::Nodes nodes = shapes::outline(spec, {box.min_x, box.min_y}, {box.max_x, box.max_y});
  if (auto* path = o.shape.get_if<design::Path>()) {
    path->nodes = std::move(nodes);
  } else if (auto* area = o.shape.get_if<design::Area>()) {
    area->rings = {std::move(nodes)};
  }
  const std::string id = std::to_string(o.id);
  // Only a name equal to the old label plus the id is replaced: object 12 goes from "Rectangle 12"
  // to "Star 12", while "Roof" stays. The test needs the old kind, so it runs before the spec is
  // overwritten.
  if (o.name == std::string(shape_label(o.spec->kind)) + " " + id) {
    o.name = std::string(shape_label(spec.kind)) + " " + id;
  }
  // Stored together with the new outline, so a later `is_pristine` compares the nodes with the
  // spec they were drawn from.
  o.spec = spec;
}

}  // namespace

std::string_view shape_label(shapes::ShapeKind kind) {
  // The enum value is the index, so the table must follow the enum's order. `at` throws for a kind
  // beyond the table instead of reading past it.
  return SHAPE_LABELS.at(static_cast<std::size_t>(kind));
}

Style tool_style(const App& a) {
  switch (a.tool) {
    case Tool::Run: return a.line_style;
    case Tool::Satin: return Style::Satin;
    case Tool::Fill: return a.fill_style;
    // The shape tool has no style of its own: it borrows the line style for outlines and the fill
    // style for areas.
    case Tool::Shape: return a.shape_outline ? a.line_style : a.fill_style;
    case Tool::Text: return Style::SatinFill;
    default: return Style::Run;
  }
}

// Returns the selected objects this tool may edit, in the order of the design and not of the
// selection. While a guide is the target, the list is empty and the bar changes no object.
std::vector<std::uint64_t> bar_targets(const App& a) {
  std::vector<std::uint64_t> out;
  if (a.guide_target || a.selection.empty()) return out;
  // Sorted, so thousands of selected objects are looked up quickly.
  std::vector<std::uint64_t> chosen = a.selection;
  // Sorts a copy, because the order of the selection itself matters: other code takes its front as
  // the first selected object.
  std::ranges::sort(chosen);
  for (const design::EmbObject& o : a.design.objects) {
    if (std::ranges::binary_search(chosen, o.id) && is_target(a.tool, o)) out.push_back(o.id);
  }
  return out;
}

BarState bar_state(const App& a) {
  // Filled by position, so this order has to match the members of `BarState`.
  return {a.new_params, a.shape_spec, a.current_thread, a.shape_outline, tool_style(a)};
}

bool bar_differs(const BarState& before, const BarState& after) {
  return before.outline != after.outline || !(before.params == after.params) || before.style != after.style ||
         before.thread != after.thread || shape_differs(before.shape, after.shape);
}

// True only while the nodes still match the spec, so a shape edited by hand is not redrawn over by
// `reshape`.
bool is_pristine(const design::EmbObject& o) { return o.spec && shapes::is_pristine(*o.spec, o.shape.nodes()); }

// Takes the object's colour, style and parameters into the app's settings, so the bar shows the
// object and the next new one starts from the same values.
void follow_target(App& a, const design::EmbObject& first) {
  a.current_thread = first.color;
  const bool area = first.shape.is<design::Area>();
  switch (a.tool) {
    case Tool::Run: a.line_style = first.style; break;
    case Tool::Fill: a.fill_style = first.style; break;
    case Tool::Shape:
      a.shape_outline = !area;
      (area ? a.fill_style : a.line_style) = first.style;
      // The spec of a shape since altered no longer describes it, so the tool then keeps the one
      // it had.
      if (is_pristine(first)) a.shape_spec = *first.spec;
      break;
    default: break;
  }
  a.sync_new_params();
  // Assigned last, so the object's own parameters are what remains, whatever the sync has put
  // there.
  a.new_params = first.params;
}

// Carries to one object only what differs between the two snapshots, so targets with different
// settings keep the rest of theirs.
void apply_bar_change(design::EmbObject& object, const BarState& before, const BarState& after) {
  if (after.outline != before.outline) {
    // Settles the style as well, which is why a style change is handled separately only when the
    // outline setting stayed the same.
    switch_fill_outline(object, after);
  } else if (after.style != before.style) {
    object.set_style(after.style);
  }
  // Merged after the style step, since that may reset parameters and would otherwise wipe out the
  // values just set in the bar.
  merge_params(object.params, before.params, after.params);
  if (after.thread != before.thread) object.color = after.thread;
  // Tested on the shape as it is after a possible switch between fill and outline, so a still
  // pristine shape is redrawn in its new form.
  if (shape_differs(before.shape, after.shape) && is_pristine(object)) reshape(object, after.shape);
  object.invalidate();
}

std::string_view bar_title(const App& a) {
  if (a.guide_target) return "Fill guide";
  return canvas::tool_info(a.tool).title;
}

// One target gives its name and several give a count such as "3 shapes". No target, or an id the
// design cannot find, gives no label.
std::optional<std::string> editing_label(const App& a, const std::vector<std::uint64_t>& targets) {
  if (targets.empty()) return std::nullopt;
  if (targets.size() > 1) return std::to_string(targets.size()) + " shapes";
  const design::EmbObject* o = a.design.find(targets.front());
  if (o == nullptr) return std::nullopt;
  return o->name;
}

}  // namespace app::panels
