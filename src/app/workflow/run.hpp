#pragma once
// The running workflow script: its steps, where it is, what it has logged,
// and the seams (clock, process end, screenshot) the executor acts through.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/workflow/capture.hpp"
#include "app/workflow/controls.hpp"
#include "app/workflow/script.hpp"
#include "imageio/imageio.hpp"

namespace app::workflow {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

// What a check found: passed with a note (often empty), or failed with a message.
struct Verdict {
  bool passed = false;
  std::string text;
};

// A screenshot request: the callback gets the window's pixels on a later frame.
using ShotCallback = std::function<void(const imageio::Image&)>;

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Ends the process at once with the status: no exit work runs.
[[noreturn]] void exit_now(int status);

// A script's text. Only a regular file under 1 MiB is read, never a FIFO,
// a device or a directory; else the system's error text.
std::expected<std::string, std::string> read_script(const std::filesystem::path& path);

struct Workflow {
  std::string script;  // the path from the environment
  std::vector<Entry> steps;
  std::uint64_t index = 0;
  std::vector<std::string> log;
  Instant started{}, step_started{};
  std::optional<Instant> finished_at;
  bool finished = false;
  bool expect_exit = false;
  std::shared_ptr<Slot> capture = std::make_shared<Slot>();
  std::uint8_t phase = 0, count = 0;
  Point pointer;
  KeyMods modifiers;
  std::optional<Point> held;
  std::optional<Point> drag_target;
  std::optional<Control> drag_control;

  // Seams: the monotonic clock, the end of the process (no exit work runs),
  // and the toolkit's screenshot request.
  std::function<Instant()> now = [] { return Clock::now(); };
  std::function<void(int)> end_process = exit_now;
  std::function<void(ShotCallback)> screenshot;

  // A workflow over parsed steps, started now; the process ends with `_exit`.
  static Workflow start(std::string script, std::vector<Entry> steps);
  // The script named by VELMORA_WORKFLOW, read and parsed, its capture
  // registered with the frame's end; none when the variable is unset. A script
  // that cannot be read or parsed prints "{path}: {error}" and ends the
  // process with status 2.
  static std::optional<Workflow> from_env();

  // The controls of the last captured frame, and the ids under the pointer.
  std::vector<Control> controls() const;
  std::vector<std::uint64_t> hovered() const;

  // The report file: VELMORA_WORKFLOW_LOG, else the script path with ".log".
  std::string report_path() const;
  // Logs the current step as passed and moves on after two settle frames.
  void pass(std::string_view note = {});
  // Logs the failure with the controls on screen, writes the report, asks for
  // the failure screenshot and stops stepping.
  void fail(std::string_view message);
  // Rewrites the report whole; failures to write are ignored.
  void write_report(std::string_view status) const;
  // Called first when the application exits.
  void on_exit();
};

// Writes RGBA pixels as a PNG; every failure is ignored.
void save_png(const imageio::Image& image, const std::filesystem::path& path);

// The clipboard events a command key stands for (copy, cut, or a paste of the
// clipboard's text); none for other keys. A paste with no clipboard gives an
// empty list.
std::optional<std::vector<platform::Event>> clipboard_events(platform::Key key, const KeyMods& mods);

// A file dialog's answer from the script.
struct DialogAnswer {
  enum class Kind : std::uint8_t { NoScript, Cancel, Path } kind = Kind::NoScript;
  std::filesystem::path path;
};
DialogAnswer dialog_answer();
// The interface thread's queue of answers and its marks.
void set_running(bool running);
void queue_answer(std::optional<std::filesystem::path> answer);
bool take_unanswered();

}  // namespace app::workflow
