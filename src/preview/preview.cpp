#include "preview/preview.hpp"

#include <algorithm>
#include <cmath>

namespace preview {

namespace {

std::uint32_t side(float v, std::uint32_t max) {
  const float c = std::ceil(v);
  if (!(c >= 1.0f)) return 1;  // also NaN
  if (c >= static_cast<float>(max)) return max;
  return static_cast<std::uint32_t>(c);
}

std::uint8_t channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);  // truncation
}

struct Pos {
  float x, y;
};

template <class Place>
void draw(Image& img, const stitch::Pattern& plan, float s, Place place) {
  const float w = std::max(0.38f * s, 1.0f);
  const float hw = 0.45f * w;
  const float d = -0.12f * w;
  std::size_t block = 0;
  bool have_prev = false;
  Pos prev{0, 0};
  for (const stitch::Stitch& st : plan.stitches) {
    switch (st.cmd) {
      case stitch::Cmd::Stitch:
      case stitch::Cmd::Jump:
      case stitch::Cmd::Trim: {
        const Pos p = place(st);
        if (st.cmd == stitch::Cmd::Stitch && have_prev) {
          const stitch::Rgb c = block < plan.colors.size() ? plan.colors[block].rgb : stitch::Rgb{0, 0, 0};
          stitch::Rgb dark, light;
          for (int k = 0; k < 3; ++k) {
            dark[k] = channel(static_cast<float>(c[k]) * 0.62f);
            light[k] = channel(static_cast<float>(c[k]) + (255.0f - static_cast<float>(c[k])) * 0.35f);
          }
          line(img, dark, prev.x, prev.y, p.x, p.y, w);
          line(img, light, prev.x + d, prev.y + d, p.x + d, p.y + d, hw);
        }
        prev = p;
        have_prev = true;
        break;
      }
      case stitch::Cmd::Stop: break;
      case stitch::Cmd::ColorChange: ++block; break;
      case stitch::Cmd::End: return;
    }
  }
}

// Pixel index range [lo, hi] covering [a, b] grown by g, clipped to [0, n).
bool span(float a, float b, float g, std::uint32_t n, std::int64_t& lo, std::int64_t& hi) {
  const double from = std::trunc(static_cast<double>(std::min(a, b)) - g - 1.0);
  const double to = std::trunc(static_cast<double>(std::max(a, b)) + g + 1.0);
  if (!std::isfinite(from) || !std::isfinite(to)) return false;
  if (to < 0.0 || from > static_cast<double>(n) - 1.0) return false;
  lo = from < 0.0 ? 0 : static_cast<std::int64_t>(from);
  hi = std::min(static_cast<std::int64_t>(to), static_cast<std::int64_t>(n) - 1);
  return lo <= hi;
}

// Narrows [lo, hi] to the columns whose centres may lie within `reach` of the
// segment on the row whose centre line is cy; false when none do.
bool row_span(float x0, float y0, float x1, float y1, double cy, double reach, std::int64_t& lo, std::int64_t& hi) {
  const double ax = x0, ay = y0, dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
  double t0 = 0.0, t1 = 1.0;
  if (std::abs(dy) > 1e-9) {
    t0 = std::clamp((cy - reach - ay) / dy, 0.0, 1.0);
    t1 = std::clamp((cy + reach - ay) / dy, 0.0, 1.0);
  }
  const double xa = ax + dx * t0, xb = ax + dx * t1;
  const double from = std::floor(std::min(xa, xb) - reach - 0.5), to = std::ceil(std::max(xa, xb) + reach - 0.5);
  if (!std::isfinite(from) || !std::isfinite(to)) return true;  // keep the box
  const double a = std::max(from, static_cast<double>(lo)), b = std::min(to, static_cast<double>(hi));
  if (a > b) return false;
  lo = static_cast<std::int64_t>(a);
  hi = static_cast<std::int64_t>(b);
  return true;
}

}  // namespace

void line(Image& img, stitch::Rgb colour, float x0, float y0, float x1, float y1, float width) {
  if (img.rgba.size() < std::size_t{img.width} * img.height * 4) return;
  const float r = width / 2.0f;
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = std::max(dx * dx + dy * dy, 0.000001f);
  std::int64_t r0, r1, c0, c1;
  if (!std::isfinite(r) || !span(y0, y1, r, img.height, r0, r1) || !span(x0, x1, r, img.width, c0, c1)) return;
  // Only the pixels near the line are visited: per row, the columns where the
  // line passes within reach, not the whole bounding box.
  const double reach = static_cast<double>(r) + 1.0;
  for (std::int64_t row = r0; row <= r1; ++row) {
    const float cy = static_cast<float>(row) + 0.5f;
    std::int64_t from = c0, to = c1;
    if (!row_span(x0, y0, x1, y1, static_cast<double>(cy), reach, from, to)) continue;
    std::uint8_t* px = img.rgba.data() + (static_cast<std::size_t>(row) * img.width + static_cast<std::size_t>(from)) * 4;
    for (std::int64_t col = from; col <= to; ++col, px += 4) {
      const float cx = static_cast<float>(col) + 0.5f;
      float t = ((cx - x0) * dx + (cy - y0) * dy) / len2;
      t = std::clamp(t, 0.0f, 1.0f);
      const float ex = x0 + dx * t - cx, ey = y0 + dy * t - cy;
      const float e = std::sqrt(ex * ex + ey * ey);
      const float a = std::clamp(r + 0.5f - e, 0.0f, 1.0f);
      if (!(a > 0.0f)) continue;
      for (int k = 0; k < 3; ++k) {
        px[k] = channel((1.0f - a) * static_cast<float>(px[k]) + a * static_cast<float>(colour[k]));
      }
      px[3] = 255;
    }
  }
}

Image render(const stitch::Pattern& plan, stitch::Rgb background, float s) {
  const stitch::Extents e = stitch::extents(plan);
  const float span_x = static_cast<float>(static_cast<std::int64_t>(e.max_x) - e.min_x);
  const float span_y = static_cast<float>(static_cast<std::int64_t>(e.max_y) - e.min_y);
  Image img;
  img.width = side(6.0f * s + span_x * s / 10.0f, MAX_RENDER_SIDE);
  img.height = side(6.0f * s + span_y * s / 10.0f, MAX_RENDER_SIDE);
  img.rgba.resize(std::size_t{img.width} * img.height * 4);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = background[0];
    img.rgba[i + 1] = background[1];
    img.rgba[i + 2] = background[2];
    img.rgba[i + 3] = 255;
  }
  draw(img, plan, s, [&](const stitch::Stitch& st) {
    return Pos{3.0f * s + static_cast<float>(static_cast<std::int64_t>(st.x) - e.min_x) * s / 10.0f,
               3.0f * s + static_cast<float>(static_cast<std::int64_t>(st.y) - e.min_y) * s / 10.0f};
  });
  return img;
}

Image render_in(const stitch::Pattern& plan, std::uint32_t width, std::uint32_t height, geom::Pt origin, float s) {
  Image img;
  img.width = std::clamp<std::uint32_t>(width, 1, MAX_CANVAS_SIDE);
  img.height = std::clamp<std::uint32_t>(height, 1, MAX_CANVAS_SIDE);
  img.rgba.assign(std::size_t{img.width} * img.height * 4, 0);
  const double sd = s;
  draw(img, plan, s, [&](const stitch::Stitch& st) {
    return Pos{static_cast<float>((st.x / 10.0 - origin.x) * sd), static_cast<float>((st.y / 10.0 - origin.y) * sd)};
  });
  return img;
}

}  // namespace preview
