// A bound on the regions of noisy artwork.
#include <algorithm>
#include <numeric>

#include "autodigitize/mod/work.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize::work {

namespace {

// Each round merges specks up to this many times the last round's size.
constexpr double SPECK_GROWTH = 2.0;

std::size_t colour_regions(const raster::Labels& labels) { return raster::components(labels, false).pixels.size(); }

// Leaves the MAX_REGIONS largest colour regions, the first on equal sizes.
void drop_smallest(raster::Labels& labels) {
  const raster::Components comps = raster::components(labels, false);
  if (comps.pixels.size() <= MAX_REGIONS) return;
  std::vector<std::size_t> order(comps.pixels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return comps.pixels[a].size() > comps.pixels[b].size(); });
  for (std::size_t k = MAX_REGIONS; k < order.size(); ++k)
    for (const std::uint32_t p : comps.pixels[order[k]]) labels.data[p] = raster::NO_LABEL;
}

}  // namespace

Specks bound_regions(raster::Labels& labels, Specks merged, double s) {
  if (colour_regions(labels) <= MAX_REGIONS) return merged;
  // Past the whole image's area a larger size merges nothing more.
  const double image_mm2 = double(labels.w) * double(labels.h) / (s * s);
  double size = std::max(merged.mm2, 1.0 / (s * s));
  do {
    size *= SPECK_GROWTH;
    merged.count += merge_specks(labels, size, s);
    merged.mm2 = size;
  } while (colour_regions(labels) > MAX_REGIONS && size < image_mm2);
  drop_smallest(labels);
  merged.bounded = true;
  return merged;
}

}  // namespace autodigitize::work
