#include "autodigitize/mod/context.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "production/presets.hpp"

namespace autodigitize {

namespace {

// Settings of outline tracing for the build (see trace::TraceOpts).
constexpr double TRACE_TOLERANCE_PX = 0.6;
constexpr double TRACE_CORNER_DEG = 60.0;
constexpr double TRACE_LENGTH_THRESHOLD = 4.0;
constexpr std::size_t TRACE_MAX_ITERATIONS = 10;
constexpr double TRACE_SPLICE_DEG = 45.0;
// Corners are judged over 1.5 artwork pixels, never less than 2.4 working pixels.
constexpr double TRACE_REACH_ARTWORK_PX = 1.5;
constexpr double TRACE_REACH_MIN_PX = 2.4;
constexpr double TRACE_SMOOTH_PX = 1.0;
// An outline traced from the artwork's pixels steps by up to half of one;
// fitted closer than this share of a pixel it follows the steps, not the
// drawn edge. Below 0.44 the 0.04 mm rail tolerance still rules at the usual
// 11 px/mm, so full-size artwork is fitted as before.
constexpr double ARTWORK_PX_SHARE = 0.4;
// However coarse the artwork, a fit strays no more than a fifth of the
// narrowest satin column (0.6 mm) from the traced edge.
constexpr double MAX_FIT_TOL_MM = 0.12;

}  // namespace

double fit_tolerance(double stitch_tol_mm, double artwork_px_mm) {
  return std::max(stitch_tol_mm, std::min(ARTWORK_PX_SHARE * artwork_px_mm, MAX_FIT_TOL_MM));
}

double RunConstants::colour_angle(std::size_t c) const {
  if (!turn_per_colour) return base_angle;
  return base_angle + std::fmod(static_cast<double>(c) * TURN_PER_COLOUR_DEG, 180.0);
}

std::optional<production::FabricPreset> fabric_named(const std::string& name) {
  for (auto& f : production::builtin_fabrics())
    if (f.name == name) return f;
  return std::nullopt;
}

double underlap_amount(const AutoOpts& opts) {
  // A given amount is used as it is, but a negative one would turn the gap
  // closing inside out and let a fill swallow its later neighbours.
  if (opts.underlap && std::isfinite(*opts.underlap)) return std::max(*opts.underlap, 0.0);
  const auto fabric = fabric_named(opts.fabric);
  const double u = fabric ? UNDERLAP_BASE + UNDERLAP_PER_PULL * fabric->pull_comp : DEFAULT_UNDERLAP;
  return std::clamp(u, UNDERLAP_MIN, UNDERLAP_MAX);
}

RunConstants run_constants(const AutoOpts& opts, const Analysis& analysis) {
  RunConstants k;
  k.fabric = fabric_named(opts.fabric);
  k.pull_comp = k.fabric ? k.fabric->pull_comp : DEFAULT_PULL_COMP;
  k.density = k.fabric ? k.fabric->density : DEFAULT_DENSITY;
  k.s = 1.0 / analysis.mm_per_px;
  k.underlap = underlap_amount(opts);
  k.u_px = static_cast<float>(std::max(std::round(k.underlap * k.s), 1.0));
  k.r = static_cast<float>(k.s) * static_cast<float>(k.underlap);
  k.spacing = std::clamp(opts.spacing * k.density, SPACING_MIN, SPACING_MAX);
  k.base_angle = opts.angle;
  k.turn_per_colour = opts.turn_per_colour;
  k.hold_back = k.pull_comp + HOLD_BACK_EXTRA;
  k.artwork_px_mm = 1.0 / analysis.px_per_mm;
  k.trace.tolerance_px = TRACE_TOLERANCE_PX;
  k.trace.corner_deg = TRACE_CORNER_DEG;
  k.trace.length_threshold = TRACE_LENGTH_THRESHOLD;
  k.trace.max_iterations = TRACE_MAX_ITERATIONS;
  k.trace.splice_deg = TRACE_SPLICE_DEG;
  k.trace.reach_px = std::max(TRACE_REACH_ARTWORK_PX * k.s / analysis.px_per_mm, TRACE_REACH_MIN_PX);
  k.trace.smooth_px = TRACE_SMOOTH_PX;
  return k;
}

design::EmbObject new_object(design::Design& design, design::Shape shape, design::params::Style style,
                             std::size_t colour) {
  const std::uint64_t id =
      design.add_with(std::move(shape), style, design::params::Params::for_style(style), colour);
  const auto it = std::find_if(design.objects.begin(), design.objects.end(),
                               [id](const design::EmbObject& o) { return o.id == id; });
  assert(it != design.objects.end());
  design::EmbObject made = std::move(*it);
  design.objects.erase(it);
  return made;
}

std::size_t thread_index(design::Design& design, const design::Thread& thread) {
  for (std::size_t i = 0; i < design.threads.size(); ++i) {
    const auto& t = design.threads[i];
    if (t.rgb == thread.rgb && t.code == thread.code && t.name == thread.name) return i;
  }
  design.threads.push_back(thread);
  return design.threads.size() - 1;
}

}  // namespace autodigitize
