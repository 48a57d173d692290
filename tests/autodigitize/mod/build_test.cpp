#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "autodigitize/mod/build.hpp"
#include "autodigitize/mod/regions.hpp"
#include "autodigitize/mod/trial_pool.hpp"
#include "stitch/generate.hpp"
#include "support/artwork.hpp"
#include "stitch/plan.hpp"
#include "stitch/travel.hpp"

namespace {

using namespace autodigitize;
using Style = design::params::Style;
using Trim = design::params::Trim;

constexpr double S = 10.0;  // working pixels per millimetre

// An analysis drawn in code: regions painted on a grid of w × h mm at S pixels
// a millimetre; colour c has a thread and a swatch darker with every index.
struct Scene {
  Analysis a;
  AutoOpts opts = AutoOpts::for_preset(Preset::Logo);

  Scene(double w_mm, double h_mm) {
    a.labels = raster::Labels::sized(std::size_t(w_mm * S), std::size_t(h_mm * S), raster::NO_LABEL);
    a.mm_per_px = 1.0 / S;
    a.px_per_mm = S;
    for (int c = 0; c < 4; ++c) {
      a.threads.push_back(design::Thread{"Thread " + std::to_string(c), {std::uint8_t(60 * c), 90, 200}, "T" + std::to_string(c), "", 0});
      a.swatches.push_back(color::Swatch{{0.9f - 0.2f * float(c), 0.0f, 0.0f}, 1});
    }
  }

  std::size_t add(const std::function<bool(double, double)>& inside, std::size_t colour = 0,
                  RegionKind kind = RegionKind::Fill, double width = 5.0) {
    Region r;
    r.colour = colour;
    r.kind = kind;
    r.suggested = kind;
    r.width = width;
    for (std::size_t y = 0; y < a.labels.h; ++y)
      for (std::size_t x = 0; x < a.labels.w; ++x) {
        if (a.labels.at(x, y) != raster::NO_LABEL) continue;
        if (!inside((double(x) + 0.5) / S, (double(y) + 0.5) / S)) continue;
        a.labels.set(x, y, std::uint16_t(colour));
        r.pixels.push_back(std::uint32_t(y * a.labels.w + x));
      }
    r.area = double(r.pixels.size()) / (S * S);
    a.regions.push_back(r);
    return a.regions.size() - 1;
  }
};

auto rect(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

// Two thin horizontal strokes sewn as runs.
Scene two_runs() {
  Scene s(30, 20);
  s.add(rect(2, 4, 28, 4.3), 0, RegionKind::Run, 0.3);
  s.add(rect(2, 14, 28, 14.3), 1, RegionKind::Run, 0.3);
  return s;
}

// A design the caller already holds: one object and one thread.
design::Design callers_design() {
  design::Design d;
  d.threads.push_back(design::Thread{"Mine", {1, 2, 3}, "M", "", 0});
  d.add_with(design::Shape(design::Path{{}, false}), Style::Run, design::params::Params::for_style(Style::Run), 0);
  return d;
}

struct Marks {
  std::vector<float> seen;
  std::optional<std::size_t> refuse_at;  // the call answered false
  Progress callback() {
    return [this](float p) {
      seen.push_back(p);
      return !(refuse_at && seen.size() - 1 == *refuse_at);
    };
  }
};

TEST(Build, TwoRunEntriesReportTheirMarksThenTheFinishingOnes) {
  const Scene s = two_runs();
  design::Design d;
  Marks marks;
  const auto r = build(s.a, s.opts, d, marks.callback());
  ASSERT_TRUE(r);
  ASSERT_GE(marks.seen.size(), 5u);
  EXPECT_FLOAT_EQ(marks.seen[0], 0.4f);
  EXPECT_FLOAT_EQ(marks.seen[1], 0.675f);
  EXPECT_FLOAT_EQ(marks.seen[2], 0.95f);
  EXPECT_FLOAT_EQ(marks.seen.back(), 1.0f);
  for (std::size_t i = 3; i + 1 < marks.seen.size(); ++i) EXPECT_FLOAT_EQ(marks.seen[i], 0.99f) << i;
  EXPECT_EQ(r->objects, d.objects.size());
  EXPECT_EQ(r->colours, 2u);
}

// Every mark but the last cancels the build; the caller's objects and palette
// are then exactly as they were.
TEST(Build, ACancelAtAnyMarkLeavesTheCallersDesignAsItWas) {
  Scene s(40, 30);
  s.add(rect(2, 2, 18, 18), 0);
  s.add(rect(22, 2, 38, 18), 1);
  s.add(rect(2, 24, 38, 24.3), 2, RegionKind::Run, 0.3);
  Marks all;
  {
    design::Design d = callers_design();
    ASSERT_TRUE(build(s.a, s.opts, d, all.callback()));
  }
  ASSERT_GT(all.seen.size(), 3u);
  const design::Design before = callers_design();
  // The angle search reports on a clock, so the number of calls varies a little.
  for (std::size_t k = 0; k < all.seen.size() + 4; ++k) {
    design::Design d = callers_design();
    Marks marks;
    marks.refuse_at = k;
    const auto r = build(s.a, s.opts, d, marks.callback());
    const bool refused = k < marks.seen.size() && marks.seen[k] < 1.0f;
    EXPECT_EQ(r.has_value(), !refused) << "false at call " << k;
    if (!refused) continue;
    EXPECT_EQ(d.objects, before.objects) << "cancel at call " << k;
    EXPECT_EQ(d.threads, before.threads) << "cancel at call " << k;
  }
}

TEST(Build, AppendsAfterTheCallersObjectsWithFreshIds) {
  const Scene s = two_runs();
  design::Design d = callers_design();
  const auto first = d.objects.front();
  const auto r = build(s.a, s.opts, d, [](float) { return true; });
  ASSERT_TRUE(r);
  ASSERT_EQ(d.objects.size(), 1 + r->objects);
  EXPECT_EQ(d.objects.front(), first);
  std::set<std::uint64_t> ids;
  for (const auto& o : d.objects) EXPECT_TRUE(ids.insert(o.id).second);
}

// The plan the result carries is the one the built design makes, after the
// caller's objects as well as alone, so callers need not plan it again.
TEST(Build, TheResultsPlanIsTheBuiltDesignsPlan) {
  Scene s(40, 30);
  s.add(rect(2, 2, 18, 18), 0);
  s.add(rect(22, 2, 38, 18), 1);
  s.add(rect(2, 24, 38, 24.3), 2, RegionKind::Run, 0.3);
  for (const bool callers : {false, true}) {
    SCOPED_TRACE(callers ? "after the caller's objects" : "alone");
    design::Design d = callers ? callers_design() : design::Design{};
    auto r = build(s.a, s.opts, d, [](float) { return true; });
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->plan);
    lettering::FontCache fonts;
    ASSERT_TRUE(stitch::ensure_cache(d, fonts));
    const auto fresh = stitch::plan::assemble(d, d.sewing);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(r->plan->stitches.empty());
    EXPECT_TRUE(*r->plan == *fresh);
  }
}

TEST(Build, NothingToSewGivesTheNoteAndNoObjects) {
  Scene s(20, 20);
  s.add(rect(2, 2, 18, 18), 0, RegionKind::DontSew);
  s.a.notes = {"earlier note"};
  design::Design d;
  const auto r = build(s.a, s.opts, d, [](float) { return true; });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->notes, (std::vector<std::string>{"earlier note", "Nothing to sew: every colour is dropped or too small."}));
  EXPECT_EQ(r->objects, 0u);
  EXPECT_EQ(r->colours, 0u);
  EXPECT_TRUE(d.objects.empty());
}

TEST(Build, KeptWordsAreSomethingToSew) {
  Scene s(20, 20);
  s.add(rect(2, 2, 18, 18), 0, RegionKind::DontSew);
  Rebuild word{"HELLO", {geom::Pt{2, 8}, geom::Pt{18, 8}, geom::Pt{18, 12}, geom::Pt{2, 12}}};
  s.a.words = {{word, s.a.threads[1]}};
  design::Design d;
  const auto r = build(s.a, s.opts, d, [](float) { return true; });
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->notes.empty());
  EXPECT_EQ(r->objects, 1u);
}

TEST(Build, OnlyRunRegionsGetNoOutline) {
  Scene s = two_runs();
  design::Design plain, outlined;
  const auto a = build(s.a, s.opts, plain, [](float) { return true; });
  s.opts.outline = true;
  const auto b = build(s.a, s.opts, outlined, [](float) { return true; });
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->objects, b->objects);
}

TEST(Build, OutlineRunsInTheDarkestColourAroundEveryFill) {
  Scene s(40, 20);
  s.add(rect(2, 2, 18, 18), 0);
  s.add(rect(22, 2, 38, 18), 2);
  s.opts.outline = true;
  design::Design d;
  const auto r = build(s.a, s.opts, d, [](float) { return true; });
  ASSERT_TRUE(r);
  std::size_t outlines = 0;
  for (const auto& o : d.objects)
    if (o.shape.is<design::Path>()) {
      ++outlines;
      EXPECT_EQ(d.threads[o.color], s.a.threads[2]);
      EXPECT_EQ(o.params.stitch_len, 2.0);
    }
  EXPECT_EQ(outlines, 2u);
}

TEST(Build, ABlendThreadCountsAsAColour) {
  Scene s(30, 30);
  const std::size_t i = s.add(rect(2, 2, 28, 28), 0);
  s.a.regions[i].gradient = Ramp{s.a.threads[0], s.a.threads[3], {}, {}, {1.0, 0.0}};
  design::Design d;
  const auto r = build(s.a, s.opts, d, [](float) { return true; });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->colours, 2u);
}

TEST(Digitize, ACancelledAnalysisLeavesTheDesignUntouched) {
  design::Design d = callers_design();
  const design::Design before = d;
  Marks marks;
  marks.refuse_at = 0;
  EXPECT_FALSE(digitize(test_art::logo(200, 40.0), AutoOpts::for_preset(Preset::Logo), nullptr, d, marks.callback()));
  EXPECT_EQ(d.objects, before.objects);
  EXPECT_EQ(d.threads, before.threads);
  EXPECT_EQ(d.next_id, before.next_id);
  ASSERT_FALSE(marks.seen.empty());
  EXPECT_LT(marks.seen.back(), 0.4f);
}

// --- Fill angles tried while later entries are made ---

// Fills whose rows split into sections at most angles (a comb, a dumbbell, a
// host around a see-through patch that copies its angle), a gradient that
// tries no angle and a run, in an order that mixes them.
Scene angled_fills() {
  Scene s(50, 32);
  // Teeth 4 mm apart narrowing downwards from a bar along the top.
  const auto comb = [](double x, double y) {
    return x >= 2 && x < 22 && y >= 2 && y < 14 && (y < 5 || std::fmod(x - 2, 4.0) < 2.0 - 0.1 * (y - 5));
  };
  const auto disc = [](double r) { return [r](double x, double y) { return std::hypot(x - 37, y - 10) < r; }; };
  const auto dumbbell = [](double x, double y) {
    return x >= 2 && x < 20 && y >= 17 && y < 29 && (x < 8 || x >= 14 || (y >= 21.5 && y < 23.5));
  };
  s.add(comb, 0);
  s.add(disc(3), 0);
  s.add(disc(6), 1);
  s.add(rect(26, 0, 48, 20), 0);
  s.add(dumbbell, 2);
  const std::size_t ramp = s.add(rect(26, 23, 48, 30), 3);
  s.a.regions[ramp].gradient = Ramp{s.a.threads[3], s.a.threads[0], {}, {}, {1.0, 0.0}};
  s.add(rect(2, 15, 22, 15.3), 1, RegionKind::Run, 0.3);
  return s;
}

TEST(Build, FillAnglesTriedWhileLaterEntriesAreMadeAreThoseOfTheWaitingBuild) {
  const Scene s = angled_fills();
  const auto waiting = [&](std::size_t threads) {
    TrialPool pool(threads);
    design::Design d;
    EXPECT_TRUE(build(s.a, s.opts, d, [](float) { return true; }, &pool, 0));
    return d;
  };
  const design::Design tried = waiting(2), untried = waiting(0);
  // The search turns fills off their colours' base angles, patches included.
  const RunConstants k = run_constants(s.opts, s.a);
  std::size_t turned = 0, patches_turned = 0;
  for (std::size_t i = 0; i < tried.objects.size(); ++i) {
    const auto& o = tried.objects[i];
    if (o.style != Style::Tatami || o.params.blend) continue;
    const bool off_base = o.params.angle != k.colour_angle(0) && o.params.angle != k.colour_angle(1) &&
                          o.params.angle != k.colour_angle(2);
    turned += off_base;
    patches_turned += off_base && i > 0 && tried.objects[i - 1].params.angle == o.params.angle;
  }
  ASSERT_GE(turned, 3u);
  ASSERT_GE(patches_turned, 1u);

  const struct {
    std::size_t threads, ahead;
  } cases[] = {{2, 1}, {2, FILLS_AHEAD}, {3, 100}, {1, 2}, {0, FILLS_AHEAD}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.ahead << " ahead");
    TrialPool pool(c.threads);
    design::Design d;
    std::vector<float> seen;
    const auto r = build(s.a, s.opts, d, [&](float p) { seen.push_back(p); return true; }, &pool, c.ahead);
    ASSERT_TRUE(r);
    const design::Design& want = c.threads ? tried : untried;
    EXPECT_EQ(d.objects, want.objects);
    EXPECT_EQ(d.threads, want.threads);
    EXPECT_EQ(r->objects, want.objects.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "progress went back";
  }
}

// The one pool thread is held by other work, so the fills' trials queue up
// until the build waits for the oldest; a cancel then ends the build with the
// caller's design as it was and none of its trials left on the pool.
TEST(Build, ACancelWhileFillAnglesArePendingDropsEveryTrial) {
  const Scene s = angled_fills();
  TrialPool pool(1);
  std::mutex gate;
  std::unique_lock held(gate);
  ASSERT_TRUE(pool.submit(pool.new_batch(), [&](const std::atomic<bool>&) { const std::lock_guard wait(gate); }));
  design::Design d = callers_design();
  std::vector<float> seen;
  std::size_t queued_at_wait = 0;
  // A mark reported twice in a row is a report made while waiting.
  const auto r = build(s.a, s.opts, d, [&](float p) {
    const bool waiting = !seen.empty() && seen.back() == p;
    seen.push_back(p);
    if (waiting) queued_at_wait = pool.queued();
    return !waiting;
  }, &pool, 2);
  EXPECT_FALSE(r);
  EXPECT_EQ(queued_at_wait, 3u) << "the trials of three fills were queued, one job each";
  EXPECT_LT(seen.back(), 0.95f);
  EXPECT_EQ(pool.queued(), 0u);
  EXPECT_EQ(d.objects, callers_design().objects);
  EXPECT_EQ(d.threads, callers_design().threads);
  held.unlock();
}

// --- Maps and region order ---

// A disc of colour 0 inside a ring of colour 1, which lies on a larger
// region `host` of colour 0 of the given kind.
struct Holed {
  Scene s{40, 40};
  std::size_t hole = 0, ring = 0, host = 0;
  Holed(RegionKind host_kind, bool arms = false) {
    const auto disc = [](double r) {
      return [r](double x, double y) { return std::hypot(x - 20, y - 20) < r; };
    };
    hole = s.add(disc(3), 0);
    ring = s.add(disc(6), 1);
    host = s.add(rect(0, 0, 40, 40), 0, host_kind);
    s.a.regions[host].arms = arms;
  }
  std::map<std::size_t, std::size_t> holes() const {
    return see_through(s.a.regions, neighbour_sets(region_index_map(s.a), s.a.regions.size()));
  }
};

TEST(SeeThrough, AHoleBelongsToAFillHostOrOneWithRealArms) {
  const struct {
    RegionKind host;
    bool arms;
    bool holed;
  } cases[] = {
      {RegionKind::Fill, false, true},
      {RegionKind::Satin, true, true},
      {RegionKind::Satin, false, false},
      {RegionKind::Run, false, false},
      {RegionKind::DontSew, false, false},
  };
  for (const auto& c : cases) {
    const Holed h(c.host, c.arms);
    const auto holes = h.holes();
    if (c.holed) {
      EXPECT_EQ(holes, (std::map<std::size_t, std::size_t>{{h.hole, h.host}})) << label(c.host);
    } else {
      EXPECT_TRUE(holes.empty()) << label(c.host);
    }
    const auto order = region_order(h.s.a.regions, holes);
    const bool hole_is_entry =
        std::any_of(order.begin(), order.end(), [&](const auto& e) { return e.second == h.hole; });
    EXPECT_EQ(hole_is_entry, !c.holed) << label(c.host);
  }
}

TEST(SeeThrough, AHolePatchIsMadeRightAfterItsHostsFill) {
  const Holed h(RegionKind::Fill);
  std::vector<Made> made;
  design::Design d;
  // Through the build: the patch shares the host's thread, angle and spacing.
  const auto r = build(h.s.a, h.s.opts, d, [](float) { return true; });
  ASSERT_TRUE(r);
  std::vector<const design::EmbObject*> colour0;
  for (const auto& o : d.objects)
    if (d.threads[o.color] == h.s.a.threads[0]) colour0.push_back(&o);
  ASSERT_EQ(colour0.size(), 2u) << "the host's fill and the hole's patch";
  EXPECT_EQ(colour0[0]->params.angle, colour0[1]->params.angle);
  EXPECT_EQ(colour0[0]->params.spacing, colour0[1]->params.spacing);
}

// Colour blocks of the design's objects: runs of one palette colour.
std::size_t colour_blocks(const design::Design& d) {
  std::size_t blocks = 0;
  for (std::size_t k = 0; k < d.objects.size(); ++k)
    if (k == 0 || d.objects[k].color != d.objects[k - 1].color) ++blocks;
  return blocks;
}

TEST(ColourBlocks, IslandsOfTwoColoursSewInTwoBlocks) {
  // Four islands, each a red satin band round a navy one, nested round one
  // centre 3 mm apart: every box holds the others, but no island touches another.
  constexpr double PX = 6.0;  // artwork pixels a millimetre, the least working scale
  constexpr double BAND = 2.5, PITCH = 2 * BAND + 3.0, MID = 4 * PITCH;
  test_art::Canvas art(std::uint32_t(2 * MID * PX), std::uint32_t(2 * MID * PX));
  for (int k = 0; k < 4; ++k) {
    const double inner = 1.0 + PITCH * k;
    art.ring(MID * PX, MID * PX, inner * PX, (inner + BAND) * PX, test_art::NAVY);
    art.ring(MID * PX, MID * PX, (inner + BAND) * PX, (inner + 2 * BAND) * PX, test_art::RED);
  }
  AutoOpts o = AutoOpts::for_preset(Preset::Logo);
  o.width_mm = 2 * MID;
  design::Design d;
  d.threads.clear();
  const auto r = digitize(art.image, o, nullptr, d, [](float) { return true; });
  ASSERT_TRUE(r);
  ASSERT_EQ(r->colours, 2u);
  EXPECT_EQ(colour_blocks(d), 2u);
}

TEST(ColourBlocks, RampsOutOfOneColourJoinTheirThreadsBlocks) {
  // Bands side by side, shading from one colour into the next as a photograph
  // does; the light thread is the middle one, so both ramps start in it. Sewn
  // whole, a ramp ends in its darker thread and the other ramp brings the
  // light one back for another block.
  constexpr std::size_t DARK = 0, MID = 1, LIGHT = 3;  // the scene's threads lighten with their index
  struct Band {
    double x0, x1;
    std::size_t colour;
    std::optional<std::pair<std::size_t, std::size_t>> ramp;
  };
  const struct Case {
    const char* what;
    std::vector<Band> bands;
    std::size_t blocks;
  } cases[] = {
      // Bands that only share a seam force no order between them.
      {"three flats and two ramps",
       {{0, 20, DARK, {}}, {20, 35, LIGHT, std::pair{DARK, LIGHT}}, {35, 55, LIGHT, {}},
        {55, 70, LIGHT, std::pair{LIGHT, MID}}, {70, 90, MID, {}}},
       3},
      // Three ramps out of the light thread: sewn whole, each brings the light
      // thread back after the darker one it ends in.
      {"three ramps out of the light",
       {{0, 15, LIGHT, std::pair{LIGHT, DARK}}, {15, 30, LIGHT, {}}, {30, 45, LIGHT, std::pair{LIGHT, MID}},
        {45, 60, LIGHT, {}}, {60, 75, LIGHT, std::pair{LIGHT, DARK}}, {75, 90, LIGHT, {}}},
       3},
      // The ramps come first and meet in their light ends: nothing forces a
      // thread back.
      {"two ramps meeting in the light",
       {{0, 15, DARK, {}}, {15, 45, LIGHT, std::pair{DARK, LIGHT}}, {45, 75, LIGHT, std::pair{LIGHT, MID}},
        {75, 90, MID, {}}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s(90, 30);
    for (const Band& b : c.bands) {
      const std::size_t i = s.add(rect(b.x0, 0, b.x1, 30), b.colour);
      if (b.ramp) s.a.regions[i].gradient = Ramp{s.a.threads[b.ramp->first], s.a.threads[b.ramp->second], {}, {}, {1, 0}};
    }
    design::Design d;
    const auto r = build(s.a, s.opts, d, [](float) { return true; });
    ASSERT_TRUE(r);
    ASSERT_EQ(r->colours, 3u);
    ASSERT_TRUE(r->plan);
    EXPECT_EQ(r->plan->colors.size(), c.blocks) << "colour blocks of the stitch plan";
  }
}

TEST(ColourBlocks, DetailsStayOnWhatTheyLieIn) {
  // Navy dots on red discs on a navy field: navy, red, navy however grouped.
  std::vector<Region> regions(5);
  const std::size_t colour[] = {0, 1, 1, 0, 0};
  const double area[] = {100.0, 20.0, 20.0, 2.0, 2.0};
  for (std::size_t i = 0; i < regions.size(); ++i) {
    regions[i].kind = RegionKind::Fill;
    regions[i].colour = colour[i];
    regions[i].area = area[i];
  }
  const NeighbourSets around = {{raster::NO_COMPONENT, 1, 2}, {0, 3}, {0, 4}, {1}, {2}};
  const auto order = group_colours(region_order(regions, {}), regions, around);
  const std::vector<std::pair<Layer, std::size_t>> want = {
      {Layer::Fill, 0}, {Layer::Fill, 1}, {Layer::Fill, 2}, {Layer::Fill, 3}, {Layer::Fill, 4}};
  EXPECT_EQ(order, want);

  // Without the dots the field and its neighbours take either order: one colour after the other.
  std::vector<Region> flat(regions.begin(), regions.begin() + 3);
  flat[0].colour = 1;
  flat[1].colour = 0;
  const NeighbourSets beside = {{raster::NO_COMPONENT, 1, 2}, {raster::NO_COMPONENT, 0}, {raster::NO_COMPONENT, 0}};
  flat[2].colour = 1;
  const auto grouped = group_colours(region_order(flat, {}), flat, beside);
  const std::vector<std::pair<Layer, std::size_t>> by_colour = {{Layer::Fill, 0}, {Layer::Fill, 2}, {Layer::Fill, 1}};
  EXPECT_EQ(grouped, by_colour);
}

TEST(RegionOrder, FillsFirstThenLargerAreasThenLowerIndices) {
  std::vector<Region> regions(6);
  const struct {
    RegionKind kind;
    bool arms;
    double area;
  } rs[] = {
      {RegionKind::Run, false, 90.0},   {RegionKind::Fill, false, 10.0}, {RegionKind::Satin, false, 50.0},
      {RegionKind::Fill, false, 20.0},  {RegionKind::Satin, true, 10.0}, {RegionKind::DontSew, false, 99.0},
  };
  for (std::size_t i = 0; i < regions.size(); ++i) {
    regions[i].kind = rs[i].kind;
    regions[i].arms = rs[i].arms;
    regions[i].area = rs[i].area;
  }
  const auto order = region_order(regions, {});
  const std::vector<std::pair<Layer, std::size_t>> want = {
      {Layer::Fill, 3}, {Layer::Fill, 1}, {Layer::Fill, 4}, {Layer::Satin, 2}, {Layer::Run, 0}};
  EXPECT_EQ(order, want);
}

TEST(NeighbourSets, BorderAndUnownedPixelsCountAsNone) {
  Scene s(3, 1);
  s.add(rect(0, 0, 1, 1), 0);
  s.add(rect(2, 0, 3, 1), 1);
  const auto n = neighbour_sets(region_index_map(s.a), s.a.regions.size());
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0], (std::set<std::uint32_t>{raster::NO_COMPONENT}));
  EXPECT_EQ(n[1], (std::set<std::uint32_t>{raster::NO_COMPONENT}));
}

// --- Finishing ---

using Showing = std::vector<std::pair<double, double>>;

std::vector<design::EmbObject> objects(std::size_t n) {
  std::vector<design::EmbObject> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i].id = i + 1;
  return out;
}

TEST(TrimFix, TheLongestVisibleMoveOverOneMillimetreOrOnAnotherColourTheLaterOnTies) {
  const struct {
    const char* name;
    std::size_t count;
    std::size_t first;
    Showing showing;
    std::vector<double> on_other;
    std::vector<std::size_t> always;
    std::optional<std::size_t> want;
  } cases[] = {
      {"exactly 1.0 mm", 3, 0, {{0, 0}, {1.0, 0}, {1.0, 0}}, {}, {}, std::nullopt},
      {"one object", 1, 0, {{5.0, 0}}, {}, {}, std::nullopt},
      {"longest", 4, 0, {{0, 0}, {2.0, 0}, {3.0, 0}, {1.5, 0}}, {}, {}, 1},
      {"later on ties", 4, 0, {{0, 0}, {3.0, 0}, {3.0, 0}, {1.5, 0}}, {}, {}, 1},
      {"tie later", 4, 0, {{0, 0}, {3.0, 9.0}, {2.0, 0}, {3.0, 0}}, {}, {}, 2},
      {"Always never chosen", 3, 0, {{0, 0}, {5.0, 0}, {2.0, 0}}, {}, {0}, 1},
      {"caller's objects left alone", 3, 1, {{0, 0}, {5.0, 0}, {2.0, 0}}, {}, {}, 1},
      {"into the first object", 2, 0, {{9.0, 0}, {0, 0}}, {9.0, 0}, {}, std::nullopt},
      {"short but on another colour", 3, 0, {{0, 0}, {0.6, 0}, {0.5, 0}}, {0, 0.5, 0.3}, {}, 0},
      {"exactly a thread's width on another colour", 2, 0, {{0, 0}, {0.6, 0}}, {0, 0.4}, {}, std::nullopt},
      {"the longer of a long move and one on another colour", 3, 0, {{0, 0}, {0.6, 0}, {1.5, 0}}, {0, 0.6, 0},
       {}, 1},
  };
  for (const auto& c : cases) {
    auto objs = objects(c.count);
    for (const std::size_t k : c.always) objs[k].seq.trim = Trim::Always;
    std::vector<double> on_other = c.on_other;
    on_other.resize(c.showing.size());
    EXPECT_EQ(trim_fix(objs, c.first, {c.showing, on_other}), c.want) << c.name;
  }
}

// A run of thread B, then two runs of thread A whose ends meet across it, the
// gap between them short enough to be stitched over.
design::Design runs_across(std::size_t crossed_thread) {
  design::Design d;
  d.threads.push_back(design::Thread{"A", {200, 40, 40}, "A", "", 0});
  d.threads.push_back(design::Thread{"B", {230, 220, 190}, "B", "", 0});
  const auto run = [&](std::vector<geom::Pt> points, std::size_t thread) {
    design::geometry::Nodes nodes;
    for (const geom::Pt p : points) nodes.push_back(design::geometry::Node::corner(p));
    d.add_with(design::Shape(design::Path{nodes, false}), Style::Run, design::params::Params::for_style(Style::Run),
               thread);
  };
  // B ends near A's first run, which so sews toward the gap.
  run({{0.6, -3.0}, {0.6, 3.0}, {-12.0, 3.0}}, crossed_thread);
  run({{-10.0, 0.0}, {0.0, 0.0}}, 0);
  run({{1.2, 0.0}, {11.2, 0.0}}, 0);
  lettering::FontCache fonts;
  EXPECT_TRUE(stitch::ensure_cache(d, fonts));
  return d;
}

// The move between the two runs of A is too short to show a millimetre, but
// where B's finished run lies under it the thread of A shows across B: it is
// trimmed. Over A's own earlier stitching it may stay.
TEST(TrimFix, AShortMoveAcrossAnotherColoursStitchingIsTrimmed) {
  const struct {
    const char* name;
    std::size_t crossed_thread;
    bool trimmed;
  } cases[] = {
      {"across another colour", 1, true},
      {"across its own colour", 0, false},
  };
  for (const auto& c : cases) {
    design::Design d = runs_across(c.crossed_thread);
    const auto plain = stitch::plan::assemble(d, d.sewing);
    ASSERT_TRUE(plain) << c.name;
    const auto before = stitch::plan::travel_shown(*plain, d.objects.size());
    ASSERT_LT(before.showing[2].first, FIX_ABOVE_MM) << c.name;
    const auto plan = fix_trims(d, 0, [](float) { return true; });
    ASSERT_TRUE(plan && *plan) << c.name;
    EXPECT_EQ(d.objects[1].seq.trim == Trim::Always, c.trimmed) << c.name;
    const auto after = stitch::plan::travel_shown(**plan, d.objects.size());
    EXPECT_LE(after.on_other_colours[2], FIX_ON_OTHER_COLOUR_MM) << c.name;
  }
}

TEST(TrimFix, ABranchIsClearedBeforeTheTrimIsSet) {
  design::EmbObject o;
  o.seq.branch = true;
  apply_fix(o);
  EXPECT_FALSE(o.seq.branch);
  EXPECT_EQ(o.seq.trim, Trim::Auto);
  apply_fix(o);
  EXPECT_EQ(o.seq.trim, Trim::Always);
}

// Runs 2 mm apart, end to start (under the trim length, so the thread travels in sight):
// every gap is worth a fix, but a candidate gets 16 at most.
TEST(TrimFix, AtMostSixteenFixes) {
  design::Design d;
  d.threads.push_back(design::Thread{"A", {0, 0, 0}, "A", "", 0});
  for (int i = 0; i < 25; ++i) {
    const double x = 2.0 * i;
    const double from = i % 2 ? 10.0 : 0.0;
    design::geometry::Nodes nodes;
    nodes.push_back(design::geometry::Node::corner({x, from}));
    nodes.push_back(design::geometry::Node::corner({x, 10.0 - from}));
    d.add_with(design::Shape(design::Path{nodes, false}), Style::Run, design::params::Params::for_style(Style::Run), 0);
  }
  lettering::FontCache fonts;
  ASSERT_TRUE(stitch::ensure_cache(d, fonts));
  std::size_t calls = 0;
  const auto plan = fix_trims(d, 0, [&](float p) {
    EXPECT_FLOAT_EQ(p, 0.99f);
    ++calls;
    return true;
  });
  ASSERT_TRUE(plan && *plan);
  EXPECT_EQ(calls, MAX_TRIM_FIXES);
  std::size_t trimmed = 0;
  for (const auto& o : d.objects) trimmed += o.seq.trim == Trim::Always;
  EXPECT_EQ(trimmed, MAX_TRIM_FIXES);
  EXPECT_TRUE(trim_fix(d.objects, 0, stitch::plan::travel_shown(**plan, d.objects.size())))
      << "travel still shows after the last fix";
  // Each fix re-sews only from the object it changed; the plan is still the whole design's.
  const auto fresh = stitch::plan::assemble(d, d.sewing);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(**plan == *fresh) << "the plan after the fixes differs from a fresh assembly of the fixed design";
}

// Runs 2 mm apart, end to start, in one thread, their stitches generated.
design::Design zigzag_runs(int count) {
  design::Design d;
  d.threads.push_back(design::Thread{"A", {0, 0, 0}, "A", "", 0});
  for (int i = 0; i < count; ++i) {
    const double x = 2.0 * i;
    const double from = i % 2 ? 10.0 : 0.0;
    design::geometry::Nodes nodes;
    nodes.push_back(design::geometry::Node::corner({x, from}));
    nodes.push_back(design::geometry::Node::corner({x, 10.0 - from}));
    d.add_with(design::Shape(design::Path{nodes, false}), Style::Run, design::params::Params::for_style(Style::Run), 0);
  }
  lettering::FontCache fonts;
  EXPECT_TRUE(stitch::ensure_cache(d, fonts));
  return d;
}

// Three orders of the runs: as drawn, reversed, and odd ones first.
std::vector<Candidate> three_orders(const design::Design& runs) {
  Candidate forward = runs.objects, reversed(runs.objects.rbegin(), runs.objects.rend()), odd_first;
  for (int pass = 1; pass >= 0; --pass)
    for (std::size_t i = 0; i < runs.objects.size(); ++i)
      if (int(i % 2) == pass) odd_first.push_back(runs.objects[i]);
  return {forward, reversed, odd_first};
}

TEST(SewCandidates, GiveEachCandidateAsSewingItAloneDoes) {
  const design::Design runs = zigzag_runs(12);
  design::Design callers = callers_design();
  const std::vector<Candidate> orders = three_orders(runs);
  for (const std::size_t threads : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    TrialPool pool(threads);
    const auto sewn = sew_candidates(callers, orders, [](float p) { return p == 0.99f; }, pool);
    ASSERT_TRUE(sewn) << threads << " threads";
    ASSERT_EQ(sewn->size(), orders.size());
    for (std::size_t k = 0; k < orders.size(); ++k) {
      design::Design alone = callers;
      alone.objects.insert(alone.objects.end(), orders[k].begin(), orders[k].end());
      const auto plan = fix_trims(alone, 1, [](float) { return true; });
      ASSERT_TRUE(plan && *plan);
      const auto count = [&](stitch::Cmd cmd) {
        return std::size_t(std::count_if((*plan)->stitches.begin(), (*plan)->stitches.end(),
                                         [&](const auto& s) { return s.cmd == cmd; }));
      };
      const double score = order_score(stitch::plan::travel_showing(**plan, alone.objects.size()),
                                       count(stitch::Cmd::Trim), count(stitch::Cmd::ColorChange));
      EXPECT_EQ((*sewn)[k].score, score) << "candidate " << k << ", " << threads << " threads";
      EXPECT_EQ((*sewn)[k].objects, Candidate(alone.objects.begin() + 1, alone.objects.end()))
          << "candidate " << k << " with its trim fixes, " << threads << " threads";
      EXPECT_TRUE((*sewn)[k].plan == **plan) << "candidate " << k << ", " << threads << " threads";
    }
  }
  EXPECT_EQ(callers.objects, callers_design().objects) << "the caller's design is only read";
}

// A cancel is heard while a candidate still waits for a thread: the call
// returns at once and the queued candidates are dropped.
TEST(SewCandidates, ACancelReturnsWithoutWaitingForTheCandidates) {
  const design::Design runs = zigzag_runs(6);
  TrialPool pool(1);
  std::mutex gate;
  std::unique_lock held(gate);
  ASSERT_TRUE(pool.submit(pool.new_batch(), [&](const std::atomic<bool>&) { const std::lock_guard wait(gate); }));
  std::size_t reports = 0;
  const auto started = std::chrono::steady_clock::now();
  const auto sewn = sew_candidates(design::Design{}, three_orders(runs), [&](float) { return ++reports < 2; }, pool);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(sewn);
  EXPECT_EQ(reports, 2u);
  // Waiting for the held candidate would never return; two reports 50 ms apart.
  EXPECT_LT(waited, std::chrono::milliseconds(10000));
  held.unlock();
}

TEST(Score, FortyPerTrimAndFortyPerOneAndAHalfVisibleMillimetres) {
  EXPECT_DOUBLE_EQ(order_score({{1.5, 0.0}, {0.0, 1.5}}, 0, 0), 80.0);
  EXPECT_DOUBLE_EQ(order_score({}, 3, 0), 120.0);
  // A colour change is a stop and a re-thread: it outweighs nine trims.
  EXPECT_DOUBLE_EQ(order_score({}, 0, 2), 800.0);
  EXPECT_TRUE(beats(std::nullopt, 1e300));
  EXPECT_FALSE(beats(100.0, 100.0 - 1e-9));
  EXPECT_FALSE(beats(100.0, 100.0));
  EXPECT_TRUE(beats(100.0, 100.0 - 1e-6));
}

TEST(Finish, TwentyObjectsReportTheStitchStepEveryEighth) {
  design::Design d;
  d.threads.push_back(design::Thread{"A", {0, 0, 0}, "A", "", 0});
  std::vector<Made> made;
  for (int i = 0; i < 20; ++i) {
    design::geometry::Nodes nodes;
    nodes.push_back(design::geometry::Node::corner({5.0 * i, 0.0}));
    nodes.push_back(design::geometry::Node::corner({5.0 * i, 10.0}));
    made.push_back(Made{new_object(d, design::Shape(design::Path{nodes, false}), Style::Run, 0), {}, 0, Layer::Run});
  }
  Marks marks;
  lettering::FontCache fonts;
  const auto r = finish(made, AutoResult{{}, 20, 1, 0, {}}, d, marks.callback(), fonts);
  ASSERT_TRUE(r);
  std::vector<float> stitch_marks;
  for (const float p : marks.seen)
    if (p < 0.99f) stitch_marks.push_back(p);
  ASSERT_EQ(stitch_marks.size(), 3u);
  EXPECT_FLOAT_EQ(stitch_marks[0], 0.95f);
  EXPECT_FLOAT_EQ(stitch_marks[1], 0.966f);
  EXPECT_FLOAT_EQ(stitch_marks[2], 0.982f);
  EXPECT_EQ(d.objects.size(), 20u);
  for (const auto& o : d.objects) EXPECT_TRUE(o.has_cache());
  // Stitches made on the trial pool are those the object makes by itself.
  for (const auto& o : d.objects) {
    design::EmbObject fresh = o;
    fresh.invalidate();
    const auto [blocks, outline] = stitch::generate(fresh, fonts);
    ASSERT_TRUE(o.blocks && o.outline);
    EXPECT_EQ(*o.blocks, blocks) << o.name;
    EXPECT_EQ(*o.outline, outline) << o.name;
  }
}

}  // namespace
