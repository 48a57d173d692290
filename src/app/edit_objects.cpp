// Commands on the selected objects as wholes: delete, duplicate, move,
// transform, thread, group; and removing a palette thread.
#include <algorithm>
#include <string>
#include <map>
#include <utility>

#include "app/app.hpp"
#include "ops/arrange.hpp"
#include "ops/objects.hpp"
#include "polyops/polyops.hpp"

namespace app {
namespace {

// Duplicates land this far right and down of their originals, in mm.
constexpr double DUPLICATE_OFFSET = 5.0;

std::string count_text(std::size_t n, std::string_view one, std::string_view many) {
  return (n == 1 ? std::string("1 ") : std::to_string(n) + " ") + std::string(n == 1 ? one : many);
}

// A thread's label: its code and name, or the name alone without a code.
std::string thread_label(const design::Thread& t) {
  return t.code.empty() ? t.name : t.code + " " + t.name;
}

bool contains(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  return std::ranges::find(ids, id) != ids.end();
}

}  // namespace

void App::delete_selected() {
  if (selection.empty()) return;
  // Empties the selection before erasing, so it keeps no ids of deleted objects; the local copy
  // drives the erase. If no object matches, the design is not marked as edited.
  const std::vector<std::uint64_t> ids = std::exchange(selection, {});
  const std::size_t removed =
      std::erase_if(design.objects, [&](const design::EmbObject& o) { return contains(ids, o.id); });
  if (removed == 0) return;
  mark_edited();
  toast("Deleted " + count_text(removed, "object", "objects"));
}

void App::duplicate_selected() {
  // Maps each source group to the group of its copies. The first copy from a group draws a fresh
  // id and the later ones reuse it, so two duplicates from group 7 share one new group, apart from
  // the originals.
  std::map<std::uint64_t, std::uint64_t> groups;
  std::vector<std::uint64_t> made;
  for (std::uint64_t id : selection) {
    const design::EmbObject* src = design.find(id);
    // An id that no longer names an object is skipped.
    if (src == nullptr) continue;
    design::EmbObject copy = ops::copy_of(design, *src, src->name + " copy");
    copy.translate({DUPLICATE_OFFSET, DUPLICATE_OFFSET});
    if (copy.group) {
      auto [it, fresh] = groups.try_emplace(*copy.group, 0);
      if (fresh) it->second = design.next_id++;
      copy.group = it->second;
    }
    made.push_back(copy.id);
    // Adding may move the objects in memory, so src must not be used past this point; the next
    // round looks its own up again.
    design.objects.push_back(std::move(copy));
  }
  if (made.empty()) return;
  selection = std::move(made);
  mark_edited();
}

void App::translate_selected(double dx, double dy) {
  // Whole grid steps, as a drag moves.
  const geom::Pt d = polyops::on_grid(geom::Pt{dx, dy});
  for (std::uint64_t id : selection) {
    if (design::EmbObject* o = design.find(id)) o->translate(d);
  }
  mark_edited();
}

void App::transform_selected(double a, double b, double c, double d) {
  const geom::BBox box = selection_bbox();
  // All objects turn or scale about the middle of their common box, not each about its own. A box
  // from x 10 to 30 gives 10 + 20 * 0.5 = 20.
  const geom::Pt centre{box.min_x + (box.max_x - box.min_x) * 0.5, box.min_y + (box.max_y - box.min_y) * 0.5};
  for (std::uint64_t id : selection) {
    if (design::EmbObject* o = design.find(id)) o->transform({a, b, c, d}, centre);
  }
  mark_edited();
}

void App::set_selected_color(std::size_t thread) {
  // An index past the palette would be read out of bounds later.
  if (thread >= design.threads.size()) return;
  // Set even with nothing selected; in that case the design is unchanged and not marked as edited.
  current_thread = thread;
  for (std::uint64_t id : selection) {
    if (design::EmbObject* o = design.find(id)) {
      o->color = thread;
      o->invalidate();
    }
  }
  if (!selection.empty()) mark_edited();
}

void App::remove_thread(std::size_t removed, std::size_t target) {
  const std::size_t n = design.threads.size();
  if (removed >= n || target >= n || removed == target || n < 2) return;
  // Copies, because the removal shifts the palette and both labels are still needed for the
  // message.
  const design::Thread gone = design.threads[removed], kept = design.threads[target];
  const std::size_t moved = design.remove_thread(removed, target);
  // The order matters: first follow the objects to the target, then close the gap. With thread 2
  // removed in favour of 4, a current thread of 2 becomes 4 and then 3.
  if (current_thread == removed) current_thread = target;
  if (removed < current_thread) --current_thread;
  current_thread = std::min(current_thread, design.threads.empty() ? 0 : design.threads.size() - 1);
  threads_row.reset();
  mark_edited();
  if (moved == 0) {
    toast("Removed " + thread_label(gone));
    return;
  }
  // Counted from 1 in the palette after the removal. Target 0 with thread 2 removed shows as 1;
  // target 4 slides to index 3 and shows as 4.
  const std::size_t position = target < removed ? target + 1 : target;
  toast("Removed " + thread_label(gone) + "; " + std::to_string(moved) + " object" + (moved == 1 ? "" : "s") +
        " moved to thread " + std::to_string(position) + ", " + thread_label(kept));
}

void App::group_selected() {
  if (!ops::group(design, selection)) return;
  mark_edited();
  toast("Grouped: they now select and move together");
}

void App::ungroup_selected() {
  bool changed = false;
  // Only the selected objects leave their group; members outside the selection keep it. Without a
  // grouped object among them nothing is marked as edited.
  for (std::uint64_t id : selection) {
    design::EmbObject* o = design.find(id);
    if (o == nullptr || !o->group) continue;
    o->group.reset();
    changed = true;
  }
  if (!changed) return;
  mark_edited();
  toast("Ungrouped");
}

}  // namespace app
