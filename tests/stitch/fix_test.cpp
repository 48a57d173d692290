/*
 * Applies diagnostics fixes to small designs and checks both what changes and what must stay. Most
 * tests start from the same built design, whose objects have ids 1 to 3 at indices 0 to 2, and
 * call apply on it in place. They then compare fields, or the whole design against a copy taken
 * beforehand. Stitch caches are checked separately, since a fix may have to drop one or keep it.
 */
#include <gtest/gtest.h>

#include "stitch/diagnostics.hpp"
#include "stitch/fixture.hpp"

namespace {

namespace diag = stitch::diagnostics;
using design::params::Trim;
using stitch_test::add_line;

design::Design three_lines() {
  design::Design d;
  add_line(d, {{10, -5}, {20, 0}});
  add_line(d, {{20, 0}, {50, 15}});
  add_line(d, {{30, 0}, {40, 0}}).visible = false;
  stitch_test::build(d);
  return d;
}

TEST(Fix, ParameterFixesChangeOnlyTheNamedObject) {
  design::Design d = three_lines();
  const design::Design before = d;
  diag::apply(d, diag::SetMinLen{2, 0.4});
  EXPECT_EQ(d.objects[1].params.min_len, 0.4);
  EXPECT_FALSE(d.objects[1].has_cache());
  EXPECT_TRUE(d.objects[0].has_cache());
  EXPECT_TRUE(d.objects[2].has_cache());
  // With the old value put back, the designs compare equal although object 2 has lost its cache,
  // so equality does not cover caches and they need their own checks.
  d.objects[1].params.min_len = before.objects[1].params.min_len;
  EXPECT_EQ(d, before);

  diag::apply(d, diag::SetMaxLen{1, 30.0});  // written unchanged, not clamped
  EXPECT_EQ(d.objects[0].params.max_len, 30.0);
  diag::apply(d, diag::SetSpacing{3, 1.0});
  EXPECT_EQ(d.objects[2].params.spacing, 1.0);
}

TEST(Fix, NamingAMissingObjectChangesNothing) {
  for (const diag::Fix& f : {diag::Fix{diag::SetMinLen{99, 0.4}}, diag::Fix{diag::SetMaxLen{99, 7}},
                             diag::Fix{diag::SetSpacing{99, 1}}, diag::Fix{diag::TrimBefore{99}}}) {
    design::Design d = three_lines();
    const design::Design before = d;
    diag::apply(d, f);
    EXPECT_EQ(d, before) << "fix " << f.index();
    EXPECT_TRUE(d.objects[0].has_cache() && d.objects[1].has_cache() && d.objects[2].has_cache());
  }
}

TEST(Fix, TrimBeforeSetsTheTrimOfThePreviousObject) {
  design::Design d = three_lines();
  diag::apply(d, diag::TrimBefore{3});
  // The trim is stored on the object sewn before the named one: id 3 is index 2, so index 1
  // changes and keeps its cache.
  EXPECT_EQ(d.objects[1].seq.trim, Trim::Always);
  EXPECT_EQ(d.objects[2].seq.trim, Trim::Auto);
  EXPECT_TRUE(d.objects[1].has_cache());
  diag::apply(d, diag::TrimBefore{1});  // the first object trims after itself
  EXPECT_EQ(d.objects[0].seq.trim, Trim::Always);
}

TEST(Fix, CentreInHoopMovesTheBoxCentreToTheOrigin) {
  design::Design d = three_lines();  // spans x 10..50 and y −5..15
  d.objects[1].seq.entry = geom::Pt{25, 2};
  diag::apply(d, diag::CentreInHoop{});
  // The box centre is ((10 + 50) / 2, (−5 + 15) / 2) = (30, 5), so every point moves by (−30, −5),
  // the hidden line and the entry point included.
  EXPECT_EQ(d.objects[0].shape.points(), (std::vector<geom::Pt>{{-20, -10}, {-10, -5}}));
  EXPECT_EQ(d.objects[1].shape.points(), (std::vector<geom::Pt>{{-10, -5}, {20, 10}}));
  EXPECT_EQ(d.objects[2].shape.points(), (std::vector<geom::Pt>{{0, -5}, {10, -5}}));
  EXPECT_EQ(d.objects[1].seq.entry, (geom::Pt{-5, -3}));
  EXPECT_FALSE(d.objects[0].has_cache());
}

TEST(Fix, CentreInHoopWithoutAnyBoxChangesNothing) {
  design::Design empty;
  diag::apply(empty, diag::CentreInHoop{});
  EXPECT_EQ(empty, design::Design{});

  // Hand-placed stitches with none placed have no box, so there is no centre
  // to move by; the entry point must not become NaN.
  design::Design d;
  const auto id = d.add(design::Stitches{}, design::params::Style::Run, 0);
  d.find(id)->seq.entry = geom::Pt{3, 4};
  const design::Design before = d;
  diag::apply(d, diag::CentreInHoop{});
  EXPECT_EQ(d, before);
}

}  // namespace
