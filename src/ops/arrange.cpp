/*
 * Edits where selected objects lie, how they are grouped, their order in the design's list and
 * their direction. Selections arrive as ids and are resolved to indices in d.objects, which hold
 * only until the list is rebuilt. Aligning and distributing share boxes(), which measures
 * everything before the first move; branching uses ordered() and is the one operation here that
 * rebuilds the list. Grouping and branching each take a fresh id from d.next_id once their checks
 * have passed.
 */
#include "ops/arrange.hpp"

#include <algorithm>
#include <compare>
#include <optional>
#include <utility>

#include "ops/objects.hpp"

namespace ops {
namespace {

using design::Design;
using design::EmbObject;

// The box is a copy taken before any move, so shifting one object does not disturb the figures for
// the others.
struct Boxed {
  std::size_t index;
  geom::BBox box;
};

// Objects with a non-empty box, in selection order; an id repeated in the
// selection counts once so that no object is moved twice.
std::vector<Boxed> boxes(const Design& d, Ids ids) {
  std::vector<Boxed> out;
  for (std::uint64_t id : ids) {
    const auto i = index_of(d, id);
    if (!i) continue;
    if (std::any_of(out.begin(), out.end(), [&](const Boxed& b) { return b.index == *i; }))
      continue;
    const geom::BBox b = design::object_bbox(d.objects[*i]);
    // A minimum above the maximum marks an empty box; its limits would spoil the common box and
    // the centres.
    if (b.min_x > b.max_x) continue;
    out.push_back({*i, b});
  }
  return out;
}

double centre(double lo, double hi) { return lo + (hi - lo) * 0.5; }

void reverse_nodes(design::geometry::Nodes& nodes) { design::geometry::reverse(nodes); }

}  // namespace

std::string_view label(AlignMode mode) {
  switch (mode) {
    case AlignMode::LeftEdges: return "Left edges";
    case AlignMode::CentresAcross: return "Centres across";
    case AlignMode::RightEdges: return "Right edges";
    case AlignMode::TopEdges: return "Top edges";
    case AlignMode::CentresDown: return "Centres down";
    case AlignMode::BottomEdges: return "Bottom edges";
  }
  // Reached only by a value outside the enumeration, which gets an empty label.
  return "";
}

std::vector<std::size_t> ordered(const Design& d, Ids ids) {
  std::vector<std::size_t> out;
  out.reserve(ids.size());
  for (std::uint64_t id : ids)
    if (const auto i = index_of(d, id)) out.push_back(*i);
  // unique drops only neighbouring repeats, so the sort has to come first: indices 7, 2, 7 become
  // 2, 7, 7 and then 2, 7.
  std::stable_sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void align(Design& d, Ids ids, AlignMode mode) {
  const std::vector<Boxed> items = boxes(d, ids);
  if (items.empty()) return;
  // With one usable object the reference stays a zero-sized box at the origin, so the chosen edge
  // or centre lands on 0. Objects without a box do not count towards the two.
  geom::BBox ref{0.0, 0.0, 0.0, 0.0};
  if (items.size() >= 2) {
    // Starts from a fresh box, because extending the zero box would pull the origin into the
    // result. For spans 0 to 10 and 20 to 50 the common span is 0 to 50: left edges move by 0 and
    // -20, centres by +20 and -10.
    ref = geom::BBox{};
    for (const Boxed& b : items) ref.extend(b.box);
  }
  for (const Boxed& it : items) {
    const geom::BBox& b = it.box;
    geom::Pt off{0.0, 0.0};
    switch (mode) {
      case AlignMode::LeftEdges: off.x = ref.min_x - b.min_x; break;
      case AlignMode::CentresAcross:
        off.x = centre(ref.min_x, ref.max_x) - centre(b.min_x, b.max_x);
        break;
      case AlignMode::RightEdges: off.x = ref.max_x - b.max_x; break;
      case AlignMode::TopEdges: off.y = ref.min_y - b.min_y; break;
      case AlignMode::CentresDown:
        off.y = centre(ref.min_y, ref.max_y) - centre(b.min_y, b.max_y);
        break;
      case AlignMode::BottomEdges: off.y = ref.max_y - b.max_y; break;
    }
    d.objects[it.index].translate(off);
  }
}

void distribute(Design& d, Ids ids, bool across) {
  std::vector<Boxed> items = boxes(d, ids);
  // With fewer than three boxes nothing lies between the ends, and the division below needs more
  // than one.
  if (items.size() < 3) return;
  auto c = [across](const geom::BBox& b) {
    return across ? centre(b.min_x, b.max_x) : centre(b.min_y, b.max_y);
  };
  // strong_order ranks even NaN, where a plain less-than would break the ordering that sorting
  // requires; equal centres stay in selection order.
  std::stable_sort(items.begin(), items.end(), [&](const Boxed& a, const Boxed& b) {
    return std::strong_order(c(a.box), c(b.box)) < 0;
  });
  const double first = c(items.front().box);
  const double last = c(items.back().box);
  // Centres are spaced evenly, not the gaps between edges. Centres 0, 10 and 40 give a step of 20,
  // so the middle object moves by +10.
  const double step = (last - first) / static_cast<double>(items.size() - 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The two end objects keep their place.
    const double delta =
        (i == 0 || i + 1 == items.size()) ? 0.0 : first + step * static_cast<double>(i) - c(items[i].box);
    d.objects[items[i].index].translate(across ? geom::Pt{delta, 0.0} : geom::Pt{0.0, delta});
  }
}

bool group(Design& d, Ids ids) {
  if (ids.size() < 2) return false;
  const bool any = std::any_of(ids.begin(), ids.end(),
                               [&](std::uint64_t id) { return index_of(d, id).has_value(); });
  // Checked before an id is taken, so a refused call leaves the design untouched.
  if (!any) return false;
  const std::uint64_t gid = d.next_id++;
  for (std::uint64_t id : ids)
    if (const auto i = index_of(d, id)) d.objects[*i].group = gid;
  return true;
}

// All refusals come before the first object is moved out of the list, so an error leaves the
// design as it was.
std::expected<std::size_t, std::string> branch(Design& d, Ids ids) {
  const std::vector<std::size_t> idx = ordered(d, ids);
  if (idx.size() < 2) return std::unexpected("Select two or more objects to branch.");
  const std::size_t color = d.objects[idx.front()].color;
  for (std::size_t i : idx)
    if (d.objects[i].color != color)
      return std::unexpected(
          "Branching joins objects sewn in the same thread; these use different threads.");

  const std::uint64_t gid = d.next_id++;
  std::vector<EmbObject> run;
  run.reserve(idx.size());
  std::vector<EmbObject> rest;
  rest.reserve(d.objects.size());
  // k follows i through idx in a single pass, which works only because ordered() gives ascending
  // indices without repeats.
  std::size_t k = 0;
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    if (k < idx.size() && idx[k] == i) {
      run.push_back(std::move(d.objects[i]));
      ++k;
    } else {
      rest.push_back(std::move(d.objects[i]));
    }
  }
  for (std::size_t i = 0; i < run.size(); ++i) {
    run[i].group = gid;
    // Set on each object that has a successor in the run and cleared on the last, even if an
    // earlier branching had set it: three objects get true, true, false.
    run[i].seq.branch = i + 1 < run.size();
  }
  const std::size_t count = run.size();
  // Everything before the first selected object is unselected, so its old index is also right in
  // rest. With A B C D E and B, D selected, rest is A C E and inserting at 1 gives A B D C E.
  const auto at = static_cast<std::ptrdiff_t>(idx.front());
  rest.insert(rest.begin() + at, std::make_move_iterator(run.begin()),
              std::make_move_iterator(run.end()));
  d.objects = std::move(rest);
  return count;
}

std::expected<void, std::string> reverse(Design& d, std::uint64_t id) {
  EmbObject* obj = d.find(id);
  if (!obj) return std::unexpected("Nothing selected.");
  auto& v = obj->shape.v;
  if (std::holds_alternative<design::Text>(v))
    return std::unexpected("Lettering sews letter by letter; reverse the letters after converting them.");
  if (auto* p = std::get_if<design::Path>(&v)) {
    reverse_nodes(p->nodes);
  } else if (auto* a = std::get_if<design::Area>(&v)) {
    for (auto& ring : a->rings) reverse_nodes(ring);
  } else if (auto* c = std::get_if<design::Column>(&v)) {
    // Both rails turn together so that they still run the same way, and the rungs follow the new
    // direction.
    reverse_nodes(c->left);
    reverse_nodes(c->right);
    std::reverse(c->rungs.begin(), c->rungs.end());
  } else if (auto* s = std::get_if<design::Stitches>(&v)) {
    std::reverse(s->pts.begin(), s->pts.end());
    // The former last point now opens the sequence, so it is reached by a jump.
    if (!s->pts.empty()) s->pts.front().cmd = design::ManualCmd::Jump;
  }
  obj->invalidate();
  return {};
}

}  // namespace ops
