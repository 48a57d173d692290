// Stitch plan regeneration of the active tab. The stitches are made on a
// worker thread from a copy of the design, so that a heavy design never holds
// up the window; an edit while a worker runs makes its plan stale, and the
// next plan starts from the caches it made.
#include <algorithm>
#include <exception>
#include <thread>
#include <unordered_map>

#include "app/app.hpp"
#include "app/plan_wait.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// Side of a density-map cell, mm.
constexpr double DENSITY_CELL = 2.0;
// How long a frame waits for a plan; none: until it is made.
std::optional<std::chrono::milliseconds> frame_wait;

// Fills the copy's caches and, when asked, makes its plan, checks and arrivals.
PlanMade make_plan(design::Design& copy, stitch::plan::Memory memory, bool assemble, lettering::FontCache& fonts) {
  PlanMade made;
  (void)stitch::ensure_cache(copy, fonts);
  if (assemble) {
    auto plan = stitch::plan::assemble(copy, copy.sewing, memory);
    if (plan) {
      made.pattern = std::move(*plan);
    } else {
      made.failure = plan.error();
    }
    made.warnings = stitch::diagnostics::check(copy, made.pattern, fonts);
    made.arrivals = stitch::plan::arrivals(made.pattern, copy.objects.size());
    made.assembled = true;
  }
  made.memory = std::move(memory);
  return made;
}

// The worker: fills the slot once and wakes the interface. A failure of the
// engine becomes the plan's failure, with the caches made before it.
void plan_worker(design::Design copy, stitch::plan::Memory memory, bool assemble, std::shared_ptr<PlanFonts> fonts,
                 std::shared_ptr<PlanSlot> slot) {
  PlanMade made;
  try {
    std::lock_guard hold(fonts->lock);
    made = make_plan(copy, std::move(memory), assemble, fonts->fonts);
  } catch (const std::exception& e) {
    made = {{}, assemble, {}, e.what(), {}, {}, {}};
  } catch (...) {
    made = {{}, assemble, {}, "an unexpected failure", {}, {}, {}};
  }
  made.design = std::move(copy);
  {
    std::lock_guard lock(slot->lock);
    slot->made = std::move(made);
  }
  slot->ready.notify_all();
  platform::wake();
}

// Objects of `to` without caches take the caches made for the same object.
void adopt_caches(design::Design& to, const design::Design& made) {
  std::unordered_map<std::uint64_t, const design::EmbObject*> by_id;
  for (const design::EmbObject& o : made.objects) by_id.emplace(o.id, &o);
  for (design::EmbObject& o : to.objects) {
    if (o.blocks) continue;
    const auto it = by_id.find(o.id);
    if (it == by_id.end() || !it->second->blocks || !(*it->second == o)) continue;
    o.blocks = it->second->blocks;
    o.outline = it->second->outline;
  }
}

// Ids of the objects left without blocks (generation gave up on them).
std::vector<std::uint64_t> without_blocks(const design::Design& d) {
  std::vector<std::uint64_t> ids;
  for (const design::EmbObject& o : d.objects) {
    if (!o.blocks) ids.push_back(o.id);
  }
  return ids;
}

// Whether an object lacks the caches no plan has tried to make yet.
bool caches_wanted(const design::Design& d, const std::vector<std::uint64_t>& gaps) {
  return std::ranges::any_of(d.objects, [&](const design::EmbObject& o) {
    return !o.blocks && std::ranges::find(gaps, o.id) == gaps.end();
  });
}

}  // namespace

void App::start_plan() {
  PlanJob j;
  j.started = Clock::now();
  const bool assemble = needs_rebuild;
  needs_rebuild = false;
  std::thread(plan_worker, design, plan_memory, assemble, plan_fonts, j.slot).detach();
  plan_job = std::move(j);
}

bool App::take_plan(std::optional<Clock::time_point> until) {
  if (!plan_job) return false;
  std::optional<PlanMade> made;
  {
    PlanSlot& slot = *plan_job->slot;
    std::unique_lock lock(slot.lock);
    const auto ready = [&] { return slot.made.has_value(); };
    if (until) {
      slot.ready.wait_until(lock, *until, ready);
    } else {
      slot.ready.wait(lock, ready);
    }
    if (!ready()) return false;
    made = std::move(slot.made);
  }
  plan_job.reset();
  apply_plan(std::move(*made));
  return true;
}

void App::apply_plan(PlanMade made) {
  adopt_caches(design, made.design);
  plan_memory = std::move(made.memory);
  plan_gaps = without_blocks(made.design);
  // An edit while the worker ran: a newer plan follows.
  if (!made.assembled || needs_rebuild) return;
  pattern = std::move(made.pattern);
  if (!made.failure.empty()) toast_err("Couldn't make the stitch plan: " + made.failure);
  warnings = std::move(made.warnings);
  arrivals = std::move(made.arrivals);
  density.reset();
  const std::size_t total = pattern.stitches.size();
  sim_pos = sim_active ? std::min(sim_pos, total) : total;
}

void App::rebuild() {
  take_plan(std::nullopt);
  if (needs_rebuild || caches_wanted(design, plan_gaps)) {
    start_plan();
    take_plan(std::nullopt);
  }
  if (show_density && !density) density = stitch::diagnostics::DensityMap::of(pattern, DENSITY_CELL);
}

void set_plan_wait(std::optional<std::chrono::milliseconds> wait) { frame_wait = wait; }

void App::plan_step() {
  const auto until = [&]() -> std::optional<Clock::time_point> {
    if (!frame_wait) return std::nullopt;
    return plan_job->started + *frame_wait;
  };
  if (plan_job) take_plan(until());
  if (!plan_job && (needs_rebuild || caches_wanted(design, plan_gaps))) {
    start_plan();
    take_plan(until());
  }
  if (show_density && !density) density = stitch::diagnostics::DensityMap::of(pattern, DENSITY_CELL);
}

}  // namespace app
