// Finer editing: path nodes and their handles, hand-edited stitches, the
// stitch direction of fills, and ending or cancelling a canvas drag.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/app.hpp"
#include "app/canvas/tools.hpp"
#include "stitch/convert/convert.hpp"
#include "ui/editors.hpp"

namespace app {
namespace {

using design::geometry::NodeKind;
using design::geometry::Nodes;
using design::params::Style;

// A new handle reaches this share of the way to the neighbouring node.
constexpr double HANDLE_SHARE = 1.0 / 3.0;
// Fewest nodes a closed and an open node list keep.
constexpr std::size_t MIN_CLOSED_NODES = 3, MIN_OPEN_NODES = 2;

// Fill styles whose stitch direction is their own angle.
bool turns_with_angle(const design::EmbObject& o) {
  // Hand-edited stitches and stitch shapes do not follow the angle setting, whatever the style
  // says.
  if (o.manual || o.shape.is<design::Stitches>()) return false;
  // A guided fill counts only while it has no guide.
  return o.style == Style::Tatami || o.style == Style::SatinFill || o.style == Style::Motif ||
         (o.style == Style::Guided && !o.guide);
}

// The copies an object drag took when it began, with the history's dirty mark
// then; none for other drags.
struct Copies {
  // Borrowed from the drag's own snapshot, so the Drag must outlive this struct.
  const std::vector<design::EmbObject>* objects = nullptr;
  bool was_dirty = false;
};
std::optional<Copies> object_copies(const Drag& d) {
  if (const auto* s = d.get<drag::Scale>()) return Copies{&s->snapshot, s->pending_before};
  if (const auto* r = d.get<drag::Rotate>()) return Copies{&r->snapshot, r->pending_before};
  return std::nullopt;
}

}  // namespace

void App::add_handles(std::uint64_t id, std::size_t node) {
  design::EmbObject* o = design.find(id);
  if (o == nullptr) return;
  // The node number counts across the shape's lists; locate splits it into a list and an index
  // within that list.
  const auto loc = o->shape.locate(node);
  if (!loc) return;
  Nodes& nodes = *o->shape.node_lists_mut()[loc->list].nodes;
  const std::size_t n = nodes.size(), i = loc->index;
  if (nodes[i].kind == NodeKind::Corner) nodes[i].kind = NodeKind::Smooth;
  // Runs before the checks for missing handles below, so a handle it sets is kept and not replaced
  // by the default.
  design::geometry::freeze_handles(nodes, i, loc->closed);
  design::geometry::Node& at = nodes[i];
  // Handles are offsets from their node: with the neighbour 30 mm to the right, the new one is 10
  // mm long. On a closed list the last node's neighbour is the first; the end of an open list gets
  // no outward handle.
  if (!at.h_out && (loc->closed || i + 1 < n)) at.h_out = (nodes[(i + 1) % n].p - at.p) * HANDLE_SHARE;
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: node 0 of 4
  // gives 3, the last node.
  if (!at.h_in && (loc->closed || i > 0)) at.h_in = (nodes[(i + n - 1) % n].p - at.p) * HANDLE_SHARE;
  o->invalidate();
  mark_edited();
}

void App::delete_node() {
  if (selection.empty() || !selected_node) return;
  design::EmbObject* o = design.find(selection.front());
  if (o == nullptr) return;
  const auto loc = o->shape.locate(*selected_node);
  if (!loc) return;
  Nodes& nodes = *o->shape.node_lists_mut()[loc->list].nodes;
  const std::size_t least = loc->closed ? MIN_CLOSED_NODES : MIN_OPEN_NODES;
  // At the minimum the deletion is refused: a closed list of 3 nodes or an open one of 2 stays
  // whole.
  if (nodes.size() <= least) {
    toast_err("A shape needs at least that many points");
    return;
  }
  nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(loc->index));
  o->invalidate();
  // The old number would now name another node, or none if the last one went.
  selected_node.reset();
  mark_edited();
}

// Takes the new position, not a distance, unlike move_stitches; an arrow nudge adds its step to
// the current point before calling.
void App::move_node(std::uint64_t id, std::size_t node, double x, double y) {
  design::EmbObject* o = design.find(id);
  if (o == nullptr) return;
  o->shape.set_point(node, {x, y});
  o->invalidate();
  mark_edited();
}

void App::move_stitches(double dx, double dy) {
  if (selection.empty()) return;
  design::EmbObject* o = design.find(selection.front());
  if (o == nullptr) return;
  std::vector<design::ManualStitch>* list = canvas::edited_list(*o);
  if (list == nullptr) return;
  // The selection is kept, so repeated nudges move the same stitches; indices past the end are
  // skipped.
  for (std::size_t i : stitch_selection) {
    if (i < list->size()) (*list)[i].p = (*list)[i].p + geom::Pt{dx, dy};
  }
  o->invalidate();
  mark_edited();
}

void App::delete_stitches() {
  if (selection.empty()) return;
  // Taken out of the selection at once, since the indices lose their meaning when the list
  // shrinks.
  std::vector<std::size_t> chosen = std::exchange(stitch_selection, {});
  std::ranges::sort(chosen);
  // A repeated index would delete the following stitch as well, which has moved into the gap. The
  // sort above puts equal ones side by side, as unique needs.
  chosen.erase(std::ranges::unique(chosen).begin(), chosen.end());
  design::EmbObject* o = design.find(selection.front());
  if (o == nullptr) return;
  std::vector<design::ManualStitch>* list = canvas::edited_list(*o);
  if (list == nullptr) return;
  std::size_t removed = 0;
  // From the highest index down, so the remaining ones stay valid. For 2 and 5, erasing 2 first
  // would move stitch 5 to position 4.
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
    if (*it >= list->size()) continue;
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(*it));
    ++removed;
  }
  o->invalidate();
  mark_edited();
  // Indices past the end removed nothing and are not counted.
  toast(removed == 1 ? std::string("Deleted 1 stitch") : "Deleted " + std::to_string(removed) + " stitches");
}

void App::discard_hand_edits(std::uint64_t id) {
  design::EmbObject* o = design.find(id);
  if (o == nullptr || !o->manual) return;
  o->manual.reset();
  o->invalidate();
  // The selected indices pointed into the discarded stitches.
  stitch_selection.clear();
  mark_edited();
  toast("Hand edits discarded; the stitches follow the settings again");
}

std::vector<std::uint64_t> App::direction_targets() const {
  std::vector<std::uint64_t> out;
  // Results follow the order of the design, not of the selection, so the first target, whose angle
  // turn_direction starts from, does not depend on the order of clicks.
  for (const design::EmbObject& o : design.objects) {
    if (std::ranges::find(selection, o.id) != selection.end() && turns_with_angle(o)) out.push_back(o.id);
  }
  return out;
}

void App::turn_direction(double step) {
  const std::vector<std::uint64_t> targets = direction_targets();
  if (targets.empty()) {
    if (!selection.empty()) {
      toast_err("The selected objects have no stitch direction to turn (satins follow their column, contours their "
                "outline)");
    }
    return;
  }
  // std::round takes halves away from zero.
  const double angle = ui::widgets::normalise_angle(std::round(design.find(targets.front())->params.angle + step));
  for (std::uint64_t id : targets) {
    // Needs no null check: the ids were collected from these same objects just above.
    design::EmbObject* o = design.find(id);
    o->params.angle = angle;
    o->invalidate();
  }
  mark_edited();
}

void App::finish_direction_drag() {
  if (!drag_state || !drag_state->is<drag::DirectionHandle>()) return;
  // Moved out before the reset below destroys the drag that holds them.
  const std::vector<std::pair<std::uint64_t, double>> targets =
      std::move(drag_state->get<drag::DirectionHandle>()->start_angles);
  drag_state.reset();
  // The first target still in the design sets the angle for the rest; with none left the drag ends
  // without an edit.
  const auto first = std::ranges::find_if(targets, [&](const auto& t) { return design.find(t.first) != nullptr; });
  if (first == targets.end()) return;
  const double angle = ui::widgets::normalise_angle(design.find(first->first)->params.angle);
  for (const auto& [id, was] : targets) {
    if (design::EmbObject* o = design.find(id)) {
      o->params.angle = angle;
      o->invalidate();
    }
  }
  mark_edited();
}

void App::cancel_drag() {
  if (!drag_state) return;
  // The drag moves into a local, which keeps its snapshots alive while they are restored below,
  // and drag_state is already empty by then.
  const Drag d = std::move(*drag_state);
  drag_state.reset();
  bool was_dirty = false;
  if (const auto* turn = d.get<drag::DirectionHandle>()) {
    // A direction drag kept only the starting angles, so just those go back; objects no longer in
    // the design are skipped.
    for (const auto& [id, angle] : turn->start_angles) {
      if (design::EmbObject* o = design.find(id)) {
        o->params.angle = angle;
        o->invalidate();
      }
    }
    was_dirty = turn->pending_before;
  } else if (const std::optional<Copies> copies = object_copies(d)) {
    // Scaling and rotating restore the whole object from its copy, matched by id.
    for (const design::EmbObject& copy : *copies->objects) {
      if (design::EmbObject* o = design.find(copy.id)) {
        *o = copy;
        o->invalidate();
      }
    }
    was_dirty = copies->was_dirty;
  } else {
    // Other drags simply end: nothing is restored and no rebuild is asked for.
    return;
  }
  // Whatever the drag changed goes; an undo step it alone would have made goes too.
  needs_rebuild = true;
  // Edits pending from before the drag keep the mark, so they still become an undo step.
  if (!was_dirty) history.dirty = false;
  if (d.is<drag::DirectionHandle>()) toast("Stitch direction left as it was");
}

}  // namespace app
