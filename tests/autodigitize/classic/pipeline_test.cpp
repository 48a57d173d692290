/*
 * Digitizes small drawn artworks with the classic pipeline and checks what it leaves behind:
 * objects, threads, progress reports and result counts. Most tests draw on a canvas, derive
 * settings with opts_for and pass both to run, which starts from a default design, records the
 * reports and can cancel at a chosen one. Tests that need their own palette or a null callback
 * call auto_digitize_with directly. Sizes in pixels become millimetres at ten to one, and thread
 * indices count on from the palette the design had before the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "autodigitize/classic/classic.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize::classic;
using design::params::Style;

// Artwork drawn at 10 pixels per millimetre.
constexpr double PX = 10.0;

// Derives the scale from the canvas: 500 × 200 pixels become 50 mm wide with a cap of 500. As the
// cap equals the longer side, working_size keeps the artwork's own size and pixel distances
// convert exactly. Four colours is an upper limit; one-colour artwork still yields one.
ClassicOpts opts_for(const imageio::Image& art) {
  ClassicOpts o;
  o.width_mm = art.width / PX;
  o.max_px = std::max(art.width, art.height);
  o.colours = 4;
  return o;
}

// A transparent canvas of w × h millimetres.
test_art::Canvas clear(double w_mm, double h_mm) {
  // The paper is white but has alpha 0, so only what a test draws on it counts as artwork.
  return test_art::Canvas(static_cast<std::uint32_t>(w_mm * PX), static_cast<std::uint32_t>(h_mm * PX), test_art::WHITE, 0);
}

struct Outcome {
  design::Design d;
  // Empty when the run was cancelled; a run that found nothing to sew still has a value, {0, 0}.
  std::optional<ClassicResult> result;
  std::vector<float> reports;
  std::vector<design::EmbObject> added;  // objects the run appended
  // Index of the first thread the run appends, since new threads go after those already in the
  // design.
  std::size_t threads_before = 0;
};

// cancel_at is compared exactly, so it must be the very float the pipeline reports. The default of
// -1 matches no report, as they run from 0.02 to 1.
Outcome run(const imageio::Image& art, const ClassicOpts& o, float cancel_at = -1.0f) {
  Outcome r;
  r.threads_before = r.d.threads.size();
  r.result = auto_digitize_with(art, o, r.d, [&](float p) {
    r.reports.push_back(p);
    return p != cancel_at;
  });
  // The design began without objects, so its whole list is what the run added.
  r.added = r.d.objects;
  return r;
}

TEST(ClassicPipeline, TransparentImageGivesNothing) {
  const Outcome r = run(clear(20, 10).image, opts_for(clear(20, 10).image));
  ASSERT_TRUE(r.result);
  EXPECT_EQ(*r.result, (ClassicResult{0, 0}));
  // With no colours left there are no reports per colour: 0.45 is followed directly by 1.
  EXPECT_EQ(r.reports, (std::vector<float>{0.02f, 0.3f, 0.45f, 1.0f}));
  EXPECT_EQ(r.d, design::Design{});
}

TEST(ClassicPipeline, EmptyAndMalformedArtworkGiveNothing) {
  // A default image, one of zero width but height 7, and one that claims 5 × 5 pixels but holds
  // three bytes. The last must be rejected by its buffer length before any pixel is read.
  for (const imageio::Image& art : {imageio::Image{}, imageio::Image{0, 7, {}}, imageio::Image{5, 5, {1, 2, 3}}}) {
    design::Design d;
    const auto res = auto_digitize_with(art, ClassicOpts{}, d, nullptr);
    ASSERT_TRUE(res);
    EXPECT_EQ(*res, (ClassicResult{0, 0}));
  }
}

TEST(ClassicPipeline, WorkingSizeNeverEnlarges) {
  using Size = std::array<std::uint32_t, 2>;
  // The longer side is brought down to the cap and the other follows: 840 to 420 halves 420 to
  // 210.
  EXPECT_EQ(working_size(840, 420, 420), (Size{420, 210}));
  EXPECT_EQ(working_size(300, 200, 420), (Size{300, 200}));
  // Scaling 1 by 0.42 would round to 0, so each side is held to at least one pixel.
  EXPECT_EQ(working_size(1000, 1, 420), (Size{420, 1}));
  EXPECT_EQ(working_size(0, 5, 420), (Size{1, 5}));
  EXPECT_EQ(working_size(0, 0, 420), (Size{1, 1}));
}

TEST(ClassicPipeline, WidthDecidesBeanSatinOrTatami) {
  struct Case {
    const char* what;
    void (*draw)(test_art::Canvas&);
    Style style;
  };
  // At 10 pixels per millimetre, rows 97 to 103 make 0.6 mm, rows 90 to 110 make 2 mm, and a
  // radius of 50 makes 10 mm across: one width for each stitch choice.
  const Case cases[] = {
      {"0.6 mm line", [](test_art::Canvas& c) { c.band(50, 97, 450, 103, test_art::NAVY); }, Style::Bean},
      {"2 mm band", [](test_art::Canvas& c) { c.band(50, 90, 450, 110, test_art::NAVY); }, Style::SatinFill},
      {"10 mm disc", [](test_art::Canvas& c) { c.disc(250, 100, 50, test_art::NAVY, false); }, Style::Tatami},
  };
  for (const Case& k : cases) {
    test_art::Canvas c = clear(50, 20);
    k.draw(c);
    const Outcome r = run(c.image, opts_for(c.image));
    ASSERT_TRUE(r.result) << k.what;
    // The result holds the object count first, then the colour count.
    EXPECT_EQ(*r.result, (ClassicResult{1, 1})) << k.what;
    ASSERT_EQ(r.added.size(), 1u) << k.what;
    const auto& obj = r.added[0];
    EXPECT_EQ(obj.style, k.style) << k.what;
    if (k.style == Style::Bean) {
      const auto* path = obj.shape.get_if<design::Path>();
      ASSERT_NE(path, nullptr);
      EXPECT_TRUE(path->closed);
      // A bean keeps its style's default parameters, whereas the fills below get the pipeline's
      // own spacing and angle.
      EXPECT_EQ(obj.params, design::params::Params::for_style(Style::Bean));
    } else {
      ASSERT_TRUE(obj.shape.is<design::Area>()) << k.what;
      EXPECT_DOUBLE_EQ(obj.params.spacing, 0.42);
      EXPECT_DOUBLE_EQ(obj.params.angle, 45.0);
    }
    // The thread is the cluster colour, named after the nearest chart colour.
    ASSERT_EQ(r.d.threads.size(), r.threads_before + 1);
    // Exact equality holds because the cluster's mean of identical pixels must survive the trip
    // through Oklab and back to bytes.
    EXPECT_EQ(r.d.threads.back().rgb, test_art::NAVY);
    EXPECT_FALSE(r.d.threads.back().name.empty());
    EXPECT_EQ(obj.color, r.threads_before);
  }
}

TEST(ClassicPipeline, RingGivesTwoRingsAndTwoOutlineRuns) {
  test_art::Canvas c = clear(40, 40);
  c.ring(200, 200, 80, 150, test_art::GOLD, false);
  ClassicOpts o = opts_for(c.image);
  const Outcome plain = run(c.image, o);
  ASSERT_EQ(plain.added.size(), 1u);
  const auto* area = plain.added[0].shape.get_if<design::Area>();
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(area->rings.size(), 2u);
  // Outer first: the pixel tracer starts on the outer boundary.
  const auto extent = [](const design::geometry::Nodes& ring) {
    // The first node replaces both bounds. An empty ring would give a huge negative extent and
    // fail the checks below.
    double lo = 1e9, hi = -1e9;
    for (const auto& n : ring) lo = std::min(lo, n.p.x), hi = std::max(hi, n.p.x);
    return hi - lo;
  };
  // Radius 150 is 300 pixels across, or 30 mm; the hole of radius 80 gives 16 mm. The tolerance of
  // 0.5 mm is five pixels.
  EXPECT_NEAR(extent(area->rings[0]), 30.0, 0.5);
  EXPECT_NEAR(extent(area->rings[1]), 16.0, 0.5);
  // Centred on the origin.
  EXPECT_NEAR(design::object_bbox(plain.added[0]).centre().x, 0.0, 0.2);

  o.outline = true;
  const Outcome outlined = run(c.image, o);
  ASSERT_TRUE(outlined.result);
  // One fill plus one run for each of its two rings; outlines add objects but no colour.
  EXPECT_EQ(*outlined.result, (ClassicResult{3, 1}));
  ASSERT_EQ(outlined.added.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    const auto& run_obj = outlined.added[i];
    EXPECT_EQ(run_obj.style, Style::Run);
    EXPECT_DOUBLE_EQ(run_obj.params.stitch_len, 2.0);
    // The outline must reuse the fill's nodes unchanged. The rings come from the earlier run
    // without outline, so this also relies on both runs tracing alike.
    EXPECT_EQ(run_obj.shape.get_if<design::Path>()->nodes, area->rings[i - 1]);
  }
  // The only (hence darkest) colour is already a thread: it is reused.
  EXPECT_EQ(outlined.added[1].color, outlined.added[0].color);
}

TEST(ClassicPipeline, OutlineThreadIsNamedOutline) {
  test_art::Canvas c = clear(40, 20);
  c.disc(100, 100, 60, test_art::GOLD, false);
  c.disc(300, 100, 40, test_art::BLACK, false);
  ClassicOpts o = opts_for(c.image);
  o.outline = true;
  // A palette without black: the darkest colour is new to it.
  Outcome r;
  // White takes index 0, so gold becomes 1 and black 2.
  r.d.threads = {design::Thread{"White", {255, 255, 255}, "", "", 0}};
  r.result = auto_digitize_with(c.image, o, r.d, nullptr);
  ASSERT_TRUE(r.result);
  // Two fills, then two outline runs, which is why the runs are objects 2 and 3.
  EXPECT_EQ(*r.result, (ClassicResult{4, 2}));
  // Gold and black threads, then none for the outline: black is within 2.0.
  ASSERT_EQ(r.d.threads.size(), 3u);
  EXPECT_EQ(r.d.objects[2].color, 2u);
  EXPECT_EQ(r.d.objects[3].color, 2u);

  // A removed black background is still the darkest cluster: its new thread is "Outline".
  test_art::Canvas dark(400, 200, test_art::BLACK);
  dark.disc(200, 100, 60, test_art::GOLD, false);
  design::Design d;
  o.colours = 2;
  const auto res = auto_digitize_with(dark.image, o, d, nullptr);
  ASSERT_TRUE(res);
  // Only the gold disc is filled and counted as a colour; the second object is its outline.
  EXPECT_EQ(*res, (ClassicResult{2, 1}));
  EXPECT_EQ(d.threads.back().name, "Outline");
  EXPECT_EQ(d.threads.back().rgb, test_art::BLACK);
  EXPECT_EQ(d.objects[1].color, d.threads.size() - 1);
}

TEST(ClassicPipeline, DirectionTurnsPerColourRank) {
  test_art::Canvas c = clear(100, 30);
  // Four discs, largest first, so rank follows the drawing order.
  c.disc(150, 150, 130, test_art::NAVY, false);
  c.disc(450, 150, 110, test_art::RED, false);
  c.disc(700, 150, 90, test_art::GOLD, false);
  c.disc(900, 150, 70, test_art::BLACK, false);
  ClassicOpts o = opts_for(c.image);
  const Outcome r = run(c.image, o);
  ASSERT_EQ(r.added.size(), 4u);
  // Each rank adds 60 degrees to 45. The fourth would reach 225, which is the same stitch line as
  // 45, so it wraps at 180.
  const double want[] = {45.0, 105.0, 165.0, 45.0};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(r.added[i].params.angle, want[i]) << i;
  o.turn_per_colour = false;
  for (const auto& obj : run(c.image, o).added) EXPECT_DOUBLE_EQ(obj.params.angle, 45.0);
  // Progress per colour: 0.45 + 0.5 · r / n.
  EXPECT_EQ(r.reports, (std::vector<float>{0.02f, 0.3f, 0.45f, 0.45f, 0.575f, 0.7f, 0.825f, 1.0f}));
}

TEST(ClassicPipeline, CancelStopsAtOnceKeepingEarlierColours) {
  test_art::Canvas c = clear(100, 30);
  c.disc(150, 150, 130, test_art::NAVY, false);
  c.disc(450, 150, 110, test_art::RED, false);
  const ClassicOpts o = opts_for(c.image);
  const Outcome at_clustered = run(c.image, o, 0.3f);
  EXPECT_FALSE(at_clustered.result);
  EXPECT_EQ(at_clustered.reports, (std::vector<float>{0.02f, 0.3f}));
  // Clustering comes before any change to the design, so a cancel here leaves it as it was.
  EXPECT_EQ(at_clustered.d, design::Design{});

  // With two colours, rank 1 reports 0.45 + 0.5 · 1 / 2 = 0.7, so the cancel falls between the
  // first colour and the second.
  const Outcome at_second = run(c.image, o, 0.7f);
  EXPECT_FALSE(at_second.result);
  EXPECT_EQ(at_second.reports.back(), 0.7f);
  ASSERT_EQ(at_second.added.size(), 1u);
  // A colour's thread is added only after its report, so the cancelled second colour leaves none
  // behind, while the finished first one is not rolled back.
  EXPECT_EQ(at_second.d.threads.size(), at_second.threads_before + 1);

  // The last report's answer is ignored.
  const Outcome at_end = run(c.image, o, 1.0f);
  ASSERT_TRUE(at_end.result);
  EXPECT_EQ(at_end.result->colours, 2u);
}

TEST(ClassicPipeline, SpecksTakeTheirSurroundings) {
  test_art::Canvas c = clear(60, 30);
  c.disc(150, 150, 120, test_art::NAVY, false);
  c.speck(145, 145, 8, test_art::RED);  // inside the disc: becomes navy
  c.speck(450, 150, 8, test_art::RED);  // amid transparency: vanishes
  ClassicOpts o = opts_for(c.image);
  // Two clusters let red have one of its own, so a result of one colour shows that the specks were
  // absorbed and not merely averaged into navy.
  o.colours = 2;
  const Outcome r = run(c.image, o);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(*r.result, (ClassicResult{1, 1}));
  const auto* area = r.added[0].shape.get_if<design::Area>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->rings.size(), 1u);  // no hole where the speck was
}

TEST(ClassicPipeline, BorderColourIsTheBackground) {
  test_art::Canvas white(600, 300);  // opaque white paper
  white.disc(150, 150, 120, test_art::NAVY, false);
  white.disc(450, 150, 100, test_art::RED, false);
  ClassicOpts o = opts_for(white.image);
  o.colours = 3;
  const Outcome paper = run(white.image, o);
  ASSERT_TRUE(paper.result);
  EXPECT_EQ(paper.result->colours, 2u);
  for (const auto& obj : paper.added) EXPECT_NE(paper.d.threads[obj.color].rgb, test_art::WHITE);

  test_art::Canvas clear_canvas = clear(60, 30);
  clear_canvas.disc(150, 150, 120, test_art::NAVY, false);
  clear_canvas.disc(450, 150, 100, test_art::RED, false);
  // The strip covers about 640 of the roughly 1,800 border pixels and the rest is transparent, so
  // white is kept as a drawn colour.
  clear_canvas.band(0, 0, 600, 20, test_art::WHITE);  // a white strip along the top only
  const Outcome kept = run(clear_canvas.image, o);
  ASSERT_TRUE(kept.result);
  EXPECT_EQ(kept.result->colours, 3u);

  o.remove_background = false;
  EXPECT_EQ(run(white.image, o).result->colours, 3u);
}

TEST(ClassicPipeline, RunsAreIdentical) {
  const imageio::Image art = test_art::logo(840, 90.0);
  ClassicOpts o;
  o.width_mm = 90.0;
  o.colours = 5;
  const Outcome a = run(art, o);
  const Outcome b = run(art, o);
  ASSERT_TRUE(a.result);
  EXPECT_EQ(a.d, b.d);
  EXPECT_EQ(a.result->colours, 4u);  // gold, red, navy, black; the white paper dropped
}

}  // namespace

namespace {

// Exact ties between labels are broken by ascending label, the later one
// winning, the same on every run.
TEST(ClassicPipeline, BorderTieRemovesTheHigherLabel) {
  test_art::Canvas c(200, 200, test_art::RED);
  c.band(0, 100, 200, 200, test_art::NAVY);  // each colour holds half the border
  // Which colour gets which label depends on the seeding, so the test repeats the clustering on
  // the same pixels to find out. This works only while the pipeline samples and clusters the image
  // as done here.
  const auto centres = kmeans(sample(c.image), 2);
  const auto labels = label(c.image, centres);
  // The first pixel of the top row is red and the first of the bottom row is navy.
  const std::uint16_t higher = std::max(labels[0], labels[199 * 200]);
  const design::Rgb gone = higher == labels[0] ? test_art::RED : test_art::NAVY;
  ClassicOpts o = opts_for(c.image);
  o.colours = 2;
  for (int i = 0; i < 3; ++i) {
    const Outcome r = run(c.image, o);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->colours, 1u);
    ASSERT_EQ(r.added.size(), 1u);
    EXPECT_NE(r.d.threads[r.added[0].color].rgb, gone);
  }
}

}  // namespace

namespace {

TEST(ClassicPipeline, ColourWithoutKeptRingsStillGetsItsThread) {
  test_art::Canvas c = clear(40, 20);
  c.disc(100, 100, 60, test_art::GOLD, false);
  c.disc(300, 100, 50, test_art::NAVY, false);
  ClassicOpts o = opts_for(c.image);
  o.simplify_px = 1000.0;  // every ring collapses to two points and is dropped
  const Outcome r = run(c.image, o);
  ASSERT_TRUE(r.result);
  // A colour counts, and gets its thread, before its rings are simplified and dropped, so two
  // colours are reported with no objects.
  EXPECT_EQ(*r.result, (ClassicResult{0, 2}));
  EXPECT_TRUE(r.added.empty());
  EXPECT_EQ(r.d.threads.size(), r.threads_before + 2);
}

}  // namespace
