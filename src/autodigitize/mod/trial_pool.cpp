#include "autodigitize/mod/trial_pool.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include "stitch/cores.hpp"

namespace autodigitize {

namespace {

// Even a single-core machine gets two trial threads, so a slow trial does not
// hold up every other candidate.
constexpr std::size_t MIN_THREADS = 2;
// While the caller waits for items on the pool's threads it asks go_on at
// least this often, so a cancel is heard well within 200 ms.
constexpr auto WAIT_ASK = std::chrono::milliseconds(50);

// What the caller and the pool's lanes of one share_out share. A lane queued
// behind other work may start after the caller has returned: it then finds
// nothing left to take and never touches the caller's item.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;     // the next index nobody has taken
  std::size_t running = 0;  // items started and not yet ended
  std::size_t ended = 0;    // items ended
  bool stopped = false;
  std::exception_ptr failed;
  const std::function<void(std::size_t)>* item = nullptr;

  // The next index to run, none when all are taken or the work stopped.
  std::optional<std::size_t> take(std::size_t n) {
    std::lock_guard lock(mutex);
    if (stopped || failed || next >= n) return std::nullopt;
    ++running;
    return next++;
  }

  void end(std::exception_ptr e) {
    {
      std::lock_guard lock(mutex);
      if (e && !failed) failed = e;
      --running;
      ++ended;
    }
    changed.notify_all();
  }

  // Runs one taken item, keeping its failure for the caller.
  void run(std::size_t i) {
    std::exception_ptr e;
    try {
      (*item)(i);
    } catch (...) {
      e = std::current_exception();
    }
    end(e);
  }
};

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

std::size_t TrialPool::queued() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool TrialPool::share_out(std::size_t n, std::size_t lanes, const std::function<void(std::size_t)>& item,
                          const std::function<bool()>& go_on) {
  auto shared = std::make_shared<Shared>();
  shared->item = &item;
  const std::uint64_t batch = new_batch();
  const std::size_t helpers = std::min({lanes > 0 ? lanes - 1 : 0, size(), n > 0 ? n - 1 : 0});
  for (std::size_t k = 0; k < helpers; ++k) {
    const bool queued = submit(batch, [shared, n](const std::atomic<bool>& stopping) {
      while (!stopping) {
        const auto i = shared->take(n);
        if (!i) return;
        shared->run(*i);
      }
    });
    if (!queued) break;
  }
  bool going = true;
  std::size_t asked = 0;
  // The caller is asked once for every item ended since it was last asked.
  const auto catch_up = [&](std::unique_lock<std::mutex>& lock) {
    while (going && asked < shared->ended) {
      ++asked;
      lock.unlock();
      going = go_on();
      lock.lock();
      if (!going) shared->stopped = true;
    }
  };
  while (going) {
    const auto i = shared->take(n);
    if (!i) break;
    shared->run(*i);
    std::unique_lock lock(shared->mutex);
    catch_up(lock);
  }
  drop(batch);
  std::unique_lock lock(shared->mutex);
  for (;;) {
    catch_up(lock);
    if (shared->running == 0 && (!going || asked == shared->ended)) break;
    if (shared->changed.wait_for(lock, WAIT_ASK) == std::cv_status::timeout && going) {
      lock.unlock();
      going = go_on();
      lock.lock();
      if (!going) shared->stopped = true;
    }
  }
  shared->stopped = true;
  shared->item = nullptr;
  if (shared->failed) std::rethrow_exception(shared->failed);
  return going;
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

void on_shared_pool(std::size_t n, const std::function<void(std::size_t)>& item) {
  TrialPool::shared().share_out(n, stitch::usable_cores(), item, [] { return true; });
}

}  // namespace autodigitize
