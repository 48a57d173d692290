#pragma once
// Artwork drawn in code for the auto-digitize tests and benchmarks: discs,
// rings, bands, lines, gradients and specks on an RGBA canvas, edges
// anti-aliased by 4 × 4 supersampling.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "imageio/imageio.hpp"
#include "support/rng.hpp"

namespace test_art {

using Rgb = std::array<std::uint8_t, 3>;

inline constexpr Rgb WHITE{255, 255, 255};
inline constexpr Rgb BLACK{0, 0, 0};
inline constexpr Rgb GOLD{232, 178, 40};
inline constexpr Rgb RED{200, 30, 40};
inline constexpr Rgb NAVY{20, 35, 110};

struct Canvas {
  imageio::Image image;

  Canvas(std::uint32_t w, std::uint32_t h, Rgb fill = WHITE, std::uint8_t alpha = 255) {
    image.width = w;
    image.height = h;
    image.rgba.resize(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
      image.rgba[4 * i] = fill[0];
      image.rgba[4 * i + 1] = fill[1];
      image.rgba[4 * i + 2] = fill[2];
      image.rgba[4 * i + 3] = alpha;
    }
  }

  void put(std::size_t x, std::size_t y, Rgb c, std::uint8_t alpha = 255) {
    std::uint8_t* p = &image.rgba[4 * (y * image.width + x)];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = alpha;
  }

  // Paints the points (x, y) in image pixels where inside holds, within the box,
  // blending edge pixels by their covered share (aa) or by their centres.
  void paint(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside, Rgb c,
             bool aa = true) {
    const auto lo = [](double v) { return static_cast<std::size_t>(std::max(std::floor(v), 0.0)); };
    const std::size_t xa = lo(x0), ya = lo(y0);
    const std::size_t xb = std::min<std::size_t>(image.width, static_cast<std::size_t>(std::max(std::ceil(x1), 0.0)));
    const std::size_t yb = std::min<std::size_t>(image.height, static_cast<std::size_t>(std::max(std::ceil(y1), 0.0)));
    constexpr int N = 4;
    for (std::size_t y = ya; y < yb; ++y) {
      for (std::size_t x = xa; x < xb; ++x) {
        int hits = 0;
        if (aa) {
          for (int sy = 0; sy < N; ++sy)
            for (int sx = 0; sx < N; ++sx)
              hits += inside(double(x) + (sx + 0.5) / N, double(y) + (sy + 0.5) / N) ? 1 : 0;
        } else {
          hits = inside(double(x) + 0.5, double(y) + 0.5) ? N * N : 0;
        }
        if (hits == 0) continue;
        std::uint8_t* p = &image.rgba[4 * (y * image.width + x)];
        const double k = double(hits) / (N * N);
        for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<std::uint8_t>(std::lround(p[ch] * (1 - k) + c[ch] * k));
        p[3] = static_cast<std::uint8_t>(std::lround(p[3] * (1 - k) + 255 * k));
      }
    }
  }

  void disc(double cx, double cy, double r, Rgb c, bool aa = true) {
    paint(cx - r, cy - r, cx + r, cy + r, [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, c, aa);
  }

  void ring(double cx, double cy, double r_in, double r_out, Rgb c, bool aa = true) {
    paint(cx - r_out, cy - r_out, cx + r_out, cy + r_out,
          [=](double x, double y) {
            const double d = std::hypot(x - cx, y - cy);
            return d <= r_out && d >= r_in;
          },
          c, aa);
  }

  // The rectangle [x0, x1) × [y0, y1) in whole pixels.
  void band(std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1, Rgb c, std::uint8_t alpha = 255) {
    for (std::size_t y = y0; y < y1; ++y)
      for (std::size_t x = x0; x < x1; ++x) put(x, y, c, alpha);
  }

  // A speck: a square of side `side` pixels with its top-left at (x, y).
  void speck(std::size_t x, std::size_t y, std::size_t side, Rgb c) { band(x, y, x + side, y + side, c); }

  // A line from a to b, `width` pixels wide with round ends.
  void line(double ax, double ay, double bx, double by, double width, Rgb c, bool aa = true) {
    const double h = width / 2;
    paint(std::min(ax, bx) - h, std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h,
          [=](double x, double y) {
            const double dx = bx - ax, dy = by - ay;
            const double len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
            return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= h;
          },
          c, aa);
  }

  // The rectangle [x0, x1) × [y0, y1) shading from `from` at x0 to `to` at x1.
  void gradient(std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1, Rgb from, Rgb to) {
    for (std::size_t y = y0; y < y1; ++y) {
      for (std::size_t x = x0; x < x1; ++x) {
        const double t = x1 - x0 > 1 ? double(x - x0) / double(x1 - x0 - 1) : 0.0;
        Rgb c;
        for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<std::uint8_t>(std::lround(from[ch] + (to[ch] - from[ch]) * t));
        put(x, y, c);
      }
    }
  }

  // Adds up to ±amplitude to every colour channel, the same way every run.
  void noise(int amplitude, std::uint64_t seed = 0x9E3779B97F4A7C15ull) {
    test_support::Rng rng{seed};
    for (std::size_t i = 0; i < image.rgba.size(); ++i) {
      if (i % 4 == 3) continue;
      const int v = image.rgba[i] + static_cast<int>(rng.below(2 * amplitude + 1)) - amplitude;
      image.rgba[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
};

// The four-colour logo on white: a gold disc, a red bar across it, a navy ring
// 3 mm wide around it and black lines 0.7 mm wide, for artwork `size` pixels
// square sewn `width_mm` wide.
inline imageio::Image logo(std::uint32_t size = 1000, double width_mm = 90.0) {
  Canvas c(size, size);
  const double px = double(size) / width_mm;  // pixels per millimetre
  const double mid = size / 2.0;
  c.ring(mid, mid, 30 * px, 33 * px, NAVY);
  c.disc(mid, mid, 25 * px, GOLD);
  c.paint(mid - 20 * px, mid - 4 * px, mid + 20 * px, mid + 4 * px, [](double, double) { return true; }, RED);
  for (int k = -1; k <= 1; ++k)
    c.line(mid - 38 * px, mid + (37 + 2 * k) * px, mid + 38 * px, mid + (37 + 2 * k) * px, 0.7 * px, BLACK);
  c.line(mid - 38 * px, mid - 40 * px, mid + 38 * px, mid - 40 * px, 0.7 * px, BLACK);
  return c.image;
}

// A noisy photo-like gradient: dark blue to light orange across, red to green down.
inline imageio::Image noisy_gradient(std::uint32_t w = 2000, std::uint32_t h = 1500) {
  Canvas c(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const double u = double(x) / double(w - 1), v = double(y) / double(h - 1);
      const Rgb col{static_cast<std::uint8_t>(std::lround(30 + 200 * u * (1 - 0.4 * v))),
                    static_cast<std::uint8_t>(std::lround(40 + 120 * v + 40 * u)),
                    static_cast<std::uint8_t>(std::lround(120 * (1 - u) + 40))};
      c.put(x, y, col);
    }
  }
  c.noise(12);
  return c.image;
}

}  // namespace test_art
