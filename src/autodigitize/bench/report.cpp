// The benchmark report: one Markdown table, one line per pipeline and case.
#include <array>
#include <charconv>

#include "autodigitize/bench/run.hpp"

namespace autodigitize::bench {

// The twenty columns here, the separator and the cells in row_line must keep the same count and
// order. The "20 runs" in the text is fixed, so it has to change together with EXTRA_OLD_RUNS.
const std::string_view REPORT_HEADER =
    "| Case | Pipeline | Fidelity (mean / worst) | Tips mm (mean / worst) | Nodes | ΔE00 (mean / worst) | "
    "ΔE00 vs art | Fabric showing % (all / seams) | Satin angle ° (median / p90, n) | Satin too wide | "
    "Dense cells | Stitches | Trims | Travel mm (all / showing) | Colour changes | Deterministic | Time s | "
    "Cancel s | Over 20 runs: travel showing (min / median / max), trims | Colour blocks / threads / forced |\n";
// One group per column. A trailing colon aligns that column to the right.
const std::string_view REPORT_SEPARATOR =
    "|---|---|---|---|---:|---|---:|---|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---|---|\n";

namespace {

// Stands for a missing figure and joins the ends of a range.
constexpr std::string_view EN_DASH = "\u2013";
constexpr std::string_view MISSING = EN_DASH;

// Decimals of each figure.
constexpr int FIDELITY_DP = 3, TIPS_DP = 2, DELTA_E_DP = 1, FABRIC_DP = 2, ANGLE_DP = 1;
constexpr int TRAVEL_ALL_DP = 0, TRAVEL_SHOWING_DP = 1, TIME_DP = 2, CANCEL_DP = 3, RUNS_DP = 1;
// Room for the 309 integer digits of the largest double and the decimals.
constexpr std::size_t FIXED_BUFFER = 400;

// Either side may be missing on its own, which gives text such as "0.912 / –".
std::string pair(const std::string& a, const std::string& b) { return a + " / " + b; }

// Three outcomes: a row that was never checked shows the dash, so it is not mistaken for one whose
// two plans differed.
std::string deterministic_text(const std::optional<bool>& d) {
  if (!d) return std::string(MISSING);
  return *d ? "yes" : "NO";
}

}  // namespace

std::string fixed(double v, int decimals) {
  std::array<char, FIXED_BUFFER> buf{};
  // The output does not depend on the locale and has no terminating zero, so the string is cut at
  // the returned end pointer. With the report's at most three decimals, the longest finite value
  // takes 1 + 309 + 1 + 3 = 314 characters. As an example, 0.125 with two decimals gives "0.12",
  // the even neighbour.
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  return std::string(buf.data(), r.ptr);
}

std::string figure(const std::optional<double>& v, int decimals) {
  return v ? fixed(*v, decimals) : std::string(MISSING);
}

std::string runs_text(const Metrics& m) {
  // The lists can be present yet empty, when none of the extra runs gave a plan. Reading their
  // first or last element would then be undefined.
  if (!m.runs || m.runs->first.empty() || m.runs->second.empty()) return std::string(MISSING);
  const auto& travel = m.runs->first;
  const auto& trims = m.runs->second;
  // Both lists must already be ascending, as spread leaves them, because the ends are read as
  // minimum and maximum. The median is the element at size / 2 without averaging: with 20 runs
  // that is index 10, the eleventh value.
  return fixed(travel.front(), RUNS_DP) + " / " + fixed(travel[travel.size() / 2], RUNS_DP) + " / " +
         fixed(travel.back(), RUNS_DP) + ", " + std::to_string(trims.front()) + std::string(EN_DASH) +
         std::to_string(trims.back());
}

// The colour blocks, the threads and the fewest blocks the stacking forces.
std::string blocks_text(const Metrics& m) {
  // The forced count is absent for classic and commercial rows, which therefore end in the dash.
  const std::string forced = m.forced_blocks ? std::to_string(*m.forced_blocks) : std::string(MISSING);
  return std::to_string(m.colour_blocks) + " / " + std::to_string(m.threads) + " / " + forced;
}

std::string row_line(std::string_view case_name, const Row& row) {
  const Metrics& m = row.metrics;
  // Cells are matched to the header by position alone. Leaving one out still compiles and yields
  // an empty last cell, while one too many is a compile error.
  const std::array<std::string, 20> cells{
      std::string(case_name),
      row.pipeline,
      pair(figure(m.fidelity_mean, FIDELITY_DP), figure(m.fidelity_worst, FIDELITY_DP)),
      pair(figure(m.tips_mean, TIPS_DP), figure(m.tips_worst, TIPS_DP)),
      std::to_string(m.nodes),
      pair(figure(m.delta_e_mean, DELTA_E_DP), figure(m.delta_e_worst, DELTA_E_DP)),
      figure(m.delta_e_art, DELTA_E_DP),
      pair(figure(m.fabric_all, FABRIC_DP), figure(m.fabric_seams, FABRIC_DP)),
      pair(figure(m.angle_median, ANGLE_DP), figure(m.angle_p90, ANGLE_DP)) + " (" +
          std::to_string(m.angle_count) + ")",
      std::to_string(m.satin_too_wide),
      std::to_string(m.dense_cells),
      std::to_string(m.stitches),
      std::to_string(m.trims),
      pair(fixed(m.travel_all, TRAVEL_ALL_DP), fixed(m.travel_showing, TRAVEL_SHOWING_DP)),
      std::to_string(m.colour_changes),
      deterministic_text(m.deterministic),
      figure(m.time_s, TIME_DP),
      figure(m.cancel_s, CANCEL_DP),
      runs_text(m),
      blocks_text(m),
  };
  std::string line = "|";
  for (const std::string& cell : cells) line += " " + cell + " |";
  return line + "\n";
}

std::string report(std::span<const CaseRows> cases) {
  std::string text(REPORT_HEADER);
  text += REPORT_SEPARATOR;
  // All rows are written before the first note, since the blank line that starts a note would end
  // the Markdown table and cut off the rows after it.
  for (const CaseRows& c : cases)
    for (const Row& r : c.rows) text += row_line(c.name, r);
  // Notes follow the table, one paragraph each.
  for (const CaseRows& c : cases)
    for (const std::string& note : c.notes) text += "\n" + c.name + ": " + note + "\n";
  return text;
}

}  // namespace autodigitize::bench
