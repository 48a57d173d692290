// Whether a narrow part sticking out of a region's body is a real satin arm.
#include <algorithm>
#include <cmath>
#include <vector>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize {

namespace {

// An arm smaller than 0.6 r² is a notch, not an arm.
constexpr float MIN_AREA_PER_R2 = 0.6f;
// At least 2 mm long and three times as long as wide.
constexpr double MIN_LENGTH_MM = 2.0;
constexpr double MIN_ASPECT = 3.0;
// Widths are compared a quarter and three quarters of the way out, each
// within 5 % of the reach plus one pixel; the outer one keeps 60 % of the inner.
constexpr float NEAR_AT = 0.25f;
constexpr float FAR_AT = 0.75f;
constexpr float BAND_PER_REACH = 0.05f;
constexpr float BAND_PX = 1.0f;
constexpr float KEEPS_WIDTH = 0.6f;

// The number of 8-connected groups of the pixels (row-major indices, ascending).
std::size_t groups_of(const std::vector<std::uint32_t>& pixels, std::size_t width) {
  std::vector<std::uint8_t> seen(pixels.size(), 0);
  std::size_t groups = 0;
  std::vector<std::size_t> stack;
  const auto index_of = [&](std::size_t x, std::size_t y) -> std::ptrdiff_t {
    const auto v = static_cast<std::uint32_t>(y * width + x);
    const auto it = std::lower_bound(pixels.begin(), pixels.end(), v);
    return it != pixels.end() && *it == v ? it - pixels.begin() : -1;
  };
  for (std::size_t start = 0; start < pixels.size(); ++start) {
    if (seen[start]) continue;
    ++groups;
    seen[start] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t k = stack.back();
      stack.pop_back();
      const std::size_t x = pixels[k] % width, y = pixels[k] / width;
      for (std::size_t yy = y > 0 ? y - 1 : 0; yy <= y + 1; ++yy) {
        for (std::size_t xx = x > 0 ? x - 1 : 0; xx <= std::min(x + 1, width - 1); ++xx) {
          const std::ptrdiff_t j = index_of(xx, yy);
          if (j < 0 || seen[static_cast<std::size_t>(j)]) continue;
          seen[static_cast<std::size_t>(j)] = 1;
          stack.push_back(static_cast<std::size_t>(j));
        }
      }
    }
  }
  return groups;
}

}  // namespace

const raster::Distances& ArmBody::away() {
  if (!away_) away_ = raster::distance_to(mask_);
  return *away_;
}

bool arm_is_real(std::span<const std::uint32_t> arm, std::size_t width, ArmBody& body, float r, double s) {
  const std::size_t area = arm.size();
  if (static_cast<float>(area) < MIN_AREA_PER_R2 * r * r) return false;
  const raster::Mask& shape = body.mask();
  if (width == 0 || shape.w != width) return false;
  const std::size_t height = shape.h;

  std::vector<std::uint32_t> contacts;
  std::size_t x_min = width, x_max = 0, y_min = height, y_max = 0;
  for (const std::uint32_t k : arm) {
    const std::size_t x = k % width, y = k / width;
    if (y >= height) return false;
    x_min = std::min(x_min, x);
    x_max = std::max(x_max, x);
    y_min = std::min(y_min, y);
    y_max = std::max(y_max, y);
    const bool touches = (x > 0 && shape.at(x - 1, y)) || (x + 1 < width && shape.at(x + 1, y)) ||
                         (y > 0 && shape.at(x, y - 1)) || (y + 1 < height && shape.at(x, y + 1));
    if (touches) contacts.push_back(k);
  }
  std::sort(contacts.begin(), contacts.end());
  if (contacts.empty() || groups_of(contacts, width) != 1) return false;

  const double length = std::hypot(static_cast<double>(x_max - x_min + 1), static_cast<double>(y_max - y_min + 1));
  if (length / s < MIN_LENGTH_MM || length < MIN_ASPECT * static_cast<double>(area) / std::max(length, 1.0))
    return false;

  // Every pixel outside the arm's box is background, and the transform counts
  // the space past its edges as background: the arm's box alone gives the
  // same distances inside it.
  const Crop box = crop(arm, width, height, 0);
  const raster::Distances inside = raster::edt(box.mask, true);
  const auto inside_at = [&](std::uint32_t k) {
    return inside.at(k % width - box.x0, k / width - box.y0);
  };
  const raster::Distances& away = body.away();
  float reach = 0.0f;
  for (const std::uint32_t k : arm) reach = std::max(reach, away.data[k]);
  const float band = BAND_PER_REACH * reach + BAND_PX;
  float a = 0.0f, b = 0.0f;
  for (const std::uint32_t k : arm) {
    if (std::abs(away.data[k] - FAR_AT * reach) <= band) a = std::max(a, inside_at(k));
    if (std::abs(away.data[k] - NEAR_AT * reach) <= band) b = std::max(b, inside_at(k));
  }
  return a >= KEEPS_WIDTH * b;
}

bool arm_is_real(std::span<const std::uint32_t> arm, std::size_t width, const raster::Mask& body, float r, double s) {
  ArmBody judged(body);
  return arm_is_real(arm, width, judged, r, s);
}

}  // namespace autodigitize
