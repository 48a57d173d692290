/*
 * Pins two thread charts and the nearest-colour lookups built on them. One test fixes the table
 * sizes and sample rows by index; the others ask for colours whose winner follows from the tables.
 * The expected answers lean on table order, because equal distances go to the earlier entry, so
 * moving rows can break a test even when no colour changes.
 */
#include "formats/charts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using formats::charts::JEF;
using formats::charts::PEC;

TEST(Charts, TablesHaveTheMachineOrder) {
  ASSERT_EQ(PEC.size(), 65u);
  ASSERT_EQ(JEF.size(), 79u);
  // Rows that file numbers depend on: first, last and a few in between.
  struct Row {
    const formats::charts::ChartThread* t;
    std::string_view name, code;
    stitch::Rgb rgb;
  };
  // Index and code are separate things in JEF: index 2 has code 001 and index 10 has code 225. In
  // the PEC rows listed here the two agree.
  const Row rows[] = {
      {&PEC[0], "Unknown", "0", {0, 0, 0}},
      {&PEC[5], "Red", "5", {237, 23, 31}},
      {&PEC[20], "Black", "20", {0, 0, 0}},
      {&PEC[57], "Flesh Pink", "57", {255, 204, 204}},
      {&PEC[64], "Applique", "64", {255, 200, 200}},
      {&JEF[0], "Placeholder", "000", {0, 0, 0}},
      {&JEF[2], "White", "001", {255, 255, 255}},
      {&JEF[10], "Red", "225", {255, 0, 0}},
      {&JEF[74], "Vermilion", "202", {240, 51, 31}},
      {&JEF[78], "Bamboo", "224", {227, 172, 129}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.t->name, r.name);
    EXPECT_EQ(r.t->code, r.code) << r.name;
    EXPECT_EQ(r.t->rgb, r.rgb) << r.name;
  }
}

TEST(Charts, NearestNameSearchesBrotherFirstAndKeepsEarlierOnTies) {
  struct Case {
    stitch::Rgb rgb;
    const char* name;
    const char* label;
  };
  const Case cases[] = {
      {{0, 0, 0}, "Unknown", "Brother 0"},       // Brother 0 before Brother 20 and the Janome blacks
      {{255, 0, 0}, "Red", "Janome 225"},        // exact Janome match beats the nearest Brother
      {{240, 240, 240}, "White", "Brother 29"},  // exact Brother match
      {{255, 255, 255}, "White", "Janome 001"},
  };
  for (const Case& c : cases) {
    const auto [name, label] = formats::charts::nearest_name(c.rgb);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(label, c.label);
  }
}

TEST(Charts, NearestSkipsTakenEntriesAndFallsBackWhenAllAreTaken) {
  EXPECT_EQ(formats::charts::nearest(PEC, {0, 0, 0}), 0u);
  EXPECT_EQ(formats::charts::nearest(JEF, {0, 0, 0}), 0u);
  EXPECT_EQ(formats::charts::nearest(PEC, {237, 23, 31}), 5u);

  // One flag per PEC entry, so the length has to follow the table size of 65.
  bool skip[65] = {};
  skip[0] = true;
  EXPECT_EQ(formats::charts::nearest(PEC, {0, 0, 0}, skip), 20u);  // the other exact black
  skip[5] = true;
  const std::size_t second_red = formats::charts::nearest(PEC, {237, 23, 31}, skip);
  EXPECT_NE(second_red, 5u);
  EXPECT_EQ(second_red, 28u);  // Vermilion

  bool all[65];
  std::fill(std::begin(all), std::end(all), true);
  // With every entry taken the flags no longer count, so the closest red at 5 wins again instead
  // of the search having no answer.
  EXPECT_EQ(formats::charts::nearest(PEC, {237, 23, 31}, all), 5u);
}

}  // namespace
