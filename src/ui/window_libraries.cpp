// The window system's libraries (GLFW and OpenGL), loaded when the window
// first needs them, so the commands never map them or their X11 dependencies.
// Every entry point the window and its toolkit backends call is defined here
// and forwards to the loaded library. Where GLFW is missing, glfwInit fails and
// the window says it could not start; every other entry point is reached only
// after glfwInit succeeded, and one missing there stops the program loudly.
// The framebuffer entry points are declared only with the extension prototypes.
#define GL_GLEXT_PROTOTYPES
#include <GLFW/glfw3.h>
#include <cstdio>
#include <cstdlib>

#include "files/loaded.hpp"

namespace {

// The libraries by soname, as the build links them.
constexpr const char* kGlfw = "libglfw.so.3";
// Supplies only the gl functions; creating the context and swapping its buffers go through GLFW.
constexpr const char* kGl = "libOpenGL.so.0";

// Gives null both when the library cannot be opened and when it lacks the name, so a caller cannot
// tell the two apart and must check before calling. The library is opened again for each entry
// point's first use, not once for the whole table.
template <class F>
F optional_entry(const char* soname, const char* name) {
  // Starts as null because find is skipped when the library does not open.
  F f = nullptr;
  if (void* lib = files::loaded::open(soname)) files::loaded::find(lib, name, f);
  return f;
}

// Never returns null: it either yields a callable pointer or ends the process, which is why the
// forwarders using it call f without a check. The message reads the same for an absent library as
// for an absent function.
template <class F>
F entry(const char* soname, const char* name) {
  if (F f = optional_entry<F>(soname, name)) return f;
  std::fprintf(stderr, "velmora: %s has no %s\n", soname, name);
  std::abort();
}

}  // namespace

// The entry point `name` of the library, typed by the declaration it forwards
// for and looked up by the same name, so the two cannot drift apart.
#define ENTRY(soname, name) entry<decltype(&name)>(soname, #name)
// The name serves twice, as a declared function for its type and as text for the lookup. For
// glfwInit this gives optional_entry<int (*)()>(kGlfw, "glfwInit"). The function must therefore be
// declared by a header before its forwarder, and with one signature only.
#define OPTIONAL_ENTRY(soname, name) optional_entry<decltype(&name)>(soname, #name)

// The pattern for the forwarders below: the static is initialised on the first call, once even if
// threads race, and later calls go straight through the kept pointer. The signature must match the
// GLFW header exactly, since that declaration gives the definition its C linkage; other parameter
// types would make an overload, and &name in ENTRY would be ambiguous.
GLFWcursor* glfwCreateCursor(const GLFWimage* image, int xhot, int yhot) {
  static const auto f = ENTRY(kGlfw, glfwCreateCursor);
  return f(image, xhot, yhot);
}

GLFWcursor* glfwCreateStandardCursor(int shape) {
  static const auto f = ENTRY(kGlfw, glfwCreateStandardCursor);
  return f(shape);
}

// A null window from GLFW is passed on as it is, and window::open turns it into an error message.
// Only a missing function aborts.
GLFWwindow* glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share) {
  static const auto f = ENTRY(kGlfw, glfwCreateWindow);
  return f(width, height, title, monitor, share);
}

void glfwDestroyCursor(GLFWcursor* cursor) {
  static const auto f = ENTRY(kGlfw, glfwDestroyCursor);
  f(cursor);
}

void glfwDestroyWindow(GLFWwindow* window) {
  static const auto f = ENTRY(kGlfw, glfwDestroyWindow);
  f(window);
}

// The string belongs to GLFW and is handed on uncopied, so the caller must not free it.
const char* glfwGetClipboardString(GLFWwindow* window) {
  static const auto f = ENTRY(kGlfw, glfwGetClipboardString);
  return f(window);
}

GLFWwindow* glfwGetCurrentContext(void) {
  static const auto f = ENTRY(kGlfw, glfwGetCurrentContext);
  return f();
}

void glfwGetCursorPos(GLFWwindow* window, double* xpos, double* ypos) {
  static const auto f = ENTRY(kGlfw, glfwGetCursorPos);
  f(window, xpos, ypos);
}

void glfwGetFramebufferSize(GLFWwindow* window, int* width, int* height) {
  static const auto f = ENTRY(kGlfw, glfwGetFramebufferSize);
  f(window, width, height);
}

int glfwGetInputMode(GLFWwindow* window, int mode) {
  static const auto f = ENTRY(kGlfw, glfwGetInputMode);
  return f(window, mode);
}

// The array stays GLFW's, and its length comes back through count; a null result for an absent
// joystick passes through unchanged.
const float* glfwGetJoystickAxes(int jid, int* count) {
  static const auto f = ENTRY(kGlfw, glfwGetJoystickAxes);
  return f(jid, count);
}

const unsigned char* glfwGetJoystickButtons(int jid, int* count) {
  static const auto f = ENTRY(kGlfw, glfwGetJoystickButtons);
  return f(jid, count);
}

const char* glfwGetKeyName(int key, int scancode) {
  static const auto f = ENTRY(kGlfw, glfwGetKeyName);
  return f(key, scancode);
}

int glfwGetMouseButton(GLFWwindow* window, int button) {
  static const auto f = ENTRY(kGlfw, glfwGetMouseButton);
  return f(window, button);
}

double glfwGetTime(void) {
  static const auto f = ENTRY(kGlfw, glfwGetTime);
  return f();
}

int glfwGetWindowAttrib(GLFWwindow* window, int attrib) {
  static const auto f = ENTRY(kGlfw, glfwGetWindowAttrib);
  return f(window, attrib);
}

void glfwGetWindowSize(GLFWwindow* window, int* width, int* height) {
  static const auto f = ENTRY(kGlfw, glfwGetWindowSize);
  f(window, width, height);
}

// The one lookup whose failure is reported as an ordinary result: GLFW_FALSE makes window::open
// return its error before any aborting entry point is reached. A null pointer is kept like a good
// one, so a later call fails again without searching anew.
int glfwInit(void) {
  static const auto f = OPTIONAL_ENTRY(kGlfw, glfwInit);
  return f ? f() : GLFW_FALSE;
}

// Has to run before the gl forwarders are used, as they act on the calling thread's current
// context.
void glfwMakeContextCurrent(GLFWwindow* window) {
  static const auto f = ENTRY(kGlfw, glfwMakeContextCurrent);
  f(window);
}

void glfwMaximizeWindow(GLFWwindow* window) {
  static const auto f = ENTRY(kGlfw, glfwMaximizeWindow);
  f(window);
}

// Input callbacks run inside this call and may enter other forwarders; each has its own static, so
// such nesting is harmless to the lookups.
void glfwPollEvents(void) {
  static const auto f = ENTRY(kGlfw, glfwPollEvents);
  f();
}

// GLFW allows this from any thread, for instance to wake one blocked in glfwWaitEvents. The first
// call may thus come from a second thread, which the guarded static permits.
void glfwPostEmptyEvent(void) {
  static const auto f = ENTRY(kGlfw, glfwPostEmptyEvent);
  f();
}

void glfwRestoreWindow(GLFWwindow* window) {
  static const auto f = ENTRY(kGlfw, glfwRestoreWindow);
  f(window);
}

// Like the other callback setters, it must return the previous callback: the ImGui backend keeps
// that value to chain to it and to put it back at shutdown.
GLFWcharfun glfwSetCharCallback(GLFWwindow* window, GLFWcharfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetCharCallback);
  return f(window, callback);
}

void glfwSetClipboardString(GLFWwindow* window, const char* string) {
  static const auto f = ENTRY(kGlfw, glfwSetClipboardString);
  f(window, string);
}

void glfwSetCursor(GLFWwindow* window, GLFWcursor* cursor) {
  static const auto f = ENTRY(kGlfw, glfwSetCursor);
  f(window, cursor);
}

GLFWcursorenterfun glfwSetCursorEnterCallback(GLFWwindow* window, GLFWcursorenterfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetCursorEnterCallback);
  return f(window, callback);
}

void glfwSetCursorPos(GLFWwindow* window, double xpos, double ypos) {
  static const auto f = ENTRY(kGlfw, glfwSetCursorPos);
  f(window, xpos, ypos);
}

GLFWcursorposfun glfwSetCursorPosCallback(GLFWwindow* window, GLFWcursorposfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetCursorPosCallback);
  return f(window, callback);
}

GLFWdropfun glfwSetDropCallback(GLFWwindow* window, GLFWdropfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetDropCallback);
  return f(window, callback);
}

// GLFW accepts an error callback before glfwInit, so this can be called while the library is still
// unproven and must not abort. The null given when it is missing looks the same as having had no
// earlier callback.
GLFWerrorfun glfwSetErrorCallback(GLFWerrorfun callback) {
  static const auto f = OPTIONAL_ENTRY(kGlfw, glfwSetErrorCallback);
  return f ? f(callback) : nullptr;
}

void glfwSetInputMode(GLFWwindow* window, int mode, int value) {
  static const auto f = ENTRY(kGlfw, glfwSetInputMode);
  f(window, mode, value);
}

GLFWkeyfun glfwSetKeyCallback(GLFWwindow* window, GLFWkeyfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetKeyCallback);
  return f(window, callback);
}

GLFWmonitorfun glfwSetMonitorCallback(GLFWmonitorfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetMonitorCallback);
  return f(callback);
}

GLFWmousebuttonfun glfwSetMouseButtonCallback(GLFWwindow* window, GLFWmousebuttonfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetMouseButtonCallback);
  return f(window, callback);
}

GLFWscrollfun glfwSetScrollCallback(GLFWwindow* window, GLFWscrollfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetScrollCallback);
  return f(window, callback);
}

GLFWwindowclosefun glfwSetWindowCloseCallback(GLFWwindow* window, GLFWwindowclosefun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetWindowCloseCallback);
  return f(window, callback);
}

GLFWwindowfocusfun glfwSetWindowFocusCallback(GLFWwindow* window, GLFWwindowfocusfun callback) {
  static const auto f = ENTRY(kGlfw, glfwSetWindowFocusCallback);
  return f(window, callback);
}

void glfwSetWindowIcon(GLFWwindow* window, int count, const GLFWimage* images) {
  static const auto f = ENTRY(kGlfw, glfwSetWindowIcon);
  f(window, count, images);
}

void glfwSetWindowShouldClose(GLFWwindow* window, int value) {
  static const auto f = ENTRY(kGlfw, glfwSetWindowShouldClose);
  f(window, value);
}

void glfwSetWindowSizeLimits(GLFWwindow* window, int minwidth, int minheight, int maxwidth, int maxheight) {
  static const auto f = ENTRY(kGlfw, glfwSetWindowSizeLimits);
  f(window, minwidth, minheight, maxwidth, maxheight);
}

void glfwSwapBuffers(GLFWwindow* window) {
  static const auto f = ENTRY(kGlfw, glfwSwapBuffers);
  f(window);
}

void glfwSwapInterval(int interval) {
  static const auto f = ENTRY(kGlfw, glfwSwapInterval);
  f(interval);
}

// Also legal without a successful glfwInit, so a missing library makes it do nothing. Both
// branches of the conditional must be void expressions, hence void() on the empty side.
void glfwTerminate(void) {
  static const auto f = OPTIONAL_ENTRY(kGlfw, glfwTerminate);
  return f ? f() : void();
}

// The wait happens in f, after the static's initialisation has finished, so a blocked thread holds
// no lookup guard against others.
void glfwWaitEvents(void) {
  static const auto f = ENTRY(kGlfw, glfwWaitEvents);
  f();
}

void glfwWaitEventsTimeout(double timeout) {
  static const auto f = ENTRY(kGlfw, glfwWaitEventsTimeout);
  f(timeout);
}

void glfwWindowHint(int hint, int value) {
  static const auto f = ENTRY(kGlfw, glfwWindowHint);
  f(hint, value);
}

int glfwWindowShouldClose(GLFWwindow* window) {
  static const auto f = ENTRY(kGlfw, glfwWindowShouldClose);
  return f(window);
}

// From here on the functions come from kGl. The pointer is looked up by name in the library rather
// than asked of a context, so the lookup itself works without one, though the call still needs a
// current context.
void glBindTexture(GLenum target, GLuint texture) {
  static const auto f = ENTRY(kGl, glBindTexture);
  f(target, texture);
}

void glClear(GLbitfield mask) {
  static const auto f = ENTRY(kGl, glClear);
  f(mask);
}

// Components run from 0 to 1; window::render divides its bytes by 255 to get there.
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  static const auto f = ENTRY(kGl, glClearColor);
  f(red, green, blue, alpha);
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  static const auto f = ENTRY(kGl, glDeleteTextures);
  f(n, textures);
}

void glFinish(void) {
  static const auto f = ENTRY(kGl, glFinish);
  f();
}

void glGenTextures(GLsizei n, GLuint* textures) {
  static const auto f = ENTRY(kGl, glGenTextures);
  f(n, textures);
}

GLenum glGetError(void) {
  static const auto f = ENTRY(kGl, glGetError);
  return f();
}

void glGetIntegerv(GLenum pname, GLint* params) {
  static const auto f = ENTRY(kGl, glGetIntegerv);
  f(pname, params);
}

// Sets state that lasts in the context until changed: the pack alignment set by window::screenshot
// also governs later reads.
void glPixelStorei(GLenum pname, GLint param) {
  static const auto f = ENTRY(kGl, glPixelStorei);
  f(pname, param);
}

void glReadBuffer(GLenum mode) {
  static const auto f = ENTRY(kGl, glReadBuffer);
  f(mode);
}

// Writes through pixels with no size to check against, so the caller must provide the whole area:
// window::screenshot allocates width * height * 4 bytes for RGBA.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
  static const auto f = ENTRY(kGl, glReadPixels);
  f(x, y, width, height, format, type, pixels);
}

// pixels may be null, which allocates the texture's storage without filling it.
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels) {
  static const auto f = ENTRY(kGl, glTexImage2D);
  f(target, level, internalFormat, width, height, border, format, type, pixels);
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  static const auto f = ENTRY(kGl, glTexParameteri);
  f(target, pname, param);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  static const auto f = ENTRY(kGl, glViewport);
  f(x, y, width, height);
}

// Without GL_GLEXT_PROTOTYPES defined ahead of the include, this name would have no declaration
// and &name inside ENTRY would not compile.
void glBindFramebuffer(GLenum target, GLuint framebuffer) {
  static const auto f = ENTRY(kGl, glBindFramebuffer);
  f(target, framebuffer);
}

void glBlendFuncSeparate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha) {
  static const auto f = ENTRY(kGl, glBlendFuncSeparate);
  f(src_rgb, dst_rgb, src_alpha, dst_alpha);
}

// Returns a status code, not a truth value: success is GL_FRAMEBUFFER_COMPLETE, and zero means the
// check itself failed.
GLenum glCheckFramebufferStatus(GLenum target) {
  static const auto f = ENTRY(kGl, glCheckFramebufferStatus);
  return f(target);
}

void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
  static const auto f = ENTRY(kGl, glDeleteFramebuffers);
  f(n, framebuffers);
}

void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
  static const auto f = ENTRY(kGl, glFramebufferTexture2D);
  f(target, attachment, textarget, texture, level);
}

void glGenFramebuffers(GLsizei n, GLuint* framebuffers) {
  static const auto f = ENTRY(kGl, glGenFramebuffers);
  f(n, framebuffers);
}

void glDisable(GLenum cap) {
  static const auto f = ENTRY(kGl, glDisable);
  f(cap);
}

void glEnable(GLenum cap) {
  static const auto f = ENTRY(kGl, glEnable);
  f(cap);
}

GLboolean glIsEnabled(GLenum cap) {
  static const auto f = ENTRY(kGl, glIsEnabled);
  return f(cap);
}

// False for a name that glGenFramebuffers has reserved but that was never bound, since binding is
// what creates the object.
GLboolean glIsFramebuffer(GLuint framebuffer) {
  static const auto f = ENTRY(kGl, glIsFramebuffer);
  return f(framebuffer);
}
