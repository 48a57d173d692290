// New objects from the drawing tools, and the parameters new objects get,
// kept per style so each tool finds its own tuned values again.
#include <array>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/panels/options.hpp"
#include "shapes/shapes.hpp"

namespace app {
namespace {

using design::params::Style;

// New lettering: the text, its height in mm, letter and line spacing.
constexpr const char* NEW_TEXT = "Your text";
constexpr double TEXT_HEIGHT = 12.0, TEXT_LETTER_SPACING = 0.6, TEXT_LINE_SPACING = 1.5;
// Lettering sews cleaner than a plain satin fill: closer rows, less pull, level rows.
constexpr double TEXT_SPACING = 0.38, TEXT_PULL = 0.15, TEXT_ANGLE = 0.0;
// Fewest points of each drawn kind.
constexpr std::size_t MIN_FILL_POINTS = 3, MIN_LINE_POINTS = 2, MIN_CLOSED_POINTS = 3, MIN_GUIDE_POINTS = 2;

// The stitch type of the drawing tool's new objects; none for other tools.
std::optional<Style> style_for_tool(const App& a) {
  // Without a drawing tool there is no style to switch to, and sync_new_params then leaves the
  // current parameters alone.
  if (!canvas::is_drawing_tool(a.tool)) return std::nullopt;
  return panels::tool_style(a);
}

}  // namespace

// Swaps the parameters when the drawing tool's style changes. If fill rows are tuned to 0.5 and
// the tool moves to a run, the 0.5 is stored under the fill style and comes back when that style
// does. A style without stored values starts from its defaults.
void App::sync_new_params() {
  const auto wanted = style_for_tool(*this);
  if (!wanted || *wanted == new_params_style) return;
  // The outgoing values must be stored before new_params is overwritten below, or the tuning would
  // be lost.
  style_defaults[new_params_style] = new_params;
  const auto kept = style_defaults.find(*wanted);
  new_params = kept != style_defaults.end() ? kept->second : design::params::Params::for_style(*wanted);
  new_params_style = *wanted;
}

void App::add_shape(double min_x, double min_y, double max_x, double max_y) {
  design::geometry::Nodes nodes = shapes::outline(shape_spec, {min_x, min_y}, {max_x, max_y});
  // Has to come before add_with, which takes new_params as the object's parameters.
  sync_new_params();
  const bool outline = shape_outline;
  // An outline becomes a closed path in the line style, anything else an area in the fill style.
  // Only one branch runs, so the nodes are moved once.
  design::Shape shape = outline ? design::Shape{design::Path{std::move(nodes), true}}
                                : design::Shape{design::Area{{std::move(nodes)}}};
  const std::uint64_t id = design.add_with(std::move(shape), outline ? line_style : fill_style, new_params,
                                           current_thread);
  design::EmbObject& o = *design.find(id);
  // The name contains the id, so it can only be set once add_with has handed one out.
  o.name = std::string(panels::shape_label(shape_spec.kind)) + " " + std::to_string(id);
  o.spec = shape_spec;
  selection = {id};
  mark_edited();
}

void App::add_text(double x, double y) {
  sync_new_params();
  // A copy, so the lettering values below do not leak into the parameters of the next drawn
  // object.
  design::params::Params p = new_params;
  // Tuned satin fill values can sit in the stored styles or still be in new_params, so both are
  // checked. The lettering values are used only when neither holds any change from the defaults.
  if (!style_defaults.contains(Style::SatinFill) && p == design::params::Params::for_style(Style::SatinFill)) {
    p.spacing = TEXT_SPACING;
    p.pull_comp = TEXT_PULL;
    p.angle = TEXT_ANGLE;
  }
  design::Lettering l;
  l.text = NEW_TEXT;
  l.origin = {x, y};
  l.height = TEXT_HEIGHT;
  l.letter_spacing = TEXT_LETTER_SPACING;
  l.line_spacing = TEXT_LINE_SPACING;
  const std::uint64_t id = design.add_with(design::Shape{design::Text{std::move(l)}}, Style::SatinFill, p, current_thread);
  selection = {id};
  tool = Tool::Select;
  mark_edited();
}

void App::finish_draft(bool closed) {
  // The exchanges empty the draft on every path, including the early returns, so a draft that is
  // too short is dropped and not continued.
  const design::geometry::Nodes nodes = canvas::draft_nodes(std::exchange(draft, {}), std::exchange(draft_corners, {}));
  // A pending guide takes precedence over the tool, and its target is cleared even when the draft
  // has too few points.
  if (const auto target = std::exchange(guide_target, std::nullopt)) {
    if (nodes.size() < MIN_GUIDE_POINTS) return;
    design::EmbObject* o = design.find(*target);
    // The target is held by id, so its object may be gone by now; nothing is changed then.
    if (o == nullptr) return;
    o->guide = nodes;
    o->invalidate();
    selection = {*target};
    tool = Tool::Select;
    mark_edited();
    toast("Guide set: the fill rows now follow it");
    return;
  }
  sync_new_params();
  if (nodes.empty()) return;
  std::optional<design::Shape> shape;
  Style style = Style::Run;
  // A draft below its tool's minimum leaves shape empty and adds nothing: two points make a run or
  // a satin, but no fill.
  if (tool == Tool::Fill && nodes.size() >= MIN_FILL_POINTS) {
    shape = design::Shape{design::Area{{nodes}}};
    style = fill_style;
  } else if (tool == Tool::Satin && nodes.size() >= MIN_LINE_POINTS) {
    shape = design::Shape{design::Path{nodes, false}};
    style = Style::Satin;
  } else if (tool == Tool::Run && nodes.size() >= MIN_LINE_POINTS) {
    // A closed run needs three points; with two it is kept as an open line even when closing was
    // asked for.
    shape = design::Shape{design::Path{nodes, closed && nodes.size() >= MIN_CLOSED_POINTS}};
    style = line_style;
  }
  if (!shape) return;
  selection = {design.add_with(std::move(*shape), style, new_params, current_thread)};
  mark_edited();
}

}  // namespace app
