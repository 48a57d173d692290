#include "vision/deskew.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vision {

namespace {

using geom::Pt;

constexpr double RAD_PER_DEG = std::numbers::pi / 180.0;
// The ink is sampled on a grid no finer than this many samples along the longer side.
constexpr std::uint32_t SAMPLE_SIDE = 800;
// The angle search: whole degrees first, then tenths around the best.
constexpr double COARSE_STEP_DEG = 1.0;
constexpr double FINE_STEP_DEG = 0.1;
// Near 45° a turned rectangle's bounds no longer tell its sides apart.
constexpr double MIN_DET = 1e-6;
// Grey levels of the ink threshold.
constexpr int LEVELS = 256;

// Luminance of RGBA over white.
std::vector<std::uint8_t> grey_over_white(const imageio::Image& img) {
  const std::size_t n = std::size_t{img.width} * img.height;
  std::vector<std::uint8_t> g(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned a = img.rgba[i * 4 + 3];
    // Rec. 601 luma weights in 1/256ths.
    const unsigned y = (77u * img.rgba[i * 4] + 150u * img.rgba[i * 4 + 1] + 29u * img.rgba[i * 4 + 2]) >> 8;
    g[i] = static_cast<std::uint8_t>((y * a + 255u * (255u - a)) / 255u);
  }
  return g;
}

// Otsu's threshold: grey levels at or below it form the darker class.
int otsu(const std::vector<std::uint32_t>& hist, std::size_t total) {
  double sum = 0.0;
  for (int i = 0; i < LEVELS; ++i) sum += double(i) * hist[std::size_t(i)];
  double below = 0.0, sum_below = 0.0, best = -1.0;
  int threshold = 0;
  for (int t = 0; t < LEVELS; ++t) {
    below += hist[std::size_t(t)];
    sum_below += double(t) * hist[std::size_t(t)];
    const double above = double(total) - below;
    if (below == 0.0 || above == 0.0) continue;
    const double m0 = sum_below / below, m1 = (sum - sum_below) / above;
    const double between = below * above * (m0 - m1) * (m0 - m1);
    if (between > best) {
      best = between;
      threshold = t;
    }
  }
  return threshold;
}

// Sample positions of the ink: the minority side of the threshold, so light
// text on a dark ground counts as well as dark on light.
std::vector<Pt> ink_samples(const imageio::Image& img) {
  const std::vector<std::uint8_t> g = grey_over_white(img);
  const std::uint32_t step = std::max<std::uint32_t>(1, std::max(img.width, img.height) / SAMPLE_SIDE);
  std::vector<std::uint32_t> hist(LEVELS, 0);
  std::size_t total = 0;
  for (std::uint32_t y = 0; y < img.height; y += step)
    for (std::uint32_t x = 0; x < img.width; x += step, ++total) ++hist[g[std::size_t{y} * img.width + x]];
  if (total == 0) return {};
  const int t = otsu(hist, total);
  std::size_t dark = 0;
  for (int i = 0; i <= t; ++i) dark += hist[std::size_t(i)];
  if (dark == 0 || dark == total) return {};
  const bool ink_is_dark = dark * 2 <= total;
  std::vector<Pt> pts;
  for (std::uint32_t y = 0; y < img.height; y += step)
    for (std::uint32_t x = 0; x < img.width; x += step) {
      const bool is_dark = g[std::size_t{y} * img.width + x] <= t;
      if (is_dark == ink_is_dark) pts.push_back({double(x / step), double(y / step)});
    }
  return pts;
}

// How sharply the ink falls into rows at this angle: the sum of squared counts
// of one-sample-high rows across the turned direction.
double row_score(const std::vector<Pt>& pts, double angle_deg, double reach) {
  const double c = std::cos(angle_deg * RAD_PER_DEG), s = std::sin(angle_deg * RAD_PER_DEG);
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(2.0 * reach) + 2, 0);
  for (const Pt& p : pts) ++rows[static_cast<std::size_t>(p.y * c - p.x * s + reach)];
  double score = 0.0;
  for (std::uint32_t n : rows) score += double(n) * double(n);
  return score;
}

struct Best {
  double angle = 0.0;
  double score = -1.0;
};

Best search(const std::vector<Pt>& pts, double reach, double from, double to, double step, Best best) {
  const auto n = static_cast<int>(std::lround((to - from) / step));
  for (int i = 0; i <= n; ++i) {
    const double a = from + step * i;
    const double s = row_score(pts, a, reach);
    // Ties keep the angle nearer level.
    if (s > best.score || (s == best.score && std::fabs(a) < std::fabs(best.angle))) best = {a, s};
  }
  return best;
}

geom::Pt turn(geom::Pt p, double angle_deg) {
  const double c = std::cos(angle_deg * RAD_PER_DEG), s = std::sin(angle_deg * RAD_PER_DEG);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

}  // namespace

double text_angle(const imageio::Image& image) {
  if (image.width == 0 || image.height == 0) return 0.0;
  const std::vector<Pt> pts = ink_samples(image);
  if (pts.empty()) return 0.0;
  double reach = 1.0;
  for (const Pt& p : pts) reach = std::max(reach, p.len() + 1.0);
  Best best = search(pts, reach, 0.0, 0.0, COARSE_STEP_DEG, {});
  best = search(pts, reach, -MAX_SKEW_DEG, MAX_SKEW_DEG, COARSE_STEP_DEG, best);
  const double around = best.angle;
  best = search(pts, reach, std::max(-MAX_SKEW_DEG, around - COARSE_STEP_DEG),
                std::min(MAX_SKEW_DEG, around + COARSE_STEP_DEG), FINE_STEP_DEG, best);
  return best.angle;
}

geom::Pt Levelled::to_source(geom::Pt p) const { return turn(p - centre, angle_deg) + source_centre; }

Levelled level(const imageio::Image& image, double angle_deg) {
  const double c = std::fabs(std::cos(angle_deg * RAD_PER_DEG)), s = std::fabs(std::sin(angle_deg * RAD_PER_DEG));
  const double w = image.width, h = image.height;
  const auto out_w = static_cast<std::uint32_t>(std::ceil(w * c + h * s));
  const auto out_h = static_cast<std::uint32_t>(std::ceil(w * s + h * c));
  Levelled l{{out_w, out_h, std::vector<std::uint8_t>(std::size_t{out_w} * out_h * 4, 0)},
             angle_deg,
             {w / 2.0, h / 2.0},
             {out_w / 2.0, out_h / 2.0}};
  // Pixel centres sample the source bilinearly; outside it counts as transparent.
  auto texel = [&](long x, long y, std::size_t k) -> double {
    if (x < 0 || y < 0 || x >= long(image.width) || y >= long(image.height)) return 0.0;
    return image.rgba[(std::size_t(y) * image.width + std::size_t(x)) * 4 + k];
  };
  for (std::uint32_t y = 0; y < out_h; ++y)
    for (std::uint32_t x = 0; x < out_w; ++x) {
      const Pt p = l.to_source({x + 0.5, y + 0.5}) - Pt{0.5, 0.5};
      const double fx = std::floor(p.x), fy = std::floor(p.y);
      const double tx = p.x - fx, ty = p.y - fy;
      const long x0 = long(fx), y0 = long(fy);
      std::uint8_t* px = &l.image.rgba[(std::size_t{y} * out_w + x) * 4];
      // Colours weighted by alpha, so transparent surroundings do not darken edges.
      double acc[4] = {0, 0, 0, 0};
      const double weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
      const long xs[4] = {x0, x0 + 1, x0, x0 + 1}, ys[4] = {y0, y0, y0 + 1, y0 + 1};
      for (int k = 0; k < 4; ++k) {
        const double a = texel(xs[k], ys[k], 3) * weights[k];
        for (std::size_t ch = 0; ch < 3; ++ch) acc[ch] += texel(xs[k], ys[k], ch) * a;
        acc[3] += a;
      }
      if (acc[3] <= 0.0) continue;
      for (std::size_t ch = 0; ch < 3; ++ch) px[ch] = static_cast<std::uint8_t>(std::lround(acc[ch] / acc[3]));
      px[3] = static_cast<std::uint8_t>(std::lround(std::min(acc[3], 255.0)));
    }
  return l;
}

std::array<Pt, 4> turned_box(double left, double top, double right, double bottom, double angle_deg) {
  const double w = right - left, h = bottom - top;
  const double c = std::cos(angle_deg * RAD_PER_DEG), s = std::sin(angle_deg * RAD_PER_DEG);
  const double ac = std::fabs(c), as = std::fabs(s), det = ac * ac - as * as;
  const std::array<Pt, 4> level_box = {Pt{left, top}, Pt{right, top}, Pt{right, bottom}, Pt{left, bottom}};
  if (det <= MIN_DET) return level_box;
  // The bounds of a W × H rectangle turned by a are W|c| + H|s| by W|s| + H|c|.
  const double W = (w * ac - h * as) / det, H = (h * ac - w * as) / det;
  if (W <= 0.0 || H <= 0.0) return level_box;
  const Pt m{(left + right) / 2.0, (top + bottom) / 2.0};
  const Pt u{c, s}, v{-s, c};
  return {m - u * (W / 2) - v * (H / 2), m + u * (W / 2) - v * (H / 2), m + u * (W / 2) + v * (H / 2),
          m - u * (W / 2) + v * (H / 2)};
}

}  // namespace vision
