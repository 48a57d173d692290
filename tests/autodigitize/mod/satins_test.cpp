/*
 * Drawn shapes are turned into pixel masks, sent through the satin maker, and the sewing objects
 * that come back are checked for style, order, underlay and geometry. Most tests describe a shape
 * in millimetres, rasterise it at ten pixels a millimetre and hand it to `satins` with a fixed
 * job, reading the results from a list of `Made`. The later tests call the underlying rules
 * directly with numbers at their limits: run or column, spacing, underlay, which column ends
 * against which, and the satin fill of what columns leave over. Each test builds its own design
 * and result list, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <algorithm>

#include "autodigitize/mod/regions.hpp"
#include "support/masks.hpp"

namespace {

using namespace autodigitize;
using geom::Pt;
using Style = design::params::Style;

// One pixel is 0.1 mm wide and covers 0.01 mm². The hand-drawn masks further down rely on this for
// their areas, so changing it changes what they test.
constexpr double S = 10.0;  // working pixels per millimetre

// A mask of w × h mm at S pixels a millimetre, set where inside(x, y) holds (mm, pixel centres).
raster::Mask shape(double w, double h, const std::function<bool(double, double)>& inside) {
  // The casts cut off any part pixel, so sizes should be whole tenths of a millimetre: 4.5 mm
  // gives 45 pixels.
  auto m = raster::Mask::sized(static_cast<std::size_t>(w * S), static_cast<std::size_t>(h * S));
  // Testing centres keeps limits given in tenths of a millimetre clear of the samples. With x > 2
  // and x < 62 the first pixel set is 20 (centre 2.05) and the last is 619 (centre 61.95): 600
  // pixels, exactly 60 mm.
  for (std::size_t y = 0; y < m.h; ++y)
    for (std::size_t x = 0; x < m.w; ++x) m.set(x, y, inside((double(x) + 0.5) / S, (double(y) + 0.5) / S));
  return m;
}

// Thread 1 and region 7 are distinct and not zero, so a swapped or dropped value shows up in the
// checks. The frame's 1 / S must stay the inverse of `s`, or results in millimetres no longer
// match the drawn shape.
SatinJob job() {
  SatinJob j;
  j.frame = {{0, 0}, 1.0 / S};
  j.thread = 1;
  j.region = 7;
  j.s = S;
  return j;
}

// A null neighbour means the region stands alone. The check on `d.objects` holds `satins` to
// returning its work through `made` and adding no objects to the design itself.
std::vector<Made> run(const raster::Mask& m, const raster::Mask* neighbour = nullptr) {
  design::Design d;
  std::vector<Made> made;
  satins(m, neighbour, job(), d, made);
  EXPECT_TRUE(d.objects.empty());
  return made;
}

// The pointers refer to elements of `made`, so the caller must keep that vector alive and
// unchanged while using them. The order of `made` is kept.
std::vector<const Made*> of_style(const std::vector<Made>& made, Style style) {
  std::vector<const Made*> out;
  for (const auto& m : made)
    if (m.object.style == style) out.push_back(&m);
  return out;
}

// The object must hold an Area. Every ring counts as positive whichever way it runs, so the sum is
// the true area only for shapes without holes.
double area_mm2(const design::EmbObject& o) {
  double a = 0.0;
  for (const auto& ring : o.shape.get_if<design::Area>()->rings) {
    const auto pts = design::geometry::flatten(ring, true);
    double twice = 0.0;
    // Shoelace sum, with the modulo supplying the closing edge. A unit square adds up to 2, halved
    // below to 1; a repeated end point would add nothing.
    for (std::size_t i = 0; i < pts.size(); ++i) twice += pts[i].cross(pts[(i + 1) % pts.size()]);
    a += std::abs(twice) / 2.0;
  }
  return a;
}

double area_box_width(const design::EmbObject& o) {
  geom::BBox b;
  for (const auto& ring : o.shape.get_if<design::Area>()->rings) b.extend(geom::BBox::of(design::geometry::flatten(ring, true)));
  return b.width();
}

// A bar 60 mm long, `wide` mm across.
raster::Mask band(double wide) {
  // A 2 mm margin on every side keeps the bar clear of the mask's border.
  return shape(64, 4 + wide, [wide](double x, double y) { return x > 2 && x < 62 && y > 2 && y < 2 + wide; });
}

// A 1 mm stick ending in a disc of radius r.
raster::Mask lollipop(double r) {
  // The disc is centred on (32, 8). With r = 2 it begins at x = 30, just where the stick stops, so
  // the two still meet; with r = 4 it overlaps the last 2 mm of the stick.
  return shape(40, 16, [r](double x, double y) {
    return (x > 2 && x < 30 && y > 7.5 && y < 8.5) || std::hypot(x - 32, y - 8) < r;
  });
}

TEST(Satins, MakesNothingWithoutAColumnOrARun) {
  EXPECT_TRUE(run(raster::Mask::sized(20, 20)).empty());
  EXPECT_TRUE(run(testing_masks::draw({"...", ".#.", "..."})).empty());
}

TEST(Satins, SewsABandAsOneColumnWithItsRules) {
  const auto made = run(band(3.0));
  ASSERT_EQ(made.size(), 1u);
  const auto& m = made[0];
  EXPECT_EQ(m.layer, Layer::Satin);
  EXPECT_EQ(m.region, 7u);
  EXPECT_TRUE(m.after.empty());
  EXPECT_EQ(m.object.style, Style::Satin);
  EXPECT_EQ(m.object.color, 1u);
  EXPECT_DOUBLE_EQ(m.object.params.spacing, 0.4);
  EXPECT_DOUBLE_EQ(m.object.params.max_len, 7.0);
  EXPECT_TRUE(m.object.params.short_stitch);
  EXPECT_DOUBLE_EQ(m.object.params.pull_comp, DEFAULT_PULL_COMP);
  EXPECT_EQ(m.object.params.underlay, column_underlay(false, 3.0));  // two tips: two centre walks
  const auto* col = m.object.shape.get_if<design::Column>();
  ASSERT_NE(col, nullptr);
  // Guards the loop below, which would pass without checking anything if there were no rungs.
  ASSERT_GT(col->rungs.size(), 10u);
  for (const auto& r : col->rungs) {
    EXPECT_GT(r[0].dist(r[1]), 3.0 + 0.6 - 0.2);  // lengthened 0.3 mm past both rails
    EXPECT_LT(r[0].dist(r[1]), 3.0 + 0.6 + 0.2);
  }
}

// A band 2.5 mm across rising 1 in 10 over 56 mm: its edges step a pixel
// every millimetre.
raster::Mask slanted_band() {
  return shape(64, 14, [](double x, double y) {
    const double mid = 4.0 + x / 10.0;
    return x > 4 && x < 60 && std::abs(y - mid) < 1.25;
  });
}

// How far the point lies from the band's nearer drawn edge, mm.
double off_slanted_edge(Pt p) {
  // Dividing by √1.01 turns the offset along y into the distance square to the slope. The point
  // (10, 6.5) is 1.5 from the middle line along y and 1.493 across it, so 0.243 from the edge.
  const double across = (p.y - 4.0 - p.x / 10.0) / std::hypot(1.0, 0.1);
  return std::abs(std::abs(across) - 1.25);
}

TEST(Satins, FitsRailsNoCloserThanTheArtworksOwnPixel) {
  const auto rails = [](double artwork_px_mm) {
    SatinJob j = job();
    j.artwork_px_mm = artwork_px_mm;
    design::Design d;
    std::vector<Made> made;
    satins(slanted_band(), nullptr, j, d, made);
    // EXPECT and not ASSERT, because gtest's ASSERT can't be used in a function that returns a
    // value. The code below therefore copes with an empty list and returns an empty column.
    EXPECT_EQ(made.size(), 1u);
    const auto* col = made.empty() ? nullptr : made[0].object.shape.get_if<design::Column>();
    return col ? *col : design::Column{};
  };
  // Fine artwork: the stitch tolerance holds and the rails follow the pixel steps.
  const design::Column fine = rails(0.09);
  EXPECT_EQ(fine.left.size() + fine.right.size(), rails(0.0).left.size() + rails(0.0).right.size());
  // An artwork pixel of 0.5 mm enlarged five times: its steps are not the drawn edge.
  const design::Column coarse = rails(0.5);
  EXPECT_LT(2 * (coarse.left.size() + coarse.right.size()), fine.left.size() + fine.right.size());
  for (const auto* rail : {&coarse.left, &coarse.right}) {
    for (const Pt p : design::geometry::flatten(*rail, false)) {
      // Two millimetres are left out at each end of the band, since the distance measured here
      // knows only the long edges and not the ends.
      if (p.x > 6 && p.x < 58) {
        EXPECT_LT(off_slanted_edge(p), 0.3) << p.x << ", " << p.y;
      }
    }
  }
}

TEST(FitTolerance, IsTheStitchToleranceOrACappedShareOfACoarserArtworkPixel) {
  struct Case {
    double stitch_mm, artwork_px_mm, want;
  };
  // The wanted values fit 0.4 of the artwork pixel, never below the stitch tolerance nor above
  // 0.12: 0.25 gives 0.1; 0.1 gives 0.04, so 0.05 stands; 0.6 gives 0.24 and is capped.
  for (const Case c : {Case{0.04, 0.0, 0.04}, Case{0.04, 0.09, 0.04}, Case{0.04, 0.25, 0.1}, Case{0.05, 0.1, 0.05},
                       Case{0.04, 0.6, 0.12}})
    EXPECT_DOUBLE_EQ(fit_tolerance(c.stitch_mm, c.artwork_px_mm), c.want) << c.stitch_mm << " " << c.artwork_px_mm;
}

TEST(Satins, SewsAThinBandAsABeanRun) {
  // 0.5 mm is under the 0.6 mm limit at which runs give way to columns.
  const auto made = run(band(0.5));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].layer, Layer::Run);
  EXPECT_EQ(made[0].object.style, Style::Bean);
  EXPECT_DOUBLE_EQ(made[0].object.params.stitch_len, 2.0);
  const auto* path = made[0].object.shape.get_if<design::Path>();
  ASSERT_NE(path, nullptr);
  EXPECT_FALSE(path->closed);
  const auto box = geom::BBox::of(design::geometry::flatten(path->nodes, false));
  EXPECT_GT(box.width(), 55.0);
}

TEST(Satins, KeepsANarrowRegionToColumnsWithoutSatinFill) {
  // An L no wider than 1.2 mm: its corner splits it into two columns with one tip each.
  const auto made = run(shape(30, 30, [](double x, double y) {
    return (x > 2 && x < 3.2 && y > 2 && y < 28) || (x > 2 && x < 28 && y > 26.8 && y < 28);
  }));
  ASSERT_EQ(made.size(), 2u);
  for (const auto& m : made) {
    EXPECT_EQ(m.object.style, Style::Satin);
    // One tip gives a single centre walk at this width; two tips would give two at 1.2 mm and none
    // below.
    EXPECT_EQ(m.object.params.underlay.size(), 1u);
  }
}

TEST(Satins, SewsTheStemOfATBeforeTheBarThatCoversItsEnd) {
  const auto made = run(shape(44, 30, [](double x, double y) {
    return (x > 2 && x < 42 && y > 2 && y < 5) || (x > 20.5 && x < 23.5 && y > 2 && y < 26);
  }));
  ASSERT_EQ(made.size(), 2u);
  const auto& stem = made[0];
  const auto& bar = made[1];
  // The stem is only 3 mm wide, so a rail spanning over 35 mm proves that the second object is the
  // bar before the order is checked.
  const auto bar_box = geom::BBox::of(design::geometry::flatten(bar.object.shape.get_if<design::Column>()->left, false));
  EXPECT_GT(bar_box.width(), 35.0);
  EXPECT_TRUE(stem.after.empty());
  // `after` holds the ids of objects to be sewn earlier.
  EXPECT_EQ(bar.after, std::vector<std::uint64_t>{stem.object.id});
}

TEST(Satins, SewsTheWideRestAsSatinFillAcrossItsLongAxis) {
  const auto big = run(lollipop(4.0));
  const auto fills = of_style(big, Style::SatinFill);
  ASSERT_FALSE(fills.empty());
  // Runs first, then satin-fill pieces, then columns.
  EXPECT_EQ(big.back().object.style, Style::Satin);
  for (const auto* f : fills) {
    EXPECT_EQ(f->layer, Layer::Satin);
    EXPECT_DOUBLE_EQ(f->object.params.spacing, 0.4);
    EXPECT_GE(f->object.params.angle, 0.0);
    EXPECT_LT(f->object.params.angle, 180.0);
  }
  const auto largest = *std::max_element(fills.begin(), fills.end(), [](const Made* a, const Made* b) {
    return area_mm2(a->object) < area_mm2(b->object);
  });
  // Makes sure the piece is above the 6 mm² limit, on which the full underlay checked next
  // depends.
  EXPECT_GT(area_mm2(largest->object), 6.0);
  EXPECT_EQ(largest->object.params.underlay, design::params::Params::for_style(Style::SatinFill).underlay);

  // Around a smaller disc the pieces are under 6 mm² and sewn without underlay.
  const auto small_made = run(lollipop(2.0));
  const auto small = of_style(small_made, Style::SatinFill);
  ASSERT_FALSE(small.empty());
  for (const auto* f : small) {
    EXPECT_LT(area_mm2(f->object), 6.5);
    EXPECT_GT(area_mm2(f->object), 0.2);
    EXPECT_TRUE(f->object.params.underlay.empty());
  }
}

TEST(Satins, PushesATipNearTheNeighbourUnderIt) {
  const auto arm = shape(34, 10, [](double x, double y) { return x > 2 && x < 20 && y > 3.5 && y < 6.5; });
  // The body starts at 20.1 and the arm stops at 20, leaving one empty pixel column: the shapes
  // are near but don't touch.
  const auto body = shape(34, 10, [](double x, double y) { return x > 20.1 && x < 32 && y > 1 && y < 9; });
  const auto alone = run(arm);
  const auto tucked = run(arm, &body);
  ASSERT_EQ(tucked.size(), 1u);
  const auto* col = tucked[0].object.shape.get_if<design::Column>();
  const auto box = geom::BBox::of(design::geometry::flatten(col->left, false));
  EXPECT_GT(box.max_x, 20.1 + 0.4);  // the end reaches the body and the margin beyond
  // One end is no longer a tip: a single underlay layer.
  EXPECT_EQ(tucked[0].object.params.underlay.size(), 1u);
  EXPECT_EQ(alone[0].object.params.underlay.size(), 2u);
}

TEST(SatinRules, RunsSpacingAndUnderlayByWidth) {
  EXPECT_TRUE(sews_as_run(0.59, 10));
  EXPECT_FALSE(sews_as_run(0.6, 10));
  // With a second argument of 1 even a 3 mm width counts as a run.
  EXPECT_TRUE(sews_as_run(3.0, 1));

  struct Spacing {
    double width, density, spacing;
  };
  // A larger density means wider spacing here. Simply multiplying 0.4 by 0.1 or 4 would give 0.04
  // or 1.6; the last two cases expect 0.25 and 1.0 instead.
  for (const auto& c : {Spacing{2.0, 1.0, 0.4}, Spacing{5.0, 1.0, 0.4}, Spacing{1.0, 1.0, 0.5}, Spacing{0.2, 1.0, 0.5},
                        Spacing{3.0, 0.1, 0.25}, Spacing{3.0, 4.0, 1.0}}) {
    EXPECT_NEAR(satin_spacing(c.width, c.density), c.spacing, 1e-12) << c.width << " " << c.density;
  }

  using K = design::params::UnderlayKind;
  const design::params::UnderlayLayer centre{K::Center, 0.0, 2.0, 0.0, 2.0}, zigzag{K::Zigzag, 0.5, 2.0, 0.0, 2.5};
  struct Underlay {
    bool one_tip;
    double width;
    std::vector<design::params::UnderlayLayer> layers;
  };
  // Widths sit on both sides of each limit: 3.5 mm brings in the zigzag, and 1.2 mm is the least
  // that gets underlay with two tips.
  const std::vector<Underlay> cases = {
      {true, 1.0, {centre}},          {true, 3.49, {centre}}, {true, 3.5, {zigzag}},
      {false, 1.19, {}},              {false, 1.2, {centre, centre}}, {false, 3.49, {centre, centre}},
      {false, 3.5, {centre, zigzag}},
  };
  for (const auto& c : cases) EXPECT_EQ(column_underlay(c.one_tip, c.width), c.layers) << c.one_tip << " " << c.width;
}

TEST(ColumnsAgainst, ListsColumnsEndingAgainstASideButNotAtASharedJunction) {
  // A bar from x = 0 to 20 (y 0 … 3) and a stem ending at (10, 1.5) inside it.
  const geom::Ring bar = {{0, 0}, {20, 0}, {20, 3}, {0, 3}};
  const geom::Ring stem = {{9, 1.5}, {9, 20}, {11, 20}, {11, 1.5}};
  struct Case {
    const char* what;
    std::vector<Pt> bar_junctions;
    std::vector<std::vector<std::size_t>> against;
  };
  // Entry i lists the columns that end against column i, so {{1}, {}} says the stem ends against
  // the bar. A junction of the bar's own 0.5 mm from the stem's end cancels that; one 1.5 mm away
  // does not.
  const std::vector<Case> cases = {
      {"a T", {}, {{1}, {}}},
      {"the bar's own junction 1.5 mm away", {{11.5, 1.5}}, {{1}, {}}},
      {"the bar's own junction 0.5 mm away", {{10.5, 1.5}}, {{}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ColumnSides> cols = {{c.bar_junctions, bar}, {{{10, 1.5}}, stem}};
    EXPECT_EQ(columns_against(cols), c.against);
  }
  // Rings of fewer than three points contain nothing.
  const std::vector<ColumnSides> thin = {{{}, {{0, 0}, {20, 3}}}, {{{10, 1.5}}, stem}};
  EXPECT_EQ(columns_against(thin), (std::vector<std::vector<std::size_t>>{{}, {}}));
}

TEST(SatinFillRest, DropsPiecesUnderAQuarterSquareMillimetreAndAcrossTheirLongAxis) {
  // Islands away from any covered work: 5 × 5 pixels (0.25 mm²) stays,
  // 4 × 6 pixels (0.24 mm²) goes; a 40 × 8 bar (3.2 mm²) lies across its length.
  const auto m = testing_masks::draw({
      "..............................................................",
      ".#####.....####.......########################################",
      ".#####.....####.......########################################",
      ".#####.....####.......########################################",
      ".#####.....####.......########################################",
      ".#####.....####.......########################################",
      "...........####.......########################################",
      "......................########################################",
      "......................########################################",
      "..............................................................",
  });
  const auto covered = raster::Mask::like(m);
  design::Design d;
  std::vector<Made> made;
  satin_fill_rest(m, covered, job(), d, made);
  ASSERT_EQ(made.size(), 2u);
  for (const auto& f : made) {
    EXPECT_EQ(f.object.style, Style::SatinFill);
    EXPECT_EQ(f.layer, Layer::Satin);
    EXPECT_TRUE(f.object.params.underlay.empty());  // both under 6 mm²
  }
  EXPECT_LT(area_box_width(made[0].object), 1.0);  // the 5 × 5 island
  EXPECT_NEAR(made[1].object.params.angle, 90.0, 1e-9);  // rows across the horizontal bar
  // Covered work nearby takes its 0.2 mm band off the rest: the island vanishes.
  auto near = raster::Mask::like(m);
  // Marks the pixel column touching the island's right side. Losing 0.2 mm, two pixels, leaves 3 ×
  // 5 pixels or 0.15 mm², under the 0.25 mm² limit; the bar is too far away to be affected.
  for (std::size_t y = 1; y < 6; ++y) near.set(6, y, true);
  // Clears out the first call's two pieces, so that the count below speaks for the second call
  // alone.
  made.clear();
  satin_fill_rest(m, near, job(), d, made);
  EXPECT_EQ(made.size(), 1u);
}

}  // namespace
