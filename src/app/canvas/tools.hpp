#pragma once
// Rules of the canvas tools kept apart from the frame so they can be checked
// without a display: the drawing tools' snap mark and hint, the editable
// stitch list and its picking, and the stitch-direction dial.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "design/design.hpp"
#include "geom/geom.hpp"

namespace app::canvas {

// ---- Drawing tools ----

// What the snap feedback shows at the pointer: nothing, a closing circle, a
// point circle or the grid cross, and where.
struct SnapMark {
  enum class Kind : std::uint8_t { None, Closing, Point, Grid } kind = Kind::None;
  geom::Pt p;
};
SnapMark snap_mark(const App& a, geom::Pt pointer, float zoom);
// The hint card of the drawing tools and of a guide curve being drawn.
std::optional<std::string> draw_hint(const App& a);

// ---- Stitches tool ----

// The stitches of an object the Stitches tool shows: its stitch list, its hand
// edits, or its generated blocks in that form (only shown until the first change).
struct EditableList {
  const std::vector<design::ManualStitch>* stored = nullptr;
  std::vector<design::ManualStitch> made;
  const std::vector<design::ManualStitch>& list() const { return stored ? *stored : made; }
};
EditableList editable_list(const design::EmbObject& o);
// The list an edit changes: the stitch shape's own, else the hand edits, made
// from the generated blocks on first use; none without any stitches.
std::vector<design::ManualStitch>* edited_list(design::EmbObject& o);
// The nearest needle point within `radius` (mm) of p; the lower index on ties.
std::optional<std::size_t> nearest_needle(const std::vector<design::ManualStitch>& list, geom::Pt p, double radius);
// The stitch line (index of its end) nearest to p, and the distance; a line
// ends in a Stitch point. None for a list without one.
struct LineHit {
  std::size_t end = 0;
  double dist = 0;
};
std::optional<LineHit> nearest_stitch_line(const std::vector<design::ManualStitch>& list, geom::Pt p);

// ---- Stitch-direction dial ----

// Grips stand this far from the dial centre, screen points.
inline constexpr float DIAL_RADIUS = 46;
// The angle a grip dragged to the screen offset v gives (degrees, in
// (-180, 180]): +180 for the far grip, Shift on 15°; none within the dead
// zone around the centre.
std::optional<double> dial_angle(ImVec2 v, bool far_grip, bool shift);
// Where the dial stands this frame: its targets, centre in mm and screen
// geometry; none when it is not shown (see `direction_input`).
struct DialPlace {
  std::vector<std::uint64_t> targets;
  geom::Pt centre;
  Dial dial;
};
std::optional<DialPlace> dial_place(const App& a, const View& v);
// Whether a screen point lies on one of the dial's grips.
bool on_dial_grip(const App& a, const View& v, ImVec2 p);
// One drag frame of a stored dial drag at time `now`: writes the angle into
// every target and regenerates their stitches at most once per throttle period.
void dial_turn(App& a, ImVec2 pointer, ImVec2 centre, double now);

}  // namespace app::canvas
