#include "autodigitize/mod/trial_pool.hpp"

#include <algorithm>
#include <system_error>

#include "stitch/cores.hpp"

namespace autodigitize {

namespace {

// Even a single-core machine gets two trial threads, so a slow trial does not
// hold up every other candidate.
constexpr std::size_t MIN_THREADS = 2;

}  // namespace

TrialPool::TrialPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the system has no thread to spare: run with those started
    }
  }
}

TrialPool::~TrialPool() {
  // Jobs still queued run with `stopping` set, so they give up at once and
  // a caller waiting for them hears back instead of waiting forever.
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

// One thread per core the process may run on: more would only take turns.
TrialPool& TrialPool::shared() {
  static TrialPool pool(std::max<std::size_t>(stitch::usable_cores(), MIN_THREADS));
  return pool;
}

std::uint64_t TrialPool::new_batch() {
  std::lock_guard lock(mutex_);
  return next_batch_++;
}

bool TrialPool::submit(std::uint64_t batch, Job job) {
  if (threads_.empty()) return false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(Queued{batch, std::move(job)});
  }
  wake_.notify_one();
  return true;
}

std::size_t TrialPool::drop(std::uint64_t batch) {
  std::lock_guard lock(mutex_);
  const auto before = queue_.size();
  std::erase_if(queue_, [batch](const Queued& q) { return q.batch == batch; });
  return before - queue_.size();
}

void TrialPool::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to hand back
      job = std::move(queue_.front().job);
      queue_.pop_front();
    }
    try {
      job(stopping_);
    } catch (...) {
      // A trial that fails leaves its result unset; the pool keeps running.
    }
  }
}

}  // namespace autodigitize
