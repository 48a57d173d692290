#pragma once
// The window system's side of the application, on Linux: a GLFW window with an
// OpenGL 3.3 core context, the raw input its callbacks gather between frames,
// clipboard, close and quit requests, and the signals that end the program.
// The only module that knows GLFW.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imageio/imageio.hpp"
#include "production/library.hpp"
#include "ui/cursor.hpp"

namespace app::platform {

// Key codes: printable keys are their ASCII upper-case character, the others
// follow the window system's numbering.
using Key = int;
inline constexpr Key KEY_SPACE = 32, KEY_MINUS = 45, KEY_EQUAL = 61;
inline constexpr Key KEY_LEFT_SHIFT = 340, KEY_LEFT_CONTROL = 341, KEY_LEFT_ALT = 342, KEY_LEFT_SUPER = 343,
                     KEY_RIGHT_SHIFT = 344, KEY_RIGHT_CONTROL = 345, KEY_RIGHT_ALT = 346, KEY_RIGHT_SUPER = 347;
inline constexpr Key KEY_ESCAPE = 256, KEY_ENTER = 257, KEY_TAB = 258, KEY_BACKSPACE = 259, KEY_INSERT = 260,
                     KEY_DELETE = 261, KEY_RIGHT = 262, KEY_LEFT = 263, KEY_DOWN = 264, KEY_UP = 265,
                     KEY_PAGE_UP = 266, KEY_PAGE_DOWN = 267, KEY_HOME = 268, KEY_END = 269, KEY_KP_SUBTRACT = 333,
                     KEY_KP_ADD = 334, KEY_KP_ENTER = 335;

// Modifiers held at a press. On Linux Command is Ctrl and Option is Alt.
struct Mods {
  bool shift = false, ctrl = false, alt = false, super = false;
  bool operator==(const Mods&) const = default;
};

struct KeyEvent {
  Key key = 0;
  int scancode = 0;
  Mods mods;
  bool down = true;
  bool repeat = false;
  Key produced = 0;  // the key the layout produces (printable keys); 0 when not known
};
struct TextEvent {
  unsigned codepoint = 0;
};
struct PointerEvent {
  float x = 0, y = 0;  // window points
};
struct ButtonEvent {
  int button = 0;  // 0 primary, 1 secondary, 2 middle
  bool down = true;
  Mods mods;
};
struct WheelEvent {
  float dx = 0, dy = 0;
};

// One input event in arrival order. Copy, cut and paste (with its text) are
// clipboard events, not keys: a workflow's command keys send them.
struct Event {
  enum class Kind : std::uint8_t { Keyboard, Text, Pointer, Button, Wheel, Copy, Cut, Paste } kind = Kind::Keyboard;
  KeyEvent key;
  std::string paste;
  TextEvent text;
  PointerEvent pointer;
  ButtonEvent button;
  WheelEvent wheel;
};

// Everything the window system reported since the last frame.
struct RawInput {
  std::vector<Event> events;
  std::vector<std::filesystem::path> dropped;
  bool close_requested = false;

  void press(Key key, Mods mods = {}) { push_key(key, mods, true); }
  void release(Key key, Mods mods = {}) { push_key(key, mods, false); }
  void push_key(Key key, Mods mods, bool down);
};

// Settings of the window the program opens.
struct WindowSettings {
  std::string title = "Velmora";
  int width = 1440, height = 920;  // inner size in points
  bool background = false;         // open without taking focus
  bool visible = true;
};
// The window never gets smaller than this.
inline constexpr int MIN_WIDTH = 980, MIN_HEIGHT = 640;

struct Window;

// Opens the window with a current OpenGL 3.3 core context, its callbacks
// filling the raw input, the size limits and the icon.
std::expected<Window*, std::string> open(const WindowSettings& settings, const imageio::Image& icon);
void close(Window* w);

// Waits for events: at most `timeout` seconds, or until one arrives; a
// negative timeout waits without limit. Then takes the raw input gathered.
RawInput wait_and_take(Window* w, double timeout);
// Inner size in points and framebuffer size in pixels.
struct Size {
  int width = 0, height = 0, fb_width = 0, fb_height = 0;
};
Size size(Window* w);
// Sets the viewport to the framebuffer and clears it to a grey with alpha.
void clear(int fb_width, int fb_height, float grey, float alpha);
// The number of pointer shapes, and the pointer shown over the window.
inline constexpr std::size_t CURSOR_SHAPES = 13;
void set_cursor(Window* w, ui::cursor::Shape shape);
// Swaps the frame onto the screen.
void present(Window* w);
// The back buffer as RGBA rows from the top; after drawing, before present.
imageio::Image screenshot(Window* w);
// Wakes a waiting loop from any thread.
void wake();
// Seconds since the window system started.
double now();
// Waits until the GPU has drawn everything issued.
void finish_drawing();

// The clipboard's plain text, if any.
std::optional<std::string> clipboard_text();
void set_clipboard_text(const std::string& text);

// A close request as from the window manager's close button: "no window"
// without one.
std::expected<void, std::string> close_button();
// Ends the loop; the exit hook runs.
void terminate();
// True once terminate was called or an ending signal arrived.
bool terminating();
// True once a close was asked for by close_button and not yet taken.
bool take_close_request();
// Maximises the window, or restores it when maximised.
void title_bar_double_click();
// The title bar stays the window manager's: there is nothing to unify.
std::optional<std::pair<float, float>> unify_title_bar();
// There is no native menu bar here: false, and the title band draws the
// in-window one.
bool sync_menu_bar();
// The window manager's appearance cannot be set: the preference alone counts.
void set_appearance(production::Appearance appearance);
// Hands the paths to the shell's queue of files to open, as if sent from outside.
std::expected<void, std::string> send_open_documents(const std::vector<std::filesystem::path>& paths);

// A file dialog of the shell: open, save or folder, with at most one filter.
struct FileDialog {
  enum class Kind : std::uint8_t { Open, Save, Folder } kind = Kind::Open;
  std::string filter_name;              // the one filter's name; none when empty
  std::vector<std::string> extensions;  // the filter's extensions, without dots
  std::string default_name;             // a save dialog's file name
  std::string title;                    // a folder dialog's title
};
// The argument vector of the dialog tool (zenity) for a dialog.
std::vector<std::string> file_dialog_args(const FileDialog& dialog);
// Shows a dialog and gives its answer. The default starts the dialog tool;
// tests put their own in its place and never start it.
using DialogRunner =
    std::function<std::expected<std::optional<std::filesystem::path>, std::string>(const FileDialog& dialog)>;
// Replaces the runner; an empty one restores the dialog tool.
void set_dialog_runner(DialogRunner runner);
// Every open, save and folder dialog: the running script's answer first;
// otherwise the dialog tool, waited for as a modal dialog. The chosen path, or
// none when cancelled; the error when the tool could not be started.
std::expected<std::optional<std::filesystem::path>, std::string> file_dialog(const FileDialog& dialog);

// SIGTERM, SIGINT and SIGHUP end the loop through the exit hook. Call on the
// main thread before any other thread starts: it blocks the signals there and
// waits for them on a thread of its own.
void catch_ending_signals();

}  // namespace app::platform
