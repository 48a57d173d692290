// Work left unsaved by an earlier run: restore it into tabs, or discard it.
#include <imgui.h>

#include "app/app.hpp"
#include "app/dialog_frame.hpp"
#include "ui/cards.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {
namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;
}  // namespace

void App::leave_recover() { forms.recover_previews.clear(); }

void App::recover_dialog() {
  // Counted before restore_recovered() runs, so the toast's wording rests on what the dialog
  // showed, whatever that call does to the list.
  const std::size_t n = forms.recovered.size();
  bool discard = false, restore = false;
  shell(
      Dialog::Recover,
      [&](float width) {
        for (const tabs::RecoveredWork& r : forms.recovered) {
          dlg::semibold(r.design.name, 13, palette().strong_text, width);
          w::faint("Copy from " + r.age);
        }
      },
      [&](float) {
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        // push_right() is given the whole width of the row beforehand, so the sum has to name the
        // same captions and gap as the buttons drawn inside.
        w::push_right(dlg::plain_width("Discard") + gap + dlg::primary_width("Restore"), [&] {
          discard = dlg::plain_button("Discard");
          ImGui::SameLine();
          restore = primary(true, "Restore");
        });
      });
  // The buttons only set flags; the work waits until shell() has returned, so the list isn't
  // changed while the dialog is still being drawn from it.
  if (restore) {
    restore_recovered();
    forms.dialog = Dialog::None;
    toast(n == 1 ? std::string("Restored. Save to keep it.")
                 : "Restored " + std::to_string(n) + " designs. Save each to keep it.");
  } else if (discard) {
    discard_recovered();
    // Recovery came before the first-run setup; the setup follows.
    forms.dialog = library.setup_done ? Dialog::None : Dialog::Setup;
  }
}

}  // namespace app
