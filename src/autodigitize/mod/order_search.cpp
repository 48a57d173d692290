#include "autodigitize/mod/order_search.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <cstdint>
#include <deque>

#include "autodigitize/mod/order_blocks.hpp"

namespace autodigitize::order {
namespace {

// A state of the beam with what makes its expansion quick: the number of
// unsewn objects each object still waits for, and a hash of its sewn set.
struct State {
  Order order;
  std::vector<std::uint32_t> waiting;
  std::uint64_t done_hash = 0;
  std::size_t blocks = 0;  // colour blocks of the sequence
};

// Islands of the unsewn objects of one colour: a number per object (index by
// made index; objects of other colours or sewn ones are left out) and the
// members of each island.
struct Islands {
  std::vector<std::size_t> number;
  std::vector<std::vector<std::size_t>> members;
  std::vector<std::size_t> pieces;  // per object: the pieces its island falls into without it
};

constexpr std::size_t NO_ISLAND = static_cast<std::size_t>(-1);

// One extension of a state by one object. Its charge and estimate start as
// lower bounds when they need a move weighed or the needle's surroundings
// tested; `settle` makes them exact, and only the children that may still be
// selected are settled.
struct Child {
  std::size_t parent = 0;
  std::size_t k = 0;
  geom::Pt start;
  geom::Pt end;
  std::optional<geom::Pt> entry;
  double g = 0.0;  // step charge
  double f = 0.0;  // cost so far plus the estimate
  double d = 0.0;  // travel length of the step
  bool in_island = false;
  std::size_t islands = 0;       // of k's colour left once k is sewn
  std::size_t colours_left = 0;  // other than k's
  bool weigh = false;        // g lacks the visible part of the move
  bool near_island = false;  // the estimate lacks the test of an island near the end
};

// Fixed per-object keys of the sewn-set hash: the SplitMix64 mix of the index
// (its golden-ratio step and two multipliers), well spread for any index.
std::uint64_t object_key(std::size_t k) {
  std::uint64_t z = static_cast<std::uint64_t>(k) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Numbers the islands of the objects of `colour` not sewn in `done` and not
// `skip`, reachable from each other through touching.
Islands number_islands(const Data& data, const std::vector<char>& done, std::size_t colour, std::size_t skip) {
  Islands isl;
  isl.number.assign(data.size(), NO_ISLAND);
  const auto open = [&](std::size_t j) { return !done[j] && j != skip && data.colour(j) == colour; };
  std::vector<std::size_t> stack;
  for (const std::size_t start : data.objects_of(colour)) {
    if (!open(start) || isl.number[start] != NO_ISLAND) continue;
    const std::size_t id = isl.members.size();
    isl.members.emplace_back();
    isl.number[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t j = stack.back();
      stack.pop_back();
      isl.members[id].push_back(j);
      for (const std::size_t t : data.touching[j]) {
        if (open(t) && isl.number[t] == NO_ISLAND) {
          isl.number[t] = id;
          stack.push_back(t);
        }
      }
    }
  }
  return isl;
}

// For each member of an island of two or more, the pieces the island falls
// into when it leaves: one depth-first walk per island finds every cut at
// once (a member whose subtree reaches no higher than it is cut off by it).
std::vector<std::size_t> pieces_without_each(const Data& data, const Islands& isl) {
  std::vector<std::size_t> pieces(data.size(), 0);
  std::vector<std::size_t> found(data.size(), 0), low(data.size(), 0);  // walk order from 1; 0 unvisited
  struct Visit {
    std::size_t j, parent, next = 0;
  };
  std::vector<Visit> walk;
  std::size_t clock = 0;
  for (std::size_t id = 0; id < isl.members.size(); ++id) {
    if (isl.members[id].size() <= 1) continue;
    const std::size_t root = isl.members[id].front();
    found[root] = low[root] = ++clock;
    walk.push_back({root, NO_ISLAND});
    while (!walk.empty()) {
      Visit& v = walk.back();
      const std::vector<std::size_t>& next = data.touching[v.j];
      if (v.next < next.size()) {
        const std::size_t t = next[v.next++];
        if (isl.number[t] != id) continue;
        if (found[t] == 0) {
          found[t] = low[t] = ++clock;
          walk.push_back({t, v.j});
        } else if (t != v.parent) {
          low[v.j] = std::min(low[v.j], found[t]);
        }
        continue;
      }
      const Visit done = v;
      walk.pop_back();
      if (done.parent == NO_ISLAND) continue;
      low[done.parent] = std::min(low[done.parent], low[done.j]);
      if (done.parent == root || low[done.j] >= found[done.parent]) ++pieces[done.parent];
    }
    for (const std::size_t j : isl.members[id]) {
      if (j != root) ++pieces[j];  // the part that keeps the walk's start
    }
  }
  return pieces;
}

// Whether an unsewn object of `colour` waits, directly or through other unsewn
// objects of the colour, on an unsewn object of another colour. Objects wait
// mostly on earlier ones; `after` lists may name later ones, so the marks are
// spread until they settle.
bool waits_on_other_colour(const Data& data, const std::vector<char>& done, std::size_t colour) {
  const std::vector<std::size_t>& own = data.objects_of(colour);
  std::vector<char> stuck(data.size(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (const std::size_t j : own) {
      if (done[j] || stuck[j]) continue;
      const auto blocks = [&](std::size_t b) { return !done[b] && (data.colour(b) != colour || stuck[b]); };
      if (std::any_of(data.below[j].begin(), data.below[j].end(), blocks)) {
        stuck[j] = 1;
        changed = true;
      }
    }
  }
  return std::any_of(own.begin(), own.end(), [&](std::size_t j) { return stuck[j] != 0; });
}

// One state under expansion, with its island numberings made on demand.
class Expansion {
 public:
  Expansion(const Data& data, const Order& state) : data_(data), state_(state) {
    std::vector<char> colour_seen(data.of_colour.size(), 0);
    for (std::size_t k = 0; k < data.size(); ++k) {
      if (state.done[k] || colour_seen[data.slot[k]]) continue;
      colour_seen[data.slot[k]] = 1;
      ++colours_open_;
    }
  }

  const Islands& islands(std::size_t colour) {
    for (const auto& [c, isl] : islands_) {
      if (c == colour) return isl;
    }
    Islands& isl = islands_.emplace_back(colour, number_islands(data_, state_.done, colour, NO_ISLAND)).second;
    isl.pieces = pieces_without_each(data_, isl);
    return isl;
  }

  std::size_t colours_open() const { return colours_open_; }

  // Whether the colour's block, once begun, must end before all its objects
  // are sewn: one of them waits on an unsewn object of another colour.
  bool comes_back(std::size_t colour) {
    for (const auto& [c, back] : comes_back_) {
      if (c == colour) return back;
    }
    comes_back_.emplace_back(colour, waits_on_other_colour(data_, state_.done, colour));
    return comes_back_.back().second;
  }

 private:
  const Data& data_;
  const Order& state_;
  std::deque<std::pair<std::size_t, Islands>> islands_;  // by colour; a deque keeps references valid
  std::vector<std::pair<std::size_t, bool>> comes_back_;  // by colour
  std::size_t colours_open_ = 0;
};

std::vector<std::size_t> ready_objects(const State& s) {
  std::vector<std::size_t> ready;
  for (std::size_t k = 0; k < s.order.done.size(); ++k) {
    if (!s.order.done[k] && s.waiting[k] == 0) ready.push_back(k);
  }
  return ready;
}

std::size_t lowest_unsewn(const State& s) {
  const auto it = std::find(s.order.done.begin(), s.order.done.end(), 0);
  return static_cast<std::size_t>(it - s.order.done.begin());
}

// The ready objects of the thread of the state's next block when the blocks'
// threads are set and it has any, else all of them.
std::vector<std::size_t> next_block(const Data& data, const State& s, std::span<const std::size_t> block_threads,
                                    std::vector<std::size_t> ready) {
  if (s.blocks >= block_threads.size()) return ready;
  std::vector<std::size_t> next;
  for (const std::size_t k : ready) {
    if (data.colour(k) == block_threads[s.blocks]) next.push_back(k);
  }
  return next.empty() ? ready : next;
}

// The objects a state may sew next: stay in the region, then in the colour,
// then anything ready (of the next block's thread when the blocks are set);
// the lowest unsewn object when nothing is ready.
std::vector<std::size_t> candidates(const Data& data, const State& s, const SearchSettings& settings) {
  std::vector<std::size_t> ready = ready_objects(s);
  if (!s.order.sequence.empty()) {
    const std::size_t last = s.order.sequence.back();
    std::vector<std::size_t> colour, region;
    for (const std::size_t k : ready) {
      if (data.colour(k) != data.exit_colour(last)) continue;
      colour.push_back(k);
      if (data.region(k) == data.region(last)) region.push_back(k);
    }
    if (!region.empty()) return region;
    if (!colour.empty()) return colour;
  }
  if (!ready.empty()) return next_block(data, s, settings.block_threads, std::move(ready));
  return {lowest_unsewn(s)};
}

// An island at the needle holds a fill that lies under it; only the objects
// listed near the needle can.
std::vector<char> islands_at_needle(const Data& data, const Islands& isl, geom::Pt needle) {
  std::vector<char> at(isl.members.size(), 0);
  const std::vector<std::size_t>* near = data.within_trim.near(needle);
  if (!near) return at;
  for (const std::size_t j : *near) {
    const std::size_t i = isl.number[j];
    if (i != NO_ISLAND && !at[i] && data.has_fill(j) && covered(data, j, needle, VISIBLE_LIMIT)) at[i] = 1;
  }
  return at;
}

struct Option {
  geom::Pt start, end;
  std::optional<geom::Pt> entry;
};

// Option 0 and, when the object may be reversed, option 1.
std::vector<Option> options(const Data& data, std::size_t k, const std::optional<geom::Pt>& needle,
                            const SearchSettings& settings) {
  const auto [s0, e0] = ends_from(data, k, needle);
  std::vector<Option> opts{{s0, e0, std::nullopt}};
  const auto& rev = data.reversible[k];
  if (!rev || !(data.is_path(k) || settings.flip_columns)) return opts;
  // The calls with arrival a and with arrival b, made once per object.
  auto [s1, e1] = data.oriented[k][0];
  if (s1.dist(s0) <= SAME_POINT) std::tie(s1, e1) = data.oriented[k][1];
  if (s1.dist(s0) <= SAME_POINT) {
    opts.push_back({s0, e0, std::nullopt});
  } else {
    opts.push_back({s1, e1, s1});
  }
  return opts;
}

// The arrival charge of a step from the needle to `start` of object k, as
// far as it is known without weighing the move: exact when `weighed` is left
// false, else the least the weighing can give.
double arrival_bound(const Data& data, const Order& o, std::size_t k, geom::Pt start, bool in_needle_island,
                     const SearchSettings& settings, bool& weighed) {
  weighed = false;
  if (o.sequence.empty()) return 0.0;
  const std::size_t last = o.sequence.back();
  if (data.colour(k) != data.exit_colour(last)) return COLOUR_CHARGE;
  const double d = o.needle->dist(start);
  if (in_needle_island) {
    if (d < NEAR || !settings.weigh_travel) return d;
    weighed = true;
    return d;  // its length plus what shows
  }
  if (d > data.trim_len) return TRIM_CHARGE;
  if (d < NEAR) return d;
  weighed = true;
  return std::min(TRIM_CHARGE, d);  // a trim, or its length plus what shows
}

// The arrival charge of a move that `arrival_bound` left to be weighed.
double weighed_arrival(const Data& data, const Order& o, std::size_t k, geom::Pt start, bool in_needle_island,
                       MoveMemo& memo) {
  const geom::Pt needle = *o.needle;
  const double d = needle.dist(start);
  const double vis = memo.visible_length(data, o.done, data.colour(k), k, needle, start);
  if (in_needle_island) return travel_charge(d, vis);
  return vis > VISIBLE_LIMIT ? TRIM_CHARGE : travel_charge(d, vis);
}

// The arrival charge of a step from the needle to `start` of object k.
double arrival_charge(const Data& data, const Order& o, std::size_t k, geom::Pt start, bool in_needle_island,
                      const SearchSettings& settings, MoveMemo& memo) {
  bool weighed = false;
  const double bound = arrival_bound(data, o, k, start, in_needle_island, settings, weighed);
  return weighed ? weighed_arrival(data, o, k, start, in_needle_island, memo) : bound;
}

double inner_charge(const Data& data, std::size_t k, geom::Pt start) {
  const auto& rev = data.reversible[k];
  if (!rev) return 0.0;
  return start.dist(rev->first) > SAME_POINT ? data.inner[k][1] : data.inner[k][0];
}

// What is still to come once k is sewn and the needle is at e: a trim per
// island of k's colour left (one fewer when the needle ends on or near one)
// and a colour change per other colour left.
// The islands of k's colour left once k is sewn.
std::size_t islands_after(const Data& data, Expansion& ex, std::size_t k) {
  const Islands& isl = ex.islands(data.colour(k));
  return isl.members.size() - 1 + isl.pieces[k];
}

// Whether an unsewn object of k's colour other than k comes within trim_len
// of e, or is a fill within VISIBLE_LIMIT of it.
bool next_island_near(const Data& data, const Order& s, std::size_t k, geom::Pt e) {
  const std::vector<std::size_t>* near = data.within_trim.near(e);
  if (!near) return false;
  for (const std::size_t j : *near) {
    if (data.colour(j) != data.colour(k) || s.done[j] || j == k) continue;
    if (covered(data, j, e, data.trim_len) || (data.has_fill(j) && covered(data, j, e, VISIBLE_LIMIT))) return true;
  }
  return false;
}

// The estimate from the islands left and the colours left.
double estimate_of(std::size_t islands, std::size_t colours_left) {
  return TRIM_CHARGE * static_cast<double>(islands) + COLOUR_CHARGE * static_cast<double>(colours_left);
}

// k's colour counts as left too when part of it must wait for another colour.
std::size_t colours_left_after(const Data& data, Expansion& ex, std::size_t k) {
  return ex.colours_open() - (ex.comes_back(data.colour(k)) ? 0 : 1);
}

double estimate_in(const Data& data, const Order& s, Expansion& ex, std::size_t k, std::size_t islands,
                   geom::Pt e) {
  if (islands > 0 && next_island_near(data, s, k, e)) --islands;
  return estimate_of(islands, colours_left_after(data, ex, k));
}

// The child's score from its charge and estimate, summed as the search always sums them.
double score_of(const Order& s, double g, double estimate) { return s.cost + g + estimate; }

void expand(const Data& data, const std::vector<State>& beam, std::size_t parent, const SearchSettings& settings,
            std::vector<Child>& out) {
  const State& s = beam[parent];
  Expansion ex(data, s.order);
  const std::vector<std::size_t> cands = candidates(data, s, settings);
  std::vector<char> at_needle;
  const Islands* last_islands = nullptr;
  if (!s.order.sequence.empty()) {
    last_islands = &ex.islands(data.exit_colour(s.order.sequence.back()));
    at_needle = islands_at_needle(data, *last_islands, *s.order.needle);
  }
  for (const std::size_t k : cands) {
    const bool in_island = last_islands && last_islands->number[k] != NO_ISLAND && at_needle[last_islands->number[k]];
    const std::size_t islands = islands_after(data, ex, k);
    const std::size_t colours_left = colours_left_after(data, ex, k);
    for (const Option& opt : options(data, k, s.order.needle, settings)) {
      Child c;
      c.parent = parent;
      c.k = k;
      c.start = opt.start;
      c.end = opt.end;
      c.entry = opt.entry;
      c.in_island = in_island;
      c.islands = islands;
      c.d = s.order.needle ? s.order.needle->dist(opt.start) : 0.0;
      c.g = arrival_bound(data, s.order, k, opt.start, in_island, settings, c.weigh) + inner_charge(data, k, opt.start);
      // One island fewer when the needle ends near one: the least it can be.
      c.near_island = islands > 0;
      c.colours_left = colours_left;
      c.f = score_of(s.order, c.g, estimate_of(islands - (c.near_island ? 1 : 0), colours_left));
      out.push_back(c);
    }
  }
}

// Rank of each state by its sequence; equal sequences share a rank.
std::vector<std::size_t> sequence_ranks(const std::vector<State>& beam) {
  std::vector<std::size_t> idx(beam.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  const auto seq = [&](std::size_t i) -> const std::vector<std::size_t>& { return beam[i].order.sequence; };
  std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return seq(a) < seq(b); });
  std::vector<std::size_t> rank(beam.size());
  for (std::size_t i = 0; i < idx.size(); ++i) {
    rank[idx[i]] = (i > 0 && seq(idx[i]) == seq(idx[i - 1])) ? rank[idx[i - 1]] : i;
  }
  return rank;
}

// Children by f, then d, then sequence; the first `width` distinct ones.
std::vector<Child> select(const std::vector<State>& beam, std::vector<Child> children, std::size_t width) {
  const std::vector<std::size_t> rank = sequence_ranks(beam);
  std::stable_sort(children.begin(), children.end(), [&](const Child& a, const Child& b) {
    if (const auto c = std::strong_order(a.f, b.f); c != 0) return c < 0;
    if (const auto c = std::strong_order(a.d, b.d); c != 0) return c < 0;
    if (rank[a.parent] != rank[b.parent]) return rank[a.parent] < rank[b.parent];
    return a.k < b.k;
  });
  std::vector<Child> kept;
  for (const Child& c : children) {
    if (kept.size() >= width) break;
    const auto same = [&](const Child& o) {
      if (o.k != c.k || o.entry.has_value() != c.entry.has_value()) return false;
      const State& a = beam[o.parent];
      const State& b = beam[c.parent];
      return a.done_hash == b.done_hash && a.order.done == b.order.done;
    };
    if (std::none_of(kept.begin(), kept.end(), same)) kept.push_back(c);
  }
  return kept;
}

State grow(const Data& data, const std::vector<std::vector<std::size_t>>& above, const State& parent,
           const Child& c) {
  State s = parent;
  const auto& sequence = parent.order.sequence;
  s.blocks += blocks_opened(data, sequence.empty() ? std::nullopt : std::optional(sequence.back()), c.k);
  s.order.done[c.k] = 1;
  s.order.sequence.push_back(c.k);
  s.order.entries[c.k] = c.entry;
  s.order.needle = c.end;
  s.order.cost += c.g;
  s.done_hash ^= object_key(c.k);
  for (const std::size_t i : above[c.k]) --s.waiting[i];
  return s;
}

// For each object, the objects whose below lists name it (once per mention).
std::vector<std::vector<std::size_t>> above_relation(const Data& data) {
  std::vector<std::vector<std::size_t>> above(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    for (const std::size_t j : data.below[i]) above[j].push_back(i);
  }
  return above;
}

State state_of(const Data& data, Order order) {
  State s;
  s.waiting.assign(data.size(), 0);
  for (std::size_t k = 0; k < data.size(); ++k) {
    if (order.done[k]) s.done_hash ^= object_key(k);
    for (const std::size_t j : data.below[k]) {
      if (!order.done[j]) ++s.waiting[k];
    }
  }
  s.blocks = blocks_of(data, order.sequence);
  s.order = std::move(order);
  return s;
}

// The next beam; `go_on` is asked before each state is expanded, and the
// beam is empty when it stops the step.
// The child's charge and estimate made exact.
void settle(const Data& data, const State& s, Child& c, MoveMemo& memo) {
  if (c.weigh) {
    c.g = weighed_arrival(data, s.order, c.k, c.start, c.in_island, memo) + inner_charge(data, c.k, c.start);
    c.weigh = false;
  }
  std::size_t islands = c.islands;
  if (c.near_island && next_island_near(data, s.order, c.k, c.end)) --islands;
  c.near_island = false;
  c.f = score_of(s.order, c.g, estimate_of(islands, c.colours_left));
}

bool settled(const Child& c) { return !c.weigh && !c.near_island; }

// The children `select` keeps from the whole list, settling only those that
// may be kept. A child's score before settling is a lower bound of its exact
// score, so one whose bound lies above the last kept score sorts after every
// kept child and cannot change what is kept; the settled children are
// selected in their places of the whole list. Nothing when `go_on` stops it.
std::optional<std::vector<Child>> select_settled(const Data& data, const std::vector<State>& beam,
                                                 std::vector<Child> children, std::size_t width, MoveMemo& memo,
                                                 const GoOn& go_on) {
  const auto settle_one = [&](Child& c) {
    if (go_on && !go_on()) return false;
    settle(data, beam[c.parent], c, memo);
    return true;
  };
  // A bound that is no finite number orders nothing: every child is settled.
  const bool bounded = std::ranges::all_of(children, [](const Child& c) { return std::isfinite(c.f); });
  std::vector<std::size_t> open;  // unsettled children by bound, then by place
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (settled(children[i])) continue;
    if (!bounded && !settle_one(children[i])) return std::nullopt;
    if (bounded) open.push_back(i);
  }
  std::ranges::stable_sort(open, [&](std::size_t a, std::size_t b) {
    return std::strong_order(children[a].f, children[b].f) < 0;
  });
  std::size_t next = 0, batch = width;
  for (;;) {
    std::vector<Child> known;
    for (const Child& c : children) {
      if (settled(c)) known.push_back(c);
    }
    std::vector<Child> kept = select(beam, std::move(known), width);
    const bool full = kept.size() == width && std::isfinite(kept.back().f);
    const auto may_be_kept = [&](std::size_t i) {
      return !full || std::strong_order(children[i].f, kept.back().f) <= 0;
    };
    if (next == open.size() || !may_be_kept(open[next])) return kept;
    for (const std::size_t end = std::min(open.size(), next + batch); next < end && may_be_kept(open[next]); ++next) {
      if (!settle_one(children[open[next]])) return std::nullopt;
    }
    batch *= 2;
  }
}

std::vector<State> step(const Data& data, const std::vector<std::vector<std::size_t>>& above,
                        const std::vector<State>& beam, const SearchSettings& settings, MoveMemo& memo,
                        const GoOn& go_on) {
  std::vector<Child> children;
  for (std::size_t i = 0; i < beam.size(); ++i) {
    if (go_on && !go_on()) return {};
    expand(data, beam, i, settings, children);
  }
  const auto chosen =
      select_settled(data, beam, std::move(children), std::max<std::size_t>(settings.width, 1), memo, go_on);
  if (!chosen) return {};
  const std::vector<Child>& kept = *chosen;
  std::vector<State> next;
  next.reserve(kept.size());
  for (const Child& c : kept) next.push_back(grow(data, above, beam[c.parent], c));
  return next;
}

const Order& best_of(const std::vector<State>& beam) {
  const State* best = &beam.front();
  for (const State& s : beam) {
    const auto c = std::strong_order(s.order.cost, best->order.cost);
    if (c < 0 || (c == 0 && s.order.sequence < best->order.sequence)) best = &s;
  }
  return best->order;
}

}  // namespace

Order initial_order(const Data& data) {
  Order o;
  o.done.assign(data.size(), 0);
  o.entries.assign(data.size(), std::nullopt);
  return o;
}

std::vector<Order> search_step(const Data& data, const std::vector<Order>& beam, const SearchSettings& settings) {
  std::vector<State> states;
  for (const Order& o : beam) states.push_back(state_of(data, o));
  std::vector<Order> next;
  MoveMemo memo;
  for (State& s : step(data, above_relation(data), states, settings, memo, {})) next.push_back(std::move(s.order));
  return next;
}

double step_charge(const Data& data, const Order& state, std::size_t k, geom::Pt start,
                   const SearchSettings& settings) {
  bool in_island = false;
  if (!state.sequence.empty()) {
    Expansion ex(data, state);
    const Islands& isl = ex.islands(data.exit_colour(state.sequence.back()));
    if (isl.number[k] != NO_ISLAND) in_island = islands_at_needle(data, isl, *state.needle)[isl.number[k]];
  }
  MoveMemo memo;
  return arrival_charge(data, state, k, start, in_island, settings, memo) + inner_charge(data, k, start);
}

double estimate(const Data& data, const Order& state, std::size_t k, geom::Pt end) {
  Expansion ex(data, state);
  return estimate_in(data, state, ex, k, islands_after(data, ex, k), end);
}

std::optional<Order> search(const Data& data, const SearchSettings& settings, const Progress& progress) {
  MoveMemo memo;
  return search(data, settings, progress, memo);
}

std::optional<Order> search(const Data& data, const SearchSettings& settings, const Progress& progress,
                            MoveMemo& memo) {
  const auto above = above_relation(data);
  std::vector<State> beam{state_of(data, initial_order(data))};
  auto reported = std::chrono::steady_clock::now();
  bool cancelled = false;
  const auto report = [&](std::chrono::steady_clock::time_point now) {
    reported = now;
    cancelled = !progress(SEARCH_PROGRESS);
    return !cancelled;
  };
  // A step that weighs many long moves for the first time can outlast the
  // wait: its states are expanded one by one between reports.
  const GoOn waited = [&] {
    const auto now = std::chrono::steady_clock::now();
    return !progress || now - reported < REPORT_WAIT || report(now);
  };
  for (std::size_t t = 0; t < data.size(); ++t) {
    const auto now = std::chrono::steady_clock::now();
    if (progress && (t % PROGRESS_EVERY == 0 || now - reported >= REPORT_WAIT) && !report(now)) return std::nullopt;
    beam = step(data, above, beam, settings, memo, waited);
    if (cancelled) return std::nullopt;
  }
  return best_of(beam);
}

}  // namespace autodigitize::order
