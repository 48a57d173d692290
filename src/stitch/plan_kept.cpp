// Kept plans: what an assembly leaves for the next assembly of the same
// document, and the re-sewing after an edit from the checkpoint before the
// first object the edit can change, with the kept plan taken over wherever
// the state before an object is the kept state.
#include <algorithm>
#include <bit>
#include <memory>

#include "stitch/plan_assembly.hpp"

namespace stitch::plan {
namespace {

// The lists of a kept plan, given back when it is dropped, for the next plan
// kept on this thread: copying into pages already in use spares touching
// every page of new memory first, which costs more than the copy itself.
// A plan dropped after its thread's spare lists are gone (a plan held by a
// static owner outlives the thread's own objects at exit) frees its lists.
thread_local bool spares_gone = false;
struct SpareLists {
  std::vector<Stitch> stitches;
  std::vector<Meta> meta;
  SpareLists() = default;
  SpareLists(const SpareLists&) = delete;
  SpareLists& operator=(const SpareLists&) = delete;
  ~SpareLists() { spares_gone = true; }
};
// Lists of plans larger than this are not held back (about 2.5 million stitches).
constexpr std::size_t kSpareBytes = std::size_t{48} << 20;

SpareLists& spare_lists() {
  thread_local SpareLists spare;
  return spare;
}

}  // namespace

geom::BBox Kept::Chain::search_box() const {
  const geom::Pt ends[] = {a, b};
  return branch::search_box(ends);
}

Kept::Lists::~Lists() {
  if (spares_gone) return;
  // Judged by the plan, not by the room kept with it for the next edit.
  const std::size_t bytes = stitches.size() * sizeof(Stitch) + meta.size() * sizeof(Meta);
  SpareLists& spare = spare_lists();
  if (bytes > kSpareBytes || stitches.capacity() <= spare.stitches.capacity()) return;
  spare.stitches = std::move(stitches);
  spare.meta = std::move(meta);
}

std::size_t Kept::Plan::size() const {
  std::size_t n = 0;
  for (const Piece& p : pieces) n += p.count;
  return n;
}

void Kept::Plan::pieces_of(std::size_t from, std::size_t to, std::vector<Piece>& out) const {
  std::size_t start = 0;
  for (const Piece& p : pieces) {
    const std::size_t end = start + p.count;
    const std::size_t a = std::max(from, start), b = std::min(to, end);
    if (a < b) {
      const Piece part{p.lists, p.from + (a - start), b - a};
      // A stretch that goes on where the last one ends joins it.
      if (!out.empty() && out.back().lists == part.lists && out.back().from + out.back().count == part.from) {
        out.back().count += part.count;
      } else {
        out.push_back(part);
      }
    }
    start = end;
    if (start >= to) break;
  }
}

void Kept::Plan::append_to(std::size_t from, std::size_t to, std::vector<Stitch>& stitches,
                           std::vector<Meta>& meta) const {
  std::vector<Piece> parts;
  pieces_of(from, to, parts);
  for (const Piece& p : parts) {
    const auto a = static_cast<std::ptrdiff_t>(p.from), b = static_cast<std::ptrdiff_t>(p.from + p.count);
    stitches.insert(stitches.end(), p.lists->stitches.begin() + a, p.lists->stitches.begin() + b);
    meta.insert(meta.end(), p.lists->meta.begin() + a, p.lists->meta.begin() + b);
  }
}

namespace detail {
namespace {

// Stitches an edit may add to the kept plan before the lists are moved.
constexpr std::size_t kStitchesRoom = 4096;

// Pieces a kept plan may be in before it is copied whole: each read of a
// stretch walks them, and each edit adds a few.
constexpr std::size_t kMostPieces = 32;

// Above this many changed objects their cover boxes are tested as one box.
constexpr std::size_t kChangedBoxesTestedApart = 64;

// Objects whose assembly inputs are equal: the same generated caches
// (regeneration gives new ones) and the same saved content. Every change to
// what the caches are made from (shape, spec, guide, hand stitches) drops
// them, so objects that share generated caches differ at most in the fields
// compared here; without caches the whole object is compared.
bool same_object(const design::EmbObject& a, const design::EmbObject& b) {
  if (a.blocks != b.blocks || a.outline != b.outline) return false;
  if (!a.blocks) return a == b;
  return a.id == b.id && a.style == b.style && a.color == b.color && a.visible == b.visible && a.seq == b.seq &&
         a.group == b.group && a.params == b.params && a.name == b.name;
}

// Objects that differ at most in how they are left and joined (trims,
// branching, ties, travel, entry and exit): the same stitches, cover, colour
// and stop. An object sewn before them looks at them only through these
// (their covers, colours and stops), so it sews the same before either.
bool seen_alike_from_before(const design::EmbObject& a, const design::EmbObject& b) {
  if (!a.blocks || a.blocks != b.blocks || a.outline != b.outline) return false;
  return a.id == b.id && a.style == b.style && a.color == b.color && a.visible == b.visible &&
         a.seq.stop_after == b.seq.stop_after && a.group == b.group && a.params == b.params && a.name == b.name;
}

// The outline box of an object's area rings, the box its cover is found by.
geom::BBox cover_box(const design::EmbObject& o) {
  const auto rings = design::area_rings(o);
  if (!rings || rings->empty()) return {};
  return branch::outline_of(*rings, branch::shape_id(*rings).key)->bbox;
}

// Room for a plan of this many stitches and what an edit may add, in the
// power of two a growing list would double its way up to.
std::size_t plan_room(std::size_t stitches) { return std::bit_ceil(stitches + kStitchesRoom); }

bool same_state(const Checkpoint& a, const Checkpoint& b) {
  return a.prev == b.prev && a.cur == b.cur && a.open == b.open && a.cur_thread == b.cur_thread &&
         a.last_obj == b.last_obj && a.last_tie_off == b.last_tie_off && a.carried == b.carried &&
         a.pending == b.pending && a.branching == b.branching;
}

}  // namespace

Checkpoint Assembly::checkpoint() const {
  return {a_.prev,        a_.cur,           a_.open,   a_.stitches.size(), out_.colors.size(),
          out_.threads.size(), out_.stops.size(), cur_thread_, last_obj_, last_tie_off_,
          carried_,       pending_,         branching_};
}

// The state as kept before an object, the lists cut to their lengths then.
void Assembly::restore(const Checkpoint& c) {
  const Kept& k = *prior_;
  // Room for a plan the size of the kept one, in the capacity a whole
  // assembly grows to: the lists are not moved while sewing, and edit after
  // edit the allocator hands back the blocks of the plan before.
  const std::size_t room = plan_room(k.plan.size());
  a_.stitches.reserve(room);
  a_.meta.reserve(room);
  a_.stitches.clear();
  a_.meta.clear();
  k.plan.append_to(0, c.stitches, a_.stitches, a_.meta);
  if (c.stitches > 0) taken_.push_back({0, 0, c.stitches});
  out_.colors.assign(k.lists.colors.begin(), k.lists.colors.begin() + static_cast<std::ptrdiff_t>(c.colors));
  out_.threads.assign(k.lists.threads.begin(), k.lists.threads.begin() + static_cast<std::ptrdiff_t>(c.threads));
  out_.stops.assign(k.lists.stops.begin(), k.lists.stops.begin() + static_cast<std::ptrdiff_t>(c.stops));
  restore_position(c);
}

// The pen, thread and tie state of a checkpoint; the lists stay as they are.
void Assembly::restore_position(const Checkpoint& c) {
  a_.prev = c.prev;
  a_.cur = c.cur;
  a_.open = c.open;
  cur_thread_ = c.cur_thread;
  last_obj_ = c.last_obj;
  last_tie_off_ = c.last_tie_off;
  carried_ = c.carried;
  pending_ = c.pending;
  branching_ = c.branching;
}

bool Assembly::same_settings() const {
  return prior_->sewing == sewing_ && prior_->threads == design_.threads && prior_->hoop == design_.hoop;
}

// The first object to sew: the kept state is restored before it. Objects
// before the first changed one are kept unless one of them looked at a
// changed object (or a run of following objects reached one).
std::size_t Assembly::resume() {
  if (!prior_ || !same_settings()) {
    prior_ = nullptr;
    return 0;
  }
  const auto& now = design_.objects;
  const auto& was = prior_->objects;
  const std::size_t n = now.size(), m = was.size(), common = std::min(n, m);
  while (same_head_ < common && same_object(now[same_head_], was[same_head_])) ++same_head_;
  while (same_tail_ < common - same_head_ && same_object(now[n - 1 - same_tail_], was[m - 1 - same_tail_])) {
    ++same_tail_;
  }
  find_affected(n, m);
  const std::size_t first = affected_.empty() ? same_head_ : affected_.front();
  restore(prior_->before[first]);
  std::copy(prior_->before.begin(), prior_->before.begin() + static_cast<std::ptrdiff_t>(first), before_.begin());
  std::copy(prior_->reach.begin(), prior_->reach.begin() + static_cast<std::ptrdiff_t>(first), reach_.begin());
  return first;
}

// The unchanged objects before the first changed one that looked at a change.
void Assembly::find_affected(std::size_t n, std::size_t m) {
  const std::size_t p = same_head_;
  if (changes_unseen_from_before(n, m)) return;
  std::vector<geom::BBox> boxes;
  for (std::size_t j = p; j < n - same_tail_; ++j) {
    if (!cache_.area_rings(j).empty()) boxes.push_back(cache_.keyed_area(j).outline->bbox);
  }
  for (std::size_t j = p; j < m - same_tail_; ++j) boxes.push_back(cover_box(prior_->objects[j]));
  if (boxes.size() > kChangedBoxesTestedApart) {
    geom::BBox all;
    for (const auto& b : boxes) all.extend(b);
    boxes = {all};
  } else {
    changes_apart_ = true;
  }
  for (std::size_t i = 0; i < p; ++i) {
    if (looked_at_change(prior_->reach[i], p, boxes)) affected_.push_back(i);
  }
}

// True when every changed object, in its place, is seen alike from before
// (a trim or branching changed): no earlier object looked at a change.
bool Assembly::changes_unseen_from_before(std::size_t n, std::size_t m) const {
  if (n != m) return false;
  const auto& now = design_.objects;
  const auto& was = prior_->objects;
  for (std::size_t j = same_head_; j < n - same_tail_; ++j) {
    if (!seen_alike_from_before(now[j], was[j])) return false;
  }
  return true;
}

// True when what an object looked at beyond itself may have changed: a run
// of following objects reached a changed one, a search for covers met a
// changed box, or a chain of covers is found differently.
bool Assembly::looked_at_change(const Reach& r, std::size_t p, const std::vector<geom::BBox>& changed) {
  const auto meets_changed = [&](const geom::BBox& box) {
    return std::any_of(changed.begin(), changed.end(),
                       [&](const geom::BBox& b) { return branch::boxes_meet(box, b); });
  };
  if (r.until >= p || meets_changed(r.box)) return true;
  // The box holds every chain's search box: the chains are read only when it meets a change.
  if (!r.chains || !meets_changed(r.chains_box)) return false;
  for (const Kept::Chain& c : *r.chains) {
    if (!meets_changed(c.search_box())) continue;
    if (!(changes_apart_ ? chain_kept(c) : same_chain(c, changed))) return true;
  }
  return false;
}

namespace {

// True when a cover in this box would join the chain: it holds an end of the
// move or meets one of the chain's links.
bool grows_chain(const geom::BBox& box, const Kept::Chain& c, const std::vector<geom::BBox>& links) {
  for (const Pt& p : {c.a, c.b}) {
    if (branch::boxes_meet(box, geom::BBox::spanning(p, p))) return true;
  }
  return std::any_of(links.begin(), links.end(), [&](const geom::BBox& l) { return branch::boxes_meet(box, l); });
}

}  // namespace

// True when the chain is the same in this design: it held no changed object,
// and no changed box holds an end of the move or meets a box of the chain
// (through which a changed object could join it).
bool Assembly::same_chain(const Kept::Chain& c, const std::vector<geom::BBox>& changed) {
  std::vector<geom::BBox> links;
  for (std::size_t j : c.found) {
    const auto now = kept_index(static_cast<std::int64_t>(j));
    if (!now) return false;
    links.push_back(cache_.keyed_area(static_cast<std::size_t>(*now)).outline->bbox);
  }
  const geom::BBox search = c.search_box();
  for (const geom::BBox& b : changed) {
    if (branch::boxes_meet(b, search) && grows_chain(b, c, links)) return false;
  }
  return true;
}

// True when the chain is found again in this design: it held no changed
// object, and no changed object it would take (a later cover of a colour it
// takes, meeting its search box) holds an end of the move or meets one of its
// links, through which the chain would grow. The kept objects it did not take
// it still does not take.
bool Assembly::chain_kept(const Kept::Chain& c) {
  std::vector<geom::BBox> links;
  links.reserve(c.found.size());
  for (std::size_t j : c.found) {
    const auto box = kept_cover_box(j);
    if (!kept_index(static_cast<std::int64_t>(j)) || !box) return false;
    links.push_back(*box);
  }
  const geom::BBox search = c.search_box();
  for (const CoverMember& mem : changed_members()) {
    if (mem.object < c.from || !hides_thread(mem.object, c.thread)) continue;
    if (branch::boxes_meet(mem.box, search) && grows_chain(mem.box, c, links)) return false;
  }
  return true;
}

// The index in this design of an object of the kept design (none for a
// changed one); -1, no object, stays -1.
std::optional<std::int64_t> Assembly::kept_index(std::int64_t old) const {
  const auto n = static_cast<std::int64_t>(design_.objects.size());
  const auto m = static_cast<std::int64_t>(prior_->objects.size());
  const auto head = static_cast<std::int64_t>(same_head_), tail = static_cast<std::int64_t>(same_tail_);
  if (old < head) return old;
  if (old >= m - tail) return old + (n - m);
  return std::nullopt;
}

// A kept state in this design's numbering, its lists moved by the shifts;
// none when it names a changed object.
std::optional<Checkpoint> Assembly::kept_state(const Checkpoint& c, std::int64_t stitch_shift,
                                               std::int64_t color_shift, std::int64_t thread_shift,
                                               std::int64_t stop_shift) const {
  Checkpoint out = c;
  const auto moved = [](std::size_t v, std::int64_t by) { return static_cast<std::size_t>(static_cast<std::int64_t>(v) + by); };
  out.stitches = moved(c.stitches, stitch_shift);
  out.colors = moved(c.colors, color_shift);
  out.threads = moved(c.threads, thread_shift);
  out.stops = moved(c.stops, stop_shift);
  const auto last = kept_index(c.last_obj);
  if (!last) return std::nullopt;
  out.last_obj = static_cast<std::int32_t>(*last);
  if (c.branching) {
    const auto b = kept_index(static_cast<std::int64_t>(*c.branching));
    if (!b) return std::nullopt;
    out.branching = static_cast<std::size_t>(*b);
  }
  return out;
}


// True for an object whose sewing is the kept one when the state before it is
// the kept state: an unchanged object after the changed ones, or one before
// them that looked at no change.
bool Assembly::unchanged_and_unaffected(std::size_t oi) const {
  if (oi >= design_.objects.size() - same_tail_) return true;
  return oi < same_head_ && !std::binary_search(affected_.begin(), affected_.end(), oi);
}

// The first object after an unchanged and unaffected one that must be sewn:
// the next affected or changed one, or the end.
std::size_t Assembly::next_to_sew(std::size_t oi) const {
  const std::size_t n = design_.objects.size();
  if (oi >= n - same_tail_) return n;
  const auto it = std::upper_bound(affected_.begin(), affected_.end(), oi);
  return it == affected_.end() ? same_head_ : std::min(*it, same_head_);
}

// A kept object's reach in this design's numbering.
Reach Assembly::kept_reach(const Reach& r) const {
  Reach out = r;
  out.until = static_cast<std::size_t>(*kept_index(static_cast<std::int64_t>(r.until)));
  if (!r.chains || design_.objects.size() == prior_->objects.size()) return out;
  // Every object a chain names comes after the one that searched it: when
  // that one is kept, so are they.
  auto chains = std::make_shared<std::vector<Kept::Chain>>(*r.chains);
  for (Kept::Chain& c : *chains) {
    c.from = static_cast<std::size_t>(*kept_index(static_cast<std::int64_t>(c.from)));
    for (std::size_t& j : c.found) j = static_cast<std::size_t>(*kept_index(static_cast<std::int64_t>(j)));
  }
  out.chains = std::move(chains);
  return out;
}

// The kept states and reaches of kept objects from..until, as those of the
// objects from `at` on, when no object moved in the numbering: every object
// they name keeps its index, and only the list lengths move.
void Assembly::take_kept_states(std::size_t from, std::size_t until, std::size_t at, const ListShifts& by) {
  const auto moved = [](std::size_t v, std::int64_t d) { return static_cast<std::size_t>(static_cast<std::int64_t>(v) + d); };
  const auto offset = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
  std::copy(prior_->before.begin() + offset(from), prior_->before.begin() + offset(until), before_.begin() + offset(at));
  std::copy(prior_->reach.begin() + offset(from), prior_->reach.begin() + offset(until), reach_.begin() + offset(at));
  for (std::size_t k = at; k < at + (until - from); ++k) {
    Checkpoint& c = before_[k];
    c.stitches = moved(c.stitches, by.stitches);
    c.colors = moved(c.colors, by.colors);
    c.threads = moved(c.threads, by.threads);
    c.stops = moved(c.stops, by.stops);
  }
}

// When the state before an unchanged and unaffected object is the kept state
// before it, the kept plan from it up to the next object to sew is taken over
// (its object indices and stop places moved) instead of sewn; gives that
// next object.
std::optional<std::size_t> Assembly::splice(std::size_t oi) {
  if (!prior_ || a_.over_budget || !unchanged_and_unaffected(oi)) return std::nullopt;
  const std::size_t n = design_.objects.size(), m = prior_->objects.size();
  const std::size_t to = next_to_sew(oi);
  // Objects before the changed ones keep their indices; the others move by n - m.
  const std::size_t from = oi < same_head_ ? oi : oi + m - n;
  const std::size_t until = to <= same_head_ ? to : to + m - n;
  const Checkpoint& was = prior_->before[from];
  const Checkpoint& end = prior_->before[until];
  const auto shift = [](std::size_t now, std::size_t then) {
    return static_cast<std::int64_t>(now) - static_cast<std::int64_t>(then);
  };
  const std::int64_t ds = shift(a_.stitches.size(), was.stitches), dc = shift(out_.colors.size(), was.colors),
                     dt = shift(out_.threads.size(), was.threads), dp = shift(out_.stops.size(), was.stops);
  const auto here = kept_state(was, ds, dc, dt, dp);
  // Sewing reads whether anything was sewn yet besides the state.
  if (!here || !same_state(*here, checkpoint()) || (was.stitches == 0) != a_.stitches.empty()) return std::nullopt;
  if (a_.stitches.size() + (end.stitches - was.stitches) > a_.budget) return std::nullopt;
  const std::size_t kept_from = a_.meta.size();
  prior_->plan.append_to(was.stitches, end.stitches, a_.stitches, a_.meta);
  // With the numbering unchanged the stretch is the kept one as it was.
  if (n == m && end.stitches > was.stitches) taken_.push_back({kept_from, was.stitches, end.stitches - was.stitches});
  if (n != m) {
    // The kept stitches name unchanged objects only (the state before `from`
    // names none that changed), so each index moves by the tail's shift or not at all.
    const auto tail = static_cast<std::int32_t>(m - same_tail_);
    const auto by = static_cast<std::int32_t>(static_cast<std::int64_t>(n) - static_cast<std::int64_t>(m));
    for (auto it = a_.meta.begin() + static_cast<std::ptrdiff_t>(kept_from); it != a_.meta.end(); ++it) {
      if (it->object >= tail) it->object += by;
    }
  }
  const auto& lists = prior_->lists;
  out_.colors.insert(out_.colors.end(), lists.colors.begin() + static_cast<std::ptrdiff_t>(was.colors),
                     lists.colors.begin() + static_cast<std::ptrdiff_t>(end.colors));
  out_.threads.insert(out_.threads.end(), lists.threads.begin() + static_cast<std::ptrdiff_t>(was.threads),
                      lists.threads.begin() + static_cast<std::ptrdiff_t>(end.threads));
  for (std::size_t k = was.stops; k < end.stops; ++k) {
    StopEntry stop = lists.stops[k];
    stop.index = static_cast<std::size_t>(static_cast<std::int64_t>(stop.index) + ds);
    out_.stops.push_back(std::move(stop));
  }
  if (n == m) {
    take_kept_states(from, until, oi, {ds, dc, dt, dp});
  } else {
    for (std::size_t k = from; k < until; ++k) {
      const std::size_t at = k - from + oi;
      before_[at] = *kept_state(prior_->before[k], ds, dc, dt, dp);
      reach_[at] = kept_reach(prior_->reach[k]);
    }
  }
  restore_position(*kept_state(end, ds, dc, dt, dp));
  return to;
}

// The objects for the next assembly: the kept pages whose objects are all
// unchanged and in their places are shared whole, and every unchanged object
// is shared with the kept assembly; changed objects are copied.
Kept::Objects Assembly::kept_objects() const {
  using Page = Kept::Objects::Page;
  constexpr std::size_t kPage = Kept::Objects::kPage;
  const std::size_t n = design_.objects.size(), m = prior_ ? prior_->objects.size() : 0;
  // The changed objects, [first_changed, after_changed); all of them without a kept assembly.
  const std::size_t first_changed = prior_ ? same_head_ : 0, after_changed = prior_ ? n - same_tail_ : n;
  Kept::Objects out;
  out.count = n;
  out.pages.reserve((n + kPage - 1) / kPage);
  for (std::size_t start = 0; start < n; start += kPage) {
    const std::size_t end = std::min(n, start + kPage);
    const bool unchanged = first_changed >= after_changed || end <= first_changed || start >= after_changed;
    if (prior_ && n == m && unchanged) {
      out.pages.push_back(prior_->objects.pages[start / kPage]);
      continue;
    }
    auto page = std::make_shared<Page>();
    page->reserve(end - start);
    for (std::size_t i = start; i < end; ++i) {
      if (i < first_changed || i >= after_changed) {
        page->push_back(prior_->objects.ptr(i < first_changed ? i : i + m - n));
      } else {
        page->push_back(std::make_shared<const design::EmbObject>(design_.objects[i]));
      }
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

namespace {

// New lists holding the assembler's stitches of each stretch, in order. Lists
// for most of a plan take the spare lists, with the room a re-sewn plan is
// given, so that the spare lists hold the next such copy even when an edit
// makes the plan a little longer.
std::shared_ptr<Kept::Lists> copied_lists(const Asm& a, const std::vector<std::pair<std::size_t, std::size_t>>& stretches) {
  std::size_t total = 0;
  for (const auto& [from, to] : stretches) total += to - from;
  const bool most = total > a.stitches.size() / 2;
  auto lists = std::make_shared<Kept::Lists>();
  if (most) {
    SpareLists& spare = spare_lists();
    lists->stitches = std::move(spare.stitches);
    lists->meta = std::move(spare.meta);
    lists->stitches.clear();
    lists->meta.clear();
  }
  const std::size_t room = most ? plan_room(a.stitches.size()) : total;
  lists->stitches.reserve(room);
  lists->meta.reserve(room);
  const auto at = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
  for (const auto& [from, to] : stretches) {
    lists->stitches.insert(lists->stitches.end(), a.stitches.begin() + at(from), a.stitches.begin() + at(to));
    lists->meta.insert(lists->meta.end(), a.meta.begin() + at(from), a.meta.begin() + at(to));
  }
  return lists;
}

}  // namespace

// The plan for the next assembly: the stretches taken over from the kept
// plan as its pieces, what was sewn copied into new lists of its own; copied
// whole when that would leave it in too many pieces.
Kept::Plan Assembly::kept_plan() const {
  const std::size_t size = a_.stitches.size();
  // The sewn stretches, between the taken ones.
  std::vector<std::pair<std::size_t, std::size_t>> sewn;
  std::size_t pos = 0, total = 0;
  for (const Taken& t : taken_) {
    if (t.at > pos) sewn.emplace_back(pos, t.at);
    pos = t.at + t.count;
  }
  if (pos < size) sewn.emplace_back(pos, size);
  for (const auto& [a, b] : sewn) total += b - a;
  // One list for every sewn stretch, in order.
  const Kept::Plan fresh{{{copied_lists(a_, sewn), 0, total}}};
  Kept::Plan out;
  std::size_t next = 0, in_fresh = 0;
  const auto sewn_before = [&](std::size_t at) {
    for (; next < sewn.size() && sewn[next].first < at; ++next) {
      const std::size_t n = sewn[next].second - sewn[next].first;
      fresh.pieces_of(in_fresh, in_fresh + n, out.pieces);
      in_fresh += n;
    }
  };
  for (const Taken& t : taken_) {
    sewn_before(t.at);
    prior_->plan.pieces_of(t.from, t.from + t.count, out.pieces);
  }
  sewn_before(size);
  if (out.pieces.size() > kMostPieces) out.pieces = {{copied_lists(a_, {{0, size}}), 0, size}};
  return out;
}

// The objects, settings, states and plan before its finish, for the next
// assembly. Unchanged objects are shared with the kept assembly, not copied.
void Assembly::keep() {
  auto k = std::make_shared<Kept>();
  k->objects = kept_objects();
  k->threads = design_.threads;
  k->hoop = design_.hoop;
  k->sewing = sewing_;
  k->before = std::move(before_);
  k->reach = std::move(reach_);
  k->plan = kept_plan();
  k->lists.colors = out_.colors;
  k->lists.threads = out_.threads;
  k->lists.stops = out_.stops;
  // Carried on even when this assembly needed no covers.
  if (covers_ || (prior_ && prior_->covers)) {
    covers();
    k->covers = covers_;
  }
  kept_ = std::move(k);
}

}  // namespace detail
}  // namespace stitch::plan
