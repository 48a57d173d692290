/*
 * Pins the exact text of the benchmark report, from the smallest piece up: single figures, one
 * table row, the twenty-run cell, then the whole table with its notes. Metrics are filled by hand,
 * so no pipeline runs and the expected digits can be worked out from the values set. Comparisons
 * are against literal strings, so moving a column or changing its decimals or dashes means
 * changing these strings too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autodigitize/bench/run.hpp"

namespace {

using namespace autodigitize::bench;

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

TEST(BenchReport, FiguresRoundTheExactBinaryValue) {
  const FixedCase cases[] = {
      {0.8766, 3, "0.877"},
      {0.25, 1, "0.2"},  // exact half: to even
      {0.35, 1, "0.3"},  // 0.35 is stored just below the half
      {0.375, 2, "0.38"},
      {1234.56, 0, "1235"},
      {1234.56, 1, "1234.6"},
      {2.5, 0, "2"},
      {1e21, 0, "1000000000000000000000"},  // no exponent, no grouping
      {-0.004, 2, "-0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
  EXPECT_EQ(figure(std::nullopt, 2), "\u2013");
}

// Metrics left at their defaults give the row of a failed run: unmeasured figures print as dashes
// and counts as 0, so the row keeps its full set of columns.
TEST(BenchReport, FailedRowIsDashesAndZeros) {
  EXPECT_EQ(row_line("logo", Row{"new", Metrics{}}),
            "| logo | new | \u2013 / \u2013 | \u2013 / \u2013 | 0 | \u2013 / \u2013 | \u2013 | \u2013 / \u2013 | "
            "\u2013 / \u2013 (0) | 0 | 0 | 0 | 0 | 0 / 0.0 | 0 | \u2013 | \u2013 | \u2013 | \u2013 | 0 / 0 / \u2013 |\n");
}

// Two values sit on exact halves: 0.125 s at two decimals reads 0.12 and 0.0625 at three reads
// 0.062, both to even. The travel fields hold the same 1234.56 and differ in print only through
// their decimals.
TEST(BenchReport, EveryColumnInPlace) {
  Metrics m;
  m.fidelity_mean = 0.8766;
  m.fidelity_worst = 0.5;
  m.delta_e_mean = 0.25;
  m.delta_e_worst = 3.04;
  m.delta_e_art = 2.0;
  m.fabric_all = 1.234;
  m.fabric_seams = 10.0;
  m.angle_median = 4.44;
  m.angle_p90 = 12.0;
  m.angle_count = 7;
  m.nodes = 120;
  m.satin_too_wide = 3;
  m.dense_cells = 2;
  m.stitches = 9000;
  m.trims = 11;
  m.travel_all = 1234.56;
  m.travel_showing = 1234.56;
  m.colour_changes = 4;
  m.colour_blocks = 5;
  m.threads = 3;
  m.forced_blocks = 4;
  m.deterministic = false;
  m.time_s = 0.125;
  m.cancel_s = 0.0625;
  // No tips: the tips column stays dashed though the case has a truth.
  EXPECT_EQ(row_line("bands", Row{"old", m}),
            "| bands | old | 0.877 / 0.500 | \u2013 / \u2013 | 120 | 0.2 / 3.0 | 2.0 | 1.23 / 10.00 | 4.4 / 12.0 (7) "
            "| 3 | 2 | 9000 | 11 | 1235 / 1234.6 | 4 | NO | 0.12 | 0.062 | \u2013 | 5 / 3 / 4 |\n");
  m.deterministic = true;
  EXPECT_NE(row_line("bands", Row{"old", m}).find("| yes |"), std::string::npos);
}

TEST(BenchReport, TwentyRunsShowSpreadOfTravelAndTrims) {
  Metrics m;
  std::vector<double> travel;
  for (int i = 0; i < 20; ++i) travel.push_back(10.0 + i);
  m.runs = {travel, {5, 5, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9}};
  // The two middle values are 19.0 and 20.0; the upper one is shown, not their mean 19.5.
  EXPECT_EQ(runs_text(m), "10.0 / 20.0 / 29.0, 5\u20139");
  m.runs = {{3.25}, {2}};
  // A single run is minimum, median and maximum at once.
  EXPECT_EQ(runs_text(m), "3.2 / 3.2 / 3.2, 2\u20132");
  m.runs = {{}, {}};  // every extra run failed
  EXPECT_EQ(runs_text(m), "\u2013");
  m.runs.reset();
  EXPECT_EQ(runs_text(m), "\u2013");
}

TEST(BenchReport, HeaderThenRowsInCaseOrder) {
  const std::string header =
      "| Case | Pipeline | Fidelity (mean / worst) | Tips mm (mean / worst) | Nodes | ΔE00 (mean / worst) | "
      "ΔE00 vs art | Fabric showing % (all / seams) | Satin angle ° (median / p90, n) | Satin too wide | "
      "Dense cells | Stitches | Trims | Travel mm (all / showing) | Colour changes | Deterministic | Time s | "
      "Cancel s | Over 20 runs: travel showing (min / median / max), trims | Colour blocks / threads / forced |\n"
      "|---|---|---|---|---:|---|---:|---|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---|---|\n";
  EXPECT_EQ(report({}), header);
  const std::vector<CaseRows> cases{{"b", {Row{"old", {}}, Row{"new", {}}}, {}}, {"a", {Row{"commercial", {}}}, {}}};
  const std::string text = report(cases);
  ASSERT_EQ(text.substr(0, header.size()), header);
  std::vector<std::string> starts;
  // Every row must end in a newline: a failed find gives npos, and npos + 1 wraps to 0 and would
  // restart the scan at the header. The second " |" after a row's start closes its Pipeline cell.
  for (std::size_t at = header.size(); at < text.size(); at = text.find('\n', at) + 1)
    starts.push_back(text.substr(at, text.find(" |", text.find(" |", at) + 2) - at));
  EXPECT_EQ(starts, (std::vector<std::string>{"| b | old", "| b | new", "| a | commercial"}));
  EXPECT_EQ(text.back(), '\n');
}

TEST(BenchReport, NotesFollowTheTable) {
  const std::vector<CaseRows> cases{{"b", {Row{"old", {}}}, {"t.png: gone; the case is measured without truth"}},
                                    {"a", {Row{"old", {}}}, {}}};
  const std::string text = report(cases);
  const std::string note = "\nb: t.png: gone; the case is measured without truth\n";
  // Sizes are unsigned, so with a shorter text the subtraction below would wrap.
  ASSERT_GE(text.size(), note.size());
  EXPECT_EQ(text.substr(text.size() - note.size()), note);
  // The note belongs to the first case, yet it has to come after the row of the second.
  EXPECT_LT(text.find("| a | old"), text.find(note));
}

}  // namespace
