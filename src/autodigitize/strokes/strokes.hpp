#pragma once
// Centreline strokes of a shape from its skeleton, with corner cutting,
// resampling and satin-column rails. Everything is in working pixels until a
// PixelFrame converts it to design millimetres.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "autodigitize/raster/grid.hpp"
#include "autodigitize/raster/skeleton.hpp"
#include "autodigitize/trace/trace.hpp"
#include "geom/geom.hpp"

namespace autodigitize::strokes {

// The inside and signed distance fields of one shape.
struct Field {
  raster::Distances inside;           // distance to the nearest background pixel, border counting as background
  raster::Distances signed_distance;  // positive inside, negative outside, zero on the edge between pixels

  static Field of(const raster::Mask& shape);
  // Bilinear sample at a point (pixel (i, j) at (i + 0.5, j + 0.5)); cells
  // beyond the grid read as `outside`.
  static double sample(const raster::Distances& grid, double x, double y, float outside);
};

enum class EndKind : std::uint8_t { Tip = 0, Through = 1, Junction = 2, Corner = 3 };

struct Stroke {
  std::vector<geom::Pt> pts;  // working pixels, at least one
  EndKind start_kind = EndKind::Tip;
  EndKind end_kind = EndKind::Tip;
  std::optional<geom::Pt> start_bisector;  // unit vector into a cut corner's turn
  std::optional<geom::Pt> end_bisector;
  bool closed = false;
  bool operator==(const Stroke&) const = default;
};

struct ColumnGeom {
  std::vector<geom::Pt> left;   // mm, on the side of (−t.y, t.x)
  std::vector<geom::Pt> right;  // mm
  std::vector<std::pair<geom::Pt, geom::Pt>> rungs;
  double width_mid = 0.0;  // median rung length, mm
  double width_max = 0.0;
};

// The pruning rule of stroke skeletons: a spur at a junction is cut when
// shorter than 1.6 × the inside distance there + 2 pixels.
raster::SpurLimit spur_limit(const Field& field);

// Walks a pruned skeleton into strokes joined straight through junctions,
// each passed through split_corners.
std::vector<Stroke> strokes(const raster::Skeleton& skeleton, const Field& field, bool straighten);

// Cuts a stroke at its sharp turns, recording the bisector at each cut.
std::vector<Stroke> split_corners(Stroke stroke, const Field& field);

// Moving average of radius 2, then points every `spacing` of arc length.
std::vector<geom::Pt> smooth_resample(const std::vector<geom::Pt>& pts, bool closed, double spacing);

// The stroke as a running-stitch polyline in design millimetres.
geom::Polyline centreline(const Stroke& stroke, const trace::PixelFrame& frame);

// Rails and rungs of a satin column along the stroke, or none when no rung is found.
std::optional<ColumnGeom> column(const Stroke& stroke, const Field& field, const trace::PixelFrame& frame,
                                 bool cap_tips, double spacing, double margin);

}  // namespace autodigitize::strokes
