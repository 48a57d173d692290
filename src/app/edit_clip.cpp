// Copy, cut and paste of objects between places and tabs. The objects stay in
// the process; the system clipboard gets a marker text naming them.
#include <imgui.h>

#include <algorithm>
#include <string>
#include <map>

#include "app/app.hpp"

namespace app {
namespace {

// The marker names this many objects, then says how many more there are.
constexpr std::size_t MARKER_NAMES = 3;
// Each further paste into a tab lands this much further right and down, in mm.
constexpr double PASTE_STEP = 5.0;

std::string objects_text(std::size_t n) { return n == 1 ? std::string("1 object") : std::to_string(n) + " objects"; }

// Same thread for pasting: the needle does not count.
bool same_thread(const design::Thread& a, const design::Thread& b) {
  return a.name == b.name && a.rgb == b.rgb && a.code == b.code && a.brand == b.brand;
}

// Clip palette indices to indices of the target palette, adding threads it lacks.
std::map<std::size_t, std::size_t> map_threads(const tabs::Clip& clip, design::Design& d) {
  std::map<std::size_t, std::size_t> map;
  auto add = [&](std::size_t from) {
    if (map.contains(from) || from >= clip.threads.size()) return;
    const design::Thread& t = clip.threads[from];
    const auto found = std::ranges::find_if(d.threads, [&](const design::Thread& x) { return same_thread(x, t); });
    if (found != d.threads.end()) {
      map[from] = static_cast<std::size_t>(found - d.threads.begin());
    } else {
      d.threads.push_back(t);
      map[from] = d.threads.size() - 1;
    }
  };
  for (const design::EmbObject& o : clip.objects) {
    add(o.color);
    if (o.params.blend) add(*o.params.blend);
  }
  return map;
}

}  // namespace

std::string tabs::clip_marker(const std::vector<design::EmbObject>& objects) {
  std::string names;
  for (std::size_t i = 0; i < objects.size() && i < MARKER_NAMES; ++i) {
    if (i > 0) names += ", ";
    names += objects[i].name;
  }
  const std::string more =
      objects.size() > MARKER_NAMES ? " and " + std::to_string(objects.size() - MARKER_NAMES) + " more" : std::string();
  return "Velmora objects: " + names + more;
}

void App::copy_selected(bool cut) {
  if (selection.empty()) return;
  std::vector<design::EmbObject> copies;
  for (const design::EmbObject& o : design.objects) {
    if (std::ranges::find(selection, o.id) != selection.end()) copies.push_back(o);
  }
  std::string marker = tabs::clip_marker(copies);
  ImGui::SetClipboardText(marker.c_str());
  const std::string count = objects_text(copies.size());
  clip = tabs::Clip{std::move(copies), design.threads, std::move(marker), {}, tab_id, cut};
  if (!cut) {
    toast("Copied " + count);
    return;
  }
  const std::vector<std::uint64_t> ids = std::exchange(selection, {});
  std::erase_if(design.objects,
                [&](const design::EmbObject& o) { return std::ranges::find(ids, o.id) != ids.end(); });
  mark_edited();
  toast("Cut " + count);
}

void App::paste() {
  if (!clip) return;
  const std::uint32_t k = clip->pastes[tab_id]++;
  const std::uint32_t same = clip->source == tab_id && !clip->cut ? 1 : 0;
  // Edits before the paste are an undo step of their own.
  history.commit(design);
  const std::size_t palette_before = design.threads.size();
  const std::map<std::size_t, std::size_t> threads = map_threads(*clip, design);
  const double d = (same + k) * PASTE_STEP;
  std::map<std::uint64_t, std::uint64_t> groups;
  std::vector<std::uint64_t> made;
  made.reserve(clip->objects.size());
  design.objects.reserve(design.objects.size() + clip->objects.size());
  for (const design::EmbObject& src : clip->objects) {
    design::EmbObject o = src;
    o.id = design.next_id++;
    if (o.group) {
      auto [it, fresh] = groups.try_emplace(*o.group, 0);
      if (fresh) it->second = design.next_id++;
      o.group = it->second;
    }
    const auto colour = threads.find(o.color);
    o.color = colour == threads.end() ? 0 : colour->second;
    if (o.params.blend) {
      const auto blend = threads.find(*o.params.blend);
      o.params.blend = blend == threads.end() ? std::nullopt : std::optional<std::size_t>(blend->second);
    }
    o.translate({d, d});
    made.push_back(o.id);
    design.objects.push_back(std::move(o));
  }
  selection = std::move(made);
  selection_changed = true;
  mark_edited();
  history.commit(design);
  const std::string count = objects_text(selection.size());
  const std::size_t added = design.threads.size() - palette_before;
  if (added == 0) {
    toast("Pasted " + count);
  } else if (added == 1) {
    toast("Pasted " + count + ", adding its thread");
  } else {
    toast("Pasted " + count + ", adding " + std::to_string(added) + " threads");
  }
}

void App::paste_text(std::string_view text) {
  if (clip && text == clip->marker) paste();
}

}  // namespace app
