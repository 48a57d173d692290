#pragma once
// The options bar under the title band: which selected objects it edits, the
// snapshot of the new-object settings taken before and after its fields are
// drawn, the change carried to every target, the wrapping row it lays its
// fields out in, and the commands its fields run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "design/params.hpp"
#include "shapes/shapes.hpp"

namespace app {
class App;
enum class Tool : std::uint8_t;
}  // namespace app

namespace app::panels {

// ---- The edit protocol ----

// The new-object settings the bar edits, compared before and after its fields.
struct BarState {
  design::params::Params params;
  shapes::ShapeSpec shape;
  std::size_t thread = 0;
  bool outline = false;
  design::params::Style style = design::params::Style::Run;
};

// The stitch type the tool's new objects get (Run for tools that draw nothing).
design::params::Style tool_style(const App& a);
// The selected objects the bar edits for the current tool, in sewing order;
// none while a fill guide is drawn.
std::vector<std::uint64_t> bar_targets(const App& a);
BarState bar_state(const App& a);
// Whether anything the bar edits differs between the snapshots.
bool bar_differs(const BarState& before, const BarState& after);
// Makes the new-object settings equal to the first target's.
void follow_target(App& a, const design::EmbObject& first);
// Applies to one object what differs between the snapshots.
void apply_bar_change(design::EmbObject& object, const BarState& before, const BarState& after);
// What the fields of one frame are drawn with: the targets, the "Editing"
// label, the display unit and whether the first target keeps its parametric
// outline.
struct BarInput {
  std::vector<std::uint64_t> targets;
  std::optional<std::string> editing;
  bool inches = false;
  bool pristine = false;
};
// One frame of the bar around its fields: follows the first target, takes
// the snapshot, draws the fields, and carries what they changed to every
// target with the edit marks.
void run_bar(App& a, const std::function<void(const BarInput&)>& fields);

// The bar's title for the tool, "Fill guide" while a guide is drawn.
std::string_view bar_title(const App& a);
// The "Editing" chip's label: the one target's name, or "{} shapes".
std::optional<std::string> editing_label(const App& a, const std::vector<std::uint64_t>& targets);
// Whether the object still has the outline of its parametric shape.
bool is_pristine(const design::EmbObject& o);
// The kind labels parametric shapes are named with ("Star 7").
std::string_view shape_label(shapes::ShapeKind kind);

// ---- The row ----

// Lays items out left to right and starts a new line where the next item
// (or group of items kept together) would run past the right edge.
struct Flow {
  float left = 0, right = 0;  // the usable span
  float gap = 0;              // between items
  float x = 0;                // where the next item starts
  std::size_t line = 0;       // the current line, from 0
  bool line_empty = true;
  // Breaks to the next line when `width` would not fit after the gap (never
  // on an empty line); returns where an item of that width starts.
  float keep(float width);
  // Moves past an item that ends at `end`.
  void finish(float end);
};

// ---- Field helpers ----

// Shortest decimal form of a step: "0.5", "1", "10".
std::string shortest_decimal(double v);
// "Snap {} mm" with the snap step at the zoom, or "Snap off".
std::string snap_caption(bool snap, float zoom);
// The smallest inner ratio of a star: 0.05, or with curved sides
// cos(pi / points) / 3 + 0.04.
double star_inner_min(std::uint8_t points, bool curved);
// The inner ratio after "Curved sides" was ticked or unticked.
double inner_after_curving(double inner, std::uint8_t points, bool curved);
// Whether a fill style's rows have a direction the bar edits.
bool has_direction(design::params::Style s);

// ---- Select, Angle and Measure ----

// Moves the selection so its box's top-left corner is at (x, y).
void move_selection_to(App& a, double x, double y);
// Scales the selection about its box's top-left corner to the typed size.
void resize_selection(App& a, double w, double h);
// Rotates the selection by the rotate step (clockwise when `clockwise`).
void rotate_selection(App& a, bool clockwise);
// "Align {} to {}" for an align mode with the selection's size.
std::string align_tip(std::size_t mode, std::size_t selected);
// Sets the stitch direction of every direction target, normalised into (-180, 180].
void set_direction(App& a, double degrees);
// The first direction target's angle and whether the targets differ.
struct DirectionState {
  std::vector<std::uint64_t> targets;
  double angle = 0;
  bool mixed = false;
};
DirectionState direction_state(const App& a);
// The four read-outs of a measurement: length, angle, across, down.
struct MeasureText {
  std::string length, angle, across, down;
};
MeasureText measure_text(geom::Pt start, geom::Pt end, bool inches);

// ---- Points and Stitches ----

// Sets letter `index`'s adjustment; an identity adjustment is removed.
void set_letter(App& a, std::size_t index, const design::GlyphAdjust& adjust);
// The node kind picked in the bar: 0 Corner, 1 Smooth, 2 Handles.
void pick_node_kind(App& a, std::size_t pick);
void set_stitch_command(App& a, design::ManualCmd cmd);
void set_stitch_point(App& a, std::size_t index, geom::Pt p);
void add_trim_after(App& a);
void split_long(App& a);
void remove_short(App& a);
// The captions of the split and remove buttons' lengths.
double split_length(const App& a);
double remove_length(const App& a);

}  // namespace app::panels
