/*
 * Runs feed checks and release downloads on detached threads and turns their results into the one
 * state the prompts show. check and download each start a worker that gets copies of what it needs
 * and answers through a one-message channel held in job. poll empties that channel and moves the
 * state on, so it has to be called repeatedly while a job runs. Progress and cancellation are the
 * only values shared with a running download. tidy works on the staging folder left by earlier
 * runs and may itself set a failure to show.
 */
#include "update/updater.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "design/project/project.hpp"
#include "files/files.hpp"
#include "text/utf8.hpp"
#include "update/install.hpp"
#include "update/place.hpp"
#include "update/remove_tree.hpp"
#include "update/source.hpp"
#include "update/stage.hpp"

namespace update {
namespace {

// Both an absent pointer and an empty function mean there is nobody to wake.
void wake(const Waker& waker) {
  if (waker && *waker) (*waker)();
}

// The log holds the move commands' errors and one line of the script's own.
constexpr std::uint64_t LOG_CAP = 1024 * 1024;

// The last line without its "\n" or "\r\n".
std::string last_line(std::string_view text) {
  // Just one line ending is dropped, so "moved\nfailed\r\n" gives "failed", while "failed\n\n"
  // gives an empty string.
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  const std::size_t nl = text.rfind('\n');
  return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

// The names the stager makes in a version folder.
constexpr const char* LOG_NAME = "install.log";
constexpr const char* UNPACKED = "unpacked";
constexpr std::string_view PART = ".part";

// Folders and files are matched separately: a plain file called "unpacked" or a folder called
// "install.log" is not the stager's and stays.
bool staged_name(const Child& c, bool folder) {
  if (folder) return c.name == UNPACKED;
  const std::string_view n = c.name;
  return n == LOG_NAME || release_file_name(n) || (n.ends_with(PART) && release_file_name(n.substr(0, n.size() - PART.size())));
}

// Removes what the stager made in the version folder `name`, then the folder
// when nothing else is left in it.
void remove_staged(int updates, const std::string& name) {
  {
    // O_NOFOLLOW makes the open fail on a link, so nothing is emptied through one. The final
    // unlinkat removes only an empty folder, so a foreign file inside keeps the folder in place.
    const OpenFolder version_dir(::openat(updates, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (version_dir.fd < 0) return;
    for (const Child& c : children(version_dir.fd)) {
      if (staged_name(c, is_folder(version_dir.fd, c))) remove_tree(version_dir.fd, c);
    }
  }
  ::unlinkat(updates, name.c_str(), AT_REMOVEDIR);
}

// States a feed check must not replace with Checking or a fresh offer, since they hold the release
// being fetched or waiting to be installed.
bool busy_with_release(const State& s) {
  return std::holds_alternative<state::Downloading>(s) || std::holds_alternative<state::Ready>(s);
}

}  // namespace

std::string check_failed(std::string_view error) {
  return "Couldn't check for updates (" + std::string(error) + "). Check the internet connection and try again.";
}

// The error lands mid-sentence and gets its full stop here, so callers pass it without one.
std::string download_failed(std::string_view error) {
  return "The update couldn't be installed: " + std::string(error) + ". Try again, or download it from " + host() + ".";
}

std::string swap_failed(std::string_view version) {
  return "Velmora " + std::string(version) +
         " is downloaded, but it couldn't be put in place of this version. Click Show in folder, then move the new "
         "Velmora folder into the place of this one.";
}

std::uint64_t wall_seconds() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return s.count() > 0 ? static_cast<std::uint64_t>(s.count()) : 0;
}

Updater Updater::with(std::shared_ptr<const Source> source, Keys keys, std::string channel, std::string platform,
                      std::filesystem::path folder, std::optional<std::filesystem::path> bundle) {
  Updater u;
  u.source = std::move(source);
  u.keys = std::move(keys);
  u.channel = std::move(channel);
  u.platform = std::move(platform);
  u.folder = std::move(folder);
  u.bundle = std::move(bundle);
  return u;
}

Updater Updater::online() {
  return with(std::make_shared<Https>(configured_bases()), builtin_keys(), update::channel(), update::platform(),
              design::project::data_dir() / "Updates", running_bundle());
}

// Having no bundle also makes tidy skip settling a swap.
Updater Updater::offline() {
  return with(std::make_shared<Nowhere>(), builtin_keys(), update::channel(), update::platform(),
              std::filesystem::temp_directory_path() / "velmora-updates-offline", std::nullopt);
}

void Updater::check(std::uint64_t now) {
  if (job) return;
  // Stamped at the start, so a failed check also waits out the full interval before the next
  // automatic one.
  last_check = now;
  auto [tx, rx] = one_message<CheckResult>();
  // The captures are copies, so the detached thread never touches the Updater and may outlive it.
  std::thread([source = source, keys = keys, channel = channel, platform = platform, waker = waker,
               tx = std::move(tx)]() mutable {
    // An exception leaving a thread's function would end the whole program.
    try {
      auto body = source->feed(channel, platform);
      if (!body) {
        tx.send(std::unexpected(body.error()));
      } else {
        tx.send(read_feed(*body, keys, channel, platform));
      }
    } catch (...) {
      // Gone without a message: the interface sees the sender vanish.
    }
    { [[maybe_unused]] auto drop = std::move(tx); }
    // Comes after the sender is gone, so a poll prompted by this call finds either a message or a
    // closed channel, not an empty one.
    wake(waker);
  }).detach();
  if (!busy_with_release(state)) state = state::Checking{};
  job = CheckJob{std::move(rx)};
}

void Updater::download(const Manifest& release) {
  if (job) return;
  // Both are reset before the thread starts; a cancel flag left set by the previous download would
  // otherwise reach this one.
  progress->store(0);
  cancel->store(false);
  auto [tx, rx] = one_message<DownloadResult>();
  const std::filesystem::path version_folder = folder / version_folder_name(release.version);
  std::thread([source = source, progress = progress, cancel = cancel, waker = waker, bundle = bundle, version_folder,
               release, tx = std::move(tx)]() mutable {
    try {
      tx.send(fetch_and_stage(*source, release, version_folder, progress, cancel, bundle));
    } catch (...) {
    }
    { [[maybe_unused]] auto drop = std::move(tx); }
    wake(waker);
  }).detach();
  state = state::Downloading{release};
  job = DownloadJob{std::move(rx)};
}

State Updater::offer(const std::vector<Manifest>& releases, std::string_view skipped) {
  const auto best = newest(releases, RUNNING_VERSION);
  if (!best || best->version == skipped) return state::UpToDate{};
  return state::Offered{*best};
}

bool Updater::poll(std::string_view skipped) {
  if (!job) return false;
  if (auto* c = std::get_if<CheckJob>(&*job)) {
    std::optional<CheckResult> got;
    const auto status = c->result.try_take(got);
    if (status == Receiver<CheckResult>::Status::Empty) return false;
    // Ends the life of what c points to; from here on only got may be used. Clearing the job also
    // lets the next check or download start.
    job.reset();
    // Not Empty, yet no value: the worker ended without sending.
    if (!got) {
      state = state::Failed{std::string(CHECK_STOPPED)};
    } else if (!*got) {
      state = state::Failed{check_failed(got->error())};
    } else {
      releases = std::move(**got);
      if (!busy_with_release(state)) state = offer(releases, skipped);
    }
    return true;
  }
  auto& d = std::get<DownloadJob>(*job);
  std::optional<DownloadResult> got;
  const auto status = d.result.try_take(got);
  if (status == Receiver<DownloadResult>::Status::Empty) return false;
  job.reset();
  if (!got) {
    state = state::Failed{std::string(DOWNLOAD_STOPPED)};
    return true;
  }
  const auto* downloading = std::get_if<state::Downloading>(&state);
  if (downloading == nullptr) return true;  // the state moved on: dropped
  if (*got) {
    // The new state is built in full, copying the release, before it replaces the one downloading
    // points into.
    state = state::Ready{downloading->release, **got};
  } else if (got->error() == CANCELLED) {
    // A cancelled download is no failure; the offer is rebuilt from the last check's releases
    // without asking the server again.
    state = offer(releases, skipped);
  } else {
    state = state::Failed{download_failed(got->error())};
  }
  return true;
}

void Updater::tidy() {
  namespace fs = std::filesystem;
  // A swap cut short beside the installed copy is finished or undone first.
  if (bundle) settle(installed_place(*bundle));
  // Only what the stager makes is looked at, and no link is followed:
  // "Updates" and the folders in it may be anyone's.
  const OpenFolder dir = open_folder(folder, files::Links::Refuse);
  if (dir.fd < 0) return;
  const Version running = *version(RUNNING_VERSION);
  for (const Child& entry : children(dir.fd)) {
    const auto v = version(entry.name);
    // The name must be exactly what download would have created, so other spellings of a version
    // are left alone.
    if (!v || version_folder_name(entry.name) != entry.name || !is_folder(dir.fd, entry)) continue;
    // Equality counts too: once a version runs, its own staging folder is a leftover.
    if (*v <= running) {
      remove_staged(dir.fd, entry.name);
      continue;
    }
    const fs::path log = folder / entry.name / LOG_NAME;
    const auto text = files::read_regular(log, LOG_CAP, files::Links::Refuse);
    // Only a log ending in the line "failed" marks a failed swap; a newer folder without it is
    // kept untouched.
    if (!text || last_line(std::string_view(reinterpret_cast<const char*>(text->data()), text->size())) != "failed") {
      continue;
    }
    state = state::Failed{swap_failed(entry.name)};
    const fs::path copy = folder / entry.name / UNPACKED / "Velmora";
    std::error_code ec;
    // symlink_status does not follow a link, so a link in the copy's place counts as no copy.
    manual_copy = fs::is_directory(fs::symlink_status(copy, ec)) ? std::optional(copy) : std::nullopt;
    show_dialog = true;
    // With the log gone the failure is reported once, while the unpacked copy stays for the user
    // to move.
    fs::remove(log, ec);
  }
}

bool auto_check_due(const Updater& u, bool online, bool check_updates, std::uint64_t now) {
  if (!online || !check_updates || u.job_running() || busy_with_release(u.state)) return false;
  // Testing now against last_check first keeps the unsigned subtraction from wrapping when the
  // clock was set back. A check started at 1,000,000 is due again from 1,086,400.
  return u.last_check == 0 || (now >= u.last_check && now - u.last_check >= CHECK_INTERVAL);
}

}  // namespace update
