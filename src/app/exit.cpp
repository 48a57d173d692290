// What the program writes when its window has closed.
#include <filesystem>

#include "app/app.hpp"
#include "design/project/project.hpp"

namespace app {

void App::on_exit() {
  // A running script records the exit first; it may end the process here.
  if (workflow) workflow->on_exit();
  write_session();
  // Recovery copies: written for tabs that would need asking, removed for the others.
  write_exit_copies();
  run_lock.release();
  (void)library.save();
  // A staged update is handed to the swap, which runs once this process ends.
  swap_at_exit();
}

}  // namespace app
