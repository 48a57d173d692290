#pragma once
// One-pixel skeletons of masks and the graph of their centre lines.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "autodigitize/raster/grid.hpp"

namespace autodigitize::raster {

struct PixelPos {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  bool operator==(const PixelPos&) const = default;
};

struct SkeletonEdge {
  std::vector<PixelPos> pixels;  // from a pixel of node `from` to a pixel of node `to`, 8-adjacent steps
  std::size_t from = 0;
  std::size_t to = 0;          // equal to from for a loop
  bool operator==(const SkeletonEdge&) const = default;
};

struct Skeleton {
  std::vector<PixelPos> nodes;
  std::vector<SkeletonEdge> edges;
  bool operator==(const Skeleton&) const = default;
};

// Length of a junction's spur limit at a node's pixel: shorter spurs are cut.
using SpurLimit = std::function<double(PixelPos)>;

// Zhang–Suen thinning.
Mask thin(const Mask& mask);
// Removes the corner pixels thinning leaves on stair steps and bends, in place.
void tidy_skeleton(Mask& mask);
// Nodes (ends, junction clusters, loop starts) and pixel-chain edges of a thinned mask.
Skeleton skeleton_graph(const Mask& skeleton);
// Cuts spurs shorter than the limit at their junction and joins through nodes left with two edges.
Skeleton prune(Skeleton skeleton, const SpurLimit& limit, bool all_spurs);

// Number of edge ends at a node (a loop counts twice).
std::size_t degree(const Skeleton& skeleton, std::size_t node);
// Sum of the Euclidean steps along an edge's chain.
double edge_length(const SkeletonEdge& edge);

}  // namespace autodigitize::raster
