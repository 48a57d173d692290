// The workspace's frame tick: new artwork, the text and subject jobs, the
// finished preview, the options and their stillness, the scripted action and
// the repaint while work is pending; and the options a run takes.
#include <algorithm>

#include "app/auto/workspace.hpp"

namespace app::workspace {
namespace {

// A new artwork key resets what belonged to the old artwork; its text is read after its first preview.
void notice_artwork(AutoState& s, const TickEnv& env) {
  // Without artwork the old key and jobs stay as they are; only a different load replaces them.
  if (env.art == nullptr) return;
  if (s.art_key && s.art_key->loads == env.loads) return;  // hashed once per load
  const ArtKey key = art_key(*env.art, env.loads);
  if (s.art_key == key) return;
  s.art_key = key;
  // Assigning an empty job only lets go of the slot. A worker still running keeps its own share of
  // it and stores an answer that no poll will read.
  s.subject_job = {};
  s.subject_only = false;
  s.keep_words.clear();
  s.part.reset();
  s.dim_tex.reset();
  s.text_job = {};
  s.words_due = true;
}

// Text recognition, once the artwork's first preview is on show (or failed).
void start_words(AutoState& s, const TickEnv& env) {
  // A failed preview counts too, otherwise its artwork would never get its text read. The flag
  // drops before the abilities check, so that question comes once per artwork.
  if (!s.words_due || env.art == nullptr || !(s.current() || s.failed())) return;
  s.words_due = false;
  if (!env.vision.abilities().text) return;
  s.text_job = Pending<std::vector<vision::FoundText>>::start(
      [art = *env.art, read = env.vision.text] { return read(art); }, env.vision.spawn);
}

// 3-4. The text and subject jobs.
void collect_jobs(AutoState& s) {
  // poll() is true once per job, so later ticks don't wipe the choices in keep_words. After an
  // error value() is null and the list stays empty.
  if (s.text_job.poll()) {
    if (const auto* found = s.text_job.value()) s.keep_words.assign(found->size(), false);
  }
  if (s.subject_job.poll()) {
    // Success switches the subject restriction on and an error switches it off. The flag is part
    // of LastOptions, so a change here starts a new generation in the same tick.
    s.subject_only = s.subject_job.value() != nullptr;
    s.dim_tex.reset();
  }
}

// The finished preview: kept when it is for the current generation.
void collect_preview(AutoState& s) {
  if (!s.running) return;
  std::optional<PreviewOutcome> out;
  {
    // The lock covers just the move, as the worker shares this slot. The reset is needed because a
    // moved-from optional still counts as filled.
    std::lock_guard lock(s.running->slot->lock);
    out = std::move(s.running->slot->outcome);
    s.running->slot->outcome.reset();
  }
  if (!out) return;
  const std::uint64_t gen = s.running->generation;
  s.running.reset();
  if (!out->has_value()) {
    // An error from an older generation is dropped, since recording it would replace the failure
    // that belongs to the current one.
    if (gen == s.generation) s.failure = {gen, out->error()};
    return;
  }
  std::optional<Preview>& p = **out;
  if (!p || p->generation != s.generation) return;  // cancelled, or stale
  s.shown = std::move(*p);
  s.preview_tex.reset();
}

// A new preview job for the current generation.
void start_preview(AutoState& s, const TickEnv& env, const autodigitize::AutoOpts& opts) {
  PreviewTask t = env.task();
  t.opts = opts;
  t.generation = s.generation;
  t.cancel = std::make_shared<std::atomic<bool>>(false);
  t.slot = std::make_shared<PreviewSlot>();
  RunningPreview r{s.generation, t.cancel, t.slot};
  // The old job holds its own share of the flag and slot, so it can stop in its own time while its
  // outcome goes unread.
  if (s.running) s.running->cancel->store(true);
  s.running.reset();
  if (env.launch(std::move(t))) {
    s.running = std::move(r);
  } else {
    // Recording the failure makes failed() true, which keeps schedule_preview from trying again on
    // every frame.
    s.failure = {s.generation, NO_THREAD};
  }
}

void schedule_preview(AutoState& s, const TickEnv& env, const autodigitize::AutoOpts& opts) {
  if (s.running && s.running->generation == s.generation) return;
  if (s.current() || s.failed()) return;
  // With a change at 10.0 s, a tick at 10.2 s still waits and one at 10.5 s starts the job. Each
  // further change moves changed_at and restarts the wait.
  if (s.settle && env.now - s.changed_at < STILLNESS) return;
  start_preview(s, env, opts);
}

}  // namespace

std::optional<geom::Pt> largest_part(const autodigitize::Analysis& a) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < a.regions.size(); ++i) {
    // strong_order ranks all floating-point values, so the comparison stays defined even for NaN.
    // Areas 4, 9, 9 give index 2.
    if (!best || std::strong_order(a.regions[i].area, a.regions[*best].area) >= 0) best = i;
  }
  if (!best) return std::nullopt;
  return a.regions[*best].anchor;
}

void act(AutoState& s, const TickEnv& env) {
  // An action that can't run yet stays in place and is tried again on the next tick.
  if (!s.current() || s.action.empty() || s.text_job.running()) return;
  // Emptied before it runs, so an action happens once unless its branch puts a follow-up back.
  const std::string action = std::exchange(s.action, std::string());
  const autodigitize::Analysis& a = s.shown->analysis;
  if (action == "pick") {
    s.part = largest_part(a);
    s.preview_tex.reset();
  } else if (action == "thread") {
    s.picking.reset();
    if (!a.swatches.empty()) {
      const auto rgb = autodigitize::color::oklab_to_rgb(a.swatches.front().lab);
      s.picking = std::array<std::uint8_t, 3>{rgb[0], rgb[1], rgb[2]};
    }
  } else if (action == "subject" || action == "subject-parts") {
    if (env.art == nullptr) return;
    s.subject_job = start_subject(*env.art, env.vision);
    s.action = "subject-wait";
  } else if (action == "subject-wait") {
    // Puts itself back until the job is done. As act() also needs a current preview, the action
    // clears only after the preview with the new subject is on show.
    if (s.subject_job.idle() || s.subject_job.running()) s.action = "subject-wait";
  }
}

// The order matters: old artwork's jobs are dropped before anything is collected, and results are
// collected before the options are built from them.
bool tick(AutoState& s, const TickEnv& env) {
  notice_artwork(s, env);
  collect_jobs(s);
  collect_preview(s);
  // Options, compared field by field with the artwork key.
  auto opts = env.options(s);
  if (!opts) return false;
  LastOptions now{std::move(*opts), s.subject_only, s.art_key.value_or(ArtKey{})};
  if (!s.last_opts || *s.last_opts != now) {
    // Must be read before last_opts is overwritten. The first options and new artwork give false,
    // so their preview starts without the wait.
    s.settle = s.last_opts && s.last_opts->art == now.art;
    s.last_opts = std::move(now);
    s.changed_at = env.now;
    // The shown preview, a recorded failure and a running job all carry the older number, so this
    // one step makes them stale.
    ++s.generation;
  }
  schedule_preview(s, env, s.last_opts->opts);
  start_words(s, env);
  act(s, env);
  // Pending work keeps the dialog polling.
  return s.running || (!s.current() && !s.failed()) || s.text_job.running() || s.subject_job.running();
}

// This empties shown, so a later tick finds no current preview and schedules one again for the
// same options.
std::optional<Preview> take_current(AutoState& s) {
  if (!s.current()) return std::nullopt;
  return std::exchange(s.shown, std::nullopt);
}

std::optional<autodigitize::AutoOpts> run_options(const autodigitize::AutoOpts& settings, const design::Design& d,
                                                  const imageio::Image* art, const AutoState& s) {
  if (!d.backdrop || art == nullptr || art->rgba.empty()) return std::nullopt;
  autodigitize::AutoOpts o = settings;
  o.width_mm = d.backdrop->width_mm;
  o.centre = d.backdrop->center;
  o.fabric = d.info.fabric;
  // Subject and words come from the tab's state alone; any that the settings carried are cleared
  // first.
  o.subject.reset();
  if (const auto* mask = s.subject_job.value(); mask && s.subject_only) o.subject = *mask;
  o.words.clear();
  const auto* found = s.text_job.value();
  if (found == nullptr) return o;
  // Pixels to millimetres: one scale for both axes, the artwork's centre on the backdrop's.
  const double scale = d.backdrop->width_mm / std::max<double>(art->width, 1);
  // Artwork of 200 × 100 pixels on a 50 mm backdrop has scale 0.25 and half 25 × 12.5, so pixel
  // (200, 100) lands 25 mm and 12.5 mm past the centre.
  const geom::Pt half{art->width * scale / 2, art->height * scale / 2};
  // The shorter length bounds the loop, so a found word without a keep flag is left out.
  const std::size_t n = std::min(found->size(), s.keep_words.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!s.keep_words[i]) continue;
    autodigitize::Rebuild r{(*found)[i].text, {}};
    for (std::size_t c = 0; c < 4; ++c) {
      const geom::Pt px = (*found)[i].corners[c];
      r.corners[c] = {px.x * scale - half.x + o.centre.x, px.y * scale - half.y + o.centre.y};
    }
    o.words.push_back(std::move(r));
  }
  return o;
}

// Whatever is not copied here takes the new preset's default, so a new option that should survive
// the switch needs its own line.
autodigitize::AutoOpts with_preset(const autodigitize::AutoOpts& old, autodigitize::Preset preset) {
  autodigitize::AutoOpts o = autodigitize::AutoOpts::for_preset(preset);
  o.drop = old.drop;
  o.edits = old.edits;
  o.threads = old.threads;
  o.max_px_per_mm = old.max_px_per_mm;
  return o;
}

std::string_view preset_blurb(autodigitize::Preset p) {
  switch (p) {
    case autodigitize::Preset::Logo:
      return "Flat colours: fills, satin columns for narrow bands, runs for hairlines, and gradients as blended fills.";
    case autodigitize::Preset::LineArt:
      return "Drawings in lines: runs and satins along them, and outlines where a shape is too wide for a line.";
    case autodigitize::Preset::Photo:
      return "Photo stitch: a few threads, with the tones sewn as density. Best seen from a little way off.";
  }
  return "";
}

}  // namespace app::workspace
