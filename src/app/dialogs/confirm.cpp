// The question before unsaved work goes: save, don't save, or stop.
#include <imgui.h>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "ui/cards.hpp"
#include "ui/widgets.hpp"

namespace app {

// Asks about unsaved changes before a tab closes or, for the other kind of target, a quit goes on.
// The buttons only record an answer, and the switch acts once shell has returned. Don't save and a
// completed save both hand over to run_discard; the remaining paths drop the pending request.
// pending_discard must hold a value when this is called, since it is read at once.
void App::confirm_discard_dialog() {
  namespace dlg = dialogs;
  const CloseTarget target = *pending_discard;
  const bool close = target.kind == CloseTarget::Kind::CloseTab;
  enum class Answer : std::uint8_t { None, DontSave, Save, Cancel } answer = Answer::None;
  shell(
      Dialog::ConfirmDiscard, [](float) {},
      [&](float) {
        if (dlg::plain_button("Don't save")) answer = Answer::DontSave;
        ImGui::SameLine();
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        ui::widgets::push_right(dlg::plain_width("Cancel") + gap + dlg::primary_width("Save"), [&] {
          if (dlg::plain_button("Cancel")) answer = Answer::Cancel;
          if (ImGui::IsItemHovered()) ImGui::SetTooltip("Esc");
          ImGui::SameLine();
          if (primary(true, "Save")) answer = Answer::Save;
          // The focus starts on the button Return presses.
          ImGui::SetItemDefaultFocus();
        });
      });
  switch (answer) {
    case Answer::None: return;
    case Answer::DontSave:
      if (close) {
        for (std::size_t p = 0; p < tab_count(); ++p) {
          if (tab_at(p).tab_id == target.tab_id) tab_at(p).unsaved = false;
        }
        recovery::delete_copy(recovery_key(target.tab_id));
      } else {
        quit_queue.push_back(tab_id);
      }
      return run_discard(close, target.tab_id);
    case Answer::Save:
      forms.dialog = Dialog::None;
      save_project(false);
      // A save left undone (cancelled or failed) stops like Cancel.
      if (!unsaved) return run_discard(close, target.tab_id);
      break;
    case Answer::Cancel: break;
  }
  pending_discard.reset();
  quit_queue.clear();
  staged_update.reset();
  // Save has already set Dialog::None, so a different dialog opened during saving stays open.
  if (forms.dialog == Dialog::ConfirmDiscard) forms.dialog = Dialog::None;
}

}  // namespace app
