// The two auto-digitize pipelines as the benchmark runs them, and the sewing
// of their designs.
#include <algorithm>
#include <limits>

#include "autodigitize/bench/run.hpp"
#include "autodigitize/mod/build.hpp"
#include "autodigitize/color/color.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace autodigitize::bench {

namespace {

constexpr const char* PHOTO_KIND = "photo";

// Classic settings of the baseline: clusters when the case lists no colours,
// then the clean-up and fill settings every case shares.
constexpr unsigned OLD_DEFAULT_COLOURS = 6;
constexpr double OLD_SPECK_MM2 = 1.5;
constexpr double OLD_SIMPLIFY_PX = 0.9;
constexpr double OLD_ANGLE = 45.0;
constexpr double OLD_SPACING_MM = 0.42;
constexpr std::uint32_t OLD_MAX_PX = 420;

// A thread this close (CIEDE2000) to a dropped colour loses its objects.
constexpr double DROP_BELOW_DE = 12.0;

// Weights of the chart match: the eye is most sensitive to green, least to red.
constexpr std::int64_t CHART_WR = 2, CHART_WG = 4, CHART_WB = 3;

// The thread a design without any gets.
const design::Thread FALLBACK_THREAD{"Black", {20, 20, 20}, "", "", 0};

// Each channel is widened to 64 bits before subtracting, so differences may be negative and the
// weighted squares cannot overflow. No square root is taken, because the result only ranks chart
// rows. A gap of 10 in one channel costs 200 in red, 400 in green and 300 in blue.
std::int64_t chart_distance(const Rgb& a, const Rgb& b) {
  const auto d = [&](std::size_t i) { return std::int64_t{a[i]} - std::int64_t{b[i]}; };
  return CHART_WR * d(0) * d(0) + CHART_WG * d(1) * d(1) + CHART_WB * d(2) * d(2);
}

std::optional<design::Design> run_old(const Case& c, const imageio::Image& artwork, const Progress& progress,
                                      design::Design d) {
  if (!classic::auto_digitize_with(artwork, old_options(c), d, progress)) return std::nullopt;
  // Dropping comes before recolouring because the match uses the engine's own thread colours. Once
  // moved to a chart row, a thread could land on the other side of the drop limit.
  if (!c.drop.empty()) drop_threads(d, c.drop);
  if (const auto& chart = default_chart()) recolour_to_chart(d, *chart);
  return d;
}

// The current two-stage engine: analysis, then build; of its result only the
// forced colour blocks are kept.
std::optional<design::Design> run_new(const Case& c, const imageio::Image& artwork, const Progress& progress,
                                      design::Design d, std::optional<std::size_t>* forced) {
  // Calling an empty std::function throws, so a caller without a progress callback gets one that
  // lets the run continue.
  const Progress report = progress ? progress : Progress([](float) { return true; });
  const AutoOpts opts = new_options(c);
  const auto& chart = default_chart();
  // The chart pointer refers to the static object in default_chart, so it stays valid through
  // analysis. Null means that there is no preferred chart.
  const auto analysis = analyze(artwork, opts, chart ? &*chart : nullptr, report);
  if (!analysis) return std::nullopt;
  const auto result = build(*analysis, opts, d, report);
  if (!result) return std::nullopt;
  // Written only after a successful build. A stopped or failed run leaves the caller's earlier
  // value in place.
  if (forced) *forced = result->forced_blocks;
  return d;
}

}  // namespace

std::string_view pipeline_name(Pipeline p) { return p == Pipeline::Old ? "old" : "new"; }

classic::ClassicOpts old_options(const Case& c) {
  classic::ClassicOpts o;
  o.centre = {0.0, 0.0};
  std::size_t colours = OLD_DEFAULT_COLOURS;
  if (!c.palette.empty()) {
    // The palette counts the background, which is not sewn. The non-empty check above keeps the
    // subtraction from wrapping below zero.
    const std::size_t sewn = c.background ? c.palette.size() - 1 : c.palette.size();
    // Dropped colours need clusters too, since their objects are removed only after digitizing.
    // Five palette colours with a background and one drop give 1 + 4 = 5. A palette holding only
    // the background still asks for one sewn colour.
    colours = c.drop.size() + std::max<std::size_t>(sewn, 1);
  }
  // The limit is applied before the cast, so a huge count cannot wrap to a small one.
  o.colours = static_cast<unsigned>(std::min<std::size_t>(colours, std::numeric_limits<unsigned>::max()));
  o.width_mm = c.width_mm;
  o.speck_mm2 = OLD_SPECK_MM2;
  o.simplify_px = OLD_SIMPLIFY_PX;
  o.angle = OLD_ANGLE;
  o.spacing = OLD_SPACING_MM;
  o.max_px = OLD_MAX_PX;
  o.remove_background = true;
  o.smooth = true;
  o.turn_per_colour = true;
  o.outline = false;
  return o;
}

AutoOpts new_options(const Case& c) {
  // Every kind other than the photo one falls back to the logo preset.
  AutoOpts o = AutoOpts::for_preset(c.kind == PHOTO_KIND ? Preset::Photo : Preset::Logo);
  o.width_mm = c.width_mm;
  o.drop = c.drop;
  return o;
}

const std::optional<production::Palette>& default_chart() {
  // The lookup runs once, on the first call. Later calls return the same object, so references and
  // pointers to it remain usable between runs.
  static const std::optional<production::Palette> chart = production::Library{}.preferred_chart();
  return chart;
}

void drop_threads(design::Design& d, std::span<const Rgb> drop) {
  // One flag per thread, under the same index that objects use in their color field. The threads
  // themselves are not erased, since that would shift those indices.
  std::vector<bool> dropped(d.threads.size(), false);
  for (std::size_t i = 0; i < d.threads.size(); ++i) {
    const auto lab = color::cielab(d.threads[i].rgb);
    // The comparison is strict, so a distance of exactly 12.0 keeps the thread. An empty drop list
    // flags nothing.
    dropped[i] = std::any_of(drop.begin(), drop.end(),
                             [&](const Rgb& c) { return color::ciede2000(lab, color::cielab(c)) < DROP_BELOW_DE; });
  }
  // The bounds test must come first. An object whose index lies beyond the thread list is kept
  // rather than looked up.
  std::erase_if(d.objects, [&](const design::EmbObject& o) { return o.color < dropped.size() && dropped[o.color]; });
}

void recolour_to_chart(design::Design& d, const production::Palette& chart) {
  // An empty chart has no front row to start the search from, so the threads stay as they are.
  if (chart.threads.empty()) return;
  for (design::Thread& t : d.threads) {
    const production::PaletteThread* best = &chart.threads.front();
    for (const auto& row : chart.threads)
      if (chart_distance(row.rgb, t.rgb) < chart_distance(best->rgb, t.rgb)) best = &row;
    // The assignment below replaces the whole thread, so the needle is saved first and put back
    // afterwards.
    const std::uint8_t needle = t.needle;
    t = chart.thread(*best);
    t.needle = needle;
  }
}

std::optional<design::Design> digitize(Pipeline p, const Case& c, const imageio::Image& artwork,
                                       const Progress& progress, std::optional<std::size_t>* forced) {
  design::Design start;
  // Both pipelines start with no threads, so the fallback test at the end sees only what the
  // pipeline itself left in the list.
  start.threads.clear();
  std::optional<design::Design> d;
  if (p == Pipeline::Old) {
    // The classic path never touches the forced count, so the caller's value stays as it was.
    d = run_old(c, artwork, progress, std::move(start));
  } else if (auto made = run_new(c, artwork, progress, std::move(start), forced)) {
    d = std::move(*made);
  }
  // A design that exists but has no threads gets one. A run that stopped stays empty, so callers
  // can still tell the two apart.
  if (d && d->threads.empty()) d->threads.push_back(FALLBACK_THREAD);
  return d;
}

std::expected<stitch::Pattern, std::string> sew(design::Design& design) {
  lettering::FontCache fonts;
  // The font cache lives for this call only, so one sewing does not reuse fonts held by an earlier
  // one. A failure returns its error before a plan is assembled.
  if (auto cached = stitch::ensure_cache(design, fonts); !cached) return std::unexpected(cached.error());
  return stitch::plan::assemble(design, design.sewing);
}

}  // namespace autodigitize::bench
