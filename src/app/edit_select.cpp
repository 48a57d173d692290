// Selecting objects, the box around the selection, and undo and redo.
#include <algorithm>

#include "app/app.hpp"

namespace app {

void App::select(std::uint64_t id, bool toggle) {
  // A grouped object stands for its whole group, in sewing order.
  const std::vector<std::uint64_t> ids = design.group_of(id);
  // Without toggle the clicked object's group replaces the selection.
  if (!toggle) {
    selection = ids;
  } else if (std::ranges::find(selection, id) != selection.end()) {
    // The clicked id alone decides the direction for its whole group. With group 1, 2, 3 and only
    // 2 selected, toggling 1 adds 1 and 3, while toggling 2 removes 2.
    std::erase_if(selection, [&](std::uint64_t s) { return std::ranges::find(ids, s) != ids.end(); });
  } else {
    for (std::uint64_t i : ids) {
      if (std::ranges::find(selection, i) == selection.end()) selection.push_back(i);
    }
  }
  selected_node.reset();
  stitch_selection.clear();
  selected_handle.reset();
}

void App::select_all() {
  selection.clear();
  for (const design::EmbObject& o : design.objects) selection.push_back(o.id);
  // Set directly, so it is raised even when the list equals last frame's, which track_selection
  // would not report.
  selection_changed = true;
}

// Selected ids that the design no longer holds add nothing. With no match the box stays as
// constructed, so callers test it first, as fit_selection does.
geom::BBox App::selection_bbox() const {
  geom::BBox box;
  for (const design::EmbObject& o : design.objects) {
    if (std::ranges::find(selection, o.id) == selection.end()) continue;
    box.extend(design::outline_bbox(o));
  }
  return box;
}

bool App::selection_is_one_group() const {
  if (selection.empty()) return false;
  auto group_of = [&](std::uint64_t id) -> std::optional<std::uint64_t> {
    const design::EmbObject* o = design.find(id);
    return o ? o->group : std::nullopt;
  };
  const std::optional<std::uint64_t> first = group_of(selection.front());
  // Ungrouped and missing objects both give nullopt, and two nullopts compare equal; without this
  // return, loose objects would pass as one group.
  if (!first) return false;
  return std::ranges::all_of(selection, [&](std::uint64_t id) { return group_of(id) == first; });
}

namespace {

// After the design was swapped with a snapshot.
void after_history_step(App& a, std::string_view message) {
  a.unsaved = true;
  a.needs_rebuild = true;
  a.prune_selection();
  a.selected_node.reset();
  a.stitch_selection.clear();
  a.toast(message);
}

}  // namespace

void App::undo() {
  if (history.undo(design)) after_history_step(*this, "Undone");
}

void App::redo() {
  if (history.redo(design)) after_history_step(*this, "Redone");
}

}  // namespace app
