// Marks of the background's colour that lie inside the artwork and differ
// from the page: kept apart from the background so that they are sewn.
#include <algorithm>
#include <cmath>
#include <limits>

#include "autodigitize/mod/trial_pool.hpp"
#include "autodigitize/mod/work.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize::work {
namespace {

// A piece whose mean colour lies this far (OKLab) from the page's is a mark:
// about twice the step the eye just tells apart, so anti-aliasing and noise
// on a page's enclosed holes stay well below it.
constexpr double MARK_DISTANCE = 0.02;
// The colour a mark takes must be a near shade of it (OKLab): a light patch
// is not sewn in black because black is the only other colour asked for.
constexpr double MARK_REACH = 0.15;

struct Mean {
  double l = 0.0, a = 0.0, b = 0.0;
  std::size_t n = 0;
  void add(const color::Oklab& c) {
    l += c[0];
    a += c[1];
    b += c[2];
    ++n;
  }
  color::Oklab value() const {
    const double k = n ? 1.0 / static_cast<double>(n) : 0.0;
    return {static_cast<float>(l * k), static_cast<float>(a * k), static_cast<float>(b * k)};
  }
};

double distance(const color::Oklab& x, const color::Oklab& y) {
  return std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
}

bool on_border(std::uint32_t p, std::size_t w, std::size_t h) {
  const std::size_t x = p % w, y = p / w;
  return x == 0 || y == 0 || x + 1 == w || y + 1 == h;
}

// The detected colour nearest to c other than `skip`.
std::optional<std::uint16_t> nearest_other(const std::vector<color::Swatch>& swatches, const color::Oklab& c,
                                           std::size_t skip) {
  std::optional<std::uint16_t> best;
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    if (i == skip) continue;
    const double d = distance(swatches[i].lab, c);
    if (d < best_d) {
      best_d = d;
      best = static_cast<std::uint16_t>(i);
    }
  }
  return best;
}

}  // namespace

void keep_enclosed_marks(Work& w, std::size_t background) {
  const raster::Labels& labels = w.labels;
  if (labels.empty() || w.colour.size() != labels.data.size()) return;
  const raster::Components comps = raster::components(labels, false, on_shared_pool);
  std::vector<const std::vector<std::uint32_t>*> inside;
  Mean page;
  for (const auto& px : comps.pixels) {
    if (px.empty() || labels.data[px.front()] != background) continue;
    const bool open = std::any_of(px.begin(), px.end(), [&](std::uint32_t p) { return on_border(p, labels.w, labels.h); });
    if (!open) {
      inside.push_back(&px);
      continue;
    }
    for (const std::uint32_t p : px) page.add(w.colour[p]);
  }
  if (page.n == 0) return;
  const color::Oklab page_colour = page.value();
  for (const auto* px : inside) {
    Mean mean;
    for (const std::uint32_t p : *px) mean.add(w.colour[p]);
    if (!(distance(mean.value(), page_colour) > MARK_DISTANCE)) continue;
    const auto to = nearest_other(w.swatches, mean.value(), background);
    if (!to || !(distance(w.swatches[*to].lab, mean.value()) <= MARK_REACH)) continue;
    for (const std::uint32_t p : *px) w.labels.data[p] = *to;
  }
}

}  // namespace autodigitize::work
