#include "preview/preview.hpp"
#include "files/huge_pages.hpp"

#include <algorithm>
#include <atomic>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace preview {

namespace {

constexpr float MARGIN_MM = 3.0f;  // bare fabric around the stitches on every side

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

// Rows [first, last] of an image.
struct Rows {
  std::int64_t first, last;
};

void line_in(Image& img, stitch::Rgb colour, float x0, float y0, float x1, float y1, float width, Rows rows);

// Draws the stitches into the rows `rows` only; the pixels of those rows come
// out exactly as when the whole image is drawn at once.
template <class Place>
void draw(Image& img, const stitch::Pattern& plan, float s, Place place, Rows rows) {
  const float w = std::max(0.38f * s, 1.0f);
  const float hw = 0.45f * w;
  const float d = -0.12f * w;
  // A line reaches at most its half width plus one pixel beyond its ends.
  const float reach = w / 2.0f + 2.0f;
  const float top = static_cast<float>(rows.first) - reach, bottom = static_cast<float>(rows.last + 1) + reach;
  std::size_t block = 0;
  stitch::Rgb dark, light;  // the thread's shade and its highlight
  auto shades = [&] {
    const stitch::Rgb c = block < plan.colors.size() ? plan.colors[block].rgb : stitch::Rgb{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      dark[k] = channel(static_cast<float>(c[k]) * 0.62f);
      light[k] = channel(static_cast<float>(c[k]) + (255.0f - static_cast<float>(c[k])) * 0.35f);
    }
  };
  shades();
  bool have_prev = false;
  Pos prev{0, 0};
  for (const stitch::Stitch& st : plan.stitches) {
    switch (st.cmd) {
      case stitch::Cmd::Stitch:
      case stitch::Cmd::Jump:
      case stitch::Cmd::Trim: {
        const Pos p = place(st);
        if (st.cmd == stitch::Cmd::Stitch && have_prev) {
          // Lines wholly above or below the rows are skipped (NaN never is).
          if (!(std::max(prev.y, p.y) < top) && !(std::min(prev.y, p.y) + d > bottom)) {
            line_in(img, dark, prev.x, prev.y, p.x, p.y, w, rows);
            line_in(img, light, prev.x + d, prev.y + d, p.x + d, p.y + d, hw, rows);
          }
        }
        prev = p;
        have_prev = true;
        break;
      }
      case stitch::Cmd::Stop: break;
      case stitch::Cmd::ColorChange:
        ++block;
        shades();
        break;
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

// A segment in pixel coordinates with the values every pixel's shading uses.
struct Segment {
  float x0, y0, dx, dy, len2, r;
};

// Coverage of the pixel whose centre is (cx, cy): r + 0.5 minus the distance
// to the segment, limited to 0 to 1.
float coverage(const Segment& s, float cx, float cy) {
  float t = ((cx - s.x0) * s.dx + (cy - s.y0) * s.dy) / s.len2;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = s.x0 + s.dx * t - cx, ey = s.y0 + s.dy * t - cy;
  const float e = std::sqrt(ex * ex + ey * ey);
  return std::clamp(s.r + 0.5f - e, 0.0f, 1.0f);
}

void shade(std::uint8_t* px, const Segment& s, stitch::Rgb colour, float cx, float cy) {
  const float a = coverage(s, cx, cy);
  if (!(a > 0.0f)) return;
  for (int k = 0; k < 3; ++k) {
    px[k] = channel((1.0f - a) * static_cast<float>(px[k]) + a * static_cast<float>(colour[k]));
  }
  px[3] = 255;
}

// Four neighbouring pixels of a row, waiting to be shaded.
struct Group {
  std::uint8_t* px;
  float cx, cy;  // the first pixel's centre
};

// Groups gathered before any is shaded: the rows of a stitch's line fit, and
// the divisions and roots of their coverages overlap instead of waiting in turn.
constexpr std::size_t PENDING_GROUPS = 64;

#if defined(__SSE2__)
// Shades four neighbouring pixels of a row at once as `shade` does one: the
// same IEEE operations in the same order round alike, so every pixel gets the
// same bits. Only for finite segments: the vector minimum and maximum treat
// NaN otherwise than std::clamp.
struct Shade4 {
  __m128 x0, y0, dx, dy, len2, reach, zero, one, top, paint, ahead;
  __m128i alpha, nothing;

  Shade4(const Segment& s, stitch::Rgb colour)
      : x0(_mm_set1_ps(s.x0)), y0(_mm_set1_ps(s.y0)), dx(_mm_set1_ps(s.dx)), dy(_mm_set1_ps(s.dy)),
        len2(_mm_set1_ps(s.len2)), reach(_mm_set1_ps(s.r + 0.5f)), zero(_mm_setzero_ps()), one(_mm_set1_ps(1.0f)),
        top(_mm_set1_ps(255.0f)), paint(_mm_setr_ps(colour[0], colour[1], colour[2], 0.0f)),
        ahead(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)), alpha(_mm_set1_epi32(static_cast<int>(0xFF000000u))),
        nothing(_mm_setzero_si128()) {}

  // Coverages of the four pixels whose centres are (cx + k, cy), k = 0 to 3;
  // the centres are exact in float (images are far narrower than 2^23 pixels).
  __m128 coverage(float cx0, float cy) const {
    const __m128 vy = _mm_set1_ps(cy);
    const __m128 cx = _mm_add_ps(_mm_set1_ps(cx0), ahead);
    __m128 t = _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(cx, x0), dx), _mm_mul_ps(_mm_sub_ps(vy, y0), dy)), len2);
    t = _mm_min_ps(_mm_max_ps(t, zero), one);
    const __m128 ex = _mm_sub_ps(_mm_add_ps(x0, _mm_mul_ps(dx, t)), cx);
    const __m128 ey = _mm_sub_ps(_mm_add_ps(y0, _mm_mul_ps(dy, t)), vy);
    const __m128 e = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
    return _mm_min_ps(_mm_max_ps(_mm_sub_ps(reach, e), zero), one);
  }

  // Blends four pixels toward the colour by their coverages a.
  void blend(std::uint8_t* px, __m128 a) const {
    const __m128i touched = _mm_castps_si128(_mm_cmpgt_ps(a, zero));
    if (_mm_movemask_epi8(touched) == 0) return;
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i lo = _mm_unpacklo_epi8(old, nothing), hi = _mm_unpackhi_epi8(old, nothing);
    const __m128 was[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, nothing)),
                           _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, nothing)),
                           _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, nothing)),
                           _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, nothing))};
    const __m128 each[4] = {_mm_shuffle_ps(a, a, 0x00), _mm_shuffle_ps(a, a, 0x55), _mm_shuffle_ps(a, a, 0xAA),
                            _mm_shuffle_ps(a, a, 0xFF)};
    __m128i now[4];
    for (int k = 0; k < 4; ++k) {
      // channel(): truncation limited to 0 to 255.
      const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, each[k]), was[k]), _mm_mul_ps(each[k], paint));
      now[k] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, zero), top));
    }
    const __m128i rgb = _mm_packus_epi16(_mm_packs_epi32(now[0], now[1]), _mm_packs_epi32(now[2], now[3]));
    // Alpha becomes opaque where the line touches and stays elsewhere.
    const __m128i opaque =
        _mm_or_si128(_mm_and_si128(touched, alpha), _mm_andnot_si128(touched, _mm_and_si128(old, alpha)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_or_si128(_mm_andnot_si128(alpha, rgb), opaque));
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define VELMORA_WIDE_SHADING 1
// Two groups to a vector pay the division and the square root once per eight
// pixels; each lane takes the IEEE operations of `Shade4`, so the bits stay
// the same. Without FMA in the target the compiler cannot fuse a product into
// a sum.
bool wide_shading() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Blends eight pixels toward the colour by their coverages a as
// `Shade4::blend` does four, two pixels to a vector.
__attribute__((target("avx2"), always_inline)) inline void blend8(std::uint8_t* px, __m256 a, __m256 paint) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), top = _mm256_set1_ps(255.0f);
  const __m256i touched = _mm256_castps_si256(_mm256_cmp_ps(a, zero, _CMP_GT_OQ));
  if (_mm256_movemask_epi8(touched) == 0) return;
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
  __m256i now[4];
  for (int k = 0; k < 4; ++k) {
    // Pixels 2k and 2k + 1: their channels and each one's coverage four times.
    const __m256 was =
        _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(px + 8 * k))));
    const __m256 each = _mm256_permutevar8x32_ps(
        a, _mm256_setr_epi32(2 * k, 2 * k, 2 * k, 2 * k, 2 * k + 1, 2 * k + 1, 2 * k + 1, 2 * k + 1));
    // channel(): truncation limited to 0 to 255.
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, each), was), _mm256_mul_ps(each, paint));
    now[k] = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, zero), top));
  }
  // The packs work within halves, leaving pixels in the order 0 2 4 6 1 3 5 7.
  const __m256i mixed = _mm256_packus_epi16(_mm256_packs_epi32(now[0], now[1]), _mm256_packs_epi32(now[2], now[3]));
  const __m256i rgb = _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  // Alpha becomes opaque where the line touches and stays elsewhere.
  const __m256i opaque =
      _mm256_or_si256(_mm256_and_si256(touched, alpha), _mm256_andnot_si256(touched, _mm256_and_si256(old, alpha)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_or_si256(_mm256_andnot_si256(alpha, rgb), opaque));
}

// Shades n groups: every coverage first, then the blending, neighbouring
// groups eight pixels at once.
__attribute__((target("avx2"))) void shade_groups_wide(const Group* g, std::size_t n, const Segment& s,
                                                       const Shade4& four, stitch::Rgb colour) {
  const __m256 x0 = _mm256_set1_ps(s.x0), y0 = _mm256_set1_ps(s.y0), dx = _mm256_set1_ps(s.dx),
               dy = _mm256_set1_ps(s.dy), len2 = _mm256_set1_ps(s.len2), reach = _mm256_set1_ps(s.r + 0.5f),
               zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f),
               ahead = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 2.0f, 3.0f),
               paint = _mm256_setr_ps(colour[0], colour[1], colour[2], 0.0f, colour[0], colour[1], colour[2], 0.0f);
  alignas(32) float cover[PENDING_GROUPS * 4];
  std::size_t k = 0;
  for (; k + 1 < n; k += 2) {
    const __m256 cx = _mm256_add_ps(_mm256_setr_m128(_mm_set1_ps(g[k].cx), _mm_set1_ps(g[k + 1].cx)), ahead);
    const __m256 vy = _mm256_setr_m128(_mm_set1_ps(g[k].cy), _mm_set1_ps(g[k + 1].cy));
    __m256 t = _mm256_div_ps(
        _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(cx, x0), dx), _mm256_mul_ps(_mm256_sub_ps(vy, y0), dy)), len2);
    t = _mm256_min_ps(_mm256_max_ps(t, zero), one);
    const __m256 ex = _mm256_sub_ps(_mm256_add_ps(x0, _mm256_mul_ps(dx, t)), cx);
    const __m256 ey = _mm256_sub_ps(_mm256_add_ps(y0, _mm256_mul_ps(dy, t)), vy);
    const __m256 e = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey)));
    _mm256_store_ps(cover + 4 * k, _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(reach, e), zero), one));
  }
  if (k < n) _mm_store_ps(cover + 4 * k, four.coverage(g[k].cx, g[k].cy));
  for (k = 0; k < n;) {
    if (k + 1 < n && g[k + 1].px == g[k].px + 16) {
      blend8(g[k].px, _mm256_loadu_ps(cover + 4 * k), paint);
      k += 2;
    } else {
      four.blend(g[k].px, _mm_load_ps(cover + 4 * k));
      ++k;
    }
  }
}
#endif
#endif

// Columns [lo, hi] of one row; empty when lo > hi.
struct Cols {
  std::int64_t lo = 1, hi = 0;
};

// The segment again in double precision, to find per row the columns whose
// centres lie within a distance of it: the row crosses the capsule around the
// segment (the discs at both ends and the band between) in one interval.
struct Capsule {
  double x0, y0, x1, y1, dx, dy, l2, l;
  // 1 / dx and 1 / dy, 0 where dx or dy is: bounds found by multiplying stray
  // from those found by dividing far less than the margins they are grown by.
  double per_dx, per_dy;

  Capsule(float ax, float ay, float bx, float by)
      : x0(ax), y0(ay), x1(bx), y1(by), dx(x1 - x0), dy(y1 - y0), l2(dx * dx + dy * dy), l(std::sqrt(l2)),
        per_dx(dx == 0.0 ? 0.0 : 1.0 / dx), per_dy(dy == 0.0 ? 0.0 : 1.0 / dy) {}

  Cols cols(double cy, double radius) const {
    if (!(radius > 0.0)) return {};
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    auto disc = [&](double px, double py) {
      const double h = cy - py, k = radius * radius - h * h;
      if (k < 0.0) return;
      const double w = std::sqrt(k);
      lo = std::min(lo, px - w);
      hi = std::max(hi, px + w);
    };
    disc(x0, y0);
    disc(x1, y1);
    if (l2 > 0.0) {
      // u = x - x0 with 0 <= u dx + h dy <= l2 and |u dy - h dx| <= radius l.
      const double h = cy - y0;
      double a = -std::numeric_limits<double>::infinity(), b = -a;
      // from <= coef u + base <= to, per the reciprocal of coef.
      auto keep = [&](double coef, double per, double base, double from, double to) {
        if (coef == 0.0) {
          if (base < from || base > to) a = b + 1.0;
          return;
        }
        double u = (from - base) * per, v = (to - base) * per;
        if (u > v) std::swap(u, v);
        a = std::max(a, u);
        b = std::min(b, v);
      };
      keep(dx, per_dx, h * dy, 0.0, l2);
      keep(dy, per_dy, -h * dx, -radius * l, radius * l);
      if (a <= b) {
        lo = std::min(lo, x0 + a);
        hi = std::max(hi, x0 + b);
      }
    }
    if (!(lo <= hi)) return {};
    // Column centres at col + 0.5; the ends lie well within 64-bit integers
    // (only segments nearer than FAR get here).
    return {ceil_int(lo - 0.5), floor_int(hi - 0.5)};
  }

  static std::int64_t floor_int(double v) {
    const auto i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
  }
  static std::int64_t ceil_int(double v) {
    const auto i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) < v ? i + 1 : i;
  }
};

// Positions beyond this many pixels from the image's corner are shaded pixel by
// pixel: the float rounding of their distances outgrows the margins below.
constexpr double FAR = 1e6;
// How far the computed float distance of a pixel may stray from its true
// distance: a fixed part for the subtractions near the pixel, and a part that
// grows with the size of the coordinates (float keeps 24 bits).
constexpr double MARGIN_FIXED = 0.02;
constexpr double MARGIN_PER_UNIT = 4e-6;

void line_in(Image& img, stitch::Rgb colour, float x0, float y0, float x1, float y1, float width, Rows rows) {
  if (img.rgba.size() < std::size_t{img.width} * img.height * 4) return;
  const float r = width / 2.0f;
  const float dx = x1 - x0, dy = y1 - y0;
  const Segment seg{x0, y0, dx, dy, std::max(dx * dx + dy * dy, 0.000001f), r};
  std::int64_t r0, r1, c0, c1;
  if (!std::isfinite(r) || !span(y0, y1, r, img.height, r0, r1) || !span(x0, x1, r, img.width, c0, c1)) return;
  r0 = std::max(r0, rows.first);
  r1 = std::min(r1, rows.last);
  const double size = std::max({std::abs(double{x0}), std::abs(double{y0}), std::abs(double{x1}),
                                std::abs(double{y1}), static_cast<double>(r)});
  const bool near = std::isfinite(dx) && std::isfinite(dy) && std::isfinite(seg.len2) && size < FAR;
  if (!near) {
    // Every pixel of the box, one at a time.
    for (std::int64_t row = r0; row <= r1; ++row) {
      const float cy = static_cast<float>(row) + 0.5f;
      std::uint8_t* px = img.rgba.data() + (static_cast<std::size_t>(row) * img.width + static_cast<std::size_t>(c0)) * 4;
      for (std::int64_t col = c0; col <= c1; ++col, px += 4) shade(px, seg, colour, static_cast<float>(col) + 0.5f, cy);
    }
    return;
  }
  // Per row, pixels farther than r + 0.5 from the segment keep their colour
  // (their coverage is 0) and pixels nearer than r - 0.5 take the colour itself
  // (coverage 1); only the band between needs each pixel shaded.
  const Capsule capsule(x0, y0, x1, y1);
  const double margin = MARGIN_FIXED + MARGIN_PER_UNIT * size;
  const std::array<std::uint8_t, 4> full{colour[0], colour[1], colour[2], 255};
  [[maybe_unused]] const auto width_px = static_cast<std::int64_t>(img.width);
#if defined(__SSE2__)
  const Shade4 shade4(seg, colour);
#endif
#if defined(VELMORA_WIDE_SHADING)
  const bool wide = wide_shading();
#endif
  std::array<Group, PENDING_GROUPS> pending;
  std::size_t waiting = 0;
  auto flush = [&] {
#if defined(VELMORA_WIDE_SHADING)
    if (wide) {
      shade_groups_wide(pending.data(), waiting, seg, shade4, colour);
      waiting = 0;
      return;
    }
#endif
#if defined(__SSE2__)
    for (std::size_t k = 0; k < waiting; ++k) shade4.blend(pending[k].px, shade4.coverage(pending[k].cx, pending[k].cy));
#endif
    waiting = 0;
  };
  // Pixels of a soft run in groups of four where the row allows, the rest one
  // by one. A group may reach past the run's end within the row (into the
  // covered run or beyond the band), where it shades those pixels exactly as
  // well. The column after the last shaded.
  auto shade_run = [&](std::uint8_t* base, Cols run, float cy) {
    std::int64_t col = run.lo;
#if defined(__SSE2__)
    for (; col <= run.hi && col + 3 < width_px; col += 4) {
      pending[waiting++] = Group{base + col * 4, static_cast<float>(col) + 0.5f, cy};
      if (waiting == pending.size()) flush();
    }
#endif
    for (; col <= run.hi; ++col) shade(base + col * 4, seg, colour, static_cast<float>(col) + 0.5f, cy);
    return col;
  };
  for (std::int64_t row = r0; row <= r1; ++row) {
    const float cy = static_cast<float>(row) + 0.5f;
    const Cols o = capsule.cols(cy, static_cast<double>(r) + 0.5 + margin);
    const Cols outer{std::max(o.lo, c0), std::min(o.hi, c1)};
    const Cols i = capsule.cols(cy, static_cast<double>(r) - 0.5 - margin);
    const Cols inner{std::max(i.lo, outer.lo), std::min(i.hi, outer.hi)};
    std::uint8_t* const base = img.rgba.data() + static_cast<std::size_t>(row) * img.width * 4;
    if (inner.lo > inner.hi) {
      shade_run(base, outer, cy);
      continue;
    }
    // A group of the left run reaching over the covered run shades no pixel
    // twice: the right run starts after it.
    const std::int64_t after = shade_run(base, Cols{outer.lo, inner.lo - 1}, cy);
    for (std::int64_t col = after; col <= inner.hi; ++col) std::memcpy(base + col * 4, full.data(), 4);
    shade_run(base, Cols{std::max(after, inner.hi + 1), outer.hi}, cy);
  }
  flush();
}

// Plans with fewer stitches are drawn on the calling thread alone: starting
// workers would cost more than it saves.
constexpr std::size_t PARALLEL_STITCHES = 20'000;
// How many bands of rows each worker gets on average: bands are cut to hold
// equal numbers of stitch lines, and the few left over even out the rest
// (lines of different lengths and widths).
constexpr std::size_t BANDS_PER_WORKER = 3;
// Most workers used: beyond this the scan of every stitch per band outweighs.
constexpr std::size_t MAX_WORKERS = 16;

// How many stitch lines reach each row, as the band test of `draw` counts them.
template <class Place>
std::vector<std::int64_t> lines_per_row(const stitch::Pattern& plan, float s, Place place, std::int64_t height) {
  const float w = std::max(0.38f * s, 1.0f);
  const float reach = w / 2.0f + 2.0f;
  std::vector<std::int64_t> starts(static_cast<std::size_t>(height) + 1, 0);
  auto row_of = [height](float y) {
    if (!(y > 0.0f)) return std::int64_t{0};  // also NaN
    if (y >= static_cast<float>(height)) return height;
    return static_cast<std::int64_t>(y);
  };
  bool have_prev = false;
  Pos prev{0, 0};
  for (const stitch::Stitch& st : plan.stitches) {
    if (st.cmd == stitch::Cmd::End) break;
    if (st.cmd != stitch::Cmd::Stitch && st.cmd != stitch::Cmd::Jump && st.cmd != stitch::Cmd::Trim) continue;
    const Pos p = place(st);
    if (st.cmd == stitch::Cmd::Stitch && have_prev) {
      ++starts[static_cast<std::size_t>(row_of(std::min(prev.y, p.y) - reach))];
      --starts[static_cast<std::size_t>(row_of(std::max(prev.y, p.y) + reach + 1.0f))];
    }
    prev = p;
    have_prev = true;
  }
  std::int64_t open = 0;
  for (std::int64_t& v : starts) v = open += v;
  starts.pop_back();
  return starts;
}

// Bands of rows [first, last] that hold about equal numbers of stitch lines:
// a dense part of a design is cut into thin bands, a quiet part into wide ones.
std::vector<Rows> balanced_bands(const std::vector<std::int64_t>& load, std::size_t bands) {
  const auto height = static_cast<std::int64_t>(load.size());
  std::int64_t total = 0;
  for (std::int64_t v : load) total += v + 1;  // an empty row still costs a little
  std::vector<Rows> out;
  std::int64_t first = 0, sum = 0;
  for (std::int64_t row = 0; row < height; ++row) {
    sum += load[static_cast<std::size_t>(row)] + 1;
    const auto k = static_cast<std::int64_t>(out.size()) + 1;
    if (row + 1 < height && sum * static_cast<std::int64_t>(bands) >= total * k) {
      out.push_back(Rows{first, row});
      first = row + 1;
    }
  }
  out.push_back(Rows{first, height - 1});
  return out;
}

// Draws the plan with several threads, each taking bands of rows in turn.
// Every pixel belongs to one band, drawn by one thread in stitch order, so
// the picture is the same as when one thread draws it all.
template <class Place>
void draw_all(Image& img, const stitch::Pattern& plan, float s, Place place) {
  const auto height = static_cast<std::int64_t>(img.height);
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::size_t workers = std::min(cores, MAX_WORKERS);
  if (plan.stitches.size() < PARALLEL_STITCHES) workers = 1;
  if (workers == 1 || height < 2) {
    draw(img, plan, s, place, Rows{0, height - 1});
    return;
  }
  // Every stitch placed once, not once per band.
  std::vector<Pos> at;
  at.reserve(plan.stitches.size());
  for (const stitch::Stitch& st : plan.stitches) at.push_back(place(st));
  auto placed = [&](const stitch::Stitch& st) { return at[static_cast<std::size_t>(&st - plan.stitches.data())]; };
  const std::vector<Rows> bands = balanced_bands(lines_per_row(plan, s, placed, height), workers * BANDS_PER_WORKER);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t b = next++; b < bands.size(); b = next++) draw(img, plan, s, placed, bands[b]);
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  try {
    for (std::size_t i = 1; i < workers; ++i) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the bands left go to those running.
  }
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace

void line(Image& img, stitch::Rgb colour, float x0, float y0, float x1, float y1, float width) {
  line_in(img, colour, x0, y0, x1, y1, width, Rows{0, static_cast<std::int64_t>(img.height) - 1});
}

float fitting_scale(const stitch::Pattern& plan, float scale) {
  const stitch::Extents e = stitch::extents(plan);
  const double span_mm = static_cast<double>(std::max(static_cast<std::int64_t>(e.max_x) - e.min_x,
                                                      static_cast<std::int64_t>(e.max_y) - e.min_y)) /
                         10.0;
  const double fits = static_cast<double>(MAX_RENDER_SIDE) / (2.0 * MARGIN_MM + span_mm);
  return static_cast<double>(scale) > fits ? static_cast<float>(fits) : scale;
}

Image render(const stitch::Pattern& plan, stitch::Rgb background, float scale) {
  const stitch::Extents e = stitch::extents(plan);
  const float span_x = static_cast<float>(static_cast<std::int64_t>(e.max_x) - e.min_x);
  const float span_y = static_cast<float>(static_cast<std::int64_t>(e.max_y) - e.min_y);
  const float s = fitting_scale(plan, scale);
  Image img;
  img.width = side(2.0f * MARGIN_MM * s + span_x * s / 10.0f, MAX_RENDER_SIDE);
  img.height = side(2.0f * MARGIN_MM * s + span_y * s / 10.0f, MAX_RENDER_SIDE);
  // Filled row by row straight into room sized once: no zeroing first.
  img.rgba = files::huge_vector(std::size_t{img.width} * img.height * 4);
  std::vector<std::uint8_t> row;
  row.reserve(std::size_t{img.width} * 4);
  for (std::uint32_t i = 0; i < img.width; ++i) row.insert(row.end(), {background[0], background[1], background[2], 255});
  for (std::uint32_t i = 0; i < img.height; ++i) img.rgba.insert(img.rgba.end(), row.begin(), row.end());
  draw_all(img, plan, s, [&](const stitch::Stitch& st) {
    return Pos{MARGIN_MM * s + static_cast<float>(static_cast<std::int64_t>(st.x) - e.min_x) * s / 10.0f,
               MARGIN_MM * s + static_cast<float>(static_cast<std::int64_t>(st.y) - e.min_y) * s / 10.0f};
  });
  return img;
}

Image render_in(const stitch::Pattern& plan, std::uint32_t width, std::uint32_t height, geom::Pt origin, float s) {
  Image img;
  img.width = std::clamp<std::uint32_t>(width, 1, MAX_CANVAS_SIDE);
  img.height = std::clamp<std::uint32_t>(height, 1, MAX_CANVAS_SIDE);
  img.rgba.assign(std::size_t{img.width} * img.height * 4, 0);
  const double sd = s;
  draw_all(img, plan, s, [&](const stitch::Stitch& st) {
    return Pos{static_cast<float>((st.x / 10.0 - origin.x) * sd), static_cast<float>((st.y / 10.0 - origin.y) * sd)};
  });
  return img;
}

}  // namespace preview
