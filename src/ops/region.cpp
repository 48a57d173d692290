/*
 * Rebuilds objects as filled regions. The operations read region outlines as rings in millimetres,
 * run them through the polygon library, turn the result back into corner nodes with to_nodes and
 * store it through set_area; combine skips the library and joins the node rings directly. Results
 * are worked out and checked before the object list is touched, so an error return leaves the
 * design unchanged. Objects are addressed by index into that list, which is why the order of
 * erasing and inserting matters throughout.
 */
#include "ops/region.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include "ops/objects.hpp"

namespace ops {
namespace {

using design::Design;
using design::EmbObject;
using design::geometry::Nodes;
using design::params::Style;

// The distance as written in a copy's name: one decimal.
std::string one_decimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Union of the regions under the nonzero sense: a place covered by any of them.
geom::RingSet union_of(const std::vector<const geom::RingSet*>& regions) {
  // Starting from an empty set is fine: a union with nothing on the left returns the right-hand
  // region, normalised.
  geom::RingSet acc;
  for (const geom::RingSet* r : regions) acc = polyops::boolean(acc, *r, polyops::BoolOp::Union);
  return acc;
}

// Removes the objects at the given ascending indices but the first.
void erase_all_but_first(Design& d, const std::vector<std::size_t>& ascending) {
  // Erasing from the highest index down keeps the lower ones valid. With 1, 3 and 6, object 6 goes
  // first, then 3, and 1 stays; lists of zero or one index erase nothing.
  for (std::size_t k = ascending.size(); k-- > 1;)
    d.objects.erase(d.objects.begin() + static_cast<std::ptrdiff_t>(ascending[k]));
}

}  // namespace

std::vector<Nodes> to_nodes(const geom::RingSet& rings) {
  std::vector<Nodes> out;
  out.reserve(rings.size());
  for (const geom::Ring& r : rings) {
    // Simplifying comes before the size test because it can reduce a sliver to fewer than three
    // points. The result can therefore be empty even for non-empty input, and callers test for
    // that.
    const geom::Ring s = geom::simplify_ring(r, 0.01);
    if (s.size() < 3) continue;
    out.push_back(design::geometry::corners(s));
  }
  return out;
}

void set_area(EmbObject& obj, std::vector<Nodes> rings) {
  obj.shape = design::Area{std::move(rings)};
  // An object that already has a fill style keeps it along with its parameters; only line styles
  // are switched, since they cannot fill a region.
  if (is_line_style(obj.style)) {
    obj.style = Style::Tatami;
    obj.params.apply_style_defaults(Style::Tatami);
  }
  obj.spec.reset();
  obj.manual.reset();
  obj.invalidate();
}

std::expected<std::uint64_t, std::string> boolean(Design& d, Ids ids, polyops::BoolOp op) {
  std::vector<std::size_t> part;
  std::vector<geom::RingSet> regions;
  for (std::size_t i : ordered(d, ids)) {
    if (auto r = area_rings(d.objects[i])) {
      part.push_back(i);
      regions.push_back(std::move(*r));
    }
  }
  if (part.size() < 2) return std::unexpected("Select two or more filled shapes or closed outlines.");

  const auto combined = polyops::guarded([&] {
    geom::RingSet acc = regions.front();
    if (op == polyops::BoolOp::Subtract) {
      // Everything any front shape covers is cut away, also where front shapes
      // overlap one another.
      std::vector<const geom::RingSet*> front;
      for (std::size_t k = 1; k < regions.size(); ++k) front.push_back(&regions[k]);
      return polyops::boolean(acc, union_of(front), op);
    }
    // Folding pairwise gives the area common to all for Intersect. For Exclude it keeps places
    // covered an odd number of times: where three shapes overlap, the first two cancel and the
    // third fills the spot again.
    for (std::size_t k = 1; k < regions.size(); ++k) acc = polyops::boolean(acc, regions[k], op);
    return acc;
  });
  if (!combined) return std::unexpected(combined.error());
  std::vector<Nodes> nodes = to_nodes(*combined);
  if (nodes.empty()) return std::unexpected("That leaves nothing to stitch: the shapes don't overlap.");

  set_area(d.objects[part.front()], std::move(nodes));
  const std::uint64_t id = d.objects[part.front()].id;
  // The survivor has the lowest index, so erasing the others does not move it.
  erase_all_but_first(d, part);
  return id;
}

std::expected<std::uint64_t, std::string> combine(Design& d, Ids ids) {
  // Only objects that give rings take part; others in the selection stay.
  std::vector<std::size_t> part;
  std::vector<Nodes> rings;
  for (std::size_t i : ordered(d, ids)) {
    const design::Shape& s = d.objects[i].shape;
    if (const auto* p = s.get_if<design::Path>()) {
      // An open path encloses nothing, so it is skipped and stays in the design.
      if (!p->closed || p->nodes.empty()) continue;
      rings.push_back(p->nodes);
      part.push_back(i);
    } else if (const auto* a = s.get_if<design::Area>()) {
      if (a->rings.empty()) continue;
      // Rings are copied as nodes, without simplification. Overlaps become holes because regions
      // are read by the even-odd rule: a spot inside two rings counts as outside.
      rings.insert(rings.end(), a->rings.begin(), a->rings.end());
      part.push_back(i);
    }
  }
  if (part.size() < 2) return std::unexpected("Select two or more filled shapes to combine.");

  set_area(d.objects[part.front()], std::move(rings));
  const std::uint64_t id = d.objects[part.front()].id;
  erase_all_but_first(d, part);
  return id;
}

std::expected<std::vector<std::uint64_t>, std::string> offset(Design& d, Ids ids, bool replace,
                                                              double distance) {
  // Every region is grown before the design changes, so a failure leaves it as it was.
  struct Grown {
    std::size_t index;
    std::vector<Nodes> nodes;
  };
  auto grown = polyops::guarded([&] {
    std::vector<Grown> out;
    // A NaN or infinite distance produces no results, so the call ends in one of the errors below.
    if (!std::isfinite(distance)) return out;
    for (std::size_t i : ordered(d, ids)) {
      const auto region = area_rings(d.objects[i]);
      if (!region) continue;
      std::vector<Nodes> nodes = to_nodes(polyops::offset(*region, distance));
      // A shape that shrinks away entirely is left out: its object stays as it was and its id is
      // not returned, while the other shapes still go through.
      if (!nodes.empty()) out.push_back({i, std::move(nodes)});
    }
    return out;
  });
  if (!grown) return std::unexpected(grown.error());

  std::vector<std::uint64_t> made;
  // Walk from the front so that inserting a copy keeps earlier indices valid.
  for (auto it = grown->rbegin(); it != grown->rend(); ++it) {
    // With indices 1 and 4, the copy of 4 goes in at 5 and then the copy of 1 at 2; the other way
    // round, object 4 would already have moved to 5. The returned ids therefore run from front to
    // back.
    const std::size_t i = it->index;
    if (replace) {
      set_area(d.objects[i], std::move(it->nodes));
      made.push_back(d.objects[i].id);
      continue;
    }
    // This reference points into the object list, so it must not be used after the insert below,
    // which may move the elements.
    const EmbObject& src = d.objects[i];
    EmbObject c = copy_of(d, src,
                          src.name + (distance > 0 ? " grown " : " shrunk ") + one_decimal(std::fabs(distance)) +
                              " mm");
    set_area(c, std::move(it->nodes));
    made.push_back(c.id);
    d.objects.insert(d.objects.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(c));
  }
  if (made.empty()) {
    if (distance < 0) return std::unexpected("Shrinking that far leaves nothing.");
    return std::unexpected("Select filled shapes or closed outlines to offset.");
  }
  return made;
}

std::expected<std::size_t, std::string> remove_overlaps(Design& d, Ids ids, double margin) {
  // NaN needs its own test because std::max would pass it through here. Negative margins count as
  // zero.
  const double m = std::isnan(margin) ? 0.0 : std::max(margin, 0.0);
  const std::vector<std::size_t> idx = ordered(d, ids);
  // Every cut is made before the design changes (each object is cut by the ones
  // above it as they were), so a failure leaves it as it was.
  struct Cut {
    std::size_t index;
    std::vector<Nodes> nodes;
  };
  auto cuts = polyops::guarded([&] {
    std::vector<Cut> out;
    for (std::size_t k = 0; k < idx.size(); ++k) {
      const auto lower = area_rings(d.objects[idx[k]]);
      if (!lower) continue;
      std::vector<geom::RingSet> upper;
      for (std::size_t j = k + 1; j < idx.size(); ++j)
        if (auto r = area_rings(d.objects[idx[j]])) upper.push_back(std::move(*r));
      if (upper.empty()) continue;

      // Everything any upper object covers, also where upper objects overlap.
      std::vector<const geom::RingSet*> refs;
      for (const auto& r : upper) refs.push_back(&r);
      // Shrinking the cover by the margin makes the lower object reach under it. With a margin of
      // 0.5, a cover from x = 10 to 20 cuts only from 10.5 to 19.5; a cover narrower than twice
      // the margin vanishes and cuts nothing.
      const geom::RingSet covering = polyops::offset(union_of(refs), -m);
      const geom::RingSet cut = polyops::boolean(*lower, covering, polyops::BoolOp::Subtract);
      // Area changes of up to 0.05 square mm are ignored, so a mere touch does not cost an object
      // its hand-edited stitches. An object that would be cut away completely also keeps its shape
      // and is not counted.
      if (cut.empty() || !(std::fabs(polyops::area(cut) - polyops::area(*lower)) > 0.05)) continue;
      std::vector<Nodes> nodes = to_nodes(cut);
      if (!nodes.empty()) out.push_back({idx[k], std::move(nodes)});
    }
    return out;
  });
  if (!cuts) return std::unexpected(cuts.error());
  // Nothing is inserted or erased here, so the stored indices still hold.
  for (Cut& c : *cuts) set_area(d.objects[c.index], std::move(c.nodes));
  return cuts->size();
}

std::expected<std::vector<std::uint64_t>, std::string> break_apart(Design& d, std::uint64_t id) {
  const std::optional<std::size_t> at = index_of(d, id);
  if (!at) return std::unexpected("Nothing selected.");
  const auto region = area_rings(d.objects[*at]);
  if (!region) return std::unexpected("Only filled shapes break apart.");

  // Pieces too small to keep a ring after simplification do not count.
  const auto islands = polyops::guarded([&] { return polyops::islands(*region); });
  if (!islands) return std::unexpected(islands.error());
  std::vector<std::vector<Nodes>> pieces;
  for (const geom::RingSet& island : *islands) {
    std::vector<Nodes> nodes = to_nodes(island);
    if (!nodes.empty()) pieces.push_back(std::move(nodes));
  }
  if (pieces.size() <= 1) return std::unexpected("This shape is already one piece.");

  // The source is moved out before the erase because every piece is still copied from it. Its id
  // disappears from the design; the pieces all get new ones.
  const EmbObject src = std::move(d.objects[*at]);
  d.objects.erase(d.objects.begin() + static_cast<std::ptrdiff_t>(*at));
  std::vector<std::uint64_t> made;
  made.reserve(pieces.size());
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    EmbObject c = copy_of(d, src, src.name + " part " + std::to_string(k + 1));
    set_area(c, std::move(pieces[k]));
    made.push_back(c.id);
    // The pieces take the old object's place in the stacking order: three pieces of object 2 land
    // at 2, 3 and 4, and later objects move up by two.
    d.objects.insert(d.objects.begin() + static_cast<std::ptrdiff_t>(*at + k), std::move(c));
  }
  return made;
}

}  // namespace ops
