/*
 * Tests the checks panel: the figures taken from a stitch plan, the rows they are printed in, the
 * verdict on the hoop, and the actions that show or fix a warning. Figures are computed first and
 * then handed to grid() together with the hoop and the units. The hoop verdict appears in the
 * grid, the status bar and the list of warnings, and the Fit fixture builds a design and a
 * matching plan so that the three can be compared. The later tests run a whole app and follow a
 * warning or a click through to the selection, the view, the toasts and the started programs.
 */
#include "app/sequence/checks.hpp"

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/canvas_harness.hpp"
#include "app/harness.hpp"
#include "app/launch.hpp"
#include "app/panels/status_bar.hpp"
#include "ui/access.hpp"

namespace {

namespace checks = app::checks;
namespace diag = stitch::diagnostics;
using stitch::Cmd;

diag::Warning warning(diag::Severity s, std::optional<std::uint64_t> object = std::nullopt,
                      std::optional<geom::Pt> at = std::nullopt, std::optional<diag::Fix> fix = std::nullopt) {
  diag::Warning w;
  w.severity = s;
  w.object = object;
  w.position = at;
  w.fix = std::move(fix);
  return w;
}

// Finds a row by its label, so a test doesn't depend on the order of the rows. The fallback text
// can't be mistaken for a value and shows up in the failure message.
std::string value_of(const std::vector<std::pair<std::string_view, std::string>>& rows, std::string_view label) {
  for (const auto& [l, v] : rows) {
    if (l == label) return v;
  }
  return "(no row)";
}

TEST(ChecksPanel, FiguresOfAPlan) {
  stitch::Pattern plan;
  // A first jump counts its distance from the origin: 5 mm; then 2 mm.
  plan.stitches = {{30, 40, Cmd::Jump}, {30, 40, Cmd::Stitch}, {50, 40, Cmd::Stitch}, {50, 40, Cmd::Trim},
                   {50, 60, Cmd::Jump}, {60, 60, Cmd::Stitch}, {60, 60, Cmd::Stop},  {0, 0, Cmd::End}};
  plan.colors.resize(2);
  const checks::Figures f = checks::figures(plan, std::nullopt);
  EXPECT_EQ(f.stitches, 3u);
  EXPECT_EQ(f.jumps, 2u);
  EXPECT_EQ(f.trims, 1u);
  EXPECT_EQ(f.stops, 1u);
  EXPECT_EQ(f.colours, 2u);
  EXPECT_DOUBLE_EQ(f.jump_mm, 7.0);
  // Plan coordinates are tenths of a millimetre: x runs from 30 to 60 and y from 40 to 60, so 3.0
  // by 2.0 mm. The end command at the origin is left out of the extent; with it the size would be
  // 6.0 by 6.0.
  EXPECT_DOUBLE_EQ(f.width_mm, 3.0);
  EXPECT_DOUBLE_EQ(f.height_mm, 2.0);
  const auto rows = checks::grid(f, {"Mini", 100, 100}, diag::HoopFit::Inside, production::Units::Millimetres);
  EXPECT_EQ(value_of(rows, "Jumps"), "2 (7.0 mm travelled)");
  EXPECT_EQ(value_of(rows, "Size"), "3.0 mm \u00d7 2.0 mm");
  // The same figures divided by 25.4: 7 mm is 0.276 and prints as 0.28, 3 mm gives 0.12 and 2 mm
  // gives 0.08.
  const auto inches = checks::grid(f, {"Mini", 100, 100}, diag::HoopFit::Inside, production::Units::Inches);
  EXPECT_EQ(value_of(inches, "Jumps"), "2 (0.28 in travelled)");
  EXPECT_EQ(value_of(inches, "Size"), "0.12 in \u00d7 0.08 in");
}

TEST(ChecksPanel, AnEmptyPlan) {
  const stitch::Pattern empty;
  const diag::DensityMap map = diag::DensityMap::of(empty, 2.0);
  const auto rows = checks::grid(checks::figures(empty, map), {"4\u00d74 in (100\u00d7100)", 100, 100}, diag::HoopFit::Inside,
                                 production::Units::Millimetres);
  // The whole list is compared, so the order of the rows is part of the test. A plan without
  // stitches has to give zeros in each figure, also for the size and the density.
  const std::vector<std::pair<std::string_view, std::string>> want = {
      {"Stitches", "0"},
      {"Colour blocks", "0"},
      {"Stops", "0"},
      {"Trims", "0"},
      {"Jumps", "0 (0.0 mm travelled)"},
      {"Size", "0.0 mm \u00d7 0.0 mm"},
      {"Hoop", "4\u00d74 in (100\u00d7100) (fits)"},
      {"Densest spot", "0.0 holes per mm\u00b2 (limit 11)"},
  };
  EXPECT_EQ(rows, want);
}

TEST(ChecksPanel, DensestSpot) {
  stitch::Pattern plan;
  for (int i = 0; i < 10; ++i) plan.stitches.push_back({1, 1, Cmd::Stitch});  // ten in one 2 mm cell
  plan.stitches.push_back({100, 100, Cmd::Stitch});
  const checks::Figures f = checks::figures(plan, diag::DensityMap::of(plan, 2.0));
  // A cell of 2 mm by 2 mm covers 4 square millimetres, and ten holes in it make 2.5 per square
  // millimetre. The stitch at 10 mm falls into another cell and doesn't count towards it.
  EXPECT_DOUBLE_EQ(f.densest, 10.0 / 4.0);
  EXPECT_EQ(value_of(checks::grid(f, {}, diag::HoopFit::Inside, production::Units::Millimetres), "Densest spot"),
            "2.5 holes per mm\u00b2 (limit 11)");
}

// A square object of that side centred on (shift, 0), and a plan whose
// stitches reach its corners plus `extra` mm on the right.
struct Fit {
  design::Design d;
  stitch::Pattern plan;
  // The object and the plan are built from the same four edges, because the hoop test is given
  // both and they must not disagree. `extra` moves the right edge only.
  Fit(double side, double extra, design::HoopShape shape, double shift = 0) {
    d.hoop = {"Hoop", 100, 100, shape};
    const double h = side / 2;
    d.add(apptest::square(shift - h, -h, shift + h + extra, h), design::params::Style::Tatami, 0);
    // Millimetres become tenths by rounding, since a product that lands just below a whole number
    // would lose a unit in a plain cast.
    const auto t = [](double mm) { return static_cast<std::int32_t>(std::lround(mm * 10)); };
    plan.stitches = {{t(shift - h), t(-h), Cmd::Stitch}, {t(shift + h + extra), t(-h), Cmd::Stitch},
                     {t(shift + h + extra), t(h), Cmd::Stitch}, {t(shift - h), t(h), Cmd::Stitch}};
  }
  std::string hoop_row() const {
    return value_of(checks::grid(checks::figures(plan, std::nullopt), d.hoop, app::panels::hoop_fit(plan, d),
                                 production::Units::Millimetres),
                    "Hoop");
  }
  // The status bar gets the same hoop_fit() result as the grid row above, but words it as the
  // label of its size entry.
  std::string_view size_label() const {
    return app::panels::build_stats({app::panels::count(plan), app::panels::hoop_fit(plan, d)})[app::panels::SIZE].label;
  }
  // The message of the checks' hoop warning, empty without one.
  std::string hoop_check() const {
    lettering::FontCache fonts;
    // This verdict comes from the full run of checks over design and plan, not from a hoop_fit()
    // call made here, so it is an independent third answer to compare.
    for (const diag::Warning& w : diag::check(d, plan, fonts)) {
      if (w.category == diag::Category::Hoop) return w.message;
    }
    return "";
  }
};

TEST(ChecksPanel, HoopRowUsesTheSharedHoopTest) {
  // A design that exactly fills the hoop fits, and a tenth of a millimetre more doesn't. In a
  // round hoop the diagonal counts: a 100 mm square measures about 141 mm across its corners, a 70
  // mm square about 99.
  const struct {
    double side, extra;
    design::HoopShape shape;
    const char* want;
  } cases[] = {
      {100, 0, design::HoopShape::Rect, "Hoop (fits)"},
      {100, 0.1, design::HoopShape::Rect, "Hoop (too small)"},
      {100, 0, design::HoopShape::Cap, "Hoop (fits)"},
      // The corners of a 100 mm square lie outside a round 100 mm hoop.
      {100, 0, design::HoopShape::Round, "Hoop (too small)"},
      {70, 0, design::HoopShape::Round, "Hoop (fits)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fit(c.side, c.extra, c.shape).hoop_row(), c.want) << c.side << " + " << c.extra;
  }
}

// The grid, the status bar and the checks judge where the design lies, not
// only its size: a small design moved past the hoop's edge fits by size but
// not as placed.
TEST(ChecksPanel, GridStatusBarAndChecksAgreeOnPlacement) {
  using enum design::HoopShape;
  // The hoop reaches 50 mm either way from the centre. A 60 mm square shifted by 20 ends at 30 +
  // 20 = 50 and still fits; shifted by 30 it ends at 60 and lies partly outside. A design that is
  // too large is reported as such even when it is also shifted, since moving it wouldn't help.
  const struct {
    double side, shift;
    design::HoopShape shape;
    const char *row, *label, *check;
  } cases[] = {
      {60, 0, Rect, "Hoop (fits)", "size", ""},
      {60, 20, Rect, "Hoop (fits)", "size", ""},  // its right edge on the hoop's
      {60, 30, Rect, "Hoop (partly outside)", "outside the hoop", "Part of the design is outside the Hoop hoop."},
      {60, -45, Cap, "Hoop (partly outside)", "outside the hoop", "Part of the design is outside the Hoop hoop."},
      {60, 30, Round, "Hoop (partly outside)", "outside the hoop", "Part of the design is outside the Hoop hoop."},
      {110, 0, Rect, "Hoop (too small)", "larger than the hoop",
       "The design is 110.0 \u00d7 110.0 mm, bigger than the Hoop hoop."},
      {110, 60, Rect, "Hoop (too small)", "larger than the hoop",
       "The design is 110.0 \u00d7 110.0 mm, bigger than the Hoop hoop."},
  };
  for (const auto& c : cases) {
    const Fit fit(c.side, 0, c.shape, c.shift);
    EXPECT_EQ(fit.hoop_row(), c.row) << c.side << " at " << c.shift;
    EXPECT_EQ(fit.size_label(), c.label) << c.side << " at " << c.shift;
    EXPECT_EQ(fit.hoop_check(), c.check) << c.side << " at " << c.shift;
  }
}

TEST(ChecksPanel, StableOrderBySeverity) {
  using S = diag::Severity;
  std::vector<diag::Warning> w;
  for (const S s : {S::Note, S::Warning, S::Error, S::Warning, S::Note, S::Error}) w.push_back(warning(s));
  // The result lists positions in the input, not the warnings themselves: errors (2, 5), then
  // warnings (1, 3), then notes (0, 4), each kind in its original order.
  EXPECT_EQ(checks::display_order(w), (std::vector<std::size_t>{2, 5, 1, 3, 0, 4}));
  EXPECT_FALSE(checks::ready(w));
  // A note alone doesn't stand in the way of being ready, and neither does an empty list.
  EXPECT_TRUE(checks::ready({warning(S::Note)}));
  EXPECT_TRUE(checks::ready({}));
}

TEST(ChecksPanel, ShowSelectsAndCentres) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  design::Design d;
  const std::uint64_t first = d.add(apptest::square(0, 0, 5, 5), design::params::Style::Tatami, 0);
  const std::uint64_t second = d.add(apptest::square(10, 0, 15, 5), design::params::Style::Tatami, 0);
  // Both objects share a group, so a selection that widened to the group would hold two ids and
  // fail the comparison below.
  d.find(first)->group = 50;
  d.find(second)->group = 50;
  a.set_design(d);
  const struct {
    std::optional<std::uint64_t> object;
    std::optional<geom::Pt> at;
    float zoom_before, zoom_after;
  } cases[] = {
      {first, geom::Pt{10, -5}, 4, 8},    // raised to 200 %
      {std::nullopt, geom::Pt{2, 3}, 12, 12},  // kept above it
      {second, std::nullopt, 5, 5},       // the view stays
  };
  for (const auto& c : cases) {
    // Values that no case would produce, so that a selection or a pan left untouched can be told
    // from one that was set.
    a.selection = {999};
    a.zoom = c.zoom_before;
    a.pan = {1, 1};
    const diag::Warning w = warning(diag::Severity::Warning, c.object, c.at);
    ASSERT_TRUE(checks::can_show(w));
    checks::show(a, w);
    EXPECT_EQ(a.zoom, c.zoom_after);
    // The object alone, without its group; the selection stays without one.
    const std::vector<std::uint64_t> selected{c.object.value_or(999)};
    EXPECT_EQ(a.selection, selected);
    // The pan is the negated point times the new zoom, which brings that point to the middle: (10,
    // -5) at zoom 8 gives (-80, 40). Using the zoom from before the change would put it off
    // centre.
    const std::pair<float, float> pan =
        c.at ? std::pair{-static_cast<float>(c.at->x) * c.zoom_after, -static_cast<float>(c.at->y) * c.zoom_after}
             : std::pair{1.0f, 1.0f};
    EXPECT_EQ(a.pan, pan);
  }
  // With neither an object nor a position there is nothing to go to.
  EXPECT_FALSE(checks::can_show(warning(diag::Severity::Warning)));
}

TEST(ChecksPanel, FixAppliesAndSaysFixed) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  design::Design d;
  d.add(apptest::square(20, 20, 30, 30), design::params::Style::Tatami, 0);
  a.set_design(d);
  // The flags are cleared after loading the design, so that finding them set below is the work of
  // the fix.
  a.history.dirty = a.unsaved = a.needs_rebuild = false;
  checks::fix(a, warning(diag::Severity::Warning, std::nullopt, std::nullopt, diag::Fix{diag::CentreInHoop{}}));
  const geom::BBox box = design::object_bbox(a.design.objects[0]);
  // The square spans 20 to 30 and its centre was at 25, so reaching zero shows that the object
  // itself was moved.
  EXPECT_NEAR(box.centre().x, 0, 1e-9);
  EXPECT_TRUE(a.history.dirty && a.unsaved && a.needs_rebuild);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Fixed");
  EXPECT_FALSE(a.toasts.back().error);
}

// Clicks the control of that name in the next frame.
void click(apptest::Harness& h, std::string_view name) {
  const ui::access::Node* n = ui::access::find(name);
  // A fatal assertion in a helper leaves only the helper; the calling test goes on after a failed
  // lookup.
  ASSERT_NE(n, nullptr) << name;
  ui::access::request(n->id, ui::access::Action::Click);
  h.settle();
}

TEST(ChecksPanel, TheTabInTheWindow) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  design::Design d;
  d.add(apptest::square(-10, -10, 10, 10), design::params::Style::Tatami, 0);
  a.set_design(d);
  a.left_tab = app::LeftTab::Checks;
  h.settle();
  // The density map is there once the checks tab has been drawn, and the "Densest spot" row needs
  // it.
  EXPECT_TRUE(a.density.has_value());
  EXPECT_NE(ui::access::find("Densest spot"), nullptr);
  // The density map button flips the canvas's view.
  click(h, "\ue5c6  Show density map");
  EXPECT_TRUE(a.show_density);
  // The worksheet opens through the opener's argument vector.
  std::vector<std::vector<std::string>> started;
  // Records the argument list instead of starting a program. It refers to the local `started`, so
  // it has to be taken out again before the test ends.
  app::launch::set_spawner([&](const std::vector<std::string>& argv) -> std::expected<void, std::string> {
    started.push_back(argv);
    return {};
  });
  const auto sheet = h.data.path / "sheet.html";
  // Answers the file dialog with a fixed path, as if the user had chosen it.
  app::platform::set_dialog_runner([&](const app::platform::FileDialog&) {
    return std::expected<std::optional<std::filesystem::path>, std::string>(sheet);
  });
  click(h, "\ue3dc  Worksheet\u2026");
  app::launch::set_spawner({});
  // From here on any file dialog fails with an error, and the runner that referred to the local
  // `sheet` is gone.
  app::platform::set_dialog_runner([](const app::platform::FileDialog&) {
    return std::expected<std::optional<std::filesystem::path>, std::string>(std::unexpect, "no dialog tool in tests");
  });
  // The next line reads the first entry, so exactly one start has to be certain by then.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].back(), sheet.string());
  // Escape goes back to the sequence, but not while a dialog is open.
  a.forms.dialog = app::Dialog::Threads;
  app::platform::RawInput esc;
  esc.press(app::platform::KEY_ESCAPE);
  h.frame(esc);
  h.settle();
  // The first Escape belonged to the open dialog and must not reach the panel behind it.
  EXPECT_EQ(a.left_tab, app::LeftTab::Checks);
  // The dialog is closed by hand, so the second Escape can only act on the tab.
  a.forms.dialog = app::Dialog::None;
  h.settle();
  app::platform::RawInput again;
  again.press(app::platform::KEY_ESCAPE);
  h.frame(again);
  h.settle();
  EXPECT_EQ(a.left_tab, app::LeftTab::Sequence);
}

}  // namespace
