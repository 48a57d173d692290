// What the canvas shows: fitting a box, the design, the selection or the hoop,
// the earlier views, canvas zoom steps, and centring the design in the hoop.
#include <algorithm>
#include <cmath>

#include "app/app.hpp"

namespace app {
namespace {

// The canvas zoom's range, in points per millimetre.
constexpr float CANVAS_ZOOM_MIN = 0.3f, CANVAS_ZOOM_MAX = 120.0f;
// A fitted box fills at most this share of the canvas each way.
constexpr double FIT_SHARE = 0.7;
// Smaller boxes are framed as if this many millimetres across.
constexpr double FIT_MIN_MM = 4.0;
// Earlier views kept for "Previous view".
constexpr std::size_t VIEW_HISTORY_MAX = 30;

bool has_area(const geom::BBox& b) { return b.min_x <= b.max_x; }

// The union of the objects' boxes, skipping empty ones.
geom::BBox design_box(const design::Design& d) {
  geom::BBox box;
  for (const design::EmbObject& o : d.objects) {
    const geom::BBox b = design::object_bbox(o);
    if (has_area(b)) box.extend(b);
  }
  return box;
}

geom::Pt centre_of(const geom::BBox& b) {
  return {b.min_x + (b.max_x - b.min_x) * 0.5, b.min_y + (b.max_y - b.min_y) * 0.5};
}

}  // namespace

void App::remember_view() {
  const std::array<float, 3> now{zoom, pan.first, pan.second};
  if (!view_history.empty() && view_history.back() == now) return;
  if (view_history.size() >= VIEW_HISTORY_MAX) view_history.erase(view_history.begin());
  view_history.push_back(now);
}

void App::fit_box(const geom::BBox& box) {
  if (!has_area(box) || canvas_rect.width() <= 0 || canvas_rect.height() <= 0) return;
  const double fx = canvas_rect.width() * FIT_SHARE / std::max(box.max_x - box.min_x, FIT_MIN_MM);
  const double fy = canvas_rect.height() * FIT_SHARE / std::max(box.max_y - box.min_y, FIT_MIN_MM);
  const float z = std::clamp(static_cast<float>(std::min(fx, fy)), CANVAS_ZOOM_MIN, CANVAS_ZOOM_MAX);
  const geom::Pt c = centre_of(box);
  const std::pair<float, float> p{-static_cast<float>(c.x) * z, -static_cast<float>(c.y) * z};
  // A fit that shows what is shown already is no new view to go back from.
  if (z == zoom && p == pan) return;
  remember_view();
  zoom = z;
  pan = p;
}

void App::fit_design() {
  const geom::BBox box = design_box(design);
  if (has_area(box)) {
    fit_box(box);
    return;
  }
  remember_view();
  fit_pending = true;
}

void App::fit_selection() {
  const geom::BBox box = selection_bbox();
  if (!has_area(box)) {
    toast_err("Select something to zoom to");
    return;
  }
  fit_box(box);
}

void App::fit_hoop() {
  remember_view();
  fit_pending = true;
}

void App::previous_view() {
  if (view_history.empty()) return;
  const std::array<float, 3> v = view_history.back();
  view_history.pop_back();
  zoom = v[0];
  pan = {v[1], v[2]};
}

void App::zoom_canvas(float factor) {
  const float old = zoom;
  zoom = std::clamp(zoom * factor, CANVAS_ZOOM_MIN, CANVAS_ZOOM_MAX);
  const float ratio = zoom / old;
  pan = {pan.first * ratio, pan.second * ratio};
}

void App::center_design() {
  const geom::Pt c = centre_of(design_box(design));
  // No object with a box: there is no centre, and nothing moves.
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
  for (design::EmbObject& o : design.objects) o.translate(-c);
  mark_edited();
  toast("Centred in the hoop");
}

}  // namespace app
