#include <algorithm>
#include <cmath>
#include <limits>

#include "autodigitize/raster/raster.hpp"

namespace autodigitize::raster {

namespace {

// Columns are transformed this many at a time through a transposed tile, so
// the strided reads of a row-major frame touch each cache line once.
constexpr std::size_t COLUMN_TILE = 16;

struct Scratch {
  std::vector<double> f, d, z;
  std::vector<std::size_t> v;
  explicit Scratch(std::size_t n) : f(n), d(n), z(n + 1), v(n) {}
};

// Column pass then row pass of edt_1d over a padded frame of fw × fh values.
void transform_frame(std::vector<double>& frame, std::size_t fw, std::size_t fh) {
  Scratch s(std::max(fw, fh));
  std::vector<double> tile(COLUMN_TILE * fh);
  for (std::size_t x0 = 0; x0 < fw; x0 += COLUMN_TILE) {
    const std::size_t cols = std::min(COLUMN_TILE, fw - x0);
    for (std::size_t y = 0; y < fh; ++y) {
      const double* row = &frame[y * fw + x0];
      for (std::size_t c = 0; c < cols; ++c) tile[c * fh + y] = row[c];
    }
    for (std::size_t c = 0; c < cols; ++c) {
      std::span<double> col(&tile[c * fh], fh);
      edt_1d(col, fh, s.d, s.v, s.z);
      std::copy_n(s.d.begin(), fh, col.begin());
    }
    for (std::size_t y = 0; y < fh; ++y) {
      double* row = &frame[y * fw + x0];
      for (std::size_t c = 0; c < cols; ++c) row[c] = tile[c * fh + y];
    }
  }
  for (std::size_t y = 0; y < fh; ++y) {
    std::span<double> row(&frame[y * fw], fw);
    edt_1d(row, fw, s.d, s.v, s.z);
    std::copy_n(s.d.begin(), fw, row.begin());
  }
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

Distances edt(const Mask& mask, bool outside_is_background) {
  require_valid(mask);
  Distances out = Distances::like(mask);
  if (mask.empty()) return out;
  const std::size_t fw = mask.w + 2;
  const std::size_t fh = mask.h + 2;
  std::vector<double> frame(fw * fh, outside_is_background ? 0.0 : FAR_SQUARED);
  for (std::size_t y = 0; y < mask.h; ++y) {
    for (std::size_t x = 0; x < mask.w; ++x) {
      frame[(y + 1) * fw + x + 1] = mask.data[y * mask.w + x] ? FAR_SQUARED : 0.0;
    }
  }
  transform_frame(frame, fw, fh);
  for (std::size_t y = 0; y < mask.h; ++y) {
    for (std::size_t x = 0; x < mask.w; ++x) {
      out.data[y * mask.w + x] = static_cast<float>(std::sqrt(frame[(y + 1) * fw + x + 1]));
    }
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
