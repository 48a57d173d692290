/*
 * Proposes a sewing order that lowers colour changes and travel between objects while objects that
 * must stay stacked keep their order. Each object is first reduced to a box, an outline and its
 * stitch ends; pairwise rules over these then decide which earlier objects must precede a later
 * one. A greedy pass repeatedly takes the cheapest object that is free to go, together with the
 * objects chained to it, and treats locked objects as barriers. The result is a list of old
 * indices, tried on a copy so that stitch counts before and after can be compared; the caller's
 * design changes only when the order is applied to it.
 */
#include "stitch/optimize.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <compare>
#include <optional>
#include <utility>

#include "polyops/polyops.hpp"
#include "stitch/plan.hpp"

namespace stitch::optimize {
namespace {

using design::ShapeKind;
using geom::Pt;

// Overlaps up to this area (mm²) are slivers where outlines merely touch.
constexpr double kOverlapMm2 = 0.5;

// What the optimiser reads of one object, computed once per call.
struct Item {
  geom::BBox box;
  geom::RingSet outline;  // empty unless the shape is area-like
  std::optional<std::pair<Pt, Pt>> ends;  // first point of the first block, last of the last
};

bool area_like(ShapeKind k) { return k == ShapeKind::Area || k == ShapeKind::Column || k == ShapeKind::Text; }

// Touching edges count as meeting; an empty box meets nothing.
bool boxes_meet(const geom::BBox& a, const geom::BBox& b) {
  if (a.is_empty() || b.is_empty()) return false;
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

Item item_of(const design::EmbObject& o) {
  Item it;
  it.box = design::object_bbox(o);
  if (area_like(o.shape.kind())) {
    for (design::FlatPath& p : o.paths()) it.outline.push_back(std::move(p.pts));
  }
  // Ends come from the cached blocks, and front() and back() need non-empty containers. An object
  // without them is measured by its box centre instead.
  if (o.blocks && !o.blocks->empty() && !o.blocks->front().points.empty() &&
      !o.blocks->back().points.empty()) {
    it.ends = std::pair{o.blocks->front().points.front(), o.blocks->back().points.back()};
  }
  return it;
}

// The cheap box test spares most distant pairs the polygon intersection. Shapes that are not
// area-like have no outline, so they never overlap here and only grouping or locks hold their
// place.
bool overlap(const Item& a, const Item& b) {
  if (!boxes_meet(a.box, b.box) || a.outline.empty() || b.outline.empty()) return false;
  return polyops::area(polyops::boolean(a.outline, b.outline, polyops::BoolOp::Intersect)) > kOverlapMm2;
}

// For each object, the earlier objects that must stay before it.
std::vector<std::vector<std::size_t>> predecessors(const design::Design& d, const std::vector<Item>& items) {
  const auto& objs = d.objects;
  std::vector<std::vector<std::size_t>> pred(objs.size());
  for (std::size_t j = 0; j < objs.size(); ++j) {
    for (std::size_t k = 0; k < j; ++k) {
      const bool grouped = objs[k].group && objs[k].group == objs[j].group;
      // Two objects of one colour may swap even where they overlap, unless either one blends.
      // Objects of the same group keep their relative order whatever their colour.
      const bool exempt = objs[k].color == objs[j].color && !objs[k].params.blend && !objs[j].params.blend;
      if (grouped || (!exempt && overlap(items[k], items[j]))) pred[j].push_back(k);
    }
  }
  return pred;
}

// Colour outweighs distance: an object 80 mm away in the current colour beats one 2 mm away in
// another.
struct Cost {
  bool colour_change = false;
  double distance = 0.0;
  // Lexicographic, with a total order on the distance.
  std::strong_ordering operator<=>(const Cost& o) const {
    if (colour_change != o.colour_change) return colour_change <=> o.colour_change;
    return std::strong_order(distance, o.distance);
  }
};

// Holds references to the objects and items, so both must outlive it. It serves one run, because
// run() moves the order out.
class Greedy {
 public:
  Greedy(const design::Design& d, const std::vector<Item>& items)
      : objs_(d.objects), items_(items), pred_(predecessors(d, items)), done_(objs_.size(), false),
        chained_(objs_.size(), false) {
    for (std::size_t f = 1; f < objs_.size(); ++f) {
      // If objects 3 and 4 branch and 3 to 5 share a colour, 4 and 5 are chained and run_of(3)
      // gives the half-open range {3, 6}.
      chained_[f] = objs_[f - 1].seq.branch && objs_[f - 1].color == objs_[f].color;
    }
  }

  std::vector<std::size_t> run() {
    const std::size_t n = objs_.size();
    std::size_t j = 0;
    while (j < n) {
      if (done_[j]) {
        ++j;
      } else if (objs_[j].seq.locked) {
        // Everything before j is placed by now and nothing after it is, so a locked object reached
        // here keeps its index.
        place_run(j);
        ++j;
      } else {
        std::size_t k = j;
        while (k < n && !(objs_[k].seq.locked && !done_[k])) ++k;
        place_segment(j, k);
        j = k;
      }
    }
    return std::move(order_);
  }

 private:
  // The object followed by every next object chained to it.
  std::pair<std::size_t, std::size_t> run_of(std::size_t x) const {
    std::size_t end = x + 1;
    while (end < objs_.size() && chained_[end]) ++end;
    return {x, end};
  }

  bool ready(std::size_t c) const {
    const auto [first, end] = run_of(c);
    for (std::size_t m = first; m < end; ++m) {
      for (std::size_t p : pred_[m]) {
        // Predecessors inside the run do not block it, since place_run adds the members in index
        // order.
        if (!done_[p] && (p < first || p >= end)) return false;
      }
    }
    return true;
  }

  Cost cost(std::size_t c) const {
    Cost cost;
    // Before the first placement there is neither colour nor point, so all costs are equal.
    cost.colour_change = colour_ && *colour_ != objs_[c].color;
    if (point_) {
      const Item& it = items_[c];
      cost.distance = it.ends ? std::min(point_->dist(it.ends->first), point_->dist(it.ends->second))
                              : point_->dist(it.box.centre());
    }
    return cost;
  }

  void place_run(std::size_t x) {
    const auto [first, end] = run_of(x);
    for (std::size_t m = first; m < end; ++m) {
      if (done_[m]) continue;
      done_[m] = true;
      order_.push_back(m);
    }
    const std::size_t last = end - 1;
    // The next distance starts where the last member of the run ends, not at the object that was
    // chosen.
    point_ = items_[last].ends ? items_[last].ends->second : items_[last].box.centre();
    colour_ = objs_[last].color;
  }

  void place_segment(std::size_t j, std::size_t k) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = j; i < k; ++i) {
      if (!done_[i]) candidates.push_back(i);
    }
    while (!candidates.empty()) {
      std::optional<std::size_t> best;
      Cost best_cost;
      for (std::size_t c : candidates) {
        if (chained_[c] || !ready(c)) continue;
        const Cost cc = cost(c);
        // Candidates stay in ascending order and the comparison is strict, so a tie goes to the
        // earliest object; object 0 therefore stays first.
        if (!best || cc < best_cost) {
          best = c;
          best_cost = cc;
        }
      }
      if (!best) {
        // Nothing is free to go: take the first unchained candidate, else the first.
        const auto it = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t c) { return !chained_[c]; });
        best = it != candidates.end() ? *it : candidates.front();
      }
      const auto [first, end] = run_of(*best);
      place_run(*best);
      // A run may reach past k; its members there are marked done, and run() skips them later.
      std::erase_if(candidates, [&](std::size_t c) { return c >= first && c < end; });
    }
  }

  const std::vector<design::EmbObject>& objs_;
  const std::vector<Item>& items_;
  std::vector<std::vector<std::size_t>> pred_;
  std::vector<bool> done_;
  std::vector<bool> chained_;
  std::vector<std::size_t> order_;
  std::optional<Pt> point_;
  std::optional<std::size_t> colour_;
};

bool is_permutation(const std::vector<std::size_t>& order, std::size_t n) {
  if (order.size() != n) return false;
  std::vector<bool> seen(n, false);
  for (std::size_t i : order) {
    // The range test must come before seen[i] is read. With the size already equal to n, the
    // absence of repeats proves that each index occurs once.
    if (i >= n || seen[i]) return false;
    seen[i] = true;
  }
  return true;
}

}  // namespace

PlanCounts count(const Pattern& plan) {
  PlanCounts c;
  std::int32_t px = 0, py = 0;
  for (const Stitch& s : plan.stitches) {
    switch (s.cmd) {
      case Cmd::Stitch: ++c.stitches; break;
      case Cmd::ColorChange: ++c.color_changes; break;
      case Cmd::Stop: ++c.stops; break;
      case Cmd::Trim: ++c.trims; break;
      case Cmd::Jump:
        // Coordinates are in tenths of a millimetre: a jump from (0, 0) to (30, 40) adds 5.0 mm.
        c.jump_mm += std::hypot(static_cast<double>(s.x) - px, static_cast<double>(s.y) - py) / 10.0;
        break;
      case Cmd::End: break;
    }
    // Updated after every command, so a jump is measured from the position of whichever command
    // came before it.
    px = s.x;
    py = s.y;
  }
  return c;
}

Proposal optimize(const design::Design& design, const design::params::Sewing& sewing) {
  std::vector<Item> items;
  items.reserve(design.objects.size());
  for (const auto& o : design.objects) items.push_back(item_of(o));

  Proposal p;
  p.order = Greedy(design, items).run();
  assert(is_permutation(p.order, design.objects.size()));

  design::Design reordered = design;
  // The qualified name turns off argument-dependent lookup, which could otherwise find std::apply
  // through the vector argument.
  optimize::apply(reordered, p.order);
  // A design past the stitch budget has no plan to count.
  p.before = count(plan::assemble(design, sewing).value_or(Pattern{}));
  p.after = count(plan::assemble(reordered, sewing).value_or(Pattern{}));
  return p;
}

// order[i] is the old index of the object that moves to place i: {2, 0, 1} puts the third object
// first. An order that does not fit the design leaves it unchanged; a repeated index would
// otherwise use an object already moved from.
void apply(design::Design& design, const std::vector<std::size_t>& order) {
  if (!is_permutation(order, design.objects.size())) return;
  std::vector<design::EmbObject> objects;
  objects.reserve(order.size());
  for (std::size_t i : order) objects.push_back(std::move(design.objects[i]));
  design.objects = std::move(objects);
}

}  // namespace stitch::optimize
