// The moves between blocks: the table of move rules, tried in order until one
// applies and finds its way (travel hidden inside or under objects, a short
// gap stitched over), ending in the jump that trims when it must.
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "stitch/plan_assembly.hpp"
#include "stitch/types/pieces.hpp"

namespace stitch::plan::detail {
namespace {

// Straight travel under stitching sews stitches of about 2 mm (0.5 per mm).
constexpr double kStraightTravelPerMm = 0.5;
// A routed travel may show this much thread outside its cover and still count as hidden.
constexpr double kShownAllowanceMm = 1.0;

using MoveRule = bool (*)(Assembly&, const Move&);

// The union of the candidates connected to the move (and to the targets).
geom::RingSet connected_union(std::span<const branch::Keyed> candidates, const Move& m,
                              std::span<const branch::Keyed> targets) {
  const Pt path[] = {m.from, m.to};
  std::vector<const geom::RingSet*> chosen;
  for (std::size_t i : branch::reachable_indices(candidates, path, targets)) chosen.push_back(candidates[i].set);
  return branch::union_all(chosen);
}

std::optional<std::vector<Pt>> route_in(const geom::RingSet& hidden, const geom::RingSet& extra, const Move& m) {
  if (hidden.empty() && extra.empty()) return std::nullopt;  // nothing to route under
  return branch::route_cached_under(hidden, extra, m.from, m.to);
}

// A precomputed walk inside the fill between two of its rows.
bool walk_inside_fill(Assembly& as, const Move& m) {
  const auto& o = as.obj(m.object);
  const Block& b = m.block();
  if (m.k == 0 || !b.walk_in || m.d > as.settings().trim || as.pending() || o.params.blend ||
      !as.settings().hidden || !as.travel_auto(m) || !as.top_seen() || b.stage != Stage::Top ||
      !as.has_cover(m.object))
    return false;
  as.travel_along(*b.walk_in, m);
  return true;
}

// A short gap is stitched over.
bool stitch_over_gap(Assembly& as, const Move& m) {
  if (m.d > as.settings().sew_gap || as.pending()) return false;
  as.stitch_over(m);
  return true;
}

// Straight travel under the object's own cover before its top stitching.
bool straight_under_own_cover(Assembly& as, const Move& m) {
  if (as.pending() || !as.settings().hidden || !as.travel_auto(m) || as.top_seen() || !top_or_underlay(m.stage()) ||
      !is_cover_candidate(as.obj(m.object)) || !as.may_cover(m.object, m.from) ||
      !as.covers(m.object, m.from, m.to))
    return false;
  as.straight_travel(m);
  return true;
}

// Continues a branched run of one colour from the previous object into this one.
bool continue_branch(Assembly& as, const Move& m) {
  const auto from = as.branching();
  if (m.k != 0 || as.pending() || !from || as.obj(*from).color != as.obj(m.object).color) return false;
  const auto& o = as.obj(m.object);
  std::vector<branch::Keyed> candidates{as.keyed_area(m.object)};
  if (!o.seq.stop_after) {
    std::size_t j = m.object + 1;
    for (; j < as.objects(); ++j) {
      const auto& later = as.obj(j);
      if (!later.visible) continue;
      if (later.color != o.color) break;
      if (is_cover_candidate(later)) candidates.push_back(as.keyed_area(j));
      if (later.seq.stop_after) break;
    }
    as.looked_until(j);
  }
  const branch::Keyed from_area = as.keyed_area(*from);
  const branch::Keyed targets[] = {from_area};
  const geom::RingSet U = connected_union(candidates, m, targets);
  const auto route = route_in(U, *from_area.set, m);
  if (!route) return false;
  as.travel_along(*route, m);
  return true;
}

// Hidden under objects sewn later, instead of trimming between objects.
bool under_later_objects(Assembly& as, const Move& m) {
  if (m.k != 0 || !as.would_trim(m) || !as.settings().hidden) return false;
  if (!as.travel_auto(m) || !top_or_underlay(m.stage())) return false;
  const auto route = as.route_under_chain(m, kShownAllowanceMm);
  if (!route) return false;
  as.travel_along(*route, m);
  return true;
}

// Marks the words of a key of route_under_sections from those of
// route_under_connected, which share its table.
constexpr std::uint64_t kSectionsMoveTag = 0x53454354494f4e53ULL;  // "SECTIONS"

// Under the object's sections still to be sewn and the later objects.
std::optional<std::vector<Pt>> route_under_sections(Assembly& as, const Move& m) {
  geom::RingSet S;
  if (m.blocks[m.k - 1].walk_alt) S.push_back(*m.blocks[m.k - 1].walk_alt);
  // Only the remaining sections connected to the move: a fill of thousands of
  // sections would otherwise union them all for every move.
  // Sections whose outline box misses the move's search box are never near
  // it, so only those the box meets are taken (in sewing order).
  const Pt ends_box[] = {m.from, m.to};
  std::vector<geom::RingSet> remaining;
  for (std::size_t j : as.sections_near(m.blocks, branch::search_box(ends_box), m.k)) {
    remaining.push_back({*m.blocks[j].walk_alt});
  }
  std::vector<branch::Keyed> keyed_remaining;
  keyed_remaining.reserve(remaining.size());
  for (const auto& r : remaining) keyed_remaining.push_back(branch::keyed(r));
  const branch::Keyed keyed_s[] = {branch::keyed(S)};
  const std::vector<branch::Keyed> later = as.later_covers(m.object + 1, m.thread, m);
  // The route depends on the ends, the sections and the later covers alone:
  // a move met again (sewn ahead on another thread, or again after an edit
  // elsewhere) is not united, searched and measured again.
  branch::KeyHasher h;
  h.word(kSectionsMoveTag);
  h.point(m.from);
  h.point(m.to);
  bool keyed_whole = branch::hash_keyed(h, keyed_remaining);
  keyed_whole = branch::hash_keyed(h, later) && keyed_whole;
  keyed_whole = branch::hash_keyed(h, keyed_s) && keyed_whole;
  const std::uint64_t key = h.finish(), check = h.check();
  if (keyed_whole) {
    if (auto hit = branch::recalled_move(key, check)) return std::move(*hit);
  }
  const Pt ends[] = {m.from, m.to};
  std::vector<geom::RingSet> sections;
  for (std::size_t i : branch::reachable_indices(keyed_remaining, ends, keyed_s)) sections.push_back(remaining[i]);
  std::vector<geom::RingSet> targets = sections;
  targets.push_back(S);
  std::vector<branch::Keyed> keyed_targets;
  for (const auto& t : targets) keyed_targets.push_back(branch::keyed(t));
  const geom::RingSet R = connected_union(later, m, keyed_targets);
  std::vector<geom::RingSet> parts = sections;
  parts.push_back(R);
  const geom::RingSet U = branch::union_all(parts);
  auto route = route_in(U, S, m);
  if (route && branch::shown_length(*route, U) > kShownAllowanceMm) route.reset();
  if (keyed_whole) branch::remember_move(key, check, route);
  return route;
}

// Hidden inside the object between its blocks, instead of trimming.
bool inside_object(Assembly& as, const Move& m) {
  if (m.k == 0 || !as.would_trim(m) || !as.has_cover(m.object) || !as.settings().hidden) return false;
  const auto& o = as.obj(m.object);
  const Block& b = m.block();
  const bool on_top = as.travel_auto(m) && as.top_seen() && b.stage == Stage::Top;
  std::optional<std::vector<Pt>> path;
  if (as.travel_auto(m) && !as.top_seen() && top_or_underlay(b.stage) && is_cover_candidate(o)) {
    // The object's cover: its own rings, simplified as every cover is.
    path = branch::route_cached_under(as.area_rings(m.object), {}, m.from, m.to);
  }
  if (!path && on_top && b.walk_in) path = b.walk_in;
  if (!path && on_top && b.walk_alt && is_cover_candidate(o)) path = route_under_sections(as, m);
  // The underlay of a later part (a letter after the first) goes under that
  // part's sections still to be sewn.
  const bool later_underlay = as.travel_auto(m) && as.top_seen() && b.stage == Stage::Underlay;
  if (!path && later_underlay && is_cover_candidate(o)) path = route_under_sections(as, m);
  if (!path) return false;
  as.travel_along(*path, m);
  return true;
}

// Straight travel inside a satin column before its top stitching.
bool inside_satin_column(Assembly& as, const Move& m) {
  if (m.k == 0 || !as.would_trim(m) || !is_satin_column(as.obj(m.object)) || !as.settings().hidden ||
      !as.travel_auto(m) || as.top_seen() || !top_or_underlay(m.stage()) ||
      !covered(as.column_rings(m.object), m.from, m.to))
    return false;
  as.straight_travel(m);
  return true;
}

// Every other move jumps, trimming first when it is long or a trim is pending.
bool jump_or_trim(Assembly& as, const Move& m) {
  as.jump(m);
  return true;
}

struct NamedRule {
  const char* name;
  MoveRule apply;
};

constexpr std::array<NamedRule, 8> kMoveRules{{
    {"walk inside the fill", walk_inside_fill},
    {"stitch over a short gap", stitch_over_gap},
    {"straight under the object's cover", straight_under_own_cover},
    {"continue a branched run", continue_branch},
    {"hidden under later objects", under_later_objects},
    {"hidden inside the object", inside_object},
    {"straight inside a satin column", inside_satin_column},
    {"jump, trimming when needed", jump_or_trim},
}};

}  // namespace

void Assembly::straight_travel(const Move& m) {
  const double nf = piece_count(m.to.dist(m.from) * kStraightTravelPerMm);
  const auto n = static_cast<std::int64_t>(nf);
  for (std::int64_t i = 1; i <= n; ++i) {
    const auto t = units_of(m.from + (m.to - m.from) * static_cast<double>(i) / nf);
    a_.push(t[0], t[1], Cmd::Stitch, m.idx, Stage::Travel);
  }
}

void Assembly::jump(const Move& m) {
  if ((m.d > settings_.trim && m.trim_mode != Trim::Never) || pending_) {
    tie_off_and_trim();
    if (m.d >= kSamePosition) a_.push(m.p[0], m.p[1], Cmd::Jump, m.idx, Stage::Travel);
    start_thread_at(m);
  } else {
    a_.push(m.p[0], m.p[1], Cmd::Jump, m.idx, Stage::Travel);
    a_.append(m.p[0], m.p[1], Cmd::Stitch, m.idx, m.stage());
  }
}

void Assembly::move_to_block(const Move& m) {
  if (!a_.open) {
    if (m.d > kSamePosition || a_.stitches.empty()) a_.push(m.p[0], m.p[1], Cmd::Jump, m.idx, Stage::Travel);
    start_thread_at(m);
    return;
  }
  // A pending trim is kept even when the block starts where the needle is.
  if (m.d < kSamePosition && !pending_) return;
  for (const NamedRule& rule : kMoveRules) {
    if (rule.apply(*this, m)) return;
  }
}

}  // namespace stitch::plan::detail
