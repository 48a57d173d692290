#pragma once
// The canvas's own types: the view, one frame's pointer gesture and the drag
// in progress of one design (one kind per gesture, each with what it needs
// from its start to its end).
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "design/design.hpp"
#include "geom/geom.hpp"

namespace app {

namespace canvas {
// The view: a design point p (mm) is shown at origin + p * zoom.
struct View {
  ImVec2 origin{0, 0};
  float zoom = 4;
  ImVec2 min{0, 0}, max{0, 0};  // the canvas rectangle

  ImVec2 to_screen(geom::Pt p) const {
    return ImVec2(origin.x + static_cast<float>(p.x) * zoom, origin.y + static_cast<float>(p.y) * zoom);
  }
  // Computed in 32-bit floats, widened to 64.
  geom::Pt to_design(ImVec2 s) const {
    return {static_cast<double>((s.x - origin.x) / zoom), static_cast<double>((s.y - origin.y) / zoom)};
  }
  bool contains(ImVec2 s) const { return s.x >= min.x && s.x <= max.x && s.y >= min.y && s.y <= max.y; }
};

// A snapped design point, and whether it landed on a point (not the grid).
struct Snap {
  geom::Pt p;
  bool snapped = false;
};

// One frame of pointer input on the canvas. A click is a press and release
// without a drag; the second click of a double-click is reported only as a
// double-click.
struct Gesture {
  bool hovered = false;
  std::optional<ImVec2> pointer;  // known while over the window
  std::optional<ImVec2> press;    // where the button went down
  int button = 0;                 // of the press in progress or just ended
  bool clicked = false, double_clicked = false;
  bool secondary_clicked = false;
  bool drag_started = false, dragging = false, drag_stopped = false;
  bool primary_down = false, secondary_down = false, middle_down = false;
  ImVec2 delta{0, 0};  // pointer movement this frame
  bool space = false;  // the space bar held (no text field focused)
};
}  // namespace canvas

namespace drag {
// Moves the selection by each frame's own pointer movement.
struct Move {
  geom::Pt last;  // the pointer's design point at the previous frame
};
// Scales the selection about the side opposite the handle, from the snapshot.
struct Scale {
  bool pending_before = false;  // the history's dirty mark when the drag began
  std::int8_t sx = 0, sy = 0;   // the handle's side on each axis: -1, 0, +1
  geom::Pt pivot;
  geom::BBox start_box;
  std::vector<design::EmbObject> snapshot;
};
// Turns the selection about its box centre, from the snapshot.
struct Rotate {
  bool pending_before = false;
  geom::Pt centre;
  double start_angle = 0;  // radians
  std::vector<design::EmbObject> snapshot;
};
struct Node {
  std::uint64_t object = 0;
  std::size_t node = 0;  // flat node number
  geom::Pt origin;       // the node's anchor when the drag began
};
struct Handle {
  std::uint8_t which = 0;  // 0 incoming, 1 outgoing
  std::uint64_t object = 0;
  std::size_t node = 0;
};
struct Marquee {
  geom::Pt start, current;
};
struct ShapeBox {
  geom::Pt start, current;
};
struct Stitches {
  std::uint64_t object = 0;
  geom::Pt last;
};
struct StitchMarquee {
  geom::Pt start, current;
};
struct Letter {
  std::uint64_t object = 0;
  std::size_t letter = 0;
  geom::Pt last;
};
struct Marker {
  std::uint8_t which = 0;  // 0 entry, 1 exit
  std::uint64_t object = 0;
};
struct DirectionHandle {
  bool pending_before = false;
  float sign = 1;  // +1 near grip, -1 far grip
  geom::Pt centre;
  double rebuilt_at = 0;  // seconds
  std::vector<std::uint64_t> targets;
  std::vector<std::pair<std::uint64_t, double>> start_angles;
};
struct DirectionLine {
  geom::Pt start, end;
  std::vector<std::uint64_t> targets;
};
struct Measure {
  geom::Pt start;
};
struct Pan {};
}  // namespace drag

// The fifteen kinds, in their fixed order.
using DragKind = std::variant<drag::Move, drag::Scale, drag::Rotate, drag::Node, drag::Handle, drag::Marquee,
                              drag::ShapeBox, drag::Stitches, drag::StitchMarquee, drag::Letter, drag::Marker,
                              drag::DirectionHandle, drag::DirectionLine, drag::Measure, drag::Pan>;

struct Drag {
  DragKind kind;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(kind);
  }
  template <class T>
  T* get() {
    return std::get_if<T>(&kind);
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&kind);
  }
};

}  // namespace app
