// The canvas tool and the keyboard shortcuts of the main window.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/app.hpp"
#include "app/layout.hpp"
#include "app/panels/sim.hpp"

namespace app {
namespace {

using platform::Key;
using platform::KeyEvent;

// The tool keys, scanned from the first.
constexpr std::array<std::pair<Key, Tool>, 11> TOOL_KEYS{{
    {'V', Tool::Select},
    {'A', Tool::Points},
    {'E', Tool::Stitches},
    {'R', Tool::Run},
    {'S', Tool::Satin},
    {'F', Tool::Fill},
    {'U', Tool::Shape},
    {'T', Tool::Text},
    {'D', Tool::Angle},
    {'M', Tool::Measure},
    {'H', Tool::Pan},
}};

// Arrow nudges in millimetres, and the sew-out steps in stitches.
constexpr double NUDGE = 0.1, NUDGE_SHIFT = 1.0;
constexpr int SIM_STEP = 1, SIM_STEP_SHIFT = 10;
// Stitch-direction turns in degrees.
constexpr double TURN = 1.0, TURN_SHIFT = 15.0;
// Canvas zoom steps.
constexpr float ZOOM_IN = 1.25f, ZOOM_OUT = 0.8f;
// Command+digit switches to tabs 1 to 8; 9 goes to the last tab.
constexpr Key FIRST_TAB_KEY = '1', LAST_NUMBERED_TAB_KEY = '8', LAST_TAB_KEY = '9';
constexpr Key KEY_BRACKET_LEFT = '[', KEY_BRACKET_RIGHT = ']';

// The key a press produces on the keyboard's layout; presses made without one
// (scripts, tests) produce their key.
Key produced(const KeyEvent& e) { return e.produced != 0 ? e.produced : e.key; }

// The presses of this frame as a set of questions.
struct Keys {
  const std::vector<KeyEvent>& presses;

  template <class P>
  const KeyEvent* find(P&& pred) const {
    for (const KeyEvent& e : presses) {
      if (e.down && !e.mods.alt && pred(e)) return &e;
    }
    return nullptr;
  }
  // By the key produced / by position; with Command (Ctrl) or without.
  const KeyEvent* logical(Key k, bool command) const {
    return find([&](const KeyEvent& e) { return produced(e) == k && e.mods.ctrl == command; });
  }
  const KeyEvent* physical(Key k, bool command) const {
    return find([&](const KeyEvent& e) { return e.key == k && e.mods.ctrl == command; });
  }
  // Escape, Return and Delete act with or without Command.
  const KeyEvent* any(Key k) const {
    return find([&](const KeyEvent& e) { return e.key == k; });
  }
  bool command() const {
    return std::ranges::any_of(presses, [](const KeyEvent& e) { return e.down && e.mods.ctrl; });
  }
};

void drop_keyboard_focus() {
  ImGuiContext& g = *GImGui;
  ImGui::ClearActiveID();
  ImGui::FocusWindow(nullptr);
  // The toolkit saw the same keys this frame: its pending move goes too.
  if (g.NavMoveSubmitted) ImGui::NavMoveRequestCancel();
}

}  // namespace

// The toolkit's navigation highlight is no focus: its own arrow and Escape
// handling puts it on panel controls while the canvas has the keys.
bool keyboard_focus() {
  const ImGuiContext& g = *GImGui;
  const bool text = g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
  return text || ImGui::IsPopupOpen(static_cast<ImGuiID>(0), ImGuiPopupFlags_AnyPopupId);
}

void App::set_tool(Tool t) {
  if (t != Tool::Measure) measurement.reset();
  draft.clear();
  draft_corners.clear();
  guide_target.reset();
  marker_pick.reset();
  selected_node.reset();
  stitch_selection.clear();
  if ((t == Tool::Points || t == Tool::Stitches) && selection.size() > 1) selection.resize(1);
  tool = t;
}

// One rule of the shortcuts; true when it acted and the evaluation ends.
namespace {

bool file_and_tab_keys(App& a, const Keys& k) {
  // New design and closing the tab.
  if (k.logical('N', true)) {
    a.new_design();
    return true;
  }
  if (k.logical('W', true)) {
    a.close_tab(a.front);
    return true;
  }
  // Ctrl+Tab: the next tab, with Shift the previous one.
  if (const KeyEvent* tab = k.physical(platform::KEY_TAB, true)) {
    const std::size_t n = a.tab_count();
    a.switch_tab((a.front + (tab->mods.shift ? n - 1 : 1)) % n);
    return true;
  }
  // Command and a digit, without Shift.
  for (Key d = FIRST_TAB_KEY; d <= LAST_TAB_KEY; ++d) {
    const KeyEvent* e = k.logical(d, true);
    if (e == nullptr || e->mods.shift) continue;
    const std::size_t position = d == LAST_TAB_KEY ? a.tab_count() - 1 : static_cast<std::size_t>(d - FIRST_TAB_KEY);
    if (d <= LAST_NUMBERED_TAB_KEY && position >= a.tab_count()) continue;
    a.switch_tab(position);
    return true;
  }
  return false;
}

bool clipboard_events(App& a) {
  // Labels cannot be selected in this toolkit, so object copy always wins.
  if (a.tk.copy || a.tk.cut) {
    a.copy_selected(a.tk.cut);
    return true;
  }
  if (a.tk.paste && !a.tk.paste->empty()) {
    a.paste_text(*a.tk.paste);
    return true;
  }
  return false;
}

// View and direction keys by position.
bool view_keys(App& a, const Keys& k) {
  if (const KeyEvent* e = k.physical('1', false); e && e->mods.shift) {
    a.fit_design();
    return true;
  }
  if (const KeyEvent* e = k.physical('2', false); e && e->mods.shift) {
    a.fit_selection();
    return true;
  }
  for (const auto& [key, sign] : {std::pair{KEY_BRACKET_LEFT, -1.0}, std::pair{KEY_BRACKET_RIGHT, 1.0}}) {
    if (const KeyEvent* e = k.physical(key, false)) {
      a.turn_direction(sign * (e->mods.shift ? TURN_SHIFT : TURN));
      return true;
    }
  }
  return false;
}

// Command keys.
bool command_keys(App& a, const Keys& k) {
  if (const KeyEvent* e = k.logical('Z', true)) {
    e->mods.shift ? a.redo() : a.undo();
  } else if (k.logical('Y', true)) {
    a.redo();
  } else if (k.logical('D', true)) {
    a.duplicate_selected();
  } else if (k.logical('A', true)) {
    a.select_all();
  } else if (const KeyEvent* g = k.logical('G', true)) {
    g->mods.shift ? a.ungroup_selected() : a.group_selected();
  } else if (const KeyEvent* s = k.logical('S', true)) {
    a.save_project(s->mods.shift);
  } else if (k.logical('O', true)) {
    a.open_project_dialog();
  } else if (k.logical('E', true)) {
    a.forms.dialog = Dialog::Export;
  } else if (k.logical('P', true)) {
    a.export_worksheet();
  } else if (k.logical('I', true)) {
    a.pick_artwork();
  } else if (k.logical('0', true)) {
    a.fit_hoop();
  } else if (k.physical(KEY_BRACKET_LEFT, true)) {
    a.previous_view();
  } else {
    return false;
  }
  return true;
}

// Escape: the first mode that is on stops.
void escape(App& a) {
  if (a.marker_pick) {
    a.marker_pick.reset();
  } else if (a.guide_target) {
    a.draft.clear();
    a.draft_corners.clear();
    a.guide_target.reset();
    a.tool = Tool::Select;
  } else if (!a.draft.empty()) {
    a.draft.clear();
    a.draft_corners.clear();
  } else if (a.measurement) {
    a.measurement.reset();
  } else if (a.tool == Tool::Points || a.tool == Tool::Stitches || a.tool == Tool::Angle ||
             a.tool == Tool::Measure) {
    a.tool = Tool::Select;
    a.selected_node.reset();
    a.stitch_selection.clear();
  } else {
    a.selection.clear();
  }
}

// Backspace or Delete.
void delete_key(App& a) {
  if (!a.draft.empty()) {
    a.draft.pop_back();
    if (a.draft_corners.size() > a.draft.size()) a.draft_corners.resize(a.draft.size());
  } else if (a.tool == Tool::Points && a.selected_node) {
    a.delete_node();
  } else if (a.tool == Tool::Stitches && !a.stitch_selection.empty()) {
    a.delete_stitches();
  } else {
    a.delete_selected();
  }
}

// One arrow's nudge.
void nudge(App& a, double dx, double dy) {
  if (a.tool == Tool::Points && a.selection.size() == 1 && a.selected_node) {
    const design::EmbObject* o = a.design.find(a.selection.front());
    if (o == nullptr) return;
    const std::vector<geom::Pt> pts = o->shape.points();
    if (*a.selected_node >= pts.size()) return;
    const geom::Pt p = pts[*a.selected_node];
    a.move_node(o->id, *a.selected_node, p.x + dx, p.y + dy);
  } else if (a.tool == Tool::Stitches && !a.stitch_selection.empty()) {
    a.move_stitches(dx, dy);
  } else if (!a.selection.empty()) {
    a.translate_selected(dx, dy);
  }
}

// True when an arrow nudged or scrubbed something.
bool arrows(App& a, const Keys& k) {
  struct Arrow {
    Key key;
    double dx, dy;
  };
  constexpr std::array<Arrow, 4> ARROWS{{{platform::KEY_LEFT, -1, 0},
                                          {platform::KEY_RIGHT, 1, 0},
                                          {platform::KEY_UP, 0, -1},
                                          {platform::KEY_DOWN, 0, 1}}};
  const bool scrub = a.sim_active && a.selection.empty();
  bool acted = false;
  for (const Arrow& arrow : ARROWS) {
    const KeyEvent* e = k.physical(arrow.key, false);
    if (e == nullptr) continue;
    if (scrub) {
      if (arrow.dx == 0) continue;
      const int step = e->mods.shift ? SIM_STEP_SHIFT : SIM_STEP;
      sim::nudge(a, arrow.dx < 0 ? -step : step);
      acted = true;
      continue;
    }
    const double step = e->mods.shift ? NUDGE_SHIFT : NUDGE;
    nudge(a, arrow.dx * step, arrow.dy * step);
    acted = acted || !a.selection.empty();
  }
  return acted;
}

// A control focused from the keyboard before this frame's keys, its ring
// showing, takes the arrows itself. The toolkit's own handling of this frame's
// keys never counts: its focus goes whenever the shortcuts take a key.
bool control_keeps_arrows(const App& a) {
  const ImGuiContext& g = *GImGui;
  return g.NavId != 0 && !g.NavDisableHighlight && a.focus_last_frame == g.NavId;
}

// Plain keys.
void plain_keys(App& a, const Keys& k) {
  if (k.any(platform::KEY_ESCAPE)) {
    escape(a);
    return drop_keyboard_focus();
  }
  if (k.any(platform::KEY_ENTER) || k.any(platform::KEY_KP_ENTER)) {
    if (a.tool == Tool::Run || a.tool == Tool::Satin || a.tool == Tool::Fill) {
      // Return ends an open line.
      a.finish_draft(false);
      return;
    }
    if (a.tool == Tool::Select && a.selection.size() == 1) {
      a.set_tool(Tool::Points);
      return;
    }
  }
  if (k.any(platform::KEY_BACKSPACE) || k.any(platform::KEY_DELETE)) return delete_key(a);
  if (a.sim_active && k.physical(platform::KEY_SPACE, false)) {
    a.sim_playing = !a.sim_playing;
    return;
  }
  if (k.command()) return;
  for (const auto& [key, t] : TOOL_KEYS) {
    const KeyEvent* e = k.logical(key, false);
    if (e && !e->mods.shift) {
      a.set_tool(t);
      break;
    }
  }
  if (const KeyEvent* e = k.logical('L', false); e && !e->mods.shift) a.thread_shading = !a.thread_shading;
  // Arrows that move something are the canvas's, unless a control focused
  // from the keyboard before this frame takes them.
  if (!control_keeps_arrows(a) && arrows(a, k)) drop_keyboard_focus();
  if (k.logical('+', false) || k.logical('=', false)) a.zoom_canvas(ZOOM_IN);
  if (k.logical('-', false)) a.zoom_canvas(ZOOM_OUT);
}

}  // namespace

void App::shortcuts() {
  const Keys k{tk.presses};
  if (file_and_tab_keys(*this, k)) return;
  if (clipboard_events(*this)) return;
  // Escape ends a canvas drag, undoing it.
  if (drag_state && k.any(platform::KEY_ESCAPE)) {
    cancel_drag();
    return;
  }
  // A text field or an open list keeps the plain keys; Escape takes the focus away.
  const bool focus = keyboard_focus() || (keyboard_focus_last_frame && k.any(platform::KEY_ESCAPE));
  if (focus && !k.command()) {
    if (k.any(platform::KEY_ESCAPE)) drop_keyboard_focus();
    return;
  }
  // View and direction keys without Command.
  if (!focus && !k.command() && view_keys(*this, k)) return;
  // Command keys, then the plain keys for whatever they left.
  if (k.command() && command_keys(*this, k)) return;
  plain_keys(*this, k);
}

}  // namespace app
