// Cover shapes: outlines, contact between shapes, the connected chain around a
// travel, and unions.
#include "stitch/branch.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <optional>
#include <tuple>

#include "polyops/polyops.hpp"
#include "stitch/branch_memo.hpp"

namespace stitch::branch {
namespace {

// Boundary length summarised by one stretch box: short enough to tell apart
// shapes whose boxes overlap but whose edges stay apart, long enough to keep
// outlines of big shapes small.
constexpr double kStretchLen = 5.0;
// Growth of every outline box: boundaries closer than twice this count as touching.
constexpr double kOutlineMargin = 0.5;
// Search margin around a travel before half its length is added.
constexpr double kReachMargin = 3.0;

bool holds(const geom::BBox& b, geom::Pt p) {
  return b.min_x <= p.x && p.x <= b.max_x && b.min_y <= p.y && p.y <= b.max_y;
}

Outline build_outline(const geom::RingSet& set) {
  Outline o;
  for (const geom::Ring& ring : set) {
    if (ring.empty()) continue;
    const std::size_t n = ring.size();
    geom::BBox box = geom::BBox::spanning(ring[0], ring[0]);
    double len = 0.0;
    for (std::size_t k = 1; k <= n; ++k) {
      const geom::Pt a = ring[k - 1], b = ring[k % n];
      len += a.dist(b);
      box.extend(b);
      if (len >= kStretchLen) {
        o.stretches.push_back(box.grown(kOutlineMargin));
        box = geom::BBox::spanning(b, b);
        len = 0.0;
      }
    }
    o.stretches.push_back(box.grown(kOutlineMargin));
  }
  geom::BBox all;
  for (const geom::Ring& ring : set) {
    for (const geom::Pt& p : ring) all.extend(p);
  }
  o.bbox = all.is_empty() ? all : all.grown(kOutlineMargin);
  return o;
}

const geom::Pt* first_point(const geom::RingSet& set) {
  for (const geom::Ring& r : set) {
    if (!r.empty()) return &r.front();
  }
  return nullptr;
}

bool contact(const geom::RingSet& a, const Outline& oa, const geom::RingSet& b, const Outline& ob) {
  if (!boxes_meet(oa.bbox, ob.bbox)) return false;
  for (const geom::BBox& sa : oa.stretches) {
    for (const geom::BBox& sb : ob.stretches) {
      if (boxes_meet(sa, sb)) return true;
    }
  }
  if (const geom::Pt* p = first_point(a); p && geom::point_in_rings(b, *p)) return true;
  const geom::Pt* q = first_point(b);
  return q && geom::point_in_rings(a, *q);
}

std::size_t bytes_of(const Outline& o) {
  return sizeof(Outline) + o.stretches.capacity() * sizeof(geom::BBox);
}

// The outline of a shape whose key and check hash are known.
std::shared_ptr<const Outline> outline_checked(const geom::RingSet& set, std::uint64_t key, std::uint64_t check) {
  auto& table = memo::outlines_table();
  if (auto hit = table.lookup(key, check)) return *hit;
  auto outline = std::make_shared<const Outline>(build_outline(set));
  table.insert(key, check, outline, bytes_of(*outline));
  return outline;
}

bool joined_checked(const geom::RingSet& a, std::uint64_t key_a, std::uint64_t check_a, const geom::RingSet& b,
                    std::uint64_t key_b, std::uint64_t check_b) {
  // Ordered by key, then by check, so that (a, b) and (b, a) share one entry.
  const bool a_first = key_a < key_b || (key_a == key_b && check_a <= check_b);
  const memo::PairKey pair_key = a_first ? memo::PairKey{key_a, key_b} : memo::PairKey{key_b, key_a};
  const memo::PairKey pair_check = a_first ? memo::PairKey{check_a, check_b} : memo::PairKey{check_b, check_a};
  const geom::RingSet& lo = a_first ? a : b;
  const geom::RingSet& hi = a_first ? b : a;
  auto& table = memo::joined_table();
  if (auto hit = table.lookup(pair_key, pair_check)) return *hit;
  const auto oa = outline_checked(lo, pair_key.first, pair_check.first);
  const auto ob = outline_checked(hi, pair_key.second, pair_check.second);
  const bool answer = contact(lo, *oa, hi, *ob);
  table.insert(pair_key, pair_check, answer, 0);
  return answer;
}

bool near_any_stretch(const Outline& o, const geom::BBox& box) {
  return std::any_of(o.stretches.begin(), o.stretches.end(), [&](const geom::BBox& s) { return boxes_meet(s, box); });
}

bool in_any_stretch(const Outline& o, geom::Pt p) {
  return std::any_of(o.stretches.begin(), o.stretches.end(), [&](const geom::BBox& s) { return holds(s, p); });
}

geom::RingSet normalised(const geom::RingSet& set) { return polyops::rings_of(polyops::shapes(set)); }

}  // namespace

std::shared_ptr<const Outline> outline_of(const geom::RingSet& set, std::uint64_t key) {
  return outline_checked(set, key, shape_id(set).check);
}

bool joined(const geom::RingSet& a, std::uint64_t key_a, const geom::RingSet& b, std::uint64_t key_b) {
  return joined_checked(a, key_a, shape_id(a).check, b, key_b, shape_id(b).check);
}

geom::BBox search_box(std::span<const geom::Pt> path) {
  geom::BBox box;
  if (path.empty()) return box;
  const double margin = path.size() < 2 ? kReachMargin : kReachMargin + 0.5 * path.front().dist(path.back());
  for (const geom::Pt& p : path) box.extend(p);
  return box.grown(margin);
}

std::vector<std::size_t> reachable_indices(std::span<const Keyed> candidates, std::span<const geom::Pt> path,
                                           std::span<const Keyed> targets) {
  std::vector<Keyed> kept_targets;
  for (const Keyed& t : targets) {
    if (!t.set->empty()) kept_targets.push_back(t);
  }

  const geom::BBox search = search_box(path);
  const std::size_t n = candidates.size();
  // Outlines and nearness are worked out only for the candidates a test reaches:
  // a long move's search box can hold thousands of shapes that no box test lets through.
  std::vector<std::shared_ptr<const Outline>> owned(n);
  std::vector<const Outline*> outlines(n, nullptr);
  const auto outline = [&](std::size_t i) -> const Outline& {
    if (!outlines[i]) {
      outlines[i] = candidates[i].outline;
      if (!outlines[i]) {
        owned[i] = outline_of(*candidates[i].set, candidates[i].key);
        outlines[i] = owned[i].get();
      }
    }
    return *outlines[i];
  };
  enum : char { kUnknown, kFar, kNear };
  std::vector<char> nearness(n, kUnknown);
  const auto near = [&](std::size_t i) {
    if (nearness[i] == kUnknown) {
      const Outline& o = outline(i);
      const auto inside = [&] {
        return std::any_of(path.begin(), path.end(),
                           [&](geom::Pt p) { return geom::point_in_rings(*candidates[i].set, p); });
      };
      const bool is_near = path.empty() || (boxes_meet(o.bbox, search) && (near_any_stretch(o, search) || inside()));
      nearness[i] = is_near ? kNear : kFar;
    }
    return nearness[i] == kNear;
  };
  const auto on_path = [&](std::size_t i) {
    const Outline& o = outline(i);
    return std::any_of(path.begin(), path.end(), [&](geom::Pt p) {
      return holds(o.bbox, p) && (in_any_stretch(o, p) || geom::point_in_rings(*candidates[i].set, p));
    });
  };
  const auto holds_path_point = [&](std::size_t i) {
    const Outline& o = outline(i);
    return std::any_of(path.begin(), path.end(), [&](geom::Pt p) { return holds(o.bbox, p); });
  };
  std::vector<std::optional<std::uint64_t>> checks(n);
  const auto check = [&](std::size_t i) {
    if (!checks[i]) checks[i] = candidates[i].check ? *candidates[i].check : shape_id(*candidates[i].set).check;
    return *checks[i];
  };
  for (Keyed& t : kept_targets) {
    if (!t.check) t.check = shape_id(*t.set).check;
  }
  const auto join = [&](std::size_t i, const Keyed& t) {
    return joined_checked(*candidates[i].set, candidates[i].key, check(i), *t.set, t.key, *t.check);
  };
  const auto touches_target = [&](std::size_t i) {
    return std::any_of(kept_targets.begin(), kept_targets.end(), [&](const Keyed& t) { return join(i, t); });
  };

  std::vector<char> chosen(n, 0);
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < n; ++i) {
    // Without targets only a shape holding a point of the path starts a chain.
    if (kept_targets.empty() && !holds_path_point(i)) continue;
    if (!near(i)) continue;
    if (on_path(i) || touches_target(i)) {
      chosen[i] = 1;
      stack.push_back(i);
    }
  }
  // Shapes whose outline boxes stay apart are never joined, so the growth
  // looks only at the candidates whose boxes meet: sorted by their left edges,
  // those start no further left than a box's left edge less the widest box.
  // The boxes are copied into the list, which each step reads in order, and
  // each chosen shape is passed over by a link to the next one still open.
  // The chain is the same whatever order it is grown in.
  struct Listed {
    geom::BBox box;
    std::size_t index;
  };
  std::vector<Listed> by_left;
  double widest = 0.0;
  if (!stack.empty()) {
    for (std::size_t i = 0; i < n; ++i) {
      const geom::BBox& b = outline(i).bbox;
      // An empty box, or one with a coordinate that is not a number, meets no box.
      if (b.is_empty() || !std::isfinite(b.min_x) || !std::isfinite(b.max_x)) continue;
      by_left.push_back({b, i});
      widest = std::max(widest, b.max_x - b.min_x);
    }
    std::sort(by_left.begin(), by_left.end(),
              [](const Listed& a, const Listed& b) { return a.box.min_x < b.box.min_x; });
  }
  // open[k] leads to the first place at or after k whose shape is not chosen
  // (the end of the list past the last), shortened as it is followed.
  std::vector<std::size_t> open(by_left.size() + 1);
  std::iota(open.begin(), open.end(), std::size_t{0});
  for (std::size_t k = 0; k < by_left.size(); ++k) {
    if (chosen[by_left[k].index]) open[k] = k + 1;
  }
  const auto first_open = [&](std::size_t k) {
    while (open[k] != k) {
      open[k] = open[open[k]];
      k = open[k];
    }
    return k;
  };
  while (!stack.empty()) {
    const std::size_t u = stack.back();
    stack.pop_back();
    const geom::BBox ub = outline(u).bbox;
    const auto from = std::lower_bound(by_left.begin(), by_left.end(), ub.min_x - widest,
                                       [](const Listed& l, double x) { return l.box.min_x < x; });
    for (std::size_t k = first_open(static_cast<std::size_t>(from - by_left.begin()));
         k < by_left.size() && by_left[k].box.min_x <= ub.max_x; k = first_open(k + 1)) {
      const std::size_t v = by_left[k].index;
      if (!boxes_meet(ub, by_left[k].box) || !near(v)) continue;
      const Keyed cv{candidates[v].set, candidates[v].key, nullptr, check(v)};
      if (join(u, cv)) {
        chosen[v] = 1;
        open[k] = k + 1;
        stack.push_back(v);
      }
    }
  }
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (chosen[i]) out.push_back(i);
  }
  return out;
}

std::vector<geom::RingSet> reachable(std::vector<geom::RingSet> candidates, const std::vector<geom::Pt>& path,
                                     const std::vector<geom::RingSet>& targets) {
  std::vector<Keyed> keyed, keyed_targets;
  for (const auto& c : candidates) keyed.push_back(branch::keyed(c));
  for (const auto& t : targets) {
    if (!t.empty()) keyed_targets.push_back(branch::keyed(t));
  }
  std::vector<geom::RingSet> out;
  for (std::size_t i : reachable_indices(keyed, path, keyed_targets)) out.push_back(std::move(candidates[i]));
  return out;
}

namespace memo {

namespace {

// The set's even-odd region as disjoint outer rings wound one way with their
// holes wound the other, remembered by shape relative to its low corner: the
// cover of an object takes part in the unions of many moves, and a copy of it
// elsewhere shares its form.
SharedRings normal_form(const geom::RingSet& set) {
  return placed_memo(normals_table(), set, {}, [](const geom::RingSet& s) { return normalised(s); });
}

// A union is already in normal form: it is not passed through the library
// again when it takes part in a further union. The placed copy kept is the
// one hashed, so the set is placed once.
void remember_normal_form(const geom::RingSet& set) {
  auto n = std::make_shared<const geom::RingSet>(placed_at_origin(set, low_corner({&set})));
  KeyHasher h;
  h.ring_set(*n);
  const std::size_t bytes = bytes_of(*n);
  normals_table().insert(h.finish(), h.check(), std::move(n), bytes);
}

// Long lists of sets (the chain of covers under a long move) are united in
// runs, and the runs' unions then once together. A run holds the sets that
// start in one square tile of a fixed grid, in their order in the list, cut
// after sets picked by their own coordinates when the tile holds many: the
// tiles wholly inside the chains under other moves make the same runs, whose
// unions are remembered, and each move passes mostly the runs' outlines
// through the library.
constexpr std::size_t kRunsFrom = 32;    // shorter lists are united at once
constexpr double kTileMm = 30.0;         // a few covers of a typical fill across
constexpr std::size_t kRunEvery = 8;     // in a crowded tile, one set in this many ends a run
constexpr std::size_t kLongestRun = 16;  // a longer run is cut here
static_assert(kLongestRun < kRunsFrom, "a run is united at once, not split again");

// Where a set starts: its first point, or none for an empty set.
std::optional<geom::Pt> start_of(const geom::RingSet& set) {
  if (set.empty() || set.front().empty()) return std::nullopt;
  return set.front().front();
}

// Whether a run ends after this set: the same answer wherever the set is met.
bool ends_run(const geom::RingSet& set) {
  std::uint64_t h = set.size();
  if (const auto p = start_of(set)) {
    h ^= std::bit_cast<std::uint64_t>(p->x) ^ std::rotl(std::bit_cast<std::uint64_t>(p->y), 29);
  }
  // splitmix64's finaliser spreads every input bit over the low bits tested.
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h % kRunEvery == 0;
}

// The tile a set starts in; sets without a finite start share one.
std::array<std::int64_t, 2> tile_of(const geom::RingSet& set) {
  // Tile numbers stay far from the integer limits whatever the coordinates.
  static constexpr double kFarthest = 0x1p60;
  const auto tile = [](double v) {
    const double t = std::floor(v / kTileMm);
    return static_cast<std::int64_t>(std::isnan(t) ? 0.0 : std::clamp(t, -kFarthest, kFarthest));
  };
  const auto p = start_of(set);
  if (!p) return {0, 0};
  return {tile(p->y), tile(p->x)};
}

// The sets' rings, normalised and placed at the corner, ready for one overlay.
geom::RingSet normal_parts(std::span<const geom::RingSet* const> kept, geom::Pt corner) {
  geom::RingSet all;
  if (kept.size() < kRunsFrom) {
    for (const geom::RingSet* s : kept) {
      const SharedRings n = normal_form(placed_at_origin(*s, corner));
      all.insert(all.end(), n->begin(), n->end());
    }
    return all;
  }
  struct Tiled {
    std::array<std::int64_t, 2> tile;
    std::size_t at;  // place in the list
  };
  std::vector<Tiled> tiled(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) tiled[i] = {tile_of(*kept[i]), i};
  std::sort(tiled.begin(), tiled.end(),
            [](const Tiled& a, const Tiled& b) { return std::tie(a.tile, a.at) < std::tie(b.tile, b.at); });
  std::vector<const geom::RingSet*> run;
  for (std::size_t i = 0; i < tiled.size(); ++i) {
    run.push_back(kept[tiled[i].at]);
    const bool last_of_tile = i + 1 == tiled.size() || tiled[i + 1].tile != tiled[i].tile;
    if (!last_of_tile && run.size() < kLongestRun && !ends_run(*run.back())) continue;
    const geom::RingSet united = placed_at_origin(*union_shared(run), corner);
    all.insert(all.end(), united.begin(), united.end());
    run.clear();
  }
  return all;
}

}  // namespace

// Unions are remembered relative to the low corner of their sets, as grown
// covers are: the same sets met again elsewhere (a repeated object, a copy in
// a row) are united once, and the union never depends on what the table held
// before.
SharedRings union_shared(std::span<const geom::RingSet* const> sets) {
  std::vector<const geom::RingSet*> kept;
  for (const geom::RingSet* s : sets) {
    if (!s->empty()) kept.push_back(s);
  }
  if (kept.size() == 1) return normal_form(*kept.front());
  const geom::Pt corner = low_corner(std::span<const geom::RingSet* const>(kept));
  KeyHasher h;
  h.count(kept.size());
  for (const geom::RingSet* s : kept) hash_placed(h, *s, corner);
  const std::uint64_t key = h.finish(), check = h.check();

  auto& table = unions_table();
  if (auto hit = lookup_both(table, common().unions, key, check)) return put_back(*hit, corner);
  // Each set (or run of sets) normalised, outer rings wound one way and holes
  // the other, then one nonzero overlay of them all: uniting one set at a time
  // would pass the growing union through the library again for every set,
  // quadratic in the sets when a long chain of covers is united.
  const SharedRings united = std::make_shared<const geom::RingSet>(polyops::from_nonzero(normal_parts(kept, corner)));
  insert_both(table, common().unions, key, check, united);
  SharedRings shared = put_back(united, corner);
  remember_normal_form(*shared);
  return shared;
}

}  // namespace memo

geom::RingSet simplified_cover(geom::RingSet rings) {
  for (geom::Ring& r : rings) r = geom::simplify_ring(r, kCoverToleranceMm);
  return rings;
}

geom::RingSet union_all(std::span<const geom::RingSet* const> sets) { return *memo::union_shared(sets); }

geom::RingSet union_all(const std::vector<geom::RingSet>& sets) {
  std::vector<const geom::RingSet*> ptrs;
  ptrs.reserve(sets.size());
  for (const auto& s : sets) ptrs.push_back(&s);
  return union_all(std::span<const geom::RingSet* const>(ptrs));
}

}  // namespace stitch::branch
