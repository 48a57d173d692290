/*
 * Calls the application object's methods directly, with no frames run, to check how new objects
 * take their parameters and how a finished draft becomes an object. Each test sets the current
 * tool, calls sync_new_params, add_shape, add_text or finish_draft, then reads the design, the
 * selection and the tool that result. The tests that sync do it after each change of tool, so an
 * edit to new_params belongs to the tool synced last.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "shapes/shapes.hpp"

namespace {

using apptest::Harness;
using apptest::setup_done;
using design::params::Params;
using design::params::Style;

TEST(NewObjects, EachToolGetsBackItsOwnTunedParameters) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.tool = app::Tool::Fill;
  a.sync_new_params();
  EXPECT_EQ(a.new_params_style, Style::Tatami);
  // Changed while Fill is current. The next sync has to put it aside, as Run must then show its
  // plain defaults and Fill must get 0.33 back.
  a.new_params.spacing = 0.33;
  a.tool = app::Tool::Run;
  a.sync_new_params();
  EXPECT_EQ(a.new_params, Params::for_style(Style::Run));
  a.tool = app::Tool::Fill;
  a.sync_new_params();
  EXPECT_EQ(a.new_params.spacing, 0.33);
  // Tools that draw nothing leave the parameters alone.
  a.tool = app::Tool::Measure;
  a.sync_new_params();
  EXPECT_EQ(a.new_params_style, Style::Tatami);
}

TEST(NewObjects, AShapeClickMakesAParametricShapeNamedByKindAndId) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // Two empty paths come first, so the clicked shape is the third object and its name ends in 3.
  a.design.add(design::Shape{design::Path{}}, Style::Run, 0);
  a.design.add(design::Shape{design::Path{}}, Style::Run, 0);
  a.tool = app::Tool::Shape;
  a.shape_outline = true;
  // A plain click at (3, 4): the 10 mm box around it.
  a.add_shape(3 - 5, 4 - 5, 3 + 5, 4 + 5);
  ASSERT_EQ(a.design.objects.size(), 3u);
  const design::EmbObject& o = a.design.objects.back();
  EXPECT_EQ(o.name, "Rectangle 3");
  EXPECT_EQ(o.style, Style::Run);
  EXPECT_EQ(o.spec, a.shape_spec);
  const auto* path = o.shape.get_if<design::Path>();
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->closed);
  // The box runs from -2 to 8 in x and from -1 to 9 in y, so both sides measure 10 mm up to
  // rounding.
  const geom::BBox box = design::object_bbox(o);
  EXPECT_NEAR(box.max_x - box.min_x, 10.0, 1e-9);
  EXPECT_NEAR(box.max_y - box.min_y, 10.0, 1e-9);
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{o.id});
  EXPECT_EQ(a.tool, app::Tool::Shape);
  EXPECT_TRUE(a.unsaved);
  // A filled star.
  a.shape_outline = false;
  // With the outline off, the same call gives an Area in the fill style instead of a closed Path
  // in the Run style.
  a.shape_spec.kind = shapes::ShapeKind::Star;
  a.add_shape(0, 0, 8, 8);
  EXPECT_EQ(a.design.objects.back().name, "Star 4");
  EXPECT_TRUE(a.design.objects.back().shape.is<design::Area>());
  EXPECT_EQ(a.design.objects.back().style, a.fill_style);
}

TEST(NewObjects, LetteringStartsFromLetteringValuesUntilTheUserTunesThem) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.tool = app::Tool::Text;
  // No sync comes before this call, so add_text has to bring in the lettering values itself.
  a.add_text(1, 2);
  const design::EmbObject& first = a.design.objects.back();
  EXPECT_EQ(first.params.spacing, 0.38);
  EXPECT_EQ(first.params.pull_comp, 0.15);
  EXPECT_EQ(first.params.angle, 0.0);
  EXPECT_EQ(first.style, Style::SatinFill);
  const auto* text = first.shape.get_if<design::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->lettering.text, "Your text");
  EXPECT_EQ(text->lettering.origin, (geom::Pt{1, 2}));
  EXPECT_EQ(text->lettering.height, 12.0);
  EXPECT_EQ(a.tool, app::Tool::Select);
  // The user's own lettering values survive a tool change.
  a.tool = app::Tool::Text;
  a.sync_new_params();
  // Set after the Text sync, so it counts as a lettering value. The sync under Run puts it aside,
  // and add_text fetches it again without another sync.
  a.new_params.spacing = 0.5;
  a.tool = app::Tool::Run;
  a.sync_new_params();
  a.tool = app::Tool::Text;
  a.add_text(0, 0);
  EXPECT_EQ(a.design.objects.back().params.spacing, 0.5);
}

TEST(NewObjects, FinishingADraftByTool) {
  struct Case {
    app::Tool tool;
    std::size_t points;
    bool closed;
    bool added;
    std::optional<bool> path_closed;  // for lines
  };
  // A fill needs three points and a run two. A run of two points stays open even when asked to
  // close, while one of three closes. Select adds nothing, however many points there are.
  const Case cases[] = {
      {app::Tool::Fill, 2, false, false, std::nullopt}, {app::Tool::Fill, 3, false, true, std::nullopt},
      {app::Tool::Run, 2, true, true, false},           {app::Tool::Run, 3, true, true, true},
      {app::Tool::Run, 1, false, false, std::nullopt},  {app::Tool::Satin, 2, false, true, false},
      {app::Tool::Select, 4, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    a.tool = c.tool;
    for (std::size_t i = 0; i < c.points; ++i) {
      // Gives (0, 0), (5, 1), (10, 4), (15, 9): points on a curve, so three of them enclose an
      // area.
      a.draft.push_back({double(i) * 5, double(i * i)});
      a.draft_corners.push_back(design::geometry::NodeKind::Corner);
    }
    a.finish_draft(c.closed);
    EXPECT_TRUE(a.draft.empty());
    EXPECT_TRUE(a.draft_corners.empty());
    EXPECT_EQ(a.design.objects.size(), c.added ? 1u : 0u) << int(c.tool) << " " << c.points;
    // The count check above doesn't stop the test, so the list is tested again before its first
    // object is read.
    if (c.path_closed && !a.design.objects.empty()) {
      const auto* path = a.design.objects[0].shape.get_if<design::Path>();
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(path->closed, *c.path_closed) << int(c.tool) << " " << c.points;
      EXPECT_EQ(a.tool, c.tool);
    }
  }
}

TEST(NewObjects, AThreePointGuideSetsTheFillsGuide) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.tool = app::Tool::Fill;
  for (double x : {0.0, 5.0, 10.0}) a.draft.push_back({x, x});
  a.finish_draft(false);
  ASSERT_EQ(a.design.objects.size(), 1u);
  const std::uint64_t fill = a.design.objects[0].id;
  // Emptied so that the later selection check proves that finishing the guide selected the fill.
  a.selection.clear();
  // With a target set, finish_draft gives the points to that fill as its guide.
  a.guide_target = fill;
  for (double x : {0.0, 4.0, 9.0}) a.draft.push_back({x, 1});
  a.finish_draft(false);
  ASSERT_TRUE(a.design.objects[0].guide);
  EXPECT_EQ(a.design.objects[0].guide->size(), 3u);
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{fill});
  EXPECT_EQ(a.tool, app::Tool::Select);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Guide set: the fill rows now follow it");
  EXPECT_FALSE(a.guide_target);
  // One point is no guide.
  a.guide_target = fill;
  // The point is dropped and the old three-point guide stays, but the target is cleared all the
  // same, so a later draft isn't taken for a guide.
  a.draft.push_back({1, 1});
  a.finish_draft(false);
  EXPECT_EQ(a.design.objects[0].guide->size(), 3u);
  EXPECT_FALSE(a.guide_target);
}

}  // namespace
