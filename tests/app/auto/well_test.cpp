/*
 * Checks the pictures and texts of the preview well on small hand-made previews: fitting, dimming,
 * the part patterns, the outline, clicks and the summary line. Regions list pixel indices,
 * region_map turns them into a lookup by pixel, and the image functions and picking work from that
 * map. Pixels are therefore compared at exact positions, and a change to a pattern's period or
 * rounding shows up as a wrong colour or alpha.
 */
#include <gtest/gtest.h>

#include "app/auto/workspace.hpp"

namespace {

namespace ws = app::workspace;
using autodigitize::RegionKind;

// A 4 × 3 preview: region 0 (red fill) on the left two columns, region 1
// (blue, kind given) on the right two, the bottom row no region.
ws::Preview small(RegionKind right = RegionKind::Fill) {
  ws::Preview p;
  p.analysis.labels = *autodigitize::raster::Labels::make(4, 3);
  p.analysis.threads = {{"Red", {200, 10, 10}, "", "", 0}, {"Blue", {10, 10, 200}, "", "", 0}};
  p.analysis.regions.resize(2);
  // Indices are y * 4 + x, so 0, 1 and 4, 5 are the left half of the first two rows; 8 to 11
  // belong to no region.
  p.analysis.regions[0].pixels = {0, 1, 4, 5};
  p.analysis.regions[0].anchor = {0.5, 0.5};
  p.analysis.regions[1].pixels = {2, 3, 6, 7};
  // An index into threads above, so the order of the two lists matters.
  p.analysis.regions[1].colour = 1;
  p.analysis.regions[1].kind = right;
  p.analysis.regions[1].anchor = {2.5, 0.5};
  // With the origin at zero and 1 mm per pixel, a point in millimetres is also a pixel position:
  // (2.5, 0.5) is the middle of pixel (2, 0).
  p.analysis.origin = {0, 0};
  p.analysis.mm_per_px = 1.0;
  p.regions = ws::region_map(p.analysis, 4, 3);
  p.image = imageio::Image{4, 3, std::vector<std::uint8_t>(48, 0)};
  return p;
}

std::array<std::uint8_t, 4> at(const imageio::Image& img, std::size_t x, std::size_t y) {
  // Four bytes per pixel, row by row, with no bounds check: x and y must lie inside the image.
  const std::uint8_t* p = &img.rgba[4 * (y * img.width + x)];
  return {p[0], p[1], p[2], p[3]};
}

TEST(PreviewWell, TheImageFitsTheWell) {
  struct Case {
    float w, h, out_w, out_h;
  };
  // The smaller scale wins in a 340 × 260 well: 1000 × 500 is held by its width at 0.34, 100 × 400
  // by its height at 0.65. A side of zero gives an empty size instead of a division by zero.
  const Case cases[] = {{1000, 500, 340, 170}, {100, 400, 65, 260}, {0, 400, 0, 0}, {100, 0, 0, 0}};
  for (const Case& c : cases) {
    const ImVec2 s = ws::image_size(c.w, c.h);
    EXPECT_FLOAT_EQ(s.x, c.out_w) << c.w << " × " << c.h;
    EXPECT_FLOAT_EQ(s.y, c.out_h) << c.w << " × " << c.h;
  }
}

TEST(PreviewWell, PhotoDimmingAlphas) {
  EXPECT_EQ(ws::photo_dim_alpha(255), 0);
  // Alpha is 0.8 of what the mask lacks, rounded down: 127 * 0.8 = 101.6 becomes 101, and an empty
  // mask pixel gets 204.
  EXPECT_EQ(ws::photo_dim_alpha(128), 101);
  EXPECT_EQ(ws::photo_dim_alpha(0), 204);
  const vision::Mask m{3, 1, {255, 128, 0}};
  const imageio::Image img = ws::photo_dim(m, {10, 20, 30});
  EXPECT_EQ(at(img, 0, 0), (std::array<std::uint8_t, 4>{10, 20, 30, 0}));
  EXPECT_EQ(at(img, 2, 0), (std::array<std::uint8_t, 4>{10, 20, 30, 204}));
}

TEST(PreviewWell, PartsDimmingCoversOnlyPartsLeftOutAsSuggested) {
  ws::Preview p = small(RegionKind::DontSew);
  // The kind and the suggestion both have to say DontSew for the part to be dimmed; region 0 is
  // sewn and stays clear.
  p.analysis.regions[1].suggested = RegionKind::DontSew;
  const imageio::Image img = ws::parts_dim(p, {1, 2, 3});
  EXPECT_EQ(at(img, 3, 0)[3], 204);
  EXPECT_EQ(at(img, 0, 0)[3], 0);
  EXPECT_EQ(at(img, 0, 2)[3], 0) << "no region";
}

TEST(PreviewWell, PartsArePatternedByKind) {
  struct Case {
    RegionKind kind;
    std::size_t x, y;
    std::array<std::uint8_t, 4> rgba;
  };
  // Shading multiplies each channel and drops the fraction: 10 * 0.78 = 7.8 becomes 7 and 200 *
  // 0.78 is 156. Run alternates in cells three pixels wide, so x = 2 and x = 3 fall in different
  // cells.
  const Case cases[] = {
      {RegionKind::Fill, 2, 0, {10, 10, 200, 255}},
      {RegionKind::Satin, 2, 0, {10, 10, 200, 255}},    // (x + y) = 2: bit 2 clear
      {RegionKind::Satin, 3, 1, {7, 7, 156, 255}},      // (x + y) = 4: shaded 0.78
      {RegionKind::Run, 2, 0, {7, 7, 140, 255}},        // cell (0, 0): even, shaded 0.7
      {RegionKind::Run, 3, 0, {10, 10, 200, 255}},      // cell (1, 0): odd
      {RegionKind::DontSew, 3, 1, {10, 10, 200, 45}},   // (x + y) mod 6 = 4
      {RegionKind::DontSew, 2, 1, {10, 10, 200, 45}},   // 3
  };
  for (const Case& c : cases) {
    const imageio::Image img = ws::parts_image(small(c.kind));
    EXPECT_EQ(at(img, c.x, c.y), c.rgba) << autodigitize::label(c.kind) << " at " << c.x << "," << c.y;
  }
  // Region 1 starts at x = 2, where x + y is at least 2. The strong stripes at remainders 0 and 1
  // can only be seen in region 0, so that one is left out as well.
  ws::Preview hatch = small(RegionKind::DontSew);
  hatch.analysis.regions[0].kind = RegionKind::DontSew;
  EXPECT_EQ(at(ws::parts_image(hatch), 0, 0)[3], 150);
  EXPECT_EQ(at(ws::parts_image(hatch), 1, 0)[3], 150);
  EXPECT_EQ(at(ws::parts_image(small()), 0, 2)[3], 0) << "no region stays transparent";
}

TEST(PreviewWell, TheOutlineIsThreePixelsWide) {
  // A 9 × 9 square region in a 15 × 15 image: its edge ring and one pixel
  // either side are painted, the middle stays.
  ws::Preview p;
  p.analysis.labels = *autodigitize::raster::Labels::make(15, 15);
  p.analysis.regions.resize(1);
  for (std::uint32_t y = 3; y < 12; ++y)
    for (std::uint32_t x = 3; x < 12; ++x) p.analysis.regions[0].pixels.push_back(y * 15 + x);
  p.analysis.regions[0].anchor = {7.5, 7.5};
  p.regions = ws::region_map(p.analysis, 15, 15);
  p.image = imageio::Image{15, 15, std::vector<std::uint8_t>(15 * 15 * 4, 0)};
  const ui::theme::Rgba accent{1, 2, 3, 255};
  const imageio::Image img = ws::well_image(p, ws::View::Stitches, geom::Pt{7.5, 7.5}, accent);
  std::string row;
  for (std::size_t x = 0; x < 15; ++x) row += at(img, x, 7)[3] == 255 ? '#' : '.';
  // The region's edge pixels in this row are x = 3 and x = 11, so 2 to 4 and 10 to 12 are painted.
  EXPECT_EQ(row, "..###.....###..");
  EXPECT_EQ(at(img, 2, 7), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
}

TEST(PreviewWell, TheOutlineKeepsItsScreenWidthOnALargePreview) {
  // A preview far larger than the well: the outline is drawn wider in image
  // pixels so that it still shows about three pixels wide on the screen.
  constexpr std::uint32_t N = 900;
  ws::Preview p;
  p.analysis.labels = *autodigitize::raster::Labels::make(N, N);
  p.analysis.regions.resize(1);
  for (std::uint32_t y = 300; y < 600; ++y)
    for (std::uint32_t x = 300; x < 600; ++x) p.analysis.regions[0].pixels.push_back(y * N + x);
  p.regions = ws::region_map(p.analysis, N, N);
  p.image = imageio::Image{N, N, std::vector<std::uint8_t>(std::size_t{N} * N * 4, 0)};
  const imageio::Image img = ws::well_image(p, ws::View::Stitches, geom::Pt{450, 450}, {1, 2, 3, 255});
  std::size_t painted = 0;
  // This window holds only the left edge at x = 300, so a single line's width is counted, not both
  // sides.
  for (std::size_t x = 250; x < 350; ++x) painted += at(img, x, 450)[3] == 255;
  const float shown = ws::image_size(float(N), float(N)).x;
  // The well shows 900 pixels as 260, about 0.29 each, so at least nine image pixels must be
  // painted to reach 2.5.
  EXPECT_GE(float(painted) * shown / float(N), 2.5f) << painted << " image pixels";
  EXPECT_EQ(at(img, 450, 450)[3], 0) << "the middle stays";
}

TEST(PreviewWell, PointsJustOutsideTheImageMapNowhere) {
  struct Case {
    geom::Pt p;
    std::optional<std::size_t> pixel;
  };
  // Each pixel includes its lower edge but not its upper one: 3.9 is still column 3, giving 2 * 4
  // + 3 = 11, and 4.0 is outside. Cutting -0.5 towards zero would wrongly give column 0.
  const Case cases[] = {
      {{-0.5, 0.5}, std::nullopt}, {{0.5, -0.2}, std::nullopt}, {{0.5, 0.5}, 0},
      {{3.9, 2.9}, 11},            {{4.0, 1.0}, std::nullopt},  {{NAN, 1.0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ws::pixel_of(c.p, {0, 0}, 1.0, 4, 3), c.pixel) << c.p.x << "," << c.p.y;
  const ws::Preview p = small();
  const imageio::Image img = ws::well_image(p, ws::View::Parts, geom::Pt{-0.5, 0.5}, {1, 2, 3, 255});
  EXPECT_EQ(img, ws::parts_image(p)) << "a point left of the image outlined a part";
}

TEST(PreviewWell, ClicksPickThePartUnderThePointer) {
  const ws::Preview p = small();
  // The outer optional says whether the click changes anything, the inner one holds the picked
  // point or is empty to clear the part.
  EXPECT_EQ(ws::pick_at(p, 2.5, 0.5), std::optional<std::optional<geom::Pt>>(geom::Pt{2.5, 0.5}));
  EXPECT_EQ(ws::pick_at(p, 0.5, 2.5), std::optional<std::optional<geom::Pt>>(std::optional<geom::Pt>{}))
      << "the background clears the part";
  EXPECT_FALSE(ws::pick_at(p, 4.0, 0.5)) << "outside the image changes nothing";
  EXPECT_FALSE(ws::pick_at(p, -0.1, 0.5));
}

TEST(PreviewWell, TheSummaryKeepsObjectsPlural) {
  ws::Preview p;
  p.result.objects = 1;
  p.blocks = 1;
  p.stitches = 2345;
  p.trims = 1;
  // Threads and trims follow their number, "objects" does not, and the stitch count is grouped in
  // thousands.
  EXPECT_EQ(ws::summary(p), "1 objects in 1 thread: about 2,345 stitches and 1 trim.");
  p.result.objects = 12;
  p.blocks = 4;
  p.stitches = 1234567;
  p.trims = 0;
  EXPECT_EQ(ws::summary(p), "12 objects in 4 threads: about 1,234,567 stitches and 0 trims.");
}

}  // namespace
