#pragma once
// Outline tracing: masks to closed rings of Bézier path nodes in design millimetres.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "autodigitize/raster/grid.hpp"
#include "design/geometry.hpp"
#include "geom/geom.hpp"

namespace autodigitize::trace {

// Where a grid of working pixels lies in the design.
struct PixelFrame {
  geom::Pt origin;          // design position (mm) of the grid's corner (0, 0)
  double mm_per_px = 1.0;
  geom::Pt to_mm(geom::Pt px) const { return origin + px * mm_per_px; }
};

struct TraceOpts {
  double tolerance_px = 0.6;     // fitting tolerance
  double corner_deg = 60.0;      // a sharper turn is a corner
  double length_threshold = 4.0; // curve-fitting setting of a spline tracer; unused on raw boundaries
  std::size_t max_iterations = 10;  // likewise
  double splice_deg = 45.0;      // likewise
  double reach_px = 2.4;         // how far along the outline corners are judged and rebuilt
  double smooth_px = 1.0;        // Gaussian smoothing width (sigma)
};

// A closed boundary along pixel edges: integer pixel-corner vertices.
struct CornerPt {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const CornerPt&) const = default;
};
using PixelRing = std::vector<CornerPt>;

// Boundaries of the set pixels along pixel edges, without repeated or
// collinear vertices: every outer boundary (clockwise on screen, starting at
// the top-left corner of its first pixel) before every hole. Set pixels that
// touch only at a corner are kept apart.
std::vector<PixelRing> pixel_boundaries(const raster::Mask& mask);

// Closed rings of nodes following the smoothed boundary of the mask, outer
// boundary first, rings enclosing less than max(min_area, 1e-9) mm² dropped.
std::vector<design::geometry::Nodes> outline(const raster::Mask& mask, const PixelFrame& frame,
                                             const TraceOpts& opts, double min_area);

// Resamples a closed ring every `step` of arc length and smooths it with a
// Gaussian of width sigma; a ring shorter than one step is returned as it is.
geom::Ring smooth_ring(const geom::Ring& ring, double step, double sigma);

}  // namespace autodigitize::trace
