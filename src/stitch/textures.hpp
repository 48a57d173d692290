#pragma once
// Texture fills whose rows are not straight rows across the area: contour
// rings, rows bent along a guide curve, repeating motifs and a stipple
// meander. Each returns polylines of needle points in design millimetres, one
// per continuously sewn path.
#include <optional>
#include <vector>

#include "design/params.hpp"
#include "geom/geom.hpp"

namespace stitch::textures {

using Paths = std::vector<std::vector<geom::Pt>>;

// No contour fill has more inset levels than this.
inline constexpr std::size_t kMaxInsets = 2000;
// No stipple grid has more cells than this.
inline constexpr double kMaxStippleCells = 400'000.0;

// Rings parallel to the outline, from the outside in.
Paths contour(const geom::RingSet& rings, const design::params::Params& params);

// Rows that are parallel copies of the guide (a default arch across the area
// when the guide is missing or too short), sewn back and forth.
Paths guided(const geom::RingSet& rings, const std::optional<geom::Polyline>& guide,
             const design::params::Params& params);

// Running stitch along an open line whose needle points start `shift` along
// it, so that neighbouring rows do not break in a line.
std::vector<geom::Pt> run_shifted(const std::vector<geom::Pt>& points, double step, double shift);

// The line moved sideways by `distance`, towards (−t.y, t.x) of its tangent t.
std::vector<geom::Pt> offset_polyline(const std::vector<geom::Pt>& points, double distance);

// Rows of pieces sewn back and forth as shifted running stitches: odd rows
// reversed, each row's needle points a third of a step along from the last.
Paths serpentine(const std::vector<std::vector<geom::Polyline>>& rows, double step);

// Rows of a repeating wave, zigzag, diamond or scallop curve.
Paths motif(const geom::RingSet& rings, const design::params::Params& params);

// A seeded meander that winds through the area without crossing itself.
Paths stipple(const geom::RingSet& rings, const design::params::Params& params);

}  // namespace stitch::textures
