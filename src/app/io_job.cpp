// The background digitize job: artwork turned into a design on a worker
// thread that shares only its progress counter, cancel flag and result slot
// with the interface, and the frame step that applies finished results to
// the tabs they belong to.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <map>
#include <thread>

#include "app/app.hpp"
#include "app/io.hpp"
#include "app/launch.hpp"
#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/build.hpp"
#include "autodigitize/mod/fit.hpp"
#include "autodigitize/mod/nothing_sewn.hpp"
#include "production/needles.hpp"

namespace app {
namespace {

constexpr const char* JOB_LABEL = "Digitizing artwork";
// Repaint while a background job runs, in seconds.
constexpr double JOB_REPAINT = 0.05;
// VELMORA_SLOW_JOBS: the worker pauses this long each time its progress rises.
constexpr auto SLOW_PAUSE = std::chrono::milliseconds(400);
// A digitized result never hides the artwork more than this.
constexpr float RESULT_BACKDROP_OPACITY = 0.3f;
// The thread of a result that brought none.
constexpr design::Rgb FALLBACK_RGB{20, 20, 20};

// The worker: runs the work, then fills the slot once and wakes the loop.
// A failure of the work is caught and handed over as the slot's failure.
void run_worker(JobWork work, io::ProgressGate gate, std::shared_ptr<JobSlot> slot) {
  std::optional<JobResult> result;
  std::string failure;
  try {
    result = work([&gate](float f) { return gate.report(f); });
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "an unexpected failure";
  }
  {
    std::lock_guard lock(slot->lock);
    slot->failure = failure.empty() ? failure : "Auto-digitize failed: " + failure;
    slot->outcome = failure.empty() ? std::move(result) : std::nullopt;
  }
  platform::wake();
}

// The outcome of a finished job, taken from its slot; none while it runs.
struct Taken {
  std::optional<JobResult> result;
  std::string failure;
};
std::optional<Taken> take_outcome(Job& job) {
  std::lock_guard lock(job.slot->lock);
  if (!job.slot->outcome) return std::nullopt;
  Taken t{std::move(*job.slot->outcome), std::move(job.slot->failure)};
  job.slot->outcome.reset();
  return t;
}

// Appends the result's objects with fresh ids (the tab may have gained
// objects while the job ran) and their threads mapped into the tab's palette.
void append_result(design::Design& d, design::Design& r) {
  std::vector<std::size_t> thread_map;
  for (const design::Thread& t : r.threads) thread_map.push_back(d.thread_for_rgb(t.rgb, t.name));
  std::map<std::uint64_t, std::uint64_t> ids;
  std::uint64_t next = std::max(d.next_id, r.next_id);
  const auto fresh = [&](std::uint64_t old) {
    auto [it, added] = ids.try_emplace(old, next);
    if (added) ++next;
    return it->second;
  };
  for (design::EmbObject& o : r.objects) {
    o.id = fresh(o.id);
    if (o.group) o.group = fresh(*o.group);
    o.color = o.color < thread_map.size() ? thread_map[o.color] : 0;
    d.objects.push_back(std::move(o));
  }
  d.next_id = next;
}

}  // namespace

void App::start_auto_digitize() {
  const auto opts = auto_opts();
  if (!opts) {
    toast_err("Load artwork first");
    return;
  }
  if (auto refused = autodigitize::too_tall(*artwork, *opts)) {
    toast_err(*refused);
    return;
  }
  // An empty design is no result: say why and keep the dialog open.
  if (auto_state.current()) {
    const auto why = autodigitize::nothing_sewn_reason(auto_state.shown->analysis, auto_state.last_opts->opts);
    if (why) {
      toast_err(*why);
      return;
    }
  }
  // A current preview is the very design the job would make: hand it over finished.
  if (auto shown = workspace::take_current(auto_state)) {
    finished_job(std::move(*shown));
    return;
  }
  design::Design target = design;
  target.objects.clear();
  target.threads.clear();
  start_job([image = *artwork, opts = *opts, chart = library.preferred_chart(),
             target = std::move(target)](const std::function<bool(float)>& progress) -> std::optional<JobResult> {
    const production::Palette* palette = chart ? &*chart : nullptr;
    const auto analysis = autodigitize::analyze(image, opts, palette, progress);
    if (!analysis) return std::nullopt;
    JobResult r{target, 0, 0};
    const auto built = autodigitize::build(*analysis, opts, r.design, progress);
    if (!built) return std::nullopt;
    r.objects = built->objects;
    r.colours = built->colours;
    return r;
  });
}

void App::finished_job(workspace::Preview preview) {
  if (job) job->cancel->store(true);
  Job j;
  j.label = JOB_LABEL;
  j.replace = replace_design;
  j.progress->store(io::per_mille(1.0f));
  preview.design.next_id = std::max(preview.design.next_id, design.next_id);
  j.slot->outcome.emplace(JobResult{std::move(preview.design), preview.result.objects, preview.result.colours});
  job = std::move(j);
  forms.dialog = Dialog::None;
}

void App::start_job(JobWork work) {
  // A replaced job's worker is told to stop; its result is never read.
  if (job) job->cancel->store(true);
  Job j;
  j.label = JOB_LABEL;
  j.replace = replace_design;
  io::ProgressGate gate{j.progress, j.cancel, std::getenv("VELMORA_SLOW_JOBS") != nullptr,
                        [] { std::this_thread::sleep_for(SLOW_PAUSE); }};
  std::thread(run_worker, std::move(work), std::move(gate), j.slot).detach();
  job = std::move(j);
  forms.dialog = Dialog::None;
}

void App::apply_result(Doc& tab, JobResult result, bool replace) {
  const bool dragging = tab.drag_state.has_value();
  design::Design& d = tab.design;
  if (!dragging) tab.history.commit(d);
  if (replace) {
    d.objects = std::move(result.design.objects);
    d.threads = result.design.threads;
    d.next_id = std::max(d.next_id, result.design.next_id);
  } else {
    append_result(d, result.design);
  }
  if (d.threads.empty()) d.threads.push_back({"Black", FALLBACK_RGB, "", "", 0});
  if (auto chart = library.preferred_chart()) production::match_threads(d, *chart);
  tab.current_thread = 0;
  tab.selection.clear();
  if (d.backdrop) d.backdrop->opacity = std::min(d.backdrop->opacity, RESULT_BACKDROP_OPACITY);
  tab.history.dirty = true;
  tab.unsaved = true;
  tab.needs_rebuild = true;
  if (!dragging) tab.history.commit(d);
}

void App::collect_jobs() {
  launch::reap();
  std::vector<Toast> messages;
  const auto collect = [&](Doc& tab, bool active) {
    if (!tab.job) return;
    auto taken = take_outcome(*tab.job);
    if (!taken) return;
    const bool replace = tab.job->replace;
    tab.job.reset();
    Toast t;
    if (!taken->failure.empty()) {
      t = {taken->failure, -1.0, true};
    } else if (!taken->result) {
      t.text = "Auto-digitize cancelled; nothing changed";
    } else {
      const std::size_t objects = taken->result->objects, colours = taken->result->colours;
      apply_result(tab, std::move(*taken->result), replace);
      t.text = "Digitized " + std::to_string(objects) + " objects in " + std::to_string(colours) + " colours";
    }
    if (!active) t.text += " in " + tab.tab_name();
    messages.push_back(std::move(t));
  };
  collect(*this, true);
  for (Doc& d : docs) collect(d, false);
  for (const Toast& t : messages) t.error ? toast_err(t.text) : toast(t.text);
  bool running = job.has_value();
  for (const Doc& d : docs) running = running || d.job.has_value();
  if (running) tk.request_repaint(JOB_REPAINT);
}

}  // namespace app
