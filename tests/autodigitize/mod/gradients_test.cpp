/*
 * Checks how neighbouring colour bands of a smooth shade are merged into one colour and sewn as a
 * blend between two threads. find_gradients groups the colours and relabels their pixels to the
 * kept one, which leads its group; ramp_of finds a region's direction and end colours, and
 * work::add_ramps stores the ramp on the region. Some tests run the whole of analyze on drawn
 * artwork. The rest call one step on small hand-made grids, Halves for the grouping and Patch for
 * the ramps, so that a single limit can be tried close to its edge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "autodigitize/mod/work.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;
using color::Oklab;

const Progress ALWAYS = [](float) { return true; };

TEST(Gradients, BandsOfOneGradientBecomeOneColourWithARamp) {
  test_art::Canvas c(400, 160);
  c.gradient(40, 40, 360, 120, {250, 215, 140}, {150, 40, 20});
  AutoOpts o;
  o.width_mm = 40.0;
  const auto a = analyze(c.image, o, nullptr, ALWAYS);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->groups.size(), 1u);
  EXPECT_GE(a->groups[0].size(), 3u);
  std::size_t graded = 0;
  for (const auto& r : a->regions) {
    if (r.colour == *a->background) continue;
    // Merged bands take the group's first colour, the one that is kept, so three or more bands end
    // up as the single region counted below.
    EXPECT_EQ(r.colour, a->groups[0].front());
    ASSERT_TRUE(r.gradient);
    ++graded;
    EXPECT_GT(std::abs(r.gradient->direction.x), 0.99);
    EXPECT_NEAR(std::hypot(r.gradient->direction.x, r.gradient->direction.y), 1.0, 1e-9);
    // The light end comes first when the ramp points left, the dark end when it points right.
    const bool from_light = color::oklab(r.gradient->from_colour)[0] > color::oklab(r.gradient->to_colour)[0];
    // The artwork runs from light on the left to dark on the right, so a ramp that starts at its
    // light colour has to point right, with a positive x.
    EXPECT_EQ(from_light, r.gradient->direction.x > 0);
    EXPECT_EQ(r.kind, RegionKind::Fill);
  }
  EXPECT_EQ(graded, 1u);

  o.gradients = false;
  const auto flat = analyze(c.image, o, nullptr, ALWAYS);
  EXPECT_TRUE(flat->groups.empty());
  for (const auto& r : flat->regions) EXPECT_FALSE(r.gradient);
}

TEST(Ramps, AThreadPickedForAGradientColourReachesTheRamp) {
  test_art::Canvas c(400, 160);
  c.gradient(40, 40, 360, 120, {250, 215, 140}, {150, 40, 20});
  AutoOpts o;
  o.width_mm = 40.0;
  // This first run is needed to learn which colours the merge joined. Their swatches stay in the
  // list after merging, so each can still be looked up by its index.
  const auto plain = analyze(c.image, o, nullptr, ALWAYS);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->groups.size(), 1u);
  const design::Thread picked{"Picked", {10, 200, 30}, "77", "B", 0};
  // Every colour of the ramp in turn: the kept one and those merged into it.
  for (const std::size_t m : plain->groups[0]) {
    SCOPED_TRACE(m);
    AutoOpts assigned = o;
    assigned.edits = {edit::Assign{color::oklab_to_rgb(plain->swatches[m].lab), picked}};
    const auto a = analyze(c.image, assigned, nullptr, ALWAYS);
    ASSERT_TRUE(a);
    std::size_t graded = 0;
    for (const auto& r : a->regions) {
      if (!r.gradient) continue;
      ++graded;
      // A colour from the middle of the ramp may land on either end, so one match is enough.
      EXPECT_TRUE(r.gradient->from_thread == picked || r.gradient->to_thread == picked);
    }
    // Without this count the test would pass if no region had a ramp at all.
    EXPECT_EQ(graded, 1u);
  }
}

// The distinct colours the regions of the analysis are sewn in.
std::size_t sewn_colour_count(const Analysis& a) {
  std::vector<std::size_t> seen;
  for (const auto& r : a.regions)
    if (std::find(seen.begin(), seen.end(), r.colour) == seen.end()) seen.push_back(r.colour);
  return seen.size();
}

TEST(Gradients, FlatColoursAlongASharpEdgeStayApart) {
  // A photo's softened labels make every edge look smooth; the artwork's own
  // colours show the edge is sharp.
  struct Case {
    const char* what;
    Rgb left, right;
  };
  for (const Case c : {Case{"close blues", {40, 70, 150}, {70, 110, 190}},
                       Case{"black and white", {0, 0, 0}, {255, 255, 255}}}) {
    SCOPED_TRACE(c.what);
    test_art::Canvas art(400, 200, c.left);
    art.band(200, 0, 400, 200, c.right);
    AutoOpts o = AutoOpts::for_preset(Preset::Photo);
    o.width_mm = 40.0;
    o.colours = 4;
    const auto a = analyze(art.image, o, nullptr, ALWAYS);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->groups.empty());
    ASSERT_EQ(a->regions.size(), 2u);
    EXPECT_NE(a->threads[a->regions[0].colour].rgb, a->threads[a->regions[1].colour].rgb);
  }
}

TEST(Gradients, AChainOfSmallStepsIsNoRamp) {
  // Black to white in smooth steps: each pair of neighbouring bands looks like
  // one gradient, but the whole is too long for one blended fill.
  test_art::Canvas art(800, 160);
  art.gradient(0, 0, 800, 160, {0, 0, 0}, {255, 255, 255});
  AutoOpts o;
  o.width_mm = 80.0;
  // The shading fills the whole canvas, so there is no page to remove, and the check on both ends
  // below needs a label there.
  o.remove_background = false;
  o.colours = 8;
  const auto a = analyze(art.image, o, nullptr, ALWAYS);
  ASSERT_TRUE(a);
  EXPECT_NE(a->labels.at(2, 80), a->labels.at(797, 80));
  // Groups are allowed here, even several, as long as the first and last colour of each stay
  // within the spread limit.
  for (const auto& g : a->groups) {
    const double spread = color::ciede2000(color::cielab(color::oklab_to_rgb(a->swatches[g.front()].lab)),
                                           color::cielab(color::oklab_to_rgb(a->swatches[g.back()].lab)));
    EXPECT_LE(spread, ARTWORK_GRADIENTS.max_spread_de);
  }
}

TEST(Gradients, APhotoKeepsAtLeastHalfItsColours) {
  // A table shading from dark red to tan with a cup and a saucer on it, blurred
  // edges and grain: every colour touches the next smoothly somewhere.
  test_art::Canvas art(600, 400);
  art.gradient(0, 0, 600, 400, {90, 20, 5}, {230, 160, 100});
  art.disc(300, 220, 170, {150, 30, 15});
  art.disc(300, 200, 110, {245, 240, 225});
  art.disc(300, 200, 85, {200, 140, 80});
  art.disc(300, 200, 50, {60, 25, 10});
  art.noise(12);
  AutoOpts o = AutoOpts::for_preset(Preset::Photo);
  o.width_mm = 90.0;
  o.colours = 8;
  const auto a = analyze(art.image, o, nullptr, ALWAYS);
  ASSERT_TRUE(a);
  // Half of the 8 colours asked for. Regions are counted because swatches outlive a merge and
  // would hide a collapse into a few colours.
  EXPECT_GE(sewn_colour_count(*a), 4u);
}

// Labels 0 on the left half and 1 on the right half of a grid `rows` tall,
// with the label image a smooth ramp from A to B across (or flat halves).
struct Halves {
  raster::Labels labels;
  std::vector<Oklab> image;
  std::vector<color::Swatch> swatches;
  // With smooth set, neighbouring columns differ by 1/39 of the way from A to B; without it the
  // step at the middle is half the way. The swatches sit at a quarter and three quarters both
  // times, close to the mean of each smooth half (9.5/39 = 0.244 and 29.5/39 = 0.756), so the two
  // kinds differ in the edge and not in the swatches.
  Halves(Oklab A, Oklab B, std::size_t rows, bool smooth) {
    constexpr std::size_t W = 40;
    labels = raster::Labels::sized(W, rows);
    for (std::size_t y = 0; y < rows; ++y)
      for (std::size_t x = 0; x < W; ++x) {
        labels.set(x, y, x < W / 2 ? 0 : 1);
        const float t = smooth ? float(x) / float(W - 1) : (x < W / 2 ? 0.25f : 0.75f);
        image.push_back({A[0] + (B[0] - A[0]) * t, A[1] + (B[1] - A[1]) * t, A[2] + (B[2] - A[2]) * t});
      }
    const float lo = smooth ? 0.25f : 0.25f, hi = 0.75f;
    swatches = {{{A[0] + (B[0] - A[0]) * lo, A[1] + (B[1] - A[1]) * lo, A[2] + (B[2] - A[2]) * lo}, 1},
                {{A[0] + (B[0] - A[0]) * hi, A[1] + (B[1] - A[1]) * hi, A[2] + (B[2] - A[2]) * hi}, 1}};
  }
};

// A red fruit with two soft round highlights fading into it, outlined in black.
test_art::Canvas highlighted_fruit() {
  test_art::Canvas c(400, 400);
  c.disc(200, 200, 170, {20, 20, 20});
  c.disc(200, 200, 160, {222, 56, 20});
  const Rgb red{222, 56, 20}, light{236, 126, 96};
  // Each triple is centre x, centre y and radius. The colour goes from light at the centre to red
  // at the rim: 35 pixels from the first centre t is 0.5, giving {229, 91, 58}. Both circles end
  // inside the body (70.7 + 70 and 106.3 + 45 are under 160), so the black outline is untouched.
  for (const auto [cx, cy, r] : {std::array{130.0, 190.0, 70.0}, std::array{270.0, 120.0, 45.0}})
    for (std::size_t y = 0; y < 400; ++y)
      for (std::size_t x = 0; x < 400; ++x) {
        const double t = std::hypot(double(x) - cx, double(y) - cy) / r;
        if (t >= 1.0) continue;
        Rgb px;
        for (int i = 0; i < 3; ++i) px[i] = std::uint8_t(std::lround(light[i] + (red[i] - light[i]) * t));
        c.put(x, y, px);
      }
  return c;
}

TEST(Gradients, RoundHighlightsNoDirectionExplainsKeepTheirColours) {
  const test_art::Canvas c = highlighted_fruit();
  AutoOpts o;
  o.width_mm = 60.0;
  const auto a = analyze(c.image, o, nullptr, ALWAYS);
  ASSERT_TRUE(a);
  // The highlight's middle and the body's far side keep colours of their own.
  const auto colour_at = [&](double x, double y) {
    // The label grid may differ in size from the 400-pixel canvas, so positions are scaled: with
    // labels 600 wide, x = 130 would read column 195.
    const auto px = std::size_t(x * double(a->labels.w) / 400.0), py = std::size_t(y * double(a->labels.h) / 400.0);
    return a->labels.data[py * a->labels.w + px];
  };
  EXPECT_NE(colour_at(130, 190), colour_at(300, 300));
  EXPECT_NE(colour_at(270, 120), colour_at(300, 300));
  for (const auto& r : a->regions) EXPECT_FALSE(r.gradient) << "a linear blend over the round shading";
}

TEST(Gradients, AreGroupedOnlyAcrossSmoothCloseBoundaries) {
  const Oklab blue_a{0.45f, -0.02f, -0.12f}, blue_b{0.62f, -0.03f, -0.10f};  // about 12 apart
  const Oklab red{0.55f, 0.2f, 0.1f}, green{0.75f, -0.2f, 0.15f};           // far apart
  struct Case {
    const char* what;
    Oklab a, b;
    std::size_t rows;
    bool smooth;
    bool grouped;
  };
  // Each row gives one sample along the boundary between the halves, so 20 rows just reach the
  // limit and 19 miss it. Each refused case departs from the first one in a single respect.
  for (const Case c : {Case{"smooth and close", blue_a, blue_b, 20, true, true},
                       Case{"a sharp edge", blue_a, blue_b, 20, false, false},
                       Case{"CIEDE2000 20 or more", red, green, 20, true, false},
                       Case{"under 20 samples", blue_a, blue_b, 19, true, false}}) {
    SCOPED_TRACE(c.what);
    Halves h(c.a, c.b, c.rows, c.smooth);
    const auto groups = find_gradients(h.labels, h.swatches, h.image, h.image, ARTWORK_GRADIENTS);
    EXPECT_EQ(!groups.empty(), c.grouped);
    if (c.grouped) {
      EXPECT_EQ(groups, (std::vector<std::vector<std::size_t>>{{0, 1}}));
      // The labels are rewritten in place. Both colours hold 400 pixels, and on this tie colour 0
      // is kept.
      EXPECT_TRUE(std::all_of(h.labels.data.begin(), h.labels.data.end(), [](auto l) { return l == 0; }));
    }
  }
}

TEST(Gradients, TheKeptColourIsTheOneWithMostPixels) {
  Halves h({0.45f, -0.02f, -0.12f}, {0.62f, -0.03f, -0.10f}, 20, true);
  for (std::size_t y = 0; y < 20; ++y) h.labels.set(19, y, 1);  // colour 1 now has 21 columns of 40
  const auto groups = find_gradients(h.labels, h.swatches, h.image, h.image, ARTWORK_GRADIENTS);
  // With 420 pixels against 380, colour 1 is kept, so it comes first in the group.
  EXPECT_EQ(groups, (std::vector<std::vector<std::size_t>>{{1, 0}}));
}

// A region of w × h pixels (all of a grid w wide) shading across from A to B.
struct Patch {
  Region region;
  std::vector<Oklab> image;
  Patch(std::size_t w, std::size_t h, Rgb a, Rgb b) {
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        // A grid one pixel wide has no span to divide by, so t is 0 there and every pixel gets
        // colour a.
        const double t = w > 1 ? double(x) / double(w - 1) : 0.0;
        Rgb c;
        for (int i = 0; i < 3; ++i) c[i] = std::uint8_t(std::lround(a[i] + (b[i] - a[i]) * t));
        image.push_back(color::oklab(c));
        region.pixels.push_back(std::uint32_t(y * w + x));
      }
  }
};

TEST(Ramps, PointFromOneEndToTheOther) {
  Patch p(20, 10, {240, 200, 120}, {120, 40, 20});
  const std::vector<design::Thread> none;
  const auto ramp = ramp_of(p.region, p.image, 20, Preset::Logo, {none, none});
  ASSERT_TRUE(ramp);
  EXPECT_NEAR(std::abs(ramp->direction.x), 1.0, 1e-6);
  EXPECT_NEAR(ramp->direction.y, 0.0, 1e-6);
  // The light end lies on the left: the ramp points away from whichever end it starts at.
  const bool from_light = color::oklab(ramp->from_colour)[0] > color::oklab(ramp->to_colour)[0];
  EXPECT_EQ(from_light, ramp->direction.x > 0);
  EXPECT_GT(color::ciede2000(color::cielab(ramp->from_colour), color::cielab(ramp->to_colour)), 30.0);
  // With no threads to choose from, the ramp makes its own from the end colour and leaves the code
  // empty.
  EXPECT_EQ(ramp->from_thread.rgb, ramp->from_colour);
  EXPECT_EQ(ramp->from_thread.code, "");
}

TEST(Ramps, AreRefusedEachWayTheRulesSay) {
  const std::vector<design::Thread> none;
  const std::vector<design::Thread> one = {{"Only", {128, 60, 30}, "1", "B", 0}};
  struct Case {
    const char* what;
    std::size_t w, h;
    Rgb a, b;
    bool single_thread;
  };
  // 7 × 7 gives 49 pixels, one short of the 10 × 5 patch accepted below. The other patches have 60
  // or 200, so their pixel count is not what stops them. With one candidate thread, both ends
  // would be sewn alike.
  for (const Case c : {Case{"49 pixels", 7, 7, {240, 200, 120}, {120, 40, 20}, false},
                       Case{"ends under CIEDE2000 6", 20, 10, {200, 100, 100}, {196, 100, 100}, false},
                       Case{"one thread for both ends", 20, 10, {240, 200, 120}, {120, 40, 20}, true},
                       Case{"a single row", 60, 1, {240, 200, 120}, {120, 40, 20}, false}}) {
    SCOPED_TRACE(c.what);
    Patch p(c.w, c.h, c.a, c.b);
    const std::span<const design::Thread> candidates = c.single_thread ? std::span(one) : std::span(none);
    EXPECT_FALSE(ramp_of(p.region, p.image, c.w, Preset::Logo, {candidates, none}));
  }
  Patch ok(10, 5, {240, 200, 120}, {120, 40, 20});
  EXPECT_TRUE(ramp_of(ok.region, ok.image, 10, Preset::Logo, {none, none}));  // 50 pixels
}

TEST(Ramps, TurnWideSatinsIntoFills) {
  Patch p(20, 10, {240, 200, 120}, {120, 40, 20});
  const std::vector<design::Thread> none;
  // The limit lies between these two widths. Past it the satin becomes a fill and loses its arms,
  // while the narrower one keeps both and still gets a ramp.
  for (const auto& [width, kind] : {std::pair{2.5, RegionKind::Fill}, std::pair{1.5, RegionKind::Satin}}) {
    std::vector<Region> regions{p.region};
    regions[0].kind = regions[0].suggested = RegionKind::Satin;
    regions[0].arms = true;
    regions[0].width = width;
    work::add_ramps(regions, {{0}}, p.image, 20, Preset::Logo, {none, none});
    ASSERT_TRUE(regions[0].gradient);
    EXPECT_EQ(regions[0].kind, kind);
    EXPECT_EQ(regions[0].suggested, kind);
    EXPECT_EQ(regions[0].arms, kind == RegionKind::Satin);
  }
}

TEST(Ramps, PhotosTakeTheDetectedColoursThreads) {
  Patch p(20, 10, {240, 200, 120}, {120, 40, 20});
  const std::vector<design::Thread> detected = {{"Light", {235, 195, 118}, "", "", 0}, {"Dark", {125, 45, 25}, "", "", 0}};
  // The candidate list is empty and the detected colours go in the second slot. Each lies a few
  // units from one end of the patch, so the light thread has to sit at the light end whichever way
  // the ramp points.
  const auto ramp = ramp_of(p.region, p.image, 20, Preset::Photo, {{}, detected});
  ASSERT_TRUE(ramp);
  const bool from_light = color::oklab(ramp->from_colour)[0] > color::oklab(ramp->to_colour)[0];
  EXPECT_EQ(ramp->from_thread.name, from_light ? "Light" : "Dark");
  EXPECT_EQ(ramp->to_thread.name, from_light ? "Dark" : "Light");
}

}  // namespace
