// Painting under the design's marks: the surroundings, the hoop with the
// fabric, the weave and grids, the artwork, the stitches and needle points,
// the density map, the machine markers, the sew-out needle and the rulers.
#include <algorithm>
#include <cmath>

#include "app/canvas/cache.hpp"
#include "app/canvas/rules.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

using canvas::black;
using canvas::packed;
using ui::theme::hex;
using ui::theme::palette;
using ui::theme::Rgba;
using ui::theme::scaled;


// The hoop outline: a rounded rectangle or an ellipse in H, growable.
struct Outline {
  // When set, radius plays no part: points and span both work from the box alone.
  bool ellipse = false;
  // Opposite corners of the bounding box in screen points, with y growing downward.
  ImVec2 min, max;
  float radius = 0;

  // The radius changes by the same distance as the sides, so grown outlines keep their corners
  // concentric. A negative d shrinks: a radius of 12 becomes 6 at d = -6 and stays at 0 from d =
  // -12 down. Shrinking by more than half a side makes min and max cross, so a caller has to check
  // for that.
  Outline grown(float d) const {
    return {ellipse, ImVec2(min.x - d, min.y - d), ImVec2(max.x + d, max.y + d), std::max(0.0f, radius + d)};
  }
  Outline moved(float dy) const { return {ellipse, ImVec2(min.x, min.y + dy), ImVec2(max.x, max.y + dy), radius}; }
  std::vector<ImVec2> points() const {
    if (ellipse) {
      return canvas::ellipse_points(ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2), (max.x - min.x) / 2,
                                    (max.y - min.y) / 2);
    }
    return canvas::rounded_rect_points(min, max, radius);
  }
  // The span of a vertical line at x inside the outline, none outside.
  std::optional<std::pair<float, float>> vertical(float x) const { return span(x, min.x, max.x, min.y, max.y); }
  std::optional<std::pair<float, float>> horizontal(float y) const { return span(y, min.y, max.y, min.x, max.x); }

 private:
  // Cuts the outline with a line at t on the a axis and returns where it enters and leaves along
  // the b axis. Both shapes are symmetric in x and y, so vertical and horizontal share this code
  // by swapping the two ranges.
  std::optional<std::pair<float, float>> span(float t, float a0, float a1, float b0, float b1) const {
    // The last test also keeps the ellipse branch from dividing by a zero radius when the outline
    // has no extent.
    if (t < a0 || t > a1 || a1 <= a0) return std::nullopt;
    if (ellipse) {
      const float c = (a0 + a1) / 2, r = (a1 - a0) / 2, m = (b0 + b1) / 2, h = (b1 - b0) / 2;
      // u is the offset from the centre as a share of the half-width. For a box of 100 by 60 and t
      // = 80, u is 0.6, half is 30 * 0.8 = 24, and the span runs from 6 to 54.
      const float u = (t - c) / r;
      // Rounding at the very edge can push u * u slightly above 1, and the square root of a
      // negative number would give NaN.
      const float half = h * std::sqrt(std::max(0.0f, 1 - u * u));
      return std::pair{m - half, m + half};
    }
    float off = 0;
    // Limited to half the shorter side, so the arcs of neighbouring corners never overlap.
    const float r = std::min(radius, std::min(a1 - a0, b1 - b0) / 2);
    // How far t reaches into a corner zone, 0 along the straight part. With the left side at 0, a
    // radius of 10 and t = 4, into is 6 and the circle gives off = 10 - 8 = 2, taken from both
    // ends of the span.
    const float into = t < a0 + r ? a0 + r - t : t > a1 - r ? t - (a1 - r) : 0;
    if (into > 0) off = r - std::sqrt(std::max(0.0f, r * r - into * into));
    return std::pair{b0 + off, b1 - off};
  }
};

// The hoop is centred on the design's origin, and the zoom turns its millimetres into screen
// points. Ring, fabric and grid all start from this outline, so a change here moves them together.
Outline hoop_outline(const design::Hoop& h, const canvas::View& v) {
  const float hw = static_cast<float>(h.width / 2) * v.zoom, hh = static_cast<float>(h.height / 2) * v.zoom;
  Outline o;
  o.min = ImVec2(v.origin.x - hw, v.origin.y - hh);
  o.max = ImVec2(v.origin.x + hw, v.origin.y + hh);
  const float w = 2 * hw, ht = 2 * hh;
  // Corner radii of frame hoops and caps: a share of the smaller side, capped.
  constexpr float RECT_SHARE = 0.16f, RECT_MAX = 90, CAP_SHARE = 0.08f, CAP_MAX = 12;
  switch (h.shape) {
    case design::HoopShape::Round: o.ellipse = true; break;
    // The share is taken after zooming, so the corners grow with the hoop until the cap. A shorter
    // side of 400 points gives a radius of 64, while one of 800 would give 128 and stops at 90.
    case design::HoopShape::Rect: o.radius = std::min(RECT_SHARE * std::min(w, ht), RECT_MAX); break;
    // Measured from the height alone; the cap of 12 takes over once the hoop is 150 points high.
    case design::HoopShape::Cap: o.radius = std::min(CAP_SHARE * ht, CAP_MAX); break;
  }
  return o;
}

void fill(ImDrawList* dl, const Outline& o, Rgba c) {
  const auto pts = o.points();
  // This Dear ImGui call expects a convex polygon, which both outline kinds are. A concave shape
  // would need another way to fill.
  dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), packed(c));
}

void stroke(ImDrawList* dl, const Outline& o, float width, Rgba c) {
  const auto pts = o.points();
  // The closed flag joins the last point to the first, so the outline does not have to repeat its
  // starting point. The line is centred on the outline, half its width falling on either side.
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), packed(c), ImDrawFlags_Closed, width);
}

constexpr float LABEL_SIZE = 11;

// Draws the name centred on centre_x with its upper edge at top, and reports the same rectangle as
// a label, since text put straight into the draw list is not a widget.
void hoop_name(ImDrawList* dl, const std::string& name, float centre_x, float top) {
  const ImVec2 ts = ui::widgets::text_size(ui::theme::Family::Proportional, LABEL_SIZE, name);
  // Whole points keep the small glyphs from blurring between pixels.
  const ImVec2 at(std::round(centre_x - ts.x / 2), std::round(top));
  dl->AddText(ui::theme::font(ui::theme::Family::Proportional, LABEL_SIZE), ui::theme::text_px(LABEL_SIZE), at,
              packed(palette().faint_text), name.c_str());
  ui::widgets::Response r;
  r.min = at;
  r.max = ImVec2(at.x + ts.x, at.y + ts.y);
  ui::widgets::describe(r, ui::access::Role::Label, name);
}

}  // namespace

// Paints from back to front, and the order carries the look: the ring is made of filled shapes,
// each covering the middle of the one before, until the fabric covers all but the ring itself. The
// plain style draws just the fabric, a border, the name and the grid.
void App::paint_hoop(ImDrawList* dl, const canvas::View& v) {
  const Outline o = hoop_outline(design.hoop, v);
  // Full opacity matters, because the fabric has to hide the shadow and ring fills that lie under
  // it.
  const Rgba fabric{design.fabric[0], design.fabric[1], design.fabric[2], 255};
  const float cx = (o.min.x + o.max.x) / 2;
  // Gap between the outline and the name below it, points.
  constexpr float NAME_GAP = 8;
  if (!wooden_hoop) {
    constexpr float BORDER = 1.5f;
    fill(dl, o, fabric);
    stroke(dl, o, BORDER, palette().weak_text);
    hoop_name(dl, design.hoop.name, cx, o.max.y + NAME_GAP);
    // No inset here, as the plain style has no ring for the grid to keep away from.
    paint_grid(dl, v, 0);
    return;
  }
  const bool cap = design.hoop.shape == design::HoopShape::Cap;
  const Rgba frame = cap ? hex(0x5e6878) : hex(0x8c6338);
  const Rgba face = cap ? hex(0x9aa4b2) : hex(0xb98a55);
  const Rgba highlight = cap ? Rgba{0xa8, 0xad, 0xb3, 0xcc} : Rgba{0xaa, 0x87, 0x5b, 0xcc};
  // The ring's width follows the zoom within bounds.
  const float r = std::clamp(7 * v.zoom, 12.0f, 30.0f);
  // Drop shadow: six soft copies stepping down and out.
  constexpr int SHADOWS = 6;
  // Copy i reaches r + 1.5 * i beyond the outline and sits 4 + i lower, so the last one is 7.5
  // points wider than the ring on each side and 9 points down. The faint copies overlap most near
  // the ring, which makes the shadow darkest there.
  constexpr float SHADOW_DOWN = 4, SHADOW_STEP_DOWN = 1, SHADOW_STEP_OUT = 1.5f;
  for (int i = 0; i < SHADOWS; ++i) {
    fill(dl, o.grown(r + SHADOW_STEP_OUT * static_cast<float>(i)).moved(SHADOW_DOWN + SHADOW_STEP_DOWN * static_cast<float>(i)),
         black(14));
  }
  // Frame and face.
  constexpr float FACE_IN = 1.5f;
  fill(dl, o.grown(r), frame);
  // The face is 1.5 points smaller than the frame, which leaves a thin rim of the frame colour
  // showing around it.
  fill(dl, o.grown(r - FACE_IN), face);
  // Highlight and groove.
  constexpr float HIGHLIGHT_AT = 0.58f, GROOVE_AT = 0.42f, HIGHLIGHT_W = 1.2f, GROOVE_W = 1, GROOVE_OPACITY = 0.6f;
  // Both lines are placed as shares of the ring's width, counted outward from the fabric's edge.
  // For a ring 20 points wide the highlight lies 11.6 points out and the groove 8.4.
  stroke(dl, o.grown(HIGHLIGHT_AT * r), HIGHLIGHT_W, highlight);
  stroke(dl, o.grown(GROOVE_AT * r), GROOVE_W, scaled(frame, GROOVE_OPACITY));
  // Fabric and the inner shadow.
  fill(dl, o, fabric);
  // Centres of strokes 1.5 wide, so the bands meet without overlapping: the first covers 0 to 1.5
  // points inside the edge, the last 6 to 7.5. Changing INNER_W means changing these steps too, or
  // gaps and dark seams appear.
  constexpr std::array<float, 5> INNER_AT{0.75f, 2.25f, 3.75f, 5.25f, 6.75f};
  constexpr std::array<std::uint8_t, 5> INNER_ALPHA{26, 21, 16, 11, 6};
  constexpr float INNER_W = 1.5f;
  // A negative growth puts each stroke inside the fabric's edge, so it has to come after the
  // fabric fill.
  for (std::size_t i = 0; i < INNER_AT.size(); ++i) stroke(dl, o.grown(-INNER_AT[i]), INNER_W, black(INNER_ALPHA[i]));
  // Grid, inset from the ring.
  constexpr float INSET_SHARE = 0.15f, INSET_MAX = 6;
  // Painted over the fabric and its inner shadow. Ring widths of 12 to 30 points give insets of
  // 1.8 to 4.5.
  paint_grid(dl, v, std::min(INSET_SHARE * r, INSET_MAX));
  const float outer_bottom = o.max.y + r;
  float name_top = 0;
  if (cap) {
    // The brim as a curve below, and a clip on either side.
    constexpr float BRIM_SIDE = 0.4f, BRIM_DROP = 0.3f, BRIM_CONTROL = 2.4f, BRIM_W = 2, CLIP_W = 8, CLIP_MIN_H = 14,
                    CLIP_RADIUS = 3;
    // The brim's ends lie a little outside the fabric's sides and 0.3 r below the ring, with c as
    // the control point that pulls the curve down between them.
    const ImVec2 a(o.min.x - BRIM_SIDE * r, outer_bottom + BRIM_DROP * r);
    const ImVec2 c(cx, outer_bottom + BRIM_CONTROL * r);
    const ImVec2 b(o.max.x + BRIM_SIDE * r, outer_bottom + BRIM_DROP * r);
    dl->PathLineTo(a);
    // Zero segments lets Dear ImGui choose the subdivision from its curve tolerance.
    dl->PathBezierQuadraticCurveTo(c, b, 0);
    dl->PathStroke(packed(Rgba{0x6c, 0x73, 0x7d, 0xb3}), 0, BRIM_W);
    const Outline ring = o.grown(r);
    const float clip_h = std::max(o.max.y - o.min.y, 0.0f) / 2;
    // The clips take half the hoop's height, centred on it, but never less than 14 points, so they
    // stay visible when zoomed far out.
    const float ch = std::max(clip_h, CLIP_MIN_H), cy = (o.min.y + o.max.y) / 2;
    // One clip ends where the ring begins on the left, the other begins where it ends on the
    // right.
    for (const float x0 : {ring.min.x - CLIP_W, ring.max.x}) {
      const ImVec2 p0(x0, cy - ch / 2), p1(x0 + CLIP_W, cy + ch / 2);
      dl->AddRectFilled(p0, p1, packed(hex(0x5e6878)), CLIP_RADIUS);
      dl->AddRect(p0, p1, packed(Rgba{0x7e, 0x82, 0x86, 0x99}), CLIP_RADIUS, 0, 1);
    }
    // A quadratic curve goes only halfway towards its control point, so the brim's lowest point is
    // about 1.35 r below the ring. Measuring from the control point at 2.4 r keeps the name well
    // clear of it.
    name_top = outer_bottom + BRIM_CONTROL * r + NAME_GAP;
  } else {
    // The clamp at the top with its screw.
    constexpr float CLAMP_W_SHARE = 2.6f, CLAMP_MIN_W = 30, CLAMP_H_SHARE = 1.25f, CLAMP_DOWN = 0.2f, CLAMP_RADIUS = 5,
                    SHADOW_OFF = 2, SCREW_R = 0.42f, SCREW_UP = 0.35f, SLOT_HALF = 0.22f, SLOT_W = 1.5f;
    const Outline ring = o.grown(r);
    const float w = std::max(CLAMP_W_SHARE * r, CLAMP_MIN_W), h = CLAMP_H_SHARE * r;
    // The plate straddles the ring's upper edge: at a height of 1.25 r and a centre 0.2 r below
    // that edge, it runs from 0.425 r above to 0.825 r below, and so stops short of the fabric.
    const float cy = ring.min.y + CLAMP_DOWN * r;
    const ImVec2 p0(cx - w / 2, cy - h / 2), p1(cx + w / 2, cy + h / 2);
    dl->AddRectFilled(ImVec2(p0.x, p0.y + SHADOW_OFF), ImVec2(p1.x, p1.y + SHADOW_OFF), packed(black(60)), CLAMP_RADIUS);
    dl->AddRectFilled(p0, p1, packed(hex(0xd9a441)), CLAMP_RADIUS);
    dl->AddRect(p0, p1, packed(hex(0x9c7225)), CLAMP_RADIUS, 0, 1);
    // The centre is 0.35 r above the plate and the radius 0.42 r, so the screw overlaps the plate
    // slightly instead of floating above it. It is drawn after the plate for that reason.
    const ImVec2 screw(cx, p0.y - SCREW_UP * r);
    const float sr = SCREW_R * r;
    const int segs = std::max(16, static_cast<int>(sr));
    dl->AddCircleFilled(screw, sr, packed(hex(0xc49034)), segs);
    dl->AddCircle(screw, sr, packed(hex(0x8e661f)), segs, 1);
    dl->AddLine(ImVec2(screw.x - SLOT_HALF * r, screw.y), ImVec2(screw.x + SLOT_HALF * r, screw.y), packed(hex(0x8e661f)),
                SLOT_W);
    constexpr float NAME_BELOW_RING = 10;
    name_top = outer_bottom + NAME_BELOW_RING;
  }
  hoop_name(dl, design.hoop.name, cx, name_top);
}

// Draws the weave, the main grid and the finer snap grid as straight lines cut to the hoop's shape
// and to the canvas. Steps are in design millimetres, while clipping happens in screen points.
void App::paint_grid(ImDrawList* dl, const canvas::View& v, float inset) {
  if (!grid_and_weave) return;
  const Outline o = hoop_outline(design.hoop, v).grown(-inset);
  // The region: the shrunken outline within the canvas.
  const float x0 = std::max(o.min.x, v.min.x), x1 = std::min(o.max.x, v.max.x);
  const float y0 = std::max(o.min.y, v.min.y), y1 = std::min(o.max.y, v.max.y);
  // Also catches an outline that the inset has shrunk away to nothing.
  if (x0 >= x1 || y0 >= y1) return;
  // Draws a line at every step from from_mm on, so from_mm has to be a multiple of the step for
  // the lines to pass through the origin.
  auto verticals = [&](double step_mm, double from_mm, double to_mm, Rgba c, float width_at_origin) {
    const ImU32 col = packed(c);
    // The small tolerance keeps the last line when repeated addition lands just past to_mm.
    for (double x = from_mm; x <= to_mm + 1e-9; x += step_mm) {
      const float sx = v.origin.x + static_cast<float>(x) * v.zoom;
      // Skips instead of stopping, since the first lines may lie left of the region with visible
      // ones still to come.
      if (sx < x0 || sx > x1) continue;
      const auto span = o.vertical(sx);
      if (!span) continue;
      const float a = std::max(span->first, y0), b = std::min(span->second, y1);
      // Zero is tested with a tolerance because summed steps may miss it by a rounding error, and
      // the centre line would then lose its extra width.
      if (a < b) dl->AddLine(ImVec2(sx, a), ImVec2(sx, b), col, std::abs(x) < 1e-9 ? width_at_origin : 1.0f);
    }
  };
  // The same method turned by a quarter: steps along y, with each line cut by the outline's
  // horizontal span.
  auto horizontals = [&](double step_mm, double from_mm, double to_mm, Rgba c, float width_at_origin) {
    const ImU32 col = packed(c);
    for (double y = from_mm; y <= to_mm + 1e-9; y += step_mm) {
      const float sy = v.origin.y + static_cast<float>(y) * v.zoom;
      if (sy < y0 || sy > y1) continue;
      const auto span = o.horizontal(sy);
      if (!span) continue;
      const float a = std::max(span->first, x0), b = std::min(span->second, x1);
      if (a < b) dl->AddLine(ImVec2(a, sy), ImVec2(b, sy), col, std::abs(y) < 1e-9 ? width_at_origin : 1.0f);
    }
  };
  // Design-space bounds of the region, for steps that run across it.
  const geom::Pt lo = v.to_design(ImVec2(x0, y0)), hi = v.to_design(ImVec2(x1, y1));
  auto across = [&](double step, Rgba c) {
    // Rounding down starts on a multiple of the step at or before the region: from -12.3 with a
    // step of 0.5 it begins at -12.5. A line that falls outside is dropped in the loop. Starting
    // from the visible region keeps fine steps from running over the whole hoop when zoomed in.
    verticals(step, std::floor(lo.x / step) * step, hi.x, c, 1.0f);
    horizontals(step, std::floor(lo.y / step) * step, hi.y, c, 1.0f);
  };
  constexpr double WEAVE_MM = 0.5;
  if (canvas::weave_shows(v.zoom)) across(WEAVE_MM, black(9));
  const double g = canvas::grid_step(v.zoom);
  constexpr float AXIS_W = 1.4f;
  const Rgba grid{4, 5, 7, 26};
  const double hw = design.hoop.width / 2, hh = design.hoop.height / 2;
  // Rounding up starts at the first multiple inside the hoop. A half-width of 50 with a step of 20
  // gives lines at -40, -20, 0, 20 and 40, so the grid is anchored to the centre and not to the
  // hoop's edge.
  verticals(g, std::ceil(-hw / g) * g, hw, grid, AXIS_W);
  horizontals(g, std::ceil(-hh / g) * g, hh, grid, AXIS_W);
  // The snap grid appears for the drawing tools listed here and while an entry or exit point waits
  // to be picked.
  const bool snap_tool = tool == Tool::Points || tool == Tool::Run || tool == Tool::Satin || tool == Tool::Fill ||
                         tool == Tool::Shape || marker_pick.has_value();
  if (snap && snap_tool) {
    const double s = canvas::snap_step(v.zoom);
    // With equal steps the lines would fall on the main grid and darken it.
    if (s < g) across(s, Rgba{2, 3, 4, 14});
  }
}

void App::paint_artwork(ImDrawList* dl, const canvas::View& v) {
  // Artwork fainter than this is not drawn.
  constexpr float MIN_OPACITY = 0.01f;
  // The zero width test protects the division below.
  if (!backdrop_texture || !design.backdrop || !artwork || artwork->width == 0) return;
  const design::Backdrop& b = *design.backdrop;
  if (!b.visible || b.opacity <= MIN_OPACITY) return;
  // The height follows from the picture's proportions in pixels: 1000 by 500 pixels at a width of
  // 80 mm makes 40 mm.
  const double h = b.width_mm * artwork->height / artwork->width;
  const ImVec2 p0 = v.to_screen({b.center.x - b.width_mm / 2, b.center.y - h / 2});
  const ImVec2 p1 = v.to_screen({b.center.x + b.width_mm / 2, b.center.y + h / 2});
  // A white tint leaves the picture's own colours alone, so only the opacity has an effect.
  dl->AddImage(*backdrop_texture, p0, p1, ImVec2(0, 0), ImVec2(1, 1),
               packed(scaled(hex(0xffffff), std::clamp(static_cast<double>(b.opacity), 0.0, 1.0))));
}

namespace {
canvas::StitchView stitch_view(const App& a, const canvas::View& v) {
  canvas::StitchView sv;
  sv.origin = v.origin;
  sv.zoom = v.zoom;
  sv.canvas_min = v.min;
  sv.canvas_max = v.max;
  // Outside the simulation the limit is larger than any index, so the whole pattern is shown.
  sv.limit = a.sim_active ? a.sim_pos : SIZE_MAX;
  sv.show_jumps = a.show_jumps;
  sv.shading = a.thread_shading;
  sv.stage_colours = a.stage_colours;
  // Stitches shorter than a pixel join the next one; a pixel is 1/scale
  // points, and a minimised window reports no scale.
  sv.merge_below = 1 / std::max(ImGui::GetIO().DisplayFramebufferScale.x, 1.0f);
  return sv;
}
}  // namespace

// Draws the stitch layer and then the density map over it, each depending on its own switches. The
// map is not tied to the stitches being shown.
void App::paint_stitches(ImDrawList* dl, const canvas::View& v) {
  const canvas::StitchView sv = stitch_view(*this, v);
  const bool needles = show_needles && v.zoom >= canvas::NEEDLE_ZOOM;
  // A true result asks for another frame. With stitches and needle points both off, the layer is
  // not called at all.
  if ((show_stitches || needles) && canvas::paint_stitch_layer(dl, pattern, sv, show_stitches, needles)) {
    tk.request_repaint();
  }
  if (show_density && density) {
    const auto& d = *density;
    const float side = static_cast<float>(d.cell) * v.zoom;
    // Stitches per mm² of a cell, as a share of the heavy density.
    constexpr double HEAVY = 11, LIGHT_BELOW = 0.6, HIGH_FROM = 1.0;
    for (std::uint32_t row = 0; row < d.rows; ++row) {
      // Half a cell is added because cx and cy are cell centres, and the rectangle extends by half
      // a side around them.
      const float cy = v.origin.y + static_cast<float>(d.origin.y + (row + 0.5) * d.cell) * v.zoom;
      if (cy + side / 2 < v.min.y || cy - side / 2 > v.max.y) continue;
      for (std::uint32_t col = 0; col < d.cols; ++col) {
        // Counts are stored row by row, so the index depends on cols and not on rows.
        const std::uint32_t n = d.counts[col + d.cols * row];
        if (n == 0) continue;
        const float cx = v.origin.x + static_cast<float>(d.origin.x + (col + 0.5) * d.cell) * v.zoom;
        if (cx + side / 2 < v.min.x || cx - side / 2 > v.max.x) continue;
        // The count is divided by the cell's area before comparing, so the colours do not depend
        // on the cell size. In a cell of 2 mm, 44 stitches make 11 per mm² and a share of 1.0, the
        // heaviest colour; 30 give about 0.68, the middle one; 22 give 0.5, the lightest.
        const double dens = n / (d.cell * d.cell) / HEAVY;
        const Rgba c = dens < LIGHT_BELOW ? Rgba{0x13, 0x35, 0x23, 0x50}
                       : dens < HIGH_FROM ? Rgba{0x6d, 0x57, 0x1c, 0x78}
                                          : Rgba{0x95, 0x30, 0x28, 0xaa};
        dl->AddRectFilled(ImVec2(cx - side / 2, cy - side / 2), ImVec2(cx + side / 2, cy + side / 2), packed(c));
      }
    }
  }
}

void App::paint_markers(ImDrawList* dl, const canvas::View& v) {
  const std::size_t limit = sim_active ? sim_pos : SIZE_MAX;
  // Stitch coordinates are tenths of a millimetre while the zoom is points per millimetre: x = 250
  // at a zoom of 4 lies 100 points from the origin.
  const float k = v.zoom / 10.0f;
  if (show_markers) {
    std::size_t block = 1;
    const std::size_t n = std::min(pattern.stitches.size(), limit);
    for (std::size_t i = 0; i < n; ++i) {
      const stitch::Stitch& s = pattern.stitches[i];
      // Counted before the visibility test, so a change outside the canvas still raises the
      // numbers after it. Since block starts at 1, the first colour change is marked 2, the block
      // it opens.
      if (s.cmd == stitch::Cmd::ColorChange) ++block;
      const ImVec2 p(v.origin.x + static_cast<float>(s.x) * k, v.origin.y + static_cast<float>(s.y) * k);
      if (!v.contains(p)) continue;
      switch (s.cmd) {
        case stitch::Cmd::Trim: canvas::marker(dl, p, hex(0x343e52), ui::icons::glyph(0xEAE0), hex(0xe9e6df)); break;
        case stitch::Cmd::Stop:
          canvas::marker(dl, p, palette().accent, ui::icons::glyph(0xE57E), palette().on_accent);
          break;
        case stitch::Cmd::ColorChange:
          canvas::marker(dl, p, hex(0xe9e6df), std::to_string(block), hex(0x151a24));
          break;
        default: break;
      }
    }
  }
  if (sim_active) {
    // sim_pos counts the stitches shown so far, so the needle stands on the one before it. At 0 it
    // waits on the first stitch.
    const std::size_t at = sim_pos == 0 ? 0 : sim_pos - 1;
    // An empty pattern has no stitch for the needle to stand on.
    if (at < pattern.stitches.size()) {
      const stitch::Stitch& s = pattern.stitches[at];
      const ImVec2 p(v.origin.x + static_cast<float>(s.x) * k, v.origin.y + static_cast<float>(s.y) * k);
      constexpr float RING_R = 9, RING_W = 1.5f, EYE_R = 2.5f, HALO = 0.25f;
      dl->AddCircleFilled(p, RING_R, packed(scaled(palette().accent, HALO)), 32);
      dl->AddCircle(p, RING_R, packed(palette().accent), 32, RING_W);
      dl->AddCircleFilled(p, EYE_R, packed(hex(0x151a24)), 12);
    }
  }
}

// Each layer covers the ones before it, so the calls must stay in this order for the stitches to
// lie on the artwork and the markers on the stitches.
void App::paint_scene(ImDrawList* dl, const canvas::View& v) {
  dl->AddRectFilled(v.min, v.max, packed(palette().backdrop));
  paint_hoop(dl, v);
  paint_artwork(dl, v);
  paint_stitches(dl, v);
  paint_markers(dl, v);
}

// Draws the two bands first, then the selection's extent, the ticks, the pointer lines and finally
// the corner square, which hides whatever ran into the corner.
void App::paint_rulers(ImDrawList* dl, const canvas::View& v) {
  if (!show_rulers) return;
  constexpr float BAND = 18, OPACITY = 0.94f, SEL_DEPTH = 4, SEL_OPACITY = 0.55f, MAJOR_LEN = 8, MINOR_LEN = 4,
                  LABEL_PAD = 2, TOP_LABEL_X = 3;
  constexpr double MAJOR_TOLERANCE = 1e-6;
  const auto& pal = palette();
  const ImVec2 tl = v.min;
  const float inner_x = tl.x + BAND, inner_y = tl.y + BAND;
  dl->AddRectFilled(tl, ImVec2(v.max.x, inner_y), packed(scaled(pal.panel_fill, OPACITY)));
  dl->AddRectFilled(ImVec2(tl.x, inner_y), ImVec2(inner_x, v.max.y), packed(scaled(pal.panel_fill, OPACITY)));
  // The half point places the hairline inside the band's last point instead of across its edge.
  dl->AddLine(ImVec2(inner_x, inner_y - 0.5f), ImVec2(v.max.x, inner_y - 0.5f), packed(pal.hairline), 1);
  dl->AddLine(ImVec2(inner_x - 0.5f, inner_y), ImVec2(inner_x - 0.5f, v.max.y), packed(pal.hairline), 1);
  const geom::BBox sel = selection_bbox();
  if (!sel.is_empty()) {
    const ImVec2 a = v.to_screen({sel.min_x, sel.min_y}), b = v.to_screen({sel.max_x, sel.max_y});
    const ImU32 c = packed(scaled(pal.accent, SEL_OPACITY));
    // Cut to the visible ruler; a selection wholly off to one side leaves ax at or beyond bx, and
    // nothing is drawn.
    const float ax = std::max(a.x, inner_x), bx = std::min(b.x, v.max.x);
    if (ax < bx) dl->AddRectFilled(ImVec2(ax, inner_y - SEL_DEPTH), ImVec2(bx, inner_y), c);
    const float ay = std::max(a.y, inner_y), by = std::min(b.y, v.max.y);
    if (ay < by) dl->AddRectFilled(ImVec2(inner_x - SEL_DEPTH, ay), ImVec2(inner_x, by), c);
  }
  const bool inches = library.units == production::Units::Inches;
  const canvas::RulerSteps st = canvas::ruler_steps(v.zoom, inches);
  // Steps are given in ruler units, and unit_mm brings them to millimetres, so the loops below
  // work the same for inches.
  const double minor_mm = st.minor * st.unit_mm, major_mm = st.major * st.unit_mm;
  ImFont* font = ui::theme::font(ui::theme::Family::Proportional, LABEL_SIZE);
  const float px = ui::theme::text_px(LABEL_SIZE);
  // Measures the distance to the nearest major step, so a sum that lands just below it still
  // counts. With a major step of 10, 29.9999999 rounds to 3 steps and passes, while 25 is 5 mm
  // away and does not. A plain remainder would miss the first case.
  auto is_major = [&](double mm) {
    const double q = mm / major_mm;
    return std::abs(q - std::round(q)) * major_mm < MAJOR_TOLERANCE;
  };
  // Keeps ticks and labels inside the top band, away from the canvas and the corner.
  dl->PushClipRect(ImVec2(inner_x, tl.y), ImVec2(v.max.x, inner_y), true);
  // Starts on the first minor step at or after the band's inner edge. Only x is read from the
  // converted point, so the y of 0 has no effect.
  for (double mm = std::ceil(v.to_design(ImVec2(inner_x, 0)).x / minor_mm) * minor_mm;; mm += minor_mm) {
    const float x = v.origin.x + static_cast<float>(mm) * v.zoom;
    if (x > v.max.x) break;
    const bool major = is_major(mm);
    dl->AddLine(ImVec2(x, inner_y - (major ? MAJOR_LEN : MINOR_LEN)), ImVec2(x, inner_y),
                packed(major ? pal.faint_text : pal.weak_text), 1);
    if (major) {
      const std::string t = canvas::ruler_label(mm / st.unit_mm);
      dl->AddText(font, px, ImVec2(x + TOP_LABEL_X, tl.y + LABEL_PAD), packed(pal.faint_text), t.c_str());
    }
  }
  dl->PopClipRect();
  dl->PushClipRect(ImVec2(tl.x, inner_y), ImVec2(inner_x, v.max.y), true);
  for (double mm = std::ceil(v.to_design(ImVec2(0, inner_y)).y / minor_mm) * minor_mm;; mm += minor_mm) {
    const float y = v.origin.y + static_cast<float>(mm) * v.zoom;
    if (y > v.max.y) break;
    const bool major = is_major(mm);
    dl->AddLine(ImVec2(inner_x - (major ? MAJOR_LEN : MINOR_LEN), y), ImVec2(inner_x, y),
                packed(major ? pal.faint_text : pal.weak_text), 1);
    if (major) {
      const std::string t = canvas::ruler_label(mm / st.unit_mm);
      // The label reads upward from its starting point, so that point is moved down by the text's
      // width and the label ends 2 points below its tick.
      const float tw = font->CalcTextSizeA(px, FLT_MAX, 0, t.c_str()).x;
      canvas::text_upward(dl, font, px, ImVec2(tl.x + LABEL_PAD, y + LABEL_PAD + tw), packed(pal.faint_text), t);
    }
  }
  dl->PopClipRect();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (ImGui::IsMousePosValid() && v.contains(mouse)) {
    dl->AddLine(ImVec2(mouse.x, tl.y), ImVec2(mouse.x, inner_y), packed(pal.text), 1);
    dl->AddLine(ImVec2(tl.x, mouse.y), ImVec2(inner_x, mouse.y), packed(pal.text), 1);
  }
  // Drawn last and without the bands' reduced opacity, so the pointer lines do not show through
  // the unit.
  dl->AddRectFilled(tl, ImVec2(inner_x, inner_y), packed(pal.panel_fill));
  const char* unit = inches ? "in" : "mm";
  const ImVec2 ts = font->CalcTextSizeA(px, FLT_MAX, 0, unit);
  dl->AddText(font, px, ImVec2(std::round(tl.x + (BAND - ts.x) / 2), std::round(tl.y + (BAND - ts.y) / 2)),
              packed(pal.faint_text), unit);
}

}  // namespace app
