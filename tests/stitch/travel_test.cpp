#include "stitch/travel.hpp"

#include <gtest/gtest.h>

#include <cmath>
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
