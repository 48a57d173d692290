// Sewing ahead: helper threads that sew the objects an assembly has still to
// reach on scratch assemblies of the same design, so that the searches for
// their hidden travel are found remembered when the assembly gets there.
#include <algorithm>
#include <atomic>
#include <thread>

#include "stitch/cores.hpp"
#include "stitch/plan_assembly.hpp"

namespace stitch::plan::detail {
namespace {

// Objects sewn in at least this many sections search travel between them
// under the sections still to come (every letter of a text): the costliest
// searches of an assembly, and those worth sewing ahead.
constexpr std::size_t kSectionsToSewAhead = 2;
// Fewer such objects than this are sewn by the assembly alone: starting
// threads would cost more than they save.
constexpr std::size_t kSewAheadFrom = 8;

// Assemblies running at once (the candidate orders of a design sewn side by
// side): they share the cores, and each sews ahead only on its share.
std::atomic<unsigned> assemblies_running{0};

bool worth_sewing_ahead(const design::EmbObject& o) {
  if (!o.visible || !o.blocks) return false;
  const auto sections = std::ranges::count_if(*o.blocks, [](const Block& b) { return b.walk_alt.has_value(); });
  return sections >= static_cast<std::ptrdiff_t>(kSectionsToSewAhead);
}

}  // namespace

unsigned sew_ahead_helpers(unsigned cores, unsigned running, unsigned limit) {
  const unsigned share = std::max(1u, cores / std::max(1u, running));
  return std::min(share - 1, limit);
}

void Assembly::sew_ahead(std::size_t oi) {
  const std::size_t n = design_.objects.size();
  if (reach_.size() != n) {
    before_.assign(n + 1, {});
    reach_.assign(n, {});
  }
  a_ = Asm::for_sewing(sewing_);
  out_ = {};
  cur_thread_ = design_.objects[oi].color;
  last_obj_ = -1;
  last_tie_off_ = Tie::Small;
  carried_ = Trim::Auto;
  pending_ = false;
  branching_.reset();
  reach_[oi] = {};
  reach_[oi].until = oi;
  current_ = oi;
  for (std::size_t j = oi; j-- > 0;) {
    const design::EmbObject& before = design_.objects[j];
    if (!before.visible || !before.blocks || before.blocks->empty() || before.blocks->back().points.empty()) continue;
    // The thread still runs from where the object before ends, as it left it.
    const auto at = units_of(before.blocks->back().points.back());
    a_.append(at[0], at[1], Cmd::Jump, -1, Stage::Travel);
    a_.open = true;
    carried_ = before.seq.trim;
    break;
  }
  sew_object(oi);
}

SewAhead::SewAhead(const design::Design& design, const design::params::Sewing& sewing, std::size_t from,
                   std::size_t until) {
  for (std::size_t i = from; i < until; ++i) {
    if (worth_sewing_ahead(design.objects[i])) todo_.push_back(i);
  }
  if (todo_.size() < kSewAheadFrom) return;
  cores_ = usable_cores();
  const unsigned helpers = sew_ahead_helpers(cores_, running_.now, sew_ahead_threads.load());
  state_ = std::vector<std::atomic<int>>(todo_.size());
  for (unsigned t = 0; t < helpers; ++t) {
    workers_.emplace_back([this, &design, &sewing, t] { work(design, sewing, t); });
  }
}

SewAhead::~SewAhead() {
  stop_ = true;
  workers_.clear();  // joins
}

SewAhead::Running::Running() : now(++assemblies_running) {}
SewAhead::Running::~Running() { --assemblies_running; }

void SewAhead::reached(std::size_t oi) {
  reached_.store(oi, std::memory_order_relaxed);
  if (workers_.empty()) return;
  const auto it = std::lower_bound(todo_.begin(), todo_.end(), oi);
  if (it == todo_.end() || *it != oi) return;
  std::atomic<int>& state = state_[static_cast<std::size_t>(it - todo_.begin())];
  for (int now = state.load(); now == kSewing; now = state.load()) state.wait(now);
}

void SewAhead::work(const design::Design& design, const design::params::Sewing& sewing, unsigned helper) {
  Assembly scratch(design, sewing, nullptr, true);
  while (!stop_.load(std::memory_order_relaxed)) {
    // Assemblies started since leave this one a smaller share of the cores.
    if (helper >= sew_ahead_helpers(cores_, assemblies_running.load(), sew_ahead_threads.load())) return;
    const std::size_t k = next_.fetch_add(1);
    if (k >= todo_.size()) return;
    if (todo_[k] <= reached_.load(std::memory_order_relaxed)) continue;  // the assembly is there already
    state_[k].store(kSewing);
    try {
      scratch.sew_ahead(todo_[k]);
    } catch (...) {
      // The assembly meets the same failure when it sews the object, and reports it.
    }
    state_[k].store(kDone);
    state_[k].notify_all();
  }
}

}  // namespace stitch::plan::detail
