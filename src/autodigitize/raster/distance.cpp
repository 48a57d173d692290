#include <algorithm>
#include <cmath>
#include <limits>

#include "autodigitize/raster/raster.hpp"

namespace autodigitize::raster {

namespace {

// Column gap of a pixel without any unset pixel in its column.
constexpr float NO_ZERO = std::numeric_limits<float>::infinity();

// The column pass over a two-level frame: the one-dimensional transform of a
// column of 0 and FAR_SQUARED values is the squared distance to the nearest 0
// in that column, or FAR_SQUARED when it has none. Two sweeps over the rows
// find that distance for every pixel at once, reading memory in order. The
// distances (whole numbers, exact in a float) go straight into the result
// grid, which the row pass then overwrites row by row.
void column_gaps(const Mask& mask, bool outside_is_background, PixelVector<float>& gap) {
  const std::size_t w = mask.w, h = mask.h;
  // Distance to the margin row just beyond the border, or none.
  const float edge = outside_is_background ? 1.0f : NO_ZERO;
  for (std::size_t x = 0; x < w; ++x) gap[x] = mask.data[x] ? edge : 0.0f;
  for (std::size_t y = 1; y < h; ++y) {
    const std::size_t row = y * w;
    for (std::size_t x = 0; x < w; ++x) gap[row + x] = mask.data[row + x] ? gap[row - w + x] + 1.0f : 0.0f;
  }
  for (std::size_t x = 0; x < w; ++x) {
    const std::size_t i = (h - 1) * w + x;
    gap[i] = std::min(gap[i], mask.data[i] ? edge : 0.0f);
  }
  for (std::size_t y = h - 1; y-- > 0;) {
    const std::size_t row = y * w;
    for (std::size_t x = 0; x < w; ++x) gap[row + x] = std::min(gap[row + x], gap[row + w + x] + 1.0f);
  }
}

double squared(float gap) {
  if (gap == NO_ZERO) return FAR_SQUARED;
  const double g = static_cast<double>(gap);
  return g * g;
}

}  // namespace

void edt_1d(std::span<const double> f, std::size_t n, std::span<double> d, std::span<std::size_t> v,
            std::span<double> z) {
  if (n == 0) return;
  constexpr double INF = std::numeric_limits<double>::infinity();
  auto sq = [](std::size_t q) { return static_cast<double>(q) * static_cast<double>(q); };
  std::size_t k = 0;
  v[0] = 0;
  z[0] = -INF;
  z[1] = INF;
  for (std::size_t q = 1; q < n; ++q) {
    double s = 0.0;
    while (true) {
      const std::size_t vk = v[k];
      s = ((f[q] + sq(q)) - (f[vk] + sq(vk))) / (2.0 * (static_cast<double>(q) - static_cast<double>(vk)));
      if (s > z[k] || k == 0) break;
      --k;
    }
    // With k = 0, z[0] = −∞ so the loop above never steps below the first parabola.
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = INF;
  }
  k = 0;
  for (std::size_t q = 0; q < n; ++q) {
    while (z[k + 1] < static_cast<double>(q)) ++k;
    const double dq = static_cast<double>(q) - static_cast<double>(v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

// Separable and exact: the column pass of a padded frame, then edt_1d along
// each row. Margin rows only feed the columns, so only interior rows are
// transformed; the margin columns hold 0 (outside as background) or FAR_SQUARED.
Distances edt(const Mask& mask, bool outside_is_background) {
  require_valid(mask);
  Distances out = Distances::like(mask);
  if (mask.empty()) return out;
  column_gaps(mask, outside_is_background, out.data);
  const std::size_t fw = mask.w + 2;
  const double margin = outside_is_background ? 0.0 : FAR_SQUARED;
  std::vector<double> f(fw), d(fw), z(fw + 1);
  std::vector<std::size_t> v(fw);
  for (std::size_t y = 0; y < mask.h; ++y) {
    const std::size_t row = y * mask.w;
    f[0] = margin;
    f[fw - 1] = margin;
    for (std::size_t x = 0; x < mask.w; ++x) f[x + 1] = squared(out.data[row + x]);
    edt_1d(f, fw, d, v, z);
    for (std::size_t x = 0; x < mask.w; ++x) out.data[row + x] = static_cast<float>(std::sqrt(d[x + 1]));
  }
  return out;
}

Distances distance_to(const Mask& mask) {
  Mask inverted = mask;
  for (auto& v : inverted.data) v = !v;
  return edt(inverted, false);
}

Mask opening(const Mask& mask, float radius) {
  const Distances d = edt(mask, true);
  Mask core = Mask::like(mask);
  bool any = false;
  for (std::size_t i = 0; i < d.data.size(); ++i) {
    core.data[i] = d.data[i] > radius;
    any = any || core.data[i];
  }
  Mask out = Mask::like(mask);
  if (!any) return out;
  const Distances e = distance_to(core);
  const float reach = radius + 0.5f;
  for (std::size_t i = 0; i < out.data.size(); ++i) out.data[i] = mask.data[i] && e.data[i] <= reach;
  return out;
}

Mask closing(const Mask& mask, float radius) {
  require_valid(mask);
  Mask background = mask;
  for (auto& v : background.data) v = !v;
  // Erode the background with the border not counting as shape, then grow it back.
  const Distances d = edt(background, false);
  Mask core = Mask::like(mask);
  for (std::size_t i = 0; i < d.data.size(); ++i) core.data[i] = d.data[i] > radius;
  const Distances e = distance_to(core);
  const float reach = radius + 0.5f;
  Mask out = Mask::like(mask);
  for (std::size_t i = 0; i < out.data.size(); ++i) {
    const bool open_background = background.data[i] && e.data[i] <= reach;
    out.data[i] = !open_background;
  }
  return out;
}

}  // namespace autodigitize::raster
