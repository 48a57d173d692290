// Satin regions without arms and run regions: columns and runs, outlines or
// centre lines, with a dot or a plain fill where nothing else fits.
#include <algorithm>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "autodigitize/mod/regions.hpp"
#include "autodigitize/raster/skeleton.hpp"
#include "autodigitize/strokes/strokes.hpp"
#include "autodigitize/trace/fit.hpp"

namespace autodigitize {

namespace {

using geom::Pt;

// A region within 1.3 times the area of the circle of its width is a dot.
constexpr double DOT_AREA_FACTOR = 1.3;
// Run regions wider than this are outlined, mm; outline rings under 0.5 mm² are dropped.
constexpr double CENTRE_LINE_MAX_MM = 7.0;
constexpr double OUTLINE_RING_MM2 = 0.5;
// Centre lines: shorter ones are dropped; fitting; bean stitch from this width.
constexpr double MIN_CENTRE_LINE_MM = 0.6;
constexpr double LINE_FIT_TOL_MM = 0.05;
constexpr double LINE_CORNER_DEG = 60.0;
constexpr double LINE_REACH_MM = 0.2;
constexpr double BEAN_FROM_MM = 0.6;
constexpr double RUN_STITCH_MM = 2.0;
// The smallest dot a run region falls back to, mm across.
constexpr double MIN_DOT_MM = 0.5;
// A run's thread lies about 0.4 mm wide (fill rows that far apart close up),
// and a line may show 0.1 mm of fabric along each side: one pass covers lines
// up to 0.6 mm, two passes side by side cover lines up to 1 mm (the narrow
// lines too thin for satin). Each pass lies half a thread in from its edge;
// on lines wider than two threads the passes stay a thread apart, touching,
// and the sides show the rest.
constexpr double PASS_COVERS_MM = 0.4;
constexpr double ONE_PASS_UP_TO_MM = 0.6;
constexpr double TWO_PASSES_UP_TO_MM = 1.0;
// Side passes follow rungs of the line every half pixel.
constexpr double SIDE_SAMPLE_PX = 0.5;

double length_of(const std::vector<Pt>& pts) {
  double len = 0.0;
  for (std::size_t i = 1; i < pts.size(); ++i) len += pts[i - 1].dist(pts[i]);
  return len;
}

design::EmbObject run_object(design::Design& design, design::geometry::Nodes nodes, bool closed,
                             design::params::Style style, std::size_t thread) {
  design::EmbObject o = new_object(design, design::Shape(design::Path{std::move(nodes), closed}), style, thread);
  o.params.stitch_len = RUN_STITCH_MM;
  return o;
}

void outline_rings(const BuildScene& scene, const RegionEntry& entry, design::Design& design,
                   std::vector<Made>& made) {
  const auto rings =
      trace::outline(entry.crop.mask, frame_of(scene.analysis, entry.crop), scene.k.trace, OUTLINE_RING_MM2);
  for (const auto& ring : rings)
    made.push_back(Made{run_object(design, ring, true, design::params::Style::Run, entry.thread), {}, entry.region,
                        Layer::Run});
}

bool needs_side_passes(double width) { return width > ONE_PASS_UP_TO_MM && width <= TWO_PASSES_UP_TO_MM; }

// The rails of the stroke's column moved in by half a thread, or to a thread
// apart about the middle of a rung wider than two threads; where the stroke
// is no wider than a thread both keep to its middle.
struct SidePasses {
  std::vector<Pt> left, right;  // mm
};

SidePasses side_passes(const strokes::ColumnGeom& g) {
  SidePasses out;
  for (const auto& [l, r] : g.rungs) {
    const double len = l.dist(r);
    const double in =
        len > 0.0 ? std::min(std::max(0.5 * PASS_COVERS_MM, 0.5 * (len - PASS_COVERS_MM)), 0.5 * len) / len : 0.0;
    out.left.push_back(l + (r - l) * in);
    out.right.push_back(r + (l - r) * in);
  }
  return out;
}

// The index where a closed column's rails come round to their start again
// (they run on past it to overlap the seam).
std::size_t seam_at(const std::vector<Pt>& rail) {
  std::size_t best = rail.size();
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = rail.size() / 2; i < rail.size(); ++i) {
    const double d = rail[i].dist(rail.front());
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

using SideLoops = std::vector<std::pair<std::vector<Pt>, bool>>;  // points (mm), closed

// A stroke somewhere too wide for one pass: out along its left side and back
// along its right as one closed run, or a closed stroke's two sides as two
// rings; none for a stroke one pass covers or whose sides are not found.
SideLoops side_loops(const strokes::Stroke& st, const strokes::Field& field, const trace::PixelFrame& frame) {
  const auto g = strokes::column(st, field, frame, false, SIDE_SAMPLE_PX, 0.0);
  if (!g || !(g->width_max > ONE_PASS_UP_TO_MM)) return {};
  SidePasses p = side_passes(*g);
  if (p.left.size() < 2) return {};
  if (st.closed) {
    const std::size_t seam = seam_at(p.left);
    if (seam < 3) return {};
    p.left.resize(seam);
    p.right.resize(seam);
    return {{std::move(p.left), true}, {std::move(p.right), true}};
  }
  p.left.insert(p.left.end(), p.right.rbegin(), p.right.rend());
  return {{std::move(p.left), true}};
}

void centre_lines(const BuildScene& scene, const RegionEntry& entry, const Region& region, design::Design& design,
                  std::vector<Made>& made) {
  const auto& m = entry.crop.mask;
  const strokes::Field field = strokes::Field::of(m);
  raster::Mask skeleton = raster::thin(m);
  raster::tidy_skeleton(skeleton);
  const auto graph = raster::prune(raster::skeleton_graph(skeleton), strokes::spur_limit(field), false);
  const auto frame = frame_of(scene.analysis, entry.crop);
  const auto style = region.width >= BEAN_FROM_MM ? design::params::Style::Bean : design::params::Style::Run;
  const double tol = fit_tolerance(LINE_FIT_TOL_MM, scene.k.artwork_px_mm);
  const bool sides = needs_side_passes(region.width);
  for (const auto& st : strokes::strokes(graph, field, false)) {
    const auto pts = strokes::centreline(st, frame);
    if (pts.size() < 2 || length_of(pts) < MIN_CENTRE_LINE_MM) continue;
    // A stroke whose sides cannot be found keeps its centre line.
    if (auto loops = sides ? side_loops(st, field, frame) : SideLoops{}; !loops.empty()) {
      for (auto& [loop, closed] : loops) {
        auto nodes = trace::fit_polyline_reach(loop, closed, tol, LINE_CORNER_DEG, LINE_REACH_MM);
        made.push_back(Made{run_object(design, std::move(nodes), closed, design::params::Style::Run, entry.thread), {},
                            entry.region, Layer::Run});
      }
      continue;
    }
    auto nodes = trace::fit_polyline_reach(pts, st.closed, tol, LINE_CORNER_DEG, LINE_REACH_MM);
    made.push_back(Made{run_object(design, std::move(nodes), st.closed, style, entry.thread), {}, entry.region,
                        Layer::Run});
  }
}

}  // namespace

void satin_path(const BuildScene& scene, const RegionEntry& entry, design::Design& design, std::vector<Made>& made) {
  const Analysis& a = scene.analysis;
  if (entry.region >= a.regions.size() || entry.crop.mask.empty()) return;
  const Region& region = a.regions[entry.region];
  const RunConstants& k = scene.k;
  const std::size_t before = made.size();
  const SatinJob job{frame_of(a, entry.crop), k.trace, entry.thread, entry.region, k.s, k.pull_comp, k.density,
                     k.underlap, k.artwork_px_mm};
  satins(entry.crop.mask, nullptr, job, design, made);
  if (made.size() != before) return;

  const double rho = region.width / 2.0;
  if (region.area <= std::numbers::pi * rho * rho * DOT_AREA_FACTOR) {
    made.push_back(Made{satin_dot(design, entry.thread, region.anchor, rho), {}, entry.region, Layer::Satin});
    return;
  }
  auto rings = trace_pieces(entry.crop.mask, job.frame, k.trace);
  if (rings.empty()) return;
  design::EmbObject fill =
      new_object(design, design::Shape(design::Area{std::move(rings)}), design::params::Style::Tatami, entry.thread);
  fill.params.spacing = k.spacing;
  fill.params.pull_comp = k.pull_comp;
  fill.params.angle = k.colour_angle(region.colour);
  fill.params.underlay.clear();
  made.push_back(Made{std::move(fill), {}, entry.region, Layer::Satin});
}

void run_path(const BuildScene& scene, const RegionEntry& entry, design::Design& design, std::vector<Made>& made) {
  const Analysis& a = scene.analysis;
  if (entry.region >= a.regions.size() || entry.crop.mask.empty()) return;
  const Region& region = a.regions[entry.region];
  const std::size_t before = made.size();
  if (region.width > CENTRE_LINE_MAX_MM)
    outline_rings(scene, entry, design, made);
  else
    centre_lines(scene, entry, region, design, made);
  if (made.size() != before) return;
  made.push_back(Made{satin_dot(design, entry.thread, region.anchor, std::max(region.width, MIN_DOT_MM) / 2.0), {},
                      entry.region, Layer::Run});
}

}  // namespace autodigitize
