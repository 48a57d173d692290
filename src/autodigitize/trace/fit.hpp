#pragma once
// Least-squares cubic Bézier fitting of dense points to path nodes, with corners.
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "design/geometry.hpp"
#include "geom/geom.hpp"

namespace autodigitize::trace {

using Segment = std::array<geom::Pt, 4>;
enum class SpanEnd { Start, End };

// Path nodes whose cubics follow the points within tol (mm); turns sharper
// than corner_deg become corner nodes rebuilt from the straight sides within reach.
design::geometry::Nodes fit_polyline_reach(const std::vector<geom::Pt>& pts, bool closed, double tol,
                                           double corner_deg, double reach);

// Appends the cubics fitting one span, splitting at the worst point up to depth 25.
void fit_cubic(const std::vector<geom::Pt>& pts, geom::Pt t1, geom::Pt t2, double tol, int depth,
               std::vector<Segment>& out);
Segment generate(const std::vector<geom::Pt>& pts, const std::vector<double>& u, geom::Pt t1, geom::Pt t2);
std::vector<double> reparameterize(const std::vector<geom::Pt>& pts, const std::vector<double>& u,
                                   const Segment& seg);
// Largest distance of an interior point from its place on the segment, and its first index.
std::pair<double, std::size_t> max_error(const std::vector<geom::Pt>& pts, const Segment& seg,
                                         const std::vector<double>& u);
geom::Pt tangent_at(const std::vector<geom::Pt>& pts, SpanEnd end);
design::geometry::Nodes beziers_to_nodes(const std::vector<Segment>& segs, bool closed);

}  // namespace autodigitize::trace
