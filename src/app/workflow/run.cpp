// The workflow's life: start from the environment, the report and its file,
// the end of the process, and the answers for file dialogs.
#include "app/workflow/run.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <span>

#include "app/workflow/files.hpp"
#include "files/files.hpp"

namespace app::workflow {
namespace {

// Controls listed at a failure: the first this many with a name.
constexpr std::size_t FAILURE_CONTROLS = 160;
// A script is a few kilobytes of steps; a file beyond this is not one.
constexpr std::uint64_t MAX_SCRIPT_BYTES = files::MIB;

// Thread-local: set_running, queue_answer, dialog_answer and take_unanswered share these three
// only when called on one thread; another thread would see its own fresh copies.
thread_local bool t_running = false;
thread_local std::deque<std::optional<std::filesystem::path>> t_answers;
thread_local bool t_unanswered = false;

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Pads to three places so the log lines up: 7 becomes "  7", while 1234 is not cut, only wider.
std::string column3(std::uint64_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%3llu", static_cast<unsigned long long>(n));
  return buf;
}

double seconds_between(Instant from, Instant to) {
  const double s = std::chrono::duration<double>(to - from).count();
  return s < 0 ? 0.0 : s;
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

void exit_now(int status) { ::_exit(status); }

std::expected<std::string, std::string> read_script(const std::filesystem::path& path) {
  auto bytes = files::read_regular(path, MAX_SCRIPT_BYTES);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::string(bytes->begin(), bytes->end());
}

Workflow Workflow::start(std::string script, std::vector<Entry> steps) {
  Workflow wf;
  wf.script = std::move(script);
  wf.steps = std::move(steps);
  wf.started = wf.step_started = wf.now();
  return wf;
}

std::optional<Workflow> Workflow::from_env() {
  const auto path = env("VELMORA_WORKFLOW");
  if (!path) return std::nullopt;
  const auto text = read_script(*path);
  if (!text) {
    std::fprintf(stderr, "%s: %s\n", path->c_str(), text.error().c_str());
    std::fflush(stderr);
    ::_exit(2);
  }
  // The whole script is parsed before a step runs, so a mistake on the last line ends the process
  // before the first step acts.
  auto steps = parse(*text);
  if (!steps) {
    std::fprintf(stderr, "%s: %s\n", path->c_str(), steps.error().c_str());
    std::fflush(stderr);
    ::_exit(2);
  }
  Workflow wf = start(*path, std::move(*steps));
  install_capture(wf.capture);
  // This also empties the answer queue, so answers may be queued only after it, and on this same
  // thread.
  set_running(true);
  return wf;
}

// Reads the tree under the slot's lock; while no tree is captured the list is empty. The inner
// call names its namespace because the bare name would find this member.
std::vector<Control> Workflow::controls() const {
  const std::scoped_lock hold(capture->lock);
  if (!capture->tree) return {};
  return workflow::controls(*capture->tree);
}

std::vector<std::uint64_t> Workflow::hovered() const {
  const std::scoped_lock hold(capture->lock);
  if (!capture->tree) return {};
  return capture->tree->hovered;
}

std::string Workflow::report_path() const {
  if (auto v = env("VELMORA_WORKFLOW_LOG")) return *v;
  return script + ".log";
}

// Needs a current step: at() throws past the last one. A line reads like "ok      7  click Save
// [0.35 s]". One clock reading ends this step and starts the next, so the settle frames count
// towards the next step's time.
void Workflow::pass(std::string_view note) {
  const Entry& e = steps.at(index);
  const Instant t = now();
  std::string line = "ok    " + column3(e.line) + "  " + e.text;
  if (!note.empty()) line += "  (" + std::string(note) + ")";
  line += "  [" + fixed(seconds_between(step_started, t), 2) + " s]";
  log.push_back(std::move(line));
  ++index;
  phase = 7;
  count = 2;
  step_started = t;
}

// The report is written before the screenshot is asked for, so it does not depend on a picture
// ever arriving. index stays on the failed step.
void Workflow::fail(std::string_view message) {
  // Past the last step (a dialog answered after the end) the entry is "end" on line 0.
  const bool past_end = index >= steps.size();
  const std::uint64_t line = past_end ? 0 : steps[index].line;
  const std::string text = past_end ? "end" : steps[index].text;
  log.push_back("FAIL  " + column3(line) + "  " + text + "\n      " + std::string(message));
  std::string list = "\nControls on screen:\n  ";
  std::size_t listed = 0;
  for (const Control& c : controls()) {
    if (c.name.empty()) continue;
    if (listed == FAILURE_CONTROLS) break;
    list += (listed++ ? "\n  " : "") + long_description(c);
  }
  log.push_back(std::move(list));
  write_report("FAILED at line " + std::to_string(line));
  finished = true;
  finished_at = now();
  if (screenshot) {
    // The callback runs on a later frame, so it holds its own copies of the path and the process
    // end and no pointer to this workflow.
    screenshot([path = report_path() + ".fail.png", end = end_process](const imageio::Image& image) {
      save_png(image, path);
      if (end) end(1);
    });
  }
}

void Workflow::write_report(std::string_view status) const {
  std::string text = "Velmora workflow " + script + "\n" + std::string(status) + " after " +
                     fixed(seconds_between(started, now()), 1) + " s\n\n";
  for (std::size_t i = 0; i < log.size(); ++i) text += (i ? "\n" : "") + log[i];
  text += "\n";
  (void)write_output(report_path(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A failure that fail() has reported, whose picture may still be pending, ends the process with
// status 1 here. An expected quit writes PASSED and returns, leaving the exit status to the
// application. A quit nobody expected is reported as a failure and ends with status 1.
void Workflow::on_exit() {
  if (finished_at) {
    end_process(1);
    return;
  }
  if (finished) return;
  finished = true;
  if (expect_exit) {
    log.emplace_back("ok         the app quit, as expected");
    write_report("PASSED");
    return;
  }
  const bool past_end = index >= steps.size();
  const std::uint64_t line = past_end ? 0 : steps[index].line;
  const std::string text = past_end ? "end" : steps[index].text;
  log.push_back("FAIL  " + column3(line) + "  " + text + "\n      the app quit before the script expected it to");
  write_report("FAILED at line " + std::to_string(line));
  end_process(1);
}

std::expected<void, std::string> write_output(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  // status() follows links, so a link is judged by its target. If the lookup itself fails,
  // exists() is false and the path goes on to write_atomic.
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    return std::unexpected(std::string("not a regular file"));
  }
  return files::write_atomic(path, bytes, files::Links::Follow);
}

std::expected<void, std::string> write_png(const imageio::Image& image, const std::filesystem::path& path) {
  // An image of 800 by 600 needs 800 * 4 * 600 = 1920000 bytes. The size_t comes first so that the
  // product is not computed in a narrower type.
  if (image.rgba.size() < std::size_t{image.width} * 4 * image.height) {
    return std::unexpected(std::string("the window's pixels are incomplete"));
  }
  auto bytes = imageio::encode_png(image);
  if (!bytes) return std::unexpected(bytes.error());
  return write_output(path, *bytes);
}

void save_png(const imageio::Image& image, const std::filesystem::path& path) { (void)write_png(image, path); }

// An exhausted queue and a scripted cancel both answer Cancel, but only the first leaves the mark
// for take_unanswered. With no workflow running the kind is NoScript and the queue is not touched.
DialogAnswer dialog_answer() {
  if (!t_running) return {};
  if (t_answers.empty()) {
    t_unanswered = true;
    return {DialogAnswer::Kind::Cancel, {}};
  }
  auto front = std::move(t_answers.front());
  t_answers.pop_front();
  if (!front) return {DialogAnswer::Kind::Cancel, {}};
  return {DialogAnswer::Kind::Path, std::move(*front)};
}

void set_running(bool running) {
  t_running = running;
  t_answers.clear();
  t_unanswered = false;
}

void queue_answer(std::optional<std::filesystem::path> answer) { t_answers.push_back(std::move(answer)); }

// Reads and clears in one go, so a mark is reported once; several unanswered dialogs before the
// call count as one.
bool take_unanswered() { return std::exchange(t_unanswered, false); }

}  // namespace app::workflow
