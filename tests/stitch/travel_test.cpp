#include "stitch/travel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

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

}  // namespace
