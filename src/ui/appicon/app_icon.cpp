#include "ui/appicon/app_icon.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

extern const unsigned char velmora_app_icon_png[];
extern const std::size_t velmora_app_icon_png_size;

namespace ui::theme {
namespace {

// Lanczos window radius in source pixels (at magnification; scaled when shrinking).
constexpr double LANCZOS_RADIUS = 3.0;

double sinc(double x) {
  if (std::abs(x) < 1e-9) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos3(double x) { return std::abs(x) < LANCZOS_RADIUS ? sinc(x) * sinc(x / LANCZOS_RADIUS) : 0.0; }

// Taps of one output sample: the first source index and normalised weights.
struct Taps {
  std::size_t first = 0;
  std::vector<double> weights;
};

// Filter taps for every output position along one axis. When shrinking, the
// kernel widens by the scale so every source pixel contributes.
std::vector<Taps> axis_taps(std::uint32_t src_len, std::uint32_t dst_len) {
  const double scale = static_cast<double>(src_len) / dst_len;
  const double support = LANCZOS_RADIUS * std::max(scale, 1.0);
  const double stretch = std::max(scale, 1.0);
  std::vector<Taps> out(dst_len);
  for (std::uint32_t i = 0; i < dst_len; ++i) {
    const double centre = (i + 0.5) * scale;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - support));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
    const std::int64_t first = std::max<std::int64_t>(lo, 0);
    const std::int64_t last = std::min<std::int64_t>(hi, static_cast<std::int64_t>(src_len) - 1);
    Taps& t = out[i];
    t.first = static_cast<std::size_t>(first);
    double sum = 0;
    for (std::int64_t s = first; s <= last; ++s) {
      const double w = lanczos3((static_cast<double>(s) + 0.5 - centre) / stretch);
      t.weights.push_back(w);
      sum += w;
    }
    if (sum != 0) {
      for (double& w : t.weights) w /= sum;
    }
  }
  return out;
}

std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

imageio::Image app_icon() {
  auto decoded = imageio::decode(std::span(velmora_app_icon_png, velmora_app_icon_png_size));
  assert(decoded && decoded->width == APP_ICON_SIDE && decoded->height == APP_ICON_SIDE);
  return decoded ? std::move(*decoded) : imageio::Image{};
}

imageio::Image resize_lanczos3(const imageio::Image& src, std::uint32_t width, std::uint32_t height) {
  imageio::Image dst{width, height, {}};
  if (width == 0 || height == 0 || src.width == 0 || src.height == 0) return dst;
  const auto tx = axis_taps(src.width, width);
  const auto ty = axis_taps(src.height, height);
  // Source rows are filtered horizontally one at a time, as the vertical pass
  // first needs them, and kept in a ring as deep as the widest vertical
  // filter: the window of rows only moves down, so a row is overwritten only
  // once no later output row reads it. Nothing of the size of the source is
  // allocated, which a large icon would pay for in page faults.
  std::size_t depth = 1;
  for (const Taps& t : ty) depth = std::max(depth, t.weights.size());
  const std::size_t mid_row = std::size_t{width} * 4;
  std::vector<double> mid(depth * mid_row);
  std::vector<double> pre(std::size_t{src.width} * 4);
  std::size_t filtered = 0;  // source rows filtered so far
  auto filter_row = [&](std::size_t y) {
    // Premultiplied, so colour is weighted by coverage.
    const std::uint8_t* in = &src.rgba[y * src.width * 4];
    for (std::size_t i = 0; i < src.width; ++i) {
      const double a = in[i * 4 + 3] / 255.0;
      for (int c = 0; c < 3; ++c) pre[i * 4 + c] = in[i * 4 + c] * a;
      pre[i * 4 + 3] = in[i * 4 + 3];
    }
    double* out = &mid[(y % depth) * mid_row];
    for (std::uint32_t x = 0; x < width; ++x) {
      const Taps& t = tx[x];
      double acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const double* p = &pre[(t.first + k) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * t.weights[k];
      }
      std::copy(acc, acc + 4, out + std::size_t{x} * 4);
    }
  };
  dst.rgba.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const Taps& t = ty[y];
    for (; filtered < t.first + t.weights.size(); ++filtered) filter_row(filtered);
    for (std::uint32_t x = 0; x < width; ++x) {
      double acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const double* p = &mid[((t.first + k) % depth) * mid_row + std::size_t{x} * 4];
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * t.weights[k];
      }
      std::uint8_t* out = &dst.rgba[(std::size_t{y} * width + x) * 4];
      const double a = std::clamp(acc[3], 0.0, 255.0);
      out[3] = to_byte(a);
      for (int c = 0; c < 3; ++c) out[c] = a > 0 ? to_byte(acc[c] / (a / 255.0)) : 0;
    }
  }
  return dst;
}

imageio::Image app_icon_sized(std::uint32_t size) {
  imageio::Image icon = app_icon();
  if (size == icon.width) return icon;
  return resize_lanczos3(icon, size, size);
}

}  // namespace ui::theme
