/*
 * Checks how one object's shape and style become blocks of needle points, and how a design's
 * caches are filled from them. Many tests build a design by hand, pass an object to generate and
 * compare the block count, stages, flags or exact points; generate returns the blocks paired with
 * the outline. Others call manual_blocks, piece_blocks or underlay::area directly. The tests
 * towards the end cover the point budget and the agreement between ensure_cache and separate
 * generate calls. Shapes are given in millimetres, and the plain runs here step 2.5 mm.
 */
#include "stitch/generate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "stitch/fixture.hpp"
#include "stitch/plan_check.hpp"
#include "stitch/underlay.hpp"

namespace {

using design::ManualCmd;
using design::ManualStitch;
using design::params::Style;
using design::geometry::Node;
using design::geometry::NodeKind;
using geom::Pt;
using stitch::Stage;

TEST(ManualBlocks, SplitAtJumpsTrimsAndStops) {
  // The Trim and Stop entries sit at (9, 9), a place no expected block contains: they end a block
  // but add no needle point. Jump does add its target, which is why A opens the first block.
  const Pt A{0, 0}, B{1, 0}, C{2, 0}, D{3, 0};
  const auto blocks = stitch::manual_blocks({{A, ManualCmd::Jump},
                                             {B, ManualCmd::Stitch},
                                             {{9, 9}, ManualCmd::Trim},
                                             {C, ManualCmd::Stitch},
                                             {{9, 9}, ManualCmd::Stop},
                                             {D, ManualCmd::Stitch}});
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].points, (std::vector<Pt>{A, B}));
  EXPECT_FALSE(blocks[0].trim);
  EXPECT_EQ(blocks[1].points, std::vector<Pt>{C});
  // A command marks the block that follows it, not the one it ends. After a Stop the next block
  // has trim set as well, as blocks[2] shows.
  EXPECT_TRUE(blocks[1].trim);
  EXPECT_FALSE(blocks[1].stop);
  EXPECT_EQ(blocks[2].points, std::vector<Pt>{D});
  EXPECT_TRUE(blocks[2].trim);
  // The stop field is empty when no stop is wanted and otherwise holds the sentence that explains
  // it.
  EXPECT_EQ(blocks[2].stop, "Stop (set by hand)");
  for (const auto& b : blocks) {
    EXPECT_EQ(b.stage, Stage::HandEdited);
    EXPECT_FALSE(b.reversible);
    EXPECT_FALSE(b.closed);
  }
}

TEST(ManualBlocks, LeadingStitchAndTrailingCommands) {
  const auto blocks = stitch::manual_blocks({{{1, 1}, ManualCmd::Stitch},
                                             {{2, 1}, ManualCmd::Stitch},
                                             {{2, 1}, ManualCmd::Trim},
                                             {{2, 1}, ManualCmd::Stop}});
  // The closing Trim and Stop have no stitch after them to attach to, so they neither open an
  // empty block nor mark the one before them.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].points.front(), (Pt{1, 1}));
  EXPECT_FALSE(blocks[0].trim);
  EXPECT_TRUE(stitch::manual_blocks({}).empty());
}

TEST(Generate, HandEditedStitchesReplaceTheShape) {
  design::Design d;
  auto& o = stitch_test::add_line(d, {{0, 0}, {50, 0}});
  o.manual = std::vector<ManualStitch>{{{5, 5}, ManualCmd::Jump}, {{6, 5}, ManualCmd::Stitch}};
  lettering::FontCache fonts;
  const auto [blocks, outline] = stitch::generate(o, fonts);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].points, (std::vector<Pt>{{5, 5}, {6, 5}}));
  // The outline still follows the drawn path from (0, 0) to (50, 0), even though the needle points
  // come from the manual list.
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0], (std::vector<Pt>{{0, 0}, {50, 0}}));
}

TEST(Generate, LineStylesMakeOneTopBlock) {
  // Expected point counts are the stitches plus the starting point. For the 40 mm outline, Run
  // gives 40 / 2.5 = 16 stitches and 17 points, Bean 16 × 3 = 48 stitches and 49 points, Zigzag 40
  // / 0.8 = 50 stitches and 51 points.
  struct Case {
    Style style;
    std::size_t points;
    bool closed;
  };
  // A closed 10 mm square outline (40 mm).
  const Case cases[] = {
      {Style::Run, 17, true},      // 16 stitches of 2.5 mm
      {Style::Bean, 49, true},     // each stitch three times
      {Style::Zigzag, 51, false},  // ceil(40 / 0.8) + 1
  };
  for (const auto& c : cases) {
    design::Design d;
    const auto id = d.add(design::Path{design::geometry::corners({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), true},
                          c.style, 0);
    lettering::FontCache fonts;
    const auto [blocks, outline] = stitch::generate(*d.find(id), fonts);
    ASSERT_EQ(blocks.size(), 1u) << static_cast<int>(c.style);
    const auto& b = blocks[0];
    EXPECT_EQ(b.points.size(), c.points) << static_cast<int>(c.style);
    EXPECT_EQ(b.closed, c.closed);
    EXPECT_TRUE(b.reversible);
    EXPECT_FALSE(b.trim);
    EXPECT_FALSE(b.thread);
    EXPECT_EQ(b.stage, Stage::Top);
    // Run and Bean must return exactly to their first point. Zigzag is expected to be unclosed, so
    // its two ends are not compared.
    if (c.style != Style::Zigzag) {
      EXPECT_EQ(b.points.front(), b.points.back());
    }
  }
}

TEST(Generate, RepeatsSewBackAndForth) {
  design::Design d;
  auto& o = stitch_test::add_line(d, {{0, 0}, {5, 0}});
  // Two passes over 5 mm run out through 0, 2.5 and 5 and then back. The turning point at 5
  // appears once, which gives five points rather than six.
  o.params.repeats = 2;
  lettering::FontCache fonts;
  const auto [blocks, outline] = stitch::generate(o, fonts);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].points, (std::vector<Pt>{{0, 0}, {2.5, 0}, {5, 0}, {2.5, 0}, {0, 0}}));
}

TEST(Generate, ClosedTwoPointPathStaysOpenButMarkedClosed) {
  design::Design d;
  const auto id = d.add(design::Path{design::geometry::corners({{0, 0}, {2, 0}}), true}, Style::Run, 0);
  lettering::FontCache fonts;
  const auto [blocks, outline] = stitch::generate(*d.find(id), fonts);
  ASSERT_EQ(blocks.size(), 1u);
  // The closed flag comes from the path, but with two points no return stitch to (0, 0) is added.
  // A block can therefore be marked closed while its first and last points differ.
  EXPECT_TRUE(blocks[0].closed);
  EXPECT_EQ(blocks[0].points, (std::vector<Pt>{{0, 0}, {2, 0}}));
  auto pts = blocks[0].points;
  // Rotating to a new start only works on a ring that repeats its first point at the end. These
  // points do not, so rotate_to must leave them in their order.
  stitch::plan::rotate_to(pts, {2, 0});
  EXPECT_EQ(pts, blocks[0].points);
}

TEST(Generate, CurvedClosedPathEndsOnItsStartWithoutZeroStitch) {
  design::Design d;
  design::geometry::Nodes nodes = {{{0, 0}, NodeKind::Smooth, {}, {}},
                                   {{10, 0}, NodeKind::Smooth, {}, {}},
                                   {{10, 10}, NodeKind::Smooth, {}, {}},
                                   {{0, 10}, NodeKind::Smooth, {}, {}}};
  const auto id = d.add(design::Path{nodes, true}, Style::Run, 0);
  lettering::FontCache fonts;
  const auto [blocks, outline] = stitch::generate(*d.find(id), fonts);
  ASSERT_EQ(blocks.size(), 1u);
  const auto& pts = blocks[0].points;
  EXPECT_EQ(pts.front(), pts.back());
  // The curve already arrives at its start, so closing the ring must not add that point a second
  // time. Such a pair would be a stitch of no length, which the 1e-6 mm limit catches anywhere
  // along the ring.
  for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GT(pts[i].dist(pts[i - 1]), 1e-6) << i;
}

TEST(Generate, DegenerateLinesGiveNoBlocks) {
  design::Design d;
  // A single point has no length to sew, and the 0.05 mm line is too short for a zigzag. Both must
  // give an empty list instead of a block with too few points.
  stitch_test::add_line(d, {{1, 1}});
  stitch_test::add_line(d, {{0, 0}, {0.05, 0}}, 0, Style::Zigzag);
  lettering::FontCache fonts;
  for (const auto& o : d.objects) EXPECT_TRUE(stitch::generate(o, fonts).first.empty());
}

TEST(Generate, LetteringThatPlacesNothingYieldsNoBlocks) {
  // Blank lines, and letters in a stitch font that cannot be found.
  design::Design d;
  design::Lettering blank;
  blank.text = " \n \n";
  d.add(design::Text{blank}, Style::Run, 0);
  design::Lettering lost;
  lost.text = "Hi";
  lost.font = "stitched:/no/such/velmora/font";
  d.add(design::Text{lost}, Style::SatinFill, 0);
  lettering::FontCache fonts;
  for (const auto& o : d.objects) EXPECT_TRUE(stitch::generate(o, fonts).first.empty()) << o.name;
}

TEST(Generate, BrokenCoordinatesNeverCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  design::Design d;
  // Each line style meets a NaN coordinate, an infinite one and 1e300. The last is finite, so a
  // test for finite numbers alone lets it through although it lies far beyond the plan's 32-bit
  // coordinates.
  for (Style st : {Style::Run, Style::Bean, Style::Zigzag, Style::Satin}) {
    stitch_test::add_line(d, {{nan, 0}, {10, 0}, {20, nan}}, 0, st);
    stitch_test::add_line(d, {{0, 0}, {inf, 0}, {1e300, -1e300}}, 1, st);
  }
  d.add(design::Column{design::geometry::corners({{nan, 0}, {10, nan}}), design::geometry::corners({{0, 3}, {10, 3}}),
                       {design::Rung{geom::Pt{nan, 1}, geom::Pt{5, inf}}}},
        Style::Satin, 1);
  d.add(design::Stitches{{{{nan, nan}, ManualCmd::Jump}, {{inf, 1}, ManualCmd::Stitch}, {{1, 1}, ManualCmd::Stitch}}},
        Style::Run, 2);
  // Building the full plan takes the bad values through the conversion to plan units as well as
  // through generation. No move limit is given to check_plan, so only the structure of the plan is
  // tested.
  const auto p = stitch_test::build(d);
  EXPECT_TRUE(stitch_test::check_plan(p));
}

TEST(Generate, SatinLinesAndColumnsSewUnderlayThenTop) {
  // The underlay field is the number of blocks expected before the single top block. The two satin
  // shapes get two by default, the zigzag column none.
  struct Case {
    const char* name;
    design::Shape shape;
    Style style;
    std::size_t underlay;
  };
  const auto nodes = [](std::vector<geom::Pt> pts) { return design::geometry::corners(pts); };
  const Case cases[] = {
      {"satin line", design::Path{nodes({{0, 0}, {30, 0}}), false}, Style::Satin, 2},
      {"satin column", design::Column{nodes({{0, 0}, {30, 0}}), nodes({{0, 4}, {30, 4}}), {}}, Style::Satin, 2},
      {"zigzag column", design::Column{nodes({{0, 0}, {30, 0}}), nodes({{0, 4}, {30, 4}}), {}}, Style::Zigzag, 0},
  };
  for (const auto& c : cases) {
    design::Design d;
    const auto id = d.add(c.shape, c.style, 0);
    lettering::FontCache fonts;
    const auto blocks = stitch::generate(*d.find(id), fonts).first;
    ASSERT_EQ(blocks.size(), c.underlay + 1) << c.name;
    // Underlay lies beneath the top stitching, so it has to come earlier in the block list; the
    // top block must be the last.
    for (std::size_t i = 0; i < c.underlay; ++i) EXPECT_EQ(blocks[i].stage, stitch::Stage::Underlay) << c.name;
    EXPECT_EQ(blocks.back().stage, stitch::Stage::Top) << c.name;
    EXPECT_GT(blocks.back().points.size(), 20u) << c.name;
  }
}

TEST(Generate, ColumnRungsKeepThePairsInStep) {
  // The right rail is twice as long. Without rungs its pairs divide both rails
  // in proportion, so left needle points fall on multiples of 0.2 mm; a rung
  // from (7.05, 0) to (30, 4) makes that left point a needle point.
  const auto with_rungs = [](std::vector<design::Rung> rungs) {
    design::Design d;
    auto params = design::params::Params::for_style(Style::Satin);
    // Pull compensation would push needle points outwards off the rails. With it at zero, the test
    // can look for a point exactly on the left rail.
    params.pull_comp = 0.0;
    const auto id = d.add_with(design::Column{design::geometry::corners({{0, 0}, {20, 0}}),
                                              design::geometry::corners({{0, 4}, {40, 4}}), std::move(rungs)},
                               Style::Satin, params, 0);
    lettering::FontCache fonts;
    // The top block is the last one, behind the underlay, so back() picks the satin stitches
    // themselves.
    return stitch::generate(*d.find(id), fonts).first.back().points;
  };
  const auto has = [](const std::vector<geom::Pt>& pts, geom::Pt q) {
    return std::any_of(pts.begin(), pts.end(), [&](geom::Pt p) { return p.dist(q) < 1e-9; });
  };
  EXPECT_TRUE(has(with_rungs({design::Rung{geom::Pt{7.05, 0}, geom::Pt{30, 4}}}), {7.05, 0}));
  // Without the rung the neighbouring left points are at 7.0 and 7.2 mm. The nearest is 0.05 mm
  // from 7.05, far outside the 1e-9 tolerance, so only the rung can make the check above pass.
  EXPECT_FALSE(has(with_rungs({}), {7.05, 0}));
}

TEST(PieceBlocks, SatinPieceIsSewnAsSatinWhateverItsStyle) {
  lettering::GlyphPiece piece;
  piece.shape = lettering::Satin{{{0, 0}, {10, 0}}, {{0, 2}, {10, 2}}, {{{5, -1}, {5, 3}}}};
  // The style is set against the shape on purpose: a satin shape must be sewn as satin even when
  // the piece says Run.
  piece.style = Style::Run;
  piece.params = design::params::Params::for_style(Style::Satin);
  // The width is set before the style defaults are applied, so they are worked out for a 2 mm
  // column and not for the default width.
  piece.params.width = 2.0;
  piece.params.apply_style_defaults(Style::Satin);
  const auto blocks = stitch::piece_blocks(piece);
  ASSERT_EQ(blocks.size(), 2u);  // centre underlay below 3 mm, then the top
  EXPECT_EQ(blocks[0].stage, stitch::Stage::Underlay);
  EXPECT_EQ(blocks[1].stage, stitch::Stage::Top);
  // 51 points are 50 stitches, an average advance of 0.2 mm along the 10 mm rails.
  EXPECT_EQ(blocks[1].points.size(), 51u);
}

TEST(EnsureCache, FillsOnlyEmptyCaches) {
  design::Design d;
  stitch_test::add_line(d, {{0, 0}, {5, 0}});
  stitch_test::add_line(d, {{0, 5}, {5, 5}}).visible = false;
  auto& third = stitch_test::add_line(d, {{0, 9}, {5, 9}});
  // An empty list behind a set pointer still counts as a filled cache: what matters is whether the
  // pointer is set, not whether the list has blocks.
  const auto kept = std::make_shared<const design::BlockList>();
  third.blocks = kept;
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  ASSERT_TRUE(d.objects[0].blocks && d.objects[0].outline);
  EXPECT_EQ(d.objects[0].blocks->size(), 1u);
  ASSERT_TRUE(d.objects[1].blocks);  // hidden objects are generated too
  // This compares the pointers, so it fails even if the list was replaced by another empty one.
  EXPECT_EQ(d.objects[2].blocks, kept);
  // Assembly must also cope with this mix of a sewn object, a hidden one and a visible one whose
  // cached list is empty.
  EXPECT_TRUE(stitch_test::check_plan(stitch::plan::assemble(d, d.sewing).value()));
}

TEST(PieceBlocks, RunPieceIsAnOpenReversibleRun) {
  lettering::GlyphPiece piece;
  piece.shape = lettering::Run{{{0, 0}, {5, 0}}};
  const auto blocks = stitch::piece_blocks(piece);
  ASSERT_EQ(blocks.size(), 1u);
  // The default step of 2.5 mm puts points at 0, 2.5 and 5 mm.
  EXPECT_EQ(blocks[0].points.size(), 3u);
  EXPECT_FALSE(blocks[0].closed);
  EXPECT_TRUE(blocks[0].reversible);
}

}  // namespace

namespace {

design::EmbObject& add_square(design::Design& d, double side, std::size_t fill_layers) {
  const auto id = d.add(design::Area{{design::geometry::corners({{0, 0}, {side, 0}, {side, side}, {0, side}})}},
                        Style::Tatami, 0);
  design::EmbObject& o = *d.find(id);
  // Replaces the underlay that the style chose with identical fill layers, so the number of points
  // grows with fill_layers.
  o.params.underlay.assign(fill_layers, {design::params::UnderlayKind::Fill, 0.0, 2.0, 90.0, 3.0});
  return o;
}

}  // namespace

// Generation counts its points as it goes: layers stop once an object's
// underlay holds more than the budget, objects once the design does.
TEST(GenerationBudget, UnderlayLayersStopAtTheBudget) {
  const geom::RingSet square{{{0, 0}, {50, 0}, {50, 50}, {0, 50}}};
  design::params::Params p;
  // A thousand layers hold far more points than the budget used below, so only the budget can end
  // the list early.
  p.underlay.assign(1000, {design::params::UnderlayKind::Fill, 0.0, 2.0, 90.0, 3.0});
  design::params::Params single;
  single.underlay = {p.underlay[0]};
  const auto one = stitch::underlay::area(square, single);
  // One layer sewn alone gives the unit in which the budget is set, so the test does not depend on
  // how many points a layer has.
  std::size_t per_layer = 0;
  for (const auto& b : one) per_layer += b.points.size();
  ASSERT_GT(per_layer, 100u);
  const auto capped = stitch::underlay::area(square, p, 3 * per_layer);
  std::size_t points = 0;
  for (const auto& b : capped) points += b.points.size();
  // With n points a layer and a budget of 3n, the count after three layers equals the budget but
  // does not exceed it, so a fourth is made. At 4n the budget is exceeded and no further layer
  // starts.
  EXPECT_EQ(points, 4 * per_layer);  // the layer that passes the budget is the last
}

TEST(GenerationBudget, EnsureCacheStopsWithTheBudgetSentence) {
  design::Design d;
  add_square(d, 40, 2);
  add_square(d, 40, 2);
  add_square(d, 40, 2);
  lettering::FontCache fonts;
  const auto made = stitch::ensure_cache(d, fonts, 500);
  ASSERT_FALSE(made);
  // The sentence names the fixed limit of 5,000,000 even though this call passed a budget of 500.
  EXPECT_EQ(made.error(), "the design needs more than 5,000,000 stitches, the most a stitch plan may hold");
  // A failed call can leave a design partly filled: the first object keeps its blocks, so callers
  // must look at the result and not at the caches.
  EXPECT_TRUE(d.objects[0].blocks);
  EXPECT_FALSE(d.objects[2].blocks) << "objects after the budget is passed are not generated";

  design::Design small;
  // The same kind of square passes under the default budget, which shows that the failure above
  // came from the 500 and not from the shape.
  add_square(small, 40, 2);
  EXPECT_TRUE(stitch::ensure_cache(small, fonts));
}

// Objects made together on several threads equal the same objects made one by
// one, lettering included (its glyphs are laid out before the threads start).
TEST(EnsureCache, ObjectsMadeTogetherEqualObjectsMadeAlone) {
  design::Design d;
  // Each round adds lettering, a fill, a satin line and a run, 30 mm further along. The 24 objects
  // differ in cost and kind, and the digit in the text makes each lettering object different.
  for (int i = 0; i < 6; ++i) {
    const double x = 30.0 * i;
    design::Lettering l;
    l.text = "Ab" + std::to_string(i);
    l.height = 10.0;
    l.origin = {x, 40.0};
    d.add(design::Text{l}, i % 2 ? Style::SatinFill : Style::Tatami, 0);
    d.add(design::Area{{design::geometry::corners({{x, 0}, {x + 20, 0}, {x + 20, 20}, {x, 20}})}}, Style::Tatami, 1);
    d.add(design::Path{design::geometry::corners({{x, 25}, {x + 20, 30}}), false}, Style::Satin, 1);
    d.add(design::Path{design::geometry::corners({{x, 32}, {x + 20, 36}, {x, 38}}), false}, Style::Run, 0);
  }
  lettering::FontCache fonts;
  ASSERT_TRUE(stitch::ensure_cache(d, fonts));
  for (const auto& o : d.objects) {
    // Generating again with the same font cache gives the one-by-one result. Blocks and outlines
    // must match exactly, so the result may not depend on which thread made an object or when.
    const auto [blocks, lines] = stitch::generate(o, fonts);
    ASSERT_TRUE(o.blocks && o.outline);
    EXPECT_FALSE(blocks.empty());
    EXPECT_EQ(*o.blocks, blocks);
    EXPECT_EQ(*o.outline, lines);
  }
}
