/*
 * Turns a pixel mask into closed rings of Bézier nodes in millimetres. The tracing entry point
 * crops the mask to its set pixels, takes the boundaries along pixel edges, maps their corners
 * through the frame, resamples and smooths each ring, and fits cubics to the result. Settings
 * given in pixels are multiplied by the frame's scale first, because smoothing and fitting work in
 * millimetres.
 */
#include <algorithm>
#include <cmath>

#include "autodigitize/trace/fit.hpp"
#include "autodigitize/trace/trace.hpp"

namespace autodigitize::trace {

namespace {

// Resampling step along a traced boundary, in pixels: two samples per pixel edge.
constexpr double SAMPLE_STEP_PX = 0.5;
// Below this width in samples the Gaussian would barely move a point.
constexpr double MIN_SMOOTH_SAMPLES = 0.25;
// Rings enclosing less than this (mm²) are dropped whatever the caller's minimum.
constexpr double MIN_RING_AREA = 1e-9;

struct Box {
  std::size_t minx, miny, maxx, maxy;
};

// Rows are visited in rising order, so the first hit fixes miny and the latest hit is maxy. A mask
// without set pixels gives no box.
std::optional<Box> set_bounds(const raster::Mask& m) {
  std::optional<Box> b;
  for (std::size_t y = 0; y < m.h; ++y) {
    for (std::size_t x = 0; x < m.w; ++x) {
      if (!m.data[y * m.w + x]) continue;
      if (!b) b = Box{x, y, x, y};
      b->minx = std::min(b->minx, x);
      b->maxx = std::max(b->maxx, x);
      b->maxy = y;
    }
  }
  return b;
}

// The set pixels of the box with a one-pixel unset margin on every side.
raster::Mask crop_with_margin(const raster::Mask& m, const Box& b) {
  // Both box ends are inclusive, hence one for the count and two for the margin: columns 5 to 7
  // need 5 columns, and column 5 lands in column 1.
  auto out = raster::Mask::sized(b.maxx - b.minx + 3, b.maxy - b.miny + 3);
  for (std::size_t y = b.miny; y <= b.maxy; ++y)
    for (std::size_t x = b.minx; x <= b.maxx; ++x) out.set(x - b.minx + 1, y - b.miny + 1, m.at(x, y));
  return out;
}

double shoelace_area(const geom::Polyline& pts) {
  if (pts.size() < 3) return 0.0;
  double a = 0.0;
  for (std::size_t i = 0; i < pts.size(); ++i) a += pts[i].cross(pts[(i + 1) % pts.size()]);
  return std::abs(a) * 0.5;
}

}  // namespace

geom::Ring smooth_ring(const geom::Ring& ring, double step, double sigma) {
  const std::size_t n = ring.size();
  if (n == 0 || !(step > 0.0)) return ring;
  std::vector<double> cum(n + 1, 0.0);
  // The modulo adds the closing edge, so cum[n] is the full perimeter.
  for (std::size_t i = 0; i < n; ++i) cum[i + 1] = cum[i] + ring[i].dist(ring[(i + 1) % n]);
  const double perimeter = cum[n];
  const double count = std::floor(perimeter / step);
  // A ring shorter than one step has nothing to resample.
  if (!(count >= 1.0) || !std::isfinite(count)) return ring;
  const auto m = static_cast<std::size_t>(count);
  // Stretching the step to divide the perimeter evenly avoids a short gap at the seam: perimeter
  // 10.3 with step 0.5 gives 20 samples 0.515 apart.
  const double spacing = perimeter / count;

  geom::Ring samples;
  samples.reserve(m);
  std::size_t edge = 0;
  for (std::size_t k = 0; k < m; ++k) {
    // Targets only grow, so edge never has to move back and one pass serves all samples.
    const double target = spacing * static_cast<double>(k);
    while (edge + 1 < n && cum[edge + 1] < target) ++edge;
    const double len = cum[edge + 1] - cum[edge];
    // Repeated vertices make an edge of zero length, which must not be divided by.
    const double f = len > 0.0 ? std::clamp((target - cum[edge]) / len, 0.0, 1.0) : 0.0;
    samples.push_back(ring[edge] + (ring[(edge + 1) % n] - ring[edge]) * f);
  }

  // Sigma in samples: sigma 1.0 at spacing 0.5 gives s = 2, r = 6 and 13 weights.
  const double s = sigma / spacing;
  if (!(s >= MIN_SMOOTH_SAMPLES)) return samples;
  const auto r = static_cast<std::ptrdiff_t>(3.0 * s);
  std::vector<double> w;
  double total = 0.0;
  for (std::ptrdiff_t i = -r; i <= r; ++i) {
    const double di = static_cast<double>(i);
    w.push_back(std::exp(-di * di / (2.0 * s * s)));
    total += w.back();
  }
  const double norm = 1.0 / total;
  const auto mm = static_cast<std::ptrdiff_t>(m);
  geom::Ring out(m);
  for (std::ptrdiff_t k = 0; k < mm; ++k) {
    geom::Pt acc;
    for (std::ptrdiff_t i = -r; i <= r; ++i) {
      // The remainder of a negative number is negative in C++, so mm is added and reduced again: k
      // = 0, i = -6, mm = 20 gives 14.
      const std::ptrdiff_t j = ((k + i) % mm + mm) % mm;
      acc += samples[static_cast<std::size_t>(j)] * w[static_cast<std::size_t>(i + r)];
    }
    out[static_cast<std::size_t>(k)] = acc * norm;
  }
  return out;
}

std::vector<design::geometry::Nodes> outline(const raster::Mask& mask, const PixelFrame& frame,
                                             const TraceOpts& opts, double min_area) {
  raster::require_valid(mask);
  std::vector<design::geometry::Nodes> rings;
  const auto box = set_bounds(mask);
  if (!box) return rings;
  const double mpp = frame.mm_per_px;
  const double keep_area = std::max(min_area, MIN_RING_AREA);
  for (const PixelRing& path : pixel_boundaries(crop_with_margin(mask, *box))) {
    geom::Ring mm;
    mm.reserve(path.size());
    for (const CornerPt& c : path) {
      // Subtracting one undoes the crop margin.
      const double u = static_cast<double>(c.x) + static_cast<double>(box->minx) - 1.0;
      const double v = static_cast<double>(c.y) + static_cast<double>(box->miny) - 1.0;
      mm.push_back(frame.to_mm({u, v}));
    }
    const geom::Ring smooth = smooth_ring(mm, SAMPLE_STEP_PX * mpp, opts.smooth_px * mpp);
    design::geometry::Nodes nodes =
        fit_polyline_reach(smooth, true, opts.tolerance_px * mpp, opts.corner_deg, opts.reach_px * mpp);
    if (nodes.size() < 2) continue;
    // The area is that of the fitted curve, so shrinkage from smoothing counts against the
    // minimum.
    if (shoelace_area(design::geometry::flatten(nodes, true)) < keep_area) continue;
    rings.push_back(std::move(nodes));
  }
  return rings;
}

}  // namespace autodigitize::trace
