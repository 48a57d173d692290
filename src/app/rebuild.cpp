// Stitch plan regeneration of the active tab.
#include <algorithm>

#include "app/app.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace app {
namespace {
// Side of a density-map cell, mm.
constexpr double DENSITY_CELL = 2.0;
}  // namespace

void App::rebuild() {
  stitch::ensure_cache(design, fonts);
  if (needs_rebuild) {
    auto plan = stitch::plan::assemble(design, design.sewing, plan_memory);
    if (plan) {
      pattern = std::move(*plan);
    } else {
      pattern = {};
      toast_err("Couldn't make the stitch plan: " + plan.error());
    }
    warnings = stitch::diagnostics::check(design, pattern, fonts);
    arrivals = stitch::plan::arrivals(pattern, design.objects.size());
    density.reset();
    needs_rebuild = false;
    const std::size_t total = pattern.stitches.size();
    sim_pos = sim_active ? std::min(sim_pos, total) : total;
  }
  if (show_density && !density) density = stitch::diagnostics::DensityMap::of(pattern, DENSITY_CELL);
}

}  // namespace app
