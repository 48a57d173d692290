#pragma once
// Connected components, exact Euclidean distance transforms and morphology
// on pixel grids. Lengths are in pixels of the grid.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "autodigitize/raster/grid.hpp"

namespace autodigitize::raster {

// Stands for an infinite squared distance; finite so it takes part in the arithmetic.
inline constexpr double FAR_SQUARED = 1e12;

struct Components {
  Ids ids;                                     // component id per pixel, NO_COMPONENT for none
  std::vector<std::vector<std::uint32_t>> pixels;  // component k's pixel indices, ascending
};

// Runs item(i) once for every i below n, in any order and on any threads,
// and returns when every item has ended.
using ForEach = std::function<void(std::size_t n, const std::function<void(std::size_t)>& item)>;

// 4-connected components of equal labels, numbered in row-major order of their
// first pixel; NO_LABEL pixels form components of their own only when
// include_none is set. The rows are worked in bands through for_each, one after
// another when it is empty; the result is the same either way.
Components components(const Labels& labels, bool include_none, const ForEach& for_each = {});

// Distance from every set pixel to the nearest unset pixel centre, 0 for unset
// pixels. With outside_is_background the frame just beyond the border counts as unset.
Distances edt(const Mask& mask, bool outside_is_background);

// One-dimensional squared-distance transform of f[0..n) into d (lower envelope
// of parabolas). v holds n indices and z n + 1 boundaries of scratch.
void edt_1d(std::span<const double> f, std::size_t n, std::span<double> d, std::span<std::size_t> v,
            std::span<double> z);

// Distance from every pixel to the nearest set pixel, 0 for set pixels.
Distances distance_to(const Mask& mask);

// Erosion then dilation by radius, clipped to the input mask.
Mask opening(const Mask& mask, float radius);

// Dilation then erosion by radius: the complement's opening, complemented.
// Gaps narrower than about twice the radius fill; the grid border is not a wall.
Mask closing(const Mask& mask, float radius);

}  // namespace autodigitize::raster
