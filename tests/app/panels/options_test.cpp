/*
 * Checks how the options bar and the selected objects feed each other: which objects a tool's
 * fields edit, how a changed field is written to them, and how typed values, captions and wrapping
 * behave. Many tests draw nothing and use edit_in_bar, which runs the bar's protocol once with a
 * function in place of the fields, so whatever that function changes in the app counts as the
 * user's edit. Others settle the harness and read the accessibility nodes. Objects are looked up
 * by id after an edit.
 */
#include "app/panels/options.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/canvas/rules.hpp"
#include "app/panels/options_harness.hpp"

namespace {

using app::Tool;
using apptest::Bar;
using apptest::line;
using apptest::ring;
using design::params::Style;
namespace panels = app::panels;

// Runs one frame of the protocol whose fields do `edit`.
void edit_in_bar(app::App& a, const std::function<void(app::App&)>& edit) {
  // The input given to the fields is ignored, since the edit goes straight to the app's own
  // values. The protocol around the callback first fills those values from the target and
  // afterwards carries over what changed.
  panels::run_bar(a, [&](const panels::BarInput&) { edit(a); });
}

TEST(OptionsBar, TargetsPerToolInDesignOrder) {
  Bar h;
  design::Design d;
  const auto run = d.add(line({{0, 0}, {10, 0}}), Style::Run, 0);
  const auto bean = d.add(line({{0, 5}, {10, 5}}), Style::Bean, 0);
  const auto zigzag = d.add(line({{0, 8}, {10, 8}}), Style::Zigzag, 0);
  const auto satin = d.add(line({{0, 10}, {10, 10}}), Style::Satin, 0);
  const auto column = d.add(design::Column{ring(0, 0, 1, 1), ring(0, 2, 1, 3), {}}, Style::Satin, 0);
  const auto closed = d.add(line({{0, 0}, {10, 0}, {10, 10}}, true), Style::Run, 0);
  const auto area = d.add(design::Area{{ring(0, 0, 10, 10)}}, Style::Tatami, 0);
  const auto text = d.add(design::Text{}, Style::SatinFill, 0);
  const auto stitches = d.add(design::Stitches{}, Style::Run, 0);
  // Selected in reverse: the targets still come in sewing order.
  h.use(d, {stitches, text, area, closed, column, satin, zigzag, bean, run});
  // Style and shape both decide. A path in satin belongs to the Satin tool and not to Run, a
  // closed run path serves both Run and Shape, and the text object is left out of Fill although
  // its style is a satin fill. The stitches object is a target of no tool listed here.
  const struct {
    Tool tool;
    std::vector<std::uint64_t> targets;
  } cases[] = {
      {Tool::Run, {run, bean, zigzag, closed}},
      {Tool::Satin, {satin, column}},
      {Tool::Fill, {area}},
      {Tool::Shape, {closed, area}},
      {Tool::Text, {text}},
      {Tool::Select, {}},
      {Tool::Points, {}},
      {Tool::Stitches, {}},
      {Tool::Angle, {}},
      {Tool::Measure, {}},
      {Tool::Pan, {}},
  };
  for (const auto& c : cases) {
    // The targets follow from the tool and the selection alone, so no frame is needed between
    // rows.
    h.app->tool = c.tool;
    EXPECT_EQ(panels::bar_targets(*h.app), c.targets) << static_cast<int>(c.tool);
  }
}

TEST(OptionsBar, ASpacingChangeReachesEverySatinAndKeepsTheirWidthsInOneUndoStep) {
  Bar h;
  design::Design d;
  const auto wide = d.add(line({{0, 0}, {30, 0}}), Style::Satin, 0);
  const auto narrow = d.add(line({{0, 20}, {30, 20}}), Style::Satin, 0);
  d.find(wide)->params.width = 5;
  d.find(narrow)->params.width = 3;
  h.use(d, {narrow, wide});
  h.app->tool = Tool::Satin;
  // Counted before the edit so that the comparison after settling covers just this change.
  const std::size_t steps = h.app->history.undo_stack.size();
  // Only the spacing changes inside the callback, so only the spacing may be carried over. The
  // width field holds 5 by then, and copying all the fields would widen the narrow satin from 3 to
  // 5.
  edit_in_bar(*h.app, [](app::App& a) { a.new_params.spacing = 0.6; });
  // The fields followed the first target in sewing order, not in selection order.
  EXPECT_DOUBLE_EQ(h.app->new_params.width, 5);
  EXPECT_DOUBLE_EQ(h.object(wide).params.spacing, 0.6);
  EXPECT_DOUBLE_EQ(h.object(narrow).params.spacing, 0.6);
  EXPECT_DOUBLE_EQ(h.object(wide).params.width, 5);
  EXPECT_DOUBLE_EQ(h.object(narrow).params.width, 3);
  EXPECT_TRUE(h.app->history.dirty);
  EXPECT_TRUE(h.app->unsaved);
  EXPECT_TRUE(h.app->needs_rebuild);
  // The edit itself only marks the history dirty; the settled frames turn it into an undo step, a
  // single one even though two objects changed.
  h.settle();
  EXPECT_EQ(h.app->history.undo_stack.size(), steps + 1);
  h.app->undo();
  // Both satins return to the spacing they shared before, and the next check makes sure it is not
  // simply 0.6 again.
  EXPECT_DOUBLE_EQ(h.object(wide).params.spacing, h.object(narrow).params.spacing);
  EXPECT_NE(h.object(narrow).params.spacing, 0.6);
}

TEST(OptionsBar, ALineStyleChangeWithoutSelectionEditsOnlyNewObjects) {
  Bar h;
  design::Design d;
  const auto run = d.add(line({{0, 0}, {30, 0}}), Style::Run, 0);
  // No ids are passed, so nothing is selected and the bar has no object to write to.
  h.use(d);
  h.app->tool = Tool::Run;
  edit_in_bar(*h.app, [](app::App& a) { a.line_style = Style::Bean; });
  EXPECT_EQ(h.app->line_style, Style::Bean);
  EXPECT_EQ(h.object(run).style, Style::Run);
  // A setting for new objects is not a change of the design, so there is nothing to undo or save.
  EXPECT_FALSE(h.app->history.dirty);
  EXPECT_FALSE(h.app->unsaved);
}

TEST(OptionsBar, FillAndOutlineSwitch) {
  using panels::BarState;
  const design::params::Params run_params = design::params::Params::for_style(Style::Run);
  // One switch of the bar on one object: shape and style are the starting point, outline_after and
  // after_style are what the bar shows afterwards, and kind and style_after are what the object
  // must become.
  struct Case {
    const char* what;
    design::Shape shape;
    Style style;
    bool outline_after;
    Style after_style;
    design::ShapeKind kind;
    Style style_after;
  };
  // The bar's style is taken only where it suits the new kind. Bean cannot fill an area, so the
  // second row falls back to Tatami; Satin may stay on a path, so the fourth row keeps it although
  // the bar says Bean. A shape that cannot be converted, such as an open line or a fill with two
  // rings, keeps both its kind and its style.
  const Case cases[] = {
      {"closed run to a fill of the fill style", line({{0, 0}, {10, 0}, {10, 10}}, true), Style::Run, false,
       Style::Contour, design::ShapeKind::Area, Style::Contour},
      {"closed run to a fill without an area style", line({{0, 0}, {10, 0}, {10, 10}}, true), Style::Run, false,
       Style::Bean, design::ShapeKind::Area, Style::Tatami},
      {"an open line stays a line", line({{0, 0}, {10, 0}}), Style::Run, false, Style::Contour,
       design::ShapeKind::Path, Style::Run},
      {"one-ring fill to an outline keeps an allowed style", design::Area{{ring(0, 0, 10, 10)}}, Style::Satin, true,
       Style::Bean, design::ShapeKind::Path, Style::Satin},
      {"one-ring fill to an outline of the line style", design::Area{{ring(0, 0, 10, 10)}}, Style::Tatami, true,
       Style::Bean, design::ShapeKind::Path, Style::Bean},
      {"two rings stay a fill", design::Area{{ring(0, 0, 10, 10), ring(2, 2, 4, 4)}}, Style::Tatami, true,
       Style::Run, design::ShapeKind::Area, Style::Tatami},
  };
  for (const Case& c : cases) {
    design::EmbObject o;
    o.shape = c.shape;
    o.style = c.style;
    o.params = design::params::Params::for_style(c.style);
    const design::Shape shape_before = o.shape;
    design::params::Params settled = o.params;
    // The new style's defaults are expected only when the style really changes. Otherwise the
    // parameters must come through untouched.
    if (c.style_after != c.style) settled.apply_style_defaults(c.style_after);
    // The outline value starts as the opposite of outline_after, so each row is a real flip of the
    // switch. The parameters are the same on both sides and must not cause changes of their own.
    BarState before{run_params, {}, 0, !c.outline_after, Style::Run};
    BarState after = before;
    after.outline = c.outline_after;
    after.style = c.after_style;
    panels::apply_bar_change(o, before, after);
    EXPECT_EQ(o.shape.kind(), c.kind) << c.what;
    EXPECT_EQ(o.style, c.style_after) << c.what;
    // A conversion changes what the points mean, not where they are or how they are ordered.
    EXPECT_EQ(o.shape.points(), shape_before.points()) << c.what;
    EXPECT_EQ(o.params, settled) << c.what;
  }
}

TEST(OptionsBar, AClosedRunPathSwitchedToFillInTheShapeTool) {
  Bar h;
  design::Design d;
  const auto closed = d.add(line({{0, 0}, {20, 0}, {20, 20}}, true), Style::Run, 0);
  h.use(d, {closed});
  h.app->tool = Tool::Shape;
  // This is the style a converted path takes on, so it has to be set before the bar runs.
  h.app->fill_style = Style::Contour;
  // The check inside the callback pins the order: the switch is first set from the selected path,
  // then edited, then applied. Without the first step, setting it to false might be no change at
  // all.
  edit_in_bar(*h.app, [](app::App& a) {
    EXPECT_TRUE(a.shape_outline);  // followed the outline
    a.shape_outline = false;
  });
  const design::EmbObject& o = h.object(closed);
  ASSERT_TRUE(o.shape.is<design::Area>());
  EXPECT_EQ(o.shape.get_if<design::Area>()->rings.size(), 1u);
  EXPECT_EQ(o.style, Style::Contour);
  // The change of style brings the Contour defaults with it, so the run's own spacing does not
  // linger.
  EXPECT_DOUBLE_EQ(o.params.spacing, design::params::Params::for_style(Style::Contour).spacing);
}

// A pristine star drawn by the Shape tool in the box (0, 0)-(40, 30).
std::uint64_t star(Bar& h) {
  // The tool and the shape settings come before add_shape because the shape is drawn from them.
  // The new object is left selected, which is how its id is found.
  h.app->tool = Tool::Shape;
  h.app->shape_spec.kind = shapes::ShapeKind::Star;
  h.app->shape_outline = false;
  h.app->add_shape(0, 0, 40, 30);
  h.settle();
  return h.app->selection.front();
}

geom::BBox box_of(const design::EmbObject& o) {
  geom::BBox b;
  // Extends over the shape's points only, which is enough for shapes with straight sides.
  for (const geom::Pt& p : o.shape.points()) b.extend(p);
  return b;
}

TEST(OptionsBar, APristineStarIsRedrawnInItsBoxAndRenamed) {
  Bar h;
  const auto id = star(h);
  const std::string n = std::to_string(id);
  // The automatic name is the shape's kind followed by the object's id. The renaming checks below
  // build on it, so a mismatch ends the test here.
  ASSERT_EQ(h.object(id).name, "Star " + n);
  const geom::BBox box = box_of(h.object(id));
  edit_in_bar(*h.app, [](app::App& a) { a.shape_spec.points = 7; });
  // A star has an outer and an inner corner for each point, so 7 points give 14 corners.
  EXPECT_EQ(h.object(id).shape.points().size(), 14u);
  EXPECT_EQ(h.object(id).spec->points, 7);
  const geom::BBox now = box_of(h.object(id));
  // The redrawn star is fitted to the old box, so changing the number of points neither moves nor
  // resizes it.
  EXPECT_NEAR(now.min_x, box.min_x, 1e-9);
  EXPECT_NEAR(now.max_x, box.max_x, 1e-9);
  EXPECT_NEAR(now.min_y, box.min_y, 1e-9);
  EXPECT_NEAR(now.max_y, box.max_y, 1e-9);
  EXPECT_EQ(h.object(id).name, "Star " + n);
  // The name follows the kind as long as it is still the automatic one.
  edit_in_bar(*h.app, [](app::App& a) { a.shape_spec.kind = shapes::ShapeKind::Polygon; });
  EXPECT_EQ(h.object(id).name, "Polygon " + n);
  // A name of the user's own stops the renaming but not the redrawing: the kind still changes back
  // to a star below.
  h.object(id).name = "Badge";
  edit_in_bar(*h.app, [](app::App& a) { a.shape_spec.kind = shapes::ShapeKind::Star; });
  EXPECT_EQ(h.object(id).name, "Badge");
  EXPECT_EQ(h.object(id).spec->kind, shapes::ShapeKind::Star);
}

TEST(OptionsBar, AHandEditedStarKeepsItsSpecAndShowsNewShapesOnly) {
  Bar h;
  const auto id = star(h);
  // Moving a single point means the shape no longer matches what its spec would draw. Redrawing it
  // would throw the hand edit away, so from here on the spec fields must leave the object alone.
  h.object(id).shape.set_point(0, {-5, -5});
  // A copy, taken after the point was moved, so it holds the edited shape for comparison.
  const design::EmbObject was = h.object(id);
  edit_in_bar(*h.app, [](app::App& a) { a.shape_spec.points = 9; });
  EXPECT_EQ(h.object(id).shape, was.shape);
  EXPECT_EQ(h.object(id).spec, was.spec);
  h.settle();
  EXPECT_NE(Bar::node("New shapes only"), nullptr);
  EXPECT_NE(Bar::node("Editing " + was.name), nullptr);
}

TEST(OptionsBar, WhileAGuideIsDrawnNoObjectChanges) {
  Bar h;
  design::Design d;
  const auto area = d.add(design::Area{{ring(0, 0, 10, 10)}}, Style::Guided, 0);
  h.use(d, {area});
  h.app->tool = Tool::Fill;
  // The area is selected and would be the Fill tool's target. Setting guide_target takes it out of
  // reach of the fields and changes the bar's title.
  h.app->guide_target = area;
  const design::EmbObject was = h.object(area);
  edit_in_bar(*h.app, [](app::App& a) { a.new_params.spacing = 3; });
  EXPECT_EQ(panels::bar_title(*h.app), "Fill guide");
  EXPECT_EQ(h.object(area), was);
  EXPECT_FALSE(h.app->history.dirty);
  h.settle();
  EXPECT_NE(Bar::node("Fill guide"), nullptr);
  // No thread swatch in the bar (the sequence list beside it names the thread too).
  const app::Rect bar = h.app->panel_rects.options;
  const std::string swatch = app::canvas::thread_label(h.app->design.threads[0]);
  // Names alone cannot tell the two lists apart, so only nodes lying wholly between the bar's top
  // and bottom count.
  EXPECT_FALSE(std::ranges::any_of(ui::access::nodes(), [&](const ui::access::Node& n) {
    return n.name == swatch && n.y0 >= bar.y0 && n.y1 <= bar.y1;
  }));
}

TEST(OptionsBar, ASwatchSetsTheThreadOfNewObjectsAndOfTheSelectedFill) {
  Bar h;
  design::Design d;
  const auto area = d.add(design::Area{{ring(0, 0, 10, 10)}}, Style::Tatami, 0);
  h.use(d, {area});
  h.app->tool = Tool::Fill;
  h.settle();
  EXPECT_NE(Bar::node("Editing " + h.object(area).name), nullptr);
  // The fill was added with thread 0, so picking index 2 is a visible change both for it and for
  // new objects.
  h.click(app::canvas::thread_label(h.app->design.threads[2]));
  EXPECT_EQ(h.app->current_thread, 2u);
  EXPECT_EQ(h.object(area).color, 2u);
}

TEST(OptionsBarFields, TypedValuesAreClampedAndReadInTheDisplayUnit) {
  Bar h;
  h.app->tool = Tool::Run;
  h.settle();
  // 20 is above the field's upper limit, so the limit of 12 is stored.
  h.type_into("Length", "20");
  EXPECT_DOUBLE_EQ(h.app->new_params.stitch_len, 12);
  h.app->library.units = production::Units::Inches;
  h.app->tool = Tool::Satin;
  // The unit and the tool have changed, so the fields must be drawn again before one can be typed
  // into.
  h.settle();
  // Parameters stay in millimetres whatever is displayed: 0.2 in times 25.4 is 5.08 mm.
  h.type_into("Width", "0.2");
  EXPECT_NEAR(h.app->new_params.width, 5.08, 1e-9);
}

TEST(OptionsBarFields, DirectionOnlyForFillsWithRows) {
  Bar h;
  h.app->tool = Tool::Fill;
  // Contour, stipple and applique fills have no rows to turn, and for them the field is absent
  // rather than disabled.
  const struct {
    Style style;
    bool shown;
  } cases[] = {{Style::Tatami, true},   {Style::SatinFill, true}, {Style::Guided, true},    {Style::Motif, true},
               {Style::Contour, false}, {Style::Stipple, false},  {Style::Applique, false}};
  for (const auto& c : cases) {
    h.app->fill_style = c.style;
    h.settle();
    EXPECT_EQ(Bar::node("Stitch direction") != nullptr, c.shown) << static_cast<int>(c.style);
    // Stops the test when the node is missing, because the next line reads through the pointer.
    ASSERT_NE(Bar::node("Fill style"), nullptr);
    EXPECT_EQ(Bar::node("Fill style")->value, std::string(design::params::style_label(c.style)));
  }
}

TEST(OptionsBarFields, StarInnerCornersWithCurvedSides) {
  // For five points this is cos 36° / 3 + 0.04, that is 0.8090 / 3 + 0.04 = 0.3097.
  const double curved5 = std::cos(std::numbers::pi / 5) / 3 + 0.04;
  EXPECT_NEAR(panels::star_inner_min(5, true), 0.3097, 1e-4);
  // Fewer than three points are treated as three, so the angle used is pi / 3 and not pi / 2.
  EXPECT_DOUBLE_EQ(panels::star_inner_min(2, true), std::cos(std::numbers::pi / 3) / 3 + 0.04);
  // Curving only ever raises the ratio: 0.2 goes up to the limit for five points, while 0.5 is
  // already above it. With straight sides the lower limit is 0.05, so 0.2 stays and 0.01 is
  // raised.
  const struct {
    double inner;
    bool curved;
    double after;
  } cases[] = {{0.2, true, curved5}, {0.5, true, 0.5}, {0.2, false, 0.2}, {0.01, false, 0.05}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(panels::inner_after_curving(c.inner, 5, c.curved), c.after) << c.inner << c.curved;
  }
  // Ticking the box in the bar raises the ratio; the field cannot go below it.
  Bar h;
  h.app->tool = Tool::Shape;
  h.app->shape_spec = {.kind = shapes::ShapeKind::Star, .points = 5, .inner = 0.2};
  h.settle();
  h.click("Curved sides");
  EXPECT_TRUE(h.app->shape_spec.curved);
  EXPECT_DOUBLE_EQ(h.app->shape_spec.inner, curved5);
  // With curved sides on, the typed 10 falls below the field's limit and lands on it.
  h.type_into("Inner corners", "10");
  EXPECT_DOUBLE_EQ(h.app->shape_spec.inner, curved5);
}

TEST(OptionsBarFields, SnapCaptionFollowsTheZoom) {
  // The step grows as the view zooms out. Step times zoom gives 10, 10, 15 and 10 in the rows that
  // snap, so the grid never gets closer than 10 here; at 1.5 a step of 5 mm would give only 7.5.
  const struct {
    bool snap;
    float zoom;
    const char* caption;
  } cases[] = {{true, 10, "Snap 1 mm"},  {true, 20, "Snap 0.5 mm"}, {true, 1.5f, "Snap 10 mm"},
               {true, 100, "Snap 0.1 mm"}, {false, 10, "Snap off"}};
  for (const auto& c : cases) EXPECT_EQ(panels::snap_caption(c.snap, c.zoom), c.caption) << c.zoom;
}

TEST(OptionsBarFields, TheRowWrapsWhereTheNextItemWouldRunPastTheEdge) {
  panels::Flow f{.left = 0, .right = 100, .gap = 6};
  const struct {
    float width;
    float start;
    std::size_t line;
  } items[] = {{40, 0, 0}, {40, 46, 0}, {20, 0, 1}, {150, 0, 2}, {10, 0, 3}};  // a too wide item has its own line
  for (const auto& it : items) {
    // keep chooses the start and may move to the next line; finish then records where the item
    // ended. Each keep needs its finish, or the next item would be placed from an old end.
    const float start = f.keep(it.width);
    EXPECT_FLOAT_EQ(start, it.start) << it.width;
    EXPECT_EQ(f.line, it.line) << it.width;
    f.finish(start + it.width);
  }
}

}  // namespace
