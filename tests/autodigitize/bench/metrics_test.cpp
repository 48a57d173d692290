#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "autodigitize/bench/bench.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize::bench;
using stitch::Cmd;

constexpr Rgb RED{200, 30, 40};
constexpr Rgb NAVY{20, 35, 110};

// A 40 × 20 mm truth at 10 pixels per mm: label 0 (red) left of x = split_px,
// label 1 (navy) right of it, rows outside [top, bottom) unlabelled.
Truth truth_of(std::uint32_t split_px = 400, std::uint32_t top = 0, std::uint32_t bottom = 200) {
  Truth t;
  t.w = 400;
  t.h = 200;
  t.px_per_mm = 10.0;
  t.rgb = {RED, NAVY};
  t.labels.assign(std::size_t{t.w} * t.h, NO_LABEL);
  for (std::uint32_t y = top; y < bottom; ++y)
    for (std::uint32_t x = 0; x < t.w; ++x) t.labels[std::size_t(y) * t.w + x] = x < split_px ? 0 : 1;
  return t;
}

// Design mm → plan tenths.
stitch::Stitch st(double x_mm, double y_mm, Cmd cmd = Cmd::Stitch) {
  return {static_cast<std::int32_t>(std::lround(x_mm * 10)), static_cast<std::int32_t>(std::lround(y_mm * 10)), cmd};
}

// Rows 0.3 mm apart across the rectangle, every segment pen-down.
void fill(stitch::Pattern& p, double x0, double y0, double x1, double y1) {
  bool forward = true;
  for (double y = y0; y <= y1 + 1e-9; y += 0.3) {
    p.stitches.push_back(st(forward ? x0 : x1, y));
    p.stitches.push_back(st(forward ? x1 : x0, y));
    forward = !forward;
  }
}

stitch::ColorEntry entry(Rgb c) { return {c, ""}; }

TEST(BenchMetrics, FreshRecordHasNothing) {
  const Metrics m;
  EXPECT_FALSE(m.fidelity_mean || m.fabric_all || m.delta_e_art || m.time_s || m.runs || m.deterministic);
  EXPECT_EQ(m.stitches + m.trims + m.colour_changes + m.nodes + m.dense_cells + m.satin_too_wide, 0u);
  EXPECT_EQ(m.travel_all, 0.0);
}

TEST(BenchMetrics, PlanCounts) {
  stitch::Pattern p;
  p.stitches = {st(0, 0), st(3, 4), st(3, 4, Cmd::Trim), st(6, 8, Cmd::Jump), st(6, 8),
                st(6, 8, Cmd::ColorChange), st(6, 8), st(9, 12), st(9, 12, Cmd::End)};
  p.meta.assign(p.stitches.size(), stitch::Meta{0, stitch::Stage::Top});
  p.meta[1].stage = stitch::Stage::Travel;  // 5 mm of travel sewn as a stitch
  p.meta[7].stage = stitch::Stage::Travel;  // another 5 mm
  p.meta[4].stage = stitch::Stage::Travel;  // follows a jump: not sewn travel
  design::Design d;
  d.add(design::Path{design::geometry::corners({{0, 0}, {1, 0}, {1, 1}}), true}, design::params::Style::Run, 0);
  design::Area a;
  a.rings = {design::geometry::corners({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), design::geometry::corners({{1, 1}, {2, 1}, {2, 2}})};
  d.add(a, design::params::Style::Tatami, 0);
  const Metrics m = measure(nullptr, &d, p, {});
  EXPECT_EQ(m.stitches, 5u);
  EXPECT_EQ(m.trims, 1u);
  EXPECT_EQ(m.colour_changes, 1u);
  EXPECT_EQ(m.nodes, 10u);
  EXPECT_DOUBLE_EQ(m.travel_all, 10.0);
  EXPECT_FALSE(m.fidelity_mean);
  EXPECT_FALSE(m.fabric_all);
  EXPECT_EQ(measure(nullptr, nullptr, p, {}).nodes, 0u);
}

// A thread sewn in two blocks counts once: by the plan's thread list, or by
// colour for a machine file that lists no threads.
TEST(BenchMetrics, ColourBlocksAndTheThreadsTheySew) {
  stitch::Pattern p;
  p.stitches = {st(0, 0), st(1, 0, Cmd::ColorChange), st(1, 0), st(2, 0, Cmd::ColorChange), st(2, 0),
                st(2, 0, Cmd::End)};
  p.meta.assign(p.stitches.size(), stitch::Meta{0, stitch::Stage::Top});
  p.colors = {entry({200, 0, 0}), entry({0, 0, 200}), entry({200, 0, 0})};
  const Metrics machine_file = measure(nullptr, nullptr, p, {});
  EXPECT_EQ(machine_file.colour_blocks, 3u);
  EXPECT_EQ(machine_file.threads, 2u);
  p.threads = {4, 7, 5};  // two threads of one colour stay two
  EXPECT_EQ(measure(nullptr, nullptr, p, {}).threads, 3u);
  EXPECT_FALSE(machine_file.forced_blocks);
}

TEST(BenchMetrics, DenseCellsCountAbove44PenetrationsIn2mm) {
  for (const auto& [n, dense] : std::vector<std::pair<int, std::size_t>>{{44, 0}, {45, 1}}) {
    stitch::Pattern p;
    for (int i = 0; i < n; ++i) p.stitches.push_back(st(5.1 + 0.01 * (i % 3), 5.1));
    EXPECT_EQ(measure(nullptr, nullptr, p, {}).dense_cells, dense) << n;
  }
}

TEST(BenchMetrics, NoColourBlocksLeaveAllFabric) {
  const Truth t = truth_of(200);
  stitch::Pattern p;
  fill(p, -20, -10, 20, 10);  // stitched everywhere, but with no colour list
  design::Design d;
  const Metrics m = measure(&t, &d, p, {});
  EXPECT_EQ(m.fidelity_mean, 0.0);
  EXPECT_EQ(m.fidelity_worst, 0.0);
  EXPECT_EQ(m.fabric_all, 100.0);
  EXPECT_EQ(m.fabric_seams, 100.0);
  EXPECT_FALSE(m.delta_e_mean);  // covered, but by no colour
}

TEST(BenchMetrics, RightThreadsCoverTheirLabels) {
  const Truth t = truth_of(200);
  stitch::Pattern p;
  fill(p, -20, -10, 0, 10);
  p.stitches.push_back(st(0, 10, Cmd::ColorChange));
  fill(p, 0, -10, 20, 10);
  p.colors = {entry(RED), entry(NAVY)};
  design::Design d;
  const Metrics m = measure(&t, &d, p, {});
  EXPECT_NEAR(*m.fidelity_mean, 1.0, 0.01);
  EXPECT_NEAR(*m.fabric_all, 0.0, 0.5);
  EXPECT_NEAR(*m.fabric_seams, 0.0, 0.5);
  EXPECT_EQ(m.delta_e_mean, 0.0);
  EXPECT_EQ(m.delta_e_worst, 0.0);
  // Without the design (a machine file) there is no colour difference.
  const Metrics no_design = measure(&t, nullptr, p, {});
  EXPECT_FALSE(no_design.delta_e_mean);
  EXPECT_EQ(no_design.fidelity_mean, m.fidelity_mean);
}

TEST(BenchMetrics, WrongThreadLowersOnlyTheCoveredLabel) {
  const Truth t = truth_of(200);
  stitch::Pattern p;
  fill(p, -20, -10, 0, 10);  // navy over the red half
  p.colors = {entry(NAVY)};
  design::Design d;
  const Metrics m = measure(&t, &d, p, {});
  EXPECT_EQ(m.fidelity_worst, 0.0);
  EXPECT_LT(*m.fidelity_mean, 0.02);  // navy's own half is bare
  EXPECT_NEAR(*m.fabric_all, 50.0, 1.0);
  EXPECT_GT(*m.delta_e_worst, 30.0);  // red sewn navy
  const auto sewn = sewn_labels(t, p);
  EXPECT_EQ(sewn[100 * 400 + 50], 1);
}

TEST(BenchMetrics, OneLabelHasNoSeams) {
  const Truth t = truth_of();
  stitch::Pattern p;
  fill(p, -20, -10, 0, 10);
  p.colors = {entry(RED)};
  const Metrics m = measure(&t, nullptr, p, {});
  EXPECT_FALSE(m.fabric_seams);
  EXPECT_NEAR(*m.fabric_all, 50.0, 1.0);
}

TEST(BenchMetrics, ZeroLengthStitchMarksAroundItsPoint) {
  const Truth t = truth_of();
  stitch::Pattern p;
  p.stitches = {st(0, 0), st(0, 0)};
  p.colors = {entry(RED)};
  const auto sewn = sewn_labels(t, p);
  // Point (199.5, 99.5): twelve pixel centres lie within 2 pixels.
  EXPECT_EQ(std::count(sewn.begin(), sewn.end(), std::uint8_t{0}), 12);
  // A block beyond the colour list stamps no label.
  p.colors.clear();
  const auto bare = sewn_labels(t, p);
  EXPECT_EQ(std::count(bare.begin(), bare.end(), NO_LABEL), 400 * 200);
}

TEST(BenchMetrics, TipsMeasureTheirLabelsStitching) {
  const Truth t = truth_of();
  stitch::Pattern p;
  p.stitches = {st(-20, 0), st(-10, 0)};
  p.colors = {entry(RED)};
  // Tips in truth pixels: 1 mm below the line, and 20 mm beyond its end.
  const std::vector<Tip> tips{{49.5, 109.5}, {399.0, 99.5}};
  const Metrics m = measure(&t, nullptr, p, tips);
  EXPECT_NEAR(*m.tips_worst, 3.0, 1e-12);
  EXPECT_NEAR(*m.tips_mean, (std::hypot(0.5, 8.5) / 10.0 + 3.0) / 2, 1e-9);
  EXPECT_FALSE(measure(&t, nullptr, p, {}).tips_mean);
  // A tip far outside the image is clamped for its label and finds nothing.
  EXPECT_EQ(measure(&t, nullptr, p, std::vector<Tip>{{-1e9, 1e12}}).tips_worst, 3.0);
}

TEST(BenchMetrics, NearestLabelSearchesGrowingSquares) {
  const Truth t = truth_of(400, 100, 200);  // rows from 100 labelled
  struct Probe {
    double x, y;
    std::uint8_t label;
  };
  const Probe probes[] = {
      {10, 150, 0}, {10, 99, 0}, {10, 95, 0}, {10, 94.5, 0},  // 94.5 rounds to 95: 5 rows off
      {10, 94.4, NO_LABEL}, {-3, 100, 0}, {-6, 100, NO_LABEL}, {10, 10, NO_LABEL},
  };
  for (const Probe& p : probes) EXPECT_EQ(nearest_label(t, p.x, p.y), p.label) << p.x << ", " << p.y;
}

TEST(BenchMetrics, TruthColourIsTheNearestPresentLabel) {
  Truth t = truth_of(200);
  EXPECT_EQ(truth_colour(t, {190, 40, 40}), 0);
  EXPECT_EQ(truth_colour(t, {0, 0, 140}), 1);
  t.rgb.push_back({190, 40, 40});  // exact, but no pixel carries it
  EXPECT_EQ(truth_colour(t, {190, 40, 40}), 0);
  EXPECT_EQ(truth_colour(truth_of(400, 0, 0), {1, 2, 3}), NO_LABEL);
}

// ---- Satin checks ----

design::Design satin_design(design::params::Style style = design::params::Style::Satin) {
  design::Design d;
  d.add(design::Path{design::geometry::corners({{0, 0}, {1, 0}}), false}, style, 0);
  return d;
}

stitch::Pattern top_stitches(std::vector<stitch::Stitch> s) {
  stitch::Pattern p;
  p.stitches = std::move(s);
  p.meta.assign(p.stitches.size(), stitch::Meta{0, stitch::Stage::Top});
  p.colors = {entry(RED)};
  return p;
}

TEST(BenchSatin, StraightAcrossABandIsSquareAndTooWide) {
  const Truth band = truth_of(400, 50, 150);  // 10 mm band, y from -5 to 5 mm
  std::vector<stitch::Stitch> s;
  for (int i = 0; i <= 20; ++i) s.push_back(st(-8 + 0.4 * i, i % 2 ? 5.0 : -5.0));
  const design::Design d = satin_design();
  const Metrics m = measure(&band, &d, top_stitches(s), {});
  EXPECT_EQ(m.satin_too_wide, 20u);  // every stitch a run of its own
  EXPECT_EQ(m.angle_count, 20u);
  EXPECT_LT(*m.angle_median, 2.5);
  EXPECT_LT(*m.angle_p90, 2.5);
}

TEST(BenchSatin, RunsAndAngleCases) {
  const Truth band = truth_of(400, 50, 150);
  struct Case {
    const char* what;
    std::vector<stitch::Stitch> stitches;
    std::size_t too_wide, angles;
  };
  const std::vector<Case> cases = {
      {"one long stitch split in three", {st(0, -6), st(0, -2), st(0, 2), st(0, 6)}, 1, 0},
      {"the same pieces apart", {st(0, -6), st(0, -2), st(0, -2, Cmd::Jump), st(0, 2), st(0, 6)}, 0, 0},
      {"short stitch", {st(0, -0.3), st(0, 0.3)}, 0, 0},
      {"far from every label", {st(0, -9.9), st(0, -8.5)}, 0, 0},
      {"both ends on one edge", {st(-4, -4.9), st(4, -4.9)}, 0, 0},
  };
  const design::Design d = satin_design();
  for (const Case& c : cases) {
    const Metrics m = measure(&band, &d, top_stitches(c.stitches), {});
    EXPECT_EQ(m.satin_too_wide, c.too_wide) << c.what;
    EXPECT_EQ(m.angle_count, c.angles) << c.what;
  }
}

TEST(BenchSatin, OnlySatinTopStitchingWithTruthAndDesign) {
  const Truth band = truth_of(400, 50, 150);
  const auto p = top_stitches({st(0, -5), st(0.1, 5), st(0.2, -5)});
  const design::Design tatami = satin_design(design::params::Style::Tatami);
  const Metrics fill_m = measure(&band, &tatami, p, {});
  EXPECT_EQ(fill_m.satin_too_wide, 0u);
  EXPECT_EQ(fill_m.angle_count, 0u);
  const design::Design satin = satin_design();
  for (const Metrics& m : {measure(nullptr, &satin, p, {}), measure(&band, nullptr, p, {})}) {
    EXPECT_EQ(m.angle_count, 0u);
    EXPECT_EQ(m.satin_too_wide, 0u);
    EXPECT_FALSE(m.angle_median);
  }
  auto underlay = p;
  for (auto& mt : underlay.meta) mt.stage = stitch::Stage::Underlay;
  EXPECT_EQ(measure(&band, &satin, underlay, {}).satin_too_wide, 0u);
  auto other_object = p;
  other_object.meta[1].object = 3;
  EXPECT_EQ(measure(&band, &satin, other_object, {}).satin_too_wide, 0u);
}

TEST(BenchSatin, MedianAndNinetiethPercentile) {
  Metrics m;
  angle_figures({4.0, 1.0, 3.0, 2.0}, m);
  EXPECT_EQ(m.angle_count, 4u);
  EXPECT_EQ(m.angle_median, 3.0);
  EXPECT_EQ(m.angle_p90, 4.0);
  Metrics none;
  angle_figures({}, none);
  EXPECT_FALSE(none.angle_median);
}

// ---- Colour error against the artwork ----

TEST(BenchArtError, ExactColoursFullyCoveredScoreZero) {
  test_art::Canvas art(200, 100, RED);  // 20 × 10 mm at 10 px/mm
  stitch::Pattern p;
  fill(p, -10, -5, 10, 5);
  p.colors = {entry(RED)};
  const auto e = art_colour_error(art.image, p, nullptr, 20.0, 0, 0);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, 0.0);
}

TEST(BenchArtError, SparseOrMissingStitchingIsNotScored) {
  test_art::Canvas art(200, 100, RED);
  stitch::Pattern sparse;
  for (double y = -4.5; y < 5; y += 3.0) {
    sparse.stitches.push_back(st(-10, y, Cmd::Jump));
    sparse.stitches.push_back(st(-10, y));
    sparse.stitches.push_back(st(10, y));
  }
  sparse.colors = {entry(NAVY)};
  EXPECT_FALSE(art_colour_error(art.image, sparse, nullptr, 20.0, 0, 0));
  EXPECT_FALSE(art_colour_error(art.image, stitch::Pattern{}, nullptr, 20.0, 0, 0));
  // Stitching beside the artwork, moved there by the offset.
  stitch::Pattern dense;
  fill(dense, -10, -5, 10, 5);
  dense.colors = {entry(RED)};
  EXPECT_FALSE(art_colour_error(art.image, dense, nullptr, 20.0, 30.0, 0));
}

TEST(BenchArtError, WrongColourCountsOnlyWhereSewnAndInside) {
  test_art::Canvas art(200, 100, RED);
  stitch::Pattern p;
  fill(p, -10, -5, 0, 5);  // the left half, sewn navy
  p.colors = {entry(NAVY)};
  const auto e = art_colour_error(art.image, p, nullptr, 20.0, 0, 0);
  ASSERT_TRUE(e);
  EXPECT_GT(*e, 30.0);
  // With a truth whose left half is unlabelled, nothing sewn is inside.
  Truth t = truth_of(100, 0, 100);
  t.w = 200;
  t.h = 100;
  t.labels.assign(200 * 100, NO_LABEL);
  for (std::size_t y = 0; y < 100; ++y)
    for (std::size_t x = 100; x < 200; ++x) t.labels[y * 200 + x] = 0;
  EXPECT_FALSE(art_colour_error(art.image, p, &t, 20.0, 0, 0));
  // Transparent artwork without a truth has no design area.
  EXPECT_FALSE(art_colour_error(test_art::Canvas(200, 100, RED, 0).image, p, nullptr, 20.0, 0, 0));
}

// A black block 16 × 8 mm with a window of page white 4 × 4 mm in its middle,
// on a white page, 20 × 10 mm at 10 px/mm; the truth labels the black only.
struct WindowArt {
  test_art::Canvas art{200, 100, test_art::WHITE};
  Truth truth;
  WindowArt() {
    const auto box = [](double x0, double y0, double x1, double y1) {
      return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    };
    art.paint(20, 10, 180, 90, box(20, 10, 180, 90), test_art::BLACK, false);
    art.paint(80, 30, 120, 70, box(80, 30, 120, 70), test_art::WHITE, false);
    truth.w = 200;
    truth.h = 100;
    truth.px_per_mm = 10.0;
    truth.rgb = {test_art::BLACK};
    truth.labels.assign(200 * 100, NO_LABEL);
    for (std::size_t i = 0; i < truth.labels.size(); ++i)
      if (art.image.rgba[4 * i] == 0) truth.labels[i] = 0;
  }
};

// The black block sewn around the window, in design mm (centred).
stitch::Pattern black_around_window() {
  stitch::Pattern p;
  for (const auto& [x0, y0, x1, y1] : {std::array{-8.0, -4.0, 8.0, -2.0}, std::array{-8.0, 2.0, 8.0, 4.0},
                                       std::array{-8.0, -2.0, -2.0, 2.0}, std::array{2.0, -2.0, 8.0, 2.0}}) {
    p.stitches.push_back(st(x0, y0, Cmd::Jump));
    fill(p, x0, y0, x1, y1);
  }
  p.colors = {entry(test_art::BLACK)};
  return p;
}

// The window sewn white from `inset` mm inside its edge (negative: over the black).
stitch::Pattern with_window_sewn(double inset) {
  stitch::Pattern p = black_around_window();
  p.stitches.push_back(st(-2 + inset, -2 + inset, Cmd::ColorChange));
  fill(p, -2 + inset, -2 + inset, 2 - inset, 2 - inset);
  p.colors.push_back(entry(test_art::WHITE));
  return p;
}

TEST(BenchArtError, ArtworkIsReadOnlyWhereTheTruthLabelsIt) {
  const WindowArt w;
  const auto bare = art_colour_error(w.art.image, black_around_window(), &w.truth, 20.0, 0, 0);
  ASSERT_TRUE(bare);
  EXPECT_LT(*bare, 0.5);
}

TEST(BenchArtError, PageColouredWindowSewnOrBareScoresAlike) {
  const WindowArt w;
  const auto bare = art_colour_error(w.art.image, black_around_window(), &w.truth, 20.0, 0, 0);
  const auto sewn = art_colour_error(w.art.image, with_window_sewn(0.3), &w.truth, 20.0, 0, 0);
  ASSERT_TRUE(bare && sewn);
  EXPECT_NEAR(*sewn, *bare, 0.5);
}

TEST(BenchArtError, WhiteSewnOverTheBlackStillCounts) {
  const WindowArt w;
  const auto spread = art_colour_error(w.art.image, with_window_sewn(-1.0), &w.truth, 20.0, 0, 0);
  ASSERT_TRUE(spread);
  EXPECT_GT(*spread, 5.0);
}

TEST(BenchArtError, UnusableWidthGivesNoFigure) {
  test_art::Canvas art(20, 10, RED);
  stitch::Pattern p;
  fill(p, -1, -0.5, 1, 0.5);
  p.colors = {entry(RED)};
  for (double w : {0.0, -5.0, 1e9, std::nan("")}) EXPECT_FALSE(art_colour_error(art.image, p, nullptr, w, 0, 0)) << w;
}

}  // namespace
