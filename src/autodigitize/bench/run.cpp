// The benchmark run: every case through both pipelines and the reference
// machine file, one step after another on the calling thread.
#include "autodigitize/bench/run.hpp"

#include <algorithm>
#include <map>
#include <system_error>

#include "files/files.hpp"
#include "formats/format.hpp"
#include "preview/preview.hpp"
#include "stitch/travel.hpp"

namespace autodigitize::bench {

namespace {

// Previews are drawn at this many pixels per mm.
constexpr float PREVIEW_PX_PER_MM = 8.0f;
// The reference machine file has no design, so no fabric of its own.
constexpr stitch::Rgb REFERENCE_FABRIC{233, 230, 223};
// The determinism check writes both plans under this design label.
constexpr std::string_view DST_LABEL = "bench";
// Machine files are small; anything larger is not one.
constexpr std::uint64_t MAX_MACHINE_FILE_BYTES = 64 * files::MIB;
constexpr double NS_PER_S = 1e9;

// Used where a run has to reach its end, such as the timed run, its repeat and the spread runs.
bool always_continue(float) { return true; }

// The same plan bytes twice, written as DST.
bool same_machine_file(const stitch::Pattern& a, const stitch::Pattern& b) {
  // A plan that cannot be written counts as different. Only what DST stores is compared, so thread
  // colours play no part.
  const auto da = formats::write(formats::Format::Dst, a, DST_LABEL);
  const auto db = formats::write(formats::Format::Dst, b, DST_LABEL);
  return da && db && *da == *db;
}

std::size_t count_trims(const stitch::Pattern& plan) {
  return static_cast<std::size_t>(std::count_if(plan.stitches.begin(), plan.stitches.end(),
                                                [](const stitch::Stitch& s) { return s.cmd == stitch::Cmd::Trim; }));
}

double visible_travel(const stitch::Pattern& plan) {
  double sum = 0.0;
  // Each entry holds two lengths, and both count. A plan without showing travel gives 0.
  for (const auto& [before, after] : stitch::plan::travel_showing(plan, 0)) sum += before + after;
  return sum;
}

// Visible travel and trims of the extra classic runs, both ascending.
std::pair<std::vector<double>, std::vector<std::size_t>> spread(const RunOnce& once) {
  std::pair<std::vector<double>, std::vector<std::size_t>> runs;
  for (int i = 0; i < EXTRA_OLD_RUNS; ++i) {
    auto d = once(always_continue);
    // Runs without a design or a plan are skipped, so the lists may hold fewer than EXTRA_OLD_RUNS
    // values. Both values are added together, which keeps the lists equally long.
    if (!d) continue;
    auto plan = sew(*d);
    if (!plan) continue;
    runs.first.push_back(visible_travel(*plan));
    runs.second.push_back(count_trims(*plan));
  }
  // The lists are sorted separately, so equal positions no longer belong to the same run.
  // runs_text needs this order for its minimum, median and maximum.
  std::sort(runs.first.begin(), runs.first.end());
  std::sort(runs.second.begin(), runs.second.end());
  return runs;
}

void save_preview(const stitch::Pattern& plan, stitch::Rgb background, const std::filesystem::path& file) {
  (void)imageio::save(file, preview::render(plan, background, PREVIEW_PX_PER_MM));
}

std::filesystem::path preview_file(const std::filesystem::path& out, std::string_view name,
                                   std::string_view pipeline) {
  return out / (std::string(name) + "." + std::string(pipeline) + ".png");
}

// A design and its plan, when the pipeline gave a design that could be sewn.
struct Sewn {
  design::Design design;
  stitch::Pattern plan;
};

std::optional<Sewn> sewn_run(const RunOnce& once) {
  auto d = once(always_continue);
  if (!d) return std::nullopt;
  auto plan = sew(*d);
  if (!plan) return std::nullopt;
  // The design is moved out only after sewing, which works on it by reference.
  return Sewn{std::move(*d), std::move(*plan)};
}

std::expected<std::vector<Case>, std::string> all_cases(const std::filesystem::path& cases,
                                                        const std::optional<std::filesystem::path>& reference) {
  auto loaded = load_cases(cases);
  if (!loaded) return loaded;
  // The reference case goes last and is treated like the others. If it cannot be loaded, the whole
  // run ends with its error.
  if (reference) {
    auto ref = reference_case(*reference);
    if (!ref) return std::unexpected(ref.error());
    loaded->push_back(std::move(*ref));
  }
  return loaded;
}

std::expected<CaseRows, std::string> bench_case(Case c, const std::filesystem::path& out) {
  auto artwork = imageio::load(c.folder / c.artwork);
  if (!artwork) return std::unexpected(c.artwork + ": " + artwork.error());
  std::string why_not;
  // Must run before the pipelines, because it can rewrite the palette and drop list from which
  // their options are made. This is why the case is taken by value.
  const std::optional<Truth> truth = load_truth(c, *artwork, &why_not);
  // Holds references and a pointer to the locals above, so it must not outlive this call.
  const CaseInput in{c, *artwork, truth ? &*truth : nullptr};
  CaseRows rows{c.name, {}, {}};
  if (!why_not.empty()) rows.notes.push_back(std::move(why_not));
  rows.rows.push_back(bench_one(Pipeline::Old, in, out));
  rows.rows.push_back(bench_one(Pipeline::New, in, out));
  if (c.machine_file) {
    auto commercial = commercial_row(in, out);
    // An unreadable machine file fails the case and with it the benchmark. A pipeline that gives
    // no design only leaves a row with default figures.
    if (!commercial) return std::unexpected(commercial.error());
    rows.rows.push_back(std::move(*commercial));
  }
  return rows;
}

}  // namespace

double seconds(Clock::time_point a, Clock::time_point b) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
  return ns > 0 ? double(ns) / NS_PER_S : 0.0;
}

bool GapWatch::operator()(float) {
  // The first gap is counted from the watch's construction. With calls at 0.10, 0.15 and 0.40 s
  // after it, the longest gap is 0.25 s.
  const auto now = Clock::now();
  longest = std::max(longest, seconds(last, now));
  last = now;
  return true;
}

bool CancelWatch::operator()(float fraction) {
  // Later calls leave the moment alone, so the latency is counted from the first request even if
  // the pipeline asks several times before it stops.
  if (moment) return false;
  const auto now = Clock::now();
  // Either limit is enough. A fraction of exactly 0.33 goes on until more than 0.2 s have passed,
  // so a run whose fraction rises slowly is also asked to stop.
  if (fraction > CANCEL_AT_FRACTION || seconds(start, now) > CANCEL_AFTER_S) {
    moment = now;
    return false;
  }
  return true;
}

double longest_gap(const RunOnce& run) {
  // Passed on by std::ref, because std::function copies its target and the gaps would otherwise be
  // recorded in a copy.
  GapWatch watch;
  (void)run(std::ref(watch));
  // Adds the stretch from the last progress call to the return, which the callback itself cannot
  // see.
  return std::max(watch.longest, seconds(watch.last, Clock::now()));
}

double cancel_latency(const RunOnce& run, double gap) {
  CancelWatch watch;
  const bool gave_design = run(std::ref(watch)).has_value();
  // A request falls on a progress call, so a quick stop says little about one made between calls.
  // The longest gap is therefore the lower limit: stopping after 0.05 s with a gap of 0.30 s
  // reports 0.30 s.
  if (watch.moment && !gave_design) return std::max(seconds(*watch.moment, Clock::now()), gap);
  return gap;
}

Row bench_one(Pipeline p, const CaseInput& in, const std::filesystem::path& out) {
  std::optional<std::size_t> forced;
  // All runs of this row share one forced variable, and each successful run of the new pipeline
  // overwrites it.
  const RunOnce once = [&](const Progress& progress) { return digitize(p, in.c, in.artwork, progress, &forced); };
  Row row{std::string(pipeline_name(p)), Metrics{}};

  // The measured time covers digitizing and sewing together. The repeat, gap, cancel and spread
  // runs lie outside it.
  const auto started = Clock::now();
  std::optional<Sewn> timed = sewn_run(once);
  const double time_s = seconds(started, Clock::now());
  // Copied before the repeat run, so the figure belongs to the design that is measured.
  const std::optional<std::size_t> timed_forced = forced;
  const std::optional<Sewn> repeat = sewn_run(once);
  // If either run gives nothing, the row keeps its name and default figures, and no preview is
  // written.
  if (!timed || !repeat) return row;

  // The gap has to be known first, since cancel_latency uses it as its lower limit.
  const double gap = longest_gap(once);
  const double cancel_s = cancel_latency(once, gap);

  Metrics& m = row.metrics;
  // This replaces the whole metrics object, so the fields below must be set after it.
  m = measure(in.truth, &timed->design, timed->plan, in.c.tips, {0.0, 0.0});
  m.delta_e_art = art_colour_error(in.artwork, timed->plan, in.truth, in.c.width_mm, 0.0, 0.0);
  m.time_s = time_s;
  m.cancel_s = cancel_s;
  m.deterministic = same_machine_file(timed->plan, repeat->plan);
  m.forced_blocks = timed_forced;
  // Costs up to EXTRA_OLD_RUNS further full runs. The new pipeline leaves the field empty, which
  // the report shows as a dash.
  if (p == Pipeline::Old) m.runs = spread(once);

  save_preview(timed->plan, timed->design.fabric, preview_file(out, in.c.name, row.pipeline));
  return row;
}

geom::Pt truth_offset(const Truth& truth, const stitch::Pattern& plan) {
  const stitch::Extents e = stitch::extents(plan);
  const double k = truth.px_per_mm;
  // Half the truth's size in mm, which puts the origin in the middle of the image. At 10 pixels
  // per mm a width of 100 gives 5.0, so the centre of column 0 lies at 0.5 / 10 - 5.0 = -4.95 mm.
  const double half_w = double(truth.w) / k / 2.0, half_h = double(truth.h) / k / 2.0;
  geom::BBox box;
  for (std::uint32_t r = 0; r < truth.h; ++r)
    for (std::uint32_t c = 0; c < truth.w; ++c)
      if (truth.labels[std::size_t{r} * truth.w + c] != NO_LABEL)
        box.extend(geom::Pt{(c + 0.5) / k - half_w, (r + 0.5) / k - half_h});
  // With no labelled pixel there is no box to centre on, so the image middle is used.
  const geom::Pt truth_centre = box.is_empty() ? geom::Pt{0.0, 0.0} : box.centre();
  // Plan coordinates are tenths of a mm, so 20 both converts and halves. Extents from 100 to 300
  // give 400 / 20 = 20 mm.
  const geom::Pt stitch_centre{(double(e.min_x) + double(e.max_x)) / 20.0, (double(e.min_y) + double(e.max_y)) / 20.0};
  return {truth_centre.x - stitch_centre.x, truth_centre.y - stitch_centre.y};
}

void assign_truth_colours(const Truth& truth, stitch::Pattern& plan, geom::Pt offset) {
  // One tally per colour block. The first exists from the start because no colour change precedes
  // it, and each change opens the next.
  std::vector<std::map<std::uint8_t, std::size_t>> votes(1);
  for (const stitch::Stitch& s : plan.stitches) {
    if (s.cmd == stitch::Cmd::ColorChange) votes.emplace_back();
    // Jumps, trims and other commands lay no stitch on the artwork, so they cast no vote.
    if (s.cmd != stitch::Cmd::Stitch) continue;
    const geom::Pt p = truth.pixel_of({s.x / 10.0 + offset.x, s.y / 10.0 + offset.y});
    // Tested before the cast, since converting a negative number to an unsigned type is undefined.
    // Written as a negation, the test also skips NaN.
    if (!(p.x >= 0.0 && p.y >= 0.0)) continue;
    // The cast cuts off the fraction, so x = 3.7 falls in column 3. The upper limits are checked
    // next, before the label lookup.
    const auto c = static_cast<std::uint64_t>(p.x), r = static_cast<std::uint64_t>(p.y);
    if (c >= truth.w || r >= truth.h) continue;
    const std::uint8_t label = truth.labels[r * truth.w + c];
    if (label != NO_LABEL) ++votes.back()[label];
  }
  // Stops at the shorter list, so blocks without a colour entry are ignored.
  for (std::size_t b = 0; b < votes.size() && b < plan.colors.size(); ++b) {
    std::optional<std::uint8_t> best;
    std::size_t most = 0;
    for (const auto& [label, n] : votes[b]) {  // ascending, so >= keeps the greater label on ties
      if (n >= most) {
        best = label;
        most = n;
      }
    }
    // A block with no votes, or whose winning label has no entry in the truth's colours, keeps the
    // colour it had.
    if (best && *best < truth.rgb.size()) plan.colors[b].rgb = truth.rgb[*best];
  }
}

std::expected<Row, std::string> commercial_row(const CaseInput& in, const std::filesystem::path& out) {
  // The caller must have checked that the case has a machine file, as bench_case does, because the
  // path is dereferenced here.
  const auto bytes = files::read_regular(*in.c.machine_file, MAX_MACHINE_FILE_BYTES);
  if (!bytes) return std::unexpected(bytes.error());
  auto plan = formats::read(formats::Format::Dst, *bytes);
  if (!plan) return std::unexpected(plan.error());
  geom::Pt offset{0.0, 0.0};
  if (in.truth) {
    // The offset comes first because the votes are cast at the shifted positions. Without a truth
    // it stays zero and the plan keeps the colours it was read with.
    offset = truth_offset(*in.truth, *plan);
    assign_truth_colours(*in.truth, *plan, offset);
  }
  // No design exists for a machine file, hence the null. Time, cancel latency and determinism are
  // not filled in here, since no pipeline ran.
  Row row{"commercial", measure(in.truth, nullptr, *plan, in.c.tips, offset)};
  row.metrics.delta_e_art = art_colour_error(in.artwork, *plan, in.truth, in.c.width_mm, offset.x, offset.y);
  save_preview(*plan, REFERENCE_FABRIC, preview_file(out, in.c.name, row.pipeline));
  return row;
}

std::expected<std::string, std::string> run(const std::filesystem::path& cases, const std::filesystem::path& out,
                                            const std::optional<std::filesystem::path>& reference) {
  std::error_code ec;
  // With the error code form a folder that already exists is no error, and a failure is returned
  // as text instead of thrown.
  std::filesystem::create_directories(out, ec);
  if (ec) return std::unexpected(ec.message());
  auto loaded = all_cases(cases, reference);
  if (!loaded) return std::unexpected(loaded.error());
  std::vector<CaseRows> rows;
  for (Case& c : *loaded) {
    // The case is moved from, so its entry in the loaded list must not be read again. The first
    // failure discards the rows gathered so far, though previews already written stay on disk.
    auto done = bench_case(std::move(c), out);
    if (!done) return std::unexpected(done.error());
    rows.push_back(std::move(*done));
  }
  return report(rows);
}

}  // namespace autodigitize::bench
