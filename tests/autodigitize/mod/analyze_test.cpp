#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>

#include <sched.h>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/nothing_sewn.hpp"
#include "autodigitize/mod/picture.hpp"
#include "support/artwork.hpp"
#include "support/rng.hpp"

namespace {

using namespace autodigitize;

const Progress ALWAYS = [](float) { return true; };

Analysis run(const imageio::Image& img, const AutoOpts& o) {
  auto a = analyze(img, o, nullptr, ALWAYS);
  EXPECT_TRUE(a);
  return a ? std::move(*a) : Analysis{};
}

TEST(Analyze, FindsTheLogosFourColoursOnWhite) {
  const auto img = test_art::logo(1000, 90.0);
  AutoOpts o = AutoOpts::for_preset(Preset::Logo);
  const Analysis a = run(img, o);
  test_picture::save_for_look(a, "logo");
  ASSERT_TRUE(a.background);
  EXPECT_EQ(a.swatches.size(), 5u);
  EXPECT_EQ(a.sewn_colours(0, a.swatches.size()).size(), 4u);
  for (const auto& r : a.regions) EXPECT_NE(r.colour, *a.background);
  // The four black lines 0.7 mm wide are runs; the ring a satin; disc and bar fills.
  EXPECT_EQ(a.notes, std::vector<std::string>{
                         "4 lines under 1 mm wide are too narrow for satin, so they're sewn as runs covering their width."});
  std::map<RegionKind, std::size_t> kinds;
  for (const auto& r : a.regions) ++kinds[r.kind];
  EXPECT_EQ(kinds[RegionKind::Run], 4u);
  EXPECT_EQ(kinds[RegionKind::Satin], 1u);
  EXPECT_EQ(kinds[RegionKind::Fill], 2u);
}

TEST(Analyze, ReportsItsMarksInOrder) {
  // Many small discs: more than 16 regions, so the region marks show.
  test_art::Canvas c(400, 400);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) c.disc(30 + 60 * i, 30 + 60 * j, 15, (i + j) % 2 ? test_art::RED : test_art::NAVY, false);
  std::vector<float> marks;
  const auto a = analyze(c.image, AutoOpts::for_preset(Preset::Logo), nullptr, [&](float f) {
    marks.push_back(f);
    return true;
  });
  ASSERT_TRUE(a);
  const std::size_t n = a->regions.size();
  ASSERT_EQ(n, 36u);
  std::vector<float> expected = {0.01f, 0.08f, 0.20f, 0.30f};
  for (std::size_t k = 0; k < n; k += 16) expected.push_back(0.30f + 0.10f * float(k) / float(n));
  expected.push_back(0.40f);
  // Steps over the whole image repeat the last mark between them.
  std::vector<float> distinct = marks;
  const auto repeated = [](float x, float y) { return x == y && (x == 0.01f || x == 0.20f); };
  distinct.erase(std::unique(distinct.begin(), distinct.end(), repeated), distinct.end());
  EXPECT_EQ(distinct, expected);
  EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));
}

// Noisy artwork, denoised before its colours are found: preparing the image
// reports between its steps (working image, colours, denoising, colours
// again), and so does the labelling (blends, background, edges, specks, the
// region bound), and a cancel at any report ends the analysis there.
// Reports are counted, never timed.
TEST(Analyze, ReportsBetweenTheStepsOverTheWholeImageAndStopsAtAnyReport) {
  test_art::Canvas c(160, 120);
  c.disc(80, 60, 40, test_art::NAVY);
  c.noise(60);
  AutoOpts small;
  small.width_mm = 20.0;  // a small working image keeps the many runs quick
  std::vector<float> marks;
  ASSERT_TRUE(analyze(c.image, small, nullptr, [&](float f) {
    marks.push_back(f);
    return true;
  }));
  EXPECT_GE(std::count(marks.begin(), marks.end(), 0.01f), 5);
  EXPECT_GE(std::count(marks.begin(), marks.end(), 0.20f), 6);
  for (std::size_t stop = 0; stop < marks.size(); ++stop) {
    std::size_t calls = 0;
    EXPECT_FALSE(analyze(c.image, small, nullptr, [&](float) { return calls++ != stop; })) << stop;
    EXPECT_EQ(calls, stop + 1) << "went on after a cancel at report " << stop;
  }
  // At the full width the steps over every pixel (colours, denoising, colours
  // again, flat flags) also report every 64 rows of the working image.
  std::size_t preparing = 0;
  const auto full = analyze(c.image, AutoOpts{}, nullptr, [&](float f) {
    preparing += f == 0.01f;
    return true;
  });
  ASSERT_TRUE(full);
  const std::size_t rows = full->labels.h;
  ASSERT_GE(rows, 256u);
  EXPECT_GE(preparing, 4 * ((rows - 1) / 64));
}

TEST(Analyze, StopsAtOnceWhenCancelled) {
  const auto img = test_art::logo(300, 90.0);
  for (const float stop_at : {0.01f, 0.08f, 0.20f, 0.30f, 0.40f}) {
    SCOPED_TRACE(stop_at);
    std::vector<float> marks;
    const auto a = analyze(img, AutoOpts{}, nullptr, [&](float f) {
      marks.push_back(f);
      return f != stop_at;
    });
    EXPECT_FALSE(a);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.back(), stop_at);
  }
  // Before any image work: an artwork too large to work on is never touched.
  std::size_t calls = 0;
  EXPECT_FALSE(analyze(imageio::Image{1, 1, {}}, AutoOpts{}, nullptr, [&](float) { return ++calls, false; }));
  EXPECT_EQ(calls, 1u);
}

TEST(Analyze, GivesEqualResultsForEqualInputs) {
  const auto img = test_art::logo(300, 30.0);
  AutoOpts o;
  o.width_mm = 30.0;
  o.kinds = {{{0, 0}, RegionKind::Run}};
  EXPECT_EQ(run(img, o), run(img, o));
  const auto photo = test_art::noisy_gradient(200, 150);
  AutoOpts p = AutoOpts::for_preset(Preset::Photo);
  p.width_mm = 20.0;
  EXPECT_EQ(run(photo, p), run(photo, p));
}

// Runs f with the calling thread held to one core: the analysis then shares
// nothing out with the trial pool and makes everything on the caller, in order.
template <class F>
auto on_one_core(F f) {
  cpu_set_t before;
  CPU_ZERO(&before);
  EXPECT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  auto out = f();
  EXPECT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  return out;
}

// The image steps and the regions run on every core the caller may use; what
// they make must be the very analysis a single thread makes: many regions of
// every kind over several bands of rows, and a noisy photograph that is
// denoised and broken into many regions.
TEST(Analyze, SharedOutGivesTheSingleThreadsAnalysis) {
  test_art::Canvas drawn(640, 480);
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 9; ++j) {
      const test_art::Rgb c = (i * 7 + j) % 3 == 0 ? test_art::RED : (i + j) % 2 ? test_art::NAVY : test_art::BLACK;
      if ((i + j) % 4 == 0)
        drawn.ring(25 + 50 * i, 25 + 50 * j, 8 + j % 3, 20, c);
      else if ((i + j) % 4 == 1)
        drawn.line(8 + 50 * i, 8 + 50 * j, 42 + 50 * i, 42 + 50 * j, 1.5 + (i % 3), c);
      else
        drawn.disc(25 + 50 * i, 25 + 50 * j, 6 + (i * j) % 15, c);
    }
  }
  // A photograph-like scene: a grain over a graded sky with pebbles in it.
  test_art::Canvas photo(480, 360);
  photo.gradient(0, 0, 480, 360, test_art::NAVY, test_art::GOLD);
  for (int k = 0; k < 60; ++k)
    photo.disc(17 + (k * 37) % 450, 13 + (k * 53) % 340, 4 + k % 9, k % 2 ? test_art::RED : test_art::BLACK);
  photo.noise(30);
  struct Case {
    const char* name;
    const imageio::Image& image;
    AutoOpts opts;
    std::size_t min_regions;
  };
  const Case cases[] = {
      {"drawn", drawn.image, AutoOpts::for_preset(Preset::Logo), 64},
      {"photo", photo.image, AutoOpts::for_preset(Preset::Photo), 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Analysis alone = on_one_core([&] { return run(c.image, c.opts); });
    ASSERT_GE(alone.regions.size(), c.min_regions);
    ASSERT_GE(alone.labels.h, 256u);  // several bands of rows
    EXPECT_EQ(run(c.image, c.opts), alone);
  }
}

TEST(Analyze, EmptyArtworkGivesOneNoteAndNothingElse) {
  for (const auto& img : {test_art::Canvas(120, 80, test_art::RED, 0).image, imageio::Image{}}) {
    const Analysis a = run(img, AutoOpts{});
    EXPECT_EQ(a.notes, std::vector<std::string>{"The artwork is empty or fully transparent."});
    EXPECT_TRUE(a.regions.empty());
    EXPECT_TRUE(a.swatches.empty());
    EXPECT_TRUE(a.threads.empty());
    EXPECT_FALSE(a.background);
    EXPECT_EQ(a.colours_found, 0u);
    EXPECT_TRUE(std::all_of(a.labels.data.begin(), a.labels.data.end(),
                            [](auto l) { return l == raster::NO_LABEL; }));
    EXPECT_DOUBLE_EQ(a.px_per_mm, 1.0 / a.mm_per_px);
  }
}

TEST(Analyze, PlacesTheWorkingImageOnTheCentre) {
  test_art::Canvas c(100, 50, test_art::RED);
  AutoOpts o;
  o.width_mm = 10.0;  // 10 px/mm
  o.centre = {5.0, -3.0};
  const Analysis a = run(c.image, o);
  EXPECT_DOUBLE_EQ(a.mm_per_px, 0.1);
  EXPECT_DOUBLE_EQ(a.px_per_mm, 10.0);
  EXPECT_NEAR(a.origin.x, 0.0, 1e-12);
  EXPECT_NEAR(a.origin.y, -5.5, 1e-12);
}

TEST(Analyze, NumbersThatAreNotNumbersTakeTheirDefaults) {
  test_art::Canvas c(180, 180);
  c.disc(90, 90, 60, test_art::RED);
  AutoOpts plain;
  AutoOpts odd;
  odd.width_mm = std::numeric_limits<double>::quiet_NaN();
  odd.max_px_per_mm = std::numeric_limits<double>::infinity();
  odd.centre = {std::numeric_limits<double>::quiet_NaN(), 0.0};
  const Analysis a = run(c.image, odd);
  const Analysis b = run(c.image, plain);
  EXPECT_EQ(a, b);
  // A negative or non-numeric speck size acts as 0: nothing is merged.
  for (const double speck : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
    AutoOpts s;
    s.speck_mm2 = speck;
    const AutoOpts u = usable_options(s);
    EXPECT_EQ(u.speck_mm2, 0.0);
  }
}

TEST(WorkingSize, IsCappedAndKeepsItsScaleTruthful) {
  struct Case {
    std::size_t wa, ha;
    double width_mm;
  };
  // 6 px/mm would make 120,000 × 90,000 pixels; a huge artwork kept at its own scale is capped too.
  for (const Case c : {Case{40, 30, 20000.0}, Case{20000, 1, 300000.0}, Case{6000, 5000, 90.0},
                       Case{40, 30, 1e300}, Case{40, 30, std::numeric_limits<double>::max()}}) {
    SCOPED_TRACE(c.width_mm);
    AutoOpts o;
    o.width_mm = c.width_mm;
    o.max_px_per_mm = 1000.0;
    const WorkingSize ws = working_size(c.wa, c.ha, o);
    const double pixels = double(ws.w) * double(ws.h);
    EXPECT_LE(pixels, double(MAX_WORKING_PIXELS));
    EXPECT_NE(ws.resample, Resample::Keep);
    EXPECT_GT(ws.s, 0.0);
    EXPECT_NEAR(double(ws.w) / ws.s, c.width_mm, c.width_mm * 2e-3);
    EXPECT_DOUBLE_EQ(ws.natural, double(c.wa) / c.width_mm);
  }
}

TEST(Analyze, ColourCountsBeyondTheLabelsAreClamped) {
  auto img = test_art::noisy_gradient(120, 90);
  AutoOpts o;
  o.width_mm = 12.0;
  o.colours = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(usable_options(o).colours, MAX_COLOURS);
  const Analysis a = run(img, o);
  EXPECT_LE(a.swatches.size(), MAX_COLOURS);
  for (const auto l : a.labels.data) EXPECT_TRUE(l == raster::NO_LABEL || l < a.swatches.size());
}

TEST(Analyze, AZeroSizeSubjectMaskIsIgnored) {
  const auto img = test_art::logo(200, 90.0);
  for (const Preset p : {Preset::Logo, Preset::Photo}) {
    AutoOpts o = AutoOpts::for_preset(p);
    const Analysis plain = run(img, o);
    o.subject = Subject{std::make_shared<const vision::Mask>()};
    EXPECT_EQ(run(img, o), plain);
  }
}

TEST(Analyze, PhotoSubjectCutsTheBackgroundAway) {
  test_art::Canvas c(120, 120, test_art::GOLD);
  c.disc(60, 60, 30, test_art::NAVY, false);
  vision::Mask m{60, 60, std::vector<std::uint8_t>(3600, 0)};
  for (std::size_t y = 15; y < 45; ++y)
    for (std::size_t x = 15; x < 45; ++x) m.grey[y * 60 + x] = 255;
  AutoOpts o = AutoOpts::for_preset(Preset::Photo);
  o.width_mm = 12.0;
  o.subject = Subject{std::make_shared<const vision::Mask>(m)};
  const Analysis a = run(c.image, o);
  EXPECT_EQ(a.labels.at(2, 2), raster::NO_LABEL);
  EXPECT_NE(a.labels.at(60, 60), raster::NO_LABEL);
}

}  // namespace

namespace {

// With VELMORA_LOOK_DIR and VELMORA_LOOK_IMAGES (paths joined by ':') set,
// writes the analysis picture of each image for a person to look at.
TEST(Look, WritesPicturesOfNamedArtwork) {
  const char* images = std::getenv("VELMORA_LOOK_IMAGES");
  if (!images || !std::getenv("VELMORA_LOOK_DIR")) GTEST_SKIP() << "no artwork named to look at";
  std::string list = images;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::filesystem::path path = list.substr(start, end - start);
    start = end + 1;
    const auto img = imageio::load(path);
    ASSERT_TRUE(img) << path;
    const auto a = autodigitize::analyze(*img, autodigitize::AutoOpts{}, nullptr, [](float) { return true; });
    ASSERT_TRUE(a);
    test_picture::save_for_look(*a, path.stem().string());
    std::printf("%s: %zu colours, %zu regions\n", path.stem().c_str(), a->swatches.size(), a->regions.size());
    for (std::size_t i = 0; i < a->swatches.size(); ++i) {
      const auto rgb = autodigitize::color::oklab_to_rgb(a->swatches[i].lab);
      std::printf("  colour %zu: #%02x%02x%02x %s%s\n", i, rgb[0], rgb[1], rgb[2], a->threads[i].name.c_str(),
                  a->background == i ? " (background)" : "");
    }
    for (const auto& r : a->regions)
      std::printf("  region colour %zu, %.1f mm², %.2f mm wide, %s%s%s\n", r.colour, r.area, r.width,
                  std::string(label(r.kind)).c_str(), r.arms ? " with arms" : "", r.gradient ? ", graded" : "");
    for (const auto& n : a->notes) std::printf("  note: %s\n", n.c_str());
  }
}

}  // namespace

namespace {

// An analysis of `colours` colours over 100 labelled pixels of which `graded`
// carry the kept colour 0 of a gradient group, split into `regions` regions.
Analysis described(std::size_t colours, std::size_t graded, std::size_t regions) {
  Analysis a;
  a.colours_found = colours;
  a.swatches.resize(colours);
  a.labels = raster::Labels::sized(10, 11, raster::NO_LABEL);  // the last row unlabelled
  for (std::size_t i = 0; i < 100; ++i) a.labels.data[i] = i < graded ? 0 : 1;
  a.groups = {{0, 2, 3}};
  a.regions.resize(regions);
  return a;
}

// A photograph's look: a shaded ground strewn with small blotches of shaded
// colours (leaves, stones, fur), with sensor noise.
imageio::Image textured_photo() {
  test_art::Canvas c(400, 300);
  c.gradient(0, 0, 400, 300, {40, 70, 30}, {200, 180, 120});
  test_support::Rng rng{0x5EEDu};
  for (int k = 0; k < 600; ++k) {
    const double x = double(rng.below(400)), y = double(rng.below(300)), r = 2.0 + double(rng.below(6));
    const auto shade = static_cast<std::uint8_t>(rng.below(160));
    c.disc(x, y, r, {static_cast<std::uint8_t>(60 + shade), static_cast<std::uint8_t>(40 + shade / 2),
                     static_cast<std::uint8_t>(20 + rng.below(80))});
  }
  c.noise(10);
  return c.image;
}

}  // namespace

TEST(LooksPhotographic, NeedsManyColoursGradedAndBrokenIntoManyRegions) {
  const struct {
    const char* what;
    std::size_t colours, graded, regions;
    bool photo;
  } cases[] = {
      {"a photograph", 14, 24, 392, true},
      {"at every threshold", 10, 15, 80, true},
      {"too few colours", 5, 60, 300, false},
      {"fewer colours, as when scaled", 6, 60, 300, true},
      {"too little graded", 14, 14, 300, false},
      {"shaded clip art: few regions a colour", 12, 89, 8, false},
      {"regions just short", 10, 60, 79, false},
      {"a flat drawing", 8, 0, 131, false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_photographic(described(c.colours, c.graded, c.regions)), c.photo) << c.what;
  Analysis singles = described(14, 60, 300);
  singles.groups = {{0}};  // a group of one colour is no gradient
  EXPECT_FALSE(looks_photographic(singles));
  EXPECT_FALSE(looks_photographic(Analysis{})) << "the empty analysis";
}

TEST(LooksPhotographic, TellsANoisyPhotoFromTheLogo) {
  EXPECT_FALSE(looks_photographic(run(test_art::logo(400, 40.0), AutoOpts::for_preset(Preset::Logo))));
  EXPECT_TRUE(looks_photographic(run(textured_photo(), AutoOpts::for_preset(Preset::Logo))));
  EXPECT_FALSE(looks_photographic(run(test_art::noisy_gradient(400, 300), AutoOpts::for_preset(Preset::Logo))))
      << "one smooth gradient is sewn as one region";
}

namespace {

TEST(NothingSewn, SaysWhyWhenTheArtworkShowsMarks) {
  // Dark marks on white paper.
  test_art::Canvas marks(300, 200);
  marks.disc(100, 100, 40, test_art::BLACK);
  marks.line(170, 60, 260, 150, 14, test_art::NAVY);
  // A mask that keeps two specks of it.
  vision::Mask specks{300, 200, std::vector<std::uint8_t>(300 * 200, 0)};
  for (const std::size_t at : {std::size_t{100 * 300 + 100}, std::size_t{100 * 300 + 215}}) specks.grey[at] = 255;
  AutoOpts masked;
  masked.subject = Subject{std::make_shared<const vision::Mask>(specks)};
  AutoOpts one_colour;
  one_colour.colours = 1;
  struct Case {
    const char* what;
    imageio::Image image;
    AutoOpts opts;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"sewn", marks.image, AutoOpts{}, std::nullopt},
      {"blank paper", test_art::Canvas(300, 200).image, AutoOpts{}, std::nullopt},
      {"one colour", marks.image, one_colour,
       "Every colour was dropped as the background or on request; try more colours, or keep the background."},
      {"a mask of specks", marks.image, masked,
       "The subject mask kept nothing to sew; try again without the subject mask."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AutoOpts o = c.opts;
    o.width_mm = 30.0;
    const Analysis a = run(c.image, o);
    EXPECT_EQ(nothing_sewn_reason(a, o), c.reason);
  }
}

}  // namespace
