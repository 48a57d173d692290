// The live preview job: the artwork analysed and built with the current
// options on a worker thread, drawn at the working resolution, with the
// region map and the counts the dialog's texts need.
#include <thread>

#include "app/auto/workspace.hpp"
#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/build.hpp"
#include "autodigitize/mod/fit.hpp"
#include "preview/preview.hpp"
#include "stitch/diagnostics.hpp"
#include "stitch/plan.hpp"

namespace app::workspace {
namespace {

std::size_t count_of(const stitch::Pattern& plan, stitch::Cmd cmd) {
  std::size_t n = 0;
  for (const stitch::Stitch& s : plan.stitches) n += s.cmd == cmd ? 1 : 0;
  return n;
}

}  // namespace

// Returning false tells the caller to stop. It sleeps only when the fraction climbs above the
// highest seen so far, so repeated reports of one value cost a single delay.
bool PreviewGate::operator()(float fraction) {
  if (delay && fraction > last) {
    last = fraction;
    if (sleep) sleep(*delay);
  }
  return !(cancel && cancel->load());
}

std::vector<std::uint32_t> region_map(const autodigitize::Analysis& a, std::size_t width, std::size_t height) {
  std::vector<std::uint32_t> map(width * height, NO_REGION);
  for (std::size_t k = 0; k < a.regions.size(); ++k) {
    for (const std::uint32_t px : a.regions[k].pixels) {
      // Cells that belong to no region keep NO_REGION, and a pixel index beyond the grid is
      // skipped rather than written past the end.
      if (px < map.size()) map[px] = static_cast<std::uint32_t>(k);
    }
  }
  return map;
}

// Counts become stitches per square millimetre before the comparison: with 0.5 mm cells the area
// is 0.25, so a count of 3 reads as 12. A cell exactly at the limit isn't counted.
std::size_t dense_cells(const std::vector<std::uint32_t>& counts, double cell_mm) {
  const double area = cell_mm * cell_mm;
  std::size_t n = 0;
  for (const std::uint32_t c : counts) n += double(c) / area > DENSE_PER_MM2 ? 1 : 0;
  return n;
}

// There are three outcomes: an error text, an empty optional when analysis or build yields
// nothing, and a finished preview.
PreviewOutcome make_preview(const imageio::Image& art, const autodigitize::AutoOpts& opts,
                            const std::optional<production::Palette>& chart, design::Design design,
                            std::uint64_t generation, PreviewGate gate) {
  // Captured by reference, so analysis and build share one gate and its record of the highest
  // fraction.
  const autodigitize::Progress progress = [&gate](float f) { return gate(f); };
  if (auto refused = autodigitize::too_tall(art, opts)) return std::unexpected(*refused);
  // 1-2. Analysis and build.
  auto analysis = autodigitize::analyze(art, opts, chart ? &*chart : nullptr, progress);
  if (!analysis) return std::optional<Preview>{};
  auto result = autodigitize::build(*analysis, opts, design, progress);
  if (!result) return std::optional<Preview>{};
  // 3-4. Plan (the one the build chose the order with) and density.
  std::expected<stitch::Pattern, std::string> plan =
      result->plan ? std::move(*result->plan) : stitch::plan::assemble(design, design.sewing);
  // Moving the plan out leaves the optional engaged around a hollow value, and result is kept in
  // the preview, so it is emptied here.
  result->plan.reset();
  if (!plan) return std::unexpected(plan.error());
  const auto density = stitch::diagnostics::DensityMap::of(*plan, DENSITY_CELL_MM);
  // 5-6. Picture and region map at the label grid's size.
  const std::size_t w = analysis->labels.w, h = analysis->labels.h;
  Preview p;
  // The scale is pixels per millimetre: 0.1 mm per pixel gives 10.
  p.image = preview::render_in(*plan, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), analysis->origin,
                               static_cast<float>(1.0 / analysis->mm_per_px));
  p.regions = region_map(*analysis, w, h);
  // Counts.
  p.stitches = count_of(*plan, stitch::Cmd::Stitch);
  p.trims = count_of(*plan, stitch::Cmd::Trim);
  p.blocks = plan->colors.size();
  p.dense_cells = density.cols == 0 || density.rows == 0 ? 0 : dense_cells(density.counts, density.cell);
  // The moves come last because the picture, map and counts above still read the analysis.
  p.analysis = std::move(*analysis);
  p.design = std::move(design);
  p.result = std::move(*result);
  p.generation = generation;
  return std::optional<Preview>{std::move(p)};
}

void run_preview(PreviewTask task) {
  // The job moves the design out of the task, so it can run only once.
  auto job = [&]() -> PreviewOutcome {
    return make_preview(task.art, task.opts, task.chart, std::move(task.design), task.generation,
                        PreviewGate{task.delay, task.cancel, [](auto d) { std::this_thread::sleep_for(d); }});
  };
  PreviewOutcome out = guarded<std::optional<Preview>>(job);
  {
    std::lock_guard lock(task.slot->lock);
    task.slot->outcome = std::move(out);
  }
  // Called after the lock is released, so whoever it wakes finds the outcome stored and isn't held
  // up by this thread.
  if (task.wake) task.wake();
}

// On false no thread started, so the slot stays untouched and wake is never called.
bool launch_preview(PreviewTask task) {
  return spawn_detached([task = std::move(task)]() mutable { run_preview(std::move(task)); });
}

}  // namespace app::workspace
