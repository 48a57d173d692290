// Plan assembly with hidden travel between fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ranges>
#include <string>
#include <thread>
#include <utility>

#include "polyops/polyops.hpp"
#include "lettering/lettering.hpp"
#include "stitch/branch.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "stitch/plan_assembly.hpp"
#include "support/memory_ceiling.hpp"

namespace {

using design::params::Style;
using geom::Pt;
using stitch::Cmd;

constexpr double kRowSpacing = 0.4;

// Rows across the box, left to right then back, bottom to top (25 rows end on the right).
std::vector<Pt> rows_in(double x0, double y0, double x1, double y1) {
  std::vector<Pt> pts;
  bool forward = true;
  for (double y = y0 + kRowSpacing / 2; y < y1; y += kRowSpacing, forward = !forward) {
    pts.push_back({forward ? x0 : x1, y});
    pts.push_back({forward ? x1 : x0, y});
  }
  return pts;
}

geom::Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A dense fill (one that hides travel sewn before it) with hand-made rows.
void add_fill(design::Design& d, double x0, double y0, double x1, double y1) {
  design::Area area;
  area.rings.push_back(design::geometry::corners(rect(x0, y0, x1, y1)));
  auto& o = *d.find(d.add(area, Style::Tatami, 0));
  o.params.spacing = kRowSpacing;
  stitch::Block blk;
  blk.points = rows_in(x0, y0, x1, y1);
  o.blocks = std::make_shared<const design::BlockList>(design::BlockList{blk});
}

struct TwoFills {
  std::string name;
  double gap;     // between the fills' facing edges (mm)
  bool hidden;    // hidden travel setting
  bool trimmed;   // a trim between the two fills
};

class PlanHiddenTravel : public ::testing::TestWithParam<TwoFills> {};

TEST_P(PlanHiddenTravel, BetweenTwoFillsOfOneColour) {
  const auto& c = GetParam();
  design::Design d;
  add_fill(d, 0, 0, 10, 10);
  add_fill(d, 10 + c.gap, 0, 20 + c.gap, 10);
  d.sewing.hidden_travel = c.hidden;
  const stitch::Pattern p = stitch::plan::assemble(d, d.sewing).value();

  // The first fill ends at (10, 9.8); the second starts at (10 + gap, 0.2).
  std::size_t trims_between = 0, travel = 0;
  const geom::RingSet second = polyops::offset({rect(10 + c.gap, 0, 20 + c.gap, 10)}, 0.5);
  for (std::size_t i = 0; i < p.stitches.size(); ++i) {
    const auto& s = p.stitches[i];
    const auto& m = p.meta[i];
    if (s.cmd == Cmd::Trim && m.object == 0) ++trims_between;
    if (m.object == 1 && m.stage == stitch::Stage::Travel && s.cmd == Cmd::Stitch) {
      ++travel;
      EXPECT_TRUE(geom::point_in_rings(second, {s.x / 10.0, s.y / 10.0}))
          << "travel stitch " << i << " at " << s.x << "," << s.y << " shows outside the later fill";
    }
  }
  EXPECT_EQ(trims_between > 0, c.trimmed);
  EXPECT_EQ(travel > 0, !c.trimmed);
}

INSTANTIATE_TEST_SUITE_P(Fills, PlanHiddenTravel,
                         ::testing::Values(TwoFills{"touching", 0.0, true, false},
                                           TwoFills{"touching_hidden_travel_off", 0.0, false, true},
                                           TwoFills{"four_mm_apart", 4.0, true, true}),
                         [](const auto& p) { return p.param.name; });


// A run of two hand-made stitches, its blocks set as generation would.
void add_run(design::Design& d, Pt a, Pt b, std::size_t color = 0) {
  auto& o = *d.find(d.add(design::Path{design::geometry::corners({a, b}), false}, Style::Run, color));
  stitch::Block blk;
  blk.points = {a, b};
  o.blocks = std::make_shared<const design::BlockList>(design::BlockList{blk});
}

// Travel stitches and trims of each of the first N objects of a plan.
template <std::size_t N>
std::pair<std::array<std::size_t, N>, std::array<std::size_t, N>> travel_and_trims(const stitch::Pattern& p) {
  std::array<std::size_t, N> travel{}, trims{};
  for (std::size_t i = 0; i < p.stitches.size(); ++i) {
    const auto& m = p.meta[i];
    if (m.object < 0 || static_cast<std::size_t>(m.object) >= N) continue;
    const auto o = static_cast<std::size_t>(m.object);
    if (p.stitches[i].cmd == Cmd::Trim) ++trims[o];
    if (p.stitches[i].cmd == Cmd::Stitch && m.stage == stitch::Stage::Travel) ++travel[o];
  }
  return {travel, trims};
}

TEST(PlanChainedCovers, TheSameMoveAfterTheFillIsSewnIsNotHiddenUnderIt) {
  // Two pairs of runs with the same ends, the fill between the pairs: the
  // first move goes under the fill still to come, the second may not lie on
  // top of the fill just sewn.
  design::Design d;
  add_run(d, {1, 5}, {3, 5});
  add_run(d, {27, 5}, {29, 5});
  add_fill(d, 0, 0, 30, 10);
  add_run(d, {1, 5}, {3, 5});
  add_run(d, {27, 5}, {29, 5});
  const stitch::Pattern p = stitch::plan::assemble(d, d.sewing).value();

  const auto [travel, trims] = travel_and_trims<5>(p);
  EXPECT_GT(travel[1], 0u) << "the first move travels under the fill";
  EXPECT_EQ(trims[0], 0u);
  EXPECT_EQ(travel[4], 0u) << "the second move travels on top of the sewn fill";
  EXPECT_GT(trims[3], 0u);
}

TEST(PlanChainedCovers, TheSameMoveInAThreadTheFillDoesNotHideIsNotHiddenUnderIt) {
  // Two pairs of runs with the same ends before a white fill: the white pair's
  // move goes under it, the black pair's may not (white does not hide black).
  design::Design d;
  d.threads.resize(2);
  d.threads[0].rgb = {0, 0, 0};
  d.threads[1].rgb = {255, 255, 255};
  add_run(d, {1, 5}, {3, 5}, 1);
  add_run(d, {27, 5}, {29, 5}, 1);
  add_run(d, {1, 5}, {3, 5}, 0);
  add_run(d, {27, 5}, {29, 5}, 0);
  add_fill(d, 0, 0, 30, 10);
  d.objects.back().color = 1;
  const stitch::Pattern p = stitch::plan::assemble(d, d.sewing).value();

  const auto [travel, trims] = travel_and_trims<5>(p);
  EXPECT_GT(travel[1], 0u) << "the white move travels under the white fill";
  EXPECT_EQ(travel[3], 0u) << "the black move travels under the white fill";
  EXPECT_GT(trims[2], 0u);
}

// Words on a grid whose letters touch their neighbours' (travel between
// letters goes under later words too), and a word laid over the first.
design::Design touching_words() {
  constexpr int kWords = 16, kPerRow = 4;
  design::Design d;
  for (int i = 0; i <= kWords; ++i) {
    design::Lettering l;
    l.text = i < kWords ? "Ab" : "Wide";
    l.height = 5.0;
    d.add(design::Text{l}, Style::SatinFill, 0);
    if (i < kWords) d.objects.back().translate({(i % kPerRow) * 6.0, (i / kPerRow) * 6.0});
  }
  return d;
}

TEST(PlanSewAhead, ThePlanIsTheSameWithOrWithoutThreadsSewingAhead) {
  lettering::FontCache fonts;
  design::Design d = touching_words();
  ASSERT_TRUE(stitch::ensure_cache(d, fonts).has_value());
  const unsigned threads = stitch::plan::sew_ahead_threads;
  // Each on a new thread with nothing remembered anywhere.
  const auto planned_with = [&](unsigned helpers) {
    stitch::branch::forget_common_memos();
    stitch::plan::sew_ahead_threads = helpers;
    stitch::Pattern p;
    std::thread([&] { p = stitch::plan::assemble(d, d.sewing).value(); }).join();
    return p;
  };
  const stitch::Pattern alone = planned_with(0);
  const stitch::Pattern ahead = planned_with(threads);
  stitch::plan::sew_ahead_threads = threads;
  EXPECT_EQ(ahead, alone);
  EXPECT_GT(alone.stitches.size(), 1000u);
}

// Assemblies sewn side by side (the candidate orders of a design) share the
// cores: each sews ahead only on its share, and never past the limit.
TEST(PlanSewAhead, HelpersAreTheAssemblysShareOfTheCoresLessItsOwn) {
  struct Case {
    unsigned cores, running, limit, helpers;
  };
  const Case cases[] = {
      {2, 1, 7, 1}, {2, 2, 7, 0}, {2, 4, 7, 0}, {8, 1, 7, 7}, {8, 2, 7, 3},
      {8, 3, 7, 1}, {16, 1, 7, 7}, {1, 1, 7, 0}, {8, 1, 0, 0}, {4, 0, 7, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stitch::plan::detail::sew_ahead_helpers(c.cores, c.running, c.limit), c.helpers)
        << c.cores << " cores, " << c.running << " running, limit " << c.limit;
  }
}
}  // namespace

namespace {

TEST(PlanBudget, RefusedPastFiveMillionStitches) {
  const test_support::MemoryCeiling ceiling;
  // Three objects sharing one block of two million 1 mm stitches: six million in all.
  stitch::Block blk;
  blk.points.reserve(2'000'000);
  for (int i = 0; i < 2'000'000; ++i) blk.points.push_back({static_cast<double>(i % 2), 0.0});
  const auto blocks = std::make_shared<const design::BlockList>(design::BlockList{blk});
  design::Design d;
  for (int i = 0; i < 3; ++i) {
    auto& o = *d.find(d.add(design::Path{design::geometry::corners({{0, 0}, {1, 0}}), false}, Style::Run, 0));
    o.blocks = blocks;
  }
  const auto refused = stitch::plan::assemble(d, d.sewing);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "the design needs more than 5,000,000 stitches, the most a stitch plan may hold");

  d.objects.pop_back();  // four million fit
  const auto fits = stitch::plan::assemble(d, d.sewing);
  ASSERT_TRUE(fits.has_value());
  EXPECT_GT(fits->stitches.size(), 4'000'000u);
  EXPECT_EQ(fits->stitches.back().cmd, Cmd::End);
}

TEST(PlanBudget, AsmStopsAppendingAtItsBudget) {
  stitch::plan::Asm a;
  a.budget = 10;
  a.push(1000, 0, Cmd::Jump, 0, stitch::Stage::Travel);  // 9 pieces of at most 12 mm
  EXPECT_FALSE(a.over_budget);
  a.push(2000, 0, Cmd::Jump, 0, stitch::Stage::Travel);  // 9 more do not fit
  EXPECT_TRUE(a.over_budget);
  EXPECT_EQ(a.stitches.size(), 9u);
  a.append(0, 0, Cmd::Stitch, 0, stitch::Stage::Top);
  a.append(0, 0, Cmd::Stitch, 0, stitch::Stage::Top);
  EXPECT_EQ(a.stitches.size(), 10u);
}

}  // namespace

// ---- open fills ----------------------------------------------------------

#include <cmath>

#include "stitch/fixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

geom::Ring round_hole(Pt c, double r) {
  geom::Ring out;
  for (int i = 0; i < 72; ++i) out.push_back(c + Pt{std::cos(i * kPi / 36), std::sin(i * kPi / 36)} * r);
  return out;
}

bool segments_cross(Pt a, Pt b, Pt c, Pt d) {
  const auto side = [](Pt p, Pt q, Pt r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
  return side(a, b, c) * side(a, b, d) < 0.0 && side(c, d, a) * side(c, d, b) < 0.0;
}

// How many of the rings the segment crosses.
std::size_t rings_crossed(Pt a, Pt b, const geom::RingSet& rings) {
  std::size_t n = 0;
  for (const auto& r : rings) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (segments_cross(a, b, r[i], r[(i + 1) % r.size()])) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// Straight runs of sewn stitches (consecutive stitches keeping one direction)
// longer than `longest` that cross two or more of the rings.
std::vector<std::string> straight_runs_across(const stitch::Pattern& p, const geom::RingSet& rings, double longest) {
  constexpr double kSameDirection = 0.999;  // cosine of about 2.5°
  std::vector<std::string> found;
  std::size_t start = 0;
  Pt dir{};
  const auto pos = [&](std::size_t i) { return Pt{p.stitches[i].x / 10.0, p.stitches[i].y / 10.0}; };
  const auto close_run = [&](std::size_t end) {
    if (end <= start) return;
    const Pt a = pos(start), b = pos(end);
    if (a.dist(b) > longest && rings_crossed(a, b, rings) >= 2) {
      found.push_back("stitches " + std::to_string(start) + " to " + std::to_string(end) + ": " +
                      std::to_string(a.dist(b)) + " mm from (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                      ")");
    }
  };
  for (std::size_t i = 1; i < p.stitches.size(); ++i) {
    const bool sewn = p.stitches[i].cmd == Cmd::Stitch && p.stitches[i - 1].cmd == Cmd::Stitch;
    const Pt step = pos(i) - pos(i - 1);
    const double len = step.len();
    if (!sewn || len < 1e-9) {
      close_run(i - 1);
      start = i;
      dir = {};
      continue;
    }
    const Pt u = step / len;
    if (dir == Pt{} || u.x * dir.x + u.y * dir.y < kSameDirection) {
      close_run(i - 1);
      start = i - 1;
      dir = u;
    }
  }
  close_run(p.stitches.size() - 1);
  return found;
}

stitch::Pattern box_with_hole(Style style, double spacing) {
  design::Design d;
  design::Area shape;
  for (const auto& r : {rect(0, 0, 30, 24), round_hole({15, 12}, 5)}) shape.rings.push_back(design::geometry::corners(r));
  auto params = design::params::Params::for_style(style);
  params.spacing = spacing;
  d.add_with(shape, style, params, 0);
  return stitch_test::build(d);
}

TEST(PlanOpenFill, NoStraightRunAcrossContourRings) {
  constexpr double kSpacing = 0.8;
  const stitch::Pattern p = box_with_hole(Style::Contour, kSpacing);
  const geom::RingSet area{rect(0, 0, 30, 24), round_hole({15, 12}, 5)};
  geom::RingSet rings;  // the rings the fill sews
  for (double inset = kSpacing / 2; inset < 12; inset += kSpacing) {
    for (auto& r : polyops::offset(area, -inset)) rings.push_back(std::move(r));
  }
  const auto runs = straight_runs_across(p, rings, 8.0);
  EXPECT_TRUE(runs.empty()) << runs.size() << " runs, the first " << runs.front();
}

struct OpenFill {
  std::string name;
  Style style;
  double spacing;
};

void PrintTo(const OpenFill& c, std::ostream* os) { *os << c.name; }

class PlanOpenFill : public ::testing::TestWithParam<OpenFill> {};

// Fills whose lines leave fabric between them hide no travel: none is routed
// under their own top stitching, so travel inside them is at most a stitched
// over gap.
TEST_P(PlanOpenFill, NoTravelUnderItsOwnLines) {
  const auto& c = GetParam();
  const stitch::Pattern p = box_with_hole(c.style, c.spacing);
  const design::params::Sewing sewing;
  double stretch = 0.0;
  for (std::size_t i = 1; i < p.stitches.size(); ++i) {
    const auto& s = p.stitches[i];
    if (s.cmd != Cmd::Stitch || p.meta[i].stage != stitch::Stage::Travel) {
      stretch = 0.0;
      continue;
    }
    const auto& a = p.stitches[i - 1];
    stretch += std::hypot(s.x - a.x, s.y - a.y) / 10.0;
    EXPECT_LE(stretch, sewing.sew_gap + 0.05) << "travel ending at stitch " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, PlanOpenFill,
                         ::testing::Values(OpenFill{"contour_rings", Style::Contour, 0.8},
                                           OpenFill{"sparse_tatami_rows", Style::Tatami, 1.5}),
                         [](const auto& p) { return p.param.name; });

}  // namespace

namespace {

stitch::Block hand_block(std::vector<Pt> pts, stitch::Stage stage, std::optional<geom::Ring> section = {}) {
  stitch::Block b;
  b.points = std::move(pts);
  b.stage = stage;
  b.walk_alt = std::move(section);
  return b;
}

TEST(PlanLaterPart, UnderlayTravelsUnderThePartsSectionsStillToCome) {
  // One object sewn part after part (as lettering sews its letters): the
  // second part's two underlay runs are 7 mm apart, and its top is still to
  // come over them.
  design::Design d;
  design::Area area;
  for (const auto& r : {rect(0, 0, 10, 10), rect(20, 0, 30, 10)}) area.rings.push_back(design::geometry::corners(r));
  auto& o = *d.find(d.add(area, Style::SatinFill, 0));
  o.params.spacing = kRowSpacing;
  design::BlockList blocks{
      hand_block({{1, 1}, {1, 9}}, stitch::Stage::Underlay),
      hand_block(rows_in(0, 0, 10, 10), stitch::Stage::Top, rect(0, 0, 10, 10)),
      hand_block({{21, 1}, {21, 9}}, stitch::Stage::Underlay),
      hand_block({{28, 9}, {28, 1}}, stitch::Stage::Underlay),
      hand_block(rows_in(20, 0, 30, 10), stitch::Stage::Top, rect(20, 0, 30, 10)),
  };
  o.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
  const stitch::Pattern p = stitch::plan::assemble(d, d.sewing).value();

  const geom::RingSet second = polyops::offset({rect(20, 0, 30, 10)}, 0.5);
  std::size_t travel_in_second = 0;
  bool in_second = false;
  // Up to the tie-off and trim that end the plan.
  const std::size_t last_trim = static_cast<std::size_t>(
      std::distance(p.stitches.begin(), std::ranges::find(p.stitches | std::views::reverse, Cmd::Trim, &stitch::Stitch::cmd).base()) - 1);
  for (std::size_t i = 0; i < last_trim; ++i) {
    const auto& s = p.stitches[i];
    const Pt at{s.x / 10.0, s.y / 10.0};
    if (s.cmd == Cmd::Stitch && at.x > 20.5) in_second = true;
    if (!in_second) continue;
    EXPECT_NE(s.cmd, Cmd::Trim) << "trim at stitch " << i << " inside the second part";
    if (s.cmd == Cmd::Stitch && p.meta[i].stage == stitch::Stage::Travel) {
      ++travel_in_second;
      EXPECT_TRUE(geom::point_in_rings(second, at)) << "travel at " << at.x << "," << at.y;
    }
  }
  EXPECT_GT(travel_in_second, 0u);
}

}  // namespace
