/*
 * Converts between 8-bit sRGB, OKLab and CIELAB, and measures colour differences with CIEDE2000.
 * Both forward conversions first turn bytes into linear light through a shared table, then apply a
 * matrix, a cube-root-like curve and a second linear step. The way back from OKLab inverts those
 * steps and clips at the end. The table is the only shared state; it is built on first use and
 * just read afterwards.
 */
#include "autodigitize/color/color.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace autodigitize::color {
namespace {

double linearise_exact(std::uint8_t byte) {
  const double c = byte / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The 256 linear values, worked out once: whole images convert pixel by pixel.
const std::array<double, 256>& linear_table() {
  // Initialisation of a function-local static runs once even when several threads arrive together.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = linearise_exact(static_cast<std::uint8_t>(i));
    return t;
  }();
  return table;
}

double linearise(std::uint8_t byte) { return linear_table()[byte]; }

std::uint8_t encode(double linear) {
  // A NaN channel counts as 0: converting NaN to a byte is undefined.
  const double v = std::isnan(linear) ? 0.0 : std::clamp(linear, 0.0, 1.0);
  // The clamp above keeps pow away from negative bases. A linear 0.5 encodes to about 0.7354,
  // which scales to 187.5 and rounds up to 188.
  const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  const double scaled = std::clamp(std::round(e * 255.0), 0.0, 255.0);
  return static_cast<std::uint8_t>(scaled);
}

double lab_f(double t) {
  constexpr double epsilon = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  // The straight line replaces the cube root near zero, where the root becomes too steep. Both
  // meet at epsilon: (8 + 16) / 116 equals 6 / 29, the cube root of 216 / 24389.
  return t > epsilon ? std::cbrt(t) : (t * kappa + 16.0) / 116.0;
}

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = std::numbers::pi / 180.0;
constexpr double k25Pow7 = 6103515625.0;

double pow7(double x) {
  const double x2 = x * x;
  return x2 * x2 * x2 * x;
}

double hue_degrees(double b, double a) {
  // A neutral colour has no hue; 0 is the agreed value, and the mean hue in ciede2000 relies on
  // it.
  if (a == 0.0 && b == 0.0) return 0.0;
  double h = std::fmod(std::atan2(b, a) * kDegPerRad, 360.0);
  // atan2 yields -180 to 180 degrees, so -90 becomes 270.
  if (h < 0.0) h += 360.0;
  return h;
}

}  // namespace

Oklab oklab(Rgb rgb) noexcept {
  const double r = linearise(rgb[0]);
  const double g = linearise(rgb[1]);
  const double b = linearise(rgb[2]);
  // The weights of each row add up to about 1, so a grey gives three equal roots, and a and b come
  // out near 0.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {
      static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
      static_cast<float>(1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s),
      static_cast<float>(0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s),
  };
}

Rgb oklab_to_rgb(const Oklab& lab) noexcept {
  const double L = lab[0];
  const double a = lab[1];
  const double b = lab[2];
  const double l_ = L + 0.3963377774 * a + 0.2158037573 * b;
  const double m_ = L - 0.1055613458 * a - 0.0638541728 * b;
  const double s_ = L - 0.0894841775 * a - 1.2914855480 * b;
  // Cubing undoes the cube roots and keeps the sign, so negative values from out-of-gamut colours
  // reach encode and are clipped there.
  const double l = l_ * l_ * l_;
  const double m = m_ * m_ * m_;
  const double s = s_ * s_ * s_;
  return {
      encode(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
      encode(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
      encode(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s),
  };
}

Lab cielab(Rgb rgb) noexcept {
  const double r = linearise(rgb[0]);
  const double g = linearise(rgb[1]);
  const double b = linearise(rgb[2]);
  // Dividing by the D65 white point makes white come out as x = y = z = 1, hence L* 100 with a*
  // and b* near 0. The y row already sums to 1 and needs no division.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = lab_f(x);
  const double fy = lab_f(y);
  const double fz = lab_f(z);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double ciede2000(const Lab& reference, const Lab& other) noexcept {
  const auto [l1, a1, b1] = reference;
  const auto [l2, a2, b2] = other;

  const double c_mean = (std::sqrt(a1 * a1 + b1 * b1) + std::sqrt(a2 * a2 + b2 * b2)) / 2.0;
  const double c_mean7 = pow7(c_mean);
  // Stretches a* for dull colours: the factor 1 + g is close to 1.5 near grey and falls towards 1
  // at high chroma.
  const double g = 0.5 * (1.0 - std::sqrt(c_mean7 / (c_mean7 + k25Pow7)));
  const double a1p = (1.0 + g) * a1;
  const double a2p = (1.0 + g) * a2;
  const double c1p = std::sqrt(a1p * a1p + b1 * b1);
  const double c2p = std::sqrt(a2p * a2p + b2 * b2);
  const double h1p = hue_degrees(b1, a1p);
  const double h2p = hue_degrees(b2, a2p);

  const double dlp = l2 - l1;
  const double dcp = c2p - c1p;
  const double chroma_product = c1p * c2p;
  double dhp = 0.0;
  // Takes the short way round the hue circle: from 350 to 10 the raw -340 becomes 20. If either
  // colour is neutral the hue difference stays 0.
  if (chroma_product != 0.0) {
    dhp = h2p - h1p;
    if (dhp > 180.0) {
      dhp -= 360.0;
    } else if (dhp < -180.0) {
      dhp += 360.0;
    }
  }
  const double dHp = 2.0 * std::sqrt(chroma_product) * std::sin(dhp * kRadPerDeg / 2.0);

  const double lp_mean = (l1 + l2) / 2.0;
  const double cp_mean = (c1p + c2p) / 2.0;
  // With one neutral colour, whose hue is 0, the plain sum is simply the other colour's hue.
  double hp_mean = h1p + h2p;
  if (chroma_product != 0.0) {
    if (std::abs(h1p - h2p) <= 180.0) {
      hp_mean = (h1p + h2p) / 2.0;
    } else if (h1p + h2p < 360.0) {
      // The mean must lie on the short arc too: 10 and 300 give (310 + 360) / 2 = 335, not 155.
      hp_mean = (h1p + h2p + 360.0) / 2.0;
    } else {
      hp_mean = (h1p + h2p - 360.0) / 2.0;
    }
  }

  const double t = 1.0 - 0.17 * std::cos((hp_mean - 30.0) * kRadPerDeg) +
                   0.24 * std::cos(2.0 * hp_mean * kRadPerDeg) +
                   0.32 * std::cos((3.0 * hp_mean + 6.0) * kRadPerDeg) -
                   0.20 * std::cos((4.0 * hp_mean - 63.0) * kRadPerDeg);
  const double hue_offset = (hp_mean - 275.0) / 25.0;
  // A bell curve around hue 275, in the blues: 30 degrees at the centre, almost nothing by hue
  // 200.
  const double d_theta = 30.0 * std::exp(-hue_offset * hue_offset);
  const double cp_mean7 = pow7(cp_mean);
  const double r_c = 2.0 * std::sqrt(cp_mean7 / (cp_mean7 + k25Pow7));
  // Zero or negative for these angles, and close to zero for dull colours because r_c vanishes
  // with the chroma.
  const double r_t = -std::sin(2.0 * d_theta * kRadPerDeg) * r_c;

  const double l50 = (lp_mean - 50.0) * (lp_mean - 50.0);
  // Lightness differences count most around a mean L* of 50, where the divisor is 1; at 100 it is
  // about 1.75.
  const double s_l = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
  const double s_c = 1.0 + 0.045 * cp_mean;
  const double s_h = 1.0 + 0.015 * cp_mean * t;

  const double tl = dlp / s_l;
  const double tc = dcp / s_c;
  const double th = dHp / s_h;
  // Swapping the two colours flips the sign of all three terms, but only squares and the product
  // tc * th enter, so the order does not affect the result.
  return std::sqrt(tl * tl + tc * tc + th * th + r_t * tc * th);
}

}  // namespace autodigitize::color
