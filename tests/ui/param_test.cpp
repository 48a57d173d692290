/*
 * Pins down the text that parameters and angle read-outs show: tooltips, values with their units,
 * and degrees. Lengths are given in millimetres and converted only when inches are asked for.
 * Angles have two sets of rules: a parameter's own format keeps -180, while the degrees read-out
 * folds every angle into one turn.
 */
#include "ui/param.hpp"

#include <gtest/gtest.h>

#include "ui/degrees.hpp"

namespace {

using ui::widgets::Param;
using ui::widgets::Unit;

// The hard and typical ranges differ on purpose here, so the tooltip tests show that the hard one
// is printed.
Param row_spacing() {
  Param p;
  p.help = "Distance between rows of stitches. Smaller spacing adds stitches.";
  p.hard = {0.15, 5};
  p.typical = {0.2, 1};
  p.step = 0.01;
  p.default_value = 0.4;
  p.unit = Unit::Length;
  p.label = "Row spacing";
  return p;
}

TEST(Param, TooltipOfTheWorkedExample) {
  const Param p = row_spacing();
  EXPECT_EQ(p.tooltip(false), p.help + "\n\n0.15 mm to 5.00 mm, 0.40 mm by default.");
  // Inches take three decimals: 0.15 / 25.4 = 0.0059 prints as 0.006, and 5 / 25.4 as 0.197.
  EXPECT_EQ(p.tooltip(true), p.help + "\n\n0.006 in to 0.197 in, 0.016 in by default.");
}

// Without help the blank line before the range goes too, and without a default its clause goes but
// the full stop stays.
TEST(Param, TooltipWithoutHelpOrDefault) {
  Param p = row_spacing();
  p.help.clear();
  p.default_value.reset();
  EXPECT_EQ(p.tooltip(false), "0.15 mm to 5.00 mm.");
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct FormatCase {
  const char* name;
  Unit unit;
  double step, value;
  bool inches;
  const char* text;
};

class ParamFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ParamFormat, PrintsWithUnitAndDecimals) {
  const FormatCase& c = GetParam();
  Param p;
  p.unit = c.unit;
  p.step = c.step;
  EXPECT_EQ(p.format(c.value, c.inches), c.text);
}

// The step sets the decimals of a length in millimetres: 1 gives none, 0.1 one, 0.05 two. Counts
// ignore it, so 12.5 with step 1 keeps its fraction.
INSTANTIATE_TEST_SUITE_P(
    Param, ParamFormat,
    ::testing::Values(FormatCase{"StepOneNoDecimals", Unit::Length, 1, 3.4, false, "3 mm"},
                      FormatCase{"StepTenthOneDecimal", Unit::Length, 0.1, 3.45, false, "3.5 mm"},
                      FormatCase{"SmallStepTwoDecimals", Unit::Length, 0.05, 3.456, false, "3.46 mm"},
                      FormatCase{"InchOfLength", Unit::Length, 0.1, 25.4, true, "1.000 in"},
                      FormatCase{"ZeroInches", Unit::Length, 0.1, 0, true, "0.000 in"},
                      FormatCase{"AngleIgnoresInches", Unit::Angle, 1, 45, true, "45\u00B0"},
                      FormatCase{"Percent", Unit::Percent, 1, 12, false, "12%"},
                      FormatCase{"Factor", Unit::Factor, 0.05, 1.5, false, "1.50\u00D7"},
                      FormatCase{"CountWhole", Unit::Count, 0.01, 12, false, "12"},
                      FormatCase{"CountFraction", Unit::Count, 1, 12.5, false, "12.5"},
                      FormatCase{"CountLargeHasNoExponent", Unit::Count, 1, 1e20, false, "100000000000000000000"},
                      FormatCase{"Area", Unit::Area, 1, 40, false, "40 mm\u00B2"},
                      FormatCase{"Negative", Unit::Angle, 1, -45, false, "-45\u00B0"},
                      FormatCase{"AngleRoundedToZeroFromBelow", Unit::Angle, 1, -0.4, false, "0\u00B0"},
                      FormatCase{"AngleKeepsTheFieldsEnd", Unit::Angle, 1, -180, false, "-180\u00B0"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The range runs from just above -180 up to and including 180. The rounded figure has to obey it
// too: -179.6 rounds to -180 and so reads 180, and 359.6 rounds to a full turn and reads 0.
TEST(Degrees, ReadOutsTurnIntoTheHalfOpenTurnWithAnUnsignedZero) {
  struct Case {
    double degrees;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "0\u00b0"},        {-0.0, 0, "0\u00b0"},      {-0.4, 0, "0\u00b0"},     {-0.04, 1, "0.0\u00b0"},
      {180, 0, "180\u00b0"},    {-180, 0, "180\u00b0"},    {-179.6, 0, "180\u00b0"}, {-179.4, 0, "-179\u00b0"},
      {359.6, 0, "0\u00b0"},    {270, 0, "-90\u00b0"},     {-90, 0, "-90\u00b0"},    {12.34, 1, "12.3\u00b0"},
      {-540, 0, "180\u00b0"},   {45, 0, "45\u00b0"},
  };
  // The angle is added to the failure message because all cases share one test.
  for (const Case& c : cases) EXPECT_EQ(ui::widgets::degrees_text(c.degrees, c.decimals), c.text) << c.degrees;
}

}  // namespace
