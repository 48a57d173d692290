#pragma once
// The plan assembly's own declarations, shared by its files: the objects'
// geometry met on the way, the move a rule looks at, the kept assembly with
// its checkpoints, and the assembly with one method per step.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "stitch/branch.hpp"
#include "stitch/branch_memo.hpp"
#include "stitch/plan.hpp"

namespace stitch::plan {
namespace detail {

using design::params::Style;
using design::params::Tie;
using design::params::Trim;
using geom::Pt;

// Plan positions are integer tenths of a millimetre.
constexpr double kTenthsPerMm = 10.0;
// Moves shorter than half a tenth round to no movement.
constexpr double kSamePositionTenths = 0.5;
// A fill's cover reaches this far past its outline (the pull of its stitches).
constexpr double kCoverGrowthMm = 0.3;
// Margin beyond a grown box for the arcs of the growth (far above their error).
constexpr double kBoxSlackMm = 0.01;
// A satin column hides travel within this distance of its rails.
constexpr double kColumnGrowthMm = 0.5;
// Chains of covers one assembly remembers, and the bytes their object
// numbers may take, however many moves a design makes.
constexpr std::size_t kChainsLimit = 65'536;
constexpr std::size_t kChainsBytes = std::size_t{32} << 20;

inline double unit_dist(std::array<std::int32_t, 2> a, std::int32_t x, std::int32_t y) {
  const double dx = static_cast<double>(x) - a[0], dy = static_cast<double>(y) - a[1];
  return std::sqrt(dx * dx + dy * dy);
}

inline std::array<std::int32_t, 2> units_of(Pt p) { return {to_units(p.x), to_units(p.y)}; }

inline bool top_or_underlay(Stage s) { return s == Stage::Top || s == Stage::Underlay; }

// An object whose top stitching hides travel sewn before it, by other objects
// or under its own top: open fills (contour rings, motifs, stipples, sparse
// rows) leave such travel showing between their lines.
bool is_cover_candidate(const design::EmbObject& obj);
// A satin or zigzag column, which hides travel between its rails.
bool is_satin_column(const design::EmbObject& obj);

// One value per object, made in pages on first use: an assembly after an
// edit looks at few objects, and clearing a value for every object of a large
// design would cost more than the edit.
template <class T>
class PerObject {
 public:
  explicit PerObject(std::size_t objects) : pages_((objects + kPage - 1) / kPage) {}
  T& operator[](std::size_t i) {
    auto& page = pages_[i / kPage];
    if (!page) page = std::make_unique<std::array<T, kPage>>();
    return (*page)[i % kPage];
  }

 private:
  // Objects per page: a few kilobytes of values, few pages per edit.
  static constexpr std::size_t kPage = 64;
  std::vector<std::unique_ptr<std::array<T, kPage>>> pages_;
};

// Per-assembly lazily computed geometry of the objects.
struct ObjectCache {
  const design::Design& design;
  PerObject<std::optional<geom::RingSet>> area;
  PerObject<std::optional<geom::RingSet>> own;               // the object's rings
  PerObject<std::optional<std::vector<geom::BBox>>> boxes;  // per ring of the object
  PerObject<std::shared_ptr<const geom::RingSet>> column;
  PerObject<std::optional<geom::BBox>> rings_box;
  PerObject<std::optional<branch::ShapeId>> area_key;
  PerObject<std::shared_ptr<const branch::Outline>> area_outline;

  explicit ObjectCache(const design::Design& d)
      : design(d), area(d.objects.size()), own(d.objects.size()), boxes(d.objects.size()), column(d.objects.size()),
        rings_box(d.objects.size()), area_key(d.objects.size()), area_outline(d.objects.size()) {}

  // The object's rings, flattened once per assembly.
  const geom::RingSet& rings(std::size_t i) {
    if (!own[i]) own[i] = design.objects[i].rings();
    return *own[i];
  }
  const std::vector<geom::BBox>& ring_boxes(std::size_t i) {
    if (!boxes[i]) {
      boxes[i].emplace();
      for (const auto& r : rings(i)) boxes[i]->push_back(geom::BBox::of(r));
    }
    return *boxes[i];
  }

  static std::vector<Pt> flat(const geom::RingSet& rings) {
    std::vector<Pt> all;
    for (const auto& r : rings) all.insert(all.end(), r.begin(), r.end());
    return all;
  }

  // The area rings with their shape key and outline, for the cover searches.
  branch::Keyed keyed_area(std::size_t i) {
    const geom::RingSet& r = area_rings(i);
    if (!area_key[i]) area_key[i] = branch::shape_id(r);
    if (!area_outline[i]) area_outline[i] = branch::outline_of(r, area_key[i]->key);
    return {&r, area_key[i]->key, area_outline[i].get(), area_key[i]->check};
  }

  // The rings of the object's cover (simplified).
  const geom::RingSet& area_rings(std::size_t i) {
    if (!area[i]) area[i] = branch::simplified_cover(design::area_rings(design.objects[i]).value_or(geom::RingSet{}));
    return *area[i];
  }
  // False when p lies clearly outside the cover, found from the box of the
  // object's rings alone (the grown rings stay within the grown box).
  bool may_cover(std::size_t i, Pt p) {
    if (!rings_box[i]) rings_box[i] = geom::BBox::of(flat(rings(i)));
    const geom::BBox b = rings_box[i]->grown(kCoverGrowthMm + kBoxSlackMm);
    return b.min_x <= p.x && p.x <= b.max_x && b.min_y <= p.y && p.y <= b.max_y;
  }
  // Whether the object's stitching hides travel at all: an area style with rings.
  bool has_cover(std::size_t i) {
    const auto& obj = design.objects[i];
    const bool takes = (design::params::fills_area(obj.style) && obj.style != Style::Applique) ||
                       (obj.style == Style::Applique && obj.shape.is<design::Text>());
    return takes && std::ranges::any_of(ring_boxes(i), [](const geom::BBox& b) { return !b.is_empty(); });
  }
  // True when the segment lies inside the object's cover grown by
  // kCoverGrowthMm. Only the rings whose grown boxes meet the segment's box
  // are asked: no other ring reaches its points, so the answer is the whole
  // cover's, while a long word or a fill with many holes is never looked at
  // whole for a move inside one letter.
  bool covers(std::size_t i, Pt a, Pt b) {
    if (!has_cover(i)) return false;
    const geom::BBox seg = geom::BBox::spanning(a, b).grown(kCoverGrowthMm + kBoxSlackMm);
    const geom::RingSet& all = rings(i);
    const std::vector<geom::BBox>& box = ring_boxes(i);
    geom::RingSet near;
    for (std::size_t r = 0; r < all.size(); ++r) {
      if (branch::boxes_meet(box[r], seg)) near.push_back(all[r]);
    }
    if (near.empty()) return false;
    return covered_within(near, kCoverGrowthMm, a, b);
  }
  const geom::RingSet& column_rings(std::size_t i) {
    if (!column[i]) column[i] = branch::offset_cached(rings(i), kColumnGrowthMm);
    return *column[i];
  }
};

// An object that may hide travel, with the outline box its cover is found by.
struct CoverMember {
  std::size_t object;
  geom::BBox box;
};

// The cover candidates' outline boxes bucketed in a grid (plan_covers.cpp).
class CoverIndex;

// A distance between plan positions, in tenths of a millimetre. Settings given
// in millimetres become this type once, so that a comparison between the two
// units cannot be written by accident.
struct Tenths {
  double value = 0.0;
  static constexpr Tenths of_mm(double mm) { return Tenths{mm * kTenthsPerMm}; }
  constexpr auto operator<=>(const Tenths&) const = default;
};

inline Tenths tenths_between(std::array<std::int32_t, 2> a, std::array<std::int32_t, 2> b) {
  return Tenths{unit_dist(a, b[0], b[1])};
}

// Closer than this the needle is already there: the move rounds to no movement.
constexpr Tenths kSamePosition{kSamePositionTenths};

// Sewing settings in the units the assembly compares them in.
struct Settings {
  Tenths trim;     // longer moves are trimmed
  Tenths sew_gap;  // shorter moves are stitched over
  bool ties;
  bool hidden;
  bool return_to_start;

  static Settings of(const design::params::Sewing& s) {
    return {Tenths::of_mm(s.trim_len), Tenths::of_mm(std::max(std::min(s.sew_gap, s.trim_len), 0.0)), s.ties,
            s.hidden_travel, s.return_to_start};
  }
};

// Everything a move rule looks at: the block, where it starts and how far away that is.
struct Move {
  std::size_t object;
  std::int32_t idx;
  std::size_t k;
  const std::vector<Block>& blocks;
  std::size_t thread;
  Trim trim_mode;
  Pt from;                        // current position (mm)
  Pt to;                          // the block's first point P (mm)
  std::array<std::int32_t, 2> p;  // P in plan units
  Tenths d;

  const Block& block() const { return blocks[k]; }
  Stage stage() const { return block().stage; }
};

}  // namespace detail

// One assembly kept for the next: the objects and settings it was made from,
// the state before each object with what each looked at, and the plan before
// its finish.
struct Kept {
  // The state of the assembly before an object is sewn.
  struct Checkpoint {
    std::optional<geom::Pt> prev;
    std::array<std::int32_t, 2> cur{0, 0};
    bool open = false;
    std::size_t stitches = 0, colors = 0, threads = 0, stops = 0;  // lengths of the lists
    std::optional<std::size_t> cur_thread;
    std::int32_t last_obj = -1;
    design::params::Tie last_tie_off = design::params::Tie::Small;
    design::params::Trim carried = design::params::Trim::Auto;
    bool pending = false;
    std::optional<std::size_t> branching;
  };
  // What sewing one object looked at beyond itself: the boxes of its searches
  // for covers (an object whose cover box misses them was never looked at),
  // its chains of covers and the last object a run of following objects
  // reached (one past the last object when it ran to the end).
  // A chain of covers found from the ends of a move, with what it found: it
  // depends on a changed object only when found again it differs.
  struct Chain {
    std::size_t from = 0;
    std::size_t thread = 0;
    geom::Pt a, b;
    std::vector<std::size_t> found;
    // The box the chain was searched in: that of the move's ends.
    geom::BBox search_box() const;
  };
  struct Reach {
    geom::BBox box;
    std::size_t until = 0;
    std::shared_ptr<std::vector<Chain>> chains;  // shared by the assemblies that keep the object
    geom::BBox chains_box;                       // around the search boxes of the chains
  };

  // The objects in pages shared between kept assemblies: an edit makes new
  // pages only where objects changed, and shares each unchanged object.
  struct Objects {
    // Objects per page: few pages to copy for a large design, few objects to
    // copy per changed page.
    static constexpr std::size_t kPage = 256;
    using Page = std::vector<std::shared_ptr<const design::EmbObject>>;
    std::vector<std::shared_ptr<const Page>> pages;
    std::size_t count = 0;

    std::size_t size() const { return count; }
    const std::shared_ptr<const design::EmbObject>& ptr(std::size_t i) const { return (*pages[i / kPage])[i % kPage]; }
    const design::EmbObject& operator[](std::size_t i) const { return *ptr(i); }
  };

  Objects objects;
  std::vector<design::Thread> threads;
  design::Hoop hoop;
  design::params::Sewing sewing;
  std::vector<Checkpoint> before;  // one per object, then the state before the finish
  std::vector<Reach> reach;        // one per object
  // One list of stitches with their records.
  struct Lists {
    std::vector<Stitch> stitches;
    std::vector<Meta> meta;
    Lists() = default;
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    ~Lists();
  };
  // A stretch of the plan: `count` stitches of the lists from `from` on.
  struct Piece {
    std::shared_ptr<const Lists> lists;
    std::size_t from = 0, count = 0;
  };
  // The plan before its finish, in pieces of lists shared between kept
  // assemblies: after an edit, the stretches taken over from the kept plan
  // stay pieces of the lists they were in, and only what was sewn is copied.
  struct Plan {
    std::vector<Piece> pieces;
    std::size_t size() const;
    // Appends stitches [from, to) and their records to the lists.
    void append_to(std::size_t from, std::size_t to, std::vector<Stitch>& stitches, std::vector<Meta>& meta) const;
    // Appends the pieces of stitches [from, to) to `out`.
    void pieces_of(std::size_t from, std::size_t to, std::vector<Piece>& out) const;
  };
  Plan plan;
  Pattern lists;  // colours, threads and stops; no stitches
  // The cover index, when the assembly built one.
  std::shared_ptr<const detail::CoverIndex> covers;

  Kept() = default;
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
};

namespace detail {

using Checkpoint = Kept::Checkpoint;
using Reach = Kept::Reach;

// The assembly of one plan: the assembler and the state carried between blocks
// and objects, with one method per step.
class Assembly {
 public:
  Assembly(const design::Design& design, const design::params::Sewing& sewing, const Kept* prior = nullptr,
           bool scratch = false)
      : design_(design), sewing_(sewing), settings_(Settings::of(sewing)), a_(Asm::for_sewing(sewing)),
        cache_(design), light_(design.threads.size()), prior_(prior) {
    // Re-sewing makes its room when it restores the kept plan; a scratch
    // assembly sews one object at a time.
    if (!prior_ && !scratch) reserve_stitches();
  }

  std::expected<Pattern, std::string> run();
  // On a scratch assembly: sews the object alone, arriving from where the
  // object before it ends, for what its searches leave in the memo tables.
  void sew_ahead(std::size_t oi);
  // What the run sews is kept for the next assembly (see kept); a plain
  // assembly, whose caller keeps nothing, skips the copy.
  void keep_for_next() { keeping_ = true; }
  // What this assembly leaves for the next one (after run, when it succeeded).
  std::shared_ptr<Kept> kept() { return std::move(kept_); }

  // What sewing the current object looks at beyond itself.
  void looked_in(const geom::BBox& box) { reach_[current_].box.extend(box); }
  void looked_until(std::size_t j) { reach_[current_].until = std::max(reach_[current_].until, j); }

  // Facts the move rules read.
  const design::EmbObject& obj(std::size_t i) const { return design_.objects[i]; }
  const Settings& settings() const { return settings_; }
  bool pending() const { return pending_; }
  bool top_seen() const { return top_seen_; }
  bool travel_auto(const Move& m) const { return obj(m.object).seq.travel == design::params::Travel::Auto; }
  bool would_trim(const Move& m) const {
    return m.trim_mode != Trim::Never && !pending_ && m.d > settings_.trim;
  }
  bool has_cover(std::size_t i) { return cache_.has_cover(i); }
  const geom::RingSet& rings(std::size_t i) { return cache_.rings(i); }
  bool covers(std::size_t i, Pt a, Pt b) { return cache_.covers(i, a, b); }
  bool may_cover(std::size_t i, Pt p) { return cache_.may_cover(i, p); }
  const geom::RingSet& area_rings(std::size_t i) { return cache_.area_rings(i); }
  const geom::RingSet& column_rings(std::size_t i) { return cache_.column_rings(i); }
  std::size_t objects() const { return design_.objects.size(); }
  std::optional<std::size_t> branching() const { return branching_; }
  branch::Keyed keyed_area(std::size_t i) { return cache_.keyed_area(i); }
  // Covers of objects from `from` on that may hide travel of the thread and lie
  // near the move, in object order.
  std::vector<branch::Keyed> later_covers(std::size_t from, std::size_t thread, const Move& m);
  // The cover index, built on first use: after an edit, from the kept members
  // of the unchanged objects and the members of the changed ones.
  const CoverIndex& covers();
  std::shared_ptr<const CoverIndex> make_covers();
  // The cover members of the changed objects, in object order.
  const std::vector<CoverMember>& changed_members();
  // The route of the move, as branch::route_under_connected finds it with the
  // allowance given, under the covers of later_covers that a chain of
  // overlapping outline boxes links to an end of the move: all that can join
  // the hidden region of a move without targets, found from the ends outwards
  // rather than over the whole search box.
  std::optional<std::vector<Pt>> route_under_chain(const Move& m, double allowance);
  // The objects of that chain, in order.
  std::vector<std::size_t> chained(std::size_t from, std::size_t thread, Pt a, Pt b);

  // Indices from `first` on of the blocks whose section outline box (as
  // branch::Outline makes it) meets the box, in order. The boxes of the blocks
  // of the object being sewn are worked out once.
  std::vector<std::size_t> sections_near(const std::vector<Block>& blocks, const geom::BBox& box, std::size_t first);

  // Moves the rules make.
  void travel_along(const std::vector<Pt>& path, const Move& m) { a_.travel_along(path, m.idx); }
  void stitch_over(const Move& m) { a_.push(m.p[0], m.p[1], Cmd::Stitch, m.idx, Stage::Travel); }
  void straight_travel(const Move& m);
  void jump(const Move& m);

 private:
  void sew_object(std::size_t oi);
  void sew_block(std::size_t oi, std::size_t k, const std::vector<Block>& blocks);
  void change_thread(std::size_t thread, std::int32_t idx);
  void operator_stop(const Block& blk, std::size_t oi);
  void move_to_block(const Move& m);
  void start_thread_at(const Move& m);
  void sew_rest(const Block& blk, std::int32_t idx);
  void after_block(const Block& blk, std::size_t oi);
  void after_object(std::size_t oi, bool had_blocks);
  void tie_off_and_trim() { a_.finish_thread(last_tie_off_, settings_.ties, last_obj_); }
  void finish();
  void reserve_stitches();
  void drop_trailing_stops();
  void open_color(std::size_t thread);
  double lightness_of(std::size_t thread);
  // Whether the object's thread can hide travel of this thread: the same thread,
  // or one at most a little lighter.
  bool hides_thread(std::size_t object, std::size_t thread);

  // Re-sewing after an edit: where to start, whether the rest of the kept
  // plan can be taken from an object on, and what to keep.
  Checkpoint checkpoint() const;
  void restore(const Checkpoint& c);
  void restore_position(const Checkpoint& c);
  bool same_settings() const;
  std::size_t resume();
  void find_affected(std::size_t n, std::size_t m);
  bool changes_unseen_from_before(std::size_t n, std::size_t m) const;
  bool looked_at_change(const Reach& r, std::size_t p, const std::vector<geom::BBox>& changed);
  bool same_chain(const Kept::Chain& c, const std::vector<geom::BBox>& changed);
  bool chain_kept(const Kept::Chain& c);
  std::optional<geom::BBox> kept_cover_box(std::size_t old) const;
  std::optional<std::int64_t> kept_index(std::int64_t old) const;
  std::optional<Checkpoint> kept_state(const Checkpoint& c, std::int64_t stitch_shift, std::int64_t color_shift,
                                       std::int64_t thread_shift, std::int64_t stop_shift) const;
  bool unchanged_and_unaffected(std::size_t oi) const;
  std::size_t next_to_sew(std::size_t oi) const;
  Reach kept_reach(const Reach& r) const;
  // How far the plan's lists before an object moved from the kept plan's.
  struct ListShifts {
    std::int64_t stitches, colors, threads, stops;
  };
  void take_kept_states(std::size_t from, std::size_t until, std::size_t at, const ListShifts& by);
  std::optional<std::size_t> splice(std::size_t oi);
  Kept::Objects kept_objects() const;
  Kept::Plan kept_plan() const;
  void keep();

  const design::Design& design_;
  design::params::Sewing sewing_;
  Settings settings_;
  Asm a_;
  Pattern out_;
  ObjectCache cache_;
  std::vector<std::optional<double>> light_;  // CIELAB lightness per palette thread
  std::shared_ptr<const CoverIndex> covers_;
  std::optional<std::size_t> cur_thread_;
  std::int32_t last_obj_ = -1;
  Tie last_tie_off_ = Tie::Small;
  Trim carried_ = Trim::Auto;
  bool pending_ = false;
  bool top_seen_ = false;
  std::optional<std::size_t> branching_;
  // Section boxes of the object being sewn, sorted by their left edge.
  struct SectionBox {
    geom::BBox box;
    std::size_t block;
  };
  const std::vector<Block>* section_blocks_ = nullptr;
  std::vector<SectionBox> section_boxes_;
  double widest_section_ = 0.0;

  // The kept assembly this one re-sews from (none for a whole assembly), and
  // how its objects line up with this design's: the first `same_head_` objects
  // and the last `same_tail_` objects are unchanged.
  const Kept* prior_ = nullptr;
  std::size_t same_head_ = 0;
  std::size_t same_tail_ = 0;
  // Unchanged objects before the changed ones that looked at a change, in order.
  std::vector<std::size_t> affected_;
  // Whether few enough objects changed for their cover boxes to be tested apart.
  bool changes_apart_ = false;
  // The cover members of the changed objects, worked out on first use.
  std::optional<std::vector<CoverMember>> changed_covers_;
  std::vector<Checkpoint> before_;
  std::vector<Reach> reach_;
  std::size_t current_ = 0;
  std::shared_ptr<Kept> kept_;
  bool keeping_ = false;
  // Stretches of the plan taken over unchanged from the kept plan, in order:
  // `count` stitches at `at` that were the kept plan's from `from` on.
  struct Taken {
    std::size_t at, from, count;
  };
  std::vector<Taken> taken_;
  // Chains already found in this assembly, by their ends and the covers
  // their search box held (moves between the same places meet the same chain).
  branch::memo::Table<std::uint64_t, std::uint64_t, std::vector<std::size_t>> chains_found_{kChainsLimit,
                                                                                            kChainsBytes};
  // Chains with the routes found under them, by the move's ends, its thread
  // and the first cover member from its object on.
  struct ChainRoute {
    std::vector<std::size_t> found;
    std::optional<std::vector<Pt>> route;
  };
  branch::memo::Table<std::uint64_t, std::uint64_t, std::shared_ptr<const ChainRoute>> chain_routes_{kChainsLimit,
                                                                                                     kChainsBytes};
  void record_chain(std::size_t from, std::size_t thread, const Move& m, std::vector<std::size_t> found);
};

// Threads an assembly sews ahead with when `running` assemblies (itself
// among them) share `cores`: its share of them less its own, at most `limit`.
unsigned sew_ahead_helpers(unsigned cores, unsigned running, unsigned limit);

// Threads that sew the objects an assembly has still to reach on scratch
// assemblies of the same design; each takes the next object the assembly has
// not reached. The assembly waits for an object a thread is sewing (its
// searches are nearly done) rather than search them again beside it. Stopped
// and joined when the assembly ends.
class SewAhead {
 public:
  SewAhead(const design::Design& design, const design::params::Sewing& sewing, std::size_t from,
           std::size_t until);
  SewAhead(const SewAhead&) = delete;
  SewAhead& operator=(const SewAhead&) = delete;
  ~SewAhead();
  // The assembly is about to sew this object.
  void reached(std::size_t oi);

 private:
  static constexpr int kWaiting = 0, kSewing = 1, kDone = 2;

  // Helper number `helper` sews ahead while the assembly's share of the cores holds it.
  void work(const design::Design& design, const design::params::Sewing& sewing, unsigned helper);

  std::vector<std::size_t> todo_;
  std::vector<std::atomic<int>> state_;  // per object to sew ahead: kWaiting, kSewing or kDone
  std::atomic<std::size_t> next_{0}, reached_{0};
  // Counts the assembly among those running while it lives.
  struct Running {
    Running();
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    unsigned now;  // assemblies running when this one started, itself among them
  };

  std::atomic<bool> stop_{false};
  unsigned cores_ = 1;  // the cores the process may use
  Running running_;     // declared before the workers: counted until they are joined
  std::vector<std::jthread> workers_;
};

}  // namespace detail
}  // namespace stitch::plan
