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
  for (std::size_t p = 0; p < tab_count(); ++p) {
    const Doc& d = tab_at(p);
    const std::string key = recovery_key(d.tab_id);
    if (d.needs_asking()) {
      (void)design::project::write_recovery(key, d.design, d.path);
    } else if (auto f = design::project::recovery_file(key)) {
      std::error_code ec;
      std::filesystem::remove(*f, ec);
    }
  }
  (void)library.save();
  // A staged update is handed over only by the updater, which this build leaves out.
  staged_update.reset();
}

}  // namespace app
