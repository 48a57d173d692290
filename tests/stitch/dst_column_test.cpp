// A satin column written as DST and read back.
#include <gtest/gtest.h>

#include "design/design.hpp"
#include "formats/plan_helpers.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

using namespace test_plans;
using formats::Format;

TEST(Dst, ColumnObjectSewsBetweenItsRails) {
  design::Design d;
  auto params = design::params::Params::for_style(design::params::Style::Satin);
  params.pull_comp = 0.0;
  params.underlay.clear();
  d.add_with(design::Column{design::geometry::corners({{0, 0}, {20, 0}}), design::geometry::corners({{0, 4}, {20, 4}}),
                            {}},
             design::params::Style::Satin, params, 0);
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  const auto bytes = write_ok(Format::Dst, stitch::plan::assemble(d, d.sewing).value(), "Column", {});
  const auto back = formats::read(Format::Dst, view(bytes));
  ASSERT_TRUE(back.has_value());
  // Between the tie stitches at both ends every stitch crosses to the other rail
  // (0 and 40 tenths), one 0.2 mm step further on.
  std::vector<std::pair<std::int32_t, std::int32_t>> inner;
  for (const auto& p : needle_points(*back)) {
    if (p.first > 0 && p.first < 200) inner.push_back(p);
  }
  ASSERT_EQ(inner.size(), 99u);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    EXPECT_EQ(inner[i].first, 2 * static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(inner[i].second, i % 2 == 0 ? 40 : 0) << i;
  }
}
