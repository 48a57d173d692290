#pragma once
// The design canvas's rules, kept apart from the drawing so they can be
// checked without a display: the tool table, view fitting and wheel zoom, the
// stitch mesh, outline runs, labels, ruler and grid steps, the read-out and
// the geometry of the Select tool.
#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "design/design.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"
#include "ui/theme.hpp"

namespace app::canvas {

using ui::theme::Rgba;

// ---- Tools ----

struct ToolInfo {
  Tool tool;
  char key;  // the single-key shortcut
  std::string_view title;
};
inline constexpr std::array<ToolInfo, 11> TOOLS{{
    {Tool::Select, 'V', "Select"},
    {Tool::Points, 'A', "Edit points"},
    {Tool::Stitches, 'E', "Edit stitches"},
    {Tool::Run, 'R', "Run stitch"},
    {Tool::Satin, 'S', "Satin column"},
    {Tool::Fill, 'F', "Fill area"},
    {Tool::Shape, 'U', "Shapes"},
    {Tool::Text, 'T', "Lettering"},
    {Tool::Angle, 'D', "Stitch direction"},
    {Tool::Measure, 'M', "Measure"},
    {Tool::Pan, 'H', "Hand"},
}};
const ToolInfo& tool_info(Tool t);
bool is_drawing_tool(Tool t);

// ---- View ----

inline constexpr float ZOOM_MIN = 0.3f, ZOOM_MAX = 120.0f;
// Pick tolerance of the tool handlers, screen points.
inline constexpr float PICK_POINTS = 6.0f;
// Wheel zoom: factor exp(points * WHEEL_RATE). The window system reports the
// wheel in notches; a notch counts as this many points of scrolling.
inline constexpr float WHEEL_RATE = 0.0018f;
inline constexpr float POINTS_PER_NOTCH = 50.0f;
// Factors this close to 1 change nothing.
inline constexpr float ZOOM_DEADBAND = 0.0001f;

// The view after a zoom by `factor` about the pointer at q (relative to the
// canvas centre); none when the factor changes nothing.
struct ZoomPan {
  float zoom;
  std::pair<float, float> pan;
};
std::optional<ZoomPan> zoom_about(float zoom, std::pair<float, float> pan, ImVec2 q, float factor);
float wheel_factor(float notches, float pinch = 1.0f);

// ---- Painting helpers ----

// The thread width on the screen at a zoom.
float thread_width(float zoom);
// Premultiplied colour bytes as the painter's packed colour.
ImU32 packed(Rgba c);
// Black at an opacity: the painters' shadows and dark edges.
constexpr Rgba black(std::uint8_t a) { return {0, 0, 0, a}; }

// The stitch mesh: four vertices per quad, one colour per quad, drawn as the
// triangles QUAD_TRIANGLES.
inline constexpr std::array<int, 6> QUAD_TRIANGLES{0, 1, 2, 0, 2, 3};
struct Mesh {
  std::vector<ImVec2> pos;
  std::vector<ImU32> col;  // one per quad
  std::size_t quads() const { return col.size(); }
  void clear() {
    pos.clear();
    col.clear();
  }
};
// Appends a segment a-b of width w as a quad; skipped when shorter than the
// segment floor or wholly outside the clip rectangle.
void add_segment(Mesh& m, ImVec2 a, ImVec2 b, float w, ImU32 c, ImVec2 clip_min, ImVec2 clip_max);
// Appends an axis-aligned square of half size h.
void add_square(Mesh& m, ImVec2 centre, float h, ImU32 c);

// The whole screen pixels of a rectangle already marked this frame: equal
// marks on one pixel paint alike, so a dense list draws each pixel's once.
class ScreenPixels {
 public:
  // Forgets every mark and covers the rectangle min..max.
  void reset(ImVec2 min, ImVec2 max);
  // Marks the pixel holding p; true when it was not marked yet. Points
  // outside the rectangle are always new.
  bool first(ImVec2 p);

 private:
  std::vector<std::uint8_t> marked_;
  int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
};

struct StitchView {
  ImVec2 origin{0, 0};
  float zoom = 4;
  ImVec2 canvas_min{0, 0}, canvas_max{0, 0};
  std::size_t limit = SIZE_MAX;  // stitches at or past it are not yet sewn
  bool show_jumps = false, shading = true, stage_colours = false;
  // Stitches shorter than this many points join the next one: the pen stays
  // until a stitch reaches past it. Zero draws every stitch on its own.
  float merge_below = 0;
};
// The stitch plan as one mesh.
void stitch_mesh(const stitch::Pattern& p, const StitchView& v, Mesh& out);
// The needle points as one mesh (zoom at least NEEDLE_ZOOM).
inline constexpr float NEEDLE_ZOOM = 2.5f;
void needle_mesh(const stitch::Pattern& p, const StitchView& v, Mesh& out);
// Uploads a mesh's quads [first, last) into the draw list in chunks the
// 16-bit indices can address, every vertex moved by `by`.
void draw_mesh(ImDrawList* dl, const Mesh& m, ImVec2 by = ImVec2(0, 0), std::size_t first = 0,
               std::size_t last = SIZE_MAX);

// Points of an ellipse outline (or a rounded rectangle) for filling and stroking.
std::vector<ImVec2> ellipse_points(ImVec2 centre, float rx, float ry);
std::vector<ImVec2> rounded_rect_points(ImVec2 min, ImVec2 max, float radius);
// A dashed open polyline whose dash phase runs on across the vertices.
void dashed_polyline(ImDrawList* dl, const std::vector<ImVec2>& pts, bool closed, ImU32 c, float width, float dash,
                     float gap);
// Text turned a quarter turn counter-clockwise (reading upward) whose
// unrotated top-left corner would be at `pos` before the turn about it.
void text_upward(ImDrawList* dl, ImFont* font, float size, ImVec2 bottom_left, ImU32 c, std::string_view text);

// A marker standing on p: a stem, a round head 14 points up with a ring, and
// a label (text or an icon glyph) centred on the head.
void marker(ImDrawList* dl, ImVec2 p, Rgba head, std::string_view label, Rgba text);

// The stitch-direction dial: centre, near grip A, far grip B, the angle in
// degrees and whether the targets' angles differ.
struct Dial {
  ImVec2 centre, a, b;
  double angle = 0;
  bool mixed = false;
};
void paint_direction_handle(ImDrawList* dl, const Dial& d, bool active, bool dragging, bool shift);

// Splits a screen polyline into runs that never turn straight back.
std::vector<std::vector<ImVec2>> strokeable_runs(const std::vector<ImVec2>& pts);

// The draft's points as path nodes, Corner where a kind is missing.
design::geometry::Nodes draft_nodes(const std::vector<geom::Pt>& pts,
                                    const std::vector<design::geometry::NodeKind>& kinds);

// ---- Labels ----

std::string thread_label(const design::Thread& t);
// The overlays' separator: a 9 by 22 point cell with a hairline down its middle.
void sep();
// "{:.1} mm", or "{:.2} in" of the length divided by 25.4.
std::string length_text(double mm, bool inches);
// "W × H mm": the unit only once.
std::string size_label(double w_mm, double h_mm, bool inches);
// A small label with a panel backdrop; pos is its top-left corner.
void widget_label(ImDrawList* dl, std::string_view text, ImVec2 pos);

// ---- Rulers and grids ----

struct RulerSteps {
  double major, minor;  // in display units
  double unit_mm;       // 1 or 25.4
};
RulerSteps ruler_steps(float zoom, bool inches);
// A ruler label: whole values without decimals, else up to two without trailing zeros.
std::string ruler_label(double value);
// The millimetre grid step at a zoom, and whether the weave shows.
double grid_step(float zoom);
bool weave_shows(float zoom);
// The snap grid's step at a zoom.
double snap_step(float zoom);

// ---- Read-out and hint ----

// "Block {} of {} · {} · {} · {}" for the simulation position; none for an empty plan.
std::optional<std::string> readout(const stitch::Pattern& p, const design::Design& d, std::size_t sim_pos);

// The objects the hover highlight lights: the hovered object (or the hovered
// sequence row's) with its whole group; none when it is selected or a drag runs.
std::vector<std::uint64_t> hover_highlight(const App& a);

// ---- Select geometry ----

// The topmost visible object under the point within the tolerance (mm).
std::optional<std::uint64_t> hit_test(const std::vector<design::EmbObject>& objects, geom::Pt p, double tol);
// The turn of a rotate drag in radians; Shift snaps it to 15°.
double rotate_angle(geom::Pt p, geom::Pt centre, double start_angle, bool snap);
// Scale factors (x, y) of a scale drag.
struct ScaleHandle {
  std::int8_t sx = 0, sy = 0;
};
inline constexpr std::array<ScaleHandle, 8> SCALE_HANDLES{
    {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
geom::Pt scale_pivot(const geom::BBox& box, ScaleHandle h);
std::pair<double, double> scale_factors(geom::Pt p, const geom::BBox& start, ScaleHandle h, geom::Pt pivot,
                                        bool proportional);
// The ids a marquee from a to b takes, appended to the selection in design order.
std::vector<std::uint64_t> marquee_pick(const design::Design& d, geom::Pt a, geom::Pt b,
                                        std::vector<std::uint64_t> selection, bool add);

// Selects an object with its group; with the toggle its group goes in or out.
void select_object(App& a, std::uint64_t id, bool toggle);
// Whether an object's stitch direction can be set.
bool is_direction_target(const design::EmbObject& o);
// Degrees rounded to whole ones and brought into (-180, 180].
double whole_degrees_in_range(double deg);

// ---- Screen geometry of the selection ----

// The selection box on the screen grown by 4 points, and its handles.
struct SelectionGeometry {
  ImVec2 min, max;
  ImVec2 rotate;                      // rotate handle centre
  std::array<ImVec2, 8> scale;        // in SCALE_HANDLES order
};
SelectionGeometry selection_geometry(const geom::BBox& box, const View& v);

}  // namespace app::canvas
