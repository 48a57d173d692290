/*
 * Checks which cards and controls the properties panel shows for a selection and how edits reach
 * the design. Some tests open a Panel window and act on named controls; others call the
 * app::properties helpers with designs or parameter sets of their own. Edits are made on a working
 * copy that is written back only when it differs, so the window tests compare the design with the
 * unsaved flag and, in places, the undo stack and the generated stitches. The helper tests cover
 * summaries, saved styles, tile sizes, and how several objects are compared and written without
 * levelling their differences.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "app/canvas_harness.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/harness.hpp"
#include "support/temp_dir.hpp"
#include "ui/access.hpp"

namespace {

namespace pr = app::properties;
using apptest::lettering_ab;
using apptest::Panel;
using apptest::two_stitches;
using design::params::Params;
using design::params::Style;
using ui::access::Role;

design::Shape line(double length) {
  return design::Path{{apptest::Node::corner({0, 0}), apptest::Node::corner({length, 0})}, false};
}

TEST(PropertiesPanel, ShowsTheCardsOfEachKind) {
  // The absent lists matter as much as the cards: applique and run have no underlay, and plain
  // stitches offer no stitch type to choose.
  struct Case {
    const char* what;
    design::Shape shape;
    Style style;
    std::vector<const char*> cards, absent;
  } cases[] = {
      {"plain stitches", two_stitches(), Style::Run, {"Thread", "Plain stitches", "Sequence"},
       {"Stitch type", "Stitch settings", "Saved styles", "Underlay"}},
      {"lettering", lettering_ab(), Style::SatinFill, {"Lettering", "Thread", "Stitch type", "Saved styles"},
       {"Path", "Shape", "Satin column"}},
      {"tatami", apptest::square(0, 0, 20, 20), Style::Tatami,
       {"Stitch type", "Stitch settings", "Underlay", "Sequence", "Shape", "Saved styles"}, {"Applique stages"}},
      {"applique", apptest::square(0, 0, 20, 20), Style::Applique, {"Applique stages"}, {"Underlay"}},
      {"run", line(20), Style::Run, {"Path"}, {"Underlay", "Applique stages"}},
  };
  for (Case& c : cases) {
    design::Design d;
    const auto id = d.add(c.shape, c.style, 0);
    Panel p(d, id);
    for (const char* card : c.cards) EXPECT_TRUE(p.card(card)) << c.what << ": " << card;
    for (const char* card : c.absent) EXPECT_FALSE(p.card(card)) << c.what << ": " << card;
    if (std::string_view(c.what) == "lettering") {
      EXPECT_LT(p.node("Lettering", Role::Button).y0, p.node("Thread", Role::Button).y0);
    }
  }
}

TEST(PropertiesPanel, HeaderCountsStitchesAndThePlaceInTheOrder) {
  design::Design d;
  std::uint64_t third = 0;
  for (int i = 0; i < 12; ++i) {
    const auto id = d.add(line(10 + i), i == 2 ? Style::Satin : Style::Run, 0);
    if (i == 2) third = id;
  }
  Panel p(d, third);
  const auto* o = p.app->design.find(third);
  ASSERT_TRUE(o->blocks);
  std::uint64_t n = 0;
  // The expected count is summed from the generated blocks, so it follows the stitch generator.
  // The check for more than zero keeps an empty result from passing as 0 stitches.
  for (const auto& b : *o->blocks) n += b.points.size();
  ASSERT_GT(n, 0u);
  EXPECT_TRUE(p.shown(std::to_string(n) + " stitches, 3 of 12", Role::Label));
  EXPECT_TRUE(p.shown("Object name", Role::TextField));
}

TEST(PropertiesPanel, WritesTheWorkingCopyBackOnlyWhenChanged) {
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 30, 30), Style::Tatami, 0);
  Panel p(d, id);
  // Kept for comparison: drawing the panel must leave the generated stitches as they are, and a
  // real edit must replace them.
  const auto blocks = p.app->design.find(id)->blocks;
  ASSERT_TRUE(blocks);
  p.settle();
  EXPECT_FALSE(p.app->unsaved);
  EXPECT_EQ(p.app->design.find(id)->blocks, blocks);  // nothing dropped

  p.type("Row spacing", "7");
  const auto* o = p.app->design.find(id);
  EXPECT_TRUE(p.app->unsaved);
  EXPECT_DOUBLE_EQ(o->params.spacing, 5.0);  // typed past the hard range, clamped
  EXPECT_NE(o->blocks, blocks);
  EXPECT_EQ(p.app->history.undo_stack.size(), 1u);
}

TEST(PropertiesPanel, CollapsedSettingsGiveNoGuideAction) {
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 30, 30), Style::Guided, 0);
  Panel p(d, id);
  const std::string draw = "\uE1D6  Draw a guide curve";
  ASSERT_TRUE(p.shown(draw, Role::Button));
  // Collapsing the card must hide the button along with its action. The card is opened again
  // before the next step, since click() throws when the named control is not shown.
  p.click("Stitch settings");
  EXPECT_FALSE(p.shown(draw, Role::Button));
  p.click("Stitch settings");
  p.click(draw);
  EXPECT_EQ(p.app->tool, app::Tool::Run);
  EXPECT_EQ(p.app->guide_target, id);
}

TEST(PropertiesPanel, CardsEndWhenACommandTakesTheObjectAway) {
  design::Design d;
  const auto first = d.add(apptest::square(0, 0, 30, 30), Style::Tatami, 0);
  const auto second = d.add(apptest::square(40, 0, 60, 30), Style::Tatami, 0);
  // Out of range: any card drawn for it would clamp and write it.
  d.find(second)->params.spacing = 0.01;
  Panel p(d, first);
  app::menu::Cmd remove;
  remove.tag = app::menu::Tag::Delete;
  // False means that no further cards may be drawn for this object: here the command has just
  // deleted it. The other object keeps its 0.01, so it was not taken up in its place.
  EXPECT_FALSE(pr::apply_style_pick(*p.app, first, {std::nullopt, remove}));
  EXPECT_EQ(p.app->design.find(second)->params.spacing, 0.01);
  EXPECT_TRUE(pr::apply_style_pick(*p.app, second, {std::nullopt, std::nullopt}) == false);  // not selected
}

TEST(PropertiesPanel, SeveralFillsTakeOnlyTheEditedValue) {
  design::Design d;
  const auto a = d.add(apptest::square(0, 0, 20, 20), Style::Tatami, 0);
  const auto b = d.add(apptest::square(30, 0, 50, 20), Style::Tatami, 0);
  d.find(a)->params.spacing = 0.40;
  d.find(b)->params.spacing = 0.45;
  Panel p(d, a);
  // Panel selects one object, so the second is added here and the panel drawn again. Spacings of
  // 0.40 and 0.45 must survive both that and an edit to another field.
  p.app->selection = {a, b};
  p.settle();
  EXPECT_FALSE(p.app->unsaved);
  p.type("Stitch length", "4");
  EXPECT_EQ(p.app->design.find(a)->params.stitch_len, 4.0);
  EXPECT_EQ(p.app->design.find(b)->params.stitch_len, 4.0);
  EXPECT_EQ(p.app->design.find(a)->params.spacing, 0.40);
  EXPECT_EQ(p.app->design.find(b)->params.spacing, 0.45);
  EXPECT_TRUE(p.app->unsaved);
}

TEST(PropertiesPanel, CardFlagsSurviveARestart) {
  test_support::TempDir state{"velmora-props-state"};
  // The string must outlive both panels because ImGui keeps the IniFilename pointer and does not
  // copy the text.
  const std::string ini = (state.path / "window.ini").string();
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 20, 20), Style::Tatami, 0);
  {
    // This window closes at the end of the block, when ImGui writes its settings, before the
    // second window reads them.
    Panel p(d, id, ini.c_str());
    ASSERT_TRUE(p.shown("Row spacing", Role::NumericField));
    p.click("Stitch settings");
    EXPECT_FALSE(p.shown("Row spacing", Role::NumericField));
  }
  Panel again(d, id, ini.c_str());
  EXPECT_TRUE(again.card("Stitch settings"));
  EXPECT_FALSE(again.shown("Row spacing", Role::NumericField));
}

TEST(PropertiesPanel, SaveNeedsANameAndReplacesTheSameName) {
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 20, 20), Style::Tatami, 0);
  Panel p(d, id);
  p.click("Saved styles");
  EXPECT_FALSE(p.node("Save", Role::Button).enabled);
  p.app->style_name = "   ";
  p.settle();
  EXPECT_FALSE(p.node("Save", Role::Button).enabled);
  p.app->style_name = "Dense";
  p.settle();
  p.click("Save");
  // A changed spacing tells the second save from the first. The name is set again because a save
  // clears it; the replaced entry ends up last in the list with 0.3.
  p.app->design.find(id)->params.spacing = 0.3;
  p.app->style_name = "Dense";
  p.settle();
  p.click("Save");
  const auto& styles = p.app->library.styles;
  ASSERT_EQ(std::ranges::count_if(styles, [](const auto& s) { return s.name == "Dense"; }), 1);
  EXPECT_EQ(styles.back().params.spacing, 0.3);
  EXPECT_TRUE(p.app->style_name.empty());
  EXPECT_EQ(p.app->toasts.back().text, "Saved style “Dense”");
}

TEST(PropertiesPanel, TilesChangeTheStyleOnlyWhenItDiffers) {
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 20, 20), Style::Tatami, 0);
  Panel p(d, id);
  EXPECT_EQ(p.node("Tatami fill", Role::Button).selected, true);
  // Picking the tile that is already selected is no edit. A different one loads that style's
  // defaults, so the spacing becomes 0.6.
  p.click("Tatami fill");
  EXPECT_FALSE(p.app->unsaved);
  p.click("Contour fill");
  EXPECT_EQ(p.app->design.find(id)->style, Style::Contour);
  EXPECT_EQ(p.app->design.find(id)->params.spacing, 0.6);  // the new style's defaults
  EXPECT_TRUE(p.app->unsaved);
  EXPECT_TRUE(p.shown("Ring spacing", Role::NumericField));
}

TEST(PropertiesPanel, AddedUnderlayLayersAreWrittenBack) {
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 20, 20), Style::Tatami, 0);
  Panel p(d, id);
  p.click("Fill");
  // The three layers must be in the design itself, not just in the panel's working copy.
  EXPECT_EQ(p.app->design.find(id)->params.underlay.size(), 3u);
}

TEST(PropertiesPanel, UngroupClearsEveryMember) {
  design::Design d;
  const auto a = d.add(line(10), Style::Run, 0);
  const auto b = d.add(line(20), Style::Run, 0);
  d.find(a)->group = 7;
  d.find(b)->group = 7;
  // Only one member is selected, yet the button has to clear the group number from both.
  Panel p(d, a);
  ASSERT_TRUE(p.shown("Ungroup", Role::Button));
  p.click("Ungroup");
  EXPECT_FALSE(p.app->design.find(a)->group);
  EXPECT_FALSE(p.app->design.find(b)->group);
  EXPECT_TRUE(p.app->unsaved);
}

TEST(PropertiesPanel, SatinPathOffersTheColumnUntilClosed) {
  design::Design d;
  const auto id = d.add(line(25.4), Style::Satin, 0);
  Panel p(d, id);
  // The card starts collapsed, so this click opens it. Closing the loop then withdraws the offer
  // to shape the width.
  p.click("Path");
  EXPECT_TRUE(p.shown("Shape the width point by point…", Role::Button));
  p.click("Closed loop", Role::Checkbox);
  EXPECT_TRUE(std::get<design::Path>(p.app->design.find(id)->shape.v).closed);
  EXPECT_FALSE(p.shown("Shape the width point by point…", Role::Button));
}

TEST(ShapeSummaries, CountPointsHolesAndLength) {
  design::Path open{{apptest::Node::corner({0, 0}), apptest::Node::corner({25.4, 0})}, false};
  EXPECT_EQ(pr::path_summary(open, true), "2 points, 1.00 in long");
  EXPECT_EQ(pr::path_summary(open, false), "2 points, 25.4 mm long");

  auto ring = [](double x, double y, double s) {
    const auto sq = apptest::square(x, y, x + s, y + s);
    return std::get<design::Area>(sq.v).rings[0];
  };
  struct Case {
    std::vector<design::geometry::Nodes> rings;
    const char* text;
  } cases[] = {
      {{ring(0, 0, 20)}, "4 points, 400 mm²"},
      {{ring(0, 0, 20), ring(5, 5, 5)}, "8 points, 1 hole, 375 mm²"},
      {{ring(0, 0, 20), ring(2, 2, 5), ring(10, 10, 5)}, "12 points, 2 holes, 350 mm²"},
  };
  // The first ring is the outline and later ones are holes, whose area is taken off: 20 × 20 =
  // 400, less 5 × 5 = 375, less another 25 = 350. Points are counted over all rings.
  for (const Case& c : cases) {
    design::Design d;
    const auto id = d.add(design::Area{c.rings}, Style::Tatami, 0);
    EXPECT_EQ(pr::area_summary(*d.find(id)), c.text);
  }
}

// ---- saved styles -------------------------------------------------------------

TEST(SavedStyles, OfferAllowedStylesBuiltInFirst) {
  production::SavedStyle mine{"Mine", Style::Tatami, Params::for_style(Style::Tatami)};
  production::SavedStyle line_style{"Line", Style::Run, Params::for_style(Style::Run)};
  // A run style does not suit an area, so Line is dropped and Mine comes last, after the built-in
  // ones.
  const auto offered = pr::offered_styles({mine, line_style}, design::ShapeKind::Area);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.back().name, "Mine");
  for (const auto& s : offered) EXPECT_TRUE(design::style_allowed(design::ShapeKind::Area, s.style)) << s.name;
  EXPECT_FALSE(pr::can_save("   "));
  EXPECT_TRUE(pr::can_save(" a "));

  std::vector<production::SavedStyle> lib{mine, line_style};
  production::SavedStyle again{"Mine", Style::Contour, Params::for_style(Style::Contour)};
  // Storing under a known name removes the old entry and appends the new one: Mine, Line becomes
  // Line, Mine.
  pr::store_style(lib, again);
  ASSERT_EQ(lib.size(), 2u);
  EXPECT_EQ(lib[0].name, "Line");
  EXPECT_EQ(lib[1].style, Style::Contour);
}

TEST(SavedStyles, AFailedSaveKeepsTheStyleInMemory) {
  test_support::TempDir dir{"velmora-props"};
  const std::string before = std::getenv("VELMORA_DATA_DIR") ? std::getenv("VELMORA_DATA_DIR") : "";
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 10, 10), Style::Tatami, 0);
  production::Library lib;
  // Spaces around the name are trimmed, giving Dense, and the caller's string is emptied after the
  // save.
  std::string name = "  Dense  ";
  ::setenv("VELMORA_DATA_DIR", (dir.path / "saved").c_str(), 1);
  auto ok = pr::save_style(lib, *d.find(id), name);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok, "Dense");
  EXPECT_TRUE(name.empty());
  // A data folder under a plain file cannot be written.
  const auto blocker = dir.path / "file";
  // The blocker is a file where a directory is needed, which fails even for root, unlike a folder
  // without write permission.
  std::FILE* f = std::fopen(blocker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ::setenv("VELMORA_DATA_DIR", (blocker / "inside").c_str(), 1);
  name = "Other";
  // Only the write to disk fails: the style is still added to the library and the name cleared,
  // while the error goes back to the caller.
  auto failed = pr::save_style(lib, *d.find(id), name);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Couldn't save the library: "));
  EXPECT_EQ(lib.styles.back().name, "Other");
  EXPECT_TRUE(name.empty());
  ::setenv("VELMORA_DATA_DIR", before.c_str(), 1);
}

// ---- tiles and several objects ------------------------------------------------

TEST(StyleTiles, SideAndTooltip) {
  // The side is held between 26 and 34: eleven tiles in 200 would get about 18 and are raised, two
  // in 1000 are cut to 34. Seven in 214 fit at 30 each.
  EXPECT_EQ(pr::tile_side(200, 11), 26.f);
  EXPECT_EQ(pr::tile_side(1000, 2), 34.f);
  EXPECT_EQ(pr::tile_side(4 + 7 * 30, 7), 30.f);
  EXPECT_EQ(pr::tile_tooltip(Style::Satin),
            "Satin\n\nSatin close stitches across a column: borders and lettering.\nSwitching keeps the shape and "
            "regenerates the stitches.");
  EXPECT_EQ(design::allowed_styles(design::ShapeKind::Column).size(), 2u);
  EXPECT_EQ(design::allowed_styles(design::ShapeKind::Text).size(), 6u);
  EXPECT_TRUE(design::allowed_styles(design::ShapeKind::Stitches).empty());
}

TEST(MixedFlags, FlagOnlyRealDifferences) {
  Params a = Params::for_style(Style::Tatami), b = a;
  EXPECT_FALSE(pr::Mixed::of(std::vector<Params>{a}).any());
  b.spacing = 0.40;
  a.spacing = 0.45;
  EXPECT_EQ(pr::Mixed::of(std::vector<Params>{a, b}), (pr::Mixed{.spacing = true}));
  b = a;
  // A difference of 1e-10 is too small to count. NaN compares unequal to everything, itself
  // included, so a plain inequality would flag it; the flags must stay clear.
  b.spacing += 1e-10;
  b.angle = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(pr::Mixed::of(std::vector<Params>{a, b}).any());
  b.motif = design::params::MotifKind::Diamond;
  EXPECT_EQ(pr::Mixed::of(std::vector<Params>{a, b}), (pr::Mixed{.motif = true}));
}

TEST(MultiSettings, WriteOnlyWhatChanged) {
  design::Design d;
  const auto t1 = d.add(apptest::square(0, 0, 10, 10), Style::Tatami, 0);
  const auto t2 = d.add(apptest::square(20, 0, 30, 10), Style::Tatami, 0);
  d.find(t1)->params.spacing = 0.40;
  d.find(t2)->params.spacing = 0.45;
  std::vector<std::uint64_t> sel{t1, t2};
  auto targets = pr::multi_targets(d, sel);
  ASSERT_EQ(targets.size(), 2u);
  const Params snapshot = targets[0]->params;
  // The working copy starts as the first target's values, and just the fields that differ from the
  // snapshot are written. The second object therefore keeps its 0.45 though the copy holds 0.40.
  Params working = snapshot;
  EXPECT_FALSE(pr::multi_write_back(targets, true, working, snapshot, {}));
  working.stitch_len = 4.0;
  ASSERT_TRUE(pr::multi_write_back(targets, true, working, snapshot, {.stitch_len = true}));
  EXPECT_EQ(d.find(t1)->params.stitch_len, 4.0);
  EXPECT_EQ(d.find(t2)->params.stitch_len, 4.0);
  EXPECT_EQ(d.find(t1)->params.spacing, 0.40);
  EXPECT_EQ(d.find(t2)->params.spacing, 0.45);

  // Passes: untouched values stay, a new value reaches both.
  design::Design r;
  const auto r1 = r.add(line(10), Style::Run, 0);
  const auto r2 = r.add(line(20), Style::Run, 0);
  r.find(r1)->params.repeats = 1;
  r.find(r2)->params.repeats = 3;
  std::vector<std::uint64_t> runs{r1, r2};
  auto rt = pr::multi_targets(r, runs);
  Params rs = rt[0]->params, rw = rs;
  // The copy holds the first run's 1 repeat, which must not overwrite the 3 of the second when
  // another field is edited.
  rw.min_len = 0.5;
  pr::multi_write_back(rt, true, rw, rs, {.min_len = true});
  EXPECT_EQ(r.find(r2)->params.repeats, 3);
  // Differing from the snapshot is enough: 2 against 1 reaches both runs with no flag set.
  rw.repeats = 2;
  pr::multi_write_back(rt, true, rw, rs, {});
  EXPECT_EQ(r.find(r1)->params.repeats, 2);
  EXPECT_EQ(r.find(r2)->params.repeats, 2);
}

TEST(MultiSettings, MixedTypesSetOnlyTheDirectionOfFills) {
  design::Design d;
  const auto fill = d.add(apptest::square(0, 0, 10, 10), Style::Tatami, 0);
  const auto satin = d.add(line(20), Style::Satin, 0);
  const auto edited = d.add(apptest::square(20, 0, 30, 10), Style::Tatami, 0);
  // An empty list still counts: having a value marks the object as edited by hand, so it is no
  // longer a target.
  d.find(edited)->manual = std::vector<design::ManualStitch>{};
  std::vector<std::uint64_t> sel{fill, satin, edited};
  auto targets = pr::multi_targets(d, sel);
  ASSERT_EQ(targets.size(), 2u);  // the hand-edited fill is left out
  EXPECT_EQ(pr::direction_count(targets), 1u);
  EXPECT_EQ(pr::multi_direction_note(1),
            "Sets the direction of the 1 selected object that have one. Select objects of one stitch type to edit the "
            "rest of their settings.");
  const Params snapshot = targets[0]->params;
  Params working = snapshot;
  working.angle = 10;
  const double satin_angle = d.find(satin)->params.angle;
  // With false passed for objects of different types, the angle goes to the fill alone; the satin
  // line is not counted as having a direction and keeps its own value.
  ASSERT_TRUE(pr::multi_write_back(targets, false, working, snapshot, {.angle = true}));
  EXPECT_EQ(d.find(fill)->params.angle, 10);
  EXPECT_EQ(d.find(satin)->params.angle, satin_angle);

  d.find(fill)->manual = std::vector<design::ManualStitch>{};
  d.find(satin)->manual = std::vector<design::ManualStitch>{};
  EXPECT_TRUE(pr::multi_targets(d, sel).empty());
}

}  // namespace
