// The Updates dialog: the updater's state, what can be done about it, and the
// setting for automatic checks.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/updates/text.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"
#include "update/config.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
namespace us = update::state;
using ui::theme::palette;

constexpr float GAP_BEFORE_SETTING = 6;
// The failure note's red in each theme.
constexpr std::uint32_t FAILURE_LIGHT = 0xb42318, FAILURE_DARK = 0xe06c5a;
// The spinner while checking: radius, stroke, segments and turns per second.
constexpr float SPINNER_R = 7, SPINNER_STROKE = 2;
constexpr int SPINNER_SEGMENTS = 24;
constexpr double SPINNER_TURNS = 1.2;
// The arc covers three quarters of a circle; the gap left open is what makes the turning visible.
constexpr float TWO_PI = 6.2831853f, ARC = 0.75f * TWO_PI;
constexpr double BYTES_PER_MB = 1048576.0;

constexpr const char* INFO_TEXT =
    "A check asks Velmora's update service for its list of releases. The request carries only Velmora's version "
    "and the system's version: nothing about you or your designs.";

// The result is a view into the argument and must not outlive it. For " ab " the first kept index
// is 1 and the last is 2, so the length is 2 - 1 + 1 = 2; text of white space alone gives an empty
// view.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

void wrapped(std::string_view text, ui::theme::Rgba colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  // A wrap position of 0 wraps at the right edge of the window's content region. Both pushes are
  // popped below, or the colour and wrapping would leak into later widgets.
  ImGui::PushTextWrapPos(0);
  w::text(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// The toolkit has no spinner: an arc turning with the clock.
void spinner() {
  const float size = ImGui::GetFrameHeight();
  // The position is read before Dummy, which reserves the square and moves the cursor on.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(size, size));
  const ImVec2 c(p.x + size / 2, p.y + size / 2);
  // The whole turns are dropped while the value is still a double, so the motion stays smooth
  // however long the program has run. At 1 second 1.2 turns leave 0.2, a start angle of about 1.26
  // radians.
  const float start = static_cast<float>(std::fmod(ImGui::GetTime() * SPINNER_TURNS, 1.0)) * TWO_PI;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PathArcTo(c, SPINNER_R, start, start + ARC, SPINNER_SEGMENTS);
  dl->PathStroke(w::col(palette().text), false, SPINNER_STROKE);
}

bool plain(const char* caption, bool enabled = true) {
  if (!enabled) ImGui::BeginDisabled();
  const bool clicked = dlg::plain_button(caption);
  if (!enabled) ImGui::EndDisabled();
  return enabled && clicked;
}

// The pointer leads into the given state and is valid only while that state keeps its alternative.
// It is null for the states that carry no release.
const update::Manifest* release_of(const update::State& s) {
  if (const auto* o = std::get_if<us::Offered>(&s)) return &o->release;
  if (const auto* d = std::get_if<us::Downloading>(&s)) return &d->release;
  if (const auto* r = std::get_if<us::Ready>(&s)) return &r->release;
  return nullptr;
}

// Idle counts as checking, so a dialog opened before any check has begun shows the spinner instead
// of an empty body.
bool checking(const update::State& s) {
  return std::holds_alternative<us::Idle>(s) || std::holds_alternative<us::Checking>(s);
}

}  // namespace

namespace updates {

float fraction(std::uint64_t done, std::uint64_t size) {
  // A size of 0 would divide by zero. Otherwise 7 of 14 bytes gives 0.5, and a count beyond the
  // announced size stays at 1.
  if (size == 0) return 0.0f;
  return std::min(static_cast<float>(done) / static_cast<float>(size), 1.0f);
}

std::string megabytes(std::uint64_t bytes) {
  // The largest 64-bit count comes to 14 digits before the point, so 32 characters are enough.
  // 14,680,064 bytes print as "14.0 MB".
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / BYTES_PER_MB);
  return buf;
}

}  // namespace updates

std::pair<std::string, std::string> App::updates_title() const {
  const std::string r(update::RUNNING_VERSION);
  const update::State& s = updater.state;
  // rel is null outside Offered, Downloading and Ready, so only the branches for those three may
  // dereference it.
  const update::Manifest* rel = release_of(s);
  if (std::holds_alternative<us::UpToDate>(s)) return {"Velmora is up to date", "You have version " + r + ", the newest."};
  if (std::holds_alternative<us::Offered>(s)) return {"Velmora " + rel->version + " is available", "You have " + r + "."};
  if (std::holds_alternative<us::Downloading>(s)) {
    return {"Downloading Velmora " + rel->version,
            "Once it's ready, Velmora quits, asking about unsaved changes first, and opens the new version."};
  }
  if (std::holds_alternative<us::Ready>(s)) {
    return {"Velmora " + rel->version + " is ready to install",
            "Velmora quits, asking about unsaved changes first, then opens the new version."};
  }
  if (std::holds_alternative<us::Failed>(s)) return {"Couldn't update Velmora", ""};
  // Idle and Checking end up here, matching what checking() accepts.
  return {"Checking for updates\u2026", "You have Velmora " + r + "."};
}

// Draws the part that depends on the state, then the automatic-check setting, which is common to
// every state. UpToDate matches no branch and shows the setting alone.
void App::updates_body(const update::State& s, float width) {
  if (checking(s)) {
    spinner();
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    // The host the request goes to, which VELMORA_UPDATE_SERVER may change.
    wrapped("Asking " + update::feed_host() + "\u2026", palette().text);
    tk.request_repaint();  // the spinner turns
  } else if (std::holds_alternative<us::Offered>(s) || std::holds_alternative<us::Ready>(s)) {
    const std::string_view notes = trimmed(release_of(s)->notes);
    if (!notes.empty()) {
      dlg::heading("What's new");
      wrapped(notes, palette().text);
    }
  } else if (const auto* d = std::get_if<us::Downloading>(&s)) {
    // The counter is shared with the download job. Relaxed order is enough because the number is
    // only displayed and no other data is read on the strength of it.
    const std::uint64_t done = updater.progress->load(std::memory_order_relaxed), size = d->release.size;
    w::progress("Download", static_cast<double>(updates::fraction(done, size)));
    w::faint(updates::megabytes(done) + " of " + updates::megabytes(size));
  } else if (const auto* failed = std::get_if<us::Failed>(&s)) {
    dlg::note(dlg::GLYPH_WARNING, ui::theme::hex(ui::theme::DARK_MODE ? FAILURE_DARK : FAILURE_LIGHT),
              failed->message);
  }
  // The spacing added after an item is taken off the height, so the two together make 6; with a
  // spacing of 4 the filler is 2 high. Its width holds the body at the full dialog width.
  ImGui::Dummy(ImVec2(width, GAP_BEFORE_SETTING - ImGui::GetStyle().ItemSpacing.y));
  if (w::checkbox(library.check_updates, "Check for updates automatically").changed) (void)library.save();
  w::faint("When Velmora opens and once a day; it installs one only when you say so.");
  ImGui::SameLine();
  dlg::info(INFO_TEXT);
}

void App::updates_footer(const update::State& s, float width) {
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  // Taken before any button is placed, so the right edge is the same whether or not a left-hand
  // button comes first.
  const float row_x = ImGui::GetCursorPosX();
  // The right-hand buttons: the secondary, then the primary at the right edge.
  auto right = [&](const char* secondary, bool secondary_enabled, const char* primary_caption) {
    // With a width of 400, a secondary of 60, a gap of 8 and a primary of 140, need is 208 and the
    // pair starts 192 from the row's start. The max below keeps it from sliding back over a
    // left-hand button when the row is too narrow.
    const float need = dlg::plain_width(secondary) + (primary_caption ? gap + dlg::primary_width(primary_caption) : 0);
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + width - need));
    const bool second = plain(secondary, secondary_enabled);
    bool first = false;
    if (primary_caption) {
      ImGui::SameLine();
      first = primary(true, primary_caption);
    }
    // The order is secondary, then primary, and callers unpack it that way; without a primary the
    // second value is false.
    return std::pair{second, first};
  };
  if (checking(s) || std::holds_alternative<us::UpToDate>(s)) {
    // The button is disabled while a job runs, so a second check can't be started on top of it.
    const auto [again, done] = right("Check again", !updater.job_running(), "Done");
    if (again) updater.check(update::wall_seconds());
    if (done) forms.dialog = Dialog::None;
  } else if (const auto* o = std::get_if<us::Offered>(&s)) {
    ImGui::SameLine(0, 0);
    const bool skip = dlg::plain_button("Skip this version");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Not offered again; a newer version will be");
    const auto [later, install] = right("Later", true, "Install and relaunch");
    if (skip) {
      library.skipped_version = o->release.version;
      (void)library.save();
      // The offer is worked out again with the new skipped version, which must be set first. Any
      // other state is left alone, so a check or download that has begun meanwhile is not
      // overwritten.
      if (std::holds_alternative<us::Offered>(updater.state) || std::holds_alternative<us::UpToDate>(updater.state)) {
        updater.state = update::Updater::offer(updater.releases, library.skipped_version);
      }
      forms.dialog = Dialog::None;
    } else if (install) {
      // From Offered this only starts the download and sets install_when_ready; update_step begins
      // the install once the state is Ready.
      install_update();
    } else if (later) {
      forms.dialog = Dialog::None;
    }
  } else if (std::holds_alternative<us::Downloading>(s)) {
    if (right("Cancel", true, nullptr).first) {
      // Cleared along with the request to cancel, so that a download which still reaches Ready is
      // not installed by update_step.
      install_when_ready = false;
      updater.cancel->store(true);
    }
  } else if (std::holds_alternative<us::Ready>(s)) {
    const auto [later, install] = right("Later", true, "Install and relaunch");
    if (install) {
      install_update();
    } else if (later) {
      forms.dialog = Dialog::None;
    }
  } else if (updater.manual_copy) {
    // begin_install leaves manual_copy when the new version is downloaded but can't be put in
    // place, so the offer here is to show that copy and not to fetch it again.
    const auto [close, show] = right("Close", true, "Show in folder");
    if (show) show_update_in_folder();
    if (close) forms.dialog = Dialog::None;
  } else {
    ImGui::SameLine(0, 0);
    const std::string link = "Download from " + update::host();
    const bool download = dlg::plain_button(link.c_str());
    const auto [close, retry] = right("Close", true, "Try again");
    if (download) open_download_page();
    if (retry) updater.check(update::wall_seconds());
    if (close) forms.dialog = Dialog::None;
  }
}

void App::updates_dialog() {
  // One copy of the state for the whole frame.
  const update::State s = updater.state;
  // The footer's buttons assign to updater.state while pointers taken from the state are still in
  // use; they point into s, so they stay valid, and body and footer agree within the frame.
  shell(
      Dialog::Updates, [&](float width) { updates_body(s, width); }, [&](float width) { updates_footer(s, width); });
}

}  // namespace app
