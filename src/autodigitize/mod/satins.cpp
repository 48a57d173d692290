// One narrow region sewn along its strokes: satin columns, bean runs where a
// stroke is too thin, satin-fill pieces for the wide rest, and the order of
// the columns where one ends against another.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <optional>

#include "autodigitize/mod/regions.hpp"
#include "autodigitize/raster/raster.hpp"
#include "autodigitize/raster/skeleton.hpp"
#include "autodigitize/strokes/strokes.hpp"
#include "autodigitize/trace/fit.hpp"

namespace autodigitize {

namespace {

using design::params::UnderlayKind;
using design::params::UnderlayLayer;
using geom::Pt;
using strokes::EndKind;

// A region at least this wide somewhere is wide: its spurs are pruned at once,
// its junctions straightened, its tips capped and its rest sewn as satin fill.
constexpr double WIDE_MM = 1.6;
// Tips this close to the neighbour (half-width plus pixels) reach under it.
constexpr double TOUCH_EXTRA_PX = 2.5;
// Rungs every 0.45 mm, never closer than a pixel.
constexpr double RUNG_SPACING_MM = 0.45;
constexpr double MIN_RUNG_SPACING_PX = 1.0;
// Column ends reach one pixel plus the underlap under their neighbour.
constexpr double MARGIN_PX = 1.0;
// A touching end is pushed on in half-pixel steps, up to four median widths.
constexpr double PUSH_STEP_PX = 0.5;
constexpr double PUSH_WIDTHS = 4.0;
constexpr double PUSH_MIN_WIDTH_MM = 0.5;
constexpr double MIN_DIRECTION_MM = 1e-9;
// A column narrower than this is sewn as a bean run.
constexpr double MIN_SATIN_MM = 0.6;
// A column needs two rungs to have a direction.
constexpr std::size_t MIN_COLUMN_RUNGS = 2;
// Runs along thin strokes: fitting, stitch length and the band they cover.
constexpr double RUN_FIT_TOL_MM = 0.05;
constexpr double RUN_CORNER_DEG = 60.0;
constexpr double RUN_REACH_MM = 0.2;
constexpr double RUN_STITCH_MM = 2.0;
constexpr double RUN_COVERS_MM = 0.35;
constexpr double MIN_SEGMENT_SQ_PX = 1e-12;
// Rails are fitted closer than runs, keeping sharper corners.
constexpr double RAIL_FIT_TOL_MM = 0.04;
constexpr double RAIL_CORNER_DEG = 75.0;
constexpr double RAIL_REACH_MM = 0.16;
// Shape rungs: every second one, lengthened past the rails, kept when long.
constexpr std::size_t RUNG_EVERY = 2;
constexpr double RUNG_OVERHANG_MM = 0.3;
constexpr double MIN_RUNG_LEN_MM = 1e-6;
constexpr double MIN_KEPT_RUNG_MM = 0.61;
// Satin spacing: 0.4 mm at 2 mm and wider, up to a quarter more open on narrow columns.
constexpr double SATIN_SPACING_MM = 0.4;
constexpr double NARROW_FROM_MM = 2.0;
constexpr double NARROW_OPENING = 0.25;
constexpr double SPACING_MIN_MM = 0.25;
constexpr double SPACING_MAX_MM = 1.0;
constexpr double SATIN_MAX_LEN_MM = 7.0;
// Underlay by median width.
constexpr double UNDERLAY_FROM_MM = 1.2;
constexpr double ZIGZAG_FROM_MM = 3.5;
constexpr UnderlayLayer CENTER_WALK{UnderlayKind::Center, 0.0, 2.0, 0.0, 2.0};
constexpr UnderlayLayer ZIGZAG_UNDER{UnderlayKind::Zigzag, 0.5, 2.0, 0.0, 2.5};
// The rest of a wide region: pixels beyond 0.2 mm of covered work, opened,
// pieces of at least 0.25 mm², grown 0.15 mm past the underlap; no underlay under 6 mm².
constexpr double NEAR_COVERED_MM = 0.2;
constexpr double REST_OPENING_MM = 0.15;
constexpr double MIN_REST_OPENING_PX = 1.0;
constexpr double MIN_REST_MM2 = 0.25;
constexpr double REST_GROWTH_MM = 0.15;
constexpr double REST_UNDERLAY_MM2 = 6.0;
constexpr double REST_RING_MM2 = 0.05;
constexpr double EMPTY_REST_ANGLE = 90.0;
// Unset pixels kept round a box worked on alone, beyond the radius of the work.
constexpr std::size_t BOX_MARGIN_PX = 2;
// A junction this close to one of the column's own is where they meet, not a side.
constexpr double OWN_JUNCTION_MM = 1.0;

struct ColumnRecord {
  bool free = false;
  design::EmbObject object;
  ColumnSides sides;
};

bool is_joined(EndKind k) { return k == EndKind::Through || k == EndKind::Junction; }

// Whether any neighbour pixel lies in the square of half-side R around q.
bool touches(const raster::Mask& neighbour, const strokes::Field& field, Pt q) {
  const double h = strokes::Field::sample(field.inside, q.x, q.y, 0.0f);
  const auto reach = static_cast<std::ptrdiff_t>(std::ceil(h + TOUCH_EXTRA_PX));
  const auto cx = static_cast<std::ptrdiff_t>(std::floor(q.x)), cy = static_cast<std::ptrdiff_t>(std::floor(q.y));
  for (std::ptrdiff_t y = std::max<std::ptrdiff_t>(cy - reach, 0);
       y <= std::min<std::ptrdiff_t>(cy + reach, static_cast<std::ptrdiff_t>(neighbour.h) - 1); ++y)
    for (std::ptrdiff_t x = std::max<std::ptrdiff_t>(cx - reach, 0);
         x <= std::min<std::ptrdiff_t>(cx + reach, static_cast<std::ptrdiff_t>(neighbour.w) - 1); ++x)
      if (neighbour.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y))) return true;
  return false;
}

// Pushes one end of the column on along its direction until it reaches the
// neighbour, adding one rung there.
void push_end(strokes::ColumnGeom& col, bool start, const raster::Mask& neighbour, const trace::PixelFrame& frame,
              double margin_mm) {
  if (col.rungs.size() < MIN_COLUMN_RUNGS) return;
  const std::size_t e = start ? 0 : col.rungs.size() - 1, f = start ? 1 : col.rungs.size() - 2;
  const Pt m = (col.rungs[e].first + col.rungs[e].second) / 2.0;
  const Pt m2 = (col.rungs[f].first + col.rungs[f].second) / 2.0;
  if ((m - m2).len() < MIN_DIRECTION_MM) return;
  const Pt u = (m - m2) / (m - m2).len();
  const double limit = PUSH_WIDTHS * std::max(col.width_mid, PUSH_MIN_WIDTH_MM);
  for (std::size_t k = 0;; ++k) {
    const double d = static_cast<double>(k) * PUSH_STEP_PX * frame.mm_per_px;
    if (d > limit) return;
    const Pt at = (m + u * d - frame.origin) / frame.mm_per_px;
    const double px = std::floor(at.x), py = std::floor(at.y);
    if (!(px >= 0 && py >= 0 && px < double(neighbour.w) && py < double(neighbour.h))) continue;
    if (!neighbour.at(static_cast<std::size_t>(px), static_cast<std::size_t>(py))) continue;
    const Pt shift = u * (d + margin_mm);
    const Pt l = col.rungs[e].first + shift, r = col.rungs[e].second + shift;
    if (start) {
      col.left.insert(col.left.begin(), l);
      col.right.insert(col.right.begin(), r);
      col.rungs.insert(col.rungs.begin(), {l, r});
    } else {
      col.left.push_back(l);
      col.right.push_back(r);
      col.rungs.emplace_back(l, r);
    }
    return;
  }
}

Pt to_px(Pt mm, const trace::PixelFrame& frame) { return (mm - frame.origin) / frame.mm_per_px; }

// Marks every pixel whose centre lies within `radius` px of the polyline (px).
void cover_band(raster::Mask& covered, const std::vector<Pt>& px, double radius) {
  for (std::size_t i = 0; i < px.size(); ++i) {
    const Pt a = px[i], b = i + 1 < px.size() ? px[i + 1] : px[i];
    const Pt ab = b - a;
    const bool point = ab.dot(ab) < MIN_SEGMENT_SQ_PX;
    const auto x0 = static_cast<std::ptrdiff_t>(std::floor(std::min(a.x, b.x) - radius));
    const auto x1 = static_cast<std::ptrdiff_t>(std::ceil(std::max(a.x, b.x) + radius));
    const auto y0 = static_cast<std::ptrdiff_t>(std::floor(std::min(a.y, b.y) - radius));
    const auto y1 = static_cast<std::ptrdiff_t>(std::ceil(std::max(a.y, b.y) + radius));
    for (std::ptrdiff_t y = std::max<std::ptrdiff_t>(y0, 0); y <= std::min<std::ptrdiff_t>(y1, std::ptrdiff_t(covered.h) - 1); ++y)
      for (std::ptrdiff_t x = std::max<std::ptrdiff_t>(x0, 0); x <= std::min<std::ptrdiff_t>(x1, std::ptrdiff_t(covered.w) - 1); ++x) {
        const Pt c{double(x) + 0.5, double(y) + 0.5};
        const double d = point ? c.dist(a) : geom::dist_to_segment(c, a, b);
        if (d <= radius) covered.set(std::size_t(x), std::size_t(y), true);
      }
    if (i + 1 >= px.size()) break;
  }
}

// Marks every pixel whose centre lies inside the quadrilateral (px, even-odd).
void cover_quad(raster::Mask& covered, const geom::Ring& quad) {
  const auto box = geom::BBox::of(quad);
  const geom::RingSet rs{quad};
  const auto clampi = [](double v, std::size_t n) {
    return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(n)));
  };
  const std::size_t x0 = clampi(std::floor(box.min_x), covered.w), x1 = clampi(std::ceil(box.max_x), covered.w);
  const std::size_t y0 = clampi(std::floor(box.min_y), covered.h), y1 = clampi(std::ceil(box.max_y), covered.h);
  for (std::size_t y = y0; y < y1; ++y)
    for (std::size_t x = x0; x < x1; ++x)
      if (geom::point_in_rings(rs, {double(x) + 0.5, double(y) + 0.5})) covered.set(x, y, true);
}

// Every second rung, lengthened past both rails, kept when long enough.
std::vector<design::Rung> shape_rungs(const strokes::ColumnGeom& col) {
  std::vector<design::Rung> out;
  for (std::size_t i = 0; i < col.rungs.size(); i += RUNG_EVERY) {
    Pt a = col.rungs[i].first, b = col.rungs[i].second;
    const double len = a.dist(b);
    if (len >= MIN_RUNG_LEN_MM) {
      const Pt u = (b - a) / len;
      a -= u * RUNG_OVERHANG_MM;
      b += u * RUNG_OVERHANG_MM;
    }
    if (a.dist(b) > MIN_KEPT_RUNG_MM) out.push_back({a, b});
  }
  return out;
}

// Across the long axis of the set pixels, degrees in [0, 180).
double across_long_axis(const raster::Mask& m) {
  double n = 0, mx = 0, my = 0;
  for (std::size_t y = 0; y < m.h; ++y)
    for (std::size_t x = 0; x < m.w; ++x)
      if (m.at(x, y)) {
        n += 1;
        mx += double(x);
        my += double(y);
      }
  if (n == 0) return EMPTY_REST_ANGLE;
  mx /= n;
  my /= n;
  double sxx = 0, sxy = 0, syy = 0;
  for (std::size_t y = 0; y < m.h; ++y)
    for (std::size_t x = 0; x < m.w; ++x)
      if (m.at(x, y)) {
        const double dx = double(x) - mx, dy = double(y) - my;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
      }
  double a = std::fmod(0.5 * std::atan2(2.0 * sxy, sxx - syy) * 180.0 / std::numbers::pi + 90.0, 180.0);
  if (a < 0) a += 180.0;
  return a;
}

// The mask's pixels farther than `radius` pixels (centre to centre) from every covered pixel.
raster::Mask away_from(const raster::Mask& mask, const raster::Mask& covered, double radius) {
  const auto reach = static_cast<std::ptrdiff_t>(std::floor(radius));
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> window;
  for (std::ptrdiff_t dy = -reach; dy <= reach; ++dy)
    for (std::ptrdiff_t dx = -reach; dx <= reach; ++dx)
      if (double(dx * dx + dy * dy) <= radius * radius) window.emplace_back(dx, dy);
  raster::Mask out = raster::Mask::like(mask);
  const auto w = static_cast<std::ptrdiff_t>(mask.w), h = static_cast<std::ptrdiff_t>(mask.h);
  for (std::ptrdiff_t y = 0; y < h; ++y)
    for (std::ptrdiff_t x = 0; x < w; ++x) {
      if (!mask.at(std::size_t(x), std::size_t(y))) continue;
      const bool near = std::any_of(window.begin(), window.end(), [&](const auto& d) {
        const std::ptrdiff_t nx = x + d.first, ny = y + d.second;
        return nx >= 0 && ny >= 0 && nx < w && ny < h && covered.at(std::size_t(nx), std::size_t(ny));
      });
      out.set(std::size_t(x), std::size_t(y), !near);
    }
  return out;
}

// The opening of the mask, worked on the box of its set pixels and a margin
// of unset pixels only (the same result: the opening reaches no farther).
raster::Mask open_in_box(const raster::Mask& mask, float radius) {
  std::size_t x0 = mask.w, y0 = mask.h, x1 = 0, y1 = 0;
  for (std::size_t y = 0; y < mask.h; ++y)
    for (std::size_t x = 0; x < mask.w; ++x)
      if (mask.at(x, y)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  raster::Mask out = raster::Mask::like(mask);
  if (x0 > x1) return out;
  const auto margin = static_cast<std::size_t>(std::ceil(radius)) + BOX_MARGIN_PX;
  const std::size_t bx = x0 > margin ? x0 - margin : 0, by = y0 > margin ? y0 - margin : 0;
  const std::size_t ex = std::min(x1 + margin + 1, mask.w), ey = std::min(y1 + margin + 1, mask.h);
  raster::Mask box = raster::Mask::sized(ex - bx, ey - by);
  for (std::size_t y = by; y < ey; ++y)
    for (std::size_t x = bx; x < ex; ++x) box.set(x - bx, y - by, mask.at(x, y));
  const raster::Mask opened = raster::opening(box, radius);
  for (std::size_t y = 0; y < opened.h; ++y)
    for (std::size_t x = 0; x < opened.w; ++x)
      if (opened.at(x, y)) out.set(x + bx, y + by, true);
  return out;
}

struct Walk {
  const raster::Mask& mask;
  const raster::Mask* neighbour;
  const SatinJob& job;
  design::Design& design;
  std::vector<Made>& made;
  strokes::Field field;
  raster::Mask covered;
  bool wide = false;
  bool made_any = false;
  std::vector<ColumnRecord> columns;

  void run(const strokes::Stroke& st) {
    const std::vector<Pt> pts = strokes::centreline(st, job.frame);
    if (pts.size() < 2) return;
    const double tol = fit_tolerance(RUN_FIT_TOL_MM, job.artwork_px_mm);
    auto nodes = trace::fit_polyline_reach(pts, false, tol, RUN_CORNER_DEG, RUN_REACH_MM);
    design::EmbObject o = new_object(design, design::Shape(design::Path{std::move(nodes), false}),
                                     design::params::Style::Bean, job.thread);
    o.params.stitch_len = RUN_STITCH_MM;
    made.push_back(Made{std::move(o), {}, job.region, Layer::Run});
    made_any = true;
    std::vector<Pt> px;
    px.reserve(pts.size());
    for (const Pt& p : pts) px.push_back(to_px(p, job.frame));
    cover_band(covered, px, RUN_COVERS_MM * job.s);
  }

  void satin(const strokes::Stroke& st, const strokes::ColumnGeom& col) {
    design::Column shape;
    const double tol = fit_tolerance(RAIL_FIT_TOL_MM, job.artwork_px_mm);
    shape.left = trace::fit_polyline_reach(col.left, false, tol, RAIL_CORNER_DEG, RAIL_REACH_MM);
    shape.right = trace::fit_polyline_reach(col.right, false, tol, RAIL_CORNER_DEG, RAIL_REACH_MM);
    shape.rungs = shape_rungs(col);
    design::EmbObject o = new_object(design, design::Shape(std::move(shape)), design::params::Style::Satin, job.thread);
    o.params.spacing = satin_spacing(col.width_mid, job.density);
    o.params.pull_comp = job.pull_comp;
    o.params.short_stitch = true;
    o.params.max_len = SATIN_MAX_LEN_MM;
    const int tips = (st.start_kind == EndKind::Tip ? 1 : 0) + (st.end_kind == EndKind::Tip ? 1 : 0);
    o.params.underlay = column_underlay(!st.closed && tips == 1, col.width_mid);
    made_any = true;
    for (std::size_t i = 0; i + 1 < col.left.size() && i + 1 < col.right.size(); ++i)
      cover_quad(covered, {to_px(col.left[i], job.frame), to_px(col.left[i + 1], job.frame),
                           to_px(col.right[i + 1], job.frame), to_px(col.right[i], job.frame)});
    ColumnRecord rec;
    rec.free = !is_joined(st.start_kind) && !is_joined(st.end_kind);
    if (is_joined(st.start_kind)) rec.sides.junctions.push_back(job.frame.to_mm(st.pts.front()));
    if (is_joined(st.end_kind)) rec.sides.junctions.push_back(job.frame.to_mm(st.pts.back()));
    rec.sides.outline = col.left;
    rec.sides.outline.insert(rec.sides.outline.end(), col.right.rbegin(), col.right.rend());
    rec.object = std::move(o);
    columns.push_back(std::move(rec));
  }

  void rest() { satin_fill_rest(mask, covered, job, design, made); }

  // Columns with a junction end first, each after the columns ending against its side.
  void order_columns() {
    std::vector<ColumnSides> sides;
    sides.reserve(columns.size());
    for (const auto& c : columns) sides.push_back(c.sides);
    const auto against = columns_against(sides);
    std::vector<std::uint64_t> ids;
    for (const auto& c : columns) ids.push_back(c.object.id);
    std::vector<std::size_t> order(columns.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return !columns[a].free && columns[b].free; });
    for (const std::size_t i : order) {
      std::vector<std::uint64_t> after;
      for (const std::size_t j : against[i]) after.push_back(ids[j]);
      made.push_back(Made{std::move(columns[i].object), std::move(after), job.region, Layer::Satin});
    }
  }
};

}  // namespace

bool sews_as_run(double width_max, std::size_t rungs) {
  return width_max < MIN_SATIN_MM || rungs < MIN_COLUMN_RUNGS;
}

double satin_spacing(double width_mid, double density) {
  const double narrow = std::clamp(NARROW_FROM_MM - width_mid, 0.0, 1.0);
  return std::clamp(SATIN_SPACING_MM * density * (1.0 + NARROW_OPENING * narrow), SPACING_MIN_MM, SPACING_MAX_MM);
}

std::vector<UnderlayLayer> column_underlay(bool one_open_tip, double width_mid) {
  if (one_open_tip) return {width_mid >= ZIGZAG_FROM_MM ? ZIGZAG_UNDER : CENTER_WALK};
  if (width_mid < UNDERLAY_FROM_MM) return {};
  if (width_mid < ZIGZAG_FROM_MM) return {CENTER_WALK, CENTER_WALK};
  return {CENTER_WALK, ZIGZAG_UNDER};
}

std::vector<std::vector<std::size_t>> columns_against(std::span<const ColumnSides> columns) {
  std::vector<std::vector<std::size_t>> out(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const geom::RingSet outline{columns[i].outline};
    const auto& own = columns[i].junctions;
    for (std::size_t j = 0; j < columns.size(); ++j) {
      if (j == i) continue;
      const bool ends_here = std::any_of(columns[j].junctions.begin(), columns[j].junctions.end(), [&](Pt q) {
        return geom::point_in_rings(outline, q) &&
               std::all_of(own.begin(), own.end(), [&](Pt o) { return q.dist(o) >= OWN_JUNCTION_MM; });
      });
      if (ends_here) out[i].push_back(j);
    }
  }
  return out;
}

void satin_fill_rest(const raster::Mask& mask, const raster::Mask& covered, const SatinJob& job,
                     design::Design& design, std::vector<Made>& made) {
  if (covered.w != mask.w || covered.h != mask.h) return;
  const raster::Mask left_over = away_from(mask, covered, NEAR_COVERED_MM * job.s);
  const auto opened =
      open_in_box(left_over, static_cast<float>(std::max(REST_OPENING_MM * job.s, MIN_REST_OPENING_PX)));
  const auto min_px = static_cast<std::size_t>(std::ceil(MIN_REST_MM2 * job.s * job.s));
  const auto reach = static_cast<float>(job.s * (job.underlap + REST_GROWTH_MM));
  for (const raster::Mask& piece : pieces(opened)) {
    const auto n = static_cast<std::size_t>(std::count(piece.data.begin(), piece.data.end(), 1));
    if (n < min_px) continue;
    const raster::Mask grown = grow_into(piece, mask, reach);
    auto rings = trace::outline(grown, job.frame, job.trace, REST_RING_MM2);
    if (rings.empty()) continue;
    design::EmbObject o = new_object(design, design::Shape(design::Area{std::move(rings)}),
                                     design::params::Style::SatinFill, job.thread);
    o.params.angle = across_long_axis(grown);
    o.params.spacing = std::clamp(SATIN_SPACING_MM * job.density, SPACING_MIN_MM, SPACING_MAX_MM);
    o.params.pull_comp = job.pull_comp;
    const auto grown_n = static_cast<double>(std::count(grown.data.begin(), grown.data.end(), 1));
    if (grown_n < REST_UNDERLAY_MM2 * job.s * job.s) o.params.underlay.clear();
    made.push_back(Made{std::move(o), {}, job.region, Layer::Satin});
  }
}

void satins(const raster::Mask& mask, const raster::Mask* neighbour, const SatinJob& job, design::Design& design,
            std::vector<Made>& made, const raster::Distances* neighbour_distance) {
  if (mask.empty()) return;
  if (neighbour && (neighbour->w != mask.w || neighbour->h != mask.h)) neighbour = nullptr;
  Walk walk{mask, neighbour, job, design, made, strokes::Field::of(mask), raster::Mask::like(mask), false, false, {}};
  const float deepest = walk.field.inside.data.empty()
                            ? 0.0f
                            : *std::max_element(walk.field.inside.data.begin(), walk.field.inside.data.end());
  const double widest = 2.0 * static_cast<double>(deepest) / job.s;
  walk.wide = widest >= WIDE_MM;

  raster::Mask skeleton = raster::thin(mask);
  raster::tidy_skeleton(skeleton);
  const raster::Skeleton graph =
      raster::prune(raster::skeleton_graph(skeleton), strokes::spur_limit(walk.field), walk.wide);
  std::vector<strokes::Stroke> strokes = strokes::strokes(graph, walk.field, walk.wide);

  // Tips near the neighbour reach under it.
  std::vector<std::array<bool, 2>> touched(strokes.size(), {false, false});
  if (neighbour) {
    for (std::size_t i = 0; i < strokes.size(); ++i) {
      auto& st = strokes[i];
      if (st.closed || st.pts.empty()) continue;
      if (st.start_kind == EndKind::Tip && touches(*neighbour, walk.field, st.pts.front())) {
        st.start_kind = EndKind::Through;
        touched[i][0] = true;
      }
      if (st.end_kind == EndKind::Tip && touches(*neighbour, walk.field, st.pts.back())) {
        st.end_kind = EndKind::Through;
        touched[i][1] = true;
      }
    }
    // The band along the neighbour is covered by its own stitching.
    const double band = std::max(std::round(job.s * job.underlap), 1.0);
    std::optional<raster::Distances> own;
    const raster::Distances& d = neighbour_distance ? *neighbour_distance : own.emplace(raster::distance_to(*neighbour));
    assert(d.w == mask.w && d.h == mask.h);
    for (std::size_t k = 0; k < mask.data.size(); ++k)
      if (mask.data[k] && d.data[k] <= band) walk.covered.data[k] = 1;
  }

  const double spacing = std::max(RUNG_SPACING_MM * job.s, MIN_RUNG_SPACING_PX);
  const double margin = MARGIN_PX + job.s * job.underlap;
  const double margin_mm = margin * job.frame.mm_per_px;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const auto& st = strokes[i];
    auto col = strokes::column(st, walk.field, job.frame, walk.wide, spacing, margin);
    if (!col) continue;
    if (neighbour) {
      if (touched[i][0]) push_end(*col, true, *neighbour, job.frame, margin_mm);
      if (touched[i][1]) push_end(*col, false, *neighbour, job.frame, margin_mm);
    }
    if (sews_as_run(col->width_max, col->rungs.size()))
      walk.run(st);
    else
      walk.satin(st, *col);
  }

  if (widest >= WIDE_MM && walk.made_any) walk.rest();
  walk.order_columns();
}

}  // namespace autodigitize
