// The frame: what runs once per frame, in order.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/layout.hpp"
#include "app/rules.hpp"
#include "design/project/project.hpp"

namespace app {

bool text_focused() {
  const ImGuiContext& g = *GImGui;
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

std::optional<unsigned> focused_widget() {
  const ImGuiContext& g = *GImGui;
  if (g.NavId == 0) return std::nullopt;
  return g.NavId;
}

// The job card's window must exist beneath any modal before it first appears
// over one: a window appearing over an open modal has no modal to go behind.
void reserve_overlay_window() {
  if (ImGui::FindWindowByName("job")) return;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(1, 1));
  ImGui::Begin("job", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::End();
}

// A card appearing in the very frame a modal first opens has no modal to go
// behind yet; it appears one frame later.
bool overlay_may_show() {
  const ImGuiWindow* card = ImGui::FindWindowByName("job");
  return !modal_opened_this_frame() || (card && card->WasActive);
}

void App::raw_input_hook(platform::RawInput& raw) {
  native_menus = platform::sync_menu_bar();
  // The workflow steps before the toolkit sees the input; it may end the process.
  if (workflow) {
    workflow::Workflow wf = std::move(*workflow);
    workflow.reset();
    drive(wf, raw);
    workflow = std::move(wf);
  }
  take_menu_picks(raw);
}

void App::take_menu_picks(platform::RawInput& raw) {
  const bool focus = text_focused() || text_was_focused;
  // A text field's own keys: undo, redo and select all act on its text.
  const platform::Mods command{false, true, false, false}, shift_command{true, true, false, false};
  auto keys = [&](platform::Key key, const platform::Mods& mods) {
    raw.push_key(key, mods, true);
    raw.push_key(key, mods, false);
  };
  for (const menu::Cmd& c : menu::take_picks()) {
    platform::Event e;
    switch (c.tag) {
      case menu::Tag::Cut:
      case menu::Tag::Copy:
        e.kind = c.tag == menu::Tag::Cut ? platform::Event::Kind::Cut : platform::Event::Kind::Copy;
        raw.events.push_back(std::move(e));
        break;
      case menu::Tag::Paste:
        if (auto text = platform::clipboard_text()) {
          e.kind = platform::Event::Kind::Paste;
          e.paste = std::move(*text);
          raw.events.push_back(std::move(e));
        }
        break;
      case menu::Tag::Undo:
      case menu::Tag::Redo:
      case menu::Tag::SelectAll:
        if (!focus) {
          commands.push_back(c);
        } else if (c.tag == menu::Tag::SelectAll) {
          keys('A', command);
        } else {
          keys('Z', c.tag == menu::Tag::Redo ? shift_command : command);
        }
        break;
      default: commands.push_back(c);
    }
  }
}

void App::ui() {
  dev_snapshot();
  frame_ui();
}

bool App::pressed(platform::Key key, bool command) const {
  return std::ranges::any_of(tk.presses, [&](const platform::KeyEvent& e) {
    return e.down && e.key == key && e.mods.ctrl == command && !e.mods.alt;
  });
}

void App::close_gate() {
  if (!tk.close_requested || quitting) return;
  for (std::size_t p = 0; p < tab_count(); ++p) {
    if (tab_at(p).needs_asking()) {
      tk.close_cancelled = true;
      continue_quit();
      return;
    }
  }
}

void App::continue_quit() {
  for (std::size_t p = 0; p < tab_count(); ++p) {
    const Doc& d = tab_at(p);
    if (d.needs_asking() && std::ranges::find(quit_queue, d.tab_id) == quit_queue.end()) {
      switch_tab(p);
      pending_discard = CloseTarget{CloseTarget::Kind::Quit, 0};
      forms.dialog = Dialog::ConfirmDiscard;
      return;
    }
  }
  for (std::uint64_t id : std::exchange(quit_queue, {})) {
    for (std::size_t p = 0; p < tab_count(); ++p) {
      if (tab_at(p).tab_id == id) tab_at(p).unsaved = false;
    }
    if (auto f = design::project::recovery_file(recovery_key(id))) {
      std::error_code ec;
      std::filesystem::remove(*f, ec);
    }
  }
  pending_discard.reset();
  quitting = true;
  tk.close_command = true;
}

void App::open_pending_files() {
  for (auto& p : handle_drops()) pending_files.push_back(std::move(p));
  for (auto& p : tabs::take_open_later()) pending_files.push_back(std::move(p));
  // A file that opens a dialog stops the loop; the others wait for it to close.
  while (forms.dialog == Dialog::None && !pending_files.empty()) {
    const std::filesystem::path p = pending_files.front();
    pending_files.erase(pending_files.begin());
    open_by_extension(p);
  }
}

void App::zoom_keys() {
  // Before the shortcut gate: these work while a field or a dialog has the keyboard.
  constexpr float STEP = 0.1f;
  for (const platform::KeyEvent& e : tk.presses) {
    if (!e.down || !e.mods.ctrl || e.mods.alt) continue;
    if (e.key == platform::KEY_EQUAL || e.key == platform::KEY_KP_ADD) interface_zoom(STEP);
    if (e.key == platform::KEY_MINUS || e.key == platform::KEY_KP_SUBTRACT) interface_zoom(-STEP);
    // Quit: a close request of the window, through the unsaved-changes questions.
    if (e.key == 'Q' && !e.repeat && !e.mods.shift) tk.close_command = true;
  }
}


void App::simulation_step(float dt) {
  if (!sim_playing) return;
  advance_simulation(*this, dt);
  tk.request_repaint();
}

void App::commit_history() {
  if (ImGui::IsAnyMouseDown() || text_focused()) return;
  history.commit(design);
}

void App::track_focus() {
  text_was_focused = text_focused();
  focus_last_frame = focused_widget();
  keyboard_focus_last_frame = keyboard_focus();
}

void App::track_selection() {
  if (selection != last_selection) {
    if (!selection_quiet) selection_changed = true;
    last_selection = selection;
  }
  selection_quiet = false;
}

void App::frame_ui() {
  const ImGuiIO& io = ImGui::GetIO();
  const double now = ImGui::GetTime();
  // Theme flag.
  ui::theme::refresh(tk.theme, ui::theme::SystemAppearance::Unknown);
  // The dim behind a dialog: black at the theme's backdrop alpha.
  ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] =
      ImVec4(0, 0, 0, static_cast<float>(ui::theme::palette().backdrop_alpha) / 255.0f);
  // 2-6. The updater.
  update_step();
  // Commands queued before this frame.
  for (const menu::Cmd& c : std::exchange(commands, {})) run(c);
  // Pending focus, and focus coming back after a dialog closed.
  if (pending_focus) {
    if (pending_focus->second > 1) {
      --pending_focus->second;
    } else {
      tk.focus_request = pending_focus->first;
      pending_focus.reset();
    }
  }
  if (forms.focus_to_restore) {
    if (forms.restore_countdown > 0) --forms.restore_countdown;
    if (forms.restore_countdown == 0) tk.focus_request = *std::exchange(forms.focus_to_restore, std::nullopt);
  }
  if (tk.focus_request) {
    ImGuiContext& g = *GImGui;
    if (g.NavWindow) ImGui::SetFocusID(*tk.focus_request, g.NavWindow);
    tk.focus_request.reset();
  }
  // Close request.
  close_gate();
  // Files to open.
  open_pending_files();
  // Interface zoom and quit keys.
  zoom_keys();
  // Shortcuts.
  if (!text_focused() && !text_was_focused && forms.dialog == Dialog::None) shortcuts();
  // Background jobs.
  collect_jobs();
  // Stitch plan.
  plan_step();
  // Sew-out simulation.
  simulation_step(io.DeltaTime);
  // Title bar.
  if (!title_bar) title_bar = platform::unify_title_bar();
  // Panels and the canvas.
  reserve_overlay_window();
  panels();
  // Dialog.
  dialog_step();
  // Job overlay.
  if (job && overlay_may_show() &&
      job_overlay(job->label, static_cast<float>(job->progress->load()) / 1000.0f)) {
    job->cancel->store(true);
  }
  // Toasts.
  paint_toasts();
  // Edits of this frame's panels and dialogs.
  plan_step();
  // Undo commit.
  commit_history();
  // Recovery copies.
  write_recovery_copies(now);
  // Session file.
  write_session();
  // Focus memory.
  track_focus();
  // Selection tracking.
  track_selection();
}

}  // namespace app
