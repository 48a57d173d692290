#pragma once
// The process-wide pool of worker threads that sew trial variants for the
// build stage. Nothing is detached: the pool joins its threads when the
// program ends (jobs still queued then run with `stopping` set, so they end
// at once), and a cancelled batch drops its queued trials.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace autodigitize {

class TrialPool {
 public:
  // A trial; `stopping` turns true when the pool ends, so a long trial can
  // give up between its stages.
  using Job = std::function<void(const std::atomic<bool>& stopping)>;

  // A pool of the given number of threads (as many as can be started).
  explicit TrialPool(std::size_t threads);
  ~TrialPool();
  TrialPool(const TrialPool&) = delete;
  TrialPool& operator=(const TrialPool&) = delete;

  // The pool of the process: as many threads as the hardware runs at once,
  // at least two; made on first use and joined at exit.
  static TrialPool& shared();

  // A fresh batch number for `submit` and `drop`.
  std::uint64_t new_batch();
  // Queues a job of the batch; false when the pool has no thread to run it.
  bool submit(std::uint64_t batch, Job job);
  // Removes the batch's jobs that have not started; returns how many.
  std::size_t drop(std::uint64_t batch);

  // Threads the pool runs.
  std::size_t size() const { return threads_.size(); }
  // Jobs waiting for a thread.
  std::size_t queued();

  // Runs `item` for every index below n, shared out between the caller and up
  // to lanes − 1 of the pool's threads, each taking the next index nobody has
  // taken. The caller asks `go_on` once for every item that ends, whichever
  // thread ran it, and every 50 ms while it waits for items on the pool's
  // threads; once that says stop, no item starts. Returns when every started
  // item has ended (rethrowing the first failure); false when stopped.
  bool share_out(std::size_t n, std::size_t lanes, const std::function<void(std::size_t)>& item,
                 const std::function<bool()>& go_on);

 private:
  struct Queued {
    std::uint64_t batch;
    Job job;
  };
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  std::atomic<bool> stopping_{false};
  std::uint64_t next_batch_ = 1;
  std::vector<std::thread> threads_;
};

// Runs item(i) for every i below n on the caller and the shared pool, a lane
// for every usable core, never stopping: for steps the caller waits on.
void on_shared_pool(std::size_t n, const std::function<void(std::size_t)>& item);

}  // namespace autodigitize
