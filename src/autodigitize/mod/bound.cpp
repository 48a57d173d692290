// Noise in artwork, and a bound on its regions.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "autodigitize/mod/trial_pool.hpp"
#include "autodigitize/mod/work.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize::work {

namespace {

// Each round merges specks up to this many times the last round's size.
constexpr double SPECK_GROWTH = 2.0;

// The smallest patch (mm²) a fill sews cleanly, the default speck size.
constexpr double STITCHABLE_MM2 = 1.0;
// A patch of fewer artwork pixels than this (2 × 2) is the artwork's own grain,
// however large enlarging makes it: random pixels of a small image come out as
// squares of several mm² each.
constexpr double GRAIN_PX = 4.0;
// Artwork with at least this share of its pixels in specks is noise. Random
// pixels (30 to 2,000 pixels wide, PNG or dithered GIF) measured 0.82-1.0,
// clip art with hatching, shading and dots up to 0.04, photographs up to 0.14.
constexpr double NOISE_SHARE = 0.5;

std::size_t colour_regions(const raster::Labels& labels) {
  return raster::components(labels, false, on_shared_pool).pixels.size();
}

// Leaves the MAX_REGIONS largest colour regions, the first on equal sizes.
void drop_smallest(raster::Labels& labels) {
  const raster::Components comps = raster::components(labels, false, on_shared_pool);
  if (comps.pixels.size() <= MAX_REGIONS) return;
  std::vector<std::size_t> order(comps.pixels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return comps.pixels[a].size() > comps.pixels[b].size(); });
  for (std::size_t k = MAX_REGIONS; k < order.size(); ++k)
    for (const std::uint32_t p : comps.pixels[order[k]]) labels.data[p] = raster::NO_LABEL;
}

// The share of labelled pixels in components smaller than the limit.
double speck_share(const raster::Labels& labels, double limit_px) {
  const raster::Components comps = raster::components(labels, false, on_shared_pool);
  std::size_t in_specks = 0, labelled = 0;
  for (const auto& pixels : comps.pixels) {
    labelled += pixels.size();
    if (static_cast<double>(pixels.size()) < limit_px) in_specks += pixels.size();
  }
  return labelled ? static_cast<double>(in_specks) / static_cast<double>(labelled) : 0.0;
}

}  // namespace

bool looks_like_noise(const Work& w) {
  const double s = w.size.s, grain = s / w.size.natural;  // working pixels per artwork pixel
  const double limit_px = std::max(std::ceil(STITCHABLE_MM2 * s * s), GRAIN_PX * grain * grain);
  // A photograph's labels come from a softened image that hides its grain.
  const double share =
      w.softened.empty() ? speck_share(w.labels, limit_px) : speck_share(nearest_labels(w, w.colour), limit_px);
  return share >= NOISE_SHARE;
}

Specks bound_regions(raster::Labels& labels, Specks merged, double s) {
  return *bound_regions(labels, merged, s, [] { return true; });
}

std::optional<Specks> bound_regions(raster::Labels& labels, Specks merged, double s, const GoOn& go_on) {
  if (colour_regions(labels) <= MAX_REGIONS) return merged;
  // Past the whole image's area a larger size merges nothing more.
  const double image_mm2 = double(labels.w) * double(labels.h) / (s * s);
  double size = std::max(merged.mm2, 1.0 / (s * s));
  do {
    size *= SPECK_GROWTH;
    merged.count += merge_specks(labels, size, s);
    merged.mm2 = size;
    if (!go_on()) return std::nullopt;
  } while (colour_regions(labels) > MAX_REGIONS && size < image_mm2);
  drop_smallest(labels);
  merged.bounded = true;
  return merged;
}

}  // namespace autodigitize::work
