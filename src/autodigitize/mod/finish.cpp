// The finishing steps of the build: stitches made once per object, the
// candidate sewing orders sewn and mended with trims, and the best appended.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <expected>
#include <functional>
#include <mutex>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "autodigitize/mod/build.hpp"
#include "autodigitize/mod/trial_pool.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "stitch/travel.hpp"

namespace autodigitize {

namespace {

// Progress of the stitch step: from 0.95 over 0.04, every 8th object, and
// the last mark again whenever this long passes waiting for an object.
constexpr auto STITCH_WAIT = std::chrono::milliseconds(50);
constexpr float STITCHES_FROM = 0.95f;
constexpr float STITCHES_SPAN = 0.04f;
constexpr std::size_t STITCHES_EVERY = 8;
// Reported after every trim fix and every candidate.
constexpr float CHOOSING = 0.99f;
constexpr float DONE = 1.0f;
// A trim costs 40, a visible millimetre 40 / 1.5 and a colour change 400, as in
// the sewing-order charges.
constexpr double TRIM_COST = 40.0;
constexpr double COLOUR_CHANGE_COST = 400.0;
constexpr double VISIBLE_MM_COST = 40.0 / 1.5;
// A later candidate must beat the best by more than this.
constexpr double TIE_MARGIN = 1e-9;
// The longest time between two progress reports while candidates are sewn.
constexpr auto CANDIDATE_WAIT = std::chrono::milliseconds(50);

using Plan = std::expected<stitch::Pattern, std::string>;

// A design's plan after its trim fixes with the travel it leaves showing.
struct Fixed {
  Plan plan;
  stitch::plan::TravelShown shown;
};

std::size_t count_of(const stitch::Pattern& plan, stitch::Cmd cmd) {
  std::size_t n = 0;
  for (const auto& s : plan.stitches) n += s.cmd == cmd;
  return n;
}

// Generated stitches of the objects handed to the pool, by made index.
struct StitchBatch {
  struct Generated {
    std::shared_ptr<const design::BlockList> blocks;
    std::shared_ptr<const design::OutlineList> outline;
    std::exception_ptr failed;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Generated>> done;
  std::atomic<bool> cancelled{false};

  explicit StitchBatch(std::size_t n) : done(n) {}

  void finish(std::size_t i, Generated g) {
    {
      std::lock_guard lock(mutex);
      done[i] = std::move(g);
    }
    changed.notify_all();
  }
};

StitchBatch::Generated generate_alone(const design::EmbObject& object) {
  StitchBatch::Generated g;
  try {
    lettering::FontCache fonts;  // lettering stays on the caller's thread; others never read it
    auto [blocks, outline] = stitch::generate(object, fonts);
    g.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
    g.outline = std::make_shared<const design::OutlineList>(std::move(outline));
  } catch (...) {
    g.failed = std::current_exception();
  }
  return g;
}

// Waits for object i of the batch, reporting `mark` again every STITCH_WAIT;
// false when the callback cancels.
bool wait_for(StitchBatch& batch, std::size_t i, float mark, const Progress& progress) {
  std::unique_lock lock(batch.mutex);
  for (;;) {
    const auto due = std::chrono::steady_clock::now() + STITCH_WAIT;
    if (batch.changed.wait_until(lock, due, [&] { return batch.done[i].has_value(); })) return true;
    lock.unlock();
    const bool go_on = progress(mark);
    lock.lock();
    if (!go_on) return false;
  }
}

// Stitches of every made object, generated once: lettering on the calling
// thread with the build's fonts, every other object on the trial pool.
bool make_stitches(std::vector<Made>& made, lettering::FontCache& fonts, const Progress& progress) {
  const std::size_t m = made.size();
  const auto pooled = [&](std::size_t i) {
    const auto& o = made[i].object;
    return !o.has_cache() && !o.shape.is<design::Text>();
  };
  TrialPool& pool = TrialPool::shared();
  auto batch = std::make_shared<StitchBatch>(m);
  const std::uint64_t id = pool.new_batch();
  const auto cancel = [&] {
    batch->cancelled = true;
    pool.drop(id);
    return false;
  };
  for (std::size_t i = 0; i < m; ++i) {
    if (!pooled(i)) continue;
    auto object = std::make_shared<const design::EmbObject>(made[i].object);
    const bool queued = pool.submit(id, [batch, object, i](const std::atomic<bool>& stopping) {
      if (batch->cancelled || stopping) return;
      batch->finish(i, generate_alone(*object));
    });
    if (!queued) batch->finish(i, generate_alone(made[i].object));
  }
  float mark = STITCHES_FROM;
  for (std::size_t i = 0; i < m; ++i) {
    if (i % STITCHES_EVERY == 0) {
      mark = STITCHES_FROM + STITCHES_SPAN * static_cast<float>(i) / static_cast<float>(m);
      if (!progress(mark)) return cancel();
    }
    auto& o = made[i].object;
    if (o.has_cache()) continue;
    if (!pooled(i)) {
      auto [blocks, outline] = stitch::generate(o, fonts);
      o.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
      o.outline = std::make_shared<const design::OutlineList>(std::move(outline));
      continue;
    }
    if (!wait_for(*batch, i, mark, progress)) return cancel();
    StitchBatch::Generated g;
    {
      std::lock_guard lock(batch->mutex);
      g = std::move(*batch->done[i]);
    }
    if (g.failed) {
      cancel();
      std::rethrow_exception(g.failed);
    }
    o.blocks = std::move(g.blocks);
    o.outline = std::move(g.outline);
  }
  return true;
}

// What the waiting caller and the candidate trials share.
struct CandidateBatch {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<SewnCandidate>> sewn;
  std::size_t finished = 0;
  std::atomic<bool> cancelled{false};

  explicit CandidateBatch(std::size_t n) : sewn(n) {}

  void finish(std::size_t k, std::optional<SewnCandidate> c) {
    {
      std::lock_guard lock(mutex);
      sewn[k] = std::move(c);
      ++finished;
    }
    changed.notify_all();
  }
};

// fix_trims, with the travel the final plan leaves showing (none when it
// could not be sewn) when `measure_final`. A fix is chosen by the travel
// into each object, so the searches measure only that.
std::optional<Fixed> fix_trims_showing(design::Design& design, std::size_t first, const Progress& progress,
                                       bool measure_final) {
  // Each fix changes one object: the assembly after it sews again only from there.
  stitch::plan::Memory memory;
  Fixed fixed{stitch::plan::assemble(design, design.sewing, memory), {}};
  for (std::size_t fix = 0; fix < MAX_TRIM_FIXES && fixed.plan; ++fix) {
    const auto into = stitch::plan::travel_shown(*fixed.plan, design.objects.size(),
                                                 stitch::plan::Measure::BeforeFirstStitch);
    const auto k = trim_fix(design.objects, first, into);
    if (!k) break;
    apply_fix(design.objects[*k]);
    if (!progress(CHOOSING)) return std::nullopt;
    fixed.plan = stitch::plan::assemble(design, design.sewing, memory);
  }
  if (fixed.plan && measure_final) fixed.shown = stitch::plan::travel_shown(*fixed.plan, design.objects.size());
  return fixed;
}

// The candidate appended to a copy of the design, trimmed where its travel
// shows and scored; none when the trial is told to stop.
std::optional<SewnCandidate> sew_candidate(const design::Design& base, const Candidate& candidate,
                                           const std::function<bool()>& go_on) {
  design::Design d = base;
  const std::size_t saved = d.objects.size();
  d.objects.insert(d.objects.end(), candidate.begin(), candidate.end());
  auto fixed = fix_trims_showing(d, saved, [&](float) { return go_on(); }, true);
  if (!fixed || !go_on()) return std::nullopt;
  // A candidate that cannot be sewn scores worst but still stands when it is the only one.
  double score = std::numeric_limits<double>::infinity();
  std::optional<stitch::Pattern> sewn;
  if (const Plan& plan = fixed->plan) {
    score = order_score(fixed->shown.showing, count_of(*plan, stitch::Cmd::Trim),
                        count_of(*plan, stitch::Cmd::ColorChange));
    sewn = std::move(*fixed->plan);
  }
  d.objects.erase(d.objects.begin(), d.objects.begin() + static_cast<std::ptrdiff_t>(saved));
  return SewnCandidate{std::move(d.objects), score, std::move(sewn)};
}

}  // namespace

std::optional<std::vector<SewnCandidate>> sew_candidates(const design::Design& design,
                                                         std::vector<Candidate> candidates, const Progress& progress,
                                                         TrialPool& pool) {
  // The trials own what they read, so a cancelled caller can leave them behind.
  auto base = std::make_shared<design::Design>(design);
  auto shared = std::make_shared<const std::vector<Candidate>>(std::move(candidates));
  const std::size_t n = shared->size();
  auto batch = std::make_shared<CandidateBatch>(n);
  const std::uint64_t id = pool.new_batch();
  for (std::size_t k = 0; k < n; ++k) {
    auto job = [batch, base, shared, k](const std::atomic<bool>& stopping) {
      std::optional<SewnCandidate> c;
      try {
        c = sew_candidate(*base, (*shared)[k], [&] { return !batch->cancelled && !stopping; });
      } catch (...) {
        // A trial that fails is scored as one that cannot be sewn.
        c = SewnCandidate{{}, std::numeric_limits<double>::infinity(), std::nullopt};
      }
      batch->finish(k, std::move(c));
    };
    if (!pool.submit(id, job)) job(std::atomic<bool>{false});
  }

  // Progress is reported whenever CANDIDATE_WAIT passes, so a cancel is seen
  // at once however long one candidate takes.
  std::unique_lock lock(batch->mutex);
  for (;;) {
    const auto due = std::chrono::steady_clock::now() + CANDIDATE_WAIT;
    batch->changed.wait_until(lock, due, [&] { return batch->finished == n; });
    if (batch->finished == n) break;
    lock.unlock();
    const bool go_on = progress(CHOOSING);
    lock.lock();
    if (!go_on) {
      batch->cancelled = true;
      lock.unlock();
      pool.drop(id);
      return std::nullopt;
    }
  }
  std::vector<SewnCandidate> out;
  out.reserve(n);
  for (auto& c : batch->sewn) {
    if (!c) return std::nullopt;  // the pool is ending with the program
    out.push_back(std::move(*c));
  }
  return out;
}

std::optional<Plan> fix_trims(design::Design& design, std::size_t first, const Progress& progress) {
  auto fixed = fix_trims_showing(design, first, progress, false);
  if (!fixed) return std::nullopt;
  return std::move(fixed->plan);
}

std::optional<std::size_t> trim_fix(const std::vector<design::EmbObject>& objects, std::size_t first,
                                    const stitch::plan::TravelShown& shown) {
  std::optional<std::size_t> best;
  double longest = 0.0;
  for (std::size_t k = first; k + 1 < objects.size(); ++k) {
    if (objects[k].seq.trim == design::params::Trim::Always || k + 1 >= shown.showing.size()) continue;
    const double into = shown.showing[k + 1].first;
    const bool on_other =
        k + 1 < shown.on_other_colours.size() && shown.on_other_colours[k + 1] > FIX_ON_OTHER_COLOUR_MM;
    if (!(into > FIX_ABOVE_MM || on_other) || (best && into < longest)) continue;
    best = k;
    longest = into;
  }
  return best;
}

void apply_fix(design::EmbObject& object) {
  if (object.seq.branch)
    object.seq.branch = false;
  else
    object.seq.trim = design::params::Trim::Always;
}

double order_score(const std::vector<std::pair<double, double>>& showing, std::size_t trims, std::size_t changes) {
  double visible = 0.0;
  for (const auto& [before, after] : showing) visible += before + after;
  return VISIBLE_MM_COST * visible + TRIM_COST * static_cast<double>(trims) +
         COLOUR_CHANGE_COST * static_cast<double>(changes);
}

bool beats(std::optional<double> best, double score) { return !best || score < *best - TIE_MARGIN; }

std::optional<AutoResult> finish(std::vector<Made> made, AutoResult result, design::Design& design,
                                 const Progress& progress, lettering::FontCache& fonts) {
  const std::size_t saved = design.objects.size();
  if (!make_stitches(made, fonts, progress)) return std::nullopt;
  auto grouping = group_by_thread(std::move(made), progress, design.sewing.trim_len);
  if (!grouping) return std::nullopt;
  result.forced_blocks = grouping->forced_blocks;

  auto sewn = sew_candidates(design, std::move(grouping->candidates), progress, TrialPool::shared());
  if (!sewn) return std::nullopt;
  std::optional<double> best_score;
  SewnCandidate* best = nullptr;
  for (SewnCandidate& c : *sewn) {
    if (beats(best_score, c.score)) {
      best_score = c.score;
      best = &c;
    }
    if (!progress(CHOOSING)) return std::nullopt;
  }
  design.objects.resize(saved);
  if (best) {
    design.objects.insert(design.objects.end(), std::make_move_iterator(best->objects.begin()),
                          std::make_move_iterator(best->objects.end()));
    result.plan = std::move(best->plan);
  }
  (void)progress(DONE);
  return result;
}

}  // namespace autodigitize
