// Opening, closing and ordering tabs. Every operation only moves per-document
// blocks between the application object and its list, so the rest of the
// interface keeps working on the active design.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>

#include "app/app.hpp"
#include "design/project/project.hpp"

namespace app {
namespace {

// A tab's path in canonical form (links followed), or as given when that fails.
std::filesystem::path resolved(const std::filesystem::path& p) {
  std::error_code ec;
  auto c = std::filesystem::canonical(p, ec);
  return ec ? p : c;
}

}  // namespace

std::string App::untitled_name() const {
  std::vector<std::string> taken;
  for (std::size_t p = 0; p < tab_count(); ++p) taken.push_back(tab_at(p).file_name());
  auto is_free = [&](const std::string& candidate) {
    return std::ranges::find(taken, candidate + ".vlm") == taken.end();
  };
  const std::string first = "Untitled";
  if (is_free(first)) return first;
  // One name per open tab at most is taken, so a free number comes soon.
  for (std::size_t n = 2;; ++n) {
    std::string candidate = first + " " + std::to_string(n);
    if (is_free(candidate)) return candidate;
  }
}

void App::settle_front() {
  // A text field of the previous tab must not keep typing into the next one.
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (g && g->ActiveId != 0) ImGui::ClearActiveID();
}

void App::settle_active() {
  // A stitch-direction drag is finished; any other drag ends here.
  finish_direction_drag();
  drag_state.reset();
  draft.clear();
  draft_corners.clear();
  guide_target.reset();
  marker_pick.reset();
  sim_playing = false;
  history.commit(design);
  settle_front();
}

void App::after_tab_change() {
  if ((tool == Tool::Points || tool == Tool::Stitches) && selection.size() > 1) selection.resize(1);
}

void App::push_tab(Doc doc) {
  settle_active();
  docs.insert(docs.begin() + static_cast<std::ptrdiff_t>(front), std::move(static_cast<Doc&>(*this)));
  static_cast<Doc&>(*this) = std::move(doc);
  front = docs.size();
  after_tab_change();
}

void App::new_design() {
  design::Design d;
  d.name = untitled_name();
  push_tab(Doc::with_design(std::move(d), next_tab_id++));
}

void App::remove_tab(std::size_t position) {
  Doc removed;
  if (position == front) {
    settle_active();
    removed = std::move(static_cast<Doc&>(*this));
    if (docs.empty()) {
      static_cast<Doc&>(*this) = Doc::fresh(next_tab_id++);
    } else {
      // The right neighbour takes the position; after the last tab, the left one.
      const std::size_t from = front < docs.size() ? front : front - 1;
      static_cast<Doc&>(*this) = std::move(docs[from]);
      docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(from));
      front = from;
    }
    after_tab_change();
  } else {
    const std::size_t index = position < front ? position : position - 1;
    removed = std::move(docs[index]);
    docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(index));
    if (position < front) --front;
  }
  // The worker's result is never collected; its copy goes with the tab.
  if (removed.job) removed.job->cancel->store(true);
  if (auto f = design::project::recovery_file(recovery_key(removed.tab_id))) {
    std::error_code ec;
    std::filesystem::remove(*f, ec);
  }
}

void App::move_tab(std::size_t from, std::size_t to) {
  const std::size_t n = tab_count();
  if (from >= n || to >= n || from == to) return;
  if (from == front) {
    front = to;
    return;
  }
  const std::size_t index = from < front ? from : from - 1;
  Doc moved = std::move(docs[index]);
  docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(index));
  // The same block stays active when a tab passes over it.
  if (from < front && to >= front) {
    --front;
  } else if (from > front && to <= front) {
    ++front;
  }
  const std::size_t at = to < front ? to : to - 1;
  docs.insert(docs.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
}

void App::tab_for_opening() {
  const bool untouched = !path && !unsaved && design.objects.empty() && !design.backdrop && !history.dirty &&
                         history.undo_stack.empty() && !job;
  if (!untouched) push_tab(Doc::fresh(next_tab_id++));
}

std::pair<bool, std::size_t> App::tab_with_file(const std::filesystem::path& p) const {
  const std::filesystem::path want = resolved(p);
  for (std::size_t i = 0; i < tab_count(); ++i) {
    const Doc& d = tab_at(i);
    if (d.path && tabs::same_path_text(resolved(*d.path), want)) return {true, i};
  }
  return {false, tab_count()};
}

}  // namespace app
