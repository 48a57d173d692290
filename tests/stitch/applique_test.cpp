/*
 * Checks how applique rings become an ordered list of blocks: placement, tack-down and cover, with
 * the stops for the operator and the trims carried on the blocks. Most tests take the style's
 * default parameters, change a few fields, call stitch::applique::blocks directly, then compare
 * either a short view of each block or its points with geometry worked out by hand. The last test
 * enters through a design object and stitch::generate, where the rings are grown by the overlap
 * before the stages are built.
 */
#include "stitch/applique.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "stitch/area.hpp"
#include "stitch/generate.hpp"

namespace {

using design::params::Params;
using design::params::Style;
using design::params::Tack;
using geom::Pt;
using stitch::Stage;

// The ring is left open: the first corner is not repeated at the end.
geom::Ring square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

Params applique_params() { return Params::for_style(Style::Applique); }

// What a block is, for comparing whole sequences.
struct Step {
  Stage stage;
  std::optional<std::string> stop;
  bool trim;
  // Memberwise equality lets EXPECT_EQ compare two whole sequences in one go, stop texts included.
  bool operator==(const Step&) const = default;
};

// Lets a failed comparison print readable steps instead of raw bytes; a block without a stop shows
// as "-".
std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << stitch::stage_name(s.stage) << " stop=" << s.stop.value_or("-") << " trim=" << s.trim;
}

std::vector<Step> steps(const std::vector<stitch::Block>& blocks) {
  std::vector<Step> out;
  for (const auto& b : blocks) out.push_back({b.stage, b.stop, b.trim});
  return out;
}

// The stop texts are compared character by character, so a change of wording in the generator has
// to be repeated here.
const std::string lay = "Lay the applique fabric over the placement line";
const std::string precut_text = "Place the precut applique piece over the placement line";
const std::string trim_text = "Trim the applique fabric close to the tack-down";

struct StageCase {
  const char* name;
  bool placement;
  bool precut;
  bool cover;
  std::vector<Step> want;
};

class AppliqueStages : public ::testing::TestWithParam<StageCase> {};

TEST_P(AppliqueStages, BlocksAndStopsInOrder) {
  const auto& c = GetParam();
  Params p = applique_params();
  p.applique.placement = c.placement;
  p.applique.precut = c.precut;
  p.applique.cover = c.cover;
  const auto blocks = stitch::applique::blocks({square(0, 0, 20)}, p);
  EXPECT_EQ(steps(blocks), c.want);
  for (const auto& b : blocks) {
    EXPECT_FALSE(b.thread);
    EXPECT_FALSE(b.walk_in);
    EXPECT_FALSE(b.walk_alt);
    ASSERT_FALSE(b.points.empty());
  }
  // With neither a cover nor a precut piece there is no later stage to carry the trimming stop. A
  // last block holds it instead, with a single point equal to the end of the tack-down, so the
  // needle stays where it is. Two blocks at least are needed before indexing the one before the
  // last.
  if (!c.cover && !c.precut) {
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks.back().points, std::vector<Pt>{blocks[blocks.size() - 2].points.back()});
  }
}

// Switching placement off only removes the first block. A precut piece changes the text of the
// tack-down stop and takes the trimming stop away, yet the cover still starts with a trim. Without
// a cover the trimming stop moves to an extra tack-down block that has no trim.
INSTANTIATE_TEST_SUITE_P(
    Table, AppliqueStages,
    ::testing::Values(
        StageCase{"all_stages", true, false, true,
                  {{Stage::Placement, std::nullopt, false}, {Stage::TackDown, lay, true}, {Stage::Cover, trim_text, true}}},
        StageCase{"placement_off", false, false, true,
                  {{Stage::TackDown, lay, true}, {Stage::Cover, trim_text, true}}},
        StageCase{"precut_with_cover", true, true, true,
                  {{Stage::Placement, std::nullopt, false},
                   {Stage::TackDown, precut_text, true},
                   {Stage::Cover, std::nullopt, true}}},
        StageCase{"precut_without_cover", true, true, false,
                  {{Stage::Placement, std::nullopt, false}, {Stage::TackDown, precut_text, true}}},
        StageCase{"neither_precut_nor_cover", true, false, false,
                  {{Stage::Placement, std::nullopt, false},
                   {Stage::TackDown, lay, true},
                   {Stage::TackDown, trim_text, false}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(Applique, RingWithAHoleSewsEachStageAroundBoth) {
  // A 20 mm square with a 10 mm hole, two rings in three stages, gives six blocks.
  const auto blocks = stitch::applique::blocks({square(0, 0, 20), square(5, 5, 10)}, applique_params());
  // Each stage finishes both rings before the next one begins, and only its first block carries
  // the stop and the trim. The operator is therefore asked once per stage, not once per ring.
  const std::vector<Step> want = {{Stage::Placement, std::nullopt, false}, {Stage::Placement, std::nullopt, false},
                                  {Stage::TackDown, lay, true},            {Stage::TackDown, std::nullopt, false},
                                  {Stage::Cover, trim_text, true},         {Stage::Cover, std::nullopt, false}};
  EXPECT_EQ(steps(blocks), want);
  // Outer ring first: the hole's placement stays inside 5..15.
  for (const Pt& q : blocks[1].points) EXPECT_TRUE(q.x >= 5 - 1e-9 && q.x <= 15 + 1e-9) << q.x;
  // A placement line may start anywhere on its ring and run either way, while the default
  // tack-down has to be sewn as generated.
  EXPECT_TRUE(blocks[0].closed && blocks[0].reversible);
  EXPECT_FALSE(blocks[2].reversible || blocks[2].closed);
}

TEST(Applique, TackDownInsetFallsBackToTheOutline) {
  Params p = applique_params();
  p.applique.tack = Tack::Run;
  p.applique.tack_inset = 0.8;  // more than half of 1 mm
  // The strip is 1 mm high, so an inset of 0.8 mm from both long sides would leave 1 - 1.6 = -0.6
  // mm. The tack-down then has to stay on the outline, which the exact coordinates below demand.
  const geom::Ring thin = {{0, 0}, {20, 0}, {20, 1}, {0, 1}};
  const auto blocks = stitch::applique::blocks({thin}, p);
  ASSERT_EQ(blocks[1].stage, Stage::TackDown);
  for (const Pt& q : blocks[1].points) EXPECT_TRUE(q.y == 0.0 || q.y == 1.0 || q.x == 0.0 || q.x == 20.0);
  // An inset that fits moves the tack-down inside.
  p.applique.tack_inset = 0.3;
  // With 0.3 mm the line runs between y = 0.3 and y = 0.7, which is 0.5 give or take 0.2.
  const auto inset = stitch::applique::blocks({thin}, p);
  for (const Pt& q : inset[1].points) EXPECT_NEAR(q.y, 0.5, 0.2 + 1e-6);
}

TEST(Applique, TackKinds) {
  Params p = applique_params();
  // Without an inset the tack-down follows the outline itself, so its length is exactly the 80 mm
  // perimeter.
  p.applique.tack_inset = 0.0;
  p.applique.tack = Tack::Double;
  auto t = stitch::applique::blocks({square(0, 0, 20)}, p)[1].points;
  // Forty stitches each way make 80 stitches, and the starting point adds one more.
  EXPECT_EQ(t.size(), 2 * 40 + 1);  // 80 mm at 2 mm, there and back
  EXPECT_EQ(t.front(), t.back());
  p.applique.tack = Tack::Zigzag;
  p.applique.tack_width = 1.2;
  const geom::Ring sq = square(0, 0, 20);
  t = stitch::applique::blocks({sq}, p)[1].points;
  // 80 / 1.2 is 66.7, so at least 67 points are needed to keep the spacing.
  ASSERT_GE(t.size(), 67u);  // 80 mm at 1.2 mm
  // Away from the corners every point is half the width off the outline, inside and outside in turn.
  std::size_t off = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool inside = geom::point_in_rings({sq}, t[i]);
    if (std::abs(geom::dist_to_polyline(sq, true, t[i]) - 0.6) < 1e-9) {
      ++off;
      // Sides are compared only when both neighbours lie 0.6 mm off the outline, because the
      // alternation isn't demanded of points around a corner.
      if (i > 0 && std::abs(geom::dist_to_polyline(sq, true, t[i - 1]) - 0.6) < 1e-9) {
        EXPECT_NE(inside, geom::point_in_rings({sq}, t[i - 1])) << i;
      }
    }
  }
  // Up to eight points may miss the 0.6 mm distance, two for each of the four corners.
  EXPECT_GE(off, t.size() - 8);
}

TEST(Applique, FoamNeverCapsTheCover) {
  Params p = applique_params();
  p.foam = true;
  for (const auto& b : stitch::applique::blocks({square(0, 0, 20)}, p)) {
    EXPECT_NE(b.stage, Stage::FoamCap);
    // A block without a stop passes too, since an empty optional never equals one that holds a
    // text.
    EXPECT_NE(b.stop, std::optional<std::string>("Place the 3D foam over the underlay"));
  }
}

TEST(Applique, NoUsableRingGivesNothing) {
  // Three kinds of unusable input follow: no ring, a ring of two points, and three points on one
  // line that enclose no area.
  EXPECT_TRUE(stitch::applique::blocks({}, applique_params()).empty());
  EXPECT_TRUE(stitch::applique::blocks({{{0, 0}, {1, 1}}}, applique_params()).empty());
  EXPECT_TRUE(stitch::applique::blocks({{{0, 0}, {1, 1}, {2, 2}}}, applique_params()).empty());
  // Closing only appends the first point; it does so even for two points, which make no usable
  // ring.
  EXPECT_EQ(stitch::applique::closed({{1, 2}, {3, 4}}), (geom::Ring{{1, 2}, {3, 4}, {1, 2}}));
}

}  // namespace

namespace {

TEST(AppliqueArea, GeneratedFromTheGrownRings) {
  design::Design d;
  Params p = applique_params();
  p.overlap = 1.0;
  const auto id = d.add_with(design::Area{{design::geometry::corners(square(0, 0, 20))}}, Style::Applique, p, 0);
  lettering::FontCache fonts;
  const auto blocks = stitch::generate(*d.find(id), fonts).first;
  // One ring and the three default stages give one block each.
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].stage, Stage::Placement);
  // An overlap of 1 mm grows the square on every side, so 0..20 becomes -1..21.
  const auto box = geom::BBox::of(blocks[0].points);
  EXPECT_NEAR(box.min_x, -1.0, 0.01);
  EXPECT_NEAR(box.max_x, 21.0, 0.01);
  // A negative overlap shrinks nothing.
  p.overlap = -1.0;
  // The right side gets the ungrown square directly, so equality shows that the negative overlap
  // left the rings as they were.
  EXPECT_EQ(stitch::area_blocks({square(0, 0, 20)}, Style::Applique, p, std::nullopt),
            stitch::applique::blocks({square(0, 0, 20)}, p));
}

}  // namespace
