#pragma once
// The benchmark run: every case through the classic and the current pipeline
// (and a reference machine file as a third), timed, checked for determinism
// and cancel latency, measured, previewed, and reported as one Markdown table.
// Everything runs on the calling thread.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "autodigitize/bench/bench.hpp"
#include "autodigitize/classic/classic.hpp"
#include "autodigitize/mod/model.hpp"
#include "design/design.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"
#include "stitch/types/types.hpp"

namespace autodigitize::bench {

// ---- The report ----

// One pipeline's figures on one case.
struct Row {
  std::string pipeline;  // "old", "new" or "commercial"
  Metrics metrics;
  bool operator==(const Row&) const = default;
};

// The rows of one case, in the order old, new, commercial.
struct CaseRows {
  std::string name;
  std::vector<Row> rows;
  std::vector<std::string> notes;  // what the figures leave out, and why
  bool operator==(const CaseRows&) const = default;
};

extern const std::string_view REPORT_HEADER;
extern const std::string_view REPORT_SEPARATOR;

// The value in plain decimal notation with exactly that many decimals, the
// decimal nearest the exact binary value (halves to even).
std::string fixed(double v, int decimals);
// A figure as `fixed`, or "–" when absent.
std::string figure(const std::optional<double>& v, int decimals);
// The twenty-run column: "min / median / max, fewest–most trims", or "–".
std::string runs_text(const Metrics& m);
// One table line of a row, ending in a line feed.
std::string row_line(std::string_view case_name, const Row& row);
// The two header lines, then one line per row.
std::string report(std::span<const CaseRows> cases);

// ---- The pipelines ----

enum class Pipeline : std::uint8_t { Old, New };
std::string_view pipeline_name(Pipeline p);

// Fraction done (0..1); answering false asks the pipeline to stop.
using Progress = std::function<bool(float)>;

// The classic pipeline's options for a case.
classic::ClassicOpts old_options(const Case& c);
// The current engine's options for a case: the photo preset for a photo, else
// the logo preset, with the case's width and dropped colours.
AutoOpts new_options(const Case& c);

// The preferred thread chart of a library with default settings, when there is one.
const std::optional<production::Palette>& default_chart();

// Removes every object whose thread lies within CIEDE2000 12.0 of a dropped
// colour; the threads stay in the palette.
void drop_threads(design::Design& d, std::span<const Rgb> drop);
// Replaces every thread by the chart's nearest row (2Δr² + 4Δg² + 3Δb², the
// first row on ties), keeping its needle.
void recolour_to_chart(design::Design& d, const production::Palette& chart);

// The pipeline's design of the artwork, none when it stopped on request or
// could not run. The new pipeline puts the fewest colour blocks the waits
// between its objects force into `forced` when given one.
std::optional<design::Design> digitize(Pipeline p, const Case& c, const imageio::Image& artwork,
                                       const Progress& progress, std::optional<std::size_t>* forced = nullptr);

// The design's stitch plan, generated with a new, empty font cache and the
// design's own sewing settings.
std::expected<stitch::Pattern, std::string> sew(design::Design& design);

// ---- Timing ----

using Clock = std::chrono::steady_clock;
// Seconds from a to b; a negative difference counts as 0.
double seconds(Clock::time_point a, Clock::time_point b);

// A callback that records the longest gap between its calls and always continues.
struct GapWatch {
  double longest = 0.0;
  Clock::time_point last = Clock::now();
  bool operator()(float fraction);
};

// Past this fraction, or this long after the start, the cancel run asks to stop.
inline constexpr float CANCEL_AT_FRACTION = 0.33f;
inline constexpr double CANCEL_AFTER_S = 0.2;

// A callback that asks to stop once, and from then on keeps asking.
struct CancelWatch {
  std::optional<Clock::time_point> moment;
  Clock::time_point start = Clock::now();
  bool operator()(float fraction);
};

// One pipeline run: the design, none when it stopped.
using RunOnce = std::function<std::optional<design::Design>(const Progress&)>;

// The longest gap between progress calls over one run, the run's end included.
double longest_gap(const RunOnce& run);
// How long the run took to stop after being asked; the longest gap when it was
// never asked or finished anyway, and never less than that gap.
double cancel_latency(const RunOnce& run, double gap);

// ---- The run ----

// What one case's pipelines work on.
struct CaseInput {
  const Case& c;  // with the palette and drop its truth rewrote
  const imageio::Image& artwork;
  const Truth* truth;  // null without one
};

// How many more classic runs give the travel and trim spread.
inline constexpr int EXTRA_OLD_RUNS = 20;

// One pipeline on one case: timed, repeated, gap and cancel runs, measured,
// its preview "{case}.{pipeline}.png" written into `out` (a failed save is ignored).
Row bench_one(Pipeline p, const CaseInput& in, const std::filesystem::path& out);

// Sets each colour block to the truth colour its stitches land on most
// (the greater label on equal votes); blocks without votes keep their colour.
void assign_truth_colours(const Truth& truth, stitch::Pattern& plan, geom::Pt offset);
// The offset (mm) that puts the centre of the plan's stitch box on the centre
// of the truth's labelled pixels.
geom::Pt truth_offset(const Truth& truth, const stitch::Pattern& plan);
// The reference machine file as the "commercial" row, or the reading error.
std::expected<Row, std::string> commercial_row(const CaseInput& in, const std::filesystem::path& out);

// The whole benchmark: the report text, or the first failure.
std::expected<std::string, std::string> run(const std::filesystem::path& cases, const std::filesystem::path& out,
                                            const std::optional<std::filesystem::path>& reference);

}  // namespace autodigitize::bench
