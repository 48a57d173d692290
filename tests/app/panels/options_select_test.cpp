/*
 * Drives the options bar for the Select, Angle and Measure tools and checks what reaches the
 * design. Most tests build their objects with fills, which also selects them, then either act
 * through the drawn interface (typing, clicking, looking up nodes) or call the panels functions
 * straight on the app. A test that names a control sets the tool and settles first, because the
 * control exists only once it has been drawn. Design positions are in millimetres with y growing
 * downwards.
 */
#include <gtest/gtest.h>

#include "app/panels/options.hpp"
#include "app/panels/options_harness.hpp"

namespace {

using app::Tool;
using apptest::Bar;
using apptest::ring;
using design::params::Style;
namespace panels = app::panels;

// Fills whose boxes are (x0, y0)-(x1, y1), selected.
std::vector<std::uint64_t> fills(Bar& h, const std::vector<std::array<double, 4>>& boxes) {
  design::Design d;
  std::vector<std::uint64_t> ids;
  // The ids keep the order of boxes, so ids[1] belongs to the second box, and the same list is
  // handed over as the selection.
  for (const auto& b : boxes) ids.push_back(d.add(design::Area{{ring(b[0], b[1], b[2], b[3])}}, Style::Tatami, 0));
  h.use(d, ids);
  return ids;
}

geom::BBox box(const Bar& h) { return h.app->selection_bbox(); }

TEST(OptionsSelect, ATypedXPutsTheLeftEdgeThere) {
  Bar h;
  fills(h, {{10, 20, 30, 35}});
  h.app->tool = Tool::Select;
  h.settle();
  // A typed X moves the selection and does not resize it: the box is 20 wide, so a left edge at
  // -12.5 puts the right edge at 7.5.
  h.type_into("X", "-12.5");
  EXPECT_DOUBLE_EQ(box(h).min_x, -12.5);
  EXPECT_DOUBLE_EQ(box(h).max_x, 7.5);
  EXPECT_DOUBLE_EQ(box(h).min_y, 20);
}

TEST(OptionsSelect, TypedSizesScaleAboutTheTopLeft) {
  const struct {
    bool keep;
    double w, h;           // typed
    double want_w, want_h;  // the box afterwards
  } cases[] = {
      {true, 40, 15, 40, 30},   // W doubled: both sides follow
      {false, 40, 15, 40, 15},  // only the width
      {true, 20, 30, 40, 30},   // H doubled
      {true, 20, 15, 20, 15},   // unchanged: nothing happens
  };
  for (const auto& c : cases) {
    Bar h;
    fills(h, {{10, 20, 30, 35}});
    h.app->keep_proportions = c.keep;
    // The side whose typed value differs from the box sets the factor. In the first row 40 over 20
    // is 2, so the kept proportions turn the height of 15 into 30 even though 15 was typed.
    panels::resize_selection(*h.app, c.w, c.h);
    const geom::BBox b = box(h);
    EXPECT_DOUBLE_EQ(b.min_x, 10) << c.w << " " << c.h;
    EXPECT_DOUBLE_EQ(b.min_y, 20);
    EXPECT_NEAR(b.max_x - b.min_x, c.want_w, 1e-9);
    EXPECT_NEAR(b.max_y - b.min_y, c.want_h, 1e-9);
  }
}

TEST(OptionsSelect, ASliverSelectionIsNotScaledAlongItsThinSide) {
  Bar h;
  fills(h, {{0, 0, 0.005, 10}});
  h.app->keep_proportions = false;
  const design::Design was = h.app->design;
  // Going from 0.005 to 5 wide would be a factor of 1000, so the request is dropped without
  // marking the history dirty. The typed height equals the present one and asks for nothing.
  panels::resize_selection(*h.app, 5, 10);
  EXPECT_EQ(h.app->design.objects, was.objects);
  EXPECT_FALSE(h.app->history.dirty);
}

TEST(OptionsSelect, RotatingTwiceEachWayReturns) {
  Bar h;
  fills(h, {{10, 20, 30, 35}});
  h.app->rotate_step = 90;
  const std::vector<geom::Pt> start = h.app->design.objects[0].shape.points();
  // Two quarter turns each way cancel out. Points are compared one by one, so their order must
  // survive as well, and the tolerance absorbs rounding.
  for (bool clockwise : {true, true, false, false}) panels::rotate_selection(*h.app, clockwise);
  const std::vector<geom::Pt> end = h.app->design.objects[0].shape.points();
  ASSERT_EQ(end.size(), start.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    EXPECT_NEAR(end[i].x, start[i].x, 1e-9);
    EXPECT_NEAR(end[i].y, start[i].y, 1e-9);
  }
}

TEST(OptionsSelect, AlignButtonsNameTheirReference) {
  Bar h;
  fills(h, {{10, 20, 30, 35}});
  h.app->tool = Tool::Select;
  h.settle();
  EXPECT_NE(Bar::node("Align left edges to the hoop"), nullptr);
  EXPECT_NE(Bar::node("1 object"), nullptr);
  h.click("Align left edges to the hoop");
  EXPECT_DOUBLE_EQ(design::object_bbox(h.app->design.objects[0]).min_x, 0);
  // With a second object selected the reference changes from the hoop to the other objects, and
  // the button names change with it.
  fills(h, {{10, 20, 30, 35}, {-5, 0, 0, 5}});
  EXPECT_NE(Bar::node("Align centres down to each other"), nullptr);
  EXPECT_NE(Bar::node("2 objects"), nullptr);
  EXPECT_EQ(panels::align_tip(5, 3), "Align bottom edges to each other");
}

TEST(OptionsAngle, DirectionsAreNormalisedAndMixedShowsNoPreset) {
  const struct {
    double typed, stored;
  } cases[] = {{-180, 180}, {180, 180}, {190, -170}, {540, 180}, {-45, -45}};
  // Directions are kept above -180 and up to 180 inclusive: 190 becomes 190 - 360 = -170, while
  // 540 and -180 both become 180.
  for (const auto& c : cases) {
    Bar h;
    fills(h, {{0, 0, 10, 10}, {20, 0, 30, 10}});
    panels::set_direction(*h.app, c.typed);
    for (const auto& o : h.app->design.objects) EXPECT_DOUBLE_EQ(o.params.angle, c.stored) << c.typed;
  }
  Bar h;
  const auto ids = fills(h, {{0, 0, 10, 10}, {20, 0, 30, 10}});
  h.app->tool = Tool::Angle;
  // Only the second object is changed, so the two disagree and no preset may light up.
  h.object(ids[1]).params.angle = 46;
  h.settle();
  EXPECT_TRUE(panels::direction_state(*h.app).mixed);
  for (const char* preset : {"Stitch direction 0\u00b0", "Stitch direction 45\u00b0"}) {
    ASSERT_NE(Bar::node(preset), nullptr);
    EXPECT_FALSE(Bar::node(preset)->selected.value_or(false)) << preset;
  }
  EXPECT_NE(Bar::node("2 objects with a direction"), nullptr);
  // A preset writes its angle to both objects, which ends the mixed state and selects that preset.
  h.click("Stitch direction \u221245\u00b0");
  for (const auto& o : h.app->design.objects) EXPECT_DOUBLE_EQ(o.params.angle, -45);
  EXPECT_TRUE(Bar::node("Stitch direction \u221245\u00b0")->selected.value_or(false));
}

TEST(OptionsMeasure, ReadOuts) {
  // The length is the root of 30² + 40², and the angle is positive because the line rises on
  // screen. The two distances drop their sign, so -40 reads 40.0.
  const panels::MeasureText mm = panels::measure_text({0, 0}, {30, -40}, false);
  EXPECT_EQ(mm.length, "50.0 mm");
  EXPECT_EQ(mm.angle, "53.1\u00b0");
  EXPECT_EQ(mm.across, "30.0 mm");
  EXPECT_EQ(mm.down, "40.0 mm");
  EXPECT_EQ(panels::measure_text({0, 0}, {30, -40}, true).length, "1.97 in");
  // Left by 10 and down by 10 lies in the third quarter, hence -135 rather than 45.
  EXPECT_EQ(panels::measure_text({10, 0}, {0, 10}, false).angle, "-135.0\u00b0");

  Bar h;
  h.app->tool = Tool::Measure;
  h.app->measurement = {{0, 0}, {30, -40}};
  h.settle();
  EXPECT_NE(Bar::node("53.1\u00b0"), nullptr);
  h.click("Clear");
  EXPECT_FALSE(h.app->measurement);
  EXPECT_NE(Bar::node("Drag between two points on the fabric."), nullptr);
}

}  // namespace
