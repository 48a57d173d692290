// Satin checks: straight stretches of satin wider than a satin can sew, and
// the angle at which satin stitches cross their colour region.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>

#include "autodigitize/bench/bench.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize::bench {

namespace {

using design::params::Style;

// Consecutive satin stitches continue one straight stretch while their
// directions agree to this cosine.
constexpr double STRAIGHT_COSINE = 0.995;
// A straight stretch spanning more than this (mm) counts as too wide.
constexpr double SATIN_TOO_WIDE_MM = 8.0;
// Stitches shorter than this (mm) give no angle.
constexpr double MIN_ANGLE_STITCH_MM = 0.8;
// Direction vectors shorter than this count as zero.
constexpr double ZERO_DIRECTION = 1e-12;
// The edge is looked for this far (mm) from a stitch end towards the other.
constexpr double EDGE_SEARCH_MM = 0.6;
// An edge pixel is at least this far inside its region, pixels.
constexpr float EDGE_MIN_DEPTH = 1.0f;
// Gradient of the distance field read this many pixels either side.
constexpr std::int64_t GRADIENT_STEP = 2;
// Gradients weaker than this give no normal.
constexpr double MIN_GRADIENT = 1.0;
// An edge pixel deeper than this (mm) is no edge.
constexpr double MAX_EDGE_DEPTH_MM = 1.5;
// The two edge normals must differ by more than this to say across what the stitch runs.
constexpr double MIN_NORMAL_SPREAD = 0.5;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// Share of the sorted angles below the 90th percentile.
constexpr double P90 = 0.9;

geom::Pt unit_or_zero(geom::Pt v) {
  const double len = v.len();
  return len < ZERO_DIRECTION ? geom::Pt{} : v / len;
}

struct Checker {
  const Truth& truth;
  const design::Design& design;
  const stitch::Pattern& plan;
  geom::Pt offset;
  Metrics& m;
  std::vector<geom::Pt> run;
  std::vector<double> angles;
  std::map<std::uint8_t, raster::Distances> fields;

  geom::Pt at(std::size_t i) const {
    return {plan.stitches[i].x / 10.0 + offset.x, plan.stitches[i].y / 10.0 + offset.y};
  }

  bool satin_segment(std::size_t i) const {
    const auto& a = plan.stitches[i - 1];
    const auto& b = plan.stitches[i];
    if (a.cmd != stitch::Cmd::Stitch || b.cmd != stitch::Cmd::Stitch) return false;
    if (plan.meta[i].stage != stitch::Stage::Top || plan.meta[i].object != plan.meta[i - 1].object) return false;
    const std::int32_t obj = plan.meta[i].object;
    if (obj < 0 || std::size_t(obj) >= design.objects.size()) return false;
    const Style s = design.objects[std::size_t(obj)].style;
    return s == Style::Satin || s == Style::SatinFill;
  }

  void flush() {
    if (run.size() >= 2 && run.front().dist(run.back()) > SATIN_TOO_WIDE_MM) ++m.satin_too_wide;
    run.clear();
  }

  void extend(geom::Pt a, geom::Pt b) {
    if (run.size() >= 2) {
      const geom::Pt u = unit_or_zero(run.back() - run[run.size() - 2]);
      const geom::Pt v = unit_or_zero(b - run.back());
      if (u.dot(v) < STRAIGHT_COSINE) {
        flush();
        run.push_back(a);
      }
      run.push_back(b);
    } else if (run.size() == 1) {
      run.push_back(b);
    } else {
      run.push_back(a);
      run.push_back(b);
    }
  }

  const raster::Distances& field(std::uint8_t label) {
    auto it = fields.find(label);
    if (it != fields.end()) return it->second;
    raster::Mask mask = raster::Mask::sized(truth.w, truth.h);
    for (std::size_t i = 0; i < truth.labels.size(); ++i) mask.data[i] = truth.labels[i] == label ? 1 : 0;
    return fields.emplace(label, raster::edt(mask, true)).first->second;
  }

  static float read(const raster::Distances& d, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= std::int64_t(d.w) || y >= std::int64_t(d.h)) return 0.0f;
    return d.at(std::size_t(x), std::size_t(y));
  }

  // The direction from the edge near p into the region, looking towards q.
  std::optional<geom::Pt> edge_normal(const raster::Distances& d, geom::Pt p, geom::Pt q) const {
    const double k = truth.px_per_mm;
    const double n = std::max(std::ceil(q.dist(p) * k), 1.0);
    const double steps = std::min(std::ceil(EDGE_SEARCH_MM * k), n);
    std::optional<std::array<std::int64_t, 2>> edge;
    for (double j = 0; j <= steps && !edge; j += 1.0) {
      const geom::Pt px = truth.pixel_of(p + (q - p) * (j / n));
      const double rx = std::round(px.x), ry = std::round(px.y);
      if (!(rx >= 0 && ry >= 0 && rx < double(d.w) && ry < double(d.h))) continue;
      const auto x = std::int64_t(rx), y = std::int64_t(ry);
      if (read(d, x, y) >= EDGE_MIN_DEPTH) edge = {x, y};
    }
    if (!edge) return std::nullopt;
    const auto [x, y] = *edge;
    const geom::Pt g{double(read(d, x + GRADIENT_STEP, y)) - double(read(d, x - GRADIENT_STEP, y)),
                     double(read(d, x, y + GRADIENT_STEP)) - double(read(d, x, y - GRADIENT_STEP))};
    if (g.len() < MIN_GRADIENT || double(read(d, x, y)) > MAX_EDGE_DEPTH_MM * k) return std::nullopt;
    return g / g.len();
  }

  void angle(geom::Pt a, geom::Pt b) {
    if (b.dist(a) < MIN_ANGLE_STITCH_MM) return;
    const geom::Pt pa = truth.pixel_of(a);
    const std::uint8_t label = nearest_label(truth, pa.x, pa.y);
    if (label == NO_LABEL) return;
    const raster::Distances& d = field(label);
    const auto e1 = edge_normal(d, a, b);
    const auto e2 = edge_normal(d, b, a);
    if (!e1 || !e2) return;
    const geom::Pt diff = *e1 - *e2;
    if (!(diff.len() > MIN_NORMAL_SPREAD)) return;
    const geom::Pt w = diff / diff.len();
    const geom::Pt u = (b - a) / b.dist(a);
    angles.push_back(std::acos(std::min(std::abs(u.dot(w)), 1.0)) * DEGREES_PER_RADIAN);
  }
};

}  // namespace

void satin_checks(const Truth& truth, const design::Design& design, const stitch::Pattern& plan, geom::Pt offset,
                  Metrics& m) {
  if (truth.w == 0 || truth.h == 0 || !(truth.px_per_mm > 0.0) || truth.labels.size() != std::size_t{truth.w} * truth.h)
    return;
  Checker c{truth, design, plan, offset, m, {}, {}, {}};
  for (std::size_t i = 1; i < plan.stitches.size() && i < plan.meta.size(); ++i) {
    if (!c.satin_segment(i)) {
      c.flush();
      continue;
    }
    const geom::Pt a = c.at(i - 1), b = c.at(i);
    c.extend(a, b);
    c.angle(a, b);
  }
  c.flush();
  angle_figures(std::move(c.angles), m);
}

void angle_figures(std::vector<double> angles, Metrics& m) {
  m.angle_count = angles.size();
  if (angles.empty()) return;
  std::sort(angles.begin(), angles.end());
  const std::size_t n = angles.size();
  m.angle_median = angles[n / 2];
  m.angle_p90 = angles[std::min(static_cast<std::size_t>(std::floor(P90 * double(n))), n - 1)];
}

}  // namespace autodigitize::bench
