#include "autodigitize/mod/order_blocks.hpp"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <tuple>
#include <unordered_map>

namespace autodigitize::order {
namespace {

// No chain ends so.
constexpr std::int64_t NO_CHAIN = -1;

// The objects with every object they wait for before them; the objects of a
// cycle follow in index order.
std::vector<std::size_t> waits_first(const std::vector<std::vector<std::size_t>>& below) {
  const std::size_t n = below.size();
  std::vector<std::vector<std::size_t>> above(n);
  std::vector<std::size_t> waiting(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    for (const std::size_t j : below[k]) {
      if (j >= n) continue;
      above[j].push_back(k);
      ++waiting[k];
    }
  }
  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (waiting[k] == 0) order.push_back(k);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (const std::size_t a : above[order[i]]) {
      if (--waiting[a] == 0) order.push_back(a);
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (waiting[k] != 0) order.push_back(k);
  }
  return order;
}

// The runs of `thread` along the chains that end in k: the most of them on a
// chain whose last stitches are of the thread (`open`) and on one whose are
// not or that sews nothing (`shut`).
struct ChainRuns {
  std::vector<std::int64_t> open, shut;
};

// The most runs of `thread` along one chain of waits, the objects marked in
// `skip` left out. Only objects earlier in `order` extend a chain, so a wait
// that closes a cycle counts as absent.
std::int64_t most_runs(const std::vector<ThreadRuns>& runs, const std::vector<std::vector<std::size_t>>& below,
                       const std::vector<std::size_t>& order, const std::vector<char>& skip, std::size_t thread) {
  const std::size_t n = runs.size();
  ChainRuns c{std::vector<std::int64_t>(n, NO_CHAIN), std::vector<std::int64_t>(n, NO_CHAIN)};
  std::vector<char> seen(n, 0);
  std::int64_t most = 0;
  for (const std::size_t k : order) {
    if (skip[k]) continue;
    std::int64_t from_open = NO_CHAIN, from_shut = 0;  // the chain of k alone comes from an empty one
    for (const std::size_t j : below[k]) {
      if (j >= n || !seen[j] || skip[j]) continue;
      from_open = std::max(from_open, c.open[j]);
      from_shut = std::max(from_shut, c.shut[j]);
    }
    seen[k] = 1;
    const ThreadRuns& r = runs[k];
    if (r.empty()) {
      c.open[k] = from_open;
      c.shut[k] = from_shut;
    } else {
      const auto own = static_cast<std::int64_t>(std::count(r.begin(), r.end(), thread));
      // A chain sewing the thread last goes on in the same run when k starts with it.
      const std::int64_t carried = r.front() == thread ? 1 : 0;
      std::int64_t best = from_shut + own;
      if (from_open != NO_CHAIN) best = std::max(best, from_open + own - carried);
      (r.back() == thread ? c.open[k] : c.shut[k]) = best;
    }
    most = std::max({most, c.open[k], c.shut[k]});
  }
  return most;
}

std::vector<std::size_t> threads_of(const std::vector<ThreadRuns>& runs, const std::vector<char>& skip) {
  std::vector<std::size_t> threads;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (!skip[k]) threads.insert(threads.end(), runs[k].begin(), runs[k].end());
  }
  std::sort(threads.begin(), threads.end());
  threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
  return threads;
}

std::size_t forced_left(const std::vector<ThreadRuns>& runs, const std::vector<std::vector<std::size_t>>& below,
                        const std::vector<std::size_t>& order, const std::vector<char>& skip) {
  std::int64_t sum = 0;
  for (const std::size_t t : threads_of(runs, skip)) sum += most_runs(runs, below, order, skip, t);
  return static_cast<std::size_t>(sum);
}

// The waits as the block search reads them: which objects wait on each, and
// each object's thread as a run of one.
struct WaitGraph {
  const std::vector<std::size_t>& thread;
  const std::vector<std::vector<std::size_t>>& below;
  std::vector<std::vector<std::size_t>> above;
  std::vector<ThreadRuns> runs;
  std::vector<std::size_t> order;
};

// The objects each object still waits for once those marked sewn are.
std::vector<std::uint32_t> waits_left(const WaitGraph& g, const std::vector<char>& sewn) {
  std::vector<std::uint32_t> waiting(sewn.size(), 0);
  for (std::size_t k = 0; k < sewn.size(); ++k) {
    if (sewn[k]) continue;
    for (const std::size_t j : g.below[k]) waiting[k] += !sewn[j];
  }
  return waiting;
}

// One block of `thread`: every object of it whose waits are sewn, and those
// whose waits it sews in turn.
std::vector<char> sew_block(const WaitGraph& g, std::vector<char> sewn, std::size_t thread) {
  std::vector<std::uint32_t> waiting = waits_left(g, sewn);
  std::vector<std::size_t> ready;
  for (std::size_t k = 0; k < sewn.size(); ++k) {
    if (!sewn[k] && waiting[k] == 0 && g.thread[k] == thread) ready.push_back(k);
  }
  while (!ready.empty()) {
    const std::size_t k = ready.back();
    ready.pop_back();
    sewn[k] = 1;
    for (const std::size_t a : g.above[k]) {
      if (!sewn[a] && --waiting[a] == 0 && g.thread[a] == thread) ready.push_back(a);
    }
  }
  return sewn;
}

// The threads with an object ready to sew, ascending.
std::vector<std::size_t> ready_threads(const WaitGraph& g, const std::vector<char>& sewn) {
  const std::vector<std::uint32_t> waiting = waits_left(g, sewn);
  std::vector<std::size_t> threads;
  for (std::size_t k = 0; k < sewn.size(); ++k) {
    if (!sewn[k] && waiting[k] == 0) threads.push_back(g.thread[k]);
  }
  std::sort(threads.begin(), threads.end());
  threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
  return threads;
}

// One order of blocks: what it has sewn, and its last block.
struct BlockState {
  std::vector<char> sewn;
  std::size_t blocks = 0;
  std::size_t parent = 0;
  std::size_t thread = 0;
};

struct SewnHash {
  // FNV-1a over the marks: quick, and well spread for sets of a few hundred.
  std::size_t operator()(const std::vector<char>& sewn) const {
    constexpr std::uint64_t FNV_OFFSET = 1469598103934665603ull, FNV_PRIME = 1099511628211ull;
    std::uint64_t h = FNV_OFFSET;
    for (const char c : sewn) h = (h ^ static_cast<std::uint8_t>(c)) * FNV_PRIME;
    return static_cast<std::size_t>(h);
  }
};

std::vector<std::size_t> threads_back_from(const std::vector<BlockState>& states, std::size_t last) {
  std::vector<std::size_t> threads;
  for (std::size_t s = last; s != 0; s = states[s].parent) threads.push_back(states[s].thread);
  std::reverse(threads.begin(), threads.end());
  return threads;
}

}  // namespace

ThreadRuns thread_runs(const design::EmbObject& obj) {
  ThreadRuns runs;
  if (!obj.blocks) return runs;
  for (const stitch::Block& b : *obj.blocks) {
    if (b.points.empty()) continue;
    const std::size_t t = b.thread.value_or(obj.color);
    if (runs.empty() || runs.back() != t) runs.push_back(t);
  }
  return runs;
}

std::size_t forced_blocks(const std::vector<ThreadRuns>& runs, const std::vector<std::vector<std::size_t>>& below) {
  return forced_left(runs, below, waits_first(below), std::vector<char>(runs.size(), 0));
}

std::size_t forced_blocks(const Data& data) {
  std::vector<ThreadRuns> runs;
  runs.reserve(data.size());
  for (const Made& m : data.made) runs.push_back(thread_runs(m.object));
  return forced_blocks(runs, data.below);
}

std::size_t blocks_opened(const Data& data, std::optional<std::size_t> last, std::size_t k) {
  const std::size_t entered = !last || data.colour(k) != data.exit_colour(*last) ? 1 : 0;
  return entered + (data.exit_colour(k) != data.colour(k) ? 1 : 0);
}

std::size_t blocks_of(const Data& data, const std::vector<std::size_t>& sequence) {
  std::size_t blocks = 0;
  std::optional<std::size_t> last;
  for (const std::size_t k : sequence) {
    blocks += blocks_opened(data, last, k);
    last = k;
  }
  return blocks;
}

std::optional<std::vector<std::size_t>> fewest_blocks(const std::vector<std::size_t>& thread,
                                                      const std::vector<std::vector<std::size_t>>& below,
                                                      std::size_t max_states) {
  const std::size_t n = thread.size();
  WaitGraph g{thread, below, std::vector<std::vector<std::size_t>>(n), {}, waits_first(below)};
  for (std::size_t k = 0; k < n; ++k) {
    g.runs.push_back({thread[k]});
    for (const std::size_t j : below[k]) {
      if (j >= n) return std::nullopt;
      g.above[j].push_back(k);
    }
  }
  // Best first by the blocks sewn plus the fewest the rest forces, the deeper
  // order first on equal sums, then the earlier found.
  using Key = std::tuple<std::size_t, std::size_t, std::size_t>;  // sum, blocks left, state
  std::priority_queue<Key, std::vector<Key>, std::greater<>> open;
  std::vector<BlockState> states{{std::vector<char>(n, 0), 0, 0, 0}};
  std::unordered_map<std::vector<char>, std::size_t, SewnHash> fewest_to;  // sewn set → fewest blocks found
  const std::size_t start_left = forced_left(g.runs, below, g.order, states[0].sewn);
  open.emplace(start_left, start_left, 0);
  std::size_t weighed = 0;
  while (!open.empty()) {
    const auto [sum, left, s] = open.top();
    open.pop();
    if (left == 0) return threads_back_from(states, s);
    if (const auto it = fewest_to.find(states[s].sewn); it != fewest_to.end() && it->second < states[s].blocks) {
      continue;  // reached again with fewer blocks since
    }
    if (++weighed > max_states) return std::nullopt;
    const std::vector<std::size_t> next = ready_threads(g, states[s].sewn);
    if (next.empty()) return std::nullopt;  // the rest waits in a cycle
    for (const std::size_t t : next) {
      std::vector<char> sewn = sew_block(g, states[s].sewn, t);
      const std::size_t blocks = states[s].blocks + 1;
      const auto [it, fresh] = fewest_to.emplace(sewn, blocks);
      if (!fresh && it->second <= blocks) continue;
      it->second = blocks;
      const std::size_t rest = forced_left(g.runs, below, g.order, sewn);
      states.push_back({std::move(sewn), blocks, s, t});
      open.emplace(blocks + rest, rest, states.size() - 1);
    }
  }
  return std::nullopt;
}

}  // namespace autodigitize::order
