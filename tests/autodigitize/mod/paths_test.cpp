#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "autodigitize/mod/regions.hpp"

namespace {

using namespace autodigitize;
using geom::Pt;
using Style = design::params::Style;

constexpr double S = 10.0;  // working pixels per millimetre

// An analysis drawn in code: regions painted on a grid of w × h mm at S
// pixels a millimetre, owned by entries in the order they are added.
struct Scene {
  Analysis a;
  AutoOpts opts = AutoOpts::for_preset(Preset::Logo);
  raster::Ids owners;
  std::vector<std::uint32_t> entry_of;  // per region

  Scene(double w_mm, double h_mm) {
    a.labels = raster::Labels::sized(std::size_t(w_mm * S), std::size_t(h_mm * S), raster::NO_LABEL);
    a.mm_per_px = 1.0 / S;
    a.px_per_mm = S;
    owners = raster::Ids::sized(a.labels.w, a.labels.h, raster::NO_COMPONENT);
    for (int c = 0; c < 4; ++c)
      a.threads.push_back(design::Thread{"Thread " + std::to_string(c), {std::uint8_t(60 * c), 90, 200}, "T" + std::to_string(c), "", 0});
  }

  // Adds a region of the pixels (mm, pixel centres) where inside holds and not
  // already taken, sewn by the given entry (none for an unowned region).
  std::size_t add(const std::function<bool(double, double)>& inside, std::optional<std::uint32_t> entry,
                  std::size_t colour = 0, RegionKind kind = RegionKind::Fill) {
    Region r;
    r.colour = colour;
    r.kind = kind;
    r.suggested = kind;
    for (std::size_t y = 0; y < a.labels.h; ++y)
      for (std::size_t x = 0; x < a.labels.w; ++x) {
        if (a.labels.at(x, y) != raster::NO_LABEL) continue;
        if (!inside((double(x) + 0.5) / S, (double(y) + 0.5) / S)) continue;
        a.labels.set(x, y, std::uint16_t(colour));
        r.pixels.push_back(std::uint32_t(y * a.labels.w + x));
        if (entry) owners.set(x, y, *entry);
      }
    r.area = double(r.pixels.size()) / (S * S);
    a.regions.push_back(r);
    return a.regions.size() - 1;
  }

  RunConstants k() const { return run_constants(opts, a); }
};

struct Built {
  design::Design design;
  std::vector<Made> made;
  bool done = true;
};

Built build_fill(const Scene& sc, std::size_t region, std::size_t entry, std::size_t entries,
                 std::vector<std::size_t> holes = {}) {
  const RunConstants k = sc.k();
  const BuildScene scene{sc.a, sc.opts, k, sc.owners};
  Built b;
  const auto e = region_entry(scene, entry, entries, region, 0, std::move(holes));
  b.done = fill_path(scene, e, b.design, b.made, [](float) { return true; });
  return b;
}

Built build_other(const Scene& sc, std::size_t region, bool satin) {
  const RunConstants k = sc.k();
  const BuildScene scene{sc.a, sc.opts, k, sc.owners};
  Built b;
  const auto e = region_entry(scene, 0, 1, region, 0, {});
  if (satin)
    satin_path(scene, e, b.design, b.made);
  else
    run_path(scene, e, b.design, b.made);
  return b;
}

geom::BBox area_box(const design::EmbObject& o) {
  geom::BBox b;
  for (const auto& ring : o.shape.get_if<design::Area>()->rings) b.extend(geom::BBox::of(design::geometry::flatten(ring, true)));
  return b;
}

auto rect(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x > x0 && x < x1 && y > y0 && y < y1; };
}

// --- Fill path ---

TEST(FillPath, GrowsUnderLaterRegionsOnly) {
  // A 10 mm square between a region sewn later (right) and one sewn earlier
  // (left), with unowned pixels above and below.
  Scene sc(40, 20);
  const auto earlier = sc.add(rect(0, 5, 10, 15), 0);
  const auto fill = sc.add(rect(10, 5, 20, 15), 1);
  sc.add(rect(20, 5, 30, 15), 2);
  (void)earlier;
  const auto b = build_fill(sc, fill, 1, 3);
  ASSERT_TRUE(b.done);
  ASSERT_EQ(b.made.size(), 1u);
  const auto& o = b.made[0].object;
  EXPECT_EQ(o.style, Style::Tatami);
  EXPECT_EQ(b.made[0].layer, Layer::Fill);
  EXPECT_EQ(b.made[0].region, fill);
  const RunConstants k = sc.k();
  const double reach_mm = k.u_px / S;
  const auto box = area_box(o);
  EXPECT_GT(box.max_x, 20.0 + reach_mm * 0.5);   // under the later neighbour
  EXPECT_LE(box.max_x, 20.0 + reach_mm + 0.05);  // by at most u_px
  EXPECT_GE(box.min_x, 10.0 - 0.05);             // not under the earlier one
  EXPECT_GE(box.min_y, 5.0 - 0.05);              // nor into unowned pixels
  EXPECT_LE(box.max_y, 15.0 + 0.05);
  EXPECT_DOUBLE_EQ(o.params.spacing, k.spacing);
  EXPECT_DOUBLE_EQ(o.params.pull_comp, k.pull_comp);
  const auto candidates = angle_candidates(k.colour_angle(0));
  EXPECT_NE(std::find(candidates.begin(), candidates.end(), o.params.angle), candidates.end());
  EXPECT_EQ(o.params.underlay, design::params::Params::for_style(Style::Tatami).underlay);
}

TEST(FillPath, NamesPhotoFillsAfterTheirThreadAndLeavesPatchesTheirNames) {
  Scene sc(40, 40);
  sc.opts = AutoOpts::for_preset(Preset::Photo);
  // The hole is painted first, so the host is the ring around it; a hole carries its host's entry.
  const auto hole = sc.add([](double x, double y) { return std::hypot(x - 20, y - 20) < 3; }, 0, 2);
  const auto host = sc.add([](double x, double y) { return std::hypot(x - 20, y - 20) < 15; }, 0, 2);
  const auto b = build_fill(sc, host, 0, 1, {hole});
  ASSERT_EQ(b.made.size(), 2u);
  EXPECT_EQ(b.made[0].object.name, "Photo stitch: Thread 2");
  ASSERT_EQ(b.made[0].object.params.underlay.size(), 1u);
  EXPECT_EQ(b.made[0].object.params.underlay[0],
            (design::params::UnderlayLayer{design::params::UnderlayKind::Edge, 0.4, 2.0, 0.0, 2.5}));
  EXPECT_NE(b.made[1].object.name.rfind("Photo stitch", 0), 0u);
  EXPECT_EQ(b.made[1].region, host);
  EXPECT_EQ(b.made[1].object.params.angle, b.made[0].object.params.angle);
}

TEST(FillPath, GivesSmallSeeThroughPatchesNoUnderlay) {
  for (const double hole_area : {24.9, 25.0}) {
    SCOPED_TRACE(hole_area);
    Scene sc(40, 40);
    const auto hole = sc.add(rect(17, 17, 23, 23), 0);
    const auto host = sc.add(rect(5, 5, 35, 35), 0);
    sc.a.regions[hole].area = hole_area;
    const auto b = build_fill(sc, host, 0, 1, {hole});
    ASSERT_EQ(b.made.size(), 2u);
    const auto& patch = b.made[1].object;
    EXPECT_EQ(patch.style, Style::Tatami);
    EXPECT_EQ(patch.params.underlay.empty(), hole_area < 25.0);
    EXPECT_EQ(b.made[1].layer, Layer::Fill);
  }
}

TEST(FillPath, BlendsAGradientIntoItsLighterThreadAsTwoSharesWithoutAnAngleSearch) {
  Scene sc(30, 30);
  const auto r = sc.add(rect(5, 5, 25, 25), 0);
  const design::Thread dark{"Dark", {20, 20, 60}, "D", "", 0}, light{"Light", {240, 220, 200}, "L", "", 0};
  sc.a.regions[r].gradient = Ramp{dark, light, {20, 20, 60}, {240, 220, 200}, {1.0, 0.0}};
  int calls = 0;
  const RunConstants k = sc.k();
  const BuildScene scene{sc.a, sc.opts, k, sc.owners};
  design::Design d;
  std::vector<Made> made;
  ASSERT_TRUE(fill_path(scene, region_entry(scene, 0, 1, r, 0, {}), d, made, [&](float) { return ++calls > 0; }));
  EXPECT_EQ(calls, 0);  // no angle search, so no progress report
  ASSERT_EQ(made.size(), 2u);
  const auto& o = made[0].object;
  EXPECT_EQ(d.threads[o.color].name, "Light");
  ASSERT_TRUE(o.params.blend.has_value());
  EXPECT_EQ(d.threads[*o.params.blend].name, "Dark");
  EXPECT_EQ(o.params.share, design::params::BlendShare::First);
  ASSERT_TRUE(o.params.gradient.has_value());
  EXPECT_DOUBLE_EQ(o.params.gradient->from, o.params.spacing);
  EXPECT_DOUBLE_EQ(o.params.gradient->to, 4.0 * o.params.spacing);
  // d = −direction = (−1, 0): rows across the ramp at atan2(1, 0) = 90°.
  EXPECT_NEAR(o.params.angle, 90.0, 1e-12);
  EXPECT_FALSE(o.params.underlay.empty());

  // The dark rows of the same grid: their own object in the dark thread,
  // after the light share that lays the underlay.
  const auto& dark_rows = made[1].object;
  EXPECT_EQ(d.threads[dark_rows.color].name, "Dark");
  EXPECT_EQ(dark_rows.params.blend, o.color);
  EXPECT_EQ(dark_rows.params.share, design::params::BlendShare::Second);
  EXPECT_EQ(dark_rows.params.gradient, o.params.gradient);
  EXPECT_EQ(dark_rows.params.angle, o.params.angle);
  EXPECT_TRUE(dark_rows.params.underlay.empty());
  EXPECT_EQ(dark_rows.shape, o.shape);
  EXPECT_NE(dark_rows.id, o.id);
  EXPECT_EQ(made[1].after, std::vector<std::uint64_t>{o.id});
  EXPECT_EQ(made[1].region, made[0].region);
}

TEST(FillPath, EndsAtACancelWhileChoosingTheAngle) {
  Scene sc(30, 30);
  const auto r = sc.add(rect(5, 5, 25, 25), 0);
  const RunConstants k = sc.k();
  const BuildScene scene{sc.a, sc.opts, k, sc.owners};
  design::Design d;
  std::vector<Made> made;
  std::vector<float> reports;
  EXPECT_FALSE(fill_path(scene, region_entry(scene, 2, 4, r, 0, {}), d, made, [&](float p) {
    reports.push_back(p);
    return false;
  }));
  EXPECT_TRUE(made.empty());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], 0.4f + 0.55f * 2.5f / 4.0f);
}

TEST(FillPath, SewsRealArmsFirstAndFillsRejectedOnesWithTheBody) {
  struct Case {
    const char* what;
    std::function<bool(double, double)> arm;
    bool real;
  };
  const std::vector<Case> cases = {
      {"a bar", rect(25, 13.5, 45, 16.5), true},
      {"a tapering spike", [](double x, double y) {
         const double t = (x - 25) / 20.0;
         return x > 25 && t < 1 && std::abs(y - 15) < 4 * (1 - t);
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene sc(50, 30);
    const auto r = sc.add([&](double x, double y) { return std::hypot(x - 15, y - 15) < 10 || c.arm(x, y); }, 0, 0,
                          RegionKind::Satin);
    sc.a.regions[r].arms = true;
    const auto b = build_fill(sc, r, 0, 1);
    ASSERT_FALSE(b.made.empty());
    const auto& fill = b.made[0];
    EXPECT_EQ(fill.object.style, Style::Tatami);
    std::vector<std::uint64_t> arm_ids;
    for (std::size_t i = 1; i < b.made.size(); ++i) arm_ids.push_back(b.made[i].object.id);
    EXPECT_EQ(fill.after, arm_ids);
    if (c.real) {
      ASSERT_FALSE(arm_ids.empty());
      EXPECT_EQ(b.made.back().object.style, Style::Satin);
      EXPECT_LT(area_box(fill.object).max_x, 27.0);  // the body grows into the arm's root only
    } else {
      EXPECT_TRUE(arm_ids.empty());
      EXPECT_GT(area_box(fill.object).max_x, 40.0);  // the spike is filled with the body
    }
  }
}

// Artwork merged down by the region bound chooses no angle: the arms are the
// long part of its fill, and a cancel is met before each of them.
TEST(FillPath, AsksBeforeEachArmAndEndsAtACancelThere) {
  Scene sc(60, 40);
  const auto r = sc.add(
      [](double x, double y) {
        return std::hypot(x - 15, y - 20) < 10 || (x > 24 && x < 50 && std::abs(y - 16) < 1.5) ||
               (x > 24 && x < 50 && std::abs(y - 24) < 1.5);
      },
      0, 0, RegionKind::Satin);
  sc.a.regions[r].arms = true;
  sc.a.regions_bounded = true;
  const RunConstants k = sc.k();
  const BuildScene scene{sc.a, sc.opts, k, sc.owners};
  const RegionEntry entry = region_entry(scene, 1, 3, r, 0, {});
  const float mark = 0.4f + 0.55f * 1.5f / 3.0f;
  for (const bool go_on : {true, false}) {
    SCOPED_TRACE(go_on);
    design::Design d;
    std::vector<Made> made;
    std::vector<float> reports;
    EXPECT_EQ(fill_path(scene, entry, d, made,
                        [&](float p) {
                          reports.push_back(p);
                          return go_on;
                        }),
              go_on);
    ASSERT_EQ(reports.size(), go_on ? 2u : 1u);  // one report before each of the two arms
    for (const float p : reports) EXPECT_EQ(p, mark);
    EXPECT_EQ(made.empty(), !go_on);
  }
}

// --- Satin path ---

TEST(SatinPath, FallsBackToADotOrAPlainFill) {
  for (const double area : {4.0, 5.0}) {
    SCOPED_TRACE(area);
    Scene sc(10, 10);
    // 5 × 5 pixels: too small for a column or a run, large enough to trace.
    const auto r = sc.add(rect(5, 5, 5.5, 5.5), 0, 1, RegionKind::Satin);
    sc.a.regions[r].width = 2.0;
    sc.a.regions[r].area = area;
    sc.a.regions[r].anchor = {5.25, 5.25};
    const auto b = build_other(sc, r, true);
    ASSERT_EQ(b.made.size(), 1u);
    EXPECT_EQ(b.made[0].layer, Layer::Satin);
    const auto& o = b.made[0].object;
    if (area == 4.0) {
      EXPECT_EQ(o.name, "Dot");
      const auto* col = o.shape.get_if<design::Column>();
      ASSERT_NE(col, nullptr);
      EXPECT_NEAR(col->left.front().p.y, 5.25 - 1.0, 1e-12);  // radius 1
    } else {
      EXPECT_EQ(o.style, Style::Tatami);
      EXPECT_TRUE(o.params.underlay.empty());
      EXPECT_DOUBLE_EQ(o.params.angle, sc.k().colour_angle(1));
    }
  }
}

TEST(SatinPath, SewsANarrowRegionAsItsColumns) {
  Scene sc(70, 10);
  const auto r = sc.add(rect(5, 4, 65, 6.5), 0, 0, RegionKind::Satin);
  const auto b = build_other(sc, r, true);
  ASSERT_EQ(b.made.size(), 1u);
  EXPECT_EQ(b.made[0].object.style, Style::Satin);
  EXPECT_EQ(b.made[0].region, r);
}

// --- Run path ---

TEST(RunPath, OutlinesWideRegionsAndFollowsTheCentreOfNarrowOnes) {
  struct Case {
    double width;
    bool rings;
  };
  for (const auto& c : {Case{7.0, false}, Case{7.01, true}}) {
    SCOPED_TRACE(c.width);
    Scene sc(40, 40);
    const auto r = sc.add([](double x, double y) {
      const double d = std::hypot(x - 20, y - 20);
      return d > 10 && d < 12;
    }, 0, 0, RegionKind::Run);
    sc.a.regions[r].width = c.width;
    const auto b = build_other(sc, r, false);
    ASSERT_EQ(b.made.size(), c.rings ? 2u : 1u);  // outer and inner outline, or one centre line
    for (const auto& m : b.made) {
      EXPECT_EQ(m.layer, Layer::Run);
      EXPECT_EQ(m.object.style, c.rings ? Style::Run : Style::Bean);
      EXPECT_DOUBLE_EQ(m.object.params.stitch_len, 2.0);
      const auto* path = m.object.shape.get_if<design::Path>();
      ASSERT_NE(path, nullptr);
      EXPECT_TRUE(path->closed);
    }
  }
}

TEST(RunPath, UsesBeanStitchFromSixTenthsOfAMillimetre) {
  for (const double width : {0.6, 0.59}) {
    SCOPED_TRACE(width);
    Scene sc(40, 10);
    const auto r = sc.add(rect(5, 4.8, 35, 5.4), 0, 0, RegionKind::Run);
    sc.a.regions[r].width = width;
    const auto b = build_other(sc, r, false);
    ASSERT_EQ(b.made.size(), 1u);
    EXPECT_EQ(b.made[0].object.style, width >= 0.6 ? Style::Bean : Style::Run);
    EXPECT_FALSE(b.made[0].object.shape.get_if<design::Path>()->closed);
  }
}

// The distance from p to the nearest sewn path of the objects, mm.
double to_paths(const std::vector<Made>& made, Pt p) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& m : made) {
    const auto* path = m.object.shape.get_if<design::Path>();
    if (!path) continue;
    auto pts = design::geometry::flatten(path->nodes, path->closed);
    if (path->closed && !pts.empty()) pts.push_back(pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const Pt d = pts[i] - pts[i - 1];
      const double t = d.dot(d) > 0.0 ? std::clamp((p - pts[i - 1]).dot(d) / d.dot(d), 0.0, 1.0) : 0.0;
      best = std::min(best, p.dist(pts[i - 1] + d * t));
    }
  }
  return best;
}

// The line's pixels (centres, mm) at least `bare_side` in from its edges that
// lie farther than `reach` from every sewn path; `off_middle` gives a point's
// distance from the line's middle.
std::size_t bare_pixels(const Scene& sc, std::size_t region, const std::vector<Made>& made, double width,
                        const std::function<double(Pt)>& off_middle, double bare_side, double reach) {
  std::size_t bare = 0;
  for (const std::uint32_t i : sc.a.regions[region].pixels) {
    const Pt p{(double(i % sc.a.labels.w) + 0.5) / S, (double(i / sc.a.labels.w) + 0.5) / S};
    if (width / 2 - off_middle(p) < bare_side) continue;
    bare += to_paths(made, p) > reach ? 1 : 0;
  }
  return bare;
}

TEST(RunPath, SewsLinesWiderThanOneThreadAlongBothSides) {
  // A thread covers 0.2 mm either side of its path (a quarter pixel more for
  // the pixel grid); a line may show 0.1 mm of fabric along each side, never
  // in its middle. Lines one thread covers keep one pass down the middle.
  constexpr double THREAD_REACH_MM = 0.2 + 0.25 / S;
  constexpr double BARE_SIDE_MM = 0.1;
  struct Case {
    double width;  // mm
    bool ring;     // a circle's outline instead of a straight line
    std::size_t objects;
    Style style;
    bool closed;
  };
  for (const Case c : {Case{0.6, false, 1, Style::Bean, false}, Case{0.7, false, 1, Style::Run, true},
                       Case{0.8, false, 1, Style::Run, true}, Case{1.0, false, 1, Style::Run, true},
                       Case{0.7, true, 2, Style::Run, true}, Case{0.9, true, 2, Style::Run, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << " mm" << (c.ring ? " ring" : " line"));
    Scene sc(40, 40);
    const double w = c.width;
    // Pixel centres lie half a pixel in from the edges of a drawing w wide.
    const auto r = c.ring ? sc.add([w](double x, double y) {
                              const double d = std::hypot(x - 20, y - 20);
                              return d > 10 + 0.5 / S && d < 10 + w - 0.5 / S;
                            }, 0, 0, RegionKind::Run)
                          : sc.add(rect(5, 20 - w / 2, 35, 20 + w / 2), 0, 0, RegionKind::Run);
    sc.a.regions[r].width = w;
    const auto b = build_other(sc, r, false);
    ASSERT_EQ(b.made.size(), c.objects);
    for (const auto& m : b.made) {
      EXPECT_EQ(m.object.style, c.style);
      EXPECT_EQ(m.object.shape.get_if<design::Path>()->closed, c.closed);
    }
    const auto off_middle = [&](Pt p) {
      return c.ring ? std::abs(std::hypot(p.x - 20, p.y - 20) - (10 + w / 2)) : std::abs(p.y - 20);
    };
    if (c.style == Style::Run) {
      EXPECT_EQ(bare_pixels(sc, r, b.made, w, off_middle, BARE_SIDE_MM, THREAD_REACH_MM), 0u);
    }
  }
}

TEST(RunPath, DropsLinesUnderSixTenthsAndFallsBackToADot) {
  Scene sc(10, 10);
  const auto r = sc.add(rect(5, 5, 5.5, 5.3), 0, 0, RegionKind::Run);  // a 0.5 mm dash
  sc.a.regions[r].width = 0.3;
  sc.a.regions[r].anchor = {5.25, 5.15};
  const auto b = build_other(sc, r, false);
  ASSERT_EQ(b.made.size(), 1u);
  EXPECT_EQ(b.made[0].object.name, "Dot");
  EXPECT_EQ(b.made[0].layer, Layer::Run);
  const auto* col = b.made[0].object.shape.get_if<design::Column>();
  EXPECT_NEAR(col->left.front().p.y, 5.15 - 0.25, 1e-12);  // radius max(0.3, 0.5) / 2
}

}  // namespace
