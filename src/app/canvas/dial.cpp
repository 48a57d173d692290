// The stitch-direction dial over the selected fills: two grips that turn the
// stitch angle of every target by dragging or with the arrow keys.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "app/canvas/rules.hpp"
#include "app/canvas/tools.hpp"
#include "ui/cursor.hpp"
#include "ui/editors.hpp"
#include "ui/widgets.hpp"
#include "ui/degrees.hpp"

namespace app {
namespace {

namespace w = ui::widgets;

constexpr double DEG = 180.0 / std::numbers::pi;
constexpr double HALF_TURN = 180, SHIFT_STEP = 15;
// A grip's area is this square, screen points.
constexpr float GRIP_SIZE = 24;
// Pointer offsets this close to the dial centre give no direction, screen points.
constexpr float DEAD_ZONE = 4;
// While a grip is dragged the targets are regenerated at most this often, seconds.
constexpr double REBUILD_EVERY = 0.06;
// Angles this close count as the same.
constexpr double SAME_ANGLE = 1e-6;
constexpr ImGuiWindowFlags GRIP_WINDOW = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoMove;
// The arrow keys turn by this much, degrees (Shift: SHIFT_STEP).
constexpr double ARROW_STEP = 1;

const char* grip_name(bool near) {
  return near ? "Stitch direction handle" : "Stitch direction handle, far end";
}

std::vector<double> angles_of(const App& a, const std::vector<std::uint64_t>& ids) {
  std::vector<double> out;
  for (std::uint64_t id : ids) {
    if (const design::EmbObject* o = a.design.find(id)) out.push_back(o->params.angle);
  }
  return out;
}

void set_angles(App& a, const std::vector<std::uint64_t>& ids, double angle, bool regenerate) {
  for (std::uint64_t id : ids) {
    design::EmbObject* o = a.design.find(id);
    if (!o) continue;
    o->params.angle = angle;
    if (regenerate) o->invalidate();
  }
}

}  // namespace

namespace canvas {

std::optional<double> dial_angle(ImVec2 v, bool far_grip, bool shift) {
  if (std::hypot(v.x, v.y) <= DEAD_ZONE) return std::nullopt;
  double t = std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)) * DEG + (far_grip ? HALF_TURN : 0);
  // std::round takes halves away from zero.
  t = shift ? std::round(t / SHIFT_STEP) * SHIFT_STEP : std::round(t);
  return ui::widgets::normalise_angle(t);
}

void dial_turn(App& a, ImVec2 pointer, ImVec2 centre, double now) {
  if (!a.drag_state) return;
  auto* d = a.drag_state->get<drag::DirectionHandle>();
  if (!d) return;
  const auto theta = dial_angle(ImVec2(pointer.x - centre.x, pointer.y - centre.y), d->sign < 0, a.shift_held);
  if (!theta) return;
  const bool regenerate = now - d->rebuilt_at >= REBUILD_EVERY;
  set_angles(a, d->targets, *theta, regenerate);
  if (regenerate) {
    a.mark_edited();
    d->rebuilt_at = now;
  } else {
    // Between regenerations only the angle changes; the stitches stay stale.
    a.history.dirty = true;
    a.unsaved = true;
  }
  a.tk.request_repaint();
}

std::optional<DialPlace> dial_place(const App& a, const View& v) {
  const bool turning = a.drag_state && a.drag_state->is<drag::DirectionHandle>();
  if ((a.tool != Tool::Select && a.tool != Tool::Angle) || a.sim_active || a.marker_pick ||
      (a.drag_state && !turning)) {
    return std::nullopt;
  }
  DialPlace out;
  if (turning) {
    const auto* d = a.drag_state->get<drag::DirectionHandle>();
    out.targets = d->targets;
    out.centre = d->centre;
  } else {
    out.targets = a.direction_targets();
    geom::BBox box;
    for (std::uint64_t id : out.targets) {
      if (const design::EmbObject* o = a.design.find(id)) box.extend(design::outline_bbox(*o));
    }
    if (box.is_empty()) return std::nullopt;
    out.centre = box.centre();
  }
  const std::vector<double> angles = angles_of(a, out.targets);
  if (angles.empty()) return std::nullopt;
  const double first = angles.front();
  out.dial.angle = first;
  out.dial.mixed = !turning && std::ranges::any_of(angles, [&](double x) { return std::abs(x - first) > SAME_ANGLE; });
  const ImVec2 c = v.to_screen(out.centre);
  const auto ux = static_cast<float>(std::cos(first / DEG)), uy = static_cast<float>(std::sin(first / DEG));
  out.dial.centre = c;
  out.dial.a = ImVec2(c.x + DIAL_RADIUS * ux, c.y + DIAL_RADIUS * uy);
  out.dial.b = ImVec2(c.x - DIAL_RADIUS * ux, c.y - DIAL_RADIUS * uy);
  return out;
}

bool on_dial_grip(const App& a, const View& v, ImVec2 p) {
  const auto place = dial_place(a, v);
  if (!place) return false;
  for (const ImVec2& g : {place->dial.a, place->dial.b}) {
    if (std::abs(p.x - g.x) <= GRIP_SIZE / 2 && std::abs(p.y - g.y) <= GRIP_SIZE / 2) return true;
  }
  return false;
}

}  // namespace canvas

void App::direction_input(ImDrawList* dl, const canvas::View& v, double now) {
  const auto place = canvas::dial_place(*this, v);
  if (!place) {
    finish_direction_drag();
    return;
  }
  const canvas::Dial& dial = place->dial;
  auto* turning = drag_state ? drag_state->get<drag::DirectionHandle>() : nullptr;
  bool active = turning != nullptr;
  for (const bool near : {true, false}) {
    // Each grip is a small window of its own over the canvas: it takes the
    // pointer there, and the arrow keys move no focus onto it from the canvas.
    const ImVec2 at = near ? dial.a : dial.b;
    const ImVec2 min(at.x - GRIP_SIZE / 2, at.y - GRIP_SIZE / 2), max(at.x + GRIP_SIZE / 2, at.y + GRIP_SIZE / 2);
    ImGui::SetNextWindowPos(min);
    ImGui::SetNextWindowSize(ImVec2(GRIP_SIZE, GRIP_SIZE));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin(near ? "stitch-direction-near" : "stitch-direction-far", nullptr, GRIP_WINDOW);
    ImGui::PopStyleVar(3);
    const w::Response r = w::interact(min, max, ImGui::GetID("stitch-direction"), w::Sense::Drag);
    w::name_value(r, grip_name(near), dial.angle);
    active = active || r.hovered || r.held || r.focused;
    if (r.hovered || r.held) {
      ui::cursor::set(r.held ? ui::cursor::Shape::Grabbing : ui::cursor::Shape::OpenHand);
      const std::string angle = dial.mixed ? std::string("mixed") : ui::widgets::degrees_text(dial.angle);
      canvas_hint = "Stitch direction " + angle +
                    ": drag to turn the stitches (the shape stays put). Shift snaps to 15\u00b0, Esc cancels.";
    }
    if (r.pressed && !turning) {
      std::vector<std::pair<std::uint64_t, double>> start;
      for (std::uint64_t id : place->targets) {
        if (const design::EmbObject* o = design.find(id)) start.emplace_back(id, o->params.angle);
      }
      drag_state = Drag{drag::DirectionHandle{history.dirty, near ? 1.0f : -1.0f, place->centre, now, place->targets,
                                              std::move(start)}};
      turning = drag_state->get<drag::DirectionHandle>();
    }
    // The arrows belong to a grip whose focus shows (reached from the keyboard);
    // otherwise they stay with the frame's shortcuts.
    if (r.focus_visible && !turning) {
      ui::widgets::keep_arrows(r);
      const ui::widgets::ArrowPresses keys = ui::widgets::arrow_presses();
      if (keys.decrease || keys.increase) {
        const double step = (keys.shift ? SHIFT_STEP : ARROW_STEP) * (keys.increase ? 1 : -1);
        set_angles(*this, place->targets, ui::widgets::normalise_angle(dial.angle + step), true);
        mark_edited();
      }
    }
    ImGui::End();
  }
  // Dragging, and the end of the drag once every button is up.
  const ImGuiIO& io = ImGui::GetIO();
  if (turning) {
    const bool any_down = std::ranges::any_of(io.MouseDown, [](bool b) { return b; });
    if (!any_down) {
      finish_direction_drag();
    } else if (io.MouseDown[0] && ImGui::IsMousePosValid()) {
      canvas::dial_turn(*this, io.MousePos, dial.centre, now);
    }
  }
  // The dial as this frame left it.
  if (const auto after = canvas::dial_place(*this, v)) {
    const bool dragging = drag_state && drag_state->is<drag::DirectionHandle>();
    canvas::paint_direction_handle(dl, after->dial, active, dragging, shift_held);
  }
}

}  // namespace app
