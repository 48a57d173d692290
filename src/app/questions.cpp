// Closing a tab with unsaved changes: the question first, then what the
// answer asked for.
#include "app/app.hpp"

namespace app {

void App::close_tab(std::size_t position) {
  if (position >= tab_count()) return;
  if (!tab_at(position).needs_asking()) {
    remove_tab(position);
    return;
  }
  // The dialog speaks about the visible tab.
  switch_tab(position);
  pending_discard = CloseTarget{CloseTarget::Kind::CloseTab, tab_id};
  forms.dialog = Dialog::ConfirmDiscard;
}

void App::run_discard(bool close, std::uint64_t tab) {
  pending_discard.reset();
  if (forms.dialog == Dialog::ConfirmDiscard) forms.dialog = Dialog::None;
  if (!close) {
    continue_quit();
    return;
  }
  for (std::size_t p = 0; p < tab_count(); ++p) {
    if (tab_at(p).tab_id == tab) {
      remove_tab(p);
      return;
    }
  }
}

}  // namespace app
