// The stitch angle of a fill chosen by sewing it alone at 17 angles on the
// trial pool and keeping the one with the least visible travel and trims.
// The angles are shared out among one job per core the process may use: the
// later trials of a job find what the earlier ones made of the same outline
// still remembered on their thread. The build lets the trials of a few fills
// run on while it makes later entries, and writes each chosen angle into the
// fill's made objects once its trials end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <limits>
#include <memory>

#include "autodigitize/mod/regions.hpp"
#include "autodigitize/mod/trial_pool.hpp"
#include "stitch/cores.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "stitch/travel.hpp"

namespace autodigitize {

// What the waiting caller and the trials of one fill share.
struct AngleBatch {
  std::mutex mutex;
  std::condition_variable changed;
  std::array<double, ANGLE_CANDIDATES> scores;
  std::size_t finished = 0;
  std::atomic<bool> cancelled{false};
  std::atomic<std::size_t> next{0};  // the next candidate no job has taken

  AngleBatch();

  // The next candidate to sew, none when every one is taken.
  std::optional<std::size_t> take() {
    const std::size_t k = next.fetch_add(1);
    return k < ANGLE_CANDIDATES ? std::optional(k) : std::nullopt;
  }

  void finish(std::size_t k, double score) {
    {
      std::lock_guard lock(mutex);
      scores[k] = score;
      ++finished;
    }
    changed.notify_all();
  }
};

namespace {

// Candidates turn by this much on either side of the base, alternately.
constexpr double ANGLE_STEP_DEG = 3.75;
// A trim weighs as much as this much visible travel, mm.
constexpr double TRIM_WEIGHT_MM = 4.0;
// A later candidate must beat the best by more than this.
constexpr double TIE_MARGIN = 1e-9;
// The longest time between two progress reports while the trials run.
constexpr auto WAIT = std::chrono::milliseconds(50);

constexpr double UNSCORED = std::numeric_limits<double>::infinity();

// The score of the trial design sewn at the angle, or none when the trial
// stops early (the batch was cancelled or the pool ends) or cannot be sewn.
std::optional<double> sew_trial(const design::Design& trial, double angle, const std::atomic<bool>& cancelled,
                                const std::atomic<bool>& stopping) {
  const auto gone = [&] { return cancelled.load() || stopping.load(); };
  if (gone()) return std::nullopt;
  design::Design copy = trial;
  copy.objects.front().params.angle = angle;
  copy.objects.front().invalidate();
  lettering::FontCache fonts;
  if (!stitch::ensure_cache(copy, fonts)) return std::nullopt;
  if (gone()) return std::nullopt;
  const auto plan = stitch::plan::assemble(copy, copy.sewing);
  if (!plan || gone()) return std::nullopt;
  return plan_score(*plan);
}

}  // namespace

AngleBatch::AngleBatch() { scores.fill(UNSCORED); }

std::array<double, ANGLE_CANDIDATES> angle_candidates(double base) {
  std::array<double, ANGLE_CANDIDATES> out{};
  for (std::size_t k = 0; k < ANGLE_CANDIDATES; ++k) {
    const double sign = k % 2 == 0 ? 1.0 : -1.0;
    out[k] = base + sign * static_cast<double>((k + 1) / 2) * ANGLE_STEP_DEG;
  }
  return out;
}

std::size_t best_candidate(std::span<const double> scores) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < scores.size(); ++k)
    if (scores[k] < scores[best] - TIE_MARGIN) best = k;
  return best;
}

double trial_score(double travel_mm, std::size_t trims) {
  return travel_mm + TRIM_WEIGHT_MM * static_cast<double>(trims);
}

double plan_score(const stitch::Pattern& plan) {
  double travel = 0.0;
  for (const auto& [before, after] : stitch::plan::travel_showing(plan, 1)) travel += before + after;
  const auto trims = static_cast<std::size_t>(std::count_if(
      plan.stitches.begin(), plan.stitches.end(), [](const stitch::Stitch& s) { return s.cmd == stitch::Cmd::Trim; }));
  return trial_score(travel, trims);
}

bool sews_best(design::EmbObject& object, const design::Design& design, const Progress& progress, float p) {
  return sews_best(object, design, progress, p, TrialPool::shared());
}

bool sews_best(design::EmbObject& object, const design::Design& design, const Progress& progress, float p,
               TrialPool& pool) {
  const std::size_t lanes = std::min<std::size_t>(stitch::usable_cores(), pool.size());
  return sews_best(object, design, progress, p, pool, lanes);
}

AngleTrials start_trials(const design::EmbObject& object, const design::Design& design, TrialPool& pool) {
  return start_trials(object, design, pool, std::min<std::size_t>(stitch::usable_cores(), pool.size()));
}

AngleTrials start_trials(const design::EmbObject& object, const design::Design& design, TrialPool& pool,
                         std::size_t lanes) {
  lanes = std::clamp<std::size_t>(lanes, 1, ANGLE_CANDIDATES);
  AngleTrials out{std::make_shared<AngleBatch>(), &pool, pool.new_batch(), angle_candidates(object.params.angle)};
  auto trial = std::make_shared<design::Design>();
  trial->objects.push_back(object);
  trial->threads = design.threads;
  trial->sewing = design.sewing;
  // Each job takes the next candidate no other job has taken, so the jobs end
  // together however long each angle takes.
  std::size_t queued = 0;
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    queued += pool.submit(out.id, [batch = out.batch, trial, candidates = out.candidates](
                                      const std::atomic<bool>& stopping) {
      while (const auto k = batch->take()) {
        double score = UNSCORED;
        try {
          score = sew_trial(*trial, candidates[*k], batch->cancelled, stopping).value_or(UNSCORED);
        } catch (...) {
          // A trial that fails keeps its candidate out of the running.
        }
        batch->finish(*k, score);
      }
    });
  }
  if (queued == 0) {
    while (const auto k = out.batch->take()) out.batch->finish(*k, UNSCORED);
  }
  return out;
}

void drop_trials(const AngleTrials& trials) {
  if (!trials.batch) return;
  trials.batch->cancelled = true;
  trials.pool->drop(trials.id);
}

std::optional<double> settle(const AngleTrials& trials, const Progress& progress, float p) {
  AngleBatch& batch = *trials.batch;
  // Progress is reported whenever 50 ms pass without one, whether scores come
  // in or not, so a cancel is seen within 50 ms however the trials trickle in.
  std::array<double, ANGLE_CANDIDATES> scores;
  {
    std::unique_lock lock(batch.mutex);
    auto due = std::chrono::steady_clock::now() + WAIT;
    while (batch.finished < ANGLE_CANDIDATES) {
      batch.changed.wait_until(lock, due, [&] { return batch.finished == ANGLE_CANDIDATES; });
      if (batch.finished == ANGLE_CANDIDATES) break;
      lock.unlock();
      const bool go_on = progress(p);
      due = std::chrono::steady_clock::now() + WAIT;
      lock.lock();
      if (!go_on) {
        lock.unlock();
        drop_trials(trials);
        return std::nullopt;
      }
    }
    scores = batch.scores;
  }
  return trials.candidates[best_candidate(scores)];
}

bool sews_best(design::EmbObject& object, const design::Design& design, const Progress& progress, float p,
               TrialPool& pool, std::size_t lanes) {
  if (!progress(p)) return false;
  const auto angle = settle(start_trials(object, design, pool, lanes), progress, p);
  if (!angle) return false;
  object.params.angle = *angle;
  object.invalidate();
  return progress(p);
}

PendingAngles::~PendingAngles() {
  for (const PendingFill& f : fills) drop_trials(f.trials);
}

bool settle_until(PendingAngles& angles, std::size_t left, std::vector<Made>& made, const Progress& progress,
                  float mark) {
  while (angles.fills.size() > left) {
    const PendingFill& oldest = angles.fills.front();
    const auto angle = settle(oldest.trials, progress, mark);
    if (!angle) {
      for (const PendingFill& f : angles.fills) drop_trials(f.trials);
      angles.fills.clear();
      return false;
    }
    for (std::size_t m = oldest.first; m < oldest.first + oldest.count && m < made.size(); ++m) {
      made[m].object.params.angle = *angle;
      made[m].object.invalidate();
    }
    angles.fills.pop_front();
  }
  return true;
}

}  // namespace autodigitize
