#include "geom/geom.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using geom::Pt;

void expect_pts(const std::vector<Pt>& got, const std::vector<Pt>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "point " << i;
  }
}

TEST(BBox, EmptyAndSinglePoint) {
  geom::BBox b;
  EXPECT_TRUE(b.is_empty());
  EXPECT_EQ(b.width(), 0.0);
  EXPECT_EQ(b.height(), 0.0);
  b.extend(Pt{3, 4});
  EXPECT_FALSE(b.is_empty());
  EXPECT_EQ(b.width(), 0.0);
  EXPECT_EQ(b.height(), 0.0);
}

TEST(BBox, NaNIgnoredAndCornersInAnyOrder) {
  geom::BBox b = geom::BBox::spanning({10, 2}, {-1, 7});
  EXPECT_EQ(b, (geom::BBox{-1, 2, 10, 7}));
  b.extend(Pt{std::nan(""), 20});
  EXPECT_EQ(b, (geom::BBox{-1, 2, 10, 20}));
  EXPECT_EQ(b.grown(1), (geom::BBox{-2, 1, 11, 21}));
}

// Extending takes each corner as std::fmin/fmax would, a field or a point
// that is not a number included.
TEST(BBox, ExtendAgreesWithFminAndFmax) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const double values[] = {nan, -inf, -3.5, 0.0, 2.0, inf};
  for (double a : values) {
    for (double b : values) {
      geom::BBox box{a, a, a, a};
      box.extend(Pt{b, b});
      const geom::BBox want{std::fmin(a, b), std::fmin(a, b), std::fmax(a, b), std::fmax(a, b)};
      for (auto [got, exp] : {std::pair{box.min_x, want.min_x}, {box.max_x, want.max_x}}) {
        if (std::isnan(exp)) {
          EXPECT_TRUE(std::isnan(got)) << a << " " << b;
        } else {
          EXPECT_EQ(got, exp) << a << " " << b;
        }
      }
    }
  }
}

TEST(BBox, CentreIsMinimumPlusHalfTheExtent) {
  struct Case {
    geom::BBox box;
    Pt want;
  };
  const Case cases[] = {
      {{-4, 2, 6, 30}, {1, 16}},
      {{0.1, 0.1, 0.7, 0.7}, {0.4, 0.4}},                  // (0.1 + 0.7) / 2 rounds to 0.39999999999999997
      {{1e308, -1.6e308, 1.6e308, -1e308}, {1.3e308, -1.3e308}},  // summing the edges overflows
  };
  for (const Case& c : cases) EXPECT_EQ(c.box.centre(), c.want) << c.want.x << "," << c.want.y;
}

TEST(Geom, LengthsDoNotOverflow) {
  EXPECT_DOUBLE_EQ((Pt{3e200, 4e200}).len(), 5e200);
  EXPECT_DOUBLE_EQ((Pt{3e-200, 4e-200}).len(), 5e-200);
}

TEST(DistToSegment, MeasuresToTheSegmentNotTheLine) {
  EXPECT_DOUBLE_EQ(geom::dist_to_segment({12, 3}, {0, 0}, {10, 0}), std::sqrt(13.0));
  EXPECT_DOUBLE_EQ(geom::dist_to_segment({5, 3}, {0, 0}, {10, 0}), 3.0);
  EXPECT_DOUBLE_EQ(geom::dist_to_segment({3, 4}, {0, 0}, {0, 0}), 5.0);
}

TEST(Simplify, ShortInputsComeBackUnchanged) {
  for (const geom::Polyline& in : {geom::Polyline{}, geom::Polyline{{1, 1}}, geom::Polyline{{1, 1}, {1, 1}}})
    EXPECT_EQ(geom::simplify(in, 5.0), in);
}

TEST(Simplify, ToleranceIsExclusive) {
  struct Case {
    geom::Polyline in;
    double tol;
    geom::Polyline want;
  };
  const Case cases[] = {
      {{{0, 0}, {5, 0}, {10, 0}}, 0.0, {{0, 0}, {10, 0}}},            // collinear middle dropped at tolerance 0
      {{{0, 0}, {5, 1}, {10, 0}}, 1.0, {{0, 0}, {10, 0}}},            // exactly at tolerance: dropped
      {{{0, 0}, {5, 1.001}, {10, 0}}, 1.0, {{0, 0}, {5, 1.001}, {10, 0}}},
      // (12,3) lies sqrt(13) = 3.606 from the chord segment, though only 3 from its line.
      {{{0, 0}, {12, 3}, {10, 0}}, 3.5, {{0, 0}, {12, 3}, {10, 0}}},
      {{{0, 0}, {12, 3}, {10, 0}}, 3.7, {{0, 0}, {10, 0}}},
  };
  for (const Case& c : cases) expect_pts(geom::simplify(c.in, c.tol), c.want);
}

TEST(Simplify, KeepsSplitsRecursively) {
  // A zigzag whose every corner is far from any chord survives whole; a tiny wiggle does not.
  const geom::Polyline zig{{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}, {4.5, 0.01}, {5, 0}};
  expect_pts(geom::simplify(zig, 0.5), {{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}, {5, 0}});
}

TEST(SimplifyRing, Cases) {
  const geom::Ring tri{{0, 0}, {5, 0}, {10, 0}};
  EXPECT_EQ(geom::simplify_ring(tri, 100.0), tri);
  expect_pts(geom::simplify_ring({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.01),
             {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The first point stays even when it lies on a straight edge.
  expect_pts(geom::simplify_ring({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0.01),
             {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
}

TEST(SimplifyRing, FarthestTieGoesToTheLaterPoint) {
  // (10,0) and (0,10) are equally far from (0,0); splitting at the later one keeps (10,0)
  // as an interior point of the first chain, where it is a real corner.
  const geom::Ring sq{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  expect_pts(geom::simplify_ring(sq, 0.1), sq);
}

// Offsets (1, 1) and (1 + one ulp, 1) have different squares but the same
// rounded length: ties between farthest points are settled by the lengths, so
// the first of them splits a polyline and the later one a ring.
TEST(Simplify, TiesAreSettledByTheRoundedLengths) {
  const double x = std::nextafter(1.0, 2.0);
  ASSERT_EQ(Pt(x, 1.0).len(), Pt(1.0, 1.0).len());
  ASSERT_GT(Pt(x, 1.0).dot(Pt(x, 1.0)), 2.0);
  // Both points lie past the chord's end (0, 0), so their offsets are exact.
  // Compared exactly: the points differ by one ulp.
  EXPECT_EQ(geom::simplify({{-10, 0}, {1, 1}, {x, 1}, {0, 0}}, 0.5), (geom::Polyline{{-10, 0}, {1, 1}, {0, 0}}));
  const geom::Ring ring{{0, 0}, {x, 1}, {1, 1}, {0, 0.5}};
  const geom::Ring want{{0, 0}, {1, 1}, {0, 0.5}};
  EXPECT_EQ(geom::simplify_ring(ring, 0.01), want);
  const std::vector<double> tols{0.01};
  EXPECT_EQ(geom::simplify_ring_each(ring, tols).front(), want);
}

// Each result of the one-pass form equals simplify_ring at its tolerance:
// rings with arcs, spikes, repeated points, collinear runs, few points and a
// coordinate that is not a number, at tolerances given in any order.
TEST(SimplifyRingEach, EqualsSimplifyRingAtEveryTolerance) {
  std::vector<geom::Ring> rings{{{0, 0}, {5, 0}, {10, 0}},
                                {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}},
                                {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {0, 3}},
                                {{0, 0}, {10, 0}, {std::nan(""), 5}, {10, 10}, {0, 10}}};
  geom::Ring wavy, star;
  for (int i = 0; i < 400; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / 400;
    const double r = 20.0 + 1.5 * std::sin(7 * a) + 0.4 * std::sin(41 * a) + ((i * 7919) % 13) * 0.02;
    wavy.push_back({r * std::cos(a), r * std::sin(a)});
    const double s = i % 2 ? 5.0 : 25.0;
    star.push_back({s * std::cos(a), s * std::sin(a)});
  }
  rings.push_back(wavy);
  rings.push_back(star);
  const double tols[] = {0.8, 0.3, 2.0, 0.0, 0.05, std::nan("")};
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const std::vector<geom::Ring> each = geom::simplify_ring_each(rings[r], tols);
    ASSERT_EQ(each.size(), std::size(tols));
    for (std::size_t k = 0; k < std::size(tols); ++k) {
      const geom::Ring want = geom::simplify_ring(rings[r], tols[k]);
      ASSERT_EQ(each[k].size(), want.size()) << "ring " << r << ", tolerance " << tols[k];
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(std::memcmp(&each[k][i], &want[i], sizeof(Pt)) == 0) << "ring " << r << ", point " << i;
      }
    }
  }
}

TEST(ChaikinRing, Cases) {
  EXPECT_EQ(geom::chaikin_ring({{0, 0}, {4, 0}}), (geom::Ring{{0, 0}, {4, 0}}));
  expect_pts(geom::chaikin_ring({{0, 0}, {4, 0}, {0, 4}}),
             {{1, 0}, {3, 0}, {3, 1}, {1, 3}, {0, 3}, {0, 1}});
}

TEST(SamplePolyline, Cases) {
  struct Case {
    geom::Polyline line;
    double s;
    Pt p, dir;
  };
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}}, 0.0, {0, 0}, {1, 0}},
      {{{0, 0}, {10, 0}, {10, 10}}, 15.0, {10, 5}, {0, 1}},
      {{{0, 0}, {10, 0}, {10, 10}}, 10.0, {10, 0}, {1, 0}},         // at a joint: the earlier segment
      {{{0, 0}, {10, 0}, {10, 10}}, 99.0, {10, 10}, {0, 1}},        // past the end
      {{{0, 0}, {10, 0}, {10, 10}}, std::nan(""), {10, 10}, {0, 1}},
      {{{0, 0}, {10, 0}}, -2.0, {-2, 0}, {1, 0}},                   // extrapolated backwards
      {{{3, 4}}, 7.0, {3, 4}, {1, 0}},
      {{}, 7.0, {0, 0}, {1, 0}},
      {{{1, 1}, {1, 1}, {4, 5}}, 0.0, {1, 1}, {0.6, 0.8}},          // leading duplicate skipped
      {{{0, 0}, {10, 0}, {10, 0}}, 50.0, {10, 0}, {0, 0}},          // degenerate last segment
  };
  for (const Case& c : cases) {
    const geom::PolySample got = geom::sample_polyline(c.line, c.s);
    EXPECT_NEAR(got.p.x, c.p.x, 1e-12) << "s=" << c.s;
    EXPECT_NEAR(got.p.y, c.p.y, 1e-12) << "s=" << c.s;
    EXPECT_NEAR(got.dir.x, c.dir.x, 1e-12) << "s=" << c.s;
    EXPECT_NEAR(got.dir.y, c.dir.y, 1e-12) << "s=" << c.s;
  }
}

TEST(DistToPolyline, Cases) {
  EXPECT_EQ(geom::dist_to_polyline({}, false, {1, 1}), std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(geom::dist_to_polyline({{0, 0}}, true, {3, 4}), 5.0);
  // Two points: the closed flag adds nothing.
  EXPECT_DOUBLE_EQ(geom::dist_to_polyline({{0, 0}, {10, 0}}, true, {5, 2}), 2.0);
  const geom::Polyline u{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  EXPECT_DOUBLE_EQ(geom::dist_to_polyline(u, false, {5, 1}), 5.0);
  EXPECT_DOUBLE_EQ(geom::dist_to_polyline(u, true, {5, 1}), 1.0);
  EXPECT_DOUBLE_EQ(geom::dist_to_polyline({{0, 0}, {10, 0}, {std::nan(""), 0}}, false, {5, 3}), 3.0);
}

TEST(PointInRings, EvenOddAndBoundaryRule) {
  const geom::Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const geom::Ring hole{{3, 3}, {7, 3}, {7, 7}, {3, 7}};
  const geom::RingSet rs{outer, hole, {{0, 0}, {100, 100}}};  // the two-point ring is ignored
  struct Case {
    Pt p;
    bool inside;
  };
  const Case cases[] = {
      {{1, 1}, true},   {{5, 5}, false},  {{11, 5}, false}, {{-1, 5}, false},
      {{0, 5}, true},   {{5, 0}, true},   // left and top edges inside
      {{10, 5}, false}, {{5, 10}, false}, // right and bottom edges outside
      {{50, 50}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(geom::point_in_rings(rs, c.p), c.inside) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(geom::point_in_rings({{{0, 0}, {10, 0}}}, {1, 0}));
}

TEST(RingLocator, AnswersAsPointInRingsDoes) {
  // Star-shaped rings that cross themselves and each other, with level edges,
  // repeated points and one ring far away; points on the grid the corners sit
  // on (so many lie exactly on edges and corners), at random, off every edge,
  // and not numbers at all.
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> count(3, 60), cell(-20, 20);
  std::uniform_real_distribution<double> any(-25.0, 25.0);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 200; ++round) {
    geom::RingSet rings;
    const int ring_count = 1 + round % 4;
    for (int r = 0; r < ring_count; ++r) {
      geom::Ring ring;
      const int n = count(rng);
      for (int i = 0; i < n; ++i) ring.push_back({static_cast<double>(cell(rng)), static_cast<double>(cell(rng)) / 2});
      if (round % 5 == 0) ring.push_back(ring.back());
      rings.push_back(std::move(ring));
    }
    if (round % 7 == 0) rings.push_back({{1e6, 1e6}, {1e6 + 1, 1e6}, {1e6, 1e6 + 1}});
    if (round % 11 == 0) rings.push_back({{0, 0}, {inf, 1}, {2, nan}});
    if (round % 13 == 0) rings.push_back({{0, 0}, {5, 5}});  // too short: ignored by both
    const geom::RingLocator locator(rings);
    std::vector<Pt> points{{nan, 0}, {0, nan}, {inf, 0}, {-inf, 1}, {0, inf}, {0, -inf}};
    for (int i = 0; i < 300; ++i) {
      points.push_back({static_cast<double>(cell(rng)), static_cast<double>(cell(rng)) / 2});
      points.push_back({any(rng), any(rng)});
    }
    for (const Pt& p : points) {
      ASSERT_EQ(locator.contains(p), geom::point_in_rings(rings, p))
          << "round " << round << " at " << p.x << "," << p.y;
    }
  }
  EXPECT_FALSE(geom::RingLocator({}).contains({0, 0}));
  EXPECT_FALSE(geom::RingLocator({{{0, 0}, {10, 0}, {5, 0}}}).contains({5, 0}));  // level edges only
}

// geom::hypot must give std::hypot's result to the last bit: distances decide
// where stitches fall.
namespace hypot_check {

bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Counts the pairs that differ, reporting the first few.
std::size_t mismatches(const std::vector<std::pair<double, double>>& pairs) {
  std::size_t bad = 0;
  for (const auto& [x, y] : pairs) {
    const double got = geom::hypot(x, y), want = std::hypot(x, y);
    if (same(got, want)) continue;
    if (++bad <= 5) ADD_FAILURE() << std::hexfloat << "hypot(" << x << ", " << y << ") = " << got << ", library " << want;
  }
  return bad;
}

}  // namespace hypot_check

TEST(Hypot, MatchesLibraryOnSpecialValues) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double qnan = std::numeric_limits<double>::quiet_NaN();
  const double snan = std::numeric_limits<double>::signaling_NaN();
  const double vals[] = {0.0, -0.0, 1.0, -1.0, 3.0, 4.0, 0x1p-1074, 0x1p-1022, 0x1.fffffffffffffp-1023, 0x1p-600,
                         0x1p-511, 0x1p-459, 0x1.fffffffffffffp-460, 0x1p-460, 0x1p+511, 0x1.0000000000001p+511, 0x1p+600,
                         std::numeric_limits<double>::max(), 0x1p+27, 0x1p-27, 0x1p+54, 0x1p-54, 0x1.0000000000001p-54,
                         1e-300, 1e300, inf, -inf, qnan, -qnan, snan};
  std::vector<std::pair<double, double>> pairs;
  for (double x : vals)
    for (double y : vals) pairs.emplace_back(x, y);
  EXPECT_EQ(hypot_check::mismatches(pairs), 0u);
  EXPECT_EQ(geom::hypot(inf, qnan), inf);
  EXPECT_TRUE(std::isnan(geom::hypot(inf, snan)));
  EXPECT_EQ(geom::hypot(3.0, -4.0), 5.0);
}

TEST(Hypot, MatchesLibraryOnRandomPairs) {
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> coord(-500.0, 500.0);
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  std::uniform_int_distribution<int> ratio_exp(-60, 60);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  const auto any_bits = [&] { return std::bit_cast<double>(rng()); };
  const auto any_magnitude = [&] { return std::ldexp(mantissa(rng), exponent(rng)) * (rng() & 1 ? -1.0 : 1.0); };
  // Exponents where the method changes: subnormals, its scaling thresholds, overflow.
  const int bounds[] = {-1074, -1022, -600, -511, -459, -27, 0, 27, 511, 600, 1023};
  std::uniform_int_distribution<std::size_t> pick_bound(0, std::size(bounds) - 1);
  std::uniform_int_distribution<int> jitter(-4, 4);
  const auto near_bound = [&] { return std::ldexp(mantissa(rng), bounds[pick_bound(rng)] + jitter(rng)); };
  constexpr std::size_t kPerKind = 400'000;
  std::vector<std::pair<double, double>> pairs;
  pairs.reserve(7 * kPerKind);
  for (std::size_t i = 0; i < kPerKind; ++i) {
    // Design coordinates and the differences of nearby points.
    const double ax = coord(rng), ay = coord(rng);
    pairs.emplace_back(ax, ay);
    pairs.emplace_back(ax - coord(rng) * 1e-3, ay - coord(rng) * 1e-6);
    // Any bit pattern, any magnitude, and pairs whose ratio lies near the
    // bounds where the smaller one stops counting or the squares need scaling.
    pairs.emplace_back(any_bits(), any_bits());
    pairs.emplace_back(any_magnitude(), any_magnitude());
    const double big = any_magnitude();
    pairs.emplace_back(big, std::ldexp(big * mantissa(rng), ratio_exp(rng)));
    const double edge = near_bound();
    pairs.emplace_back(edge, near_bound());
    pairs.emplace_back(edge, std::ldexp(edge * mantissa(rng), ratio_exp(rng)));
  }
  EXPECT_EQ(hypot_check::mismatches(pairs), 0u);
}

}  // namespace

// Items land in every bucket they are put in, in the order they were put,
// whatever buckets stay empty.
TEST(Buckets, EachBucketHoldsItsItemsInTheirOrder) {
  struct Case {
    std::size_t count;
    std::vector<std::pair<std::size_t, int>> puts;
    std::vector<std::vector<int>> want;
  };
  const Case cases[] = {
      {0, {}, {}},
      {3, {}, {{}, {}, {}}},
      {3, {{2, 7}, {0, 1}, {2, 8}, {0, 2}}, {{1, 2}, {}, {7, 8}}},
      {4, {{1, 5}, {2, 5}, {3, 5}, {1, 6}}, {{}, {5, 6}, {5}, {5}}},  // one item in several buckets
  };
  for (const Case& c : cases) {
    const auto b = geom::bucketed<int>(c.count, [&](auto&& put) {
      for (const auto& [bucket, item] : c.puts) put(bucket, item);
    });
    ASSERT_EQ(b.start.size(), c.count + 1);
    for (std::size_t k = 0; k < c.count; ++k) {
      const std::vector<int> got(b.items.begin() + static_cast<std::ptrdiff_t>(b.start[k]),
                                 b.items.begin() + static_cast<std::ptrdiff_t>(b.start[k + 1]));
      EXPECT_EQ(got, c.want[k]) << "bucket " << k << " of " << c.count;
    }
    EXPECT_EQ(b.items.size(), c.puts.size());
  }
}
