// Satin regions without arms and run regions: columns and runs, outlines or
// centre lines, with a dot or a plain fill where nothing else fits.
#include <algorithm>
#include <numbers>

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
  for (const auto& st : strokes::strokes(graph, field, false)) {
    const auto pts = strokes::centreline(st, frame);
    if (pts.size() < 2 || length_of(pts) < MIN_CENTRE_LINE_MM) continue;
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
