/*
 * Checks the status bar from the inside out: formatting numbers, times and sizes, counting a
 * pattern, building the stats, choosing which fit, and judging the design against the hoop. These
 * steps are plain functions tested on hand-made input. In use they form a chain: count reads the
 * pattern, build_stats turns the counts into labels, values and click targets, and fit_stats
 * decides what is shown in the space left by the simulation controls. The last tests click the
 * finished bar in a test window and look for the effect on the app.
 */
#include "app/panels/status_bar.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "fixtures/samples.hpp"
#include "stitch/generate.hpp"
#include "ui/access.hpp"

namespace {

namespace panels = app::panels;
using stitch::Cmd;

TEST(StatusBar, FormatThousands) {
  // The values sit around the places where a comma is added: 999 has none, 1000 has one, and
  // 1234567 needs two.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {1234567, "1,234,567"}, {100000, "100,000"}};
  for (const auto& [n, want] : cases) EXPECT_EQ(panels::format_thousands(n), want) << n;
}

TEST(StatusBar, SewTimeEstimate) {
  // The estimate is stitches over speed, plus about 0.067 minutes for a trim and 0.3 for a colour
  // change. Changes are one fewer than the colours, and zero colours must give zero changes and
  // not wrap round, as the counts are unsigned.
  const struct {
    std::uint64_t stitches, trims, colours;
    std::uint32_t speed;
    const char* want;
  } cases[] = {
      {1500, 0, 1, 600, "~2 min"},       // exactly 2.5: the half goes to the even 2
      {1499, 1, 1, 600, "~3 min"},       // 2.498 + 0.067 = 2.565
      {0, 5, 3, 600, "\u2013"},          // no stitches
      {599, 0, 1, 600, "under 1 min"},
      {5, 0, 1, 0, "~5 min"},            // speed 0 counts as one stitch a minute
      {22200, 0, 1, 600, "~37 min"},
      {600, 0, 5, 600, "~2 min"},        // 1 + four changes of 0.3
      {1500, 0, 0, 600, "~2 min"},       // no colour block adds nothing
  };
  for (const auto& c : cases) {
    panels::Counts k;
    k.stitches = c.stitches;
    k.trims = c.trims;
    k.colours = c.colours;
    // The stitch count is passed beside the minutes because it alone decides on the dash: trims
    // and colour changes give a time above zero even without stitches.
    EXPECT_EQ(panels::sew_time_text(c.stitches, panels::sew_minutes(k, c.speed)), c.want) << c.stitches;
  }
  panels::Counts five;
  five.stitches = 600;
  five.colours = 5;
  // 600 stitches at 600 a minute take 1 minute, and the four changes between five colours add 4 *
  // 0.3 = 1.2.
  EXPECT_DOUBLE_EQ(panels::sew_minutes(five, 600), 1.0 + 1.2);
}

// Size and hoop fit keep their defaults, so a test that needs a hoop warning sets hoop_fit itself.
panels::StatInputs inputs(std::uint64_t stitches, std::uint64_t colours, std::uint64_t trims, std::uint64_t stops) {
  panels::StatInputs in;
  in.counts.stitches = stitches;
  in.counts.colours = colours;
  in.counts.trims = trims;
  in.counts.stops = stops;
  in.machine_speed = 1000;
  return in;
}

TEST(StatusBar, ValuesAndLabels) {
  const struct {
    std::uint64_t n;
    const char *stitch, *colour, *trim, *stop;
  } cases[] = {
      {0, "stitches", "colours", "trims", "stops"},
      {1, "stitch", "colour", "trim", "stop"},
      {2, "stitches", "colours", "trims", "stops"},
  };
  for (const auto& c : cases) {
    // The same number goes into all four counts, so one row checks the singular or plural of each
    // label. Zero takes the plural.
    const auto s = panels::build_stats(inputs(c.n, c.n, c.n, c.n));
    EXPECT_EQ(s[panels::STITCHES].label, c.stitch);
    EXPECT_EQ(s[panels::COLOURS].label, c.colour);
    EXPECT_EQ(s[panels::TRIMS].label, c.trim);
    EXPECT_EQ(s[panels::STOPS].label, c.stop);
  }
  // Only the stitch count has separators.
  const auto s = panels::build_stats(inputs(12345, 1234, 1000, 1));
  EXPECT_EQ(s[panels::STITCHES].value, "12,345");
  EXPECT_EQ(s[panels::COLOURS].value, "1234");
  EXPECT_EQ(s[panels::TRIMS].value, "1000");
  // Only the beginning is compared, just far enough to show that the speed is filled in.
  EXPECT_EQ(s[panels::SEW_TIME].tooltip.substr(0, 30), "At 1000 stitches a minute, plu");
  // Having no target makes this stat plain text, whereas the others checked below lead somewhere
  // when clicked.
  EXPECT_FALSE(s[panels::SEW_TIME].target);
  EXPECT_EQ(s[panels::STITCHES].target, panels::StatTarget::Checks);
  EXPECT_EQ(s[panels::COLOURS].target, panels::StatTarget::Threads);
  EXPECT_EQ(s[panels::SIZE].target, panels::StatTarget::FitDesign);
}

TEST(StatusBar, SizeTextInBothUnits) {
  // 102.4 / 25.4 is 4.031 and 87.9 / 25.4 is 3.461, each shown with two decimals; millimetres get
  // one.
  EXPECT_EQ(panels::size_text(102.4, 87.9, production::Units::Inches), "4.03 in \u00d7 3.46 in");
  EXPECT_EQ(panels::size_text(102.4, 88.0, production::Units::Millimetres), "102.4 mm \u00d7 88.0 mm");
  EXPECT_EQ(panels::size_text(0, 0, production::Units::Millimetres), "0.0 mm \u00d7 0.0 mm");
}

// Every stat 100 wide: with spacing each takes 104.
std::vector<std::string_view> visible(const std::vector<panels::Stat>& stats, float available, bool simulating,
                                      bool stops) {
  // The widths are given and not measured from text, so the limits below are exact numbers that
  // depend on no font.
  const std::vector<float> widths(stats.size(), 100);
  const auto shown = panels::fit_stats(stats, widths, panels::stats_budget(available, simulating), stops);
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < stats.size(); ++i) {
    if (shown[i]) out.push_back(stats[i].label);
  }
  return out;
}

TEST(StatusBar, NarrowingHidesByPriority) {
  const auto stats = panels::build_stats(inputs(10, 2, 2, 2));
  // Room kept for the simulation: 384 + 6, or 424 + 6 while it is shown.
  using V = std::vector<std::string_view>;
  // Written in the order shown, which is also the order of importance: as room runs out the stats
  // go from the right.
  const V all{"stitches", "colours", "trims", "stops", "size", "sew time"};
  // 390 + 6 * 104 = 1014 is exactly enough for all six. One less costs the sew time.
  EXPECT_EQ(visible(stats, 390 + 6 * 104, false, true), all);
  EXPECT_EQ(visible(stats, 390 + 6 * 104 - 1, false, true), (V{"stitches", "colours", "trims", "stops", "size"}));
  // Showing the simulation takes 40 more, so the same limit moves up from 1014 to 1054.
  EXPECT_EQ(visible(stats, 430 + 6 * 104 - 1, true, true), (V{"stitches", "colours", "trims", "stops", "size"}));
  EXPECT_EQ(visible(stats, 430 + 6 * 104, true, true), all);
  EXPECT_EQ(visible(stats, 390 + 4 * 104, false, true), (V{"stitches", "colours", "trims", "stops"}));
  EXPECT_EQ(visible(stats, 390 + 3 * 104, false, true), (V{"stitches", "colours", "trims"}));
  EXPECT_EQ(visible(stats, 390 + 2 * 104, false, true), (V{"stitches", "colours"}));
  EXPECT_EQ(visible(stats, 390 + 1 * 104, false, true), (V{"stitches"}));
  // The stitch count stays even when there is no room at all.
  EXPECT_EQ(visible(stats, 0, false, true), (V{"stitches"}));
  // Without stops the stop stat is never drawn, however wide the bar.
  EXPECT_EQ(visible(stats, 5000, false, false), (V{"stitches", "colours", "trims", "size", "sew time"}));
  // A design larger than the hoop keeps its size stat.
  // So does one partly outside it.
  for (const auto fit : {stitch::diagnostics::HoopFit::TooLarge, stitch::diagnostics::HoopFit::Outside}) {
    auto big = inputs(10, 2, 2, 2);
    big.hoop_fit = fit;
    const auto warned = panels::build_stats(big);
    // The warning is carried by the size stat's label, so the expected list below has to use the
    // label from the warned stats and not the word size.
    EXPECT_TRUE(panels::hoop_warning(warned[panels::SIZE].label));
    EXPECT_EQ(visible(warned, 0, false, true), (V{"stitches", warned[panels::SIZE].label}));
  }
  EXPECT_FALSE(panels::hoop_warning(panels::build_stats(inputs(10, 2, 2, 2))[panels::SIZE].label));
}

TEST(StatusBar, WidgetsPlainDropsIconGlyphs) {
  // Only the icon glyph goes; the two spaces after it stay.
  EXPECT_EQ(panels::widgets_plain("\uE03E  Velmora 2.1 is available"), "  Velmora 2.1 is available");
  // U+E000 and U+F8FF are the two ends of the range that is dropped, and U+F900 is the first
  // character past it, which must survive.
  EXPECT_EQ(panels::widgets_plain("a\uE000b\uF8FFc\uF900d"), "abc\uF900d");
  // Ordinary characters of more than one byte must not be damaged.
  EXPECT_EQ(panels::widgets_plain("caf\u00e9 \u00d7 \u2013"), "caf\u00e9 \u00d7 \u2013");
  EXPECT_EQ(panels::widgets_plain(""), "");
}

// A design with one line from (20, 0) to (40, 0): its box is centred at (30, 0).
design::Design line_design(design::Hoop hoop) {
  design::Design d;
  d.hoop = hoop;
  design::Shape::Path path;
  path.nodes = {design::geometry::Node::corner({20, 0}), design::geometry::Node::corner({40, 0})};
  d.add(design::Shape{path}, design::params::Style::Run, 0);
  return d;
}

// Needle points are measured from the hoop's centre, the origin, as placed;
// a design outside it that fits once centred is only outside.
TEST(StatusBar, HoopFitAsPlacedAndCentred) {
  using stitch::diagnostics::HoopFit;
  const design::Hoop rect{"Rect", 100, 100, design::HoopShape::Rect};
  const design::Hoop round{"Round", 100, 100, design::HoopShape::Round};
  // Needle positions are in tenths of a millimetre, and both hoops reach 50 mm from the centre.
  // The fit as placed comes first: -20.1 mm is inside although it lies 50.1 mm from the objects'
  // centre. For the round hoop the distance counts: 35.4 mm both ways is 50.06 mm out, just too
  // far, and 35.3 mm both ways is 49.92 mm.
  const struct {
    design::Hoop hoop;
    stitch::Stitch s;
    HoopFit fit;
  } cases[] = {
      {rect, {500, 0, Cmd::Stitch}, HoopFit::Inside},   // on the hoop's edge
      {rect, {501, 0, Cmd::Stitch}, HoopFit::Outside},  // 30 to 50.1 mm fits once centred
      {rect, {801, 0, Cmd::Stitch}, HoopFit::TooLarge}, // 50.1 mm right of the objects' centre
      {rect, {-201, 0, Cmd::Stitch}, HoopFit::Inside},
      {rect, {801, 0, Cmd::Jump}, HoopFit::Inside},     // jumps are not sewn
      {round, {500, 0, Cmd::Stitch}, HoopFit::Inside},
      {round, {354, 354, Cmd::Stitch}, HoopFit::Outside},  // on the diagonal, just outside
      {round, {353, 353, Cmd::Stitch}, HoopFit::Inside},
      {round, {300 + 354, 354, Cmd::Stitch}, HoopFit::TooLarge},
  };
  for (const auto& c : cases) {
    stitch::Pattern p;
    // The other entries sit at (30, 0) mm, the centre of the line and well inside the hoop, so
    // only the stitch from the row can decide the result.
    p.stitches = {{300, 0, Cmd::Stitch}, c.s, {300, 0, Cmd::End}};
    EXPECT_EQ(panels::hoop_fit(p, line_design(c.hoop)), c.fit) << c.s.x << "," << c.s.y;
  }
}

TEST(StatusBar, RememberedBoxesFollowRegeneratedStitches) {
  lettering::FontCache fonts;
  auto d = fixtures::build("routed-logo", fonts);
  ASSERT_TRUE(d) << d.error();
  stitch::ensure_cache(*d, fonts);
  // Keeps boxes between calls. Each result obtained with it is compared with one worked out
  // without it, so a stale box would show up as a difference.
  panels::BoxMemo memo;
  const geom::Pt before = panels::objects_centre(*d, &memo);
  EXPECT_EQ(before, panels::objects_centre(*d));
  EXPECT_EQ(panels::objects_centre(*d, &memo), before);
  d->objects.front().translate({0, 300});  // far below the others
  // Makes new stitches for the moved object. The memo is passed on unchanged and has to notice by
  // itself that its remembered box is out of date.
  stitch::ensure_cache(*d, fonts);
  const geom::Pt after = panels::objects_centre(*d, &memo);
  EXPECT_EQ(after, panels::objects_centre(*d));
  EXPECT_NE(after, before);
}

TEST(StatusBar, CountsAndExtent) {
  stitch::Pattern p;
  // The trim lies far away at 500 mm, so including its position by mistake could not be missed.
  // Jumps widen the extent but do not count as stitches.
  p.stitches = {{0, 0, Cmd::Jump},    {100, 50, Cmd::Stitch}, {-20, 0, Cmd::Stitch}, {5000, 5000, Cmd::Trim},
                {0, 300, Cmd::Jump},  {0, 0, Cmd::Stop},      {10, 10, Cmd::ColorChange}, {0, 0, Cmd::End}};
  p.colors.resize(2);
  const panels::Counts c = panels::count(p);
  EXPECT_EQ(c.stitches, 2u);
  EXPECT_EQ(c.trims, 1u);
  EXPECT_EQ(c.stops, 1u);
  EXPECT_EQ(c.colours, 2u);
  EXPECT_DOUBLE_EQ(c.width_mm, 12.0);   // -2 to 10 mm; the trim's position is left out
  EXPECT_DOUBLE_EQ(c.height_mm, 30.0);  // the jump at 30 mm counts
}

// The bar in a window: names on screen, clicks applied after drawing.
const ui::access::Node* named(std::string_view prefix) {
  for (const auto& n : ui::access::nodes()) {
    if (n.name.starts_with(prefix)) return &n;
  }
  return nullptr;
}

void click(apptest::Harness& h, const ui::access::Node* n) {
  ASSERT_NE(n, nullptr);
  // The click is carried out by the following frame, so its effects can be read as soon as this
  // returns.
  ui::access::request(n->id, ui::access::Action::Click);
  h.frame();
}

TEST(StatusBar, ClicksOnStats) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  auto d = fixtures::build("routed-logo", a.fonts);
  ASSERT_TRUE(d) << d.error();
  a.set_design(std::move(*d));
  h.settle();
  const panels::Counts c = panels::count(a.pattern);
  // More than a thousand, so that the name looked up next contains a separator.
  ASSERT_GT(c.stitches, 1000u);
  ASSERT_NE(ui::access::find(panels::format_thousands(c.stitches) + " stitches"), nullptr);
  ASSERT_NE(ui::access::find(std::to_string(c.colours) + " colours"), nullptr);
  EXPECT_NE(named("~"), nullptr);  // the sew time, not clickable
  EXPECT_EQ(named("~")->role, ui::access::Role::Label);

  const std::string trims = std::to_string(c.trims) + (c.trims == 1 ? " trim" : " trims");
  // Switching the markers on explains them in a toast; switching them off must not add another, so
  // the count is the same after the second click.
  const std::size_t toasts = a.toasts.size();
  click(h, ui::access::find(trims));
  EXPECT_TRUE(a.show_markers);
  EXPECT_EQ(a.toasts.size(), toasts + 1);
  EXPECT_EQ(a.toasts.back().text, "Trims, stops and colour changes are marked on the canvas");
  click(h, ui::access::find(trims));
  EXPECT_FALSE(a.show_markers);
  EXPECT_EQ(a.toasts.size(), toasts + 1);

  click(h, named(std::to_string(c.colours) + " colour"));
  EXPECT_EQ(a.forms.dialog, app::Dialog::Threads);
  // Closed again and redrawn, so that the open dialog is not in the way of the next click.
  a.forms.dialog = app::Dialog::None;
  h.frame();
  click(h, named(panels::format_thousands(c.stitches) + " stitch"));
  EXPECT_EQ(a.left_tab, app::LeftTab::Checks);

  // The design's size fits the view to the design.
  a.zoom = 0.5f;
  click(h, named(panels::size_text(c.width_mm, c.height_mm, a.library.units)));
  EXPECT_GT(a.zoom, 0.5f);
}

TEST(StatusBar, AppearanceSwitchOffersTheOtherTheme) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.tk.theme = ui::theme::Preference::Light;
  h.frame();
  h.frame();
  // The button is named after the appearance it switches to, not the one in use, so a light window
  // offers dark.
  const ui::access::Node* offer = ui::access::find("Dark appearance");
  ASSERT_NE(offer, nullptr);
  click(h, offer);
  EXPECT_EQ(a.tk.theme, ui::theme::Preference::Dark);
  // The choice is also stored in the library's settings and does not only change the theme being
  // drawn.
  EXPECT_EQ(a.library.appearance, production::Appearance::Dark);
  // The name changes only when the bar is drawn again under the new theme.
  h.frame();
  EXPECT_NE(ui::access::find("Light appearance"), nullptr);
  EXPECT_EQ(ui::access::find("Dark appearance"), nullptr);
}

}  // namespace
