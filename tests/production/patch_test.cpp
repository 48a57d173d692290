/*
 * Exercises patch making and the filling of lettering fields. make_patch adds a fabric base and a
 * satin border to a design; fill_object replaces a {field} in lettering, and per_value and grid
 * produce filled copies of a design for a list of values. Stitches are cached per object behind
 * shared pointers, so many cases compare pointers to tell a kept cache from one made again. Tests
 * that need stitches call ensure_cache first, with a FontCache that generate and grid also take.
 */
#include "production/patch.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include <algorithm>
#include <cmath>
#include <set>

#include "polyops/polyops.hpp"
#include "production/presets.hpp"
#include "shapes/shapes.hpp"
#include "stitch/applique.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "support/param_name.hpp"

namespace production {
namespace {

using design::params::Style;

using design::geometry::corners;

// The expected sizes in the first test hold only for this template, which is why that test asserts
// its name before anything else.
PatchTemplate round_patch() { return builtin_patches().front(); }

design::Lettering text(std::string t) {
  design::Lettering l;
  l.text = std::move(t);
  return l;
}

// Counts the blocks whose stop carries exactly this text. The stop is optional, so it is tested
// before it is dereferenced.
std::size_t stops_named(const std::vector<stitch::Block>& blocks, std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(blocks, [&](const stitch::Block& b) { return b.stop && *b.stop == text; }));
}

TEST(MakePatch, RoundTemplateGivesEllipseBaseAndFourMillimetreBorder) {
  design::Design d;
  const PatchTemplate patch = round_patch();
  ASSERT_EQ(patch.name, "Round 3 in (76 mm)");
  const PatchIds ids = make_patch(d, patch, 4, 0.0, 0.0);

  const design::EmbObject* base = d.find(ids.base);
  const design::EmbObject* border = d.find(ids.border);
  ASSERT_TRUE(base && border);
  // The template is 76 mm across and placed at the origin, so it spans 76 / 2 = 38 mm to each
  // side. Base and border are both built from this one outline, as an area and as a closed path.
  const auto outline = shapes::outline(patch.spec, {-38.0, -38.0}, {38.0, 38.0});
  EXPECT_EQ(base->shape, design::Shape(design::Area{{outline}}));
  EXPECT_EQ(border->shape, design::Shape(design::Path{outline, true}));
  const geom::BBox box = design::object_bbox(*base);
  EXPECT_NEAR(box.min_x, -38.0, 1e-9);
  EXPECT_NEAR(box.max_y, 38.0, 1e-9);

  EXPECT_EQ(base->style, Style::Applique);
  EXPECT_DOUBLE_EQ(base->params.applique.tack_inset, 1.8);
  EXPECT_EQ(base->params.applique.tack, design::params::Tack::Zigzag);
  // The base has no cover stitching of its own; the satin border is a separate object on the same
  // outline.
  EXPECT_FALSE(base->params.applique.cover);
  EXPECT_TRUE(base->params.applique.placement);
  EXPECT_EQ(base->color, 4u);

  EXPECT_EQ(border->style, Style::Satin);
  EXPECT_DOUBLE_EQ(border->params.width, 4.0);
  // The underlay follows the 4 mm width: edge runs and a zigzag, not a centre run.
  ASSERT_EQ(border->params.underlay.size(), 2u);
  EXPECT_EQ(border->params.underlay[0].kind, design::params::UnderlayKind::Edge);
  EXPECT_EQ(border->color, 4u);
}

TEST(MakePatch, PartsShareOneNewLockedGroupAfterTheBase) {
  design::Design d;
  // An object already in the design shifts the ids and positions, so the test can tell appended
  // parts from parts written at fixed places.
  d.add(design::Path{corners({{0, 0}, {10, 0}}), false}, Style::Run, 0);
  const std::uint64_t before = d.next_id;
  const PatchIds ids = make_patch(d, round_patch(), 1, 5.0, -5.0);

  EXPECT_EQ(ids, (PatchIds{before, before + 1}));
  // Three numbers are used up: before for the base, before + 1 for the border and before + 2 for
  // the group they share.
  EXPECT_EQ(d.next_id, before + 3);
  ASSERT_EQ(d.objects.size(), 3u);
  const design::EmbObject& base = d.objects[1];
  const design::EmbObject& border = d.objects[2];
  EXPECT_EQ(base.id, ids.base);
  EXPECT_EQ(border.id, ids.border);
  EXPECT_EQ(base.group, std::optional<std::uint64_t>(before + 2));
  EXPECT_EQ(border.group, base.group);
  EXPECT_TRUE(base.seq.locked && border.seq.locked);
  EXPECT_EQ(base.spec, round_patch().spec);
  EXPECT_EQ(border.spec, round_patch().spec);
  EXPECT_EQ(base.name, "Patch base");
  EXPECT_EQ(border.name, "Patch border");
  EXPECT_EQ(d.group_of(ids.border), (std::vector<std::uint64_t>{ids.base, ids.border}));
}

TEST(MakePatch, OnlyAFabricPieceToTrimGetsTheTrimmingStop) {
  lettering::FontCache fonts;
  PatchTemplate patch = round_patch();
  // The flag swaps one stop for the other, so each pass expects one of the two texts once and the
  // other not at all. Only the base is generated, which keeps blocks of the border out of the
  // count.
  for (const bool precut : {true, false}) {
    patch.precut = precut;
    design::Design d;
    const PatchIds ids = make_patch(d, patch, 0, 0.0, 0.0);
    const auto blocks = stitch::generate(*d.find(ids.base), fonts).first;
    EXPECT_EQ(stops_named(blocks, stitch::applique::kTrimFabric), precut ? 0u : 1u) << "precut " << precut;
    EXPECT_EQ(stops_named(blocks, stitch::applique::kPlacePrecut), precut ? 1u : 0u) << "precut " << precut;
  }
}

TEST(FillObject, ReplacesEveryPlaceholderInLetteringOnly) {
  lettering::FontCache fonts;
  design::Design d;
  const std::uint64_t t = d.add(design::Text{text("Hello {name}, {name}!")}, Style::SatinFill, 0);
  const std::uint64_t p = d.add(design::Path{corners({{0, 0}, {10, 0}}), false}, Style::Run, 0);
  // Stitches are made before filling, so that the missing cache checked below shows that
  // fill_object dropped it.
  stitch::ensure_cache(d, fonts);
  // The copy holds the same shared pointer to the blocks, so the pointer comparison below fails
  // even if equal stitches were made again.
  design::EmbObject path_before = *d.find(p);

  for (design::EmbObject& obj : d.objects) fill_object(obj, "name", "Ann");

  EXPECT_EQ(d.find(t)->shape.get_if<design::Text>()->lettering.text, "Hello Ann, Ann!");
  EXPECT_FALSE(d.find(t)->has_cache());
  EXPECT_EQ(*d.find(p), path_before);
  EXPECT_EQ(d.find(p)->blocks, path_before.blocks);  // the very same cache
}

TEST(FillObject, OtherFieldsAndUnbracedNamesStay) {
  design::Design d;
  // Four near misses: no braces, another case, a space before the closing brace, and another
  // field. The match has to be the exact text "{name}".
  d.add(design::Text{text("name {Name} {name } {team}")}, Style::SatinFill, 0);
  fill_object(d.objects[0], "name", "Ann");
  EXPECT_EQ(d.objects[0].shape.get_if<design::Text>()->lettering.text, "name {Name} {name } {team}");
}

// Filling a field drops the stitches only of lettering whose text it changes.
struct FillCase {
  const char* name;
  const char* text;
  const char* value;
  const char* filled;
  // When true, both the block pointer and the cache state must survive the filling; when false,
  // both must change.
  bool keeps_stitches;
};

class FillKeeps : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillKeeps, StitchesStayUnlessTheTextChanges) {
  const FillCase& c = GetParam();
  lettering::FontCache fonts;
  design::Design d;
  d.add(design::Text{text(c.text)}, Style::SatinFill, 0);
  ASSERT_TRUE(stitch::ensure_cache(d, fonts));
  // Holding this pointer keeps the old blocks alive, so a new list cannot turn up at the same
  // address and pass for the old one.
  const auto blocks = d.objects[0].blocks;
  fill_object(d.objects[0], "name", c.value);
  EXPECT_EQ(d.objects[0].shape.get_if<design::Text>()->lettering.text, c.filled);
  EXPECT_EQ(d.objects[0].blocks == blocks, c.keeps_stitches);
  EXPECT_EQ(d.objects[0].has_cache(), c.keeps_stitches);
}

// The last row does contain the field, but its value equals the token, so the text comes out
// unchanged. Its stitches must stay, which means that the resulting text decides and not whether a
// match was found.
INSTANTIATE_TEST_SUITE_P(
    Production, FillKeeps,
    ::testing::Values(FillCase{"the field", "Hi {name}", "Ann", "Hi Ann", false},
                      FillCase{"no field", "Ava", "Ann", "Ava", true},
                      FillCase{"another field", "{team}", "Ann", "{team}", true},
                      FillCase{"the field in other case", "{Name}", "Ann", "{Name}", true},
                      FillCase{"the field filled with its own token", "{name}", "{name}", "{name}", true}),
    [](const auto& tp) { return test_support::param_name(tp.param.name); });

TEST(PerValue, CopiesShareTheStitchesOfLetteringWithoutTheField) {
  lettering::FontCache fonts;
  design::Design d;
  d.add(design::Text{text("Team")}, Style::SatinFill, 0);
  d.add(design::Text{text("{name}")}, Style::SatinFill, 1);
  ASSERT_TRUE(stitch::ensure_cache(d, fonts));
  // The returned list is a temporary that the range-for keeps alive for the whole loop, so the
  // bound references stay valid.
  for (const auto& [value, copy] : per_value(d, "name", {"Ava", "Ben"})) {
    // This compares pointers, so the copies must share one block list and not merely hold equal
    // ones.
    ASSERT_EQ(copy.objects[0].blocks, d.objects[0].blocks) << value;
    EXPECT_FALSE(copy.objects[1].has_cache()) << value;
    // The kept stitches are the ones the copy would be given afresh.
    EXPECT_EQ(*copy.objects[0].blocks, stitch::generate(copy.objects[0], fonts).first) << value;
  }
}

TEST(PerValue, OneNamedFilledCopyPerValue) {
  design::Design d;
  d.name = "Cap";
  d.add(design::Text{text("{name}")}, Style::SatinFill, 0);
  const auto copies = per_value(d, "name", {"Ava", "Ben"});
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].first, "Ava");
  // The value is joined to the design's name by an en dash with spaces, which gives "Cap – Ben"
  // here.
  EXPECT_EQ(copies[1].second.name, "Cap \u2013 Ben");
  EXPECT_EQ(copies[1].second.objects[0].shape.get_if<design::Text>()->lettering.text, "Ben");
  // Filling works on copies: the source design keeps its placeholder and can be used for further
  // values.
  EXPECT_EQ(d.objects[0].shape.get_if<design::Text>()->lettering.text, "{name}");
}

// A design of one W x H rectangle outline centred away from the origin.
constexpr double W = 20.0;
constexpr double H = 10.0;
// The box runs from (40, 30) to (60, 40), so its centre is (50, 35). A layout that forgot to
// subtract the design's own centre would therefore miss each grid point by that amount.
design::Design one_box() {
  design::Design d;
  d.name = "Tags";
  const double x0 = 40.0, y0 = 30.0;
  d.add(design::Path{corners({{x0, y0}, {x0 + W, y0}, {x0 + W, y0 + H}, {x0, y0 + H}}), true}, Style::Run, 2);
  return d;
}

// Yields "v0", "v1" and so on, so that a cell's text tells its index; n = 0 gives an empty list.
std::vector<std::string> names(std::size_t n) {
  std::vector<std::string> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back("v" + std::to_string(i));
  return v;
}

struct GridCase {
  const char* name;
  std::size_t values;
  std::size_t columns;
  double gap;
  std::vector<geom::Pt> centres;  // per cell, in value order
};

class GridLayout : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridLayout, CellsAreCentredOnTheirGridPoints) {
  const GridCase& c = GetParam();
  lettering::FontCache fonts;
  const design::Design g = grid(one_box(), {"name", names(c.values), c.columns, c.gap}, fonts);
  // The design has a single object, so object i is also cell i and the centres can be matched by
  // index.
  ASSERT_EQ(g.objects.size(), c.centres.size());
  for (std::size_t i = 0; i < c.centres.size(); ++i) {
    const geom::Pt centre = design::object_bbox(g.objects[i]).centre();
    EXPECT_NEAR(centre.x, c.centres[i].x, 1e-9) << "cell " << i;
    EXPECT_NEAR(centre.y, c.centres[i].y, 1e-9) << "cell " << i;
  }
}

// Half the distance between neighbouring centres: (20 + 8) / 2 = 14 across and (10 + 8) / 2 = 9
// down.
constexpr double PX = (W + 8.0) / 2.0;
constexpr double PY = (H + 8.0) / 2.0;

// The whole grid is centred on the origin, empty places included. Three values in two columns
// leave the third at (-14, 9), not in the middle of its row. Zero columns act as one, with centres
// at y = -18, 0 and 18. Five columns without a gap have centres at x = -40, -20, 0, 20 and 40, and
// two values take the first two.
INSTANTIATE_TEST_SUITE_P(
    Production, GridLayout,
    ::testing::Values(GridCase{"three values in two columns", 3, 2, 8.0, {{-PX, -PY}, {PX, -PY}, {-PX, PY}}},
                      GridCase{"no columns means one column", 3, 0, 8.0, {{0, -2 * PY}, {0, 0}, {0, 2 * PY}}},
                      GridCase{"one value sits on the origin", 1, 1, 8.0, {{0, 0}}},
                      GridCase{"more columns than values", 2, 5, 0.0, {{-2 * W, 0}, {-W, 0}}}),
    [](const auto& tp) { return test_support::param_name(tp.param.name); });

TEST(Grid, KeepsTheDesignSettingsAndNamesTheCount) {
  lettering::FontCache fonts;
  design::Design d = one_box();
  d.info.fabric = "Knit polo";
  const design::Design g = grid(d, {"name", names(3), 2, 8.0}, fonts);
  EXPECT_EQ(g.name, "Tags \u2013 grid of 3");
  EXPECT_EQ(g.threads, d.threads);
  EXPECT_EQ(g.info, d.info);
  EXPECT_EQ(g.hoop, d.hoop);
  EXPECT_EQ(g.objects[2].color, 2u);
}

// An empty value list is valid input: the result has no objects but still gets its name, with a
// count of 0.
TEST(Grid, NoValuesGiveAnEmptyGrid) {
  lettering::FontCache fonts;
  const design::Design g = grid(one_box(), {"name", {}, 2, 8.0}, fonts);
  EXPECT_TRUE(g.objects.empty());
  EXPECT_EQ(g.name, "Tags \u2013 grid of 0");
}

TEST(Grid, FreshIdsAndOneGroupPerCell) {
  lettering::FontCache fonts;
  design::Design d = one_box();
  d.add(design::Text{text("{name}")}, Style::SatinFill, 1);
  const design::Design g = grid(d, {"name", names(3), 2, 8.0}, fonts);
  // Two objects times three values, stored cell after cell; the index arithmetic below relies on
  // that order.
  ASSERT_EQ(g.objects.size(), 6u);
  std::set<std::uint64_t> ids;
  std::set<std::uint64_t> groups;
  for (std::size_t i = 0; i < g.objects.size(); ++i) {
    const design::EmbObject& obj = g.objects[i];
    ids.insert(obj.id);
    ASSERT_TRUE(obj.group.has_value());
    groups.insert(*obj.group);
    // i - i % 2 is the first object of the same cell. For i = 3 it gives 2, so objects 2 and 3
    // must share a group.
    EXPECT_EQ(obj.group, g.objects[i - i % 2].group) << "object " << i;
    // New ids start at the source's next_id or later, so they cannot repeat an id of the source.
    // They also stay below the grid's own next_id, so an object added later gets a free number.
    EXPECT_GE(obj.id, d.next_id);
    EXPECT_LT(obj.id, g.next_id);
    EXPECT_LT(*obj.group, g.next_id);
  }
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_EQ(groups.size(), 3u);
  // Objects and groups take their numbers from the same counter, so a group must not reuse an
  // object's id.
  for (const std::uint64_t grp : groups) EXPECT_FALSE(ids.contains(grp));
  // Object 3 is the second object of cell 1, the lettering that received the value "v1".
  EXPECT_EQ(g.objects[3].shape.get_if<design::Text>()->lettering.text, "v1");
}

// A design of lettering without the field beside a "{name}" lettering.
design::Design team_and_name() {
  design::Design d;
  d.add(design::Text{text("Team")}, Style::SatinFill, 0);
  const std::uint64_t id = d.add(design::Text{text("{name}")}, Style::SatinFill, 1);
  // Set apart along y, so that the two letterings do not start from the same origin.
  d.find(id)->shape.get_if<design::Text>()->lettering.origin = {0, 12};
  return d;
}

TEST(Grid, MeasuresLetteringWithoutTheFieldByTheStitchesItHas) {
  lettering::FontCache fonts;
  design::Design d;
  d.add(design::Text{text("Team")}, Style::SatinFill, 0);
  // Stitches that are not the lettering's: a grid that made them again would
  // centre the lettering's own box instead of this one.
  stitch::Block b;
  b.points = {{100, 50}, {140, 70}};
  d.objects[0].blocks = std::make_shared<const design::BlockList>(design::BlockList{b});
  d.objects[0].outline = std::make_shared<const design::OutlineList>();
  const design::Design g = grid(d, {"name", names(1), 1, 0.0}, fonts);
  ASSERT_EQ(g.objects.size(), 1u);
  // The planted points span 100 to 140 and 50 to 70, which puts their centre at (120, 60). A
  // single cell is centred on the origin, so the lettering's origin moves from (0, 0) to (-120,
  // -60).
  EXPECT_EQ(g.objects[0].shape.get_if<design::Text>()->lettering.origin, (geom::Pt{-120, -60}));
}

TEST(Grid, StitchesTheDesignAlreadyHasLayOutAsFreshOnes) {
  lettering::FontCache fonts;
  // Here every lettering has its stitches before grid runs, while the design passed in the second
  // call has none. Both ways must lead to the same layout.
  design::Design made = team_and_name();
  ASSERT_TRUE(stitch::ensure_cache(made, fonts));
  // Values of different lengths give filled letterings of different widths, so the cells do not
  // all measure alike.
  design::Design from_made = grid(made, {"name", {"Ava", "Benedict", "Cy"}, 2, 5.0}, fonts);
  design::Design from_fresh = grid(team_and_name(), {"name", {"Ava", "Benedict", "Cy"}, 2, 5.0}, fonts);
  // Filled lettering loses its stitches, so both grids are completed before their blocks are
  // dereferenced below.
  ASSERT_TRUE(stitch::ensure_cache(from_made, fonts));
  ASSERT_TRUE(stitch::ensure_cache(from_fresh, fonts));
  EXPECT_EQ(from_made, from_fresh);
  ASSERT_EQ(from_made.objects.size(), from_fresh.objects.size());
  for (std::size_t i = 0; i < from_made.objects.size(); ++i) {
    // The two grids hold separate caches, so the block lists are compared by content and not by
    // pointer.
    EXPECT_EQ(*from_made.objects[i].blocks, *from_fresh.objects[i].blocks) << "object " << i;
  }
  EXPECT_EQ(stitch::plan::assemble(from_made, from_made.sewing), stitch::plan::assemble(from_fresh, from_fresh.sewing));
}

// Cells move in whole steps of the polygon grid, whatever their size, so that
// their shapes round alike; each stays within half a step of its grid point.
TEST(Grid, CellsMoveInWholeStepsOfThePolygonGrid) {
  lettering::FontCache fonts;
  design::Design d;
  // With this many decimals neither the corners nor the distances fall on a grid step by
  // themselves, so missing rounding would show.
  const double x0 = 40.123456789, y0 = -3.987654321;
  d.add(design::Path{corners({{x0, y0}, {x0 + 7.3333333, y0}, {x0 + 7.3333333, y0 + 2.71828}}), false}, Style::Run, 0);
  const geom::Pt before = design::object_bbox(d.objects[0]).centre();
  const design::Design g = grid(d, {"name", names(3), 2, 1.234567}, fonts);
  ASSERT_EQ(g.objects.size(), 3u);
  for (std::size_t i = 0; i < g.objects.size(); ++i) {
    // A cell is moved without being resized, so the change of its box centre is the move itself.
    const geom::Pt shift = design::object_bbox(g.objects[i]).centre() - before;
    for (const double v : {shift.x, shift.y}) {
      const double steps = v * polyops::GRID_PER_MM;
      EXPECT_NEAR(steps, std::nearbyint(steps), 1e-3) << "cell " << i;
    }
  }
  // The first of two columns lies half a pitch to the left: (7.3333333 + 1.234567) / 2 is about
  // 4.2839. Rounding the move to the nearest step can shift this by at most half a step, hence the
  // tolerance.
  EXPECT_NEAR(design::object_bbox(g.objects[0]).centre().x, -(7.3333333 + 1.234567) / 2, 0.5 / polyops::GRID_PER_MM);
}

TEST(Grid, ACellWithoutExtentStaysWhereItIs) {
  lettering::FontCache fonts;
  design::Design d;
  d.add(design::Path{{}, false}, Style::Run, 0);  // no nodes: no box at all
  // With no nodes there is no box to compare, so the entry point serves as the marker: it would
  // travel with the cell if the cell were moved.
  d.objects[0].seq.entry = geom::Pt{3.0, 4.0};
  const design::Design g = grid(d, {"name", names(2), 2, 8.0}, fonts);
  ASSERT_EQ(g.objects.size(), 2u);
  for (const design::EmbObject& obj : g.objects) {
    EXPECT_TRUE(design::object_bbox(obj).is_empty());
    EXPECT_EQ(obj.seq.entry, (geom::Pt{3.0, 4.0}));
  }
}

}  // namespace
}  // namespace production
