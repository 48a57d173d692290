#include "stitch/travel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>

#include "stitch/hand_plan.hpp"

namespace {

using stitch::Stage;
using stitch_test::HandPlan;
using Showing = std::vector<std::pair<double, double>>;

// A move of L mm along one axis is sampled at every 0.1 mm from end to end:
// L × 10 + 1 samples of 0.1 mm each.
constexpr double kTenMm = 10.1;

struct TravelCase {
  const char* name;
  std::function<void(HandPlan&)> build;
  std::size_t min_len;
  Showing want;
};

class Travel : public ::testing::TestWithParam<TravelCase> {};

TEST_P(Travel, Counts) {
  HandPlan h;
  GetParam().build(h);
  const Showing got = stitch::plan::travel_showing(h.plan, GetParam().min_len);
  ASSERT_EQ(got.size(), GetParam().want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, GetParam().want[i].first, 1e-9) << "object " << i << " before";
    EXPECT_NEAR(got[i].second, GetParam().want[i].second, 1e-9) << "object " << i << " after";
  }
}

INSTANTIATE_TEST_SUITE_P(
    VisibleTravel, Travel,
    ::testing::Values(
        TravelCase{"OpenTravelCountsInFull",
                   [](HandPlan& h) { h.travel(0, 0, 0).travel(10, 0, 0).end(); }, 1, {{kTenMm, 0}}},
        TravelCase{"TravelCoveredByALaterMoveIsHidden",
                   [](HandPlan& h) { h.travel(0, 0, 0).travel(10, 0, 0).stitch(0, 0, 0).end(); }, 1, {{0, 0}}},
        TravelCase{"TravelOnEarlierStitchingOfItsColourCountsAQuarter",
                   [](HandPlan& h) { h.stitch(0, 0, 0).stitch(10, 0, 0).travel(0, 0, 1).end(); }, 2,
                   {{0, 0}, {0.25 * kTenMm, 0}}},
        TravelCase{"TravelOnAnotherColourCountsInFull",
                   [](HandPlan& h) {
                     h.stitch(0, 0, 0).stitch(10, 0, 0).color_change().stitch(10, 0, 1, Stage::Tie).travel(0, 0, 1).end();
                   },
                   2, {{0, 0}, {kTenMm, 0}}},
        TravelCase{"TravelAfterTheFirstSewnMoveIsInside",
                   [](HandPlan& h) { h.stitch(0, 10, 0).stitch(0, 12, 0).travel(0, 22, 0).end(); }, 1,
                   // The first three samples lie on the object's own stitching.
                   {{0, 0.1 * 98 + 0.25 * 0.1 * 3}}},
        TravelCase{"UntrimmedJumpBetweenStitches",
                   [](HandPlan& h) { h.stitch(0, 0, 0).stitch(0, 0.1, 0).jump(20, 0.1, 1).stitch(20, 0.1, 1).end(); },
                   2,
                   // 201 samples of 0.1 mm, three of them on object 0's stitching; the
                   // stitch after the jump makes no move, so nothing covers the end.
                   {{0, 0}, {0.1 * 198 + 0.25 * 0.1 * 3, 0}}},
        TravelCase{"TrimmedJumpIsNothing",
                   [](HandPlan& h) { h.stitch(0, 0, 0).trim(0).jump(20, 0, 1).stitch(20, 0, 1).end(); }, 2,
                   {{0, 0}, {0, 0}}},
        TravelCase{"JumpsBeforeAColourChangeAreNothing",
                   [](HandPlan& h) { h.stitch(0, 0, 0).jump(20, 0, 1).color_change().stitch(20, 0, 1).end(); }, 2,
                   {{0, 0}, {0, 0}}},
        TravelCase{"JumpsAtTheEndAreNothing",
                   [](HandPlan& h) { h.stitch(0, 0, 0).jump(20, 0, 0).jump(40, 0, 0); }, 1, {{0, 0}}},
        TravelCase{"CommandsOnlyGiveZeros",
                   [](HandPlan& h) { h.trim(0).stop(0).color_change(1).end(); }, 3, {{0, 0}, {0, 0}, {0, 0}}},
        TravelCase{"LargerObjectIndexWidensTheResult",
                   [](HandPlan& h) { h.stitch(0, 0, 3).end(); }, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Travel into object 1 along object 0's 10 mm run, with the parts of it that
// lie on another colour's finished stitching.
TEST(Travel, OnOtherColoursIsTravelIntoAnObjectOnAnotherColoursStitching) {
  const struct {
    const char* name;
    std::function<void(HandPlan&)> build;
    double on_other;
  } cases[] = {
      {"on another colour", [](HandPlan& h) {
         h.stitch(0, 0, 0).stitch(10, 0, 0).color_change().stitch(10, 0, 1, Stage::Tie).travel(0, 0, 1).end();
       }, kTenMm},
      {"on its own colour", [](HandPlan& h) { h.stitch(0, 0, 0).stitch(10, 0, 0).travel(0, 0, 1).end(); }, 0},
      {"on bare fabric", [](HandPlan& h) { h.stitch(0, 5, 0).stitch(10, 5, 0).travel(0, 0, 1).travel(10, 0, 1).end(); },
       0},
      {"hidden by a later move", [](HandPlan& h) {
         h.stitch(0, 0, 0).stitch(10, 0, 0).color_change().stitch(10, 0, 1, Stage::Tie).travel(0, 0, 1)
             .stitch(10, 0, 1).end();
       }, 0},
      {"after the object's first sewn move", [](HandPlan& h) {
         h.stitch(0, 0, 0).stitch(10, 0, 0).color_change().stitch(10, 2, 1, Stage::Tie).stitch(10, 5, 1)
             .travel(10, 0, 1).travel(0, 0, 1).end();
       }, 0},
  };
  for (const auto& c : cases) {
    HandPlan h;
    c.build(h);
    const auto got = stitch::plan::travel_shown(h.plan, 2);
    EXPECT_EQ(got.showing, stitch::plan::travel_showing(h.plan, 2)) << c.name;
    ASSERT_EQ(got.on_other_colours.size(), got.showing.size()) << c.name;
    EXPECT_NEAR(got.on_other_colours[0], 0, 1e-9) << c.name;
    EXPECT_NEAR(got.on_other_colours[1], c.on_other, 1e-9) << c.name;
  }
}

TEST(Travel, EmptyPlanGivesTheMinimumLength) {
  EXPECT_EQ(stitch::plan::travel_showing({}, 2), (Showing{{0, 0}, {0, 0}}));
}

TEST(Travel, CrossingHidesOnlyWhereTheLaterMovePasses) {
  HandPlan h;
  h.travel(0, 0, 0).travel(10, 0, 0)                       // 101 samples
      .jump(5, -5).trim().jump(5, 5).stitch(5, 5, 1).stitch(5, -5, 1)  // crosses at x = 5
      .end();
  const auto got = stitch::plan::travel_showing(h.plan, 2);
  // The crossing's disc hides the five samples from x = 4.8 to 5.2.
  EXPECT_NEAR(got[0].first, 0.1 * 96, 1e-9);
}

// Samples of the travel from (0, 0) to (10 mm, 0) that lie within a disc
// (a² + b² ≤ 6 cells of 0.1 mm) of some sample of the move from a to b, both
// in plan units; each disc counted on its own.
int hidden_samples(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  const std::int64_t dx = bx - ax, dy = by - ay;
  const std::int64_t steps = std::max({std::abs(dx), std::abs(dy), std::int64_t{1}});
  int hidden = 0;
  for (std::int64_t c = 0; c <= 100; ++c) {
    for (std::int64_t i = 0; i <= steps; ++i) {
      const std::int64_t a = ax + (i * dx) / steps - c, b = ay + (i * dy) / steps;
      if (a * a + b * b <= 6) {
        ++hidden;
        break;
      }
    }
  }
  return hidden;
}

TEST(Travel, LaterMovesAtEveryAngleHideTheSamplesTheirDiscsReach) {
  // Later moves through points at 0 to 0.3 mm beside the travel, at angles
  // from flat to steep, in both directions: each hides exactly the samples its
  // discs reach, the rounded ends and the corners the discs leave out included.
  for (const std::int64_t beside : {0, 1, 2, 3}) {
    for (int deg = 0; deg < 360; deg += 15) {
      const double t = deg * std::acos(-1.0) / 180.0;
      const std::int64_t ax = 50, ay = beside;
      const auto bx = ax + static_cast<std::int64_t>(std::lround(40 * std::cos(t)));
      const auto by = ay + static_cast<std::int64_t>(std::lround(40 * std::sin(t)));
      HandPlan h;
      h.travel(0, 0, 0).travel(10, 0, 0).trim();
      h.plan.stitches.push_back({static_cast<std::int32_t>(ax), static_cast<std::int32_t>(ay), stitch::Cmd::Jump});
      h.plan.meta.push_back({1, Stage::Travel});
      for (const auto& [x, y] : {std::pair{ax, ay}, std::pair{bx, by}}) {
        h.plan.stitches.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), stitch::Cmd::Stitch});
        h.plan.meta.push_back({1, Stage::Top});
      }
      h.end();
      const auto got = stitch::plan::travel_showing(h.plan, 2);
      EXPECT_NEAR(got[0].first, 0.1 * (101 - hidden_samples(ax, ay, bx, by)), 1e-9)
          << beside << " beside at " << deg << " degrees";
    }
  }
}

TEST(Travel, AbsurdExtentsStayBounded) {
  // An imported file spanning kilometres: the grid is coarsened, not allocated
  // cell by 0.1 mm, and the travel is still measured.
  HandPlan h;
  constexpr std::int32_t far = 1'000'000'000;
  h.plan.stitches = {{-far, -far, stitch::Cmd::Stitch}, {far, far, stitch::Cmd::Stitch}};
  h.plan.meta = {{0, Stage::Travel}, {0, Stage::Travel}};
  const auto got = stitch::plan::travel_showing(h.plan, 1);
  ASSERT_EQ(got.size(), 1u);
  const double length_mm = std::sqrt(2.0) * 2e8;
  EXPECT_NEAR(got[0].first, length_mm, length_mm * 0.01);
}


// The measure written as plainly as it can be: every disc of every move's
// samples stamped cell by cell, then each travel sample read.
stitch::plan::TravelShown plain_travel_shown(const stitch::Pattern& plan, std::size_t min_len) {
  using stitch::Cmd;
  const auto& s = plan.stitches;
  const std::size_t n = s.size();
  std::size_t m = min_len;
  for (const auto& meta : plan.meta) {
    if (meta.object >= 0) m = std::max(m, static_cast<std::size_t>(meta.object) + 1);
  }
  stitch::plan::TravelShown out{Showing(m, {0.0, 0.0}), std::vector<double>(m, 0.0)};
  if (n == 0) return out;

  // A jump lies on the fabric when its run of jumps has a stitch either side.
  auto carried = [&](std::size_t k) {
    if (s[k].cmd != Cmd::Jump) return false;
    std::size_t first = k, end = k;
    while (first > 0 && s[first - 1].cmd == Cmd::Jump) --first;
    while (end < n && s[end].cmd == Cmd::Jump) ++end;
    return first > 0 && s[first - 1].cmd == Cmd::Stitch && end < n && s[end].cmd == Cmd::Stitch;
  };
  auto makes_move = [&](std::size_t k) {
    return carried(k) || (s[k - 1].cmd == Cmd::Stitch && s[k].cmd == Cmd::Stitch);
  };
  auto is_travel = [&](std::size_t k) {
    return carried(k) || (k < plan.meta.size() && plan.meta[k].stage == Stage::Travel);
  };
  std::vector<int> block(n);
  for (std::size_t k = 0, changes = 0; k < n; ++k) {
    if (s[k].cmd == Cmd::ColorChange) ++changes;
    block[k] = static_cast<int>(changes);
  }

  // Cells of 0.1 mm, coarsened until the grid with its margin of 3 cells a
  // side holds at most 2^24 of them.
  const stitch::Extents e = stitch::extents(plan);
  std::int64_t scale = 1;
  while (static_cast<double>(e.width() / scale + 7) * static_cast<double>(e.height() / scale + 7) >
         static_cast<double>(1 << 24)) {
    ++scale;
  }
  auto samples = [&](std::size_t k, auto&& f) {
    const std::int64_t fx = (s[k - 1].x - std::int64_t{e.min_x}) / scale;
    const std::int64_t fy = (s[k - 1].y - std::int64_t{e.min_y}) / scale;
    const std::int64_t dx = (s[k].x - std::int64_t{e.min_x}) / scale - fx;
    const std::int64_t dy = (s[k].y - std::int64_t{e.min_y}) / scale - fy;
    const std::int64_t steps = std::max({std::abs(dx), std::abs(dy), std::int64_t{1}});
    for (std::int64_t i = 0; i <= steps; ++i) f(fx + (i * dx) / steps, fy + (i * dy) / steps, steps);
  };
  auto key = [](std::int64_t c, std::int64_t r) { return (c + 8) * (std::int64_t{1} << 32) + (r + 8); };

  // Per cell: the last move over it, and 1 + the last sewn move over it.
  std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> latest;
  for (std::size_t k = 1; k < n; ++k) {
    if (!makes_move(k)) continue;
    samples(k, [&](std::int64_t c, std::int64_t r, std::int64_t) {
      for (std::int64_t b = -2; b <= 2; ++b) {
        for (std::int64_t a = -2; a <= 2; ++a) {
          if (a * a + b * b > 6) continue;
          auto& cell = latest[key(c + a, r + b)];
          cell.first = k;
          if (!is_travel(k)) cell.second = k + 1;
        }
      }
    });
  }

  std::vector<bool> begun(m, false);
  for (std::size_t k = 1; k < n; ++k) {
    if (!makes_move(k) || k >= plan.meta.size()) continue;
    const std::int32_t o = plan.meta[k].object;
    if (o < 0 || static_cast<std::size_t>(o) >= m) continue;
    const auto obj = static_cast<std::size_t>(o);
    if (!is_travel(k)) {
      begun[obj] = true;
      continue;
    }
    const double len = std::hypot(static_cast<double>(s[k].x) - s[k - 1].x, static_cast<double>(s[k].y) - s[k - 1].y) / 10.0;
    double shown = 0.0, on_other = 0.0;
    samples(k, [&](std::int64_t c, std::int64_t r, std::int64_t steps) {
      const double step = len / static_cast<double>(steps);
      const auto [last, under] = latest.at(key(c, r));
      if (last > k) return;
      const bool on_stitching = under != 0 && under - 1 < k;
      const bool on_same_colour = on_stitching && block[under - 1] == block[k];
      shown += on_same_colour ? 0.25 * step : step;
      if (on_stitching && !on_same_colour) on_other += step;
    });
    if (begun[obj]) {
      out.showing[obj].second += shown;
    } else {
      out.showing[obj].first += shown;
      out.on_other_colours[obj] += on_other;
    }
  }
  return out;
}

// A plan of `entries` random entries around (-spread / 2, -spread / 2): short
// and long moves, moves of length 0, jumps, trims, colour changes and stops,
// travel and sewn stages, and sometimes fewer meta records than stitches.
stitch::Pattern random_plan(std::mt19937& rng, std::int32_t spread, std::size_t entries) {
  using stitch::Cmd;
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto anywhere = [&] { return pick(-spread, 0); };
  stitch::Pattern plan;
  std::int32_t x = anywhere(), y = anywhere();
  for (std::size_t i = 0; i < entries; ++i) {
    const int roll = pick(0, 99);
    const Cmd cmd = roll < 70 ? Cmd::Stitch : roll < 84 ? Cmd::Jump : roll < 91 ? Cmd::Trim
                  : roll < 97 ? Cmd::ColorChange : Cmd::Stop;
    if (cmd == Cmd::Stitch || cmd == Cmd::Jump) {
      const int how = pick(0, 99);
      if (how < 8) {
        x = anywhere(), y = anywhere();  // a long move
      } else if (how >= 18) {
        x = std::clamp(x + pick(-40, 40), -spread, 0);
        y = std::clamp(y + pick(-40, 40), -spread, 0);
      }  // else a move of length 0
    }
    plan.stitches.push_back({x, y, cmd});
    const int stage = pick(0, 9);
    plan.meta.push_back({pick(-1, 5), stage < 4 ? Stage::Travel : stage < 7 ? Stage::Top : stage < 9 ? Stage::Underlay
                                                                                                   : Stage::Tie});
  }
  if (pick(0, 4) == 0) plan.meta.resize(static_cast<std::size_t>(pick(0, static_cast<int>(entries))));
  return plan;
}

void expect_plain(const stitch::Pattern& plan, std::size_t min_len, const std::string& what) {
  const auto got = stitch::plan::travel_shown(plan, min_len);
  const auto want = plain_travel_shown(plan, min_len);
  EXPECT_EQ(got.showing, want.showing) << what;
  EXPECT_EQ(got.on_other_colours, want.on_other_colours) << what;
  // Measuring only the travel before each object's first stitch gives those parts exactly.
  const auto before = stitch::plan::travel_shown(plan, min_len, stitch::plan::Measure::BeforeFirstStitch);
  auto want_before = want.showing;
  for (auto& [into, after] : want_before) after = 0.0;
  EXPECT_EQ(before.showing, want_before) << what;
  EXPECT_EQ(before.on_other_colours, want.on_other_colours) << what;
}

TEST(Travel, MatchesPlainStampingExactly) {
  std::mt19937 rng(20261218);
  for (int trial = 0; trial < 300; ++trial) {
    const auto spread = static_cast<std::int32_t>(20 + trial * 2);
    const auto entries = static_cast<std::size_t>(1 + trial % 150);
    expect_plain(random_plan(rng, spread, entries), static_cast<std::size_t>(trial % 8), "plan " + std::to_string(trial));
  }
}

TEST(Travel, MatchesPlainStampingOnACoarsenedGrid) {
  // Spans of 0.8 to 3 m: the grid's cells grow to 2 to 4 units.
  std::mt19937 rng(7);
  for (const std::int32_t spread : {8'000, 13'000, 30'000}) {
    stitch::Pattern plan = random_plan(rng, 300, 120);
    // Corners far apart, and a few long moves crossing the work between them.
    for (auto& st : plan.stitches) {
      if (&st - plan.stitches.data() < 6) st.x = st.x % 2 == 0 ? -spread : 300;
    }
    plan.stitches.push_back({-spread, -spread, stitch::Cmd::Stitch});
    plan.stitches.push_back({300, 300, stitch::Cmd::Stitch});
    plan.stitches.push_back({-spread, -100, stitch::Cmd::Stitch});
    expect_plain(plan, 6, "spread " + std::to_string(spread));
  }
}

}  // namespace
