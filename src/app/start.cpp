// Start-up of the application object.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/app.hpp"
#include "app/layout.hpp"
#include "app/recovery.hpp"
#include "app/rules.hpp"
#include "app/workflow/snapshot.hpp"
#include "design/project/project.hpp"
#include "lettering/discovery.hpp"
#include "text/shorten.hpp"

namespace app {
namespace {

ui::theme::Preference preference_of(production::Appearance a) {
  switch (a) {
    case production::Appearance::Light: return ui::theme::Preference::Light;
    case production::Appearance::Dark: return ui::theme::Preference::Dark;
    case production::Appearance::System: break;
  }
  return ui::theme::Preference::System;
}

std::size_t chart_position(const production::Library& library) {
  const auto all = library.all_palettes();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == library.chart) return i;
  }
  return 0;
}

// A data folder path shown in full up to this length; longer ones keep their ends.
constexpr std::size_t SHOWN_FOLDER_CHARS = 80;

// A data folder that is there as something else (a file, a FIFO, a dangling
// link) keeps nothing: every write into it fails. Said once at start.
std::optional<std::string> data_folder_notice(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(dir, ec))) return std::nullopt;
  if (std::filesystem::is_directory(std::filesystem::status(dir, ec))) return std::nullopt;
  return "The data folder " + text::shorten(dir.string(), SHOWN_FOLDER_CHARS) +
         " is not a folder, so settings, sessions and recovery copies can't be kept.";
}

}  // namespace

App::App() {
  // The library, and its one notice when library.json could not be used.
  auto loaded = production::Library::load();
  library = std::move(loaded.library);
  if (loaded.notice) toast_err(*loaded.notice);
  if (auto notice = data_folder_notice(design::project::data_dir())) toast_err(*notice);
  // Theme preference from the library; the system's theme is unknown here.
  tk.theme = preference_of(library.appearance);
  ui::theme::refresh(tk.theme, ui::theme::SystemAppearance::Unknown);
  forms.setup_chart = chart_position(library);
  static_cast<Doc&>(*this) = Doc::fresh(1);
  system_fonts = lettering::system_fonts();
  resource_fonts = fontgen::bundled_fonts();
  new_params = design::params::Params::for_style(design::params::Style::Run);
  machine = production::machines().front();
  started = ImGui::GetTime();
  session_tag = new_session_tag();
  workflow = workflow::Workflow::from_env();
  if (workflow) workflow->screenshot = [this](workflow::ShotCallback cb) { tk.screenshots.push_back(std::move(cb)); };
  tabs::wake_for_files(platform::wake);
  install_panel_memory();
  tk.snapshot = snapshot::active();
  platform::set_appearance(library.appearance);
  if (tk.snapshot) return;
  start_updater();
  session_on = true;
  restore_session();
  // The lock first: a window started next leaves this run's copies alone.
  run_lock = recovery::RunLock::take(session_tag);
  for (const auto& r : recovery::unclaimed(design::project::read_recoveries())) {
    forms.recovered.push_back(tabs::RecoveredWork::from_disk(r));
  }
  if (!forms.recovered.empty()) {
    forms.dialog = Dialog::Recover;
  } else if (!library.setup_done) {
    forms.dialog = Dialog::Setup;
  }
}

}  // namespace app
