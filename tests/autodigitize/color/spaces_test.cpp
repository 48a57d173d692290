/*
 * Checks the colour conversions and the difference measure the palette code rests on: 8-bit RGB to
 * Oklab and back, RGB to CIELAB, and CIEDE2000 between CIELAB colours. Known values pin each
 * formula, round trips show that Oklab loses no 8-bit colour among those tried, and extreme input
 * shows how results are clamped. Bytes and the zero difference are compared exactly, other results
 * mostly within a tolerance.
 */
#include "autodigitize/color/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace autodigitize::color {
namespace {

TEST(Oklab, KnownColours) {
  EXPECT_EQ(oklab({0, 0, 0}), (Oklab{0.0f, 0.0f, 0.0f}));

  const Oklab white = oklab({255, 255, 255});
  EXPECT_FLOAT_EQ(white[0], 1.0f);
  // White is neutral, so a and b should vanish; what remains is float rounding in the matrices.
  EXPECT_LT(std::abs(white[1]), 1e-7f);
  EXPECT_LT(std::abs(white[2]), 1e-7f);

  const Oklab red = oklab({255, 0, 0});
  EXPECT_NEAR(red[0], 0.62796, 1e-5);
  EXPECT_NEAR(red[1], 0.22486, 1e-5);
  EXPECT_NEAR(red[2], 0.12585, 1e-5);
}

TEST(Oklab, RoundTripsNamedColours) {
  const Rgb colours[] = {{0, 0, 0},   {255, 255, 255}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                         {0, 0, 255}, {255, 255, 0},   {0, 255, 255},   {255, 0, 255}};
  for (const Rgb& c : colours) {
    // Equality needs rounding to the nearest byte on the way back: a channel that returns as
    // 254.9999 would become 254 if it were cut off.
    EXPECT_EQ(oklab_to_rgb(oklab(c)), c) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
  }
}

TEST(Oklab, RoundTripsAcrossTheCube) {
  int failures = 0;
  // 15 divides 255 evenly, so each channel takes 18 values including both ends, which makes 5,832
  // colours.
  for (int r = 0; r <= 255; r += 15) {
    for (int g = 0; g <= 255; g += 15) {
      for (int b = 0; b <= 255; b += 15) {
        const Rgb c{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
        // The counter rises only on a mismatch, and the first four are printed; the check after
        // the loops still fails on the full count without flooding the log.
        if (oklab_to_rgb(oklab(c)) != c && ++failures < 5) {
          ADD_FAILURE() << "round trip changed " << r << "," << g << "," << b;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(Oklab, OutOfGamutClampsPerChannel) {
  struct Case {
    Oklab lab;
    Rgb expected;
  };
  // The NaN case matters because it spreads to all three channels and fails every ordered
  // comparison, and converting it to an integer is undefined in C++. It has to be caught before
  // the cast.
  const Case cases[] = {
      {{1.2f, 0.0f, 0.0f}, {255, 255, 255}},   // brighter than white
      {{-0.5f, 0.0f, 0.0f}, {0, 0, 0}},        // darker than black
      {{2.0f, 0.5f, 0.5f}, {255, 255, 0}},     // blue far below 0, the others far above 1
      {{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}, {0, 0, 0}},  // not a colour: black
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oklab_to_rgb(c.lab), c.expected) << c.lab[0] << "," << c.lab[1] << "," << c.lab[2];
  }
  // Strong positive a: red saturates, green clips at 0 instead of wrapping.
  const Rgb reddish = oklab_to_rgb({0.5f, 0.5f, 0.0f});
  EXPECT_EQ(reddish[0], 255);
  EXPECT_EQ(reddish[1], 0);
  // Blue stays strictly between the limits while red and green are clipped, so each channel is
  // limited by itself and the colour isn't scaled as a whole.
  EXPECT_GT(reddish[2], 0);
  EXPECT_LT(reddish[2], 255);
}

TEST(Cielab, WhiteBlackAndRed) {
  const Lab white = cielab({255, 255, 255});
  // White lands a hair above 100 because of the rounded constants in the conversion. The next
  // check makes sure that nobody clamps or rescales it to exactly 100, which would shift the
  // black-to-white difference tested below.
  EXPECT_NEAR(white[0], 100.0000039, 1e-6);
  EXPECT_NE(white[0], 100.0);
  EXPECT_LT(std::abs(white[1]), 2e-5);
  EXPECT_LT(std::abs(white[2]), 2e-5);

  const Lab black = cielab({0, 0, 0});
  EXPECT_NEAR(black[0], 0.0, 1e-12);
  EXPECT_NEAR(black[1], 0.0, 1e-12);
  EXPECT_NEAR(black[2], 0.0, 1e-12);

  const Lab red = cielab({255, 0, 0});
  EXPECT_NEAR(red[0], 53.2408, 1e-3);
  EXPECT_NEAR(red[1], 80.0925, 1e-3);
  EXPECT_NEAR(red[2], 67.2032, 1e-3);
}

TEST(Cielab, DarkGreysUseTheLinearSegmentSmoothly) {
  // Lightness rises strictly through the dark end, where both segments meet.
  double previous = cielab({0, 0, 0})[0];
  // Greys 1 to 39 cross two joints: the linear part of sRGB ends near 10.3, and that of CIELAB, at
  // lightness 8, near 23.5. A mismatch at either would show as a fall or as a step above 1.5.
  for (int v = 1; v < 40; ++v) {
    const double l = cielab({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)})[0];
    EXPECT_GT(l, previous) << v;
    EXPECT_LT(l - previous, 1.5) << v;
    previous = l;
  }
}

// Reference pairs from the CIEDE2000 implementation notes of Sharma, Wu and Dalal.
struct Pair {
  Lab first;
  Lab second;
  double expected;
};

// Several pairs sit right at a jump in the formula. In the tenth and eleventh the hues are almost
// opposite, and moving b from 0.0010 to 0.0011 puts the mean hue on the other side, so the
// difference goes from 7.1792 to 7.2195. Rounding these inputs would defeat the test.
constexpr Pair kReference[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

TEST(Ciede2000, PublishedReferencePairs) {
  for (std::size_t i = 0; i < std::size(kReference); ++i) {
    const Pair& p = kReference[i];
    // The table has four decimals, so 5e-5 is half of its last digit: the result must round to the
    // printed value.
    EXPECT_NEAR(ciede2000(p.first, p.second), p.expected, 5e-5) << "pair " << i + 1;
    // The order of the two colours must not matter, although the hue difference changes sign.
    EXPECT_NEAR(ciede2000(p.second, p.first), p.expected, 5e-5) << "pair " << i + 1 << " swapped";
  }
}

TEST(Ciede2000, IdenticalColoursGiveZero) {
  const Lab colours[] = {{0, 0, 0}, {50, 0, 0}, {50, 2.5, 0}, {36.4612, 47.858, 18.3852}, {100, -80, 90}};
  // Exact zero, also for neutral colours, whose hue angle is undefined and must not bring in a
  // NaN.
  for (const Lab& c : colours) EXPECT_EQ(ciede2000(c, c), 0.0) << c[0] << "," << c[1] << "," << c[2];
}

TEST(Ciede2000, AchromaticPairsDependOnLightnessAlone) {
  // Neutral colours: no chroma or hue term, so the difference is the
  // weighted lightness step, symmetric about L* = 50 and in both orders.
  const double up = ciede2000({50, 0, 0}, {60, 0, 0});
  // The mean lightness is 55, so (55 - 50)² = 25 and the weight is 1 + 0.015 · 25 / √(20 + 25),
  // about 1.056. The step of 10 shrinks to about 9.47.
  EXPECT_NEAR(up, 10.0 / (1.0 + 0.015 * 25.0 / std::sqrt(45.0)), 1e-12);
  EXPECT_NEAR(ciede2000({60, 0, 0}, {50, 0, 0}), up, 1e-12);
  // Here the mean is 45, as far below 50 as 55 is above it, so the weight is the same.
  EXPECT_NEAR(ciede2000({40, 0, 0}, {50, 0, 0}), up, 1e-12);
  // At a mean lightness of 50 the lightness weight is exactly 1.
  EXPECT_NEAR(ciede2000({45, 0, 0}, {55, 0, 0}), 10.0, 1e-12);
}

TEST(Ciede2000, BlackToWhite) {
  // The mean lightness is practically 50, where the weight is 1, so the result is the lightness
  // step itself and carries over the small excess of white above 100.
  EXPECT_NEAR(ciede2000(cielab({0, 0, 0}), cielab({255, 255, 255})), 100.0000039, 1e-6);
}

}  // namespace
}  // namespace autodigitize::color
