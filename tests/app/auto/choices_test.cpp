/*
 * Checks the plain functions behind the colour list, thread picker, part card, settings column and
 * subject row, by giving them hand-built values and comparing what comes back. The colour tests
 * start from one four-colour analysis and add the regions, drops, words or gradient groups they
 * need, while the part tests share a small preview whose region map is built from its own regions.
 * Choices are applied to an AutoOpts value, so the tests compare whole edit and kind lists, order
 * included.
 */
#include <gtest/gtest.h>

#include "app/auto/columns.hpp"

namespace {

namespace ws = app::workspace;
using autodigitize::RegionKind;
using autodigitize::Rgb;
namespace edit = autodigitize::edit;

// Detected colours: red, green, blue, grey, each with its thread.
autodigitize::Analysis analysis() {
  autodigitize::Analysis a;
  const Rgb colours[] = {{200, 30, 40}, {30, 160, 60}, {20, 35, 110}, {128, 128, 128}};
  int n = 0;
  for (const Rgb& c : colours) {
    // Swatches and threads run in parallel: index n in both stands for the same colour, and
    // regions, dropped and groups refer to colours by that index. Only thread 1 has a code, which
    // lets the label tests see a row with a code and one without.
    a.swatches.push_back({autodigitize::color::oklab(c), 10});
    a.threads.push_back({"Thread " + std::to_string(n), c, n == 1 ? "1234" : "", "", 0});
    ++n;
  }
  return a;
}

Rgb rgb_of(const autodigitize::Analysis& a, std::size_t i) { return ws::detected_rgb(a, i); }

TEST(ColourList, RowsAndMergeTargets) {
  autodigitize::Analysis a = analysis();
  a.regions.resize(2);
  a.regions[0].colour = 0;
  a.regions[1].colour = 2;
  a.dropped = {1};
  // Colour 3 is unused and not dropped: no row, no target.
  EXPECT_EQ(ws::colour_rows(a), (std::vector<std::size_t>{0, 1, 2}));
  // A dropped colour keeps its row but can't be merged into, so colour 1 is in the first list and
  // not in this one.
  EXPECT_EQ(ws::merge_targets(a), (std::vector<std::size_t>{0, 2}));
  a.words.push_back({{"HI", {}}, a.threads[3]});
  EXPECT_EQ(ws::colour_rows(a), (std::vector<std::size_t>{0, 1, 2, 3})) << "a lifted word's thread is in use";
  EXPECT_EQ(ws::row_label(a, 1), "1234 Thread 1");
  EXPECT_EQ(ws::row_label(a, 0), "Thread 0");
}

TEST(ColourList, AThreeColourGradientIsOneRow) {
  autodigitize::Analysis a = analysis();
  a.regions.resize(3);
  for (std::size_t i = 0; i < 3; ++i) a.regions[i].colour = i;
  // The group is out of order on purpose. Its row is the colour listed first, 1, not the smallest
  // index, and colours 0 and 2 lose their own rows although regions use them.
  a.groups = {{1, 0, 2}};
  EXPECT_EQ(ws::colour_rows(a), (std::vector<std::size_t>{1}));
  EXPECT_EQ(ws::row_label(a, 1), "Thread 1 (a gradient)");
}

TEST(ColourList, RequestsApplyInOrder) {
  const autodigitize::Analysis a = analysis();
  // near_red is 3, 2 and 2 steps away from red, so the cases below only pass if colours are
  // matched with some tolerance and not by equality.
  const Rgb red = rgb_of(a, 0), near_red{203, 32, 42}, blue = rgb_of(a, 2);
  struct Case {
    std::string name;
    ws::ListRequests req;
    std::vector<autodigitize::ColourEdit> edits_after;
    std::vector<Rgb> drop_after;
    bool background_after;
  };
  const design::Thread gold{"Gold", {230, 180, 40}, "", "", 0};
  const std::vector<autodigitize::ColourEdit> start = {edit::Drop{near_red}, edit::Merge{red, blue},
                                                        edit::Assign{red, gold}, edit::Drop{blue}};
  // Each case sends one request to the same starting edits. "Don't sew" appends its edit even when
  // an equal one is there and leaves the drop list as it was. "Sew it" for red takes out the drop
  // of near_red and the merge of red, in the edits and in the drop list, but keeps the thread
  // assigned to red and the drop of blue. A colour close to nothing changes nothing. Removing the
  // background is on by default, and the background request turns it off.
  const std::vector<Case> cases = {
      {"don't sew", {edit::Drop{blue}, {}, false, {}}, {start[0], start[1], start[2], start[3], edit::Drop{blue}},
       {near_red, blue}, true},
      {"sew it", {{}, red, false, {}}, {start[2], start[3]}, {blue}, true},
      {"background", {{}, {}, true, {}}, start, {near_red, blue}, false},
      {"nothing to bring back", {{}, Rgb{250, 250, 250}, false, {}}, start, {near_red, blue}, true},
  };
  for (const Case& c : cases) {
    autodigitize::AutoOpts o;
    o.edits = start;
    o.drop = {near_red, blue};
    ws::AutoState s;
    ws::apply_requests(c.req, o, s);
    EXPECT_EQ(o.edits, c.edits_after) << c.name;
    EXPECT_EQ(o.drop, c.drop_after) << c.name;
    EXPECT_EQ(o.remove_background, c.background_after) << c.name;
  }
  autodigitize::AutoOpts o;
  ws::AutoState s;
  s.thread_query = "old";
  // Asking to pick a thread for red also clears the old search text, so the picker opens on the
  // full chart instead of the last search.
  ws::apply_requests({{}, {}, false, red}, o, s);
  EXPECT_EQ(s.picking, (std::optional<std::array<std::uint8_t, 3>>{red}));
  EXPECT_TRUE(s.thread_query.empty());
}

TEST(ThreadPicker, AChosenThreadReplacesAnAssignOfTheSameColour) {
  autodigitize::AutoOpts o;
  const design::Thread gold{"Gold", {230, 180, 40}, "", "", 0}, lemon{"Lemon", {240, 230, 60}, "", "", 0};
  o.edits = {edit::Assign{{200, 30, 40}, gold}, edit::Drop{{200, 30, 40}}, edit::Assign{{20, 35, 110}, gold}};
  // The colour given is 2, 1 and 1 away from the first assign, close enough to replace it. The new
  // assign goes to the end and isn't written in place, and the drop of that same colour stays,
  // because only assigns are replaced.
  ws::assign_thread(o, {202, 31, 41}, lemon);
  const std::vector<autodigitize::ColourEdit> want = {edit::Drop{{200, 30, 40}}, edit::Assign{{20, 35, 110}, gold},
                                                       edit::Assign{{202, 31, 41}, lemon}};
  EXPECT_EQ(o.edits, want);
}

TEST(ThreadPicker, CandidatesAreTheNearestFortyMatches) {
  production::Palette chart;
  chart.name = "Chart";
  // 300 rows: greys from dark to light, every row's twin (same colour) right after it.
  for (int i = 0; i < 300; ++i) {
    // Integer division makes the twins: i / 2 runs from 0 to 149, so rows 0 and 1 get grey 0, rows
    // 2 and 3 get 1, and rows 298 and 299 get 255. Each pair is lighter than the one before, so
    // distance from black follows chart order.
    const auto v = static_cast<std::uint8_t>(i / 2 * 255 / 149);
    chart.threads.push_back({std::to_string(1000 + i), i % 3 == 0 ? "Silver Grey" : "Slate", {v, v, v}, "", ""});
  }
  const Rgb black{0, 0, 0};
  const auto all = ws::thread_candidates(chart, "", black);
  ASSERT_EQ(all.size(), ws::PICK_ROWS);
  for (std::size_t k = 0; k < all.size(); ++k) EXPECT_EQ(all[k].first, k) << "nearest first, twins in chart order";
  struct Case {
    std::string query;
    std::size_t first;
    std::size_t count;
  };
  // The search covers codes and names and ignores case. "Silver Grey" is on 100 rows and "Slate"
  // on 200, so both are cut to 40, and the first slate is row 1, since row 0 is silver.
  const Case cases[] = {{"1299", 299, 1}, {"silver", 0, 40}, {"SILVER grey", 0, 40}, {"slate", 1, 40}, {"navy", 0, 0}};
  for (const Case& c : cases) {
    const auto rows = ws::thread_candidates(chart, c.query, black);
    ASSERT_EQ(rows.size(), c.count) << c.query;
    if (c.count > 0) {
      EXPECT_EQ(rows.front().first, c.first) << c.query;
    }
  }
}

// Three regions of areas 50, 80 and 80 on a 3 × 1 working image.
ws::Preview three_parts() {
  ws::Preview p;
  p.analysis.labels = *autodigitize::raster::Labels::make(3, 1);
  p.analysis.regions.resize(3);
  const double areas[] = {50, 80, 80};
  for (std::uint32_t i = 0; i < 3; ++i) {
    p.analysis.regions[i].area = areas[i];
    // Region i owns pixel i, and its anchor is the middle of that pixel. With 1 mm per pixel,
    // lengths are the same number in both units.
    p.analysis.regions[i].pixels = {i};
    p.analysis.regions[i].anchor = {i + 0.5, 0.5};
  }
  p.analysis.mm_per_px = 1.0;
  // The map is made from the regions' pixel lists, so it has to come after they are filled.
  p.regions = ws::region_map(p.analysis, 3, 1);
  return p;
}

TEST(PartCard, OrderAndStepping) {
  const ws::Preview p = three_parts();
  const auto order = ws::parts_order(p.analysis);
  // Largest first, and the two parts of area 80 keep their index order. Stepping wraps at both
  // ends, and with no part chosen, next gives the first and previous the last.
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 0}));
  EXPECT_EQ(ws::next_part(order, std::nullopt), 1u);
  EXPECT_EQ(ws::previous_part(order, std::nullopt), 0u);
  EXPECT_EQ(ws::next_part(order, 0), 1u);
  EXPECT_EQ(ws::previous_part(order, 1), 0u);
  // On a tie this gives the later part: the anchor is that of region 2, while the order above
  // begins with region 1.
  EXPECT_EQ(ws::largest_part(p.analysis), (geom::Pt{2.5, 0.5}));
  EXPECT_EQ(ws::region_at(p, {2.9, 0.2}), 2u);
  // Cutting -0.2 towards zero would give column 0 and so find region 0. The column has to be
  // rounded down before the bounds are checked.
  EXPECT_EQ(ws::region_at(p, {-0.2, 0.5}), std::nullopt) << "a point just left of the image is on no part";
}

TEST(PartCard, Captions) {
  autodigitize::Region r;
  r.suggested = RegionKind::Fill;
  struct Case {
    double width;
    RegionKind kind;
    std::string caption;
  };
  // A width of 7.0 still counts as plain satin, and anything wider gets the other caption. Only
  // the kind that equals the region's suggestion is marked as suggested.
  const Case cases[] = {
      {7.0, RegionKind::Satin, "Satin"},
      {7.1, RegionKind::Satin, "Fill with satin arms"},
      {3.0, RegionKind::Fill, "Fill (suggested)"},
      {3.0, RegionKind::DontSew, "Don't sew"},
  };
  for (const Case& c : cases) {
    r.width = c.width;
    EXPECT_EQ(ws::kind_caption(r, c.kind), c.caption);
  }
}

TEST(PartCard, ChoicesKeepOneEntryPerPart) {
  const ws::Preview p = three_parts();
  autodigitize::AutoOpts o;
  ws::choose_kind(o, p, {1.5, 0.5}, RegionKind::Run, RegionKind::Fill);
  ASSERT_EQ(o.kinds.size(), 1u);
  ws::choose_kind(o, p, {1.5, 0.5}, RegionKind::Fill, RegionKind::Fill);
  EXPECT_TRUE(o.kinds.empty()) << "the suggestion needs no entry";
  // The point (1.1, 0.9) is in pixel 1, the same part as (1.5, 0.5), so its entry must go. The
  // entry at (0.5, 0.5) is on part 0 and stays, ahead of the new one.
  o.kinds = {{{1.1, 0.9}, RegionKind::Satin}, {{0.5, 0.5}, RegionKind::Run}};
  ws::choose_kind(o, p, {1.5, 0.5}, RegionKind::DontSew, RegionKind::Fill);
  const std::vector<std::pair<geom::Pt, RegionKind>> want = {{{0.5, 0.5}, RegionKind::Run},
                                                             {{1.5, 0.5}, RegionKind::DontSew}};
  EXPECT_EQ(o.kinds, want) << "an older entry on the same part at another point is replaced";
}

TEST(SettingsColumn, ColourCountsAndNotes) {
  EXPECT_EQ(ws::counted_colours(nullptr), 6u);
  ws::Preview p;
  struct Found {
    std::size_t found, count;
  };
  // The count found is held between 1 and 15, and without a preview it is 6.
  for (const Found f : {Found{0, 1}, Found{40, 15}, Found{7, 7}}) {
    p.analysis.colours_found = f.found;
    EXPECT_EQ(ws::counted_colours(&p), f.count);
  }
  struct Typed {
    double typed;
    std::size_t stored;
  };
  // Typed values are rounded first and then held to the same range: 7.5 becomes 8, 6.49 becomes 6,
  // 0 becomes 1 and 99 becomes 15.
  for (const Typed t : {Typed{7.5, 8}, Typed{0, 1}, Typed{99, 15}, Typed{6.49, 6}})
    EXPECT_EQ(ws::typed_colours(t.typed), t.stored) << t.typed;
  p.result.notes = {"A note."};
  p.dense_cells = 1;
  // The density note comes after the result's own notes, in the singular for one spot, and is left
  // out when there are none.
  EXPECT_EQ(ws::notes_of(p).back(),
            "1 spot is denser than the machine likes: stitches there may pucker the fabric or break needles. Lighter "
            "fill spacing helps.");
  p.dense_cells = 3;
  EXPECT_TRUE(ws::notes_of(p).back().starts_with("3 spots are denser"));
  p.dense_cells = 0;
  EXPECT_EQ(ws::notes_of(p), std::vector<std::string>{"A note."});
}

}  // namespace

namespace {

TEST(SubjectRow, AMaskWithoutAByteOf128FindsNothing) {
  struct Case {
    std::vector<std::uint8_t> grey;
    bool nothing;
  };
  // The limit includes 128 itself, so 127 is still nothing, and an empty mask of width 0 also
  // finds nothing.
  const Case cases[] = {{{0, 127, 90}, true}, {{0, 128}, false}, {{}, true}};
  for (const Case& c : cases) {
    const autodigitize::Subject s{std::make_shared<const vision::Mask>(
        vision::Mask{static_cast<std::uint32_t>(c.grey.size()), 1, c.grey})};
    EXPECT_EQ(app::workspace::finds_nothing(s), c.nothing);
  }
}

}  // namespace
