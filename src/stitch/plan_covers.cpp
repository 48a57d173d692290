// The objects that hide travel: the index of their outline boxes, and the
// assembly's searches for the covers and chains of covers near a move and for
// the sections of the object still to be sewn.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "autodigitize/color/color.hpp"
#include "stitch/box_chains.hpp"
#include "stitch/plan_assembly.hpp"

namespace stitch::plan::detail {
namespace {

// Outline boxes of cover shapes reach this far past their points (as in branch::Outline).
constexpr double kOutlineMarginMm = 0.5;
// Fills at most this sparse hide travel sewn before them.
constexpr double kDenseCoverSpacingMm = 0.8;
// Cover objects whose thread is at most this much lighter than the travel hide it.
constexpr double kLighterCoverTolerance = 10.0;

double lightness(const design::Design& d, std::size_t thread) {
  return autodigitize::color::cielab(d.thread(thread).rgb)[0];
}

}  // namespace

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
  Reach& r = reach_[current_];
  if (!r.chains) r.chains = std::make_shared<std::vector<Kept::Chain>>();
  r.chains->push_back({from, thread, m.from, m.to, std::move(found)});
  r.chains_box.extend(r.chains->back().search_box());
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

// The cover box of a kept object (kept numbering), as the kept cover index holds it.
std::optional<geom::BBox> Assembly::kept_cover_box(std::size_t old) const {
  if (!prior_->covers) return std::nullopt;
  const auto member = prior_->covers->member(old);
  if (!member) return std::nullopt;
  return member->box;
}

}  // namespace stitch::plan::detail
