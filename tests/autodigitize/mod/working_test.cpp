/*
 * Runs the artwork analysis on small painted images and checks what comes out: working resolution,
 * swatches, threads and regions. Most tests paint vertical bands or simple shapes, set a few
 * options and send them through one helper that fixes the scale when the test has not chosen a
 * width. Swatches and threads are parallel lists, so a test finds an index by nearest colour in
 * the swatches and reads the thread at the same index. Edits and thread choices are checked by
 * analysing the same picture again with changed options and comparing the two results.
 */
#include <gtest/gtest.h>

#include "autodigitize/mod/analysis.hpp"
#include "formats/charts.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;

// A progress callback that answers true at each step, with which the analysis is expected to run
// through to a result.
const Progress ALWAYS = [](float) { return true; };

// Analysed at 10 px/mm, so the artwork is its own working image.
Analysis run(const imageio::Image& img, AutoOpts o, const production::Palette* chart = nullptr) {
  // A width of exactly 90.0 is taken as not chosen by the test and is replaced so that 10 pixels
  // make a millimetre: a 120 px image becomes 12 mm wide. A test that wants about 90 mm has to
  // pass another value, as the 90.1 below does.
  if (o.width_mm == 90.0) o.width_mm = img.width / 10.0;
  auto a = analyze(img, o, chart, ALWAYS);
  // A fatal assertion cannot be used in a function that returns a value, so a failure is recorded
  // here and an empty analysis goes back to the caller.
  EXPECT_TRUE(a);
  return a ? std::move(*a) : Analysis{};
}

// Vertical bands of the colours, each `band` pixels wide and `height` tall.
imageio::Image bands(const std::vector<test_art::Rgb>& colours, std::size_t band = 40, std::size_t height = 60) {
  // The canvas is exactly as wide as the bands together, so no canvas colour shows beside them.
  test_art::Canvas c(static_cast<std::uint32_t>(band * colours.size()), static_cast<std::uint32_t>(height));
  for (std::size_t i = 0; i < colours.size(); ++i) c.band(i * band, 0, (i + 1) * band, height, colours[i]);
  return c.image;
}

// Swatches hold OKLab colours; converting back gives bytes that can be compared exactly.
Rgb rgb_of(const color::Swatch& s) { return color::oklab_to_rgb(s.lab); }

TEST(WorkingSize, FollowsTheTwoPercentRuleAndTheBounds) {
  struct Case {
    std::size_t wa;
    double width_mm, max_px;
    std::size_t w;
    double s;
    Resample resample;
  };
  // The density is width in pixels over millimetres. 1000 / 90 = 11.1 lies between 6 and 12 and is
  // kept; 1000 / 50 = 20 is cut to 12, giving 600 px; 1000 / 200 = 5 is raised to 6, giving 1200
  // px. The two percent let 12.2 pass, as 12 × 1.02 = 12.24, while 12.4 is reduced.
  for (const Case c : {
           Case{1000, 90.0, 12.0, 1000, 1000 / 90.0, Resample::Keep},
           Case{1000, 50.0, 12.0, 600, 12.0, Resample::Reduce},
           Case{1000, 200.0, 12.0, 1200, 6.0, Resample::Enlarge},
           Case{1220, 100.0, 12.0, 1220, 12.2, Resample::Keep},
           Case{1240, 100.0, 12.0, 1200, 12.0, Resample::Reduce},
           // A bound below 6 px/mm acts as 6.
           Case{100, 50.0, 3.0, 300, 6.0, Resample::Enlarge},
           // Widths under 1 mm count as 1 mm.
           Case{100, 0.0, 12.0, 12, 12.0, Resample::Reduce},
       }) {
    SCOPED_TRACE(testing::Message() << c.wa << " px at " << c.width_mm << " mm");
    AutoOpts o;
    o.width_mm = c.width_mm;
    o.max_px_per_mm = c.max_px;
    // The height goes in as half the width, so the working height must come out as half the
    // working width.
    const WorkingSize ws = working_size(c.wa, c.wa / 2, o);
    EXPECT_EQ(ws.w, c.w);
    EXPECT_EQ(ws.h, (c.w + 1) / 2);
    EXPECT_DOUBLE_EQ(ws.s, c.s);
    EXPECT_EQ(ws.resample, c.resample);
  }
}

TEST(WorkingImage, IsResizedToTheWorkingSize) {
  test_art::Canvas c(1000, 200);
  c.disc(500, 100, 80, test_art::RED);
  for (const auto& [width, expected] : {std::pair{90.1, 1000u}, std::pair{50.0, 600u}, std::pair{200.0, 1200u}}) {
    AutoOpts o;
    o.width_mm = width;
    const Analysis a = run(c.image, o);
    EXPECT_EQ(a.labels.w, expected);
    // This is the density of the artwork as given, not of the working image: at 50 mm it is 20
    // although the grid has been reduced to 12 px/mm. The next check ties mm_per_px to the working
    // grid instead.
    EXPECT_DOUBLE_EQ(a.px_per_mm, 1000.0 / width);
    EXPECT_NEAR(a.mm_per_px * double(a.labels.w), width, 1e-9);
    ASSERT_EQ(a.regions.size(), 1u);
    // The radius of 80 px is 80 / 1000 of the width, so at 50 mm it is 4 mm and the area about 50
    // mm². The 3 % leave room for the pixel steps of the outline.
    EXPECT_NEAR(a.regions[0].area, 3.14159 * (80 * width / 1000) * (80 * width / 1000), 0.03 * a.regions[0].area);
  }
}

TEST(Quantise, PhotoOfOneColourClustersTwoThenMergesToOne) {
  const auto img = bands({test_art::RED, test_art::GOLD, test_art::NAVY});
  AutoOpts o = AutoOpts::for_preset(Preset::Photo);
  o.colours = 1;
  const Analysis a = run(img, o);
  // colours_found keeps the number of clusters before merging, so it stays at 2 although one
  // swatch is left.
  EXPECT_EQ(a.colours_found, 2u);
  EXPECT_EQ(a.swatches.size(), 1u);
}

TEST(Quantise, LogoOfThreeColoursClustersSixteenThenMergesToThree) {
  const auto img = bands({test_art::RED, test_art::GOLD, test_art::NAVY, {30, 160, 60}, {150, 60, 170}});
  AutoOpts o;
  o.remove_background = false;
  o.colours = 3;
  const Analysis a = run(img, o);
  // Five flat colours can fill no more than five clusters; the merge then brings them down to the
  // three asked for.
  EXPECT_EQ(a.colours_found, 5u);
  EXPECT_EQ(a.swatches.size(), 3u);
  // Without a number of colours there is no merge to a target, and all five stay.
  o.colours.reset();
  EXPECT_EQ(run(img, o).swatches.size(), 5u);
}

TEST(Quantise, BusyArtworkSamplesEveryOpaquePixel) {
  // A one-pixel checkerboard has no flat pixel at all.
  test_art::Canvas c(120, 120);
  // Horizontal and vertical neighbours always differ in colour here. The two counts adding up to
  // all 14,400 pixels shows that none was left out of the sample.
  for (std::size_t y = 0; y < 120; ++y)
    for (std::size_t x = 0; x < 120; ++x) c.put(x, y, (x + y) % 2 ? test_art::RED : test_art::NAVY);
  AutoOpts o;
  o.width_mm = 12.0;
  o.remove_background = false;
  const Analysis a = run(c.image, o);
  ASSERT_EQ(a.swatches.size(), 2u);
  EXPECT_EQ(a.swatches[0].count + a.swatches[1].count, 120u * 120u);
}

TEST(Quantise, MergeEditsFoldOneColourIntoAnother) {
  const auto img = bands({test_art::RED, test_art::GOLD, test_art::NAVY});
  AutoOpts o;
  o.remove_background = false;
  const Analysis plain = run(img, o);
  ASSERT_EQ(plain.swatches.size(), 3u);
  // Both colours of this edit are expected to land on the red swatch. Folding a swatch into itself
  // must change nothing, so the whole analysis has to equal the plain one.
  o.edits = {edit::Merge{test_art::RED, {210, 40, 45}}};
  EXPECT_EQ(run(img, o), plain);
  o.edits = {edit::Merge{test_art::RED, test_art::NAVY}};
  const Analysis merged = run(img, o);
  ASSERT_EQ(merged.swatches.size(), 2u);
  // The navy swatch keeps its colour and takes red's count; red pixels go to the nearest colour left.
  const auto navy = nearest_swatch(merged.swatches, test_art::NAVY);
  ASSERT_TRUE(navy);
  EXPECT_EQ(rgb_of(merged.swatches[*navy]), rgb_of(plain.swatches[*nearest_swatch(plain.swatches, test_art::NAVY)]));
  // Index 0 relies on larger counts coming first: the folded swatch holds two of the three equal
  // bands and so leads.
  EXPECT_EQ(merged.swatches[0].count, plain.swatches[0].count + plain.swatches[1].count);
}

TEST(Quantise, EqualCountsPutTheDarkerFirst) {
  // Drawing the pair both ways round shows that the tie is broken by darkness and not by position
  // in the image.
  for (const bool black_left : {true, false}) {
    const auto img = black_left ? bands({test_art::BLACK, test_art::WHITE}) : bands({test_art::WHITE, test_art::BLACK});
    AutoOpts o;
    o.remove_background = false;
    const Analysis a = run(img, o);
    ASSERT_EQ(a.swatches.size(), 2u);
    EXPECT_EQ(a.swatches[0].count, a.swatches[1].count);
    EXPECT_EQ(rgb_of(a.swatches[0]), (Rgb{0, 0, 0}));
  }
}

TEST(Threads, WithoutChartCarryTheColourAndTheNearestChartName) {
  const auto img = bands({test_art::RED, test_art::GOLD, test_art::NAVY});
  AutoOpts o;
  o.remove_background = false;
  const Analysis a = run(img, o);
  ASSERT_EQ(a.threads.size(), a.swatches.size());
  for (std::size_t i = 0; i < a.threads.size(); ++i) {
    const Rgb c = rgb_of(a.swatches[i]);
    // With no chart the thread takes the swatch's own colour and borrows only the name from the
    // built-in charts, so code and brand stay empty.
    EXPECT_EQ(a.threads[i].rgb, c);
    EXPECT_EQ(a.threads[i].name, formats::charts::nearest_name(c).first);
    EXPECT_EQ(a.threads[i].code, "");
    EXPECT_EQ(a.threads[i].brand, "");
    EXPECT_EQ(a.threads[i].needle, 0);
  }
}

TEST(Threads, ComeFromTheOptionsTheChartOrAnAssignEdit) {
  const auto img = bands({test_art::RED, test_art::NAVY});
  production::Palette chart{"Chart", "Brand", {{"1", "Scarlet", {220, 20, 30}, "", ""}, {"2", "Navy", {10, 20, 90}, "", ""}}, ""};
  AutoOpts o;
  o.remove_background = false;
  const Analysis a = run(img, o, &chart);
  ASSERT_EQ(a.threads.size(), 2u);
  // Code, name and colour come from the chart entry, and the brand from the palette that holds it.
  EXPECT_EQ(a.threads[*nearest_swatch(a.swatches, test_art::RED)], (design::Thread{"Scarlet", {220, 20, 30}, "1", "Brand", 0}));

  // Threads in the options take precedence over the chart, even when their one colour is far from
  // both bands.
  o.threads = {{"Only", {0, 200, 0}, "9", "X", 0}};
  for (const auto& t : run(img, o, &chart).threads) EXPECT_EQ(t.name, "Only");

  const design::Thread mine{"Mine", {1, 2, 3}, "M", "Me", 2};
  // An assignment outranks both lists, but only for the swatch nearest to the given colour; navy
  // keeps the thread from the options.
  o.edits = {edit::Assign{{205, 35, 45}, mine}};
  const Analysis assigned = run(img, o, &chart);
  EXPECT_EQ(assigned.threads[*nearest_swatch(assigned.swatches, test_art::RED)], mine);
  EXPECT_EQ(assigned.threads[*nearest_swatch(assigned.swatches, test_art::NAVY)].name, "Only");
}

// A thin anti-aliased line's thread takes the colour of the line, not the
// mean of its edges blended into the paper: a ring and a diagonal drawn
// `width_px` wide, the artwork sewn `width_mm` wide.
TEST(Threads, AThinAntiAliasedLineIsSewnInItsOwnColour) {
  // The line's thread lies this close (CIEDE2000) to the ink.
  constexpr double NEAR_INK_DE = 10.0;
  struct Case {
    test_art::Rgb ink;
    double width_px, width_mm;
  } cases[] = {
      {test_art::BLACK, 2.0, 25.0}, {test_art::BLACK, 2.0, 40.0}, {test_art::BLACK, 2.0, 70.0},
      {test_art::BLACK, 1.5, 40.0}, {test_art::BLACK, 3.0, 100.0}, {test_art::NAVY, 2.0, 25.0},
  };
  for (const Case& c : cases) {
    test_art::Canvas art(400, 400);
    // The ring's stroke is centred on radius 120: at 2 px wide it runs from 119 to 121.
    art.ring(200, 200, 120 - c.width_px / 2, 120 + c.width_px / 2, c.ink);
    art.line(60, 60, 340, 340, c.width_px, c.ink);
    AutoOpts o;
    o.width_mm = c.width_mm;
    const auto a = analyze(art.image, o, nullptr, ALWAYS);
    ASSERT_TRUE(a);
    const auto sewn = a->sewn_colours(0, a->threads.size());
    // The blended edge pixels must not turn up as a second sewn colour beside the ink.
    ASSERT_EQ(sewn.size(), 1u) << c.width_px << " px at " << c.width_mm << " mm";
    const Rgb thread = a->threads[sewn.front()].rgb;
    EXPECT_LT(color::ciede2000(color::cielab(c.ink), color::cielab(thread)), NEAR_INK_DE)
        << c.width_px << " px at " << c.width_mm << " mm: " << int(thread[0]) << "," << int(thread[1]) << ","
        << int(thread[2]);
  }
}

TEST(Nearest, FirstOfEqualsAndNoneForAnEmptyList) {
  const std::vector<design::Thread> threads = {{"A", {10, 10, 10}, "", "", 0}, {"B", {10, 10, 10}, "", "", 0}};
  // A and B are equally far from the colour asked for, so the earlier one in the list has to win.
  EXPECT_EQ(nearest_thread({12, 12, 12}, threads)->name, "A");
  EXPECT_FALSE(nearest_thread({0, 0, 0}, {}));
  EXPECT_FALSE(nearest_swatch({}, {0, 0, 0}));
  const std::vector<color::Swatch> sw = {{color::oklab({0, 0, 0}), 1}, {color::oklab({255, 255, 255}), 1}};
  EXPECT_EQ(nearest_swatch(sw, {200, 200, 200}), 1u);
}

TEST(Soften, AveragesOverWindowsCutAtTheEdges) {
  // One bright pixel in a row of five, radius 1: each box pass spreads it.
  std::vector<color::Oklab> img(5, {0, 0, 0});
  // A window at the edge divides by the pixels it really holds: the first pixel averages two
  // values and its neighbour three.
  img[0] = {1, 0, 0};
  const auto out = soften(img, 5, 1, 1);
  // Horizontal twice (vertical passes of one row change nothing): [1,0,0,0,0]
  // → [1/2, 1/3, 0, 0, 0] → [(1/2+1/3)/2, (1/2+1/3)/3, 1/9, 0, 0].
  EXPECT_FLOAT_EQ(out[0][0], 5.0f / 12.0f);
  EXPECT_FLOAT_EQ(out[1][0], 5.0f / 18.0f);
  EXPECT_FLOAT_EQ(out[2][0], 1.0f / 9.0f);
  EXPECT_FLOAT_EQ(out[3][0], 0.0f);
}

TEST(Denoise, NoisyArtworkIsMedianFiltered) {
  test_art::Canvas c(200, 200, test_art::NAVY);
  c.band(100, 0, 200, 200, test_art::GOLD);
  c.noise(12);
  AutoOpts o;
  o.width_mm = 20.0;
  o.remove_background = false;
  const Analysis a = run(c.image, o);
  // Denoised, the two halves come out as two colours and two regions, not a speckle.
  EXPECT_EQ(a.swatches.size(), 2u);
  // Noise was added after the band, so it lies on both halves. Speckles that survived would show
  // up here as extra regions.
  EXPECT_EQ(a.regions.size(), 2u);
}

}  // namespace
