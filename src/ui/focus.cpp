/*
 * Keeps two lists of focus stops: one filled by stop() while controls are drawn, the other holding
 * the last finished frame. end_frame() turns the first into the second, and handle_tab() walks the
 * finished one, picks a neighbour of the focused stop and has move_to() write the toolkit's
 * navigation state directly.
 */
#include "ui/focus.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <vector>

namespace ui::focus {
namespace {

struct Stop {
  ImGuiID window;  // by id: windows are looked up again when the focus moves
  ImGuiID id;
  ImVec2 min, max;
  Kind kind;
};

std::vector<Stop> g_drawing, g_last;

bool tab_pressed() {
  const ImGuiIO& io = ImGui::GetIO();
  const int key = ImGui::GetKeyIndex(ImGuiKey_Tab);
  return key >= 0 && ImGui::IsKeyPressed(key) && !io.KeyCtrl && !io.KeyAlt && !io.KeySuper;
}

void move_to(const Stop& to, ImGuiWindow* window) {
  ImGuiContext& g = *GImGui;
  if (g.ActiveId != 0) ImGui::ClearActiveID();  // ends typing; the text typed so far stays
  ImGui::SetFocusID(to.id, window);
  const ImVec2 o = window->Pos;  // navigation rectangles are relative to the window
  window->NavRectRel[g.NavLayer] = ImRect(to.min.x - o.x, to.min.y - o.y, to.max.x - o.x, to.max.y - o.y);
  g.NavDisableHighlight = false;
  g.NavDisableMouseHover = true;
  if (to.kind == Kind::TextEntry) {
    g.NavActivateInputId = to.id;
    g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
  }
  ImGui::ScrollToBringRectIntoView(window, ImRect(to.min, to.max));
}

}  // namespace

void stop(ImGuiID id, ImVec2 min, ImVec2 max, Kind kind) {
  ImGuiContext& g = *GImGui;
  if (id == 0 || (g.CurrentItemFlags & ImGuiItemFlags_Disabled)) return;
  g_drawing.push_back({ImGui::GetCurrentWindow()->ID, id, min, max, kind});
}

void handle_tab() {
  ImGuiContext& g = *GImGui;
  if (!g.NavWindow || !tab_pressed()) return;
  // The toolkit's own Tab request visits text entries only.
  if (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) ImGui::NavMoveRequestCancel();
  const ImGuiWindow* root = g.NavWindow->RootWindow;
  std::vector<std::pair<const Stop*, ImGuiWindow*>> cycle;
  for (const Stop& s : g_last) {
    // Stops in child windows share the focused window's root and so join the cycle; a window that
    // no longer exists is passed over.
    ImGuiWindow* w = ImGui::FindWindowByID(s.window);
    if (w && w->RootWindow == root) cycle.emplace_back(&s, w);
  }
  if (cycle.empty()) return;
  const int n = static_cast<int>(cycle.size());
  const auto at = std::find_if(cycle.begin(), cycle.end(), [&](const auto& c) { return c.first->id == g.NavId; });
  const bool back = g.IO.KeyShift;
  // With the focus on none of the stops, Tab enters at the first and Shift+Tab at the last.
  int next = back ? n - 1 : 0;
  // Going back adds n - 1 rather than subtracting 1, so the remainder is never negative: of 4
  // stops, index 0 gives 3 % 4 = 3, and forward from 3 gives 4 % 4 = 0.
  if (at != cycle.end()) next = (static_cast<int>(at - cycle.begin()) + (back ? n - 1 : 1)) % n;
  move_to(*cycle[static_cast<std::size_t>(next)].first, cycle[static_cast<std::size_t>(next)].second);
}

void end_frame() {
  g_last.swap(g_drawing);
  g_drawing.clear();
}

void reset() {
  g_drawing.clear();
  g_last.clear();
}

}  // namespace ui::focus
