/*
 * Exercises the design document: its defaults, adding objects, changing styles, managing the
 * palette, grouping, hoop fitting and the cached stitch data. The tests rely on ids counting up
 * from 1 and on a new design starting with five threads. Objects hold their caches by shared
 * pointer, and fill_caches puts small known data there so that a test can see whether an edit
 * keeps or drops them. Equality does not look at the caches, so they are checked separately beside
 * the comparisons.
 */
#include "design/design.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using design::Design;
using design::EmbObject;
using design::Shape;
using design::geometry::Node;
using design::params::Params;
using design::params::Style;

design::Path open_path() { return design::Path{{Node::corner({0, 0}), Node::corner({10, 0})}, false}; }
design::Path closed_path() {
  return design::Path{{Node::corner({0, 0}), Node::corner({10, 0}), Node::corner({10, 10})}, true};
}
design::Area square_area() {
  return design::Area{{{Node::corner({0, 0}), Node::corner({10, 0}), Node::corner({10, 10}), Node::corner({0, 10})}}};
}
design::Column column() {
  return design::Column{{Node::corner({0, 0}), Node::corner({0, 10})}, {Node::corner({3, 0}), Node::corner({3, 10})}, {}};
}

// Gives the object filled caches as the stitch engine would.
void fill_caches(EmbObject& obj) {
  // The cached data is const and newly made on each call, so a second fill replaces the object's
  // pointers and leaves copies that share the old data untouched.
  stitch::Block b;
  b.points = {{1, 1}, {2, 2}};
  obj.blocks = std::make_shared<const design::BlockList>(design::BlockList{b});
  obj.outline = std::make_shared<const design::OutlineList>(design::OutlineList{{{0, 0}, {1, 0}, {1, 1}}});
}

TEST(NewDesign, Content) {
  const Design d;
  EXPECT_EQ(d.name, "Untitled");
  EXPECT_TRUE(d.objects.empty());
  const std::vector<design::Thread> threads = {
      {"Black", {20, 20, 20}, "", "", 0},     {"Red", {200, 30, 40}, "", "", 0},
      {"Royal Blue", {30, 70, 170}, "", "", 0}, {"Gold", {230, 170, 30}, "", "", 0},
      {"White", {245, 245, 245}, "", "", 0},
  };
  EXPECT_EQ(d.threads, threads);
  EXPECT_EQ(d.hoop, design::hoop_presets()[1]);
  EXPECT_EQ(d.hoop.name, "5\u00d77 in (130\u00d7180)");
  EXPECT_EQ(d.hoop.width, 130.0);
  EXPECT_EQ(d.hoop.height, 180.0);
  EXPECT_FALSE(d.backdrop.has_value());
  EXPECT_EQ(d.fabric, (design::Rgb{233, 230, 223}));
  EXPECT_EQ(d.info, design::Production{});
  EXPECT_EQ(d.info.revision, 0u);
  EXPECT_EQ(d.info.thread_weight, 0u);
  EXPECT_EQ(d.sewing, (design::params::Sewing{3.0, 12.0, true, true, 2.0, true}));
  EXPECT_EQ(d.next_id, 1u);
}

TEST(AddObject, FirstObjectGetsIdOneAndDefaults) {
  Design d;
  const auto id = d.add(open_path(), Style::Satin, 3);
  // The object takes the current next_id, 1, and the counter moves on to 2; the same number ends
  // up in its default name.
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(d.next_id, 2u);
  ASSERT_EQ(d.objects.size(), 1u);
  const EmbObject& o = d.objects[0];
  EXPECT_EQ(o.id, 1u);
  EXPECT_EQ(o.name, "Satin 1");
  EXPECT_EQ(o.style, Style::Satin);
  EXPECT_EQ(o.params, Params::for_style(Style::Satin));
  EXPECT_EQ(o.color, 3u);
  EXPECT_TRUE(o.visible);
  EXPECT_EQ(o.seq, design::params::Seq{});
  EXPECT_FALSE(o.group || o.spec || o.guide || o.manual);
  EXPECT_FALSE(o.blocks || o.outline);

  EXPECT_EQ(d.add(square_area(), Style::Tatami, 0), 2u);
  EXPECT_EQ(d.objects[1].name, "Tatami fill 2");
}

TEST(AddObject, NamesFollowShapeKindAndStyle) {
  struct Row {
    Shape shape;
    Style style;
    std::string label;
  };
  design::Text text;
  // A style with a label for this kind of shape names the object; otherwise the shape does. Run
  // names a path "Running stitch", yet a column with that style is just "Column". For a path
  // without such a label, being closed decides between "Outline" and "Line". Stitches ignore the
  // style.
  const std::vector<Row> rows = {
      {closed_path(), Style::Tatami, "Outline"},
      {open_path(), Style::Tatami, "Line"},
      {open_path(), Style::Run, "Running stitch"},
      {closed_path(), Style::Bean, "Bean stitch"},
      {square_area(), Style::Guided, "Curved fill"},
      {square_area(), Style::Satin, "Shape"},
      {square_area(), Style::Applique, "Applique"},
      {column(), Style::Zigzag, "Zigzag"},
      {column(), Style::Run, "Column"},
      {text, Style::SatinFill, "Satin fill"},
      {text, Style::Motif, "Lettering"},
      {text, Style::Contour, "Contour fill"},
      {design::Stitches{}, Style::Satin, "Stitches"},
      {design::Stitches{}, Style::Run, "Stitches"},
  };
  Design d;
  for (const Row& r : rows) {
    const auto id = d.add(r.shape, r.style, 0);
    const EmbObject* o = d.find(id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name, r.label + " " + std::to_string(id));
    EXPECT_EQ(o->style, r.style);  // stored even when the shape kind does not allow it
  }
  EXPECT_EQ(d.next_id, rows.size() + 1);
}

TEST(AddObject, ValidatesGivenParameters) {
  Design d;
  Params p;
  // NaN makes ordered comparisons false, so range checks alone can miss it; it must be replaced
  // outright, here by 3.5. A repeats value of 0 is raised to 1.
  p.width = std::nan("");
  p.repeats = 0;
  const auto id = d.add_with(open_path(), Style::Run, p, 42);
  EXPECT_DOUBLE_EQ(d.find(id)->params.width, 3.5);
  EXPECT_EQ(d.find(id)->params.repeats, 1);
  EXPECT_EQ(d.find(id)->color, 42u);  // any thread index is accepted
}

TEST(AllowedStyles, DefaultFirst) {
  using enum design::ShapeKind;
  EXPECT_EQ(design::allowed_styles(Path)[0], Style::Run);
  EXPECT_EQ(design::allowed_styles(Area)[0], Style::Tatami);
  EXPECT_EQ(design::allowed_styles(Column)[0], Style::Satin);
  EXPECT_EQ(design::allowed_styles(Text)[0], Style::SatinFill);
  // Entry 0 is the default for the other kinds, but there is none here, so code that reads the
  // default must check for an empty list first.
  EXPECT_TRUE(design::allowed_styles(Stitches).empty());
  EXPECT_EQ(design::allowed_styles(Area).size(), 7u);
  EXPECT_EQ(design::allowed_styles(Text).size(), 6u);
}

TEST(Threads, LookupGivesPlaceholderOutsidePalette) {
  const Design d;
  EXPECT_EQ(d.thread(2).name, "Royal Blue");
  const design::Thread t = d.thread(5);
  // Index 5 is one past the last thread. The lookup answers with a grey thread and leaves the
  // palette at five entries.
  EXPECT_EQ(t, (design::Thread{"Unknown", {128, 128, 128}, "", "", 0}));
  EXPECT_EQ(d.threads.size(), 5u);
}

TEST(Threads, ThreadForRgbMatchesOrAppends) {
  Design d;
  // One step off in red still counts as Black, and the given name is ignored when a thread
  // matches.
  EXPECT_EQ(d.thread_for_rgb({21, 20, 20}, "Almost black"), 0u);
  EXPECT_EQ(d.threads.size(), 5u);
  EXPECT_EQ(d.thread_for_rgb({245, 245, 245}, "White again"), 4u);
  EXPECT_EQ(d.thread_for_rgb({0, 255, 0}, "Green"), 5u);
  ASSERT_EQ(d.threads.size(), 6u);
  EXPECT_EQ(d.threads[5], (design::Thread{"Green", {0, 255, 0}, "", "", 0}));
  // The appended thread is now found again.
  EXPECT_EQ(d.thread_for_rgb({0, 254, 0}, "Other green"), 5u);
  EXPECT_EQ(d.threads.size(), 6u);
}

TEST(Threads, RemoveThreadRemapsColoursAndBlend) {
  Design d;
  d.add(square_area(), Style::Tatami, 0);
  d.add(square_area(), Style::Tatami, 2);
  d.add(square_area(), Style::Tatami, 4);
  d.objects[2].params.blend = 2;
  for (EmbObject& o : d.objects) fill_caches(o);

  // Index 2 becomes 0, and indices above 2 drop by one: the object on 4 moves to 3, which is still
  // White. The blend field is a thread index too and follows the same rule.
  EXPECT_EQ(d.remove_thread(2, 0), 1u);
  EXPECT_EQ(d.objects[0].color, 0u);
  EXPECT_EQ(d.objects[1].color, 0u);
  EXPECT_EQ(d.objects[2].color, 3u);
  EXPECT_EQ(d.objects[2].params.blend, 0u);
  // This object loses its caches because its blend changed; a new color by itself does not do
  // that, as the object at index 1 shows.
  EXPECT_FALSE(d.objects[2].blocks);
  EXPECT_FALSE(d.objects[2].outline);
  EXPECT_TRUE(d.objects[0].blocks);
  EXPECT_TRUE(d.objects[1].blocks);  // a colour change keeps the caches
  ASSERT_EQ(d.threads.size(), 4u);
  EXPECT_EQ(d.threads[2].name, "Gold");
}

TEST(Threads, RemoveThreadWithReplacementAboveRemoved) {
  Design d;
  d.add(open_path(), Style::Run, 1);
  d.add(open_path(), Style::Run, 3);
  d.objects[0].params.blend = 4;
  EXPECT_EQ(d.remove_thread(1, 3), 1u);
  EXPECT_EQ(d.objects[0].color, 2u);  // became 3, then moved down
  EXPECT_EQ(d.objects[1].color, 2u);
  EXPECT_EQ(d.objects[0].params.blend, 3u);
}

TEST(Threads, RemoveThreadRefusals) {
  struct Row {
    std::size_t r, k;
  };
  // The pairs cover a thread replaced by itself, a replacement past the end, and a removed index
  // past the end, both just beyond it and further out.
  for (const Row& row : {Row{1, 1}, Row{0, 5}, Row{5, 0}, Row{9, 1}}) {
    Design d;
    d.add(open_path(), Style::Run, 1);
    const Design before = d;
    EXPECT_EQ(d.remove_thread(row.r, row.k), 0u);
    EXPECT_EQ(d, before);
  }
  Design one;
  // The last thread cannot go: index 0 would have to replace itself, and index 1 does not exist.
  one.threads.resize(1);
  one.add(open_path(), Style::Run, 0);
  const Design before = one;
  EXPECT_EQ(one.remove_thread(0, 0), 0u);
  EXPECT_EQ(one.remove_thread(0, 1), 0u);
  EXPECT_EQ(one, before);
}

TEST(SetStyle, RefusesDisallowedAndAppliesDefaults) {
  Design d;
  d.add(square_area(), Style::Tatami, 0);
  d.add(column(), Style::Satin, 0);
  d.add(design::Stitches{}, Style::Run, 0);
  for (EmbObject& o : d.objects) fill_caches(o);

  // The references taken in this test point into d.objects, so adding an object while they are in
  // use could reallocate the vector and leave them dangling.
  EmbObject& area = d.objects[0];
  const EmbObject area_before = area;
  // Zigzag is not allowed for an area, so the call must leave everything as it was. The comparison
  // cannot see the caches, hence the extra check on blocks.
  area.set_style(Style::Zigzag);
  EXPECT_EQ(area, area_before);
  EXPECT_TRUE(area.blocks);

  EmbObject& col = d.objects[1];
  // A value set by hand does not survive the change: the new style's defaults replace 0.3 with
  // 0.8.
  col.params.spacing = 0.3;
  col.set_style(Style::Zigzag);
  EXPECT_EQ(col.style, Style::Zigzag);
  EXPECT_DOUBLE_EQ(col.params.spacing, 0.8);
  EXPECT_DOUBLE_EQ(col.params.width, 3.0);
  EXPECT_TRUE(col.params.underlay.empty());
  EXPECT_FALSE(col.blocks || col.outline);
  fill_caches(col);
  const EmbObject col_before = col;
  // Setting the current style again has no effect, so the refilled caches stay; the earlier real
  // change dropped them.
  col.set_style(Style::Zigzag);
  EXPECT_EQ(col, col_before);
  EXPECT_TRUE(col.blocks);

  EmbObject& st = d.objects[2];
  st.set_style(Style::Bean);
  EXPECT_EQ(st.style, Style::Run);
  EXPECT_TRUE(st.blocks);
}

TEST(Groups, GroupOf) {
  Design d;
  for (int i = 0; i < 4; ++i) d.add(open_path(), Style::Run, 0);
  d.objects[0].group = 9;
  d.objects[2].group = 9;
  d.objects[3].group = 7;
  // Asked for one member, it returns the whole group in object order. A group of one, an ungrouped
  // object and an unknown id such as 99 each give back just the id asked for.
  EXPECT_EQ(d.group_of(3), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(d.group_of(4), (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(d.group_of(2), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(d.group_of(99), (std::vector<std::uint64_t>{99}));
}

TEST(Hoops, PresetList) {
  struct Row {
    const char* name;
    double w, h;
    design::HoopShape shape;
  };
  using enum design::HoopShape;
  // Positions matter, as a new design's hoop is expected to equal entry 1. A name does not always
  // give the width first: "Cap (60×130)" is 130 wide and 60 high. Round covers ovals too, where
  // unequal sizes make an ellipse.
  const Row rows[] = {
      {"4\u00d74 in (100\u00d7100)", 100, 100, Rect},
      {"5\u00d77 in (130\u00d7180)", 130, 180, Rect},
      {"6\u00d710 in (160\u00d7260)", 160, 260, Rect},
      {"8\u00d78 in (200\u00d7200)", 200, 200, Rect},
      {"8\u00d712 in (200\u00d7300)", 200, 300, Rect},
      {"Round 4 in (100)", 100, 100, Round},
      {"Round 6 in (150)", 150, 150, Round},
      {"Oval 5\u00d77 in (130\u00d7180)", 130, 180, Round},
      {"Cap (60\u00d7130)", 130, 60, Cap},
      {"Large 360\u00d7200", 360, 200, Rect},
      {"Poolin EOX large frame (500\u00d7320)", 500, 320, Rect},
      {"Poolin EOC05 (100\u00d7234)", 100, 234, Rect},
      {"Poolin EOC06 (200\u00d7280)", 200, 280, Rect},
      {"Poolin EOC07 (200\u00d7380)", 200, 380, Rect},
      {"Poolin EOX C6 (60 round)", 60, 60, Round},
      {"Poolin EOX C9 (90 round)", 90, 90, Round},
      {"Poolin EOX C12 (120 round)", 120, 120, Round},
      {"Poolin EOX C18 (180 round)", 180, 180, Round},
      {"Poolin EOX C26 (260\u00d7260)", 260, 260, Rect},
      {"Poolin EOX Cmax (360\u00d7360)", 360, 360, Rect},
      {"Poolin EOX cap front (280\u00d755)", 280, 55, Cap},
  };
  const auto hoops = design::hoop_presets();
  ASSERT_EQ(hoops.size(), 21u);
  for (std::size_t i = 0; i < hoops.size(); ++i) {
    EXPECT_EQ(hoops[i], (design::Hoop{rows[i].name, rows[i].w, rows[i].h, rows[i].shape})) << i;
  }
  // The multiplication sign is U+00D7, two bytes in UTF-8.
  EXPECT_EQ(hoops[0].name, "4\xc3\x97" "4 in (100\xc3\x97" "100)");
}

TEST(Hoops, FitsCentred) {
  using enum design::HoopShape;
  struct Row {
    design::HoopShape shape;
    std::vector<geom::Pt> pts;
    geom::Pt centre;
    bool fits;
  };
  // Points are tested relative to the centre. A rectangle allows a tiny excess: 50.0000009 passes
  // and 50.00001 fails. For Round, (x/50)² + (y/30)² must not exceed about 1: (35.35, 21.21) gives
  // 0.9997 and fits, while (35.5, 21.5) gives 1.018 and does not. Cap accepts the rectangle's
  // corners, a NaN does not fit a round hoop, and an empty set of points fits.
  const std::vector<Row> rows = {
      // 100 x 60 hoop, half sizes 50 and 30.
      {Rect, {{50, 30}, {-50, -30}}, {0, 0}, true},
      {Rect, {{50.0000009, 0}}, {0, 0}, true},
      {Rect, {{50.00001, 0}}, {0, 0}, false},
      {Rect, {{0, -30.1}}, {0, 0}, false},
      {Rect, {{110, 70}}, {60, 40}, true},  // moved by minus the centre
      {Rect, {{110, 71}}, {60, 40}, false},
      {Cap, {{50, 30}, {-50, 30}}, {0, 0}, true},
      {Cap, {{51, 0}}, {0, 0}, false},
      // The corner of the box lies outside the ellipse.
      {Round, {{50, 0}, {0, 30}, {-50, 0}, {0, -30}}, {0, 0}, true},
      {Round, {{50, 30}}, {0, 0}, false},
      {Round, {{35.35, 21.21}}, {0, 0}, true},
      {Round, {{35.5, 21.5}}, {0, 0}, false},
      {Round, {{60, 10}}, {10, 10}, true},
      {Round, {{0, std::nan("")}}, {0, 0}, false},
      {Rect, {}, {0, 0}, true},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const design::Hoop hoop{"h", 100, 60, rows[i].shape};
    EXPECT_EQ(hoop.fits_centred(rows[i].pts, rows[i].centre), rows[i].fits) << i;
  }
}

TEST(Caches, CopySharesCachesAndSurvivesInvalidation) {
  Design d;
  d.add(square_area(), Style::Tatami, 0);
  fill_caches(d.objects[0]);
  const design::BlockList* blocks = d.objects[0].blocks.get();

  const Design copy = d;
  EXPECT_EQ(copy.objects[0].blocks.get(), blocks);  // shared, not regenerated
  EXPECT_EQ(copy.objects[0].outline.get(), d.objects[0].outline.get());
  EXPECT_EQ(d.objects[0].blocks.use_count(), 2);

  // Moving the object resets its own pointers; the data lives on through the copy, whose use count
  // falls from 2 to 1.
  d.objects[0].translate({5, 0});
  EXPECT_FALSE(d.objects[0].blocks);
  EXPECT_FALSE(d.objects[0].outline);
  ASSERT_TRUE(copy.objects[0].blocks);
  EXPECT_EQ(copy.objects[0].blocks.use_count(), 1);
  EXPECT_EQ((*copy.objects[0].blocks)[0].points[1], (geom::Pt{2, 2}));
  EXPECT_EQ((*copy.objects[0].outline)[0].size(), 3u);
}

TEST(Caches, CopyReadOnAnotherThreadWhileOriginalIsEdited) {
  Design d;
  for (int i = 0; i < 50; ++i) d.add(square_area(), Style::Tatami, 0);
  for (EmbObject& o : d.objects) fill_caches(o);
  // Copied before the thread starts, so the copying itself cannot race with an edit. From then on
  // the reader uses copy while the main thread edits d.
  const Design copy = d;
  std::atomic<bool> ok{true};
  std::thread reader([&] {
    for (int round = 0; round < 200; ++round) {
      for (const EmbObject& o : copy.objects) {
        if (!o.blocks || (*o.blocks)[0].points.size() != 2) ok = false;
      }
    }
  });
  for (int round = 0; round < 200; ++round) {
    // The first round lets go of blocks the copy still shares, possibly while the reader is using
    // them; later rounds drop blocks that were made for d alone.
    d.invalidate_all();
    for (EmbObject& o : d.objects) fill_caches(o);
  }
  // The join must come before copy and ok go out of scope, since the reader holds both by
  // reference, and a thread destroyed while still joinable ends the program.
  reader.join();
  EXPECT_TRUE(ok);
}

TEST(Caches, EqualityIgnoresCaches) {
  Design a;
  a.add(open_path(), Style::Run, 0);
  Design b = a;
  // The fill comes after the copy, so a has no caches while b has both.
  fill_caches(b.objects[0]);
  EXPECT_EQ(a, b);
  b.objects[0].name = "Other";
  EXPECT_NE(a, b);
}

TEST(Caches, InvalidateAllDropsEveryCache) {
  Design d;
  d.add(open_path(), Style::Run, 0);
  d.add(square_area(), Style::Tatami, 0);
  for (EmbObject& o : d.objects) fill_caches(o);
  d.invalidate_all();
  for (const EmbObject& o : d.objects) EXPECT_FALSE(o.blocks || o.outline);
}

}  // namespace
