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
constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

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
    const int parts = cut_points(st.sewn);
    reachable.assign(n_, 0);
    if (st.last) {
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
    seen.assign(2 * n_, 0);
    for (std::size_t s = 0; s < n_; ++s) {
      if (st.sewn[s]) continue;
      const int rest = parts_without(s, parts);
      for (std::uint8_t w = 0; w < 4; ++w) {
        const Way way{s, w};
        double c = 0.0;
        if (at) c = reachable[s] ? distance(*at, entry(way)) : kCutOffCost;
        int distinct = 0;
        for (std::size_t t : touch_[index(way)]) {
          if (st.sewn[t]) continue;
          const std::size_t l = part_without(s, t);
          if (!seen[l]) {
            seen[l] = 1;
            ++distinct;
          }
          if (!thorough) break;
        }
        for (std::size_t t : touch_[index(way)]) {
          if (!st.sewn[t]) seen[part_without(s, t)] = 0;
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

  // Connected components of the unsewn sections (labels_, numbered in order of
  // their lowest section), with a depth-first tree of each, so that the parts
  // left when any one section is taken out are known without a search per
  // section. Returns the number of components.
  int cut_points(const std::vector<char>& sewn) {
    labels_.assign(n_, kNoLabel);
    parent_.assign(n_, kNoParent);
    order_.assign(n_, 0);
    low_.assign(n_, 0);
    last_.assign(n_, 0);
    std::size_t time = 0;
    int count = 0;
    for (std::size_t root = 0; root < n_; ++root) {
      if (sewn[root] || labels_[root] != kNoLabel) continue;
      labels_[root] = count;
      order_[root] = low_[root] = time++;
      frames_.assign(1, {root, 0});
      while (!frames_.empty()) {
        auto& [u, next] = frames_.back();
        if (next < adj_[u].size()) {
          const std::size_t v = adj_[u][next++];
          if (sewn[v]) continue;
          if (labels_[v] == kNoLabel) {
            labels_[v] = count;
            parent_[v] = u;
            order_[v] = low_[v] = time++;
            frames_.push_back({v, 0});
          } else {
            low_[u] = std::min(low_[u], order_[v]);
          }
          continue;
        }
        const std::size_t done = u;
        frames_.pop_back();
        last_[done] = time - 1;
        if (parent_[done] != kNoParent) low_[parent_[done]] = std::min(low_[parent_[done]], low_[done]);
      }
      ++count;
    }
    return count;
  }

  // The child subtrees of `s` that lose their link to the rest of the
  // component when s is taken out (for the root of the tree, every child).
  bool cut_off(std::size_t s, std::size_t child) const {
    return parent_[child] == s && (parent_[s] == kNoParent || low_[child] >= order_[s]);
  }

  // How many parts the unsewn sections other than s form.
  int parts_without(std::size_t s, int parts) const {
    int split = 0;
    for (std::size_t c : adj_[s]) {
      if (labels_[c] != kNoLabel && cut_off(s, c)) ++split;
    }
    return parts - 1 + split + (parent_[s] == kNoParent ? 0 : 1);
  }

  // A number for the part holding unsewn section t once s is taken out, below
  // 2 * n_: the component's label, or n_ plus the child of s that heads a
  // subtree cut off from the rest.
  std::size_t part_without(std::size_t s, std::size_t t) const {
    if (labels_[t] == labels_[s]) {
      for (std::size_t c : adj_[s]) {
        if (labels_[c] != kNoLabel && cut_off(s, c) && order_[c] <= order_[t] && order_[t] <= last_[c]) return n_ + c;
      }
    }
    return static_cast<std::size_t>(labels_[t]);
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
  // Per section: component label, depth-first parent, visit order, lowest
  // visit order reached from its subtree, and the last visit order in its subtree.
  std::vector<int> labels_;
  std::vector<std::size_t> parent_, order_, low_, last_;
  struct Frame {
    std::size_t section, next;
  };
  std::vector<Frame> frames_;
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
