#pragma once
// Line primitives: running, repeated, bean and zigzag stitches, and stitch-length limits.
#include <cstdint>
#include <vector>

#include "geom/geom.hpp"

namespace stitch::run {

// Evenly divided running stitch that keeps sharp corners as needle points.
std::vector<geom::Pt> run_stitch(const std::vector<geom::Pt>& points, double len);

// The running stitch sewn back and forth `passes` times.
std::vector<geom::Pt> repeat_run(const std::vector<geom::Pt>& points, std::uint8_t passes, double len);

// Running stitch with every stitch sewn an odd number of times.
std::vector<geom::Pt> bean(const std::vector<geom::Pt>& points, std::uint8_t count, double len);

// Zigzag points alternating across the line, first on the -normal side.
std::vector<geom::Pt> zigzag(const std::vector<geom::Pt>& points, double width, double spacing);

// Merges stitches shorter than `min` and splits those longer than `max`.
std::vector<geom::Pt> limit(const std::vector<geom::Pt>& points, double min, double max);

// Total length of a polyline.
double length(const std::vector<geom::Pt>& points);

}  // namespace stitch::run
