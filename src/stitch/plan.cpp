#include "stitch/plan.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <thread>

#include "autodigitize/color/color.hpp"
#include "polyops/polyops.hpp"
#include "stitch/box_chains.hpp"
#include "stitch/branch.hpp"
#include "stitch/branch_memo.hpp"
#include "stitch/cores.hpp"
#include "stitch/types/pieces.hpp"

namespace stitch::plan {
namespace {

using design::params::Style;
using design::params::Tie;
using design::params::Trim;
using geom::Pt;

// Plan positions are integer tenths of a millimetre.
constexpr double kTenthsPerMm = 10.0;
// Moves shorter than half a tenth round to no movement.
constexpr double kSamePositionTenths = 0.5;
// A tie is laid toward the first point farther than this from the tie point.
constexpr double kTieTargetMm = 0.3;
// Ties are this long: short enough to hide under the next stitches.
constexpr double kTieLengthMm = 0.6;
// Hidden travel stitches are at most this long, short enough to be covered.
constexpr double kTravelStitchMm = 2.5;
// `covered` samples a segment at least this often, finer than the narrowest
// gap a travel could slip out through.
constexpr double kCoverSampleMm = 0.8;
// A fill's cover reaches this far past its outline (the pull of its stitches).
constexpr double kCoverGrowthMm = 0.3;
// Margin beyond a grown box for the arcs of the growth (far above their error).
constexpr double kBoxSlackMm = 0.01;
// Outline boxes of cover shapes reach this far past their points (as in branch::Outline).
constexpr double kOutlineMarginMm = 0.5;
// A satin column hides travel within this distance of its rails.
constexpr double kColumnGrowthMm = 0.5;
// Fills at most this sparse hide travel sewn before them.
constexpr double kDenseCoverSpacingMm = 0.8;
// Longest move: the default, and the range machines accept (12.1 mm is the
// longest a one-record DST move reaches).
constexpr double kDefaultMaxMoveMm = 12.0;
constexpr double kMinMaxMoveMm = 1.0;
constexpr double kMaxMaxMoveMm = 12.1;
// Chains of covers one assembly remembers, and the bytes their object
// numbers may take, however many moves a design makes.
constexpr std::size_t kChainsLimit = 65'536;
constexpr std::size_t kChainsBytes = std::size_t{32} << 20;

std::int32_t round_units(double v) { return static_cast<std::int32_t>(std::lround(v)); }

double unit_dist(std::array<std::int32_t, 2> a, std::int32_t x, std::int32_t y) {
  const double dx = static_cast<double>(x) - a[0], dy = static_cast<double>(y) - a[1];
  return std::sqrt(dx * dx + dy * dy);
}

std::array<std::int32_t, 2> units_of(Pt p) { return {to_units(p.x), to_units(p.y)}; }

// Index of the distinct ring point nearest the target (lowest index on ties;
// a NaN distance never wins).
std::size_t nearest_distinct(const std::vector<Pt>& pts, std::size_t distinct, Pt target) {
  std::size_t best = 0;
  double best_d = pts[0].dist(target);
  for (std::size_t i = 1; i < distinct; ++i) {
    double d = pts[i].dist(target);
    // Total order: NaN sorts after every number.
    const bool better = !std::isnan(d) && (std::isnan(best_d) || d < best_d);
    if (better) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

bool explicitly_closed(const std::vector<Pt>& pts) { return pts.front().dist(pts.back()) < 1e-6; }

bool top_or_underlay(Stage s) { return s == Stage::Top || s == Stage::Underlay; }

// An object whose top stitching hides travel sewn before it, by other objects
// or under its own top: open fills (contour rings, motifs, stipples, sparse
// rows) leave such travel showing between their lines.
bool is_cover_candidate(const design::EmbObject& obj) {
  const Style s = obj.style;
  if (obj.shape.is<design::Column>()) return s == Style::Zigzag || s == Style::Satin;
  if (s != Style::Tatami && s != Style::SatinFill && s != Style::Guided) return false;
  if (obj.params.blend) return true;
  const double spacing =
      obj.params.gradient ? std::max(obj.params.gradient->from, obj.params.gradient->to) : obj.params.spacing;
  return spacing <= kDenseCoverSpacingMm;
}

bool is_satin_column(const design::EmbObject& obj) {
  return obj.shape.is<design::Column>() && (obj.style == Style::Zigzag || obj.style == Style::Satin);
}

// Per-assembly lazily computed geometry of the objects.
struct ObjectCache {
  const design::Design& design;
  std::vector<std::optional<geom::RingSet>> area;
  std::vector<std::optional<geom::RingSet>> own;               // the object's rings
  std::vector<std::optional<std::vector<geom::BBox>>> boxes;  // per ring of the object
  std::vector<std::shared_ptr<const geom::RingSet>> column;
  std::vector<std::optional<geom::BBox>> rings_box;
  std::vector<std::optional<branch::ShapeId>> area_key;
  std::vector<std::shared_ptr<const branch::Outline>> area_outline;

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

  const geom::RingSet& area_rings(std::size_t i) {
    if (!area[i]) area[i] = design::area_rings(design.objects[i]).value_or(geom::RingSet{});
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
  // True when the segment lies inside the object's cover. Only the rings whose
  // grown boxes meet the segment's box are grown: no other ring reaches its
  // points, so the answer is the whole cover's, while a long word or a fill
  // with many holes is never grown whole for a move inside one letter.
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
    // Remembered by shape across moves and assemblies.
    return covered(*branch::offset_cached(near, kCoverGrowthMm), a, b);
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

// The visible cover candidates with area rings, their outline boxes bucketed in
// a uniform grid so that the covers near a travel are found without visiting
// every object of the design.
class CoverIndex {
 public:
  using Member = CoverMember;
  using Members = std::vector<Member>;

  // The object as a member of the index, or none when it hides no travel.
  static std::optional<Member> member_of(const design::Design& d, ObjectCache& cache, std::size_t j) {
    const auto& o = d.objects[j];
    if (!o.visible || !is_cover_candidate(o) || cache.area_rings(j).empty()) return std::nullopt;
    const geom::BBox b = cache.keyed_area(j).outline->bbox;
    if (b.is_empty()) return std::nullopt;
    return Member{j, b};
  }

  void build(const design::Design& d, ObjectCache& cache) {
    auto members = std::make_shared<Members>();
    for (std::size_t j = 0; j < d.objects.size(); ++j) {
      if (auto m = member_of(d, cache, j)) members->push_back(*m);
    }
    build(std::move(members));
  }

  // The index of a kept assembly after the objects from `from` to `to` were
  // replaced by as many objects, whose members are `changed` (in object
  // order): the kept grid is shared and the replaced objects' members are
  // looked at apart. None when too many objects were replaced since the grid
  // was built.
  static std::shared_ptr<const CoverIndex> with_replaced(const std::shared_ptr<const CoverIndex>& kept,
                                                         std::size_t from, std::size_t to, Members changed) {
    const std::shared_ptr<const CoverIndex>& grid = kept->grid_ ? kept->grid_ : kept;
    if (kept->replaced_.size() + (to - from) > kMaxReplaced) return nullptr;
    auto index = std::make_shared<CoverIndex>();
    index->grid_ = grid;
    index->replaced_ = kept->replaced_;
    for (std::size_t j = from; j < to; ++j) index->replaced_.push_back(j);
    std::sort(index->replaced_.begin(), index->replaced_.end());
    index->replaced_.erase(std::unique(index->replaced_.begin(), index->replaced_.end()), index->replaced_.end());
    index->added_ = std::move(changed);
    for (const Member& m : kept->added_) {
      if (m.object < from || m.object >= to) index->added_.push_back(m);
    }
    std::sort(index->added_.begin(), index->added_.end(),
              [](const Member& a, const Member& b) { return a.object < b.object; });
    return index;
  }

  // Every member, in object order.
  Members all_members() const {
    if (!grid_) return shared_ ? *shared_ : Members{};
    Members all;
    for (const Member& m : *grid_->shared_) {
      if (!replaced(m.object)) all.push_back(m);
    }
    return merged(std::move(all), added_);
  }

  // The member of an object, if it is one.
  std::optional<Member> member(std::size_t object) const {
    const CoverIndex& grid = grid_ ? *grid_ : *this;
    if (!grid.shared_) return std::nullopt;
    const Members& list = grid_ && replaced(object) ? added_ : *grid.shared_;
    const auto it = std::lower_bound(list.begin(), list.end(), object,
                                     [](const Member& m, std::size_t j) { return m.object < j; });
    if (it == list.end() || it->object != object) return std::nullopt;
    return *it;
  }

  // The first member from `first` on, past every member when there is none:
  // two moves whose objects have the same one look among the same members.
  std::size_t first_member_from(std::size_t first) const {
    const auto from = [first](const Members& list) {
      return std::lower_bound(list.begin(), list.end(), first,
                              [](const Member& m, std::size_t j) { return m.object < j; });
    };
    std::size_t found = std::numeric_limits<std::size_t>::max();
    if (!grid_) {
      if (shared_) {
        if (const auto it = from(*shared_); it != shared_->end()) found = it->object;
      }
      return found;
    }
    if (grid_->shared_) {
      for (auto it = from(*grid_->shared_); it != grid_->shared_->end(); ++it) {
        if (replaced(it->object)) continue;
        found = it->object;
        break;
      }
    }
    if (const auto it = from(added_); it != added_.end()) found = std::min(found, it->object);
    return found;
  }

  // The index over members given in object order.
  void build(std::shared_ptr<const Members> given) {
    shared_ = std::move(given);
    const Members& members = *shared_;
    geom::BBox bounds;
    for (const Member& m : members) bounds.extend(m.box);
    if (members.empty()) return;
    origin_ = {bounds.min_x, bounds.min_y};
    // About one object per bucket, never finer than kMinBucketMm.
    const double area = std::max(bounds.width() * bounds.height(), 1.0);
    cell_ = std::max({std::sqrt(area / static_cast<double>(members.size())), kMinBucketMm,
                      bounds.width() / (kMaxBucketsPerSide - 1.0), bounds.height() / (kMaxBucketsPerSide - 1.0)});
    cols_ = bucket_count(bounds.width());
    rows_ = bucket_count(bounds.height());
    std::vector<Range> ranges;
    ranges.reserve(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
      ranges.push_back(range_of(members[m].box));
      if (ranges.back().cells() > kMaxBucketsPerObject) large_.push_back(m);
    }
    buckets_ = geom::bucketed<std::size_t>(cols_ * rows_, [&](auto&& put) {
      for (std::size_t m = 0; m < members.size(); ++m) {
        const Range& r = ranges[m];
        if (r.cells() > kMaxBucketsPerObject) continue;
        for (std::size_t y = r.y0; y <= r.y1; ++y) {
          for (std::size_t x = r.x0; x <= r.x1; ++x) put(y * cols_ + x, m);
        }
      }
    });
  }

  // Objects from `first` on whose outline box overlaps the box, in object order.
  std::vector<std::size_t> overlapping(const geom::BBox& box, std::size_t first) const {
    std::vector<std::size_t> found;
    for (const Member& m : overlapping_members(box, first)) found.push_back(m.object);
    return found;
  }
  // The same as members, with their boxes.
  Members overlapping_members(const geom::BBox& box, std::size_t first) const {
    if (!grid_) return grid_members(box, first);
    Members found = grid_->grid_members(box, first);
    std::erase_if(found, [&](const Member& m) { return replaced(m.object); });
    Members added;
    if (box.is_empty()) return found;
    for (const Member& m : added_) {
      if (m.object >= first && branch::boxes_meet(m.box, box)) added.push_back(m);
    }
    return merged(std::move(found), added);
  }

 private:
  // Objects replaced since the grid was built, at most: past this many the
  // members looked at apart cost more than building the grid again.
  static constexpr std::size_t kMaxReplaced = 64;

  bool replaced(std::size_t object) const { return std::binary_search(replaced_.begin(), replaced_.end(), object); }
  static Members merged(Members a, const Members& b) {
    Members out;
    out.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out),
               [](const Member& x, const Member& y) { return x.object < y.object; });
    return out;
  }

  // The members of the grid from `first` on whose box overlaps the box, in object order.
  Members grid_members(const geom::BBox& box, std::size_t first) const {
    Members found;
    if (!shared_ || shared_->empty() || box.is_empty()) return found;
    const Members& members = *shared_;
    // Members are in object order: those before `first` are never looked at.
    const auto start = static_cast<std::size_t>(
        std::lower_bound(members.begin(), members.end(), first,
                         [](const Member& m, std::size_t j) { return m.object < j; }) -
        members.begin());
    const auto meets = [&](std::size_t m) {
      if (branch::boxes_meet(members[m].box, box)) found.push_back(members[m]);
    };
    const Range r = range_of(box);
    // A box over much of the grid lists most members several times: reading
    // the members in order is then cheaper than sorting the bucket lists.
    std::size_t listed = large_.size();
    if (r.cells() <= members.size()) {
      for (std::size_t y = r.y0; y <= r.y1; ++y) {
        for (std::size_t x = r.x0; x <= r.x1; ++x) listed += bucket_size(y * cols_ + x);
      }
    }
    if (r.cells() > members.size() || listed >= members.size() - start) {
      for (std::size_t m = start; m < members.size(); ++m) meets(m);
      return found;
    }
    std::vector<std::size_t> picked;
    picked.reserve(listed);
    for (std::size_t m : large_) {
      if (m >= start) picked.push_back(m);
    }
    for (std::size_t y = r.y0; y <= r.y1; ++y) {
      for (std::size_t x = r.x0; x <= r.x1; ++x) {
        const std::size_t b = y * cols_ + x;
        for (std::size_t e = buckets_.start[b]; e < buckets_.start[b + 1]; ++e) {
          if (buckets_.items[e] >= start) picked.push_back(buckets_.items[e]);
        }
      }
    }
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    for (std::size_t m : picked) meets(m);
    return found;
  }

  // Buckets narrower than this only add bookkeeping.
  static constexpr double kMinBucketMm = 4.0;
  // Buckets per side at most: bounds the grid's memory on any extents.
  static constexpr double kMaxBucketsPerSide = 1024.0;
  // Objects spanning more buckets are kept in one list checked on every query.
  static constexpr std::size_t kMaxBucketsPerObject = 64;

  struct Range {
    std::size_t x0, y0, x1, y1;
    std::size_t cells() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
  };

  std::size_t bucket_count(double extent) const {
    // Bounds beyond the doubles' range give an infinite extent and cell: one
    // bucket, where every position then falls.
    const double n = std::floor(extent / cell_) + 1.0;
    return static_cast<std::size_t>(std::clamp(std::isnan(n) ? 1.0 : n, 1.0, kMaxBucketsPerSide));
  }
  std::size_t bucket(double v, double o, std::size_t n) const {
    const double c = std::floor((v - o) / cell_);
    return static_cast<std::size_t>(std::clamp(std::isnan(c) ? 0.0 : c, 0.0, static_cast<double>(n - 1)));
  }
  std::size_t bucket_size(std::size_t b) const { return buckets_.start[b + 1] - buckets_.start[b]; }
  Range range_of(const geom::BBox& b) const {
    return {bucket(b.min_x, origin_.x, cols_), bucket(b.min_y, origin_.y, rows_), bucket(b.max_x, origin_.x, cols_),
            bucket(b.max_y, origin_.y, rows_)};
  }

  std::shared_ptr<const Members> shared_;
  // An index made from a kept one: its grid, the objects replaced since
  // (sorted) and their members now.
  std::shared_ptr<const CoverIndex> grid_;
  std::vector<std::size_t> replaced_;
  Members added_;
  std::vector<std::size_t> large_;
  geom::Buckets<std::size_t> buckets_;  // the members listed in each bucket
  Pt origin_;
  double cell_ = kMinBucketMm;
  std::size_t cols_ = 1, rows_ = 1;
};

// 5000000 as "5,000,000".
std::string with_thousands(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

double lightness(const design::Design& d, std::size_t thread) {
  return autodigitize::color::cielab(d.thread(thread).rgb)[0];
}

// First point of the block lying more than kTieTargetMm from P, searched from the first.
std::optional<Pt> tie_in_target(const std::vector<Pt>& pts, Pt P) {
  for (const Pt& q : pts) {
    if (q.dist(P) > kTieTargetMm) return q;
  }
  return std::nullopt;
}

}  // namespace

Asm Asm::for_sewing(const design::params::Sewing& sewing) {
  Asm a;
  const double mm = std::isnan(sewing.max_move) ? kDefaultMaxMoveMm
                                             : std::clamp(sewing.max_move, kMinMaxMoveMm, kMaxMaxMoveMm);
  a.split = mm * kTenthsPerMm;
  return a;
}

void Asm::append(std::int32_t x, std::int32_t y, Cmd cmd, std::int32_t object, Stage stage) {
  if (stitches.size() >= budget) {
    over_budget = true;
    return;
  }
  stitches.push_back({x, y, cmd});
  meta.push_back({object, stage});
  cur = {x, y};
}

void Asm::push(std::int32_t x, std::int32_t y, Cmd cmd, std::int32_t object, Stage stage) {
  const double d = unit_dist(cur, x, y);
  if (cmd == Cmd::Stitch && d < kSamePositionTenths) return;
  const double nf = piece_count(d / split);
  const auto n = static_cast<std::int64_t>(nf);
  const double dx = static_cast<double>(x) - cur[0];
  const double dy = static_cast<double>(y) - cur[1];
  const std::array<std::int32_t, 2> from = cur;
  if (stitches.size() + static_cast<std::size_t>(n) > budget) {
    over_budget = true;
    return;
  }
  for (std::int64_t i = 1; i <= n; ++i) {
    // Multiply before dividing so that exact halves stay exact.
    const double fi = static_cast<double>(i);
    stitches.push_back({from[0] + round_units(dx * fi / nf), from[1] + round_units(dy * fi / nf), cmd});
    meta.push_back({object, stage});
  }
  cur = {x, y};
}

void Asm::tie(std::optional<Pt> q, Tie kind, std::int32_t object, Pt p) {
  if (!q) return;
  const Pt d = *q - p;
  const double l = d.len();
  const Pt u = l < 1e-12 ? Pt{} : d / l;
  if (kind == Tie::Off || u.len() < 0.5) return;
  const auto out = units_of(p + u * kTieLengthMm);
  const auto home = units_of(p);
  const int pairs = kind == Tie::Lock ? 3 : 2;
  for (int i = 0; i < pairs; ++i) {
    push(out[0], out[1], Cmd::Stitch, object, Stage::Tie);
    push(home[0], home[1], Cmd::Stitch, object, Stage::Tie);
  }
}

void Asm::finish_thread(Tie kind, bool ties, std::int32_t object) {
  if (!open) return;
  if (ties) tie(prev, kind, object, cur_mm());
  append(cur[0], cur[1], Cmd::Trim, object, Stage::Tie);
  open = false;
}

void Asm::travel_along(const std::vector<Pt>& path, std::int32_t object) {
  if (path.size() < 2) return;
  Pt f = cur_mm();
  for (std::size_t k = 1; k < path.size(); ++k) {
    const Pt q = path[k];
    const double mf = piece_count(q.dist(f) / kTravelStitchMm);
    const auto m = static_cast<std::int64_t>(mf);
    for (std::int64_t i = 1; i <= m; ++i) {
      const auto t = units_of(f + (q - f) * static_cast<double>(i) / mf);
      if (unit_dist(cur, t[0], t[1]) >= kSamePositionTenths) push(t[0], t[1], Cmd::Stitch, object, Stage::Travel);
    }
    f = q;
  }
}

void rotate_to(std::vector<Pt>& points, Pt target) {
  if (points.size() <= 2) return;
  const bool closed = explicitly_closed(points);
  const std::size_t distinct = closed ? points.size() - 1 : points.size();
  const std::size_t g = nearest_distinct(points, distinct, target);
  if (g == 0) return;
  std::vector<Pt> out;
  out.reserve(points.size());
  out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(g),
             points.begin() + static_cast<std::ptrdiff_t>(distinct));
  out.insert(out.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(g));
  if (closed) out.push_back(out.front());
  points = std::move(out);
}

std::pair<Pt, Pt> block_ends(const Block& block, std::optional<Pt> arrival) {
  const auto& pts = block.points;
  Pt start = pts.front(), end = pts.back();
  if (!arrival) return {start, end};
  if (block.closed) {
    // A closed block is only ever rotated, never reversed (as in orient).
    if (pts.size() <= 2) return {start, end};
    const bool closed = explicitly_closed(pts);
    const std::size_t distinct = closed ? pts.size() - 1 : pts.size();
    const std::size_t g = nearest_distinct(pts, distinct, *arrival);
    if (g != 0) {
      start = pts[g];
      end = closed ? pts[g] : pts[g - 1];
    }
  } else if (block.reversible && pts.size() > 1) {
    if (pts.back().dist(*arrival) < pts.front().dist(*arrival)) std::swap(start, end);
  }
  return {start, end};
}

std::vector<Block> orient(const std::vector<Block>& blocks, std::optional<Pt> arrival, std::optional<Pt> exit) {
  std::vector<Block> out;
  out.reserve(blocks.size());
  for (const Block& b : blocks) {
    if (!b.points.empty()) out.push_back(b);
  }
  std::optional<Pt> c = arrival;
  for (Block& b : out) {
    if (c) {
      if (b.closed) {
        rotate_to(b.points, *c);
      } else if (b.reversible && b.points.size() >= 2 && b.points.back().dist(*c) < b.points.front().dist(*c)) {
        std::reverse(b.points.begin(), b.points.end());
      }
    }
    c = b.points.back();
  }
  if (out.size() == 1 && exit) {
    Block& b = out.front();
    if (b.closed) {
      // The rotation toward the exit replaces the one toward the arrival, so it
      // starts from the block as generated (ties go to the lowest original index).
      for (const Block& src : blocks) {
        if (!src.points.empty()) b.points = src.points;
      }
      rotate_to(b.points, *exit);
    } else if (b.reversible && b.points.size() >= 2 &&
               b.points.front().dist(*exit) < b.points.back().dist(*exit)) {
      std::reverse(b.points.begin(), b.points.end());
    }
  }
  return out;
}

bool covered(const geom::RingSet& rings, Pt a, Pt b) {
  if (rings.empty()) return false;
  const double mf = piece_count(a.dist(b) / kCoverSampleMm);
  const auto m = static_cast<std::int64_t>(mf);
  for (std::int64_t i = 0; i <= m; ++i) {
    if (!geom::point_in_rings(rings, a + (b - a) * static_cast<double>(i) / mf)) return false;
  }
  return true;
}

namespace {

// A distance between plan positions, in tenths of a millimetre. Settings given
// in millimetres become this type once, so that a comparison between the two
// units cannot be written by accident.
struct Tenths {
  double value = 0.0;
  static constexpr Tenths of_mm(double mm) { return Tenths{mm * kTenthsPerMm}; }
  constexpr auto operator<=>(const Tenths&) const = default;
};

Tenths tenths_between(std::array<std::int32_t, 2> a, std::array<std::int32_t, 2> b) {
  return Tenths{unit_dist(a, b[0], b[1])};
}

// Closer than this the needle is already there: the move rounds to no movement.
constexpr Tenths kSamePosition{kSamePositionTenths};
// Straight travel under stitching sews stitches of about 2 mm (0.5 per mm).
constexpr double kStraightTravelPerMm = 0.5;
// A routed travel may show this much thread outside its cover and still count as hidden.
constexpr double kShownAllowanceMm = 1.0;
// Cover objects whose thread is at most this much lighter than the travel hide it.
constexpr double kLighterCoverTolerance = 10.0;
// The frame-out move keeps the needle this far inside the hoop's top edge.
constexpr double kFrameOutMarginMm = 2.0;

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

class Assembly;
using MoveRule = bool (*)(Assembly&, const Move&);

}  // namespace

// One assembly kept for the next: the objects and settings it was made from,
// the state before each object with what each looked at, and the plan before
// its finish.
struct Kept {
  // The state of the assembly before an object is sewn.
  struct Checkpoint {
    std::optional<Pt> prev;
    std::array<std::int32_t, 2> cur{0, 0};
    bool open = false;
    std::size_t stitches = 0, colors = 0, threads = 0, stops = 0;  // lengths of the lists
    std::optional<std::size_t> cur_thread;
    std::int32_t last_obj = -1;
    Tie last_tie_off = Tie::Small;
    Trim carried = Trim::Auto;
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
    Pt a, b;
    std::vector<std::size_t> found;
  };
  struct Reach {
    geom::BBox box;
    std::size_t until = 0;
    std::shared_ptr<std::vector<Chain>> chains;  // shared by the assemblies that keep the object
  };

  std::vector<std::shared_ptr<const design::EmbObject>> objects;  // shared with the assembly before
  std::vector<design::Thread> threads;
  design::Hoop hoop;
  design::params::Sewing sewing;
  std::vector<Checkpoint> before;  // one per object, then the state before the finish
  std::vector<Reach> reach;        // one per object
  std::vector<Stitch> stitches;
  std::vector<Meta> meta;
  Pattern lists;  // colours, threads and stops; no stitches
  // The cover index, when the assembly built one.
  std::shared_ptr<const CoverIndex> covers;

  Kept() = default;
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  ~Kept();
};

namespace {

// The lists of a kept plan, given back when it is dropped, for the next plan
// kept on this thread: copying into pages already in use spares touching
// every page of new memory first, which costs more than the copy itself.
struct SpareLists {
  std::vector<Stitch> stitches;
  std::vector<Meta> meta;
};
// Lists larger than this are not held back (a plan of about 2.5 million stitches).
constexpr std::size_t kSpareBytes = std::size_t{48} << 20;

SpareLists& spare_lists() {
  thread_local SpareLists spare;
  return spare;
}

}  // namespace

Kept::~Kept() {
  const std::size_t bytes = stitches.capacity() * sizeof(Stitch) + meta.capacity() * sizeof(Meta);
  SpareLists& spare = spare_lists();
  if (bytes > kSpareBytes || stitches.capacity() <= spare.stitches.capacity()) return;
  spare.stitches = std::move(stitches);
  spare.meta = std::move(meta);
}

namespace {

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
  std::optional<std::size_t> splice(std::size_t oi);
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

// ---- The table of moves: the first rule that applies and finds its path wins.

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
    path = branch::route_cached_under(as.rings(m.object), {}, m.from, m.to);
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

// ---- The steps of the assembly.

double Assembly::lightness_of(std::size_t thread) {
  if (thread >= light_.size()) return lightness(design_, thread);
  if (!light_[thread]) light_[thread] = lightness(design_, thread);
  return *light_[thread];
}

bool Assembly::hides_thread(std::size_t object, std::size_t thread) {
  const std::size_t own = design_.objects[object].color;
  return own == thread || lightness_of(own) <= lightness_of(thread) + kLighterCoverTolerance;
}

const CoverIndex& Assembly::covers() {
  if (!covers_) covers_ = make_covers();
  return *covers_;
}

std::shared_ptr<const CoverIndex> Assembly::make_covers() {
  if (!prior_ || !prior_->covers) {
    auto index = std::make_shared<CoverIndex>();
    index->build(design_, cache_);
    return index;
  }
  const std::size_t n = design_.objects.size(), m = prior_->objects.size();
  // Objects replaced in place keep the others' numbers: the kept grid serves.
  if (n == m) {
    if (auto index = CoverIndex::with_replaced(prior_->covers, same_head_, n - same_tail_, changed_members()))
      return index;
  }
  const std::size_t tail_from = m - same_tail_;
  const auto shift = static_cast<std::int64_t>(n) - static_cast<std::int64_t>(m);
  const std::vector<CoverMember> kept = prior_->covers->all_members();
  auto members = std::make_shared<std::vector<CoverMember>>();
  members->reserve(kept.size() + (n - same_tail_ - same_head_));
  auto it = kept.begin();
  for (; it != kept.end() && it->object < same_head_; ++it) members->push_back(*it);
  for (const CoverMember& c : changed_members()) members->push_back(c);
  for (; it != kept.end(); ++it) {
    if (it->object < tail_from) continue;
    members->push_back({static_cast<std::size_t>(static_cast<std::int64_t>(it->object) + shift), it->box});
  }
  auto index = std::make_shared<CoverIndex>();
  index->build(std::move(members));
  return index;
}

const std::vector<CoverMember>& Assembly::changed_members() {
  if (!changed_covers_) {
    changed_covers_.emplace();
    for (std::size_t j = same_head_; j < design_.objects.size() - same_tail_; ++j) {
      if (auto member = CoverIndex::member_of(design_, cache_, j)) changed_covers_->push_back(*member);
    }
  }
  return *changed_covers_;
}

std::vector<branch::Keyed> Assembly::later_covers(std::size_t from, std::size_t thread, const Move& m) {
  // Only shapes whose outline box meets the search box can be near the move.
  const Pt path[] = {m.from, m.to};
  const geom::BBox search = branch::search_box(path);
  looked_in(search);
  const std::vector<std::size_t> near = covers().overlapping(search, from);
  std::vector<branch::Keyed> covers;
  for (std::size_t j : near) {
    if (hides_thread(j, thread)) covers.push_back(cache_.keyed_area(j));
  }
  return covers;
}

void Assembly::record_chain(std::size_t from, std::size_t thread, const Move& m, std::vector<std::size_t> found) {
  auto& chains = reach_[current_].chains;
  if (!chains) chains = std::make_shared<std::vector<Kept::Chain>>();
  chains->push_back({from, thread, m.from, m.to, std::move(found)});
}

// The members a chain is found among are those from the move's object on
// whose boxes meet the search box and that hide its thread; a member's box is
// fixed for the whole assembly. So the ends, the thread and the first member
// from the object on decide the chain, and the route under it: a move met
// again from another object before the same members (runs sewn before the
// fills that hide their travel) is neither chained nor keyed again.
std::optional<std::vector<Pt>> Assembly::route_under_chain(const Move& m, double allowance) {
  branch::KeyHasher h;
  h.point(m.from);
  h.point(m.to);
  h.count(m.thread);
  h.count(covers().first_member_from(m.object));
  h.coord(allowance);
  const std::uint64_t key = h.finish(), check = h.check();
  if (const auto known = chain_routes_.lookup(key, check)) {
    record_chain(m.object, m.thread, m, (*known)->found);
    return (*known)->route;
  }
  std::vector<std::size_t> found = chained(m.object, m.thread, m.from, m.to);
  std::vector<branch::Keyed> covers;
  covers.reserve(found.size());
  for (std::size_t j : found) covers.push_back(cache_.keyed_area(j));
  auto route = branch::route_under_connected(covers, m.from, m.to, allowance);
  const std::size_t bytes =
      found.capacity() * sizeof(std::size_t) + (route ? route->capacity() * sizeof(Pt) : std::size_t{0});
  record_chain(m.object, m.thread, m, found);
  chain_routes_.insert(key, check, std::make_shared<const ChainRoute>(ChainRoute{std::move(found), route}), bytes);
  return route;
}

std::vector<std::size_t> Assembly::chained(std::size_t from, std::size_t thread, Pt start, Pt end) {
  const Pt path[] = {start, end};
  const geom::BBox search = branch::search_box(path);
  // Every link of a chain meets the search box: the chain is grown among the
  // covers whose boxes meet it (a member's box is its cover's outline box).
  std::vector<std::size_t> objects;
  std::vector<geom::BBox> boxes;
  for (const CoverMember& c : covers().overlapping_members(search, from)) {
    if (!hides_thread(c.object, thread)) continue;
    const geom::BBox& b = c.box;
    if (!std::isfinite(b.min_x) || !std::isfinite(b.max_x)) continue;  // meets no box
    objects.push_back(c.object);
    boxes.push_back(b);
  }
  // A member's box is fixed for the whole assembly, so the ends and the
  // members decide the chain.
  branch::KeyHasher h;
  h.point(start);
  h.point(end);
  h.count(objects.size());
  for (std::size_t o : objects) h.count(o);
  const std::uint64_t key = h.finish(), check = h.check();
  if (auto hit = chains_found_.lookup(key, check)) return std::move(*hit);
  std::array<geom::BBox, 2> ends;
  for (std::size_t i = 0; i < ends.size(); ++i) ends[i].extend(path[i]);
  const std::vector<char> linked = connected_boxes(boxes, ends);
  std::vector<std::size_t> found;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    if (linked[k]) found.push_back(objects[k]);
  }
  std::sort(found.begin(), found.end());
  chains_found_.insert(key, check, found, found.capacity() * sizeof(std::size_t));
  return found;
}

std::vector<std::size_t> Assembly::sections_near(const std::vector<Block>& blocks, const geom::BBox& box,
                                                 std::size_t first) {
  if (section_blocks_ != &blocks) {
    section_blocks_ = &blocks;
    section_boxes_.clear();
    widest_section_ = 0.0;
    for (std::size_t j = 0; j < blocks.size(); ++j) {
      if (!blocks[j].walk_alt || blocks[j].walk_alt->empty()) continue;
      const geom::BBox b = geom::BBox::of(*blocks[j].walk_alt).grown(kOutlineMarginMm);
      section_boxes_.push_back({b, j});
      widest_section_ = std::max(widest_section_, b.max_x - b.min_x);
    }
    std::sort(section_boxes_.begin(), section_boxes_.end(),
              [](const SectionBox& a, const SectionBox& b) { return a.box.min_x < b.box.min_x; });
  }
  std::vector<std::size_t> found;
  if (box.is_empty()) return found;
  // Boxes meeting the query start no further left than its left edge less the widest box.
  const auto lo = std::lower_bound(section_boxes_.begin(), section_boxes_.end(), box.min_x - widest_section_,
                                   [](const SectionBox& s, double x) { return s.box.min_x < x; });
  for (auto it = lo; it != section_boxes_.end() && it->box.min_x <= box.max_x; ++it) {
    if (it->block >= first && branch::boxes_meet(it->box, box)) found.push_back(it->block);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void Assembly::open_color(std::size_t thread) {
  const design::Thread t = design_.thread(thread);
  out_.colors.push_back({t.rgb, t.name});
  out_.threads.push_back(thread);
  cur_thread_ = thread;
}

void Assembly::change_thread(std::size_t thread, std::int32_t idx) {
  if (!cur_thread_) {
    open_color(thread);
  } else if (thread != *cur_thread_) {
    tie_off_and_trim();
    a_.append(a_.cur[0], a_.cur[1], Cmd::ColorChange, idx, Stage::Tie);
    open_color(thread);
  }
}

void Assembly::operator_stop(const Block& blk, std::size_t oi) {
  if (!blk.stop) return;
  const auto& o = design_.objects[oi];
  const auto idx = static_cast<std::int32_t>(oi);
  tie_off_and_trim();
  const auto& ap = o.params.applique;
  if (o.style == Style::Applique && ap.frame_out && !a_.stitches.empty() && std::isfinite(ap.frame_out_mm)) {
    const double y = std::max(a_.cur_mm().y - ap.frame_out_mm, kFrameOutMarginMm - design_.hoop.height / 2.0);
    if (std::isfinite(y)) a_.push(a_.cur[0], to_units(y), Cmd::Jump, idx, Stage::Travel);
  }
  out_.stops.push_back({a_.stitches.size(), o.name + ": " + *blk.stop});
  a_.append(a_.cur[0], a_.cur[1], Cmd::Stop, idx, blk.stage);
  a_.open = false;
}

void Assembly::start_thread_at(const Move& m) {
  const Block& blk = m.block();
  a_.append(m.p[0], m.p[1], Cmd::Stitch, m.idx, blk.stage);
  a_.open = true;
  if (settings_.ties) a_.tie(tie_in_target(blk.points, m.to), obj(m.object).seq.tie_in, m.idx, m.to);
}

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

void Assembly::sew_rest(const Block& blk, std::int32_t idx) {
  for (std::size_t i = 1; i < blk.points.size(); ++i) {
    const auto q = units_of(blk.points[i]);
    if (tenths_between(a_.cur, q) >= kSamePosition) a_.push(q[0], q[1], Cmd::Stitch, idx, blk.stage);
  }
}

void Assembly::after_block(const Block& blk, std::size_t oi) {
  const auto& pts = blk.points;
  if (pts.size() >= 2) {
    // The tie-off is laid back toward the last point clearly apart from the end.
    a_.prev.reset();
    const Pt last = pts.back();
    for (std::size_t i = pts.size() - 1; i-- > 1;) {
      if (pts[i].dist(last) > kTieTargetMm) {
        a_.prev = pts[i];
        break;
      }
    }
  }
  pending_ = false;
  if (blk.stage == Stage::Top) top_seen_ = true;
  last_tie_off_ = design_.objects[oi].seq.tie_off;
  last_obj_ = static_cast<std::int32_t>(oi);
}

void Assembly::sew_block(std::size_t oi, std::size_t k, const std::vector<Block>& blocks) {
  const Block& blk = blocks[k];
  const design::EmbObject& o = design_.objects[oi];
  const auto idx = static_cast<std::int32_t>(oi);
  const std::size_t thread = blk.thread.value_or(o.color);
  change_thread(thread, idx);
  operator_stop(blk, oi);
  if (!pending_) pending_ = blk.trim;
  const Pt P = blk.points.front();
  const auto p = units_of(P);
  const Move m{oi, idx, k, blocks, thread, k == 0 ? carried_ : o.seq.trim, a_.cur_mm(), P, p,
               tenths_between(a_.cur, p)};
  move_to_block(m);
  sew_rest(blk, m.idx);
  after_block(blk, m.object);
}

void Assembly::after_object(std::size_t oi, bool had_blocks) {
  const auto& o = design_.objects[oi];
  const auto idx = static_cast<std::int32_t>(oi);
  carried_ = o.seq.trim;
  if (carried_ == Trim::Always) pending_ = true;
  branching_.reset();
  if (!had_blocks) return;
  if (o.seq.stop_after) {
    a_.finish_thread(last_tie_off_, settings_.ties, idx);
    out_.stops.push_back({a_.stitches.size(), o.name + ": stop after this object"});
    a_.append(a_.cur[0], a_.cur[1], Cmd::Stop, idx, Stage::Tie);
    a_.open = false;
  } else if (o.seq.branch) {
    branching_ = oi;
  }
}

void Assembly::sew_object(std::size_t oi) {
  const design::EmbObject& o = design_.objects[oi];
  std::optional<Pt> arrival;
  if (!a_.stitches.empty()) arrival = a_.cur_mm();
  if (o.seq.entry) arrival = o.seq.entry;
  const std::vector<Block> blocks = orient(*o.blocks, arrival, o.seq.exit);
  top_seen_ = false;
  section_blocks_ = nullptr;  // the section boxes belong to the previous object
  for (std::size_t k = 0; k < blocks.size(); ++k) sew_block(oi, k, blocks);
  after_object(oi, !blocks.empty());
}

// A stop at the very end is dropped (with its entry); the trims before it stay.
void Assembly::drop_trailing_stops() {
  for (;;) {
    std::size_t i = a_.stitches.size();
    while (i > 0 && a_.stitches[i - 1].cmd == Cmd::Trim) --i;
    if (i == 0 || a_.stitches[i - 1].cmd != Cmd::Stop) break;
    const std::size_t at = i - 1;
    a_.stitches.erase(a_.stitches.begin() + static_cast<std::ptrdiff_t>(at));
    a_.meta.erase(a_.meta.begin() + static_cast<std::ptrdiff_t>(at));
    std::erase_if(out_.stops, [&](const StopEntry& s) { return s.index == at; });
    for (auto& s : out_.stops) {
      if (s.index > at) --s.index;
    }
  }
}

void Assembly::finish() {
  tie_off_and_trim();
  drop_trailing_stops();
  if (settings_.return_to_start && !a_.stitches.empty() && (a_.cur[0] != 0 || a_.cur[1] != 0)) {
    a_.push(0, 0, Cmd::Jump, -1, Stage::Travel);
  }
  a_.append(a_.cur[0], a_.cur[1], Cmd::End, -1, Stage::Tie);
}

// Room for a stitch per block point, as far as the budget allows, in the
// power of two the lists would double their way up to: they grow once
// instead, where for millions of stitches each doubling copies and first
// touches the whole list again.
void Assembly::reserve_stitches() {
  std::size_t points = 0;
  for (const design::EmbObject& o : design_.objects) {
    if (!o.visible || !o.blocks) continue;
    for (const Block& b : *o.blocks) points += b.points.size();
    if (points >= a_.budget) break;
  }
  const std::size_t room = std::bit_ceil(std::min(points, a_.budget));
  a_.stitches.reserve(room);
  a_.meta.reserve(room);
}

// ---- Re-sewing after an edit.

// Stitches an edit may add to the kept plan before the lists are moved.
constexpr std::size_t kStitchesRoom = 4096;

// Above this many changed objects their cover boxes are tested as one box.
constexpr std::size_t kChangedBoxesTestedApart = 64;

// Objects whose assembly inputs are equal: the saved content and the same
// generated caches (regeneration gives new ones).
bool same_object(const design::EmbObject& a, const design::EmbObject& b) {
  return a.blocks == b.blocks && a.outline == b.outline && a == b;
}

// The outline box of an object's area rings, the box its cover is found by.
geom::BBox cover_box(const design::EmbObject& o) {
  const auto rings = design::area_rings(o);
  if (!rings || rings->empty()) return {};
  return branch::outline_of(*rings, branch::shape_id(*rings).key)->bbox;
}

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
  const std::size_t room = std::bit_ceil(k.stitches.size() + kStitchesRoom);
  a_.stitches.reserve(room);
  a_.meta.reserve(room);
  a_.stitches.assign(k.stitches.begin(), k.stitches.begin() + static_cast<std::ptrdiff_t>(c.stitches));
  a_.meta.assign(k.meta.begin(), k.meta.begin() + static_cast<std::ptrdiff_t>(c.stitches));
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
  while (same_head_ < common && same_object(now[same_head_], *was[same_head_])) ++same_head_;
  while (same_tail_ < common - same_head_ && same_object(now[n - 1 - same_tail_], *was[m - 1 - same_tail_])) {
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
  std::vector<geom::BBox> boxes;
  for (std::size_t j = p; j < n - same_tail_; ++j) {
    if (!cache_.area_rings(j).empty()) boxes.push_back(cache_.keyed_area(j).outline->bbox);
  }
  for (std::size_t j = p; j < m - same_tail_; ++j) boxes.push_back(cover_box(*prior_->objects[j]));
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

// True when what an object looked at beyond itself may have changed: a run
// of following objects reached a changed one, a search for covers met a
// changed box, or a chain of covers is found differently.
bool Assembly::looked_at_change(const Reach& r, std::size_t p, const std::vector<geom::BBox>& changed) {
  const auto meets_changed = [&](const geom::BBox& box) {
    return std::any_of(changed.begin(), changed.end(),
                       [&](const geom::BBox& b) { return branch::boxes_meet(box, b); });
  };
  if (r.until >= p || meets_changed(r.box)) return true;
  if (!r.chains) return false;
  for (const Kept::Chain& c : *r.chains) {
    const Pt ends[] = {c.a, c.b};
    if (!meets_changed(branch::search_box(ends))) continue;
    if (!(changes_apart_ ? chain_kept(c) : same_chain(c, changed))) return true;
  }
  return false;
}

namespace {

// The search box a chain of covers was found in: that of its move's ends.
geom::BBox chain_search(const Kept::Chain& c) {
  const Pt ends[] = {c.a, c.b};
  return branch::search_box(ends);
}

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
  const geom::BBox search = chain_search(c);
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
  const geom::BBox search = chain_search(c);
  for (const CoverMember& mem : changed_members()) {
    if (mem.object < c.from || !hides_thread(mem.object, c.thread)) continue;
    if (branch::boxes_meet(mem.box, search) && grows_chain(mem.box, c, links)) return false;
  }
  return true;
}

// The cover box of a kept object (kept numbering), as the kept cover index holds it.
std::optional<geom::BBox> Assembly::kept_cover_box(std::size_t old) const {
  if (!prior_->covers) return std::nullopt;
  const auto member = prior_->covers->member(old);
  if (!member) return std::nullopt;
  return member->box;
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

bool same_state(const Checkpoint& a, const Checkpoint& b) {
  return a.prev == b.prev && a.cur == b.cur && a.open == b.open && a.cur_thread == b.cur_thread &&
         a.last_obj == b.last_obj && a.last_tie_off == b.last_tie_off && a.carried == b.carried &&
         a.pending == b.pending && a.branching == b.branching;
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
  const auto from_kept = [](const auto& list, std::size_t k) { return list.begin() + static_cast<std::ptrdiff_t>(k); };
  a_.stitches.insert(a_.stitches.end(), from_kept(prior_->stitches, was.stitches), from_kept(prior_->stitches, end.stitches));
  a_.meta.insert(a_.meta.end(), from_kept(prior_->meta, was.stitches), from_kept(prior_->meta, end.stitches));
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
  for (std::size_t k = from; k < until; ++k) {
    const std::size_t at = k - from + oi;
    before_[at] = *kept_state(prior_->before[k], ds, dc, dt, dp);
    reach_[at] = kept_reach(prior_->reach[k]);
  }
  restore_position(*kept_state(end, ds, dc, dt, dp));
  return to;
}

// The objects, settings, states and plan before its finish, for the next
// assembly. Unchanged objects are shared with the kept assembly, not copied.
void Assembly::keep() {
  auto k = std::make_shared<Kept>();
  const std::size_t n = design_.objects.size(), m = prior_ ? prior_->objects.size() : 0;
  k->objects.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const bool head = prior_ && i < same_head_, tail = prior_ && i >= n - same_tail_;
    if (head || tail) {
      k->objects.push_back(prior_->objects[head ? i : i + m - n]);
    } else {
      k->objects.push_back(std::make_shared<const design::EmbObject>(design_.objects[i]));
    }
  }
  k->threads = design_.threads;
  k->hoop = design_.hoop;
  k->sewing = sewing_;
  k->before = std::move(before_);
  k->reach = std::move(reach_);
  SpareLists& spare = spare_lists();
  k->stitches = std::move(spare.stitches);
  k->stitches.assign(a_.stitches.begin(), a_.stitches.end());
  k->meta = std::move(spare.meta);
  k->meta.assign(a_.meta.begin(), a_.meta.end());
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

// Objects sewn in at least this many sections search travel between them
// under the sections still to come (every letter of a text): the costliest
// searches of an assembly, and those worth sewing ahead.
constexpr std::size_t kSectionsToSewAhead = 2;
// Fewer such objects than this are sewn by the assembly alone: starting
// threads would cost more than they save.
constexpr std::size_t kSewAheadFrom = 8;

bool worth_sewing_ahead(const design::EmbObject& o) {
  if (!o.visible || !o.blocks) return false;
  const auto sections = std::ranges::count_if(*o.blocks, [](const Block& b) { return b.walk_alt.has_value(); });
  return sections >= static_cast<std::ptrdiff_t>(kSectionsToSewAhead);
}

// Threads that sew the objects an assembly has still to reach on scratch
// assemblies of the same design; each takes the next object the assembly has
// not reached. The assembly waits for an object a thread is sewing (its
// searches are nearly done) rather than search them again beside it. Stopped
// and joined when the assembly ends.
class SewAhead {
 public:
  SewAhead(const design::Design& design, const design::params::Sewing& sewing, std::size_t from,
           std::size_t until) {
    for (std::size_t i = from; i < until; ++i) {
      if (worth_sewing_ahead(design.objects[i])) todo_.push_back(i);
    }
    if (todo_.size() < kSewAheadFrom) return;
    const unsigned helpers = std::min(usable_cores() - 1, sew_ahead_threads.load());
    state_ = std::vector<std::atomic<int>>(todo_.size());
    for (unsigned t = 0; t < helpers; ++t) workers_.emplace_back([this, &design, &sewing] { work(design, sewing); });
  }
  SewAhead(const SewAhead&) = delete;
  SewAhead& operator=(const SewAhead&) = delete;
  ~SewAhead() {
    stop_ = true;
    workers_.clear();  // joins
  }
  // The assembly is about to sew this object.
  void reached(std::size_t oi) {
    reached_.store(oi, std::memory_order_relaxed);
    if (workers_.empty()) return;
    const auto it = std::lower_bound(todo_.begin(), todo_.end(), oi);
    if (it == todo_.end() || *it != oi) return;
    std::atomic<int>& state = state_[static_cast<std::size_t>(it - todo_.begin())];
    for (int now = state.load(); now == kSewing; now = state.load()) state.wait(now);
  }

 private:
  static constexpr int kWaiting = 0, kSewing = 1, kDone = 2;

  void work(const design::Design& design, const design::params::Sewing& sewing) {
    Assembly scratch(design, sewing, nullptr, true);
    while (!stop_.load(std::memory_order_relaxed)) {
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

  std::vector<std::size_t> todo_;
  std::vector<std::atomic<int>> state_;  // per object to sew ahead: kWaiting, kSewing or kDone
  std::atomic<std::size_t> next_{0}, reached_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::jthread> workers_;
};

std::expected<Pattern, std::string> Assembly::run() {
  const std::size_t n = design_.objects.size();
  before_.assign(n + 1, {});
  reach_.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) reach_[i].until = i;
  std::size_t oi = resume();
  // Objects after the changed ones are taken from the kept plan: none is sewn ahead.
  SewAhead ahead(design_, sewing_, oi, n - same_tail_);
  while (oi < n && !a_.over_budget) {
    if (const auto next = splice(oi)) {
      oi = *next;
      continue;
    }
    ahead.reached(oi);
    before_[oi] = checkpoint();
    current_ = oi;
    const design::EmbObject& o = design_.objects[oi];
    if (o.visible && o.blocks) sew_object(oi);
    ++oi;
  }
  if (!a_.over_budget && keeping_) {
    before_[n] = checkpoint();
    keep();
  }
  finish();
  if (a_.over_budget) {
    kept_.reset();
    return std::unexpected("the design needs more than " + with_thousands(a_.budget) +
                           " stitches, the most a stitch plan may hold");
  }
  out_.stitches = std::move(a_.stitches);
  out_.meta = std::move(a_.meta);
  return std::move(out_);
}

}  // namespace

std::expected<Pattern, std::string> assemble(const design::Design& design, const design::params::Sewing& sewing) {
  return Assembly(design, sewing).run();
}

std::expected<Pattern, std::string> assemble(const design::Design& design, const design::params::Sewing& sewing,
                                             Memory& memory) {
  Assembly as(design, sewing, memory.kept.get());
  as.keep_for_next();
  auto plan = as.run();
  memory.kept = plan ? as.kept() : nullptr;
  return plan;
}

}  // namespace stitch::plan
