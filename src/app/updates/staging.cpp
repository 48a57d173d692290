// Screenshot mode's staged updater states, around one made-up release.
#include <string>

#include "app/app.hpp"
#include "update/config.hpp"
#include "update/updater.hpp"

namespace app {
namespace {

namespace us = update::state;

// The made-up release is two days old and 14 MiB.
constexpr std::uint64_t RELEASE_AGE = 172'800;
constexpr std::uint64_t RELEASE_SIZE = 14 * 1'048'576;
// "downloading" shows two fifths of it done.
constexpr std::uint64_t DONE_NUMERATOR = 2, DONE_DENOMINATOR = 5;

update::Manifest fake_release() {
  update::Manifest m;
  m.version = "0.3.0";
  const std::uint64_t now = update::wall_seconds();
  m.date = static_cast<std::int64_t>(now > RELEASE_AGE ? now - RELEASE_AGE : 0);
  m.channel = "stable";
  m.platform = update::platform();
  m.url = update::download_base() + "0.3.0/Velmora-0.3.0-" + update::platform() + ".zip";
  m.size = RELEASE_SIZE;
  m.sha256 = std::string(64, '0');
  m.min_os = "6.1";
  m.notes = "Improvements to auto-digitizing and the sew-out, and fixes for problems found since the last version.";
  return m;
}

}  // namespace

void App::stage_update(std::string_view arg) {
  const update::Manifest r = fake_release();
  // A staged copy that does not exist: screenshot mode never installs.
  const std::filesystem::path staged = updater.folder / r.version / "unpacked" / "Velmora";
  if (arg == "available") {
    updater.state = us::Offered{r};
  } else if (arg == "downloading") {
    updater.state = us::Downloading{r};
    updater.progress->store(r.size * DONE_NUMERATOR / DONE_DENOMINATOR);
  } else if (arg == "ready") {
    updater.state = us::Ready{r, staged};
  } else if (arg == "install-failed") {
    updater.state = us::Failed{"Velmora 0.3.0 is downloaded, but it couldn't be put in place of this version. Click "
                               "Show in folder, then move the new Velmora folder into the place of this one."};
    updater.manual_copy = staged;
  } else if (arg == "uptodate") {
    updater.state = us::UpToDate{};
  } else if (arg == "failed") {
    updater.state = us::Failed{update::check_failed("failed to look up " + update::feed_host())};
  } else {
    updater.state = us::Checking{};
  }
}

}  // namespace app
