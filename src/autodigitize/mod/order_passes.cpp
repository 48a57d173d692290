#include "autodigitize/mod/order_passes.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <span>

#include "autodigitize/mod/order_blocks.hpp"
#include "autodigitize/mod/order_runs.hpp"
#include "autodigitize/mod/order_search.hpp"
#include "autodigitize/mod/trial_pool.hpp"
#include "stitch/cores.hpp"

namespace autodigitize {
namespace order {
namespace {

// Whether `k` is reachable from `from` through touching objects that all
// lie at positions i onward of the sequence, before its colour first changes.
bool reached_through_touching(const Data& data, const std::vector<std::size_t>& sequence, std::size_t i,
                              std::size_t from, std::size_t k) {
  const std::size_t colour = data.colour(from);
  std::vector<char> in_reach(data.size(), 0);  // the stretch U
  for (std::size_t q = i; q < sequence.size() && data.colour(sequence[q]) == colour; ++q) in_reach[sequence[q]] = 1;
  std::vector<char> seen(data.size(), 0);
  std::vector<std::size_t> stack{from};
  seen[from] = 1;
  while (!stack.empty()) {
    const std::size_t j = stack.back();
    stack.pop_back();
    for (const std::size_t t : data.touching[j]) {
      if (!in_reach[t] || seen[t]) continue;
      if (t == k) return true;
      seen[t] = 1;
      stack.push_back(t);
    }
  }
  return false;
}

// The threads of the blocks of an order with the fewest blocks, when every
// object sews one thread and the search finds one.
std::optional<std::vector<std::size_t>> block_threads(const Data& data) {
  std::vector<std::size_t> thread;
  thread.reserve(data.size());
  for (std::size_t k = 0; k < data.size(); ++k) {
    if (data.exit_colour(k) != data.colour(k)) return std::nullopt;
    thread.push_back(data.colour(k));
  }
  return fewest_blocks(thread, data.below);
}

// The threads of the blocks of an order with the fewest blocks, searched the
// first time a pass sews more blocks than the chains of waits force; passes
// searched at once wait for that one search.
class BlockPlan {
 public:
  explicit BlockPlan(const Data& data) : data_(data), forced_(forced_blocks(data)) {}

  // The fewest blocks the waits allow as far as known: the searched order's,
  // else what the chains force (which some pass then sewed, or the search
  // could not better within its bound).
  std::size_t forced() const { return threads_ ? threads_->size() : forced_; }

  // The threads to search along when they sew fewer blocks than `sequence`.
  std::optional<std::span<const std::size_t>> fewer_than(const std::vector<std::size_t>& sequence) {
    const std::size_t blocks = blocks_of(data_, sequence);
    if (blocks <= forced_) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!searched_) {
      threads_ = block_threads(data_);
      searched_ = true;
    }
    if (!threads_ || threads_->size() >= blocks) return std::nullopt;
    return std::span<const std::size_t>(*threads_);
  }

 private:
  const Data& data_;
  std::size_t forced_ = 0;
  std::mutex mutex_;
  bool searched_ = false;
  std::optional<std::vector<std::size_t>> threads_;
};

// The order of one pass: the search's, or the search's along the threads of
// the plan's blocks when that sews fewer blocks; nothing when cancelled.
std::optional<Order> pass_order(const Data& data, SearchSettings settings, const Progress& progress,
                                MoveMemo& memo, BlockPlan& plan) {
  std::optional<Order> found = search(data, settings, progress, memo);
  if (!found) return std::nullopt;
  const auto threads = plan.fewer_than(found->sequence);
  if (!threads) return found;
  settings.block_threads = *threads;
  std::optional<Order> along = search(data, settings, progress, memo);
  if (!along) return std::nullopt;
  return blocks_of(data, along->sequence) < blocks_of(data, found->sequence) ? along : found;
}

}  // namespace

bool same_result(const Result& a, const Result& b) {
  if (a.sequence != b.sequence || a.entries.size() != b.entries.size()) return false;
  for (std::size_t k = 0; k < a.entries.size(); ++k) {
    if (a.entries[k].has_value() != b.entries[k].has_value()) return false;
  }
  return true;
}

Candidate candidate_of(const Data& data, const Result& result) {
  Candidate out;
  out.reserve(result.sequence.size());
  for (std::size_t i = 0; i < result.sequence.size(); ++i) {
    const std::size_t k = result.sequence[i];
    if (i > 0 && reached_through_touching(data, result.sequence, i, result.sequence[i - 1], k)) {
      out.back().seq.branch = true;
    }
    out.push_back(data.made[k].object);
    if (result.entries[k]) out.back().seq.entry = result.entries[k];
  }
  return out;
}

}  // namespace order

std::size_t candidate_cap(std::size_t objects) {
  const std::size_t passes = 2 * SEARCH_PASSES.size();
  const double n = static_cast<double>(objects);
  const double fit = std::floor(CANDIDATE_WORK / std::max(n * n, 1.0));
  return fit >= static_cast<double>(passes) ? passes : std::max<std::size_t>(static_cast<std::size_t>(fit), 1);
}

namespace {

// One search pass: its settings and whether it weighs travel.
struct Pass {
  SearchPass settings;
  bool weigh_travel = false;
};

// The passes in the order their results are listed: the five without travel
// weighing, then the five with it.
std::vector<Pass> passes_in_order() {
  std::vector<Pass> out;
  for (const bool weigh_travel : {false, true})
    for (const SearchPass& pass : SEARCH_PASSES) out.push_back(Pass{pass, weigh_travel});
  return out;
}

std::optional<order::Result> run_pass(const order::Data& data, const Pass& pass, const Progress& progress,
                                      order::MoveMemo& memo, order::BlockPlan& plan) {
  const order::SearchSettings settings{pass.settings.width, pass.settings.flip_columns, pass.weigh_travel};
  auto found = order::pass_order(data, settings, progress, memo, plan);
  if (!found) return std::nullopt;
  order::Result r{std::move(found->sequence), std::move(found->entries)};
  order::reorder_runs(data, r.sequence, r.entries, pass.settings.columns_in_runs);
  return r;
}

// Move memos lent to the lanes searching at once, one to a lane at a time,
// all finding the covers any of them made: a memo only saves work, so which
// passes share one never changes a result.
class MemoShelf {
 public:
  std::unique_ptr<order::MoveMemo> lend() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return std::make_unique<order::MoveMemo>(&common_);
    auto memo = std::move(free_.back());
    free_.pop_back();
    return memo;
  }
  void give_back(std::unique_ptr<order::MoveMemo> memo) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(memo));
  }

 private:
  std::mutex mutex_;
  order::MoveMemo::CommonCovers common_;
  std::vector<std::unique_ptr<order::MoveMemo>> free_;
};

// Pass indices in the order the lanes take them. The passes that weigh travel
// ask about mostly the same moves, and the first of them makes the move covers
// the others then find: two of them at once would make each cover twice. So
// the widest of them starts alone among the passes that weigh no travel
// (longest first: a wide beam costs most), and the other travel passes, quick
// once the covers are made, come last in pass order.
std::vector<std::size_t> lane_order(const std::vector<Pass>& passes) {
  std::vector<std::size_t> weighing, plain;
  for (std::size_t i = 0; i < passes.size(); ++i) (passes[i].weigh_travel ? weighing : plain).push_back(i);
  const auto wider = [&](std::size_t a, std::size_t b) { return passes[a].settings.width > passes[b].settings.width; };
  std::stable_sort(plain.begin(), plain.end(), wider);
  std::vector<std::size_t> order;
  if (!weighing.empty()) {
    const auto lead = std::min_element(weighing.begin(), weighing.end(), wider);  // the first of the widest
    order.push_back(*lead);
    weighing.erase(lead);
  }
  order.insert(order.end(), plain.begin(), plain.end());
  order.insert(order.end(), weighing.begin(), weighing.end());
  return order;
}

// Every pass searched at once on the caller and the trial pool, in lane order;
// nothing when the callback cancels. The callback is only ever asked on the
// caller's thread, by the passes it searches itself and while it waits for
// the others: those on the pool's threads hear a cancel through a flag.
std::optional<std::vector<order::Result>> search_all(const order::Data& data, const std::vector<Pass>& passes,
                                                     const Progress& progress, order::BlockPlan& plan) {
  std::atomic<bool> cancelled{false};
  const std::thread::id caller = std::this_thread::get_id();
  std::optional<float> last_heard;  // the last fraction the caller reported, on its thread
  const Progress heard = [&](float done) {
    if (std::this_thread::get_id() != caller) return !cancelled;
    last_heard = done;
    if (progress && !progress(done)) cancelled = true;
    return !cancelled;
  };
  std::vector<std::optional<order::Result>> found(passes.size());
  MemoShelf shelf;
  const std::vector<std::size_t> order = lane_order(passes);
  const bool done = TrialPool::shared().share_out(
      passes.size(), stitch::usable_cores(),
      [&](std::size_t taken) {
        const std::size_t i = order[taken];
        auto memo = shelf.lend();
        found[i] = run_pass(data, passes[i], heard, *memo, plan);
        shelf.give_back(std::move(memo));
      },
      // Waiting for the passes left on the pool, the caller reports again
      // what it last reported (a search that reported nothing stays silent).
      [&] { return last_heard ? heard(*last_heard) : !cancelled.load(); });
  if (!done || cancelled) return std::nullopt;
  std::vector<order::Result> out;
  for (auto& r : found) {
    if (!r) return std::nullopt;
    out.push_back(std::move(*r));
  }
  return out;
}

// The passes one after another, sharing one memo, until `cap` distinct results are found.
std::optional<std::vector<order::Result>> search_until(const order::Data& data, const std::vector<Pass>& passes,
                                                       const Progress& progress, std::size_t cap,
                                                       order::BlockPlan& plan) {
  std::vector<order::Result> distinct;
  order::MoveMemo memo;  // the passes ask about many of the same moves
  for (const Pass& pass : passes) {
    if (distinct.size() == cap) break;
    auto r = run_pass(data, pass, progress, memo, plan);
    if (!r) return std::nullopt;
    const auto same = [&](const order::Result& o) { return order::same_result(o, *r); };
    if (std::none_of(distinct.begin(), distinct.end(), same)) distinct.push_back(std::move(*r));
  }
  return distinct;
}

}  // namespace

std::optional<Grouping> group_by_thread(std::vector<Made> made, const Progress& progress, double trim_len) {
  const std::optional<order::Data> prepared = order::prepare(std::move(made), trim_len, progress);
  if (!prepared) return std::nullopt;
  const order::Data& data = *prepared;
  const std::size_t cap = candidate_cap(data.size());
  const std::vector<Pass> passes = passes_in_order();
  // When every pass is searched anyway, they are searched at once; the
  // distinct results are the same, kept in pass order.
  order::BlockPlan plan(data);
  auto found = cap >= passes.size() ? search_all(data, passes, progress, plan)
                                    : search_until(data, passes, progress, cap, plan);
  if (!found) return std::nullopt;
  std::vector<order::Result> results;
  for (order::Result& r : *found) {
    const auto same = [&](const order::Result& o) { return order::same_result(o, r); };
    if (std::none_of(results.begin(), results.end(), same)) results.push_back(std::move(r));
  }
  Grouping grouping{{}, plan.forced()};
  grouping.candidates.reserve(results.size());
  for (const order::Result& r : results) grouping.candidates.push_back(order::candidate_of(data, r));
  return grouping;
}

}  // namespace autodigitize
