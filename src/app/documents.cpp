// Bringing a design document into a tab and writing it back, the recent-files
// list, and the file dialogs of the shell.
#include <filesystem>

#include "app/app.hpp"
#include "ui/textures.hpp"
#include "design/project/project.hpp"
#include "text/utf8.hpp"

namespace app {
namespace {

// The recent-files list keeps this many documents, newest first.
constexpr std::size_t RECENT_MAX = 10;

// The open dialog's one filter.
platform::FileDialog open_dialog() {
  platform::FileDialog d;
  d.kind = platform::FileDialog::Kind::Open;
  d.filter_name = "Velmora design";
  d.extensions = {"vlm", "sfp", "json"};
  return d;
}

}  // namespace

// Two layers of result: the error means the dialog could not be shown, while a success holding an
// empty optional means no file was chosen. Callers test both before using the path.
std::expected<std::optional<std::filesystem::path>, std::string> save_file(std::string_view filter,
                                                                           std::string_view extension,
                                                                           std::string_view default_name) {
  platform::FileDialog d;
  d.kind = platform::FileDialog::Kind::Save;
  d.filter_name = filter;
  d.extensions = {std::string(extension)};
  d.default_name = default_name;
  return platform::file_dialog(d);
}

// Reports a dialog failure here and folds it into the same empty result as a dismissed dialog, so
// a caller needs just one check.
std::optional<std::filesystem::path> App::ask_file(const platform::FileDialog& dialog) {
  auto chosen = platform::file_dialog(dialog);
  if (!chosen) {
    toast_err("Couldn't show the file dialog: " + chosen.error());
    return std::nullopt;
  }
  return *chosen;
}

void App::open_project_dialog() {
  if (auto p = ask_file(open_dialog())) open_project(*p);
}

void App::open_project(const std::filesystem::path& p) {
  // A file that a tab already holds is brought to the front instead of loaded, so opening it again
  // makes no second copy to edit.
  if (auto [found, at] = tab_with_file(p); found) {
    switch_tab(at);
    toast(tab_at(at).file_name() + " is already open");
    return;
  }
  // Loading comes before anything in the app changes: on failure the tabs, the recent list and the
  // current design stay as they were.
  auto loaded = design::project::load(p);
  if (!loaded) {
    toast_err("Couldn't open the design: " + loaded.error());
    return;
  }
  note_recent(p);
  tab_for_opening();
  set_design(std::move(loaded->design));
  path = p;
  if (loaded->upgraded) {
    toast("Opened " + document_title() + " (upgraded from format " + std::to_string(loaded->version) +
          "; saving keeps the new format)");
  } else {
    toast("Opened " + document_title());
  }
}

// Replaces the design together with the state that refers to the old one: undo history, selected
// ids, drafts, textures and the palette index. The path is not touched, so the caller sets it
// afterwards.
void App::set_design(design::Design d) {
  design = std::move(d);
  design.invalidate_all();
  history.reset(design);
  selection.clear();
  draft.clear();
  draft_corners.clear();
  needs_rebuild = true;
  fit_pending = true;
  // The texture is freed while its handle is still at hand; emptying the optional first would lose
  // it.
  if (backdrop_texture) ui::textures::free_gl(*backdrop_texture);
  backdrop_texture.reset();
  artwork.reset();
  current_thread = 0;
  unsaved = false;
  // The backdrop keeps its placement; only its image is read again.
  if (design.backdrop) load_backdrop(design.backdrop->path, false);
}

void App::save_project(bool save_as) {
  std::filesystem::path target;
  if (!path || save_as) {
    auto chosen = save_file("Velmora design", "vlm", design.name + ".vlm");
    if (!chosen) {
      toast_err("Couldn't show the file dialog: " + chosen.error());
      return;
    }
    if (!*chosen) return;
    target = **chosen;
  } else {
    target = *path;
  }
  // Raised before writing so that the file carries the new number. A failed save takes it back: 4
  // becomes 5, then 4 again, and the next attempt writes 5.
  ++design.info.revision;
  if (auto r = design::project::save(design, target); !r) {
    --design.info.revision;
    toast_err("Couldn't save: " + r.error());
    return;
  }
  note_recent(target);
  // Path and unsaved mark change after a successful write, so a cancelled or failed save leaves
  // both alone.
  path = target;
  unsaved = false;
  if (auto f = design::project::recovery_file(recovery_key(tab_id))) {
    // With an error code the removal does not throw on a file system error, and the result is
    // ignored: the design itself is already saved.
    std::error_code ec;
    std::filesystem::remove(*f, ec);
  }
  toast("Saved " + document_title() + " (revision " + std::to_string(design.info.revision) + ")");
}

void App::note_recent(const std::filesystem::path& p) {
  // A path that is not UTF-8 would be stored as a text that names no file.
  const std::string entry = p.string();
  if (!text::utf8::valid(entry)) return;
  // Erasing first moves a known document to the front instead of listing it twice. A new one added
  // to ten entries makes eleven, and the resize then drops the oldest.
  std::erase(library.recent, entry);
  library.recent.insert(library.recent.begin(), entry);
  if (library.recent.size() > RECENT_MAX) library.recent.resize(RECENT_MAX);
  (void)library.save();
}

}  // namespace app
