// The updater in the window: its steps in every frame, the status bar's
// notice, the check command, installing and showing a downloaded copy.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <utility>
#include <variant>

#include <imgui.h>

#include "app/app.hpp"
#include "app/platform.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"
#include "update/config.hpp"
#include "update/install.hpp"
#include "update/place.hpp"
#include "update/stage.hpp"

extern char** environ;

namespace app {
namespace {

namespace w = ui::widgets;
namespace us = update::state;

// While downloading, a frame every 200 ms keeps the progress moving.
constexpr double DOWNLOAD_REPAINT = 0.2;
// The notice glyph before the status bar's update text.
constexpr char32_t NOTICE_GLYPH = 0xE03E;

// Starts a program with its arguments, not waited for by the interface; a
// failure to start is ignored. A thread collects it when it ends.
void start_detached(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

void App::start_updater() {
  updater = update::Updater::online();
  updater.waker = std::make_shared<const std::function<void()>>(platform::wake);
  updater.tidy();
  updater_live = true;
}

void App::update_step() {
  // A finished job's result.
  if (updater.poll(library.skipped_version)) tk.request_repaint();
  // The automatic check. It waits while a failure is to be shown or on
  // show, so that the check does not replace the sentence before it is read
  // (the start-up tidy's report meets the first frame's check).
  const bool failure_on_show = updater.show_dialog || (forms.dialog == Dialog::Updates &&
                                                        std::holds_alternative<us::Failed>(updater.state));
  const std::uint64_t now = update::wall_seconds();
  if (!failure_on_show && update::auto_check_due(updater, updater_live, library.check_updates, now)) updater.check(now);
  // Progress keeps moving.
  if (std::holds_alternative<us::Downloading>(updater.state)) tk.request_repaint(DOWNLOAD_REPAINT);
  // The install asked for while downloading.
  if (const auto* ready = std::get_if<us::Ready>(&updater.state); ready && install_when_ready) {
    install_when_ready = false;
    begin_install(ready->app);
  }
  // The updater's own request to show the dialog.
  if (updater.show_dialog && forms.dialog == Dialog::None) {
    updater.show_dialog = false;
    forms.dialog = Dialog::Updates;
  }
}

std::optional<std::string> App::update_notice() const {
  const std::string glyph = ui::icons::glyph(NOTICE_GLYPH) + "  ";
  if (const auto* o = std::get_if<us::Offered>(&updater.state)) return glyph + "Velmora " + o->release.version + " is available";
  if (std::holds_alternative<us::Downloading>(updater.state)) return glyph + "Downloading the update";
  if (std::holds_alternative<us::Ready>(updater.state)) return glyph + "Update ready to install";
  return std::nullopt;
}

void App::check_for_updates_now() {
  const bool staged = std::holds_alternative<us::Downloading>(updater.state) ||
                      std::holds_alternative<us::Ready>(updater.state);
  if (!staged) updater.check(update::wall_seconds());
  forms.dialog = Dialog::Updates;
}

void App::install_update() {
  const update::State s = updater.state;
  if (const auto* ready = std::get_if<us::Ready>(&s)) {
    begin_install(ready->app);
  } else if (const auto* offered = std::get_if<us::Offered>(&s)) {
    updater.download(offered->release);
    install_when_ready = true;
  }
}

void App::begin_install(std::filesystem::path staged) {
  if (!updater.bundle) {
    updater.state = us::Failed{"This copy of Velmora isn't installed in a folder of its own, so it can't update "
                               "itself. Download the new version from " + update::host() + "."};
    return;
  }
  // The old copy goes to the Trash, and its folder must take the new one,
  // which is copied beside it first so that the swap is renames only.
  const std::filesystem::path installed = update::installed_place(*updater.bundle);
  std::expected<std::filesystem::path, std::string> placed;
  if (const auto trash = update::trash_dir(); !trash) {
    placed = std::unexpected(trash.error());
  } else if (auto ok = update::can_replace(installed); !ok) {
    placed = std::unexpected(ok.error());
  } else {
    placed = update::place_beside(installed, staged);
  }
  if (!placed) {
    updater.state = us::Failed{placed.error() + ", so the new version can't take this one's place by itself. Click "
                                                "Show in folder, then move the new Velmora folder into the place of "
                                                "this one."};
    updater.manual_copy = std::move(staged);
    return;
  }
  // The close asks about unsaved work first; a cancelled question drops the
  // swap, and the next start removes the copy beside.
  staged_update = std::move(*placed);
  tk.close_command = true;
}

void App::swap_at_exit() {
  const auto pending = std::exchange(staged_update, std::nullopt);
  const auto* ready = std::get_if<us::Ready>(&updater.state);
  if (!updater.bundle || !pending || ready == nullptr) return;
  const std::filesystem::path log = updater.folder / update::version_folder_name(ready->release.version) / "install.log";
  const auto trash = update::trash_dir();
  if (!trash) {
    std::fprintf(stderr, "Couldn't start the update's helper: %s\n", trash.error().c_str());
    return;
  }
  // The swap itself, by renames only; the helper that outlives this process
  // puts the old copy into the Trash and starts the installed one.
  const auto cmd = update::put_in_place(static_cast<std::uint32_t>(::getpid()), update::installed_place(*updater.bundle),
                                        *trash, log, update::relaunch_env());
  const auto helper = update::start(cmd, update::script_environment(environ));
  if (!helper) std::fprintf(stderr, "Couldn't start the update's helper: %s\n", helper.error().c_str());
}

void App::show_update_in_folder() {
  if (!updater.manual_copy) return;
  start_detached({"xdg-open", updater.manual_copy->parent_path().string()});
}

void App::open_download_page() { start_detached({"xdg-open", update::download_page()}); }

}  // namespace app
