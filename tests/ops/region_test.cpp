/*
 * Checks the operations that work on the filled region of objects: boolean operations, combining,
 * offsetting, removing overlaps and breaking apart. They share one idea of which objects have a
 * region, so that is tested first, followed by the steps that turn rings into nodes and store them
 * in an object. The operation tests then use rectangles whose areas can be worked out by hand and
 * compare area, object order and ids. Position in d.objects, not the order of the selection,
 * decides which object lies behind and survives.
 */
#include "ops/region.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

#include "ops_fixtures.hpp"

using namespace ops_test;
using design::Design;
using polyops::BoolOp;

namespace {

// An object without a region reports 0, the same as one whose region is empty. The id must exist,
// because the result of find is used without a check.
double area_of(const Design& d, std::uint64_t id) {
  const auto r = ops::area_rings(*d.find(id));
  return r ? polyops::area(*r) : 0.0;
}

// Covers all rings together. Without a region the box comes back as constructed, never extended.
geom::BBox region_box(const Design& d, std::uint64_t id) {
  geom::BBox b;
  const auto rings = ops::area_rings(*d.find(id));
  if (!rings) return b;
  for (const auto& ring : *rings) b.extend(geom::BBox::of(ring));
  return b;
}

// Area of the object's region inside the rectangle.
double area_within(const Design& d, std::uint64_t id, double x0, double y0, double x1, double y1) {
  // Unlike area_of, this needs an object that has a region, because the optional rings are used
  // unchecked. It shows where area is missing, which a total alone cannot.
  return polyops::area(polyops::boolean(*ops::area_rings(*d.find(id)),
                                        {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}},
                                        BoolOp::Intersect));
}

// The sentence of a refusal, or "applied".
template <class T>
std::string refusal(const std::expected<T, std::string>& r) {
  if (r) return "applied";
  return r.error();
}

// Works only once the object holds an Area; a closed outline that has not been converted is still
// a Path.
size_t ring_count(const Design& d, std::uint64_t id) {
  return d.find(id)->shape.get_if<design::Area>()->rings.size();
}

}  // namespace

TEST(AreaRings, WhichObjectsHaveARegion) {
  Design d;
  const auto area = add_square(d, 0, 0, 10);
  const auto outline = add_outline(d, 0, 0, 4, 4);
  // Closed, but two nodes enclose nothing, so it counts as having no region.
  const auto two_nodes =
      d.add(design::Path{design::geometry::corners({{0, 0}, {5, 5}}), true}, Style::Run, 0);
  const auto open = add_line(d, {0, 0}, {5, 5});
  // Three stitch points could form a triangle, yet fixed stitches never count as a region.
  const auto stitches =
      d.add(design::Stitches{{{{0, 0}, design::ManualCmd::Jump}, {{5, 0}}, {{5, 5}}}}, Style::Run, 0);
  // Rails 2 mm apart and 10 mm long enclose 20 mm2.
  const auto column = d.add(design::Column{design::geometry::corners({{0, 0}, {0, 10}}),
                                           design::geometry::corners({{2, 0}, {2, 10}}),
                                           {}},
                            Style::Satin, 0);
  design::Text t;
  t.lettering.text = "A";
  const auto text = d.add(t, Style::Satin, 0);
  const auto empty_area = d.add(design::Area{}, Style::Tatami, 0);

  EXPECT_NEAR(area_of(d, area), 100, 1e-9);
  EXPECT_NEAR(area_of(d, outline), 16, 1e-9);
  EXPECT_NEAR(area_of(d, column), 20, 1e-9);
  for (auto id : {two_nodes, open, stitches, text, empty_area})
    EXPECT_FALSE(ops::area_rings(*d.find(id)).has_value()) << d.find(id)->name;

  // Lettering takes part once the stitch engine has cached its outline.
  d.find(text)->outline = std::make_shared<const design::OutlineList>(
      design::OutlineList{{{0, 0}, {3, 0}, {3, 3}, {0, 3}}});
  // The 3 by 3 square is set by hand in place of the letter's real outline, so an area of 9 shows
  // that the cached outline is what gets measured.
  EXPECT_NEAR(area_of(d, text), 9, 1e-9);
}

TEST(ToNodes, SimplifiesAndDropsDegenerateRings) {
  const geom::RingSet rings{
      {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},           // a redundant point
      {{0, 0}, {5, 0.001}, {10, 0}, {5, -0.001}},             // a sliver
      {{1, 1}, {2, 2}},                                        // too short
  };
  // In the first ring (5, 0) lies on the line from (0, 0) to (10, 0) and is dropped, leaving four
  // nodes with (10, 0) second. The sliver strays only 0.001 from a straight line, so simplifying
  // flattens it below a usable ring. The pair of points never was one, and one ring remains.
  const auto nodes = ops::to_nodes(rings);
  ASSERT_EQ(nodes.size(), 1u);
  ASSERT_EQ(nodes[0].size(), 4u);
  EXPECT_EQ(nodes[0][1].p, (geom::Pt{10, 0}));
  for (const auto& n : nodes[0]) {
    EXPECT_EQ(n.kind, design::geometry::NodeKind::Corner);
    EXPECT_FALSE(n.h_in || n.h_out);
  }
}

// Storing a region in an object must also give it a style that can fill. A line style is replaced
// by Tatami with its own settings, while an existing fill style keeps its parameters untouched.
TEST(SetArea, LineStylesBecomeTatamiFillStylesStay) {
  Design d;
  const auto line = add_outline(d, 0, 0, 1, 1);
  const auto fill = d.add(design::Area{{rect_nodes(0, 0, 1, 1)}}, Style::SatinFill, 3);
  // Gives both objects an angle, a spec, hand-edited stitches and cached blocks, so the checks
  // below can tell what is kept and what is cleared.
  for (auto id : {line, fill}) {
    auto& o = *d.find(id);
    o.params.angle = 30;
    o.spec = shapes::ShapeSpec{};
    o.manual = std::vector<design::ManualStitch>{{{0, 0}, design::ManualCmd::Jump}};
    o.blocks = std::make_shared<const design::BlockList>();
  }
  // Copied before the change, since set_area edits the object in place.
  const auto fill_params = d.find(fill)->params;

  for (auto id : {line, fill}) ops::set_area(*d.find(id), {rect_nodes(0, 0, 5, 5)});

  const auto& l = *d.find(line);
  EXPECT_EQ(l.style, Style::Tatami);
  // Stitch length, spacing and underlay are set for the new fill style, but the angle of 30 set
  // above is carried over.
  EXPECT_EQ(l.params.stitch_len, 3.0);
  EXPECT_EQ(l.params.spacing, 0.45);
  ASSERT_EQ(l.params.underlay.size(), 2u);
  EXPECT_EQ(l.params.underlay[0],
            (design::params::UnderlayLayer{design::params::UnderlayKind::Edge, 0.4, 2.0, 0, 2.5}));
  EXPECT_EQ(l.params.underlay[1],
            (design::params::UnderlayLayer{design::params::UnderlayKind::Fill, 0.5, 2.0, 90, 3.0}));
  EXPECT_EQ(l.params.angle, 30);
  const auto& f = *d.find(fill);
  EXPECT_EQ(f.style, Style::SatinFill);
  EXPECT_EQ(f.params, fill_params);
  EXPECT_EQ(f.color, 3u);
  for (const auto* o : {&l, &f}) {
    EXPECT_TRUE(o->shape.is<design::Area>());
    // These all describe the old shape. Cached blocks left behind would let the object go on
    // sewing it.
    EXPECT_FALSE(o->spec || o->manual || o->has_cache());
  }
}

TEST(Boolean, UnionKeepsTheBackmostObject) {
  Design d;
  const auto line = add_line(d, {-5, -5}, {-1, -1});
  const auto back = add_outline(d, 0, 0, 10, 10);  // a closed outline sewn as a run
  const auto front = add_square(d, 5, 0, 10);
  // The selection is deliberately out of order. The result goes to the object that comes first in
  // the design among those with a region, so the open line is passed over although it lies further
  // back.
  const auto r = ops::boolean(d, std::vector<std::uint64_t>{front, line, back}, BoolOp::Union);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, back);
  EXPECT_EQ(ids_of(d), (std::vector<std::uint64_t>{line, back}));  // the line stays
  EXPECT_EQ(d.find(back)->style, Style::Tatami);
  // Two squares of 100 share the strip from x 5 to 10, which is 50, so the union is 150.
  EXPECT_NEAR(area_of(d, back), 150, 1e-6);
}

TEST(Boolean, AreasOfEachOperation) {
  struct Case {
    BoolOp op;
    // Two squares of 100 overlap in 5 by 5, which is 25. Union is 200 - 25 = 175, exclude is 200 -
    // 50 = 150, and subtract is 100 - 25 = 75.
    double area;
  } cases[] = {{BoolOp::Union, 175}, {BoolOp::Intersect, 25}, {BoolOp::Exclude, 150},
               {BoolOp::Subtract, 75}};
  for (const auto& c : cases) {
    Design d;
    const auto a = add_square(d, 0, 0, 10);
    const auto b = add_square(d, 5, 5, 10);
    const auto r = ops::boolean(d, std::vector<std::uint64_t>{b, a}, c.op);
    ASSERT_TRUE(r.has_value()) << polyops::label(c.op);
    EXPECT_EQ(*r, a);
    EXPECT_EQ(d.objects.size(), 1u);
    EXPECT_NEAR(area_of(d, a), c.area, 1e-6) << polyops::label(c.op);
  }
}

// The front shapes must be merged before they are cut away. Each covers 100 and they share 4 by
// 10, so together they cover 160 and 240 remains. If their overlap cancelled out instead, that
// part of the back shape would survive, which the last check rules out.
TEST(Boolean, SubtractCutsWhereverAnyFrontShapeCovers) {
  Design d;
  const auto back = add_square(d, 0, 0, 20);
  const auto f1 = add_rect(d, 2, 2, 12, 12);
  const auto f2 = add_rect(d, 8, 2, 18, 12);  // overlaps f1 in x 8..12
  ASSERT_TRUE(ops::boolean(d, std::vector<std::uint64_t>{f2, back, f1}, BoolOp::Subtract));
  EXPECT_EQ(d.objects.size(), 1u);
  EXPECT_NEAR(area_of(d, back), 400 - 160, 1e-6);
  EXPECT_NEAR(area_within(d, back, 8, 2, 12, 12), 0, 1e-9);  // nothing left under both
}

// Both rings end up in one area, and a place covered twice counts as empty. The area is therefore
// 100 + 100 - 2 * 25 = 150, and nothing is left between 5 and 10.
TEST(Combine, OverlapBecomesAHole) {
  Design d;
  const auto a = add_square(d, 0, 0, 10);
  const auto b = add_square(d, 5, 5, 10);
  const auto r = ops::combine(d, std::vector<std::uint64_t>{b, a});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, a);
  EXPECT_EQ(ids_of(d), (std::vector<std::uint64_t>{a}));
  EXPECT_EQ(ring_count(d, a), 2u);
  EXPECT_NEAR(area_of(d, a), 150, 1e-6);
  EXPECT_NEAR(area_within(d, a, 5, 5, 10, 10), 0, 1e-9);
}

TEST(Combine, MixedSelectionTouchesOnlyObjectsWithRings) {
  Design d;
  const auto line = add_line(d, {0, 0}, {5, 5});
  // A column has a region that can be measured, but combining still leaves it alone, just like the
  // open line.
  const auto column = d.add(design::Column{design::geometry::corners({{0, 0}, {0, 10}}),
                                           design::geometry::corners({{2, 0}, {2, 10}}),
                                           {}},
                            Style::Satin, 0);
  const auto outline = add_outline(d, 20, 0, 30, 10);
  // Already has an outer ring and a hole, so together with the outline the result has three rings.
  const auto area = d.add(design::Area{{rect_nodes(0, 20, 10, 30), rect_nodes(2, 22, 4, 24)}},
                          Style::Tatami, 0);
  // Full copies, to show that the skipped objects are not altered in any way.
  const design::EmbObject line_before = *d.find(line);
  const design::EmbObject column_before = *d.find(column);
  const auto r = ops::combine(d, std::vector<std::uint64_t>{area, line, column, outline});
  ASSERT_TRUE(r.has_value());
  // The outline comes before the area in the design, so it survives even though the area was
  // selected first.
  EXPECT_EQ(*r, outline);
  EXPECT_EQ(ids_of(d), (std::vector<std::uint64_t>{line, column, outline}));
  EXPECT_EQ(*d.find(line), line_before);
  EXPECT_EQ(*d.find(column), column_before);
  EXPECT_EQ(ring_count(d, outline), 3u);
  EXPECT_EQ(d.find(outline)->style, Style::Tatami);
  EXPECT_NEAR(area_of(d, outline), 100 + 100 - 4, 1e-6);
}

TEST(Offset, CopiesAreNamedAndPlacedAfterTheirObject) {
  Design d;
  const auto a = add_square(d, 0, 0, 10);
  const auto b = add_outline(d, 20, 0, 30, 10);
  d.find(a)->name = "Heart 3";
  d.find(b)->name = "Rim";
  // False asks for copies and leaves the originals in place; a positive distance grows the shape.
  const auto r = ops::offset(d, std::vector<std::uint64_t>{a, b}, false, 1.0);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 2u);
  const auto b_copy = (*r)[0];
  const auto a_copy = (*r)[1];  // the last object in sewing order comes first
  // A copy goes directly behind its own source, although the returned ids run from the last object
  // to the first.
  EXPECT_EQ(ids_of(d), (std::vector<std::uint64_t>{a, a_copy, b, b_copy}));
  EXPECT_EQ(d.find(a_copy)->name, "Heart 3 grown 1.0 mm");
  EXPECT_EQ(d.find(b_copy)->name, "Rim grown 1.0 mm");
  // Growing by 1 adds a strip of 10 along each of the four sides and a quarter circle at each
  // corner: 100 + 40 + pi.
  EXPECT_NEAR(area_of(d, a_copy), 140 + std::numbers::pi, 0.1);  // arcs simplified at 0.01 mm
  EXPECT_NEAR(area_of(d, a), 100, 1e-9);
  // The copy of a running-stitch outline is a fill, while the original stays a path.
  EXPECT_EQ(d.find(b_copy)->style, Style::Tatami);
  EXPECT_TRUE(d.find(b)->shape.is<design::Path>());

  // A negative distance shrinks, and the name shows it without the sign. Each side loses 1.5 at
  // both ends, so 10 becomes 7 and the area 49.
  const auto s = ops::offset(d, std::vector<std::uint64_t>{a}, false, -1.5);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(d.find((*s)[0])->name, "Heart 3 shrunk 1.5 mm");
  EXPECT_NEAR(area_of(d, (*s)[0]), 49, 1e-6);
}

TEST(Offset, ReplaceKeepsIdsAndNames) {
  Design d;
  const auto a = add_square(d, 0, 0, 10);
  const auto b = add_square(d, 20, 0, 10);
  const auto line = add_line(d, {0, 0}, {1, 1});
  d.find(a)->name = "Heart 3";
  // True replaces the shapes in place, so no ids are added and names stay. The line has no region
  // and is skipped without causing a refusal. A side of 10 shrinks to 6, which gives 36.
  const auto r = ops::offset(d, std::vector<std::uint64_t>{a, line, b}, true, -2);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (std::vector<std::uint64_t>{b, a}));
  EXPECT_EQ(ids_of(d), (std::vector<std::uint64_t>{a, b, line}));
  EXPECT_EQ(d.find(a)->name, "Heart 3");
  EXPECT_NEAR(area_of(d, a), 36, 1e-6);
  EXPECT_NEAR(area_of(d, b), 36, 1e-6);
}

TEST(RemoveOverlaps, CutsLowerObjectsByEverythingAbove) {
  Design d;
  const auto low = add_square(d, 0, 0, 20);
  const auto mid = add_rect(d, 15, 5, 25, 10);
  const auto top = add_rect(d, 2, 15, 8, 25);  // overlaps the lowest, not the middle
  const design::EmbObject mid_before = *d.find(mid);
  const design::EmbObject top_before = *d.find(top);
  // The result counts the objects that were changed, here just the lowest. Stacking follows the
  // design, so the shuffled selection makes no difference.
  EXPECT_EQ(ops::remove_overlaps(d, std::vector<std::uint64_t>{top, low, mid}, 0), std::size_t{1});
  // The middle one covers 5 by 5 of the lowest and the top one 6 by 5, which removes 25 and 30.
  EXPECT_NEAR(area_of(d, low), 400 - 25 - 30, 1e-6);
  // The middle object does not meet the top one, so it must stay exactly as it was, not be
  // rewritten with an equal shape.
  EXPECT_EQ(*d.find(mid), mid_before);
  EXPECT_EQ(*d.find(top), top_before);
}

TEST(RemoveOverlaps, OverlappingUpperObjectsBothCut) {
  Design d;
  const auto low = add_square(d, 0, 0, 20);
  const auto mid = add_rect(d, 2, 2, 12, 12);
  const auto top = add_rect(d, 8, 2, 18, 12);
  const design::EmbObject top_before = *d.find(top);
  // Two objects change: the lowest loses the merged 160 of both upper ones, and the middle loses
  // the 4 by 10 strip under the top, leaving 60.
  EXPECT_EQ(ops::remove_overlaps(d, std::vector<std::uint64_t>{low, mid, top}, 0), std::size_t{2});
  EXPECT_NEAR(area_of(d, low), 400 - 160, 1e-6);
  EXPECT_NEAR(area_within(d, low, 8, 2, 12, 12), 0, 1e-9);
  EXPECT_NEAR(area_of(d, mid), 60, 1e-6);
  EXPECT_EQ(*d.find(top), top_before);
}

TEST(RemoveOverlaps, MarginsAndThresholds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double top_x0, top_y1;  // top rect: x top_x0..30, y -5..top_y1
    double margin;
    std::size_t cut;
    double low_area, low_max_x;
  } cases[] = {
      {"plain cut", 10, 25, 0, 1, 200, 10},
      {"margin keeps 0.3 mm under the top", 10, 25, 0.3, 1, 206, 10.3},
      {"negative margin counts as 0", 10, 25, -2, 1, 200, 10},
      {"NaN margin counts as 0", 10, 25, nan, 1, 200, 10},
      {"change of 0.04 mm2 is ignored", 19.992, 5, 0, 0, 400, 20},
      {"change of 0.06 mm2 counts", 19.988, 5, 0, 1, 400 - 0.06, 20},
      {"hidden completely stays", -5, 25, 0, 0, 400, 20},
  };
  for (const auto& c : cases) {
    Design d;
    const auto low = add_square(d, 0, 0, 20);
    const auto top = add_rect(d, c.top_x0, -5, 30, c.top_y1);
    const auto n = ops::remove_overlaps(d, std::vector<std::uint64_t>{low, top}, c.margin);
    EXPECT_EQ(n, c.cut) << c.what;
    EXPECT_NEAR(area_of(d, low), c.low_area, 1e-6) << c.what;
    // Confirms that the cut edge lies in the right place, which the area alone does not show.
    EXPECT_NEAR(region_box(d, low).max_x, c.low_max_x, 1e-6) << c.what;
  }
}

TEST(BreakApart, PiecesTakeTheObjectsPlace) {
  Design d;
  const auto before = add_square(d, -50, 0, 1);
  // Three separate squares with sides 1, 2 and 3, so each piece can be recognised by its area of
  // 1, 4 or 9.
  const auto id = d.add(design::Area{{rect_nodes(0, 0, 1, 1), rect_nodes(10, 0, 12, 2),
                                      rect_nodes(20, 0, 23, 3)}},
                        Style::SatinFill, 4);
  const auto after = add_square(d, 50, 0, 1);
  d.find(id)->name = "Heart 3";
  const auto r = ops::break_apart(d, id);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 3u);
  // The expected order is the object before, the pieces in the order returned, then the object
  // after.
  std::vector<std::uint64_t> want{before};
  want.insert(want.end(), r->begin(), r->end());
  want.push_back(after);
  EXPECT_EQ(ids_of(d), want);
  std::vector<double> areas;
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& piece = *d.find((*r)[k]);
    EXPECT_EQ(piece.name, "Heart 3 part " + std::to_string(k + 1));
    EXPECT_EQ(piece.style, Style::SatinFill);
    EXPECT_EQ(piece.color, 4u);
    areas.push_back(area_of(d, piece.id));
  }
  // Sorted because the test does not fix which square becomes which part.
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 1, 1e-9);
  EXPECT_NEAR(areas[1], 4, 1e-9);
  EXPECT_NEAR(areas[2], 9, 1e-9);
  // The original id is gone and the pieces have ids of their own, unlike a boolean operation,
  // where the backmost id survives.
  EXPECT_EQ(d.find(id), nullptr);
}

// Runs each refused call on its own copy of one shared design and compares the whole copy with the
// original. The cases include ids selected twice, ids that do not exist and lines mixed in with
// shapes; an id given twice counts as one shape.
TEST(RegionOps, RefusalsLeaveTheDesignUnchanged) {
  Design d;
  const auto a = add_square(d, 0, 0, 10);
  const auto far = add_square(d, 30, 0, 10);
  // Reaches 1 mm past the first square on every side and lies in front of it, so subtracting it
  // leaves nothing.
  const auto cover = add_rect(d, -1, -1, 11, 11);
  // Two rings but a single piece, because the inner ring is a hole in the outer one. Breaking
  // apart goes by pieces, not by rings.
  const auto holed =
      d.add(design::Area{{rect_nodes(0, 20, 10, 30), rect_nodes(2, 22, 4, 24)}}, Style::Tatami, 0);
  const auto line = add_line(d, {0, 0}, {5, 5});
  const auto two_nodes =
      d.add(design::Path{design::geometry::corners({{0, 0}, {5, 5}}), true}, Style::Run, 0);
  using Sel = std::vector<std::uint64_t>;
  struct Case {
    const char* what;
    std::function<std::string(Design&)> run;
    const char* sentence;
  } cases[] = {
      {"boolean of one shape and a line",
       [&](Design& x) { return refusal(ops::boolean(x, Sel{a, line, two_nodes}, BoolOp::Union)); },
       "Select two or more filled shapes or closed outlines."},
      {"intersect of shapes apart",
       [&](Design& x) { return refusal(ops::boolean(x, Sel{a, far}, BoolOp::Intersect)); },
       "That leaves nothing to stitch: the shapes don't overlap."},
      {"subtract of a shape by itself",
       [&](Design& x) { return refusal(ops::boolean(x, Sel{a, a}, BoolOp::Subtract)); },
       "Select two or more filled shapes or closed outlines."},
      {"subtract covering everything",
       [&](Design& x) {
         // The difference is empty, so the operation refuses rather than leave an object without a
         // shape.
         return refusal(ops::boolean(x, Sel{a, cover}, BoolOp::Subtract));
       },
       "That leaves nothing to stitch: the shapes don't overlap."},
      {"combine of one shape",
       [&](Design& x) { return refusal(ops::combine(x, Sel{a, line, two_nodes + 500})); },
       "Select two or more filled shapes to combine."},
      {"combine of nothing with rings",
       [&](Design& x) { return refusal(ops::combine(x, Sel{line, 999})); },
       "Select two or more filled shapes to combine."},
      {"shrinking too far",
       [&](Design& x) { return refusal(ops::offset(x, Sel{a, far, line}, false, -20)); },
       "Shrinking that far leaves nothing."},
      {"offset of lines only",
       [&](Design& x) { return refusal(ops::offset(x, Sel{line, two_nodes}, true, 1)); },
       "Select filled shapes or closed outlines to offset."},
      {"break apart of a missing id",
       [&](Design& x) { return refusal(ops::break_apart(x, 4242)); }, "Nothing selected."},
      {"break apart of a line", [&](Design& x) { return refusal(ops::break_apart(x, line)); },
       "Only filled shapes break apart."},
      {"break apart of a two-node closed path",
       [&](Design& x) { return refusal(ops::break_apart(x, two_nodes)); },
       "Only filled shapes break apart."},
      {"break apart of a shape with a hole",
       [&](Design& x) { return refusal(ops::break_apart(x, holed)); },
       "This shape is already one piece."},
  };
  for (const auto& c : cases) {
    // Object ids are the same in the copy, so the ids captured from the original design still
    // apply.
    Design x = d;
    const std::string got = c.run(x);
    EXPECT_EQ(got, c.sentence) << c.what;
    EXPECT_EQ(x, d) << c.what;
  }
}

TEST(RegionOps, ClosedOutlinesTakePartLikeFills) {
  // A bow tie: one closed outline that encloses two separate triangles.
  Design d;
  // The two diagonals cross at (5, 5) and leave a triangle on the left and one on the right, each
  // 10 high and 5 deep, which is 25.
  const auto tie = d.add(
      design::Path{design::geometry::corners({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), true},
      Style::Run, 0);
  d.find(tie)->name = "Tie";
  const auto parts = ops::break_apart(d, tie);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(d.find((*parts)[k])->name, "Tie part " + std::to_string(k + 1));
    EXPECT_NEAR(area_of(d, (*parts)[k]), 25, 1e-6);
  }

  // Remove overlaps: a closed outline is cut and cuts; a two-node closed path does neither.
  Design e;
  const auto low = add_outline(e, 0, 0, 20, 20);
  // Runs across both outlines and lies between them in the stack, so it would show up in the count
  // or the areas if it took part.
  const auto two_nodes =
      e.add(design::Path{design::geometry::corners({{-5, 5}, {25, 5}}), true}, Style::Run, 0);
  const auto top = add_outline(e, 10, -5, 30, 25);
  const auto n = ops::remove_overlaps(e, std::vector<std::uint64_t>{low, two_nodes, top}, 0);
  EXPECT_EQ(n, 1u);
  // The cut outline is now stored as an area with a fill style. The top covers x 10 to 20 of it,
  // so half of 400 remains. The uncut outline in front stays a path.
  EXPECT_TRUE(e.find(low)->shape.is<design::Area>());
  EXPECT_EQ(e.find(low)->style, Style::Tatami);
  EXPECT_NEAR(area_of(e, low), 200, 1e-6);
  EXPECT_TRUE(e.find(two_nodes)->shape.is<design::Path>());
  EXPECT_TRUE(e.find(top)->shape.is<design::Path>());
}
