// Routed sewing order of fill sections: each next section reached inside the
// area where possible, and as few parts cut off from the thread as possible.
#include <algorithm>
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
constexpr int kNoLabel = -1;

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

double distance(Pt a, Pt b) {
  const Pt d = a - b;
  return std::sqrt(d.dot(d));
}

class Router {
 public:
  Router(const std::vector<Section>& sections, const std::vector<std::array<std::vector<Pt>, 2>>& variants)
      : sections_(sections), variants_(variants), n_(sections.size()), adj_(n_), touch_(4 * n_) {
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

  // Candidates from a state, sorted by cost, section and way. Thorough mode
  // counts the parts that stay reachable from the exit; quick mode only asks
  // whether the exit touches anything.
  std::vector<Candidate> candidates(const State& st, bool thorough) {
    // Scratch lists kept between calls: the search asks for candidates many times.
    std::vector<char>& reachable = reachable_;
    std::vector<char>& comp_reached = comp_reached_;
    std::vector<char>& seen = seen_;
    reachable.assign(n_, 0);
    if (st.last) {
      label(st.sewn, n_, labels_);
      comp_reached.assign(n_, 0);
      for (std::size_t t : touch_[index(*st.last)]) {
        if (!st.sewn[t]) comp_reached[static_cast<std::size_t>(labels_[t])] = 1;
      }
      for (std::size_t s = 0; s < n_; ++s) {
        if (!st.sewn[s] && comp_reached[static_cast<std::size_t>(labels_[s])]) reachable[s] = 1;
      }
    }
    const std::optional<Pt> at = st.last ? std::optional<Pt>(exit(*st.last)) : std::nullopt;
    std::vector<Candidate> out;
    out.reserve(4 * n_);
    seen.assign(n_, 0);
    for (std::size_t s = 0; s < n_; ++s) {
      if (st.sewn[s]) continue;
      const int rest = label(st.sewn, s, labels_);
      for (std::uint8_t w = 0; w < 4; ++w) {
        const Way way{s, w};
        double c = 0.0;
        if (at) c = reachable[s] ? distance(*at, entry(way)) : kCutOffCost;
        int distinct = 0;
        for (std::size_t t : touch_[index(way)]) {
          if (st.sewn[t]) continue;
          const auto l = static_cast<std::size_t>(labels_[t]);
          if (!seen[l]) {
            seen[l] = 1;
            ++distinct;
          }
          if (!thorough) break;
        }
        for (std::size_t t : touch_[index(way)]) {
          if (!st.sewn[t]) seen[static_cast<std::size_t>(labels_[t])] = 0;
        }
        const int k = thorough ? rest - distinct : std::max(distinct > 0 ? rest - 1 : rest, 0);
        out.push_back({c + kCutOffCost * k, c, way});
      }
    }
    std::ranges::sort(out, [](const Candidate& a, const Candidate& b) {
      if (const auto o = std::strong_order(a.cost, b.cost); o != 0) return o < 0;
      if (a.way.section != b.way.section) return a.way.section < b.way.section;
      return a.way.way < b.way.way;
    });
    return out;
  }

 private:
  static std::size_t index(Way w) { return 4 * w.section + w.way; }

  // Connected components of the unsewn sections other than `skip`, numbered
  // in order of their lowest section; returns their count.
  int label(const std::vector<char>& sewn, std::size_t skip, std::vector<int>& labels) {
    labels.assign(n_, kNoLabel);
    int count = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      if (sewn[i] || i == skip || labels[i] != kNoLabel) continue;
      labels[i] = count;
      stack_.assign(1, i);
      while (!stack_.empty()) {
        const std::size_t u = stack_.back();
        stack_.pop_back();
        for (std::size_t v : adj_[u]) {
          if (sewn[v] || v == skip || labels[v] != kNoLabel) continue;
          labels[v] = count;
          stack_.push_back(v);
        }
      }
      ++count;
    }
    return count;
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
  std::vector<int> labels_;
  std::vector<std::size_t> stack_;
  std::vector<char> reachable_, comp_reached_, seen_;
};

std::vector<Way> greedy(Router& router) {
  State st{std::vector<char>(router.size(), 0), std::nullopt};
  std::vector<Way> order;
  while (order.size() < router.size()) {
    const Way w = router.candidates(st, true).front().way;
    order.push_back(w);
    router.sew(st, w);
  }
  return order;
}

// Depth-first search over quick candidates, pruned by the best complete order;
// once one exists it stops after `budget` expanded frames.
std::vector<Way> search(Router& router, std::size_t budget) {
  struct Frame {
    std::vector<Candidate> cands;
    std::size_t next = 0;
    double cost = 0.0;
    State before;  // the state before the choice that opened this frame
  };
  State st{std::vector<char>(router.size(), 0), std::nullopt};
  std::vector<Frame> stack;
  stack.push_back({router.candidates(st, false), 0, 0.0, st});
  std::vector<Way> order, best;
  double best_cost = 0.0;
  std::size_t used = 0;
  while (!stack.empty()) {
    if (!best.empty() && used >= budget) break;
    Frame& top = stack.back();
    if (top.next >= top.cands.size()) {
      st = std::move(top.before);
      stack.pop_back();
      if (!order.empty()) order.pop_back();
      continue;
    }
    const Candidate cand = top.cands[top.next++];
    const double so_far = top.cost;
    if (!best.empty() && so_far + cand.cost >= best_cost - kCostEpsilon) {
      top.next = top.cands.size();
      continue;
    }
    order.push_back(cand.way);
    if (order.size() == router.size()) {
      best = order;
      best_cost = so_far + cand.c;
      order.pop_back();
      continue;
    }
    State before = st;
    router.sew(st, cand.way);
    stack.push_back({router.candidates(st, false), 0, so_far + cand.c, std::move(before)});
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
