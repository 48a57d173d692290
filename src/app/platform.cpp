/*
 * Owns the one GLFW window and turns its callbacks into a batch of events for the frame loop. The
 * callbacks run inside wait_and_take and append to g_raw; wait_and_take then hands the batch over
 * and leaves g_raw empty. Requests to close or to end come as atomic flags followed by wake, which
 * makes a waiting loop return and look at them. open must come before the functions that use a
 * Window, and close shuts down GLFW along with the window. The clipboard and title bar calls find
 * the window through g_window and do nothing without one.
 */
#include "app/platform.hpp"

#include <GLFW/glfw3.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <optional>
#include <atomic>
#include <cctype>
#include <optional>
#include <thread>

#include "app/cursor_images.hpp"
#include "app/tabs.hpp"

namespace app::platform {

// The callbacks pass GLFW's key codes on unconverted, so the build must fail if a constant in the
// header differs from its GLFW counterpart.
static_assert(KEY_SPACE == GLFW_KEY_SPACE && KEY_MINUS == GLFW_KEY_MINUS && KEY_EQUAL == GLFW_KEY_EQUAL);
static_assert(KEY_ESCAPE == GLFW_KEY_ESCAPE && KEY_ENTER == GLFW_KEY_ENTER && KEY_TAB == GLFW_KEY_TAB &&
              KEY_BACKSPACE == GLFW_KEY_BACKSPACE && KEY_INSERT == GLFW_KEY_INSERT && KEY_DELETE == GLFW_KEY_DELETE);
static_assert(KEY_RIGHT == GLFW_KEY_RIGHT && KEY_LEFT == GLFW_KEY_LEFT && KEY_DOWN == GLFW_KEY_DOWN &&
              KEY_UP == GLFW_KEY_UP && KEY_PAGE_UP == GLFW_KEY_PAGE_UP && KEY_PAGE_DOWN == GLFW_KEY_PAGE_DOWN &&
              KEY_HOME == GLFW_KEY_HOME && KEY_END == GLFW_KEY_END);
static_assert(KEY_KP_SUBTRACT == GLFW_KEY_KP_SUBTRACT && KEY_KP_ADD == GLFW_KEY_KP_ADD &&
              KEY_KP_ENTER == GLFW_KEY_KP_ENTER && 'A' == GLFW_KEY_A && 'Q' == GLFW_KEY_Q);
static_assert(KEY_LEFT_SHIFT == GLFW_KEY_LEFT_SHIFT && KEY_LEFT_CONTROL == GLFW_KEY_LEFT_CONTROL &&
              KEY_LEFT_ALT == GLFW_KEY_LEFT_ALT && KEY_LEFT_SUPER == GLFW_KEY_LEFT_SUPER &&
              KEY_RIGHT_SHIFT == GLFW_KEY_RIGHT_SHIFT && KEY_RIGHT_CONTROL == GLFW_KEY_RIGHT_CONTROL &&
              KEY_RIGHT_ALT == GLFW_KEY_RIGHT_ALT && KEY_RIGHT_SUPER == GLFW_KEY_RIGHT_SUPER);

struct Window {
  GLFWwindow* glfw = nullptr;
  // Cursors made on first use, by shape; the one shown now.
  std::array<GLFWcursor*, CURSOR_SHAPES> cursors{};
  std::optional<ui::cursor::Shape> shown;
};

namespace {

GLFWwindow* g_window = nullptr;
std::atomic<bool> g_live{false};
std::atomic<bool> g_terminate{false};
std::atomic<bool> g_close{false};
RawInput g_raw;  // filled by the callbacks on the main thread

Mods mods_of(int m) {
  return {(m & GLFW_MOD_SHIFT) != 0, (m & GLFW_MOD_CONTROL) != 0, (m & GLFW_MOD_ALT) != 0, (m & GLFW_MOD_SUPER) != 0};
}

// The key the layout produces at a key position: the upper-case character of
// a printable key, else the key itself.
Key produced_key(int key, int scancode) {
  // On a French layout the key at the Q position is named "a", which gives 'A'. Names longer than
  // one byte or outside ASCII, such as "é", fall back to the key's own code, as do keys without a
  // name.
  const char* name = glfwGetKeyName(key, scancode);
  if (name == nullptr || name[0] == 0 || name[1] != 0 || static_cast<unsigned char>(name[0]) >= 0x80) return key;
  return std::toupper(static_cast<unsigned char>(name[0]));
}

// Ctrl+C, Ctrl+X and Ctrl+V are clipboard events, not keys; a paste's text is
// read once the callbacks are done.
std::optional<Event::Kind> clipboard_kind(Key produced, int action, int mods) {
  // Super isn't in the mask and so doesn't matter, while Shift or Alt keeps the press an ordinary
  // key. Repeats pass, so holding Ctrl+V pastes again and again. The letter's release still
  // arrives as a keyboard event, with no press before it.
  if (action == GLFW_RELEASE || (mods & (GLFW_MOD_SHIFT | GLFW_MOD_ALT | GLFW_MOD_CONTROL)) != GLFW_MOD_CONTROL) {
    return std::nullopt;
  }
  if (produced == 'C') return Event::Kind::Copy;
  if (produced == 'X') return Event::Kind::Cut;
  if (produced == 'V') return Event::Kind::Paste;
  return std::nullopt;
}

void on_key(GLFWwindow*, int key, int scancode, int action, int mods) {
  if (key == GLFW_KEY_UNKNOWN) return;
  Event e;
  const Key produced = produced_key(key, scancode);
  if (auto kind = clipboard_kind(produced, action, mods)) {
    e.kind = *kind;
    g_raw.events.push_back(e);
    return;
  }
  e.kind = Event::Kind::Keyboard;
  e.key = {key, scancode, mods_of(mods), action != GLFW_RELEASE, action == GLFW_REPEAT, produced};
  g_raw.events.push_back(e);
}

// Clipboard text as typed: line ends without carriage returns.
std::string pasted_text() {
  const char* t = g_window ? glfwGetClipboardString(g_window) : nullptr;
  std::string out;
  // A carriage return is dropped only before a newline: "a\r\nb" becomes "a\nb", and a lone one
  // stays. With no clipboard text the loop doesn't run and the result is empty.
  for (const char* c = t; c && *c; ++c) {
    if (c[0] == '\r' && c[1] == '\n') continue;
    out += *c;
  }
  return out;
}

void on_char(GLFWwindow*, unsigned codepoint) {
  Event e;
  e.kind = Event::Kind::Text;
  e.text.codepoint = codepoint;
  g_raw.events.push_back(e);
}

void on_cursor(GLFWwindow*, double x, double y) {
  Event e;
  e.kind = Event::Kind::Pointer;
  e.pointer = {static_cast<float>(x), static_cast<float>(y)};
  g_raw.events.push_back(e);
}

void on_button(GLFWwindow*, int button, int action, int mods) {
  // The toolkit knows three buttons: primary, secondary, middle.
  if (button > GLFW_MOUSE_BUTTON_MIDDLE) return;
  Event e;
  e.kind = Event::Kind::Button;
  e.button = {button, action == GLFW_PRESS, mods_of(mods)};
  g_raw.events.push_back(e);
}

void on_scroll(GLFWwindow*, double dx, double dy) {
  Event e;
  e.kind = Event::Kind::Wheel;
  e.wheel = {static_cast<float>(dx), static_cast<float>(dy)};
  g_raw.events.push_back(e);
}

void on_drop(GLFWwindow*, int count, const char** paths) {
  // GLFW's path strings last only as long as the callback, so they are copied here.
  for (int i = 0; i < count; ++i) g_raw.dropped.emplace_back(paths[i]);
}

void on_close(GLFWwindow* w) {
  // The frame decides: the close goes through or asks about unsaved work first.
  glfwSetWindowShouldClose(w, GLFW_FALSE);
  g_raw.close_requested = true;
}

}  // namespace

// Queues a plain keyboard event with produced left at 0. Ctrl+C sent this way doesn't become a
// Copy, since that choice is made in on_key.
void RawInput::push_key(Key key, Mods mods, bool down) {
  Event e;
  e.kind = Event::Kind::Keyboard;
  e.key = {key, 0, mods, down, false};
  events.push_back(e);
}

std::expected<Window*, std::string> open(const WindowSettings& s, const imageio::Image& icon) {
  if (!glfwInit()) return std::unexpected("the window system could not be started");
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_VISIBLE, s.visible ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUSED, s.background ? GLFW_FALSE : GLFW_TRUE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, s.background ? GLFW_FALSE : GLFW_TRUE);
  const int width = std::max(s.width, MIN_WIDTH), height = std::max(s.height, MIN_HEIGHT);
  GLFWwindow* g = glfwCreateWindow(width, height, s.title.c_str(), nullptr, nullptr);
  if (!g) {
    glfwTerminate();
    return std::unexpected("the window could not be opened with OpenGL 3.3");
  }
  glfwSetWindowSizeLimits(g, MIN_WIDTH, MIN_HEIGHT, GLFW_DONT_CARE, GLFW_DONT_CARE);
  // A width of 0 means no icon. GLFW copies the pixels; the cast is there because its struct holds
  // a non-const pointer.
  if (icon.width > 0) {
    GLFWimage image{static_cast<int>(icon.width), static_cast<int>(icon.height),
                    const_cast<unsigned char*>(icon.rgba.data())};
    glfwSetWindowIcon(g, 1, &image);
  }
  // The swap interval applies to the current context, so the context must be made current first.
  glfwMakeContextCurrent(g);
  glfwSwapInterval(1);
  glfwSetKeyCallback(g, on_key);
  glfwSetCharCallback(g, on_char);
  glfwSetCursorPosCallback(g, on_cursor);
  glfwSetMouseButtonCallback(g, on_button);
  glfwSetScrollCallback(g, on_scroll);
  glfwSetDropCallback(g, on_drop);
  glfwSetWindowCloseCallback(g, on_close);
  g_window = g;
  g_raw = {};
  g_close = false;
  g_live = true;
  Window* w = new Window;
  w->glfw = g;
  return w;
}

// w must not be null and is gone afterwards. The flag and pointer are cleared first, so later
// calls to wake or the clipboard no longer reach GLFW. The cursors have to be destroyed before
// GLFW terminates.
void close(Window* w) {
  g_live = false;
  g_window = nullptr;
  for (GLFWcursor* c : w->cursors) {
    if (c) glfwDestroyCursor(c);
  }
  glfwDestroyWindow(w->glfw);
  glfwTerminate();
  delete w;
}

// Shapes index the cursor array, so the count must be the value of NotAllowed plus one: 12 + 1 =
// 13.
static_assert(static_cast<std::size_t>(ui::cursor::Shape::NotAllowed) + 1 == CURSOR_SHAPES);

namespace {

// The window system's own cursor for a shape, or one made from its picture.
GLFWcursor* make_cursor(ui::cursor::Shape shape) {
  using S = ui::cursor::Shape;
  switch (shape) {
    case S::Text: return glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    case S::Crosshair: return glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
    case S::PointingHand: return glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    case S::ResizeNS: return glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    case S::ResizeEW: return glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
    default: break;
  }
  auto pic = cursors::picture(shape);
  if (!pic) return nullptr;  // the arrow
  GLFWimage image{static_cast<int>(pic->image.width), static_cast<int>(pic->image.height), pic->image.rgba.data()};
  return glfwCreateCursor(&image, pic->hot_x, pic->hot_y);
}

}  // namespace

void set_cursor(Window* w, ui::cursor::Shape shape) {
  if (w->shown == shape) return;
  w->shown = shape;
  const auto i = static_cast<std::size_t>(shape);
  // A shape without a picture leaves its slot null, so make_cursor is asked again the next time
  // the pointer changes to it. glfwSetCursor takes null as the default arrow.
  if (i < w->cursors.size() && !w->cursors[i]) w->cursors[i] = make_cursor(shape);
  glfwSetCursor(w->glfw, i < w->cursors.size() ? w->cursors[i] : nullptr);
}

RawInput wait_and_take(Window*, double timeout) {
  if (timeout < 0) {
    glfwWaitEvents();
  } else if (timeout == 0) {
    glfwPollEvents();
  } else {
    glfwWaitEventsTimeout(timeout);
  }
  // The callbacks have run inside the GLFW call above, on this thread, so the batch is complete.
  // After a wake or a timeout it may be empty.
  RawInput out = std::exchange(g_raw, {});
  for (Event& e : out.events) {
    if (e.kind == Event::Kind::Paste) e.paste = pasted_text();
  }
  // Merges in a request from close_button and clears it, so take_close_request doesn't report it a
  // second time.
  if (g_close.exchange(false)) out.close_requested = true;
  return out;
}

Size size(Window* w) {
  Size s;
  glfwGetWindowSize(w->glfw, &s.width, &s.height);
  glfwGetFramebufferSize(w->glfw, &s.fb_width, &s.fb_height);
  return s;
}

void clear(int fb_width, int fb_height, float grey, float alpha) {
  glViewport(0, 0, fb_width, fb_height);
  glClearColor(grey, grey, grey, alpha);
  glClear(GL_COLOR_BUFFER_BIT);
}

void present(Window* w) { glfwSwapBuffers(w->glfw); }

imageio::Image screenshot(Window* w) {
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(w->glfw, &fw, &fh);
  imageio::Image img{static_cast<std::uint32_t>(fw), static_cast<std::uint32_t>(fh), {}};
  const std::size_t stride = static_cast<std::size_t>(fw) * 4;
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(fh));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  img.rgba.resize(rows.size());
  // OpenGL returns the bottom row first. With a height of 640, output row 0 is copied from row 639
  // of the buffer read.
  for (int y = 0; y < fh; ++y) {
    std::copy_n(rows.data() + static_cast<std::size_t>(fh - 1 - y) * stride, stride,
                img.rgba.data() + static_cast<std::size_t>(y) * stride);
  }
  // Drawing can leave any alpha in the framebuffer; 255 makes the picture opaque.
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

void wake() {
  if (g_live) glfwPostEmptyEvent();
}

double now() { return glfwGetTime(); }

void finish_drawing() { glFinish(); }

std::optional<std::string> clipboard_text() {
  if (!g_window) return std::nullopt;
  const char* t = glfwGetClipboardString(g_window);
  if (!t) return std::nullopt;
  return std::string(t);
}

void set_clipboard_text(const std::string& text) {
  if (g_window) glfwSetClipboardString(g_window, text.c_str());
}

std::expected<void, std::string> close_button() {
  if (!g_window) return std::unexpected("no window");
  // Set before wake, so the loop finds the flag when it returns from waiting.
  g_close = true;
  wake();
  return {};
}

// Nothing sets the flag back, so the request to end stands even if a window is opened afterwards.
void terminate() {
  g_terminate = true;
  wake();
}

bool terminating() { return g_terminate; }

bool take_close_request() { return g_close.exchange(false); }

void title_bar_double_click() {
  if (!g_window) return;
  if (glfwGetWindowAttrib(g_window, GLFW_MAXIMIZED)) {
    glfwRestoreWindow(g_window);
  } else {
    glfwMaximizeWindow(g_window);
  }
}

std::optional<std::pair<float, float>> unify_title_bar() { return std::nullopt; }

bool sync_menu_bar() { return false; }

void set_appearance(production::Appearance) {}

std::expected<void, std::string> send_open_documents(const std::vector<std::filesystem::path>& paths) {
  tabs::open_later(paths);
  return {};
}

void catch_ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  // New threads inherit the blocked mask, which is why this must come before them: a signal
  // delivered to a thread that doesn't block it would end the process without the exit hook.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    // sigwait receives the signals in an ordinary thread rather than in a handler, so terminate
    // may call GLFW to wake the loop. Looping keeps later signals answered too.
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) == 0) terminate();
    }
  }).detach();
}

}  // namespace app::platform
