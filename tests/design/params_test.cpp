/*
 * Pins down the parameter rules: the defaults each style sets, and the limits that validate()
 * enforces. Params::for_style starts from base values, while apply_style_defaults works on
 * parameters already in use and keeps part of what it finds. validate() then repairs the object in
 * place by clamping, or by putting in a fixed value where a number is not finite. Most limits are
 * listed in one table of rules whose accessors both write and read a field, so a single test can
 * run the same checks on every entry.
 */
#include "design/params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using design::params::Params;
using design::params::Style;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The rows list the outcome for each style starting from base values. Run and bean show those base
// values, 2.5, 3.5 and 0.4, and where another row differs the style has set the field itself.
TEST(ParamsDefaults, EveryStyle) {
  struct Row {
    Style style;
    double stitch_len, width, spacing;
    std::vector<UnderlayKind> underlay;
  };
  using enum UnderlayKind;
  const Row rows[] = {
      {Style::Run, 2.5, 3.5, 0.4, {}},
      {Style::Bean, 2.5, 3.5, 0.4, {}},
      {Style::Zigzag, 2.5, 3.0, 0.8, {}},
      {Style::Satin, 2.5, 3.5, 0.4, {Edge, Zigzag}},
      {Style::Tatami, 3.0, 3.5, 0.45, {Edge, Fill}},
      {Style::SatinFill, 2.5, 3.5, 0.4, {Edge}},
      {Style::Contour, 2.5, 3.5, 0.6, {Edge}},
      {Style::Guided, 3.0, 3.5, 0.45, {Edge, Fill}},
      {Style::Motif, 2.0, 3.5, 3.0, {}},
      {Style::Stipple, 2.0, 3.5, 2.0, {}},
      {Style::Applique, 2.5, 3.5, 0.4, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.style));
    const Params p = Params::for_style(r.style);
    EXPECT_DOUBLE_EQ(p.stitch_len, r.stitch_len);
    EXPECT_DOUBLE_EQ(p.width, r.width);
    EXPECT_DOUBLE_EQ(p.spacing, r.spacing);
    // Only the kinds and their order are compared here; the next test checks the layers' numbers.
    std::vector<UnderlayKind> kinds;
    for (const UnderlayLayer& l : p.underlay) kinds.push_back(l.kind);
    EXPECT_EQ(kinds, r.underlay);
    // Fields no style touches keep their base values.
    EXPECT_DOUBLE_EQ(p.max_len, 6.5);
    EXPECT_DOUBLE_EQ(p.angle, 45.0);
    EXPECT_EQ(p.bean, 3);
    EXPECT_FALSE(p.width_end.has_value());
    EXPECT_EQ(p.applique, design::params::Applique{});
  }
}

TEST(ParamsDefaults, UnderlayLayersCarryTheirValues) {
  using enum UnderlayKind;
  EXPECT_EQ(Params::for_style(Style::Tatami).underlay,
            (std::vector<UnderlayLayer>{{Edge, 0.4, 2.0, 0.0, 2.5}, {Fill, 0.5, 2.0, 90.0, 3.0}}));
  EXPECT_EQ(Params::for_style(Style::Satin).underlay,
            (std::vector<UnderlayLayer>{{Edge, 0.4, 2.0, 0.0, 2.5}, {Zigzag, 0.5, 2.0, 0.0, 2.5}}));
  EXPECT_EQ(Params::for_style(Style::SatinFill).underlay, (std::vector<UnderlayLayer>{{Edge, 0.25, 2.0, 0.0, 2.5}}));
}

// Satin picks its underlay by width: 2.0 gets a single centre layer, while the base 3.5 gets edge
// and zigzag. A stitch length and width already chosen are left alone, so the 5.0 is not reset to
// 2.5.
TEST(ParamsDefaults, NarrowSatinGetsCentreUnderlayAndKeepsStitchLength) {
  Params p;
  p.width = 2.0;
  p.stitch_len = 5.0;
  p.apply_style_defaults(Style::Satin);
  EXPECT_EQ(p.underlay, (std::vector<UnderlayLayer>{{UnderlayKind::Center, 0.0, 2.0, 0.0, 2.0}}));
  EXPECT_DOUBLE_EQ(p.stitch_len, 5.0);
  EXPECT_DOUBLE_EQ(p.width, 2.0);

  // Comparisons with a NaN are false, so this fixes which branch such a width takes: the centre
  // layer.
  Params nan_width;
  nan_width.width = kNaN;
  nan_width.apply_style_defaults(Style::Satin);
  ASSERT_EQ(nan_width.underlay.size(), 1u);
  EXPECT_EQ(nan_width.underlay[0].kind, UnderlayKind::Center);
}

// Zigzag treats 0.8 as the least spacing and 3.0 as the greatest width. Values already inside,
// such as 1.5 and 2.0, stay; 0.3 is raised, 6.0 is lowered, and a NaN gives way to the limit.
TEST(ParamsDefaults, ZigzagRaisesSpacingAndLowersWidth) {
  struct Row {
    double spacing, width, want_spacing, want_width;
  };
  const Row rows[] = {
      {1.5, 2.0, 1.5, 2.0},
      {0.3, 6.0, 0.8, 3.0},
      {kNaN, kNaN, 0.8, 3.0},
  };
  for (const Row& r : rows) {
    Params p;
    p.spacing = r.spacing;
    p.width = r.width;
    p.apply_style_defaults(Style::Zigzag);
    EXPECT_DOUBLE_EQ(p.spacing, r.want_spacing);
    EXPECT_DOUBLE_EQ(p.width, r.want_width);
  }
}

// Changing to a style is not the same as starting from it: the tatami values 0.45 and 3.0 remain,
// where Params::for_style(Style::Run) would give 0.4 and 2.5.
TEST(ParamsDefaults, RunOnlyEmptiesTheUnderlay) {
  Params p = Params::for_style(Style::Tatami);
  p.apply_style_defaults(Style::Run);
  EXPECT_TRUE(p.underlay.empty());
  EXPECT_DOUBLE_EQ(p.spacing, 0.45);
  EXPECT_DOUBLE_EQ(p.stitch_len, 3.0);
}

// Accessors create a missing optional or layer once, so reading back sees the same one.
design::params::Gradient& grad(Params& p) {
  if (!p.gradient) p.gradient.emplace();
  return *p.gradient;
}
UnderlayLayer& layer(Params& p) {
  if (p.underlay.empty()) p.underlay.emplace_back();
  return p.underlay[0];
}

// One limit of validate(). The accessor returns a reference, so the same rule can set the field
// before the call and read it afterwards. The replacement is kept apart from the default because
// they can differ, as for max_len.
struct FloatRule {
  const char* name;
  std::function<double&(Params&)> field;
  double min, max, replacement;
};

// Holds the expected limits independently of the code under test, so a changed limit has to be
// changed here too. A new float field is covered by the loop test only once it has a row.
std::vector<FloatRule> float_rules() {
  return {
      {"stitch_len", [](Params& p) -> double& { return p.stitch_len; }, 0.3, 12.0, 2.5},
      {"width", [](Params& p) -> double& { return p.width; }, 0.3, 15.0, 3.5},
      {"width_end", [](Params& p) -> double& { if (!p.width_end) p.width_end.emplace(); return *p.width_end; }, 0.3, 15.0, 3.5},
      {"spacing", [](Params& p) -> double& { return p.spacing; }, 0.1, 20.0, 0.4},
      {"pull_comp", [](Params& p) -> double& { return p.pull_comp; }, 0.0, 2.0, 0.2},
      {"pull_pct", [](Params& p) -> double& { return p.pull_pct; }, 0.0, 50.0, 0.0},
      {"max_len", [](Params& p) -> double& { return p.max_len; }, 2.0, 12.1, 7.0},
      {"min_len", [](Params& p) -> double& { return p.min_len; }, 0.0, 2.0, 0.3},
      {"angle", [](Params& p) -> double& { return p.angle; }, -360.0, 360.0, 45.0},
      {"row_shift", [](Params& p) -> double& { return p.row_shift; }, 0.0, 20.0, 0.0},
      {"overlap", [](Params& p) -> double& { return p.overlap; }, 0.0, 3.0, 0.0},
      {"motif_scale", [](Params& p) -> double& { return p.motif_scale; }, 1.0, 40.0, 4.0},
      {"gradient.from", [](Params& p) -> double& { return grad(p).from; }, 0.15, 20.0, 0.4},
      {"gradient.to", [](Params& p) -> double& { return grad(p).to; }, 0.15, 20.0, 2.0},
      {"tack_inset", [](Params& p) -> double& { return p.applique.tack_inset; }, 0.0, 5.0, 0.6},
      {"tack_width", [](Params& p) -> double& { return p.applique.tack_width; }, 0.3, 6.0, 1.2},
      {"cut_offset", [](Params& p) -> double& { return p.applique.cut_offset; }, -10.0, 10.0, 0.0},
      {"cover_width", [](Params& p) -> double& { return p.applique.cover_width; }, 0.5, 12.0, 3.0},
      {"frame_out_mm", [](Params& p) -> double& { return p.applique.frame_out_mm; }, 0.0, 300.0, 60.0},
      {"layer.inset", [](Params& p) -> double& { return layer(p).inset; }, 0.0, 5.0, 0.4},
      {"layer.spacing", [](Params& p) -> double& { return layer(p).spacing; }, 0.3, 10.0, 2.0},
      {"layer.angle", [](Params& p) -> double& { return layer(p).angle; }, -360.0, 360.0, 0.0},
      {"layer.stitch_len", [](Params& p) -> double& { return layer(p).stitch_len; }, 0.5, 12.0,
       2.5},
  };
}

// Sets the field on fresh parameters, validates and reads it back.
double validated(const FloatRule& rule, double value) {
  // Fresh parameters for each value keep one case from affecting the next. Reading through the
  // accessor is sound for optional fields, as it creates the value only if there is none.
  Params p;
  rule.field(p) = value;
  p.validate();
  return rule.field(p);
}

TEST(ParamsValidate, EveryFloatIsClampedAndNonFiniteReplaced) {
  for (const FloatRule& rule : float_rules()) {
    SCOPED_TRACE(rule.name);
    EXPECT_DOUBLE_EQ(validated(rule, kNaN), rule.replacement);
    // Infinity counts as unusable and not as very large: an infinite width becomes 3.5, not the
    // maximum of 15.
    EXPECT_DOUBLE_EQ(validated(rule, kInf), rule.replacement);
    EXPECT_DOUBLE_EQ(validated(rule, -kInf), rule.replacement);
    // Values just outside move to the nearest limit, and the limits themselves are valid. The
    // midpoint shows that a value in range passes through unchanged.
    EXPECT_DOUBLE_EQ(validated(rule, rule.min - 0.01), rule.min);
    EXPECT_DOUBLE_EQ(validated(rule, rule.max + 0.01), rule.max);
    EXPECT_DOUBLE_EQ(validated(rule, rule.min), rule.min);
    EXPECT_DOUBLE_EQ(validated(rule, rule.max), rule.max);
    const double mid = (rule.min + rule.max) / 2;
    EXPECT_DOUBLE_EQ(validated(rule, mid), mid);
  }
}

// Several bad fields are set at once to show that each is repaired on its own. A min_len of 5
// drops to its own maximum of 2, whatever happens to max_len, and a layer angle of 400 is clamped
// to 360, not wrapped to 40.
TEST(ParamsValidate, NamedCases) {
  Params p;
  p.width = kNaN;
  p.angle = kInf;
  p.max_len = kNaN;
  p.min_len = 5.0;
  p.spacing = 0.05;
  p.width_end = 40.0;
  p.underlay = {{UnderlayKind::Edge, 0.4, 2.0, 400.0, 0.1}};
  p.applique.cut_offset = -20.0;
  p.applique.frame_out_mm = -5.0;
  p.validate();
  EXPECT_DOUBLE_EQ(p.width, 3.5);
  EXPECT_DOUBLE_EQ(p.angle, 45.0);
  EXPECT_DOUBLE_EQ(p.max_len, 7.0);  // not the 6.5 default
  EXPECT_DOUBLE_EQ(p.min_len, 2.0);
  EXPECT_DOUBLE_EQ(p.spacing, 0.1);
  EXPECT_EQ(p.width_end, 15.0);
  EXPECT_DOUBLE_EQ(p.underlay[0].angle, 360.0);
  EXPECT_DOUBLE_EQ(p.underlay[0].stitch_len, 0.5);
  EXPECT_DOUBLE_EQ(p.applique.cut_offset, -10.0);
  EXPECT_DOUBLE_EQ(p.applique.frame_out_mm, 0.0);
}

TEST(ParamsValidate, AbsentOptionalsStayAbsentAndDefaultsAreValid) {
  // The defaults of each style must already lie within the limits; otherwise validating an
  // untouched object would change it.
  for (Style s : design::params::kAllStyles) {
    Params p = Params::for_style(s);
    const Params before = p;
    p.validate();
    EXPECT_EQ(p, before) << static_cast<int>(s);
  }
  Params p;
  p.validate();
  EXPECT_FALSE(p.width_end.has_value());
  EXPECT_FALSE(p.gradient.has_value());
  EXPECT_FALSE(p.blend.has_value());
}

// Repeats are clamped to 1 to 9. Bean counts must be odd and lie between 3 and 9: an even count
// goes up to the next odd one, so 4 becomes 5 and 8 becomes 9, while 10 ends at the upper limit 9.
TEST(ParamsValidate, Counts) {
  struct Row {
    int in, repeats, bean;
  };
  const Row rows[] = {
      {0, 1, 3}, {1, 1, 3}, {2, 2, 3}, {3, 3, 3}, {4, 4, 5}, {5, 5, 5}, {6, 6, 7},
      {7, 7, 7}, {8, 8, 9}, {9, 9, 9}, {10, 9, 9}, {12, 9, 9}, {200, 9, 9}, {255, 9, 9},
  };
  for (const Row& r : rows) {
    Params p;
    // Both fields are a single byte, so the rows run up to 255, the largest value it can hold.
    // Keeping r.in as an int makes a failure message print a number instead of a character.
    p.repeats = static_cast<std::uint8_t>(r.in);
    p.bean = static_cast<std::uint8_t>(r.in);
    p.validate();
    EXPECT_EQ(p.repeats, r.repeats) << r.in;
    EXPECT_EQ(p.bean, r.bean) << r.in;
  }
}

// validate() does not check these fields, so even a blend of 99 stays. Code that uses them has to
// handle odd values itself. Comparing the whole object also shows that nothing else is altered.
TEST(ParamsValidate, UnvalidatedFieldsKeepTheirValues) {
  Params p;
  p.blend = 99;
  p.seed = 0;
  p.corner = design::params::Corner::Miter;
  p.motif = design::params::MotifKind::Scallop;
  p.applique.tack = design::params::Tack::Double;
  p.short_stitch = false;
  const Params before = p;
  p.validate();
  EXPECT_EQ(p, before);
}

TEST(StyleLabels, AllStyles) {
  // The order must match kAllStyles, with one label for each style, because the loop pairs the two
  // arrays by index.
  const char* labels[] = {"Running stitch", "Bean stitch",  "Zigzag",     "Satin",
                          "Tatami fill",    "Satin fill",   "Contour fill", "Curved fill",
                          "Motif fill",     "Stipple",      "Applique"};
  for (std::size_t i = 0; i < design::params::kStyleCount; ++i) {
    EXPECT_EQ(design::params::style_label(design::params::kAllStyles[i]), labels[i]);
  }
}

TEST(SeqAndSewing, Defaults) {
  const design::params::Seq q;
  EXPECT_EQ(q.tie_in, design::params::Tie::Small);
  EXPECT_EQ(q.tie_off, design::params::Tie::Small);
  EXPECT_EQ(q.trim, design::params::Trim::Auto);
  EXPECT_EQ(q.travel, design::params::Travel::Auto);
  EXPECT_FALSE(q.stop_after || q.locked || q.branch || q.entry || q.exit);
  const design::params::Sewing s;
  // The values are matched to the members by position, so reordering the members of Sewing would
  // change what this line checks.
  EXPECT_EQ(s, (design::params::Sewing{3.0, 12.0, true, true, 2.0, true}));
}

}  // namespace
