#pragma once
// The left panel's sewing sequence: the rows of the objects in sewing order,
// grouped into colour blocks, with the reordering, filtering and toggling the
// list offers. The pure parts are here beside the drawing so they can be
// tested without a window.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "stitch/diagnostics.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace app {
class App;
}

namespace app::sequence {

// ---- Rows ----

// What a row asks the list to do.
enum class Action : std::uint8_t { None = 0, Select = 1, Rename = 2, ToggleVisible = 3, ToggleLocked = 4 };

// The pointer's part in a row's action this frame.
struct RowInput {
  bool clicked = false;       // a primary click or a keyboard activation
  bool double_click = false;  // this frame's release completes a double-click
  bool eye_hot = false, lock_hot = false;
};
Action row_action(const RowInput& in);

// The kind word of an object's shape ("line", "outline", "shape", ...), capitalised.
std::string_view kind_word(const design::EmbObject& object);
// The row's hover text: name, stitch type and kind, then each flag that applies.
std::string row_tip(const design::EmbObject& object);

// The one status badge of a row, by priority.
enum class Badge : std::uint8_t { None, Stop, HandEdits, Group, Branch };
Badge badge_of(const design::EmbObject& object);
std::string_view badge_glyph(Badge b);
// Whether the badge fits after a name of that width in a line of width `room`.
bool badge_fits(bool name_cut, float name_width, float room);

// The stitches of the object's generated blocks; 0 before any are generated.
std::uint64_t stitch_count(const design::EmbObject& object);

// The thumbnail's colour from the thread colour: dark threads lightened in the
// dark theme; pale threads in the light theme flagged for an outline.
struct ThumbColour {
  ui::theme::Rgba colour;
  bool pale = false;
};
ThumbColour thumb_colour(design::Rgb thread, bool dark);

// Luminance of a colour from its channels (0..255).
double luminance(design::Rgb c);

// The even-odd fill of closed polylines by horizontal scanlines: the spans
// (y, x0, x1) to paint, rows `step` apart starting half a step below the top.
struct Span {
  float y = 0, x0 = 0, x1 = 0;
};
std::vector<Span> scan_fill(const std::vector<std::vector<ImVec2>>& rings, float step);
// The thumbnail keeps every k-th of n points, and of n polylines: k = max(n / 64, 1).
std::size_t thin_step(std::size_t n);
// Every k-th point from the first.
std::vector<ImVec2> thin(const std::vector<ImVec2>& points);

// Paints the object's thumbnail in the square; `text` is the name's colour,
// used for the kind pictogram of an object without outline.
void paint_thumb(ImDrawList* painter, ImVec2 min, ImVec2 max, const design::EmbObject& object, design::Rgb thread,
                 ui::theme::Rgba text);

// One row of the list, 28 points high; paints nothing when clipped.
struct RowResult {
  ui::widgets::Response response;
  Action action = Action::None;
};
RowResult object_row(const design::EmbObject& object, std::size_t number, design::Rgb colour, bool selected,
                     bool hovered_on_canvas);

// ---- The list ----

// A half-open range of object indices sewn in one thread.
struct ColourBlock {
  std::size_t start = 0, end = 0;
  std::size_t color = 0;  // palette index
};
std::vector<ColourBlock> colour_blocks(const design::Design& design);

// The filter as typed, trimmed and in lower case.
std::string filter_key(std::string_view typed);
// Whether the object matches a filter key (everything matches an empty one).
bool matches(const design::EmbObject& object, std::string_view key);

// "{} object{}, {} colour block{}{}" with the stops part.
std::string summary(std::size_t objects, std::size_t blocks, std::size_t stops);

// The tab row's pill: the count and its hover text, errors before warnings.
struct Pill {
  std::string count, text;
  bool error = false;
};
std::optional<Pill> checks_pill(const std::vector<stitch::diagnostics::Warning>& warnings);

// Whether a colour bar needs a border to stand out from the panel.
bool bar_bordered(design::Rgb colour, bool dark);

// Moves the dragged object before the target index; false when nothing moved.
bool drop(design::Design& design, std::uint64_t dragged, std::size_t target);
// Swaps block k with the next (later) or previous block; false when no such pair.
bool move_block(design::Design& design, std::size_t k, bool later);

// Design thread to needle, from a needle plan's (thread, needle) steps; empty
// for a single-needle machine.
std::map<std::size_t, std::uint8_t> needle_map(const App& app);

// Puts the keyboard focus into the selected object's name field.
void focus_object_name(App& app);

// What the list's clicks asked for in one frame; the last writer wins.
struct Requests {
  std::optional<std::uint64_t> hovered;
  std::optional<std::pair<std::uint64_t, bool>> select;  // id, toggle
  std::optional<std::uint64_t> rename, toggle_visible, toggle_locked;
  std::optional<std::pair<std::uint64_t, std::size_t>> drop;  // dragged id, target index
  std::optional<std::pair<std::size_t, bool>> block_move;     // block, later
};
// Applies the requests in order: hover, select, rename, visibility, lock,
// drop, block move.
void apply(App& app, const Requests& r);

// The left panel's body: the tab row and the active tab.
void left_panel(App& app);
// The sequence tab.
void sequence_tab(App& app);

}  // namespace app::sequence
