#pragma once
// The window's run: one window with its toolkit context and application
// object, driven frame by frame until it closes.
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/platform.hpp"
#include "imageio/imageio.hpp"
#include "ui/input.hpp"

struct ImGuiContext;

namespace app {

struct Settings {
  platform::WindowSettings window;
  std::filesystem::path state_dir;  // where the window state is kept; none when empty
};

class Shell {
 public:
  // Opens the window, sets the toolkit up and builds the application object.
  static std::expected<std::unique_ptr<Shell>, std::string> open(const Settings& settings);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  App& app() { return *app_; }
  // One frame: waits at most `wait` seconds for input (negative: without
  // limit), runs the application's frame, draws it and shows it. With `shot`
  // the drawn frame is also read back. False once the window has closed.
  bool frame(double wait, imageio::Image* shot = nullptr);
  // How long the loop may wait before the next frame (negative: until input).
  double next_wait() const;
  // Frames until the window closes, then the exit hook.
  void run();

 private:
  Shell() = default;
  platform::Window* window_ = nullptr;
  ImGuiContext* ctx_ = nullptr;
  std::unique_ptr<App> app_;
  ui::input::Queue queue_;
  platform::Mods held_;
  std::deque<platform::Event> waiting_;  // the window system's events for later frames
  bool close_next_ = false;
  double last_time_ = 0;
  double settle_until_ = 0;
  std::string state_file_;
  // A screenshot read after the last frame's drawing, for its callbacks.
  imageio::Image shot_;
  std::vector<workflow::ShotCallback> shot_callbacks_;
};

// The window path of the program entry: opens the window with the files
// queued, runs it and returns the exit status.
int run_window(const Settings& settings, const std::vector<std::filesystem::path>& files);

}  // namespace app
