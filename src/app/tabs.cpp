/*
 * Passes files from any thread to the interface, turns sessions into JSON and back, and prepares
 * recovery copies for display. Paths go into a shared queue under its lock, then the wake call is
 * run so that the interface comes to take them. The session writer and reader must agree on the
 * two keys and on `front` being an index into the written list.
 */
#include "app/tabs.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "design/project/json_reader.hpp"
#include "design/project/json_writer.hpp"
#include "files/files.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"

namespace app::tabs {

void open_later(std::vector<std::filesystem::path> paths) {
  {
    std::lock_guard g(OPEN_LATER.lock);
    for (auto& p : paths) OPEN_LATER.paths.push_back(std::move(p));
  }
  std::function<void()> wake;
  {
    std::lock_guard g(WAKE.lock);
    // Copied under the lock but called after its release, so a wake call that itself installs
    // another cannot deadlock. The paths are queued by then, ready for whoever is woken.
    wake = WAKE.call;
  }
  if (wake) wake();
}

// The exchange leaves the queue empty, so each queued path is handed out once.
std::vector<std::filesystem::path> take_open_later() {
  std::lock_guard g(OPEN_LATER.lock);
  return std::exchange(OPEN_LATER.paths, {});
}

void wake_for_files(std::function<void()> wake) {
  std::lock_guard g(WAKE.lock);
  WAKE.call = std::move(wake);
}

std::string session_text(const Session& session) {
  namespace json = design::project::json;
  json::Writer w(true);
  w.begin_object();
  w.key("files");
  w.begin_array();
  std::optional<std::size_t> front;
  std::size_t written = 0;
  for (std::size_t i = 0; i < session.files.size(); ++i) {
    const std::string p = session.files[i].string();
    // A path that is not UTF-8 cannot be JSON text; it alone drops out.
    if (!text::utf8::valid(p)) continue;
    // `front` is renumbered to skip dropped paths: with three files, the second not UTF-8 and
    // front 2, the file says 1. This must come before `written` is raised.
    if (session.front == i) front = written;
    w.string(p);
    ++written;
  }
  w.end_array();
  w.key("front");
  if (front) {
    w.u64(*front);
  } else {
    w.null();
  }
  w.end_object();
  return w.take();
}

std::expected<Session, std::string> session_from_text(std::string_view text) {
  namespace json = design::project::json;
  auto parsed = json::parse(text, {.reject_duplicates = true});
  if (!parsed) return std::unexpected(parsed.error());
  return json::run([&] {
    static constexpr std::array<std::string_view, 2> KEYS{"files", "front"};
    constexpr std::uint32_t FILES_REQUIRED = 1;
    Session s;
    // `key` is the position in KEYS, so reordering that array would swap the two branches.
    json::read_record(*parsed, {"session", KEYS, FILES_REQUIRED, 0, false}, [&](std::size_t key, const json::Value& v) {
      if (key == 0) {
        for (std::string& p : json::read_list<std::string>(v, json::read_string)) s.files.emplace_back(std::move(p));
      } else {
        // The index is not compared with the number of files; restore_session matches it against
        // each position, so one past the end picks no tab.
        s.front = json::read_opt(v, [](const json::Value& n) {
          return static_cast<std::size_t>(json::read_uint(n, std::numeric_limits<std::uint32_t>::max()));
        });
      }
    });
    return s;
  });
}

std::filesystem::path session_aside_path(const std::filesystem::path& folder,
                                         std::chrono::system_clock::time_point t) {
  return files::aside_path(folder, "session", t);
}

// Compares text only, without touching the disk: links are not followed, and "a/./b" differs from
// "a/b".
bool same_path_text(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.native() == b.native()) return true;
  auto parts = [](const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& c : p) {
      if (!c.empty()) out.push_back(c.native());
    }
    return out;
  };
  const auto pa = parts(a), pb = parts(b);
  // Sizes are compared first because std::equal reads as many parts from `pb` as `pa` has. Going
  // from the end finds differing file names in one folder at once.
  return pa.size() == pb.size() && std::equal(pa.rbegin(), pa.rend(), pb.rbegin());
}

std::string age_text(std::chrono::system_clock::time_point written, std::chrono::system_clock::time_point now) {
  // With these limits the plural always fits: 119 s is "a moment ago", 120 s "2 minutes ago", 7199
  // s "119 minutes ago" and 7200 s "2 hours ago". A time in the future gives a negative age and
  // also reads "a moment ago".
  constexpr long long MOMENT = 120, MINUTES_UNTIL = 7200;  // seconds
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - written).count();
  if (secs < MOMENT) return "a moment ago";
  if (secs < MINUTES_UNTIL) return std::to_string(secs / 60) + " minutes ago";
  return std::to_string(secs / 3600) + " hours ago";
}

RecoveredWork RecoveredWork::from_disk(const design::project::Recovered& r, std::chrono::system_clock::time_point now) {
  RecoveredWork w;
  w.design = r.loaded.design;
  w.age = age_text(r.modified, now);
  // Save would write the design over the source: a copy naming anything but a
  // design document (a text file) comes back untitled.
  if (r.loaded.source && text::lower_ext(*r.loaded.source) == "vlm") w.source = std::filesystem::path(*r.loaded.source);
  w.file = r.path;
  return w;
}

}  // namespace app::tabs
