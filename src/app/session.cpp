// The tabs kept between runs: session.json in the data folder, rewritten when
// the list of file-backed tabs or the front tab changes, read at start-up.
#include <chrono>
#include <filesystem>

#include "app/app.hpp"
#include "app/rules.hpp"
#include "design/project/project.hpp"
#include "files/files.hpp"
#include "text/shorten.hpp"
#include "text/utf8.hpp"

namespace app {
namespace {

// A session lists a few dozen paths; a file beyond this is not one.
constexpr std::uint64_t MAX_SESSION_BYTES = 4 * files::MIB;

// Missing files named in the one message about them; more are counted.
constexpr std::size_t GONE_NAMED = 5;

// The name shown for a file: its last component as text, empty without one.
std::string shown_name(const std::filesystem::path& p) {
  return text::shorten(text::utf8::lossy(p.filename().string()), SHOWN_NAME_CHARS);
}

// "x.vlm", "x.vlm and y.vlm", "x.vlm, y.vlm and z.vlm"; past five names
// "a.vlm, b.vlm, c.vlm, d.vlm and 7 more".
std::string gone_toast(const std::vector<std::string>& names) {
  if (names.size() == 1) return "Couldn't reopen " + names[0] + ": it was moved, renamed or deleted";
  const std::size_t named = names.size() <= GONE_NAMED ? names.size() - 1 : GONE_NAMED - 1;
  std::string first;
  for (std::size_t i = 0; i < named; ++i) first += (i ? ", " : "") + names[i];
  const std::string last = names.size() <= GONE_NAMED ? names.back() : std::to_string(names.size() - named) + " more";
  return "Couldn't reopen " + first + " and " + last + ": they were moved, renamed or deleted";
}

}  // namespace

tabs::Session App::session() const {
  tabs::Session s;
  for (std::size_t p = 0; p < tab_count(); ++p) {
    const Doc& d = tab_at(p);
    if (!d.path) continue;
    if (p == front) s.front = s.files.size();
    s.files.push_back(*d.path);
  }
  return s;
}

void App::write_session() {
  if (!session_on) return;
  tabs::Session now = session();
  if (last_session && *last_session == now) return;
  // A failed write is not retried every frame: the next change tries again.
  const std::filesystem::path dir = design::project::data_dir();
  (void)design::project::create_private_dirs(dir);
  (void)design::project::write_atomic(dir / tabs::SESSION_FILE, tabs::session_text(now));
  last_session = std::move(now);
}

void App::restore_session() {
  const std::filesystem::path dir = design::project::data_dir();
  const std::filesystem::path file = dir / tabs::SESSION_FILE;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
  auto bytes = files::read_regular(file, MAX_SESSION_BYTES);
  std::expected<tabs::Session, std::string> read =
      bytes ? tabs::session_from_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
            : std::unexpected(bytes.error());
  if (!read) {
    // The list of designs the user had open is kept aside, never overwritten.
    const std::filesystem::path aside = tabs::session_aside_path(dir, std::chrono::system_clock::now());
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      // Not set aside: this run leaves the file alone rather than replace it.
      session_on = false;
      toast_err("Couldn't reopen the last session: session.json is damaged (" + read.error() +
                ") and couldn't be kept aside (" + ec.message() + "); it is left as it is");
    } else {
      toast_err("Couldn't reopen the last session: session.json is damaged (" + read.error() + "); it was kept as " +
                aside.filename().string());
    }
    return;
  }
  std::optional<std::uint64_t> front_tab;
  std::vector<std::string> gone;
  for (std::size_t i = 0; i < read->files.size(); ++i) {
    const std::filesystem::path& p = read->files[i];
    if (tab_with_file(p).first) continue;
    auto loaded = design::project::load(p);
    if (!loaded) {
      // Gone when its metadata cannot be read any more.
      if (!std::filesystem::exists(p, ec)) {
        gone.push_back(shown_name(p));
      } else {
        toast_err("Couldn't reopen " + shown_name(p) + ": " + loaded.error());
      }
      continue;
    }
    tab_for_opening();
    set_design(std::move(loaded->design));
    path = p;
    if (read->front == i) front_tab = tab_id;
  }
  if (front_tab) {
    for (std::size_t p = 0; p < tab_count(); ++p) {
      if (tab_at(p).tab_id == *front_tab) switch_tab(p);
    }
  }
  if (!gone.empty()) toast_err(gone_toast(gone));
  last_session = session();
}

}  // namespace app
