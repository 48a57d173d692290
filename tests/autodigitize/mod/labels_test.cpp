#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "autodigitize/mod/work.hpp"
#include "autodigitize/raster/raster.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;
using raster::NO_LABEL;

const Progress ALWAYS = [](float) { return true; };

// Analysed at 10 px/mm, so the artwork is its own working image.
Analysis run(const imageio::Image& img, AutoOpts o = {}) {
  if (o.width_mm == 90.0) o.width_mm = img.width / 10.0;
  auto a = analyze(img, o, nullptr, ALWAYS);
  EXPECT_TRUE(a);
  return a ? std::move(*a) : Analysis{};
}

// A label grid drawn as text: digits are labels, '.' is none.
raster::Labels labels_of(const std::vector<std::string>& rows) {
  auto g = raster::Labels::sized(rows[0].size(), rows.size());
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[0].size(); ++x)
      g.set(x, y, rows[y][x] == '.' ? NO_LABEL : std::uint16_t(rows[y][x] - '0'));
  return g;
}

// A working state of five columns A A M B B whose middle column's colour lies
// off the A–B blend by `off` (OKLab).
work::Work sliver(float off) {
  work::Work w;
  w.size.w = 5;
  w.size.h = 6;
  w.size.s = 10.0;
  const color::Oklab A{0.3f, 0.1f, 0.0f}, B{0.7f, -0.1f, 0.0f};
  const color::Oklab M{0.5f, 0.0f, off};
  w.swatches = {{A, 10}, {B, 10}, {M, 5}};
  w.labels = raster::Labels::sized(5, 6);
  for (std::size_t y = 0; y < 6; ++y)
    for (std::size_t x = 0; x < 5; ++x) {
      const std::uint16_t l = x < 2 ? 0 : x == 2 ? 2 : 1;
      w.labels.set(x, y, l);
      w.colour.push_back(w.swatches[l].lab);
    }
  w.opaque.assign(30, 1);
  w.flat.assign(30, 0);
  return w;
}

TEST(DissolveBlends, ALineHalfwayBetweenTwoColoursDisappearsIntoThem) {
  for (const auto& [off, dissolves] : {std::pair{0.0f, true}, std::pair{0.034f, true}, std::pair{0.036f, false}}) {
    SCOPED_TRACE(off);
    work::Work w = sliver(off);
    work::dissolve_blends(w);
    const bool gone = std::none_of(w.labels.data.begin(), w.labels.data.end(), [](auto l) { return l == 2; });
    EXPECT_EQ(gone, dissolves);
    if (dissolves) {
      EXPECT_EQ(w.labels.at(2, 3), 0);  // equally near both: the first neighbour colour
    }
  }
}

TEST(DissolveBlends, AWideComponentIsNoSliver) {
  work::Work w = sliver(0.0f);
  // Widen the middle colour to three columns: its centre column lies 2 px from any other colour.
  for (std::size_t y = 0; y < 6; ++y) {
    w.labels.set(1, y, 2);
    w.labels.set(3, y, 2);
  }
  work::dissolve_blends(w);
  EXPECT_EQ(w.labels.at(2, 2), 2);
}

// Columns A A, a band of the A–B blend `band` pixels wide, B B, on a working
// image enlarged from the artwork by `enlarged` (1: the artwork's own scale).
work::Work blend_band(std::size_t band, double enlarged) {
  constexpr std::size_t H = 16;
  const std::size_t W = band + 4;
  work::Work w;
  w.size.w = W;
  w.size.h = H;
  w.size.s = 6.0;
  w.size.natural = 6.0 / enlarged;
  w.size.resample = enlarged > 1.0 ? Resample::Enlarge : Resample::Keep;
  const color::Oklab A{0.3f, 0.1f, 0.0f}, B{0.7f, -0.1f, 0.0f}, M{0.5f, 0.0f, 0.0f};
  w.swatches = {{A, 10}, {B, 10}, {M, 5}};
  w.labels = raster::Labels::sized(W, H);
  for (std::size_t y = 0; y < H; ++y)
    for (std::size_t x = 0; x < W; ++x) {
      const std::uint16_t l = x < 2 ? 0 : x < 2 + band ? 2 : 1;
      w.labels.set(x, y, l);
      w.colour.push_back(w.swatches[l].lab);
    }
  w.opaque.assign(W * H, 1);
  w.flat.assign(W * H, 0);
  return w;
}

TEST(DissolveBlends, AnEnlargedArtworksEdgeDissolvesAsWideAsItsArtworkPixels) {
  // An artwork pixel spans 1.8 working pixels: a band whose middle lies 2 (4
  // wide) working pixels in is one blended artwork pixel, 3 (6 wide) is more.
  const struct {
    std::size_t band;
    double enlarged;
    bool dissolves;
  } cases[] = {{2, 1.0, true}, {3, 1.0, false}, {4, 1.8, true}, {6, 1.8, false}, {6, 4.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.band << " px at " << c.enlarged);
    work::Work w = blend_band(c.band, c.enlarged);
    work::dissolve_blends(w);
    const bool gone = std::none_of(w.labels.data.begin(), w.labels.data.end(), [](auto l) { return l == 2; });
    EXPECT_EQ(gone, c.dissolves);
  }
}

TEST(Background, AWhiteFrameIsTheBackgroundAndATransparentBorderIsNot) {
  test_art::Canvas framed(200, 200, test_art::WHITE);
  framed.disc(100, 100, 60, test_art::RED);
  const Analysis a = run(framed.image);
  ASSERT_TRUE(a.background);
  EXPECT_EQ(color::oklab_to_rgb(a.swatches[*a.background].lab), (Rgb{255, 255, 255}));
  EXPECT_EQ(a.dropped, std::vector<std::size_t>{*a.background});
  EXPECT_EQ(a.labels.at(5, 5), NO_LABEL);
  EXPECT_EQ(a.regions.size(), 1u);

  test_art::Canvas clear(200, 200, test_art::WHITE, 0);
  clear.band(20, 20, 180, 180, test_art::WHITE);
  clear.disc(100, 100, 50, test_art::RED);
  EXPECT_FALSE(run(clear.image).background);

  AutoOpts keep;
  keep.remove_background = false;
  EXPECT_FALSE(run(framed.image, keep).background);
}

TEST(Background, AFrameLineIsNoBackground) {
  // A flag: a white field in a one-pixel black frame, with black marks inside.
  test_art::Canvas flag(300, 200, test_art::WHITE);
  flag.band(0, 0, 300, 1, test_art::BLACK);
  flag.band(0, 199, 300, 200, test_art::BLACK);
  flag.band(0, 0, 1, 200, test_art::BLACK);
  flag.band(299, 0, 300, 200, test_art::BLACK);
  flag.disc(100, 100, 30, test_art::BLACK);
  flag.line(170, 60, 250, 140, 12, test_art::BLACK);
  const Analysis a = run(flag.image);
  EXPECT_FALSE(a.background);
  const auto black = nearest_swatch(a.swatches, test_art::BLACK);
  ASSERT_TRUE(black);
  EXPECT_TRUE(std::find(a.dropped.begin(), a.dropped.end(), *black) == a.dropped.end());
  EXPECT_EQ(a.labels.at(100, 100), *black);
  EXPECT_EQ(a.labels.at(210, 100), *black);

  // A wide margin of paper is still the background.
  test_art::Canvas paper(300, 200, test_art::WHITE);
  paper.disc(150, 100, 60, test_art::BLACK);
  const Analysis b = run(paper.image);
  ASSERT_TRUE(b.background);
  EXPECT_EQ(color::oklab_to_rgb(b.swatches[*b.background].lab), test_art::WHITE);
}

// A flag drawn as clip art is rendered: a green field with white marks (discs
// and a band across it), either on a white margin of paper or running to the
// image's edge, bare or with its outline, which leaves a dark hairline on three
// sides and a cut edge two pixels deep (darker green, then light grey) along
// the bottom.
struct FlagCase {
  const char* name;
  bool margin, outline;
};

imageio::Image flag_art(bool margin, bool outline) {
  constexpr Rgb GREEN{35, 158, 70};
  test_art::Canvas c(300, 200, margin ? test_art::WHITE : GREEN);
  if (margin) {
    c.band(20, 20, 280, 180, GREEN);
  } else if (outline) {
    c.band(0, 0, 300, 1, {41, 77, 51});
    c.band(0, 0, 1, 200, {41, 77, 51});
    c.band(299, 0, 300, 200, {41, 77, 51});
    c.band(0, 198, 300, 199, {32, 104, 52});
    c.band(0, 199, 300, 200, {198, 198, 198});
  }
  for (const double x : {80.0, 150.0, 220.0}) c.disc(x, 130, 8, test_art::WHITE);
  c.band(60, 70, 240, 82, test_art::WHITE);
  return c.image;
}

TEST(Background, AFlagsFieldIsSewnAndItsWhiteMarksKept) {
  for (const FlagCase& fc : {FlagCase{"on a white margin", true, false}, FlagCase{"to the edge", false, false},
                             FlagCase{"to the edge in its outline", false, true}}) {
    SCOPED_TRACE(fc.name);
    const Analysis a = run(flag_art(fc.margin, fc.outline));
    const auto green = nearest_swatch(a.swatches, {35, 158, 70});
    ASSERT_TRUE(green);
    const bool field_sewn = std::any_of(a.regions.begin(), a.regions.end(), [&](const Region& r) {
      return r.colour == *green && r.kind != RegionKind::DontSew && r.area > 100.0;
    });
    EXPECT_TRUE(field_sewn);
    EXPECT_EQ(a.labels.at(40, 40), *green);
    // The marks stay apart from the field: holes on paper, white thread on a flag that fills the image.
    const auto white = nearest_swatch(a.swatches, test_art::WHITE);
    ASSERT_TRUE(white);
    const std::uint16_t mark = fc.margin ? NO_LABEL : std::uint16_t(*white);
    for (const auto& [x, y] : {std::pair{80, 130}, {150, 130}, {220, 130}, {150, 76}})
      EXPECT_EQ(a.labels.at(x, y), mark) << x << "," << y;
    if (fc.margin) {
      ASSERT_TRUE(a.background);
      EXPECT_EQ(*a.background, *white);
      continue;
    }
    EXPECT_FALSE(a.background);
    // The hairline along the edge goes to the field on every side alike.
    for (const auto& [x, y] : {std::pair{150, 0}, {0, 100}, {299, 100}, {150, 198}, {150, 199}})
      EXPECT_EQ(a.labels.at(x, y), *green) << x << "," << y;
    for (const Region& r : a.regions) EXPECT_TRUE(r.colour == *green || r.colour == *white) << r.colour;
  }
}

TEST(Background, CountsTheBorderAsTheRuleSays) {
  // Two colours, white on 3 of 4 sides: white wins; half the border is not enough.
  EXPECT_EQ(work::border_ground(labels_of({"0000", "0110", "0111", "0111"}), 2, 2), 0u);
  EXPECT_EQ(work::border_ground(labels_of({"0011", "0011", "0011", "0011"}), 2, 2), std::nullopt);
  EXPECT_EQ(work::border_ground(labels_of({"....", ".00.", ".00.", "...."}), 1, 2), std::nullopt);
  EXPECT_EQ(work::border_ground(labels_of({"0000"}), 0, 2), std::nullopt);
}

TEST(Background, IsAPageNotAColouredField) {
  const std::pair<Rgb, bool> cases[] = {
      {{255, 255, 255}, true},  {{255, 248, 231}, true},   // white and cream paper
      {{200, 200, 200}, true},  {{180, 180, 180}, false},  // light grey canvas; mid grey is a colour
      {{255, 255, 153}, false}, {{35, 158, 70}, false},    // a pale tint and a flag's green
      {{0, 0, 0}, false},
  };
  for (const auto& [rgb, page] : cases) EXPECT_EQ(work::is_page(color::oklab(rgb)), page) << int(rgb[0]);
}

TEST(DroppedColours, AreMatchedWithinTenAndLeaveNoLabel) {
  const auto img = [] {
    test_art::Canvas c(200, 100, test_art::WHITE);
    c.band(20, 20, 90, 80, test_art::RED);
    c.band(110, 20, 180, 80, test_art::NAVY);
    return c.image;
  }();
  AutoOpts o;
  o.drop = {{205, 35, 45}, {0, 255, 0}};  // near red, and a colour the artwork lacks
  o.edits = {edit::Drop{test_art::NAVY}};
  const Analysis a = run(img, o);
  ASSERT_EQ(a.dropped.size(), 3u);  // red, navy, then white as background
  EXPECT_EQ(a.dropped.back(), *a.background);
  EXPECT_TRUE(a.regions.empty());
  EXPECT_TRUE(std::all_of(a.labels.data.begin(), a.labels.data.end(), [](auto l) { return l == NO_LABEL; }));
}

TEST(EdgeRelabelling, GivesAnEdgePixelTheNearestFlatColourAround) {
  test_art::Canvas c(60, 40, test_art::RED);
  c.band(30, 0, 60, 40, test_art::NAVY);
  // A one-pixel seam of a third colour, found elsewhere in a flat patch of its own.
  c.band(29, 0, 30, 40, {150, 30, 60});
  c.band(0, 0, 6, 6, {150, 30, 60});
  AutoOpts o;
  o.remove_background = false;
  o.width_mm = 6.0;
  const Analysis a = run(c.image, o);
  const auto red = nearest_swatch(a.swatches, test_art::RED);
  for (std::size_t y = 0; y < 40; ++y) EXPECT_EQ(a.labels.at(29, y), *red);
}

TEST(EdgeRelabelling, AnOutlineTooThinForAFlatPixelKeepsItsColourAndSeparatesTheSidesItParts) {
  // A dark outline 1.5 and 2 pixels wide around a patch of the field's own
  // colour, drawn wider along its bottom: none of its thin pixels is flat, and
  // given the field's colour they would leave the patch joined to the field
  // as one region.
  for (const double width : {1.5, 2.0}) {
    SCOPED_TRACE(width);
    test_art::Canvas c(100, 100, {228, 198, 162});
    c.ring(50, 50, 30 - width, 30, {120, 70, 30});
    c.band(40, 76, 60, 82, {120, 70, 30});
    AutoOpts o;
    o.remove_background = false;
    o.width_mm = 10.0;
    const Analysis a = run(c.image, o);
    const raster::Components regions = raster::components(a.labels, false);
    EXPECT_NE(regions.ids.at(50, 50), regions.ids.at(95, 95));
    const auto outline = nearest_swatch(a.swatches, {120, 70, 30});
    ASSERT_TRUE(outline);
    std::size_t on_ring = 0;
    for (int deg = 0; deg < 360; deg += 5) {
      const double r = 30 - width / 2, t = deg * std::numbers::pi / 180;
      const auto x = static_cast<std::size_t>(50 + r * std::cos(t)), y = static_cast<std::size_t>(50 + r * std::sin(t));
      on_ring += a.labels.at(x, y) == *outline ? 1 : 0;
    }
    EXPECT_GE(on_ring, 60u);  // most of the 72 points along it
  }
}

// Columns A A, a band `band` pixels wide labelled M, B B, none of them flat,
// on a working image enlarged from the artwork by `enlarged`: the band's
// pixels have colour `m`.
work::Work edge_band(color::Oklab swatch_m, color::Oklab m, std::size_t band, double enlarged) {
  constexpr std::size_t H = 12;
  const std::size_t W = band + 4;
  work::Work w;
  w.size.w = W;
  w.size.h = H;
  w.size.s = 6.0;
  w.size.natural = 6.0 / enlarged;
  w.size.resample = enlarged > 1.0 ? Resample::Enlarge : Resample::Keep;
  const color::Oklab A{0.0f, 0.0f, 0.0f}, B{0.377f, 0.051f, 0.076f};  // black and a dark brown
  w.swatches = {{A, 10}, {B, 10}, {swatch_m, 5}};
  w.labels = raster::Labels::sized(W, H);
  for (std::size_t y = 0; y < H; ++y)
    for (std::size_t x = 0; x < W; ++x) {
      const std::uint16_t l = x < 2 ? 0 : x < 2 + band ? 2 : 1;
      w.labels.set(x, y, l);
      w.colour.push_back(l == 2 ? m : w.swatches[l].lab);
    }
  w.opaque.assign(W * H, 1);
  w.flat.assign(W * H, 0);
  return w;
}

TEST(EdgeUnblending, AnEdgeBandBetweenTwoColoursGoesToThem) {
  // A dark red drawn beside black lines on brown lies 0.044 off their blend;
  // the blend halfway lies nearer it than either, and the edge may also be
  // quantised as a colour of its own. At the artwork's own scale the edge is
  // left to the flat colours beside it.
  const color::Oklab RED{0.197f, 0.070f, 0.039f}, HALFWAY{0.243f, 0.025f, 0.049f};
  const struct {
    const char* what;
    color::Oklab swatch, pixels;
    std::size_t band;
    double enlarged;
    bool goes;
  } cases[] = {
      {"blend pixels labelled red", RED, HALFWAY, 2, 1.8, true},
      {"blend pixels labelled red, two artwork pixels", RED, HALFWAY, 4, 1.8, true},
      {"the blend as a colour of its own", HALFWAY, HALFWAY, 3, 1.8, true},
      {"the blend as a colour of its own, 3.6 times enlarged", HALFWAY, HALFWAY, 7, 3.6, true},
      {"red drawn as red", RED, RED, 2, 1.8, false},
      {"at the artwork's own scale", RED, HALFWAY, 2, 1.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    work::Work w = edge_band(c.swatch, c.pixels, c.band, c.enlarged);
    work::unblend_edges(w);
    const bool gone = std::none_of(w.labels.data.begin(), w.labels.data.end(), [](auto l) { return l == 2; });
    EXPECT_EQ(gone, c.goes);
  }
}

struct SpeckCase {
  const char* what;
  std::size_t side;  // of a square speck, pixels at 10 px/mm
  int around;        // label around it: -1 for none
  int speck;         // the speck's label: -1 for none
  bool on_border;
  int expected;      // the speck's label afterwards
  std::size_t count; // specks reported
};

TEST(MergeSpecks, FollowsTheFiveRules) {
  const std::vector<SpeckCase> cases = {
      {"a 0.5 mm² dot alone in empty space stays", 7, -1, 0, false, 0, 0},
      {"a 0.1 mm² dot alone in empty space goes", 3, -1, 0, false, -1, 1},
      {"a 0.5 mm² speck inside a fill takes its colour", 7, 1, 0, false, 1, 1},
      {"a small hole inside a fill is filled", 5, 1, -1, false, 1, 1},
      {"an empty area touching the border stays", 5, 1, -1, true, -1, 0},
      {"a speck of a full square millimetre stays", 10, 1, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = raster::Labels::sized(40, 40, c.around < 0 ? NO_LABEL : std::uint16_t(c.around));
    const std::size_t at = c.on_border ? 0 : 15;
    for (std::size_t y = at; y < at + c.side; ++y)
      for (std::size_t x = at; x < at + c.side; ++x) g.set(x, y, c.speck < 0 ? NO_LABEL : std::uint16_t(c.speck));
    if (c.around < 0)  // something else in the picture, far away and too large to be a speck
      for (std::size_t y = 30; y < 40; ++y)
        for (std::size_t x = 30; x < 40; ++x) g.set(x, y, 1);
    const std::size_t n = work::merge_specks(g, 1.0, 10.0);
    const auto l = g.at(at + 1, at + 1);
    EXPECT_EQ(l == NO_LABEL ? -1 : int(l), c.expected);
    EXPECT_EQ(n, c.count);
  }
}

TEST(MergeSpecks, ASpeckBorderedMostlyByEmptySpaceBecomesNone) {
  auto g = labels_of({"........", "..11....", "..1100..", "..1100..", "........"});
  // At 1 px/mm and 7 mm² both pieces are specks; the island limit is 1 px.
  const std::size_t n = work::merge_specks(g, 7.0, 1.0);
  EXPECT_EQ(g.at(2, 1), NO_LABEL);
  EXPECT_GE(n, 1u);
}

// side × side pixels, each of a random colour.
imageio::Image random_pixels(std::uint32_t side) {
  imageio::Image noise{side, side, {}};
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < std::size_t{side} * side; ++i) {
    seed = seed * 1664525u + 1013904223u;  // a fixed sequence of bytes
    noise.rgba.insert(noise.rgba.end(), {std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8), 255});
  }
  return noise;
}

// Noise once left thousands of regions, each an object to stitch and to place
// in the sewing order: 64 × 64 random pixels took minutes to digitize.
TEST(RegionBound, NoiseIsMergedDownToTheCap) {
  struct Case {
    const char* what;
    std::uint32_t side;
    double width_mm;
    Preset preset;
  };
  const Case cases[] = {
      {"64 pixels enlarged to 90 mm", 64, 90.0, Preset::Logo},
      {"300 pixels at their own 10 px/mm", 300, 30.0, Preset::Logo},
      {"a photograph's softened labels", 64, 90.0, Preset::Photo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutoOpts o = AutoOpts::for_preset(c.preset);
    o.width_mm = c.width_mm;
    const auto a = analyze(random_pixels(c.side), o, nullptr, ALWAYS);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->regions_bounded);
    EXPECT_LE(a->regions.size(), work::MAX_REGIONS);
    EXPECT_GT(a->regions.size(), 10u);
    ASSERT_FALSE(a->notes.empty());
    EXPECT_NE(a->notes[0].find("mm² took the colour around them."), std::string::npos) << a->notes[0];
  }
}

// Drawn artwork of more parts than the cap, each large enough to sew, keeps
// every one: hatching lost its strokes and a grid of dots half its dots.
TEST(RegionBound, ManySmallDrawnPartsAreAllKept) {
  constexpr std::size_t PARTS = 200;
  // 200 strokes 0.2 mm wide and 10 mm long, 0.6 mm apart, 3 mm in from the edges.
  test_art::Canvas hatching(PARTS * 6 + 60, 160);
  for (std::size_t i = 0; i < PARTS; ++i) hatching.band(30 + 6 * i, 30, 32 + 6 * i, 130, test_art::BLACK);
  // 20 × 10 dots 1.4 mm across, 2 mm apart, 3.3 mm in from the edges.
  test_art::Canvas dots(460, 260);
  for (std::size_t i = 0; i < PARTS; ++i) dots.disc(40.0 + 20.0 * double(i % 20), 40.0 + 20.0 * double(i / 20), 7.0, test_art::NAVY);
  for (const auto* art : {&hatching, &dots}) {
    SCOPED_TRACE(art == &dots ? "dots" : "hatching");
    const Analysis a = run(art->image);
    EXPECT_FALSE(a.regions_bounded);
    ASSERT_EQ(a.regions.size(), PARTS);
    for (const Region& r : a.regions) EXPECT_NE(r.kind, RegionKind::DontSew);
  }
}

TEST(RegionBound, LabelsWithinTheCapAreUntouched) {
  auto g = labels_of({"1.2.3", "11.22", "....."});
  const auto before = g;
  const work::Specks s = work::bound_regions(g, {2, 1.5}, 10.0);
  EXPECT_EQ(g, before);
  EXPECT_EQ(s.count, 2u);
  EXPECT_EQ(s.mm2, 1.5);
}

// Islands in empty space are never merged: past the cap the largest stay.
TEST(RegionBound, IslandsPastTheCapKeepTheLargest) {
  const std::size_t small = work::MAX_REGIONS, large = 10;
  auto g = raster::Labels::sized(2 * small + 3 * large, 1, NO_LABEL);
  for (std::size_t i = 0; i < small; ++i) g.set(2 * i, 0, 1);
  for (std::size_t i = 0; i < large; ++i) {
    g.set(2 * small + 3 * i, 0, 2);
    g.set(2 * small + 3 * i + 1, 0, 2);
  }
  (void)work::bound_regions(g, {0, 1.0}, 1.0);
  EXPECT_EQ(raster::components(g, false).pixels.size(), work::MAX_REGIONS);
  for (std::size_t i = 0; i < large; ++i) EXPECT_EQ(g.at(2 * small + 3 * i, 0), 2u);
  EXPECT_EQ(g.at(0, 0), 1u);                      // the first of equal sizes stay
  EXPECT_EQ(g.at(2 * (small - 1), 0), NO_LABEL);  // the last ones go
}

// Noise past the cap merges in rounds of growing speck size; a cancel after
// any round ends the bound there.
TEST(RegionBound, AsksAfterEachRoundAndStopsWhenTold) {
  constexpr std::size_t SIDE = 200;
  auto noise = raster::Labels::sized(SIDE, SIDE, NO_LABEL);
  std::uint32_t seed = 7;
  for (std::size_t y = 0; y < SIDE; ++y)
    for (std::size_t x = 0; x < SIDE; ++x) {
      seed = seed * 1664525u + 1013904223u;
      noise.set(x, y, static_cast<std::uint16_t>((seed >> 16) % 8));
    }
  auto all = noise;
  std::size_t rounds = 0;
  ASSERT_TRUE(work::bound_regions(all, {0, 0.0}, 1.0, [&] { return ++rounds, true; }));
  ASSERT_GE(rounds, 2u);
  EXPECT_LE(raster::components(all, false).pixels.size(), work::MAX_REGIONS);
  for (std::size_t stop = 0; stop < rounds; ++stop) {
    auto g = noise;
    std::size_t asked = 0;
    EXPECT_FALSE(work::bound_regions(g, {0, 0.0}, 1.0, [&] { return asked++ != stop; })) << stop;
    EXPECT_EQ(asked, stop + 1) << stop;
  }
}

// 3 red specks (4 × 4 px, 0.16 mm²) inside the navy half of a navy and red picture.
imageio::Image specks(int count) {
  test_art::Canvas c(200, 100, test_art::NAVY);
  c.band(100, 0, 200, 100, test_art::RED);
  for (int i = 0; i < count; ++i) c.speck(20 + 25 * i, 40, 4, test_art::RED);
  return c.image;
}

TEST(Notes, CountSpecksInWords) {
  EXPECT_EQ(run(specks(3)).notes, std::vector<std::string>{"3 specks under 1.0 mm² took the colour around them."});
  EXPECT_EQ(run(specks(1)).notes, std::vector<std::string>{"1 speck under 1.0 mm² took the colour around it."});
  EXPECT_TRUE(run(specks(0)).notes.empty());
  AutoOpts o;
  o.speck_mm2 = 0.25;
  EXPECT_EQ(run(specks(2), o).notes, std::vector<std::string>{"2 specks under 0.2 mm² took the colour around them."});
}

// Black lines on white, `width` pixels wide, at 10 px/mm.
imageio::Image lines(std::initializer_list<std::size_t> widths) {
  test_art::Canvas c(300, 200);
  std::size_t x = 30;
  for (const std::size_t w : widths) {
    c.band(x, 20, x + w, 180, test_art::BLACK);
    x += w + 40;
  }
  return c.image;
}

TEST(Notes, NameDetailsAndLinesTooThinForSatin) {
  EXPECT_EQ(run(lines({3})).notes, std::vector<std::string>{"1 detail under 0.5 mm wide is too small to sew cleanly; "
                                                            "it's sewn as a single run."});
  EXPECT_EQ(run(lines({3, 3})).notes, std::vector<std::string>{"2 details under 0.5 mm wide are too small to sew "
                                                               "cleanly; they're sewn as a single run."});
  EXPECT_EQ(run(lines({5})).notes, std::vector<std::string>{"1 line under 1 mm wide is too narrow for satin, so it's "
                                                            "sewn as runs covering its width."});
  EXPECT_EQ(run(lines({3, 5, 5})).notes,
            (std::vector<std::string>{
                "1 detail under 0.5 mm wide is too small to sew cleanly; it's sewn as a single run.",
                "2 lines under 1 mm wide are too narrow for satin, so they're sewn as runs covering their width."}));
  // Runs that are not narrow: line art past satin width, and a wide band the user sews as a run.
  AutoOpts line_art = AutoOpts::for_preset(Preset::LineArt);
  EXPECT_TRUE(run(lines({90}), line_art).notes.empty());
  AutoOpts as_run;
  as_run.kinds = {{{-15.0 + 3.5, 0.0}, RegionKind::Run}};
  EXPECT_TRUE(run(lines({20}), as_run).notes.empty());
  // Not sewn, not counted: the notes follow the chosen kinds.
  AutoOpts o;
  o.kinds = {{{-15.0 + 3.15, 0.0}, RegionKind::DontSew}};
  EXPECT_TRUE(run(lines({3}), o).notes.empty());
}

// A black block 90 px (9 mm) wide with, optionally, a bar sticking out of it.
imageio::Image block(bool arm) {
  test_art::Canvas c(300, 200);
  c.band(40, 40, 130, 130, test_art::BLACK);
  if (arm) c.band(130, 79, 205, 91, test_art::BLACK);  // 75 × 12 px, 10 % of the region
  return c.image;
}

TEST(Kinds, AreSuggestedByPresetAndWidth) {
  struct Case {
    Preset preset;
    bool arm;
    RegionKind kind;
    bool arms;
  };
  for (const Case c : {Case{Preset::LineArt, false, RegionKind::Run, false},
                       Case{Preset::Logo, false, RegionKind::Fill, false},
                       Case{Preset::Logo, true, RegionKind::Satin, true},
                       Case{Preset::Photo, true, RegionKind::Fill, false}}) {
    SCOPED_TRACE(testing::Message() << label(c.preset) << (c.arm ? " with an arm" : ""));
    const Analysis a = run(block(c.arm), AutoOpts::for_preset(c.preset));
    const auto black = nearest_swatch(a.swatches, test_art::BLACK);
    const auto it = std::find_if(a.regions.begin(), a.regions.end(), [&](const Region& r) { return r.colour == *black; });
    ASSERT_NE(it, a.regions.end());
    EXPECT_NEAR(it->width, 9.0, 0.2);
    EXPECT_EQ(it->suggested, c.kind);
    EXPECT_EQ(it->kind, c.kind);
    EXPECT_EQ(it->arms, c.arms);
  }
}

TEST(Kinds, SatinUpToSevenMillimetresAndRunsBelowOne) {
  struct Case {
    std::size_t px;
    Preset preset;
    bool satins;
    RegionKind kind;
  };
  for (const Case c : {Case{5, Preset::Logo, true, RegionKind::Run}, Case{20, Preset::Logo, true, RegionKind::Satin},
                       Case{20, Preset::Logo, false, RegionKind::Fill}, Case{20, Preset::LineArt, true, RegionKind::Satin},
                       Case{20, Preset::LineArt, false, RegionKind::Run}}) {
    SCOPED_TRACE(testing::Message() << c.px << " px " << label(c.preset) << (c.satins ? " satins" : ""));
    AutoOpts o = AutoOpts::for_preset(c.preset);
    o.satins = c.satins;
    const Analysis a = run(lines({c.px}), o);
    ASSERT_EQ(a.regions.size(), 1u);
    EXPECT_EQ(a.regions[0].kind, c.kind);
  }
}

TEST(Kinds, TheUsersChoiceWinsAndItsPointIsFlooredBeforeTheTest) {
  const auto img = lines({20});  // columns 30 … 49, image origin at x = -15 mm
  AutoOpts o;
  o.kinds = {{{-15.0 + 3.05, 0.0}, RegionKind::Fill}};  // on column 30
  o.kinds.push_back({{-15.0 + 4.95, 0.0}, RegionKind::Run});  // later, column 49: wins
  const Analysis a = run(img, o);
  ASSERT_EQ(a.regions.size(), 1u);
  EXPECT_EQ(a.regions[0].kind, RegionKind::Run);
  EXPECT_EQ(a.regions[0].suggested, RegionKind::Satin);

  // Half a pixel left of the image is no pixel at all, not column 0.
  const Geometry g{10, 10, {0.0, 0.0}, 1.0};
  struct P {
    geom::Pt p;
    std::optional<std::size_t> pixel;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const P c : {P{{0.5, 0.5}, 0u}, P{{-0.5, 0.5}, std::nullopt}, P{{0.5, -0.5}, std::nullopt},
                    P{{9.99, 9.99}, 99u}, P{{10.0, 1.0}, std::nullopt}, P{{nan, 1.0}, std::nullopt},
                    P{{1e300, 1.0}, std::nullopt}}) {
    EXPECT_EQ(pixel_at(g, c.p), c.pixel) << c.p.x << ", " << c.p.y;
  }
}

TEST(Subject, RegionsOutsideTheSubjectAreNotSewnUnlessChosen) {
  // Two red discs; the mask covers the left one only.
  test_art::Canvas c(300, 150);
  c.disc(75, 75, 40, test_art::RED, false);
  c.disc(225, 75, 40, test_art::NAVY, false);
  c.disc(225, 20, 8, test_art::RED, false);
  vision::Mask m{300, 150, std::vector<std::uint8_t>(300 * 150, 0)};
  for (std::size_t y = 0; y < 150; ++y)
    for (std::size_t x = 0; x < 150; ++x) m.grey[y * 300 + x] = 255;
  AutoOpts o;
  o.subject = Subject{std::make_shared<const vision::Mask>(m)};
  Analysis a = run(c.image, o);
  const auto kind_at = [&](const Analysis& an, std::size_t x, std::size_t y) {
    for (const auto& r : an.regions)
      if (std::binary_search(r.pixels.begin(), r.pixels.end(), std::uint32_t(y * 300 + x))) return std::pair{r.kind, r.suggested};
    return std::pair{RegionKind::Fill, RegionKind::Fill};
  };
  EXPECT_EQ(kind_at(a, 75, 75).first, RegionKind::Fill);
  EXPECT_EQ(kind_at(a, 225, 75).first, RegionKind::DontSew);
  // The small red disc lies outside, but its colour lies mostly inside: it stays.
  EXPECT_EQ(kind_at(a, 225, 20).first, RegionKind::Satin);

  o.kinds = {{{(225 - 150) / 10.0, 0.0}, RegionKind::Fill}};
  a = run(c.image, o);
  EXPECT_EQ(kind_at(a, 225, 75), (std::pair{RegionKind::Fill, RegionKind::DontSew}));

  // Photos take the mask as a cut-out instead.
  o = AutoOpts::for_preset(Preset::Photo);
  o.subject = Subject{std::make_shared<const vision::Mask>(m)};
  a = run(c.image, o);
  EXPECT_EQ(a.labels.at(225, 75), NO_LABEL);
}

TEST(Crop, GrowsTheBoxByTheMarginWithinTheImage) {
  const std::vector<std::uint32_t> px = {1 * 10 + 1, 2 * 10 + 3};
  const Crop c = crop(px, 10, 5, 2);
  EXPECT_EQ(c.x0, 0u);
  EXPECT_EQ(c.y0, 0u);
  EXPECT_EQ(c.mask.w, 6u);  // columns 0 … 5
  EXPECT_EQ(c.mask.h, 5u);  // rows 0 … 4, clipped
  EXPECT_TRUE(c.mask.at(1, 1));
  EXPECT_TRUE(c.mask.at(3, 2));
  EXPECT_EQ(std::count(c.mask.data.begin(), c.mask.data.end(), 1), 2);
  EXPECT_TRUE(crop({}, 10, 5, 2).mask.empty());
}

}  // namespace
