// Routed sewing order of fill sections: each next section reached inside the
// area where possible, and as few parts cut off from the thread as possible.
#include <algorithm>
#include <limits>
#include <cmath>
#include <compare>
#include <map>
#include <optional>

#include "stitch/fill.hpp"

namespace stitch::fill {
namespace {

using geom::Pt;

// Cost of a move that hidden travel cannot make (a jump or a trim), in mm of travel.
constexpr double kCutOffCost = 40.0;
// A section touches an exit within this distance beyond its row ends (mm).
constexpr double kTouchSlack = 0.3;
// Costs this close count as equal when pruning the search.
constexpr double kCostEpsilon = 1e-9;

struct RowEntry {
  std::size_t section;
  double x0, x1;
};

struct Candidate {
  double cost;  // travel plus the penalty for parts cut off
  double c;     // travel alone
  Way way;
};

// Which sections are sewn and how the last one was sewn (none at the start).
struct State {
  std::vector<char> sewn;
  std::optional<Way> last;
};

// The order candidates are tried in: by cost, then section, then way. No two
// candidates tie, so taking the first left one at a time gives the sorted order.
bool comes_first(const Candidate& a, const Candidate& b) {
  if (const auto o = std::strong_order(a.cost, b.cost); o != 0) return o < 0;
  if (a.way.section != b.way.section) return a.way.section < b.way.section;
  return a.way.way < b.way.way;
}

// Candidates kept as a heap, handed out in the order `comes_first` gives: a
// search frame mostly tries only its first few.
class Queue {
 public:
  explicit Queue(std::vector<Candidate> cands) : heap_(std::move(cands)) { std::ranges::make_heap(heap_, after); }
  bool empty() const { return heap_.empty(); }
  Candidate pop() {
    std::ranges::pop_heap(heap_, after);
    const Candidate c = heap_.back();
    heap_.pop_back();
    return c;
  }
  void clear() { heap_.clear(); }
  // The list, for the next queue to fill.
  std::vector<Candidate> release() { return std::move(heap_); }

 private:
  static bool after(const Candidate& a, const Candidate& b) { return comes_first(b, a); }
  std::vector<Candidate> heap_;
};

double distance(Pt a, Pt b) {
  const Pt d = a - b;
  return std::sqrt(d.dot(d));
}

// The parts of the unsewn sections and what sewing one more of them leaves:
// a depth-first search of their touching graph finds, for every section at
// once, the branches below it that nothing but that section joins to the rest.
class Cuts {
 public:
  // Parts are numbered in order of their lowest section; returns their count.
  int find(const std::vector<std::vector<std::size_t>>& adj, const std::vector<char>& sewn) {
    const std::size_t n = adj.size();
    nodes_.assign(n, Node{});
    std::size_t clock = 0;
    int parts = 0;
    for (std::size_t root = 0; root < n; ++root) {
      if (sewn[root] || nodes_[root].order != kNone) continue;
      open(root, kNone, parts, clock);
      stack_.assign(1, root);
      while (!stack_.empty()) {
        const std::size_t u = stack_.back();
        Node& nu = nodes_[u];
        if (nu.next_edge < adj[u].size()) {
          const std::size_t v = adj[u][nu.next_edge++];
          if (sewn[v]) continue;
          if (nodes_[v].order == kNone) {
            open(v, u, parts, clock);
            stack_.push_back(v);
          } else if (v != nu.parent) {
            nu.low = std::min(nu.low, nodes_[v].order);
          }
          continue;
        }
        stack_.pop_back();
        nu.end = clock;
        if (nu.parent != kNone) {
          Node& np = nodes_[nu.parent];
          np.low = std::min(np.low, nu.low);
          if (nu.low >= np.order) ++np.split;
        }
      }
      ++parts;
    }
    return parts;
  }

  int part(std::size_t s) const { return nodes_[s].part; }

  // How many pieces the part holding `s` falls into without it: each branch
  // split off below it, and what stays joined above it.
  int pieces_without(std::size_t s) const {
    return static_cast<int>(nodes_[s].split) + (nodes_[s].parent == kNone ? 0 : 1);
  }

  // The branch below `s` that holds `t`, named by its first section, when
  // that branch is split off from the rest without `s`. `t` is in the part
  // of `s`, and not `s`.
  std::optional<std::size_t> split_branch(std::size_t s, std::size_t t) const {
    const Node& ns = nodes_[s];
    const std::size_t at = nodes_[t].order;
    if (at < ns.order || at >= ns.end) return std::nullopt;
    // The last branch begun at or before t's place holds it.
    std::size_t branch = ns.first_kid;
    while (nodes_[branch].next_kid != kNone && nodes_[nodes_[branch].next_kid].order <= at) {
      branch = nodes_[branch].next_kid;
    }
    if (nodes_[branch].low < ns.order) return std::nullopt;
    return branch;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  struct Node {
    std::size_t order = kNone;  // place in the search
    std::size_t low = 0;        // earliest place reached from the branch below, one step back
    std::size_t end = 0;        // one past the last place of the branch below
    std::size_t parent = kNone;
    std::size_t split = 0;  // branches below that only this section joins to the rest
    std::size_t next_edge = 0;
    std::size_t first_kid = kNone, last_kid = kNone, next_kid = kNone;  // branches in search order
    int part = 0;
  };

  void open(std::size_t v, std::size_t parent, int part, std::size_t& clock) {
    Node& nv = nodes_[v];
    nv.order = nv.low = clock++;
    nv.parent = parent;
    nv.part = part;
    if (parent == kNone) return;
    Node& np = nodes_[parent];
    if (np.last_kid == kNone) {
      np.first_kid = v;
    } else {
      nodes_[np.last_kid].next_kid = v;
    }
    np.last_kid = v;
  }

  std::vector<Node> nodes_;
  std::vector<std::size_t> stack_;
};

class Router {
 public:
  Router(const std::vector<Section>& sections, const std::vector<std::array<std::vector<Pt>, 2>>& variants)
      : sections_(sections), variants_(variants), n_(sections.size()), adj_(n_), touch_(4 * n_), distances_(4 * n_) {
    std::map<std::uint64_t, std::vector<std::size_t>> starting;
    for (std::size_t j = 0; j < n_; ++j) starting[sections[j].front().row].push_back(j);
    for (std::size_t i = 0; i < n_; ++i) {
      const Span& last = sections[i].back();
      const auto it = starting.find(last.row + 1);
      if (it == starting.end()) continue;
      for (std::size_t j : it->second) {
        const Span& first = sections[j].front();
        if (last.x0 < first.x1 && first.x0 < last.x1) {
          adj_[i].push_back(j);
          adj_[j].push_back(i);
        }
      }
    }
    std::map<std::uint64_t, std::vector<RowEntry>> rows;
    for (std::size_t s = 0; s < n_; ++s) {
      for (const Span& sp : sections[s]) rows[sp.row].push_back({s, sp.x0, sp.x1});
    }
    for (std::size_t s = 0; s < n_; ++s) {
      for (std::uint8_t w = 0; w < 4; ++w) touch_[4 * s + w] = touching(rows, {s, w});
    }
  }

  std::size_t size() const { return n_; }

  Pt entry(Way w) const {
    const auto& v = variants_[w.section][w.way / 2];
    return w.way % 2 == 0 ? v.front() : v.back();
  }
  Pt exit(Way w) const {
    const auto& v = variants_[w.section][w.way / 2];
    return w.way % 2 == 0 ? v.back() : v.front();
  }

  void sew(State& st, Way w) const {
    st.sewn[w.section] = 1;
    st.last = w;
  }

  // Candidates from a state into `out`, in no order (see `comes_first`).
  // Thorough mode counts the parts that stay reachable from the exit; quick
  // mode only asks whether the exit touches anything.
  void candidates(const State& st, bool thorough, std::vector<Candidate>& out) {
    const int parts = cuts_.find(adj_, st.sewn);
    // Scratch lists kept between calls: the search asks for candidates many times.
    std::vector<char>& reachable = reachable_;
    reachable.assign(n_, 0);
    const double* from_exit = nullptr;
    if (st.last) {
      comp_reached_.assign(static_cast<std::size_t>(parts), 0);
      for (std::size_t t : touch_[index(*st.last)]) {
        if (!st.sewn[t]) comp_reached_[static_cast<std::size_t>(cuts_.part(t))] = 1;
      }
      for (std::size_t s = 0; s < n_; ++s) {
        if (!st.sewn[s] && comp_reached_[static_cast<std::size_t>(cuts_.part(s))]) reachable[s] = 1;
      }
      from_exit = distances_from(*st.last);
    }
    out.clear();
    out.reserve(4 * n_);
    // Piece numbers: the parts as they are, then one per section for the
    // parts that sewing that section would split off.
    if (thorough) seen_.assign(static_cast<std::size_t>(parts) + n_, 0);
    for (std::size_t s = 0; s < n_; ++s) {
      if (st.sewn[s]) continue;
      const int rest = parts - 1 + cuts_.pieces_without(s);
      for (std::uint8_t w = 0; w < 4; ++w) {
        const Way way{s, w};
        double c = 0.0;
        if (from_exit) c = reachable[s] ? from_exit[index(way)] : kCutOffCost;
        const int k = thorough ? rest - distinct_pieces(s, way, st, parts)
                               : std::max(touches_unsewn(way, st) ? rest - 1 : rest, 0);
        out.push_back({c + kCutOffCost * k, c, way});
      }
    }
  }

 private:
  static std::size_t index(Way w) { return 4 * w.section + w.way; }

  // Distances from the exit of `w` to every entry, worked out once.
  const double* distances_from(Way w) {
    auto& row = distances_[index(w)];
    if (row.empty()) {
      row.resize(4 * n_);
      const Pt at = exit(w);
      for (std::size_t s = 0; s < n_; ++s) {
        for (std::uint8_t v = 0; v < 4; ++v) row[4 * s + v] = distance(at, entry({s, v}));
      }
    }
    return row.data();
  }

  bool touches_unsewn(Way way, const State& st) const {
    return std::ranges::any_of(touch_[index(way)], [&](std::size_t t) { return !st.sewn[t]; });
  }

  // How many of the pieces left once `s` is sewn the exit of `way` touches.
  int distinct_pieces(std::size_t s, Way way, const State& st, int parts) {
    int distinct = 0;
    for (std::size_t t : touch_[index(way)]) {
      if (st.sewn[t]) continue;
      const std::size_t piece = piece_without(s, t, parts);
      if (!seen_[piece]) {
        seen_[piece] = 1;
        ++distinct;
      }
    }
    for (std::size_t t : touch_[index(way)]) {
      if (!st.sewn[t]) seen_[piece_without(s, t, parts)] = 0;
    }
    return distinct;
  }

  // The piece holding unsewn section `t` once `s` is sewn too: its part when
  // that part does not hold `s`, else the branch below `s` it lies in when
  // that branch is split off, else what stays joined above `s`.
  std::size_t piece_without(std::size_t s, std::size_t t, int parts) const {
    const auto part = static_cast<std::size_t>(cuts_.part(t));
    if (cuts_.part(t) != cuts_.part(s)) return part;
    if (const auto branch = cuts_.split_branch(s, t)) return static_cast<std::size_t>(parts) + *branch;
    return part;
  }

  // The other sections with a span on the exit row or a row beside it that
  // reaches the exit, each once; which of them are still unsewn is asked later.
  std::vector<std::size_t> touching(const std::map<std::uint64_t, std::vector<RowEntry>>& rows, Way w) const {
    const Section& sec = sections_[w.section];
    const std::uint64_t r = w.way % 2 == 0 ? sec.back().row : sec.front().row;
    const double x = exit(w).x;
    std::vector<std::size_t> out;
    const std::uint64_t first = r == 0 ? 0 : r - 1;
    for (auto it = rows.lower_bound(first); it != rows.end() && it->first <= r + 1; ++it) {
      for (const RowEntry& e : it->second) {
        if (e.section == w.section) continue;
        if (e.x0 - kTouchSlack <= x && x <= e.x1 + kTouchSlack && std::ranges::find(out, e.section) == out.end()) {
          out.push_back(e.section);
        }
      }
    }
    return out;
  }

  const std::vector<Section>& sections_;
  const std::vector<std::array<std::vector<Pt>, 2>>& variants_;
  std::size_t n_;
  std::vector<std::vector<std::size_t>> adj_;
  std::vector<std::vector<std::size_t>> touch_;  // per (section, way): sections touching its exit
  std::vector<std::vector<double>> distances_;   // per exit way, filled when first needed
  std::vector<char> reachable_, comp_reached_, seen_;
  Cuts cuts_;
};

std::vector<Way> greedy(Router& router) {
  State st{std::vector<char>(router.size(), 0), std::nullopt};
  std::vector<Way> order;
  std::vector<Candidate> cands;
  while (order.size() < router.size()) {
    router.candidates(st, true, cands);
    const Way w = std::ranges::min(cands, comes_first).way;
    order.push_back(w);
    router.sew(st, w);
  }
  return order;
}

// Depth-first search over quick candidates, pruned by the best complete order;
// once one exists it stops after `budget` expanded frames.
std::vector<Way> search(Router& router, std::size_t budget) {
  struct Frame {
    Queue cands;
    double cost = 0.0;
    // The choice that opened this frame and the way sewn last before it:
    // leaving the frame unsews the one and makes the other last again.
    std::optional<Way> opened_by;
    std::optional<Way> last_before;
  };
  State st{std::vector<char>(router.size(), 0), std::nullopt};
  std::vector<std::vector<Candidate>> spare;  // lists of left frames, filled again
  std::vector<Way> order, best;
  double best_cost = 0.0;
  // A frame's candidates that cost too much beside the best order so far:
  // the best only gets cheaper, so they would be passed over when reached.
  const auto priced_out = [&](double so_far, const Candidate& c) {
    return !best.empty() && so_far + c.cost >= best_cost - kCostEpsilon;
  };
  const auto queue_for = [&](const State& at, double so_far) {
    std::vector<Candidate> list;
    if (!spare.empty()) {
      list = std::move(spare.back());
      spare.pop_back();
    }
    router.candidates(at, false, list);
    std::erase_if(list, [&](const Candidate& c) { return priced_out(so_far, c); });
    return Queue(std::move(list));
  };
  std::vector<Frame> stack;
  stack.push_back({queue_for(st, 0.0), 0.0, std::nullopt, std::nullopt});
  std::size_t used = 0;
  while (!stack.empty()) {
    if (!best.empty() && used >= budget) break;
    Frame& top = stack.back();
    if (top.cands.empty()) {
      if (top.opened_by) st.sewn[top.opened_by->section] = 0;
      st.last = top.last_before;
      spare.push_back(top.cands.release());
      stack.pop_back();
      if (!order.empty()) order.pop_back();
      continue;
    }
    const Candidate cand = top.cands.pop();
    const double so_far = top.cost;
    if (priced_out(so_far, cand)) {
      top.cands.clear();
      continue;
    }
    order.push_back(cand.way);
    if (order.size() == router.size()) {
      best = order;
      best_cost = so_far + cand.c;
      order.pop_back();
      continue;
    }
    const std::optional<Way> last_before = st.last;
    router.sew(st, cand.way);
    stack.push_back({queue_for(st, so_far + cand.c), so_far + cand.c, cand.way, last_before});
    ++used;
  }
  return best;
}

}  // namespace

std::vector<std::vector<Way>> order_sections(const std::vector<Section>& sections,
                                             const std::vector<std::array<std::vector<Pt>, 2>>& variants,
                                             std::size_t budget) {
  if (sections.empty() || variants.size() != sections.size()) return {};
  for (const auto& v : variants) {
    if (v[0].empty() || v[1].empty()) return {};
  }
  Router router(sections, variants);
  std::vector<std::vector<Way>> out{greedy(router)};
  std::vector<Way> searched = search(router, budget);
  if (!searched.empty() && searched != out.front()) out.push_back(std::move(searched));
  return out;
}

}  // namespace stitch::fill
