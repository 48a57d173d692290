/*
 * Runs the window's loop: each frame waits for input, hands it to the toolkit and the application,
 * draws and presents. Events collect in `waiting_`, a frame's share is taken from there, and
 * take_input passes it on through `queue_` to the toolkit. After each frame next_wait works out
 * how long the loop may sleep from work left over, repaint requests and the time since the last
 * input. Close commands and screenshots are carried to the following frame in members. Shell::open
 * has to succeed first, as the frame code uses the window and application without checking them.
 */
#include "app/shell.hpp"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/input.hpp"
#include "app/plan_wait.hpp"
#include "ui/appicon/app_icon.hpp"
#include "app/tabs.hpp"
#include "ui/cursor.hpp"
#include "ui/frame.hpp"
#include "ui/textures.hpp"
#include "ui/theme.hpp"

namespace app {
namespace {

// The toolkit saves its window state this often, in seconds.
constexpr float STATE_SAVE_INTERVAL = 30.0f;
// After input the loop keeps drawing this long, so hover, focus and tooltips settle.
constexpr double SETTLE_SECONDS = 1.0;
constexpr double SETTLE_FRAME = 1.0 / 60;
// Shortest wait between frames asked for at once (fades, the simulation):
// input still wakes the loop at once.
constexpr double MIN_FRAME_WAIT = 1.0 / 120;
// The window's clear colour: red, green and blue 8/255, alpha 180/255.
constexpr float CLEAR_RGB = 8.0f / 255, CLEAR_ALPHA = 180.0f / 255;
// Shortest frame time handed to the toolkit.
constexpr double MIN_DELTA = 1e-4;

// The toolkit receives a bare pointer, so the text lives in a static that stays valid until the
// next call replaces it. A clipboard without text reads as an empty string.
const char* get_clipboard(void*) {
  static std::string text;
  text = platform::clipboard_text().value_or("");
  return text.c_str();
}

void set_clipboard(void*, const char* text) { platform::set_clipboard_text(text); }

}  // namespace

// The order matters: the OpenGL backend needs the window's context, and App's constructor already
// asks the toolkit for its time. Each resource is stored in the shell once made, so the destructor
// can release it.
std::expected<std::unique_ptr<Shell>, std::string> Shell::open(const Settings& s) {
  std::unique_ptr<Shell> shell(new Shell());
  auto win = platform::open(s.window, ui::theme::app_icon_sized(256));
  if (!win) return std::unexpected(win.error());
  shell->window_ = *win;
  shell->ctx_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  ui::input::use_identity_keymap(io);
  io.SetClipboardTextFn = set_clipboard;
  io.GetClipboardTextFn = get_clipboard;
  // Keeps cursor changes away from the toolkit's platform side; frame() sets the shape itself
  // after the interface has run.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.IniSavingRate = STATE_SAVE_INTERVAL;
  const auto size = platform::size(shell->window_);
  io.DisplaySize = ImVec2(static_cast<float>(size.width), static_cast<float>(size.height));
  ui::setup(s.state_dir);
  ImGui_ImplOpenGL3_Init("#version 330");
  ui::textures::set_backend(ui::textures::opengl());
  shell->app_ = std::make_unique<App>();
  set_plan_wait(FRAME_PLAN_WAIT);
  shell->last_time_ = platform::now();
  return shell;
}

// After a failed open both pointers are null and nothing is released. `app_` is a member, so it is
// destroyed only after this body, when the context and window are gone.
Shell::~Shell() {
  if (ctx_) {
    ui::textures::set_backend(std::nullopt);
    ImGui_ImplOpenGL3_Shutdown();
    // Saves the window state a last time.
    ImGui::DestroyContext(ctx_);
  }
  if (window_) platform::close(window_);
}

double Shell::next_wait() const {
  const App& a = *app_;
  // Work already at hand means no sleep, since no new input may come to wake the loop for it.
  if (!queue_.empty() || !waiting_.empty() || close_next_ || !shot_callbacks_.empty()) return 0;
  double wait = -1;
  if (a.tk.repaint_after) wait = std::max(MIN_FRAME_WAIT, *a.tk.repaint_after);
  // After input, and while the toolkit still lays out what the last frame changed.
  if (platform::now() < settle_until_ || ui::layout_settling()) {
    // The negative case is tested first because std::min would keep -1, a wait without limit.
    // While settling, a repaint due in 0.5 s is brought forward to 1/60 s, and one due at once
    // stays at 1/120 s.
    wait = wait < 0 ? SETTLE_FRAME : std::min(wait, SETTLE_FRAME);
  }
  return wait;
}

bool Shell::frame(double wait, imageio::Image* shot) {
  App& a = *app_;
  platform::RawInput raw = platform::wait_and_take(window_, wait);
  // New events go behind those left from earlier frames, which keeps their order.
  waiting_.insert(waiting_.end(), std::make_move_iterator(raw.events.begin()),
                  std::make_move_iterator(raw.events.end()));
  raw.events = take_frame_events(waiting_);
  if (platform::terminating()) return false;
  const double t = platform::now();
  if (!raw.events.empty() || !raw.dropped.empty()) settle_until_ = t + SETTLE_SECONDS;
  // A close command from the last frame enters here as an ordinary close request, and the exchange
  // makes it count once.
  if (std::exchange(close_next_, false)) raw.close_requested = true;
  ImGuiIO& io = ImGui::GetIO();
  const auto size = platform::size(window_);
  const float zoom = a.tk.zoom;
  // Sizes are in zoomed units: a window 1600 wide at zoom 2 is 800 units, and a framebuffer 1600
  // wide then gives a scale of 2.
  io.DisplaySize = ImVec2(static_cast<float>(size.width) / zoom, static_cast<float>(size.height) / zoom);
  // A window without area would divide by zero; the previous scale stays.
  if (io.DisplaySize.x > 0 && io.DisplaySize.y > 0) {
    io.DisplayFramebufferScale = ImVec2(static_cast<float>(size.fb_width) / io.DisplaySize.x,
                                        static_cast<float>(size.fb_height) / io.DisplaySize.y);
  }
  // The toolkit requires a frame time above zero, even when two frames read the same clock value.
  io.DeltaTime = static_cast<float>(std::max(t - last_time_, MIN_DELTA));
  last_time_ = t;
  // Cleared before the application runs, so next_wait sees only what this frame asks for.
  a.tk.repaint_after.reset();
  for (const auto& cb : std::exchange(shot_callbacks_, {})) cb(shot_);
  a.raw_input_hook(raw);
  take_input(a.tk, raw, queue_, held_);
  ImGui_ImplOpenGL3_NewFrame();
  ui::begin_frame(&queue_);
  a.ui();
  ui::end_frame();
  platform::set_cursor(window_, ui::cursor::frame_shape());
  {
    ImDrawData* dd = ImGui::GetDrawData();
    platform::clear(size.fb_width, size.fb_height, CLEAR_RGB, CLEAR_ALPHA);
    ImGui_ImplOpenGL3_RenderDrawData(dd);
  }
  // Read before presenting, as the back buffer's contents are undefined after a swap.
  if (shot) *shot = platform::screenshot(window_);
  if (!a.tk.screenshots.empty()) {
    shot_ = shot ? *shot : platform::screenshot(window_);
    shot_callbacks_ = std::exchange(a.tk.screenshots, {});
  }
  platform::present(window_);
  // The application can cancel a close while its frame runs, so the request is judged only here.
  if (a.tk.close_requested && !a.tk.close_cancelled) {
    a.tk.closing = true;
    return false;
  }
  if (std::exchange(a.tk.close_command, false)) close_next_ = true;
  return true;
}

void Shell::run() {
  while (frame(next_wait())) {
  }
  app_->on_exit();
}

int run_window(const Settings& settings, const std::vector<std::filesystem::path>& files) {
  platform::catch_ending_signals();
  // Absolute while queued, so a session entry survives another working folder.
  std::vector<std::filesystem::path> queued;
  for (const auto& f : files) {
    std::error_code ec;
    auto a = std::filesystem::absolute(f, ec);
    queued.push_back(ec ? f : a);
  }
  // Queued before App's constructor installs the wake call, so the paths simply wait to be taken.
  tabs::open_later(std::move(queued));
  auto shell = Shell::open(settings);
  if (!shell) {
    std::fprintf(stderr, "%s\n", shell.error().c_str());
    return 1;
  }
  (*shell)->run();
  return 0;
}

}  // namespace app
