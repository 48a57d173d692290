// The window system's libraries (GLFW and OpenGL), loaded when the window
// first needs them, so the commands never map them or their X11 dependencies.
// Every entry point the window and its toolkit backends call is defined here
// and forwards to the loaded library. Where GLFW is missing, glfwInit fails and
// the window says it could not start; every other entry point is reached only
// after glfwInit succeeded, and one missing there stops the program loudly.
#include <GLFW/glfw3.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "files/loaded.hpp"

namespace {

// The libraries by soname, as the build links them.
constexpr const char* kGlfw = "libglfw.so.3";
constexpr const char* kGl = "libOpenGL.so.0";

void* open_library(const char* soname) {
  // dlopen keeps one handle per library, however often it is asked.
  return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

template <class F>
F optional_entry(const char* soname, const char* name) {
  F f = nullptr;
  if (void* lib = open_library(soname)) files::loaded::find(lib, name, f);
  return f;
}

template <class F>
F entry(const char* soname, const char* name) {
  if (F f = optional_entry<F>(soname, name)) return f;
  std::fprintf(stderr, "velmora: %s has no %s\n", soname, name);
  std::abort();
}

}  // namespace

GLFWcursor* glfwCreateCursor(const GLFWimage* image, int xhot, int yhot) {
  static const auto f = entry<decltype(&glfwCreateCursor)>(kGlfw, "glfwCreateCursor");
  return f(image, xhot, yhot);
}

GLFWcursor* glfwCreateStandardCursor(int shape) {
  static const auto f = entry<decltype(&glfwCreateStandardCursor)>(kGlfw, "glfwCreateStandardCursor");
  return f(shape);
}

GLFWwindow* glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share) {
  static const auto f = entry<decltype(&glfwCreateWindow)>(kGlfw, "glfwCreateWindow");
  return f(width, height, title, monitor, share);
}

void glfwDestroyCursor(GLFWcursor* cursor) {
  static const auto f = entry<decltype(&glfwDestroyCursor)>(kGlfw, "glfwDestroyCursor");
  f(cursor);
}

void glfwDestroyWindow(GLFWwindow* window) {
  static const auto f = entry<decltype(&glfwDestroyWindow)>(kGlfw, "glfwDestroyWindow");
  f(window);
}

const char* glfwGetClipboardString(GLFWwindow* window) {
  static const auto f = entry<decltype(&glfwGetClipboardString)>(kGlfw, "glfwGetClipboardString");
  return f(window);
}

GLFWwindow* glfwGetCurrentContext(void) {
  static const auto f = entry<decltype(&glfwGetCurrentContext)>(kGlfw, "glfwGetCurrentContext");
  return f();
}

void glfwGetCursorPos(GLFWwindow* window, double* xpos, double* ypos) {
  static const auto f = entry<decltype(&glfwGetCursorPos)>(kGlfw, "glfwGetCursorPos");
  f(window, xpos, ypos);
}

void glfwGetFramebufferSize(GLFWwindow* window, int* width, int* height) {
  static const auto f = entry<decltype(&glfwGetFramebufferSize)>(kGlfw, "glfwGetFramebufferSize");
  f(window, width, height);
}

int glfwGetInputMode(GLFWwindow* window, int mode) {
  static const auto f = entry<decltype(&glfwGetInputMode)>(kGlfw, "glfwGetInputMode");
  return f(window, mode);
}

const float* glfwGetJoystickAxes(int jid, int* count) {
  static const auto f = entry<decltype(&glfwGetJoystickAxes)>(kGlfw, "glfwGetJoystickAxes");
  return f(jid, count);
}

const unsigned char* glfwGetJoystickButtons(int jid, int* count) {
  static const auto f = entry<decltype(&glfwGetJoystickButtons)>(kGlfw, "glfwGetJoystickButtons");
  return f(jid, count);
}

const char* glfwGetKeyName(int key, int scancode) {
  static const auto f = entry<decltype(&glfwGetKeyName)>(kGlfw, "glfwGetKeyName");
  return f(key, scancode);
}

int glfwGetMouseButton(GLFWwindow* window, int button) {
  static const auto f = entry<decltype(&glfwGetMouseButton)>(kGlfw, "glfwGetMouseButton");
  return f(window, button);
}

double glfwGetTime(void) {
  static const auto f = entry<decltype(&glfwGetTime)>(kGlfw, "glfwGetTime");
  return f();
}

int glfwGetWindowAttrib(GLFWwindow* window, int attrib) {
  static const auto f = entry<decltype(&glfwGetWindowAttrib)>(kGlfw, "glfwGetWindowAttrib");
  return f(window, attrib);
}

void glfwGetWindowSize(GLFWwindow* window, int* width, int* height) {
  static const auto f = entry<decltype(&glfwGetWindowSize)>(kGlfw, "glfwGetWindowSize");
  f(window, width, height);
}

int glfwInit(void) {
  static const auto f = optional_entry<decltype(&glfwInit)>(kGlfw, "glfwInit");
  return f ? f() : GLFW_FALSE;
}

void glfwMakeContextCurrent(GLFWwindow* window) {
  static const auto f = entry<decltype(&glfwMakeContextCurrent)>(kGlfw, "glfwMakeContextCurrent");
  f(window);
}

void glfwMaximizeWindow(GLFWwindow* window) {
  static const auto f = entry<decltype(&glfwMaximizeWindow)>(kGlfw, "glfwMaximizeWindow");
  f(window);
}

void glfwPollEvents(void) {
  static const auto f = entry<decltype(&glfwPollEvents)>(kGlfw, "glfwPollEvents");
  f();
}

void glfwPostEmptyEvent(void) {
  static const auto f = entry<decltype(&glfwPostEmptyEvent)>(kGlfw, "glfwPostEmptyEvent");
  f();
}

void glfwRestoreWindow(GLFWwindow* window) {
  static const auto f = entry<decltype(&glfwRestoreWindow)>(kGlfw, "glfwRestoreWindow");
  f(window);
}

GLFWcharfun glfwSetCharCallback(GLFWwindow* window, GLFWcharfun callback) {
  static const auto f = entry<decltype(&glfwSetCharCallback)>(kGlfw, "glfwSetCharCallback");
  return f(window, callback);
}

void glfwSetClipboardString(GLFWwindow* window, const char* string) {
  static const auto f = entry<decltype(&glfwSetClipboardString)>(kGlfw, "glfwSetClipboardString");
  f(window, string);
}

void glfwSetCursor(GLFWwindow* window, GLFWcursor* cursor) {
  static const auto f = entry<decltype(&glfwSetCursor)>(kGlfw, "glfwSetCursor");
  f(window, cursor);
}

GLFWcursorenterfun glfwSetCursorEnterCallback(GLFWwindow* window, GLFWcursorenterfun callback) {
  static const auto f = entry<decltype(&glfwSetCursorEnterCallback)>(kGlfw, "glfwSetCursorEnterCallback");
  return f(window, callback);
}

void glfwSetCursorPos(GLFWwindow* window, double xpos, double ypos) {
  static const auto f = entry<decltype(&glfwSetCursorPos)>(kGlfw, "glfwSetCursorPos");
  f(window, xpos, ypos);
}

GLFWcursorposfun glfwSetCursorPosCallback(GLFWwindow* window, GLFWcursorposfun callback) {
  static const auto f = entry<decltype(&glfwSetCursorPosCallback)>(kGlfw, "glfwSetCursorPosCallback");
  return f(window, callback);
}

GLFWdropfun glfwSetDropCallback(GLFWwindow* window, GLFWdropfun callback) {
  static const auto f = entry<decltype(&glfwSetDropCallback)>(kGlfw, "glfwSetDropCallback");
  return f(window, callback);
}

GLFWerrorfun glfwSetErrorCallback(GLFWerrorfun callback) {
  static const auto f = optional_entry<decltype(&glfwSetErrorCallback)>(kGlfw, "glfwSetErrorCallback");
  return f ? f(callback) : nullptr;
}

void glfwSetInputMode(GLFWwindow* window, int mode, int value) {
  static const auto f = entry<decltype(&glfwSetInputMode)>(kGlfw, "glfwSetInputMode");
  f(window, mode, value);
}

GLFWkeyfun glfwSetKeyCallback(GLFWwindow* window, GLFWkeyfun callback) {
  static const auto f = entry<decltype(&glfwSetKeyCallback)>(kGlfw, "glfwSetKeyCallback");
  return f(window, callback);
}

GLFWmonitorfun glfwSetMonitorCallback(GLFWmonitorfun callback) {
  static const auto f = entry<decltype(&glfwSetMonitorCallback)>(kGlfw, "glfwSetMonitorCallback");
  return f(callback);
}

GLFWmousebuttonfun glfwSetMouseButtonCallback(GLFWwindow* window, GLFWmousebuttonfun callback) {
  static const auto f = entry<decltype(&glfwSetMouseButtonCallback)>(kGlfw, "glfwSetMouseButtonCallback");
  return f(window, callback);
}

GLFWscrollfun glfwSetScrollCallback(GLFWwindow* window, GLFWscrollfun callback) {
  static const auto f = entry<decltype(&glfwSetScrollCallback)>(kGlfw, "glfwSetScrollCallback");
  return f(window, callback);
}

GLFWwindowclosefun glfwSetWindowCloseCallback(GLFWwindow* window, GLFWwindowclosefun callback) {
  static const auto f = entry<decltype(&glfwSetWindowCloseCallback)>(kGlfw, "glfwSetWindowCloseCallback");
  return f(window, callback);
}

GLFWwindowfocusfun glfwSetWindowFocusCallback(GLFWwindow* window, GLFWwindowfocusfun callback) {
  static const auto f = entry<decltype(&glfwSetWindowFocusCallback)>(kGlfw, "glfwSetWindowFocusCallback");
  return f(window, callback);
}

void glfwSetWindowIcon(GLFWwindow* window, int count, const GLFWimage* images) {
  static const auto f = entry<decltype(&glfwSetWindowIcon)>(kGlfw, "glfwSetWindowIcon");
  f(window, count, images);
}

void glfwSetWindowShouldClose(GLFWwindow* window, int value) {
  static const auto f = entry<decltype(&glfwSetWindowShouldClose)>(kGlfw, "glfwSetWindowShouldClose");
  f(window, value);
}

void glfwSetWindowSizeLimits(GLFWwindow* window, int minwidth, int minheight, int maxwidth, int maxheight) {
  static const auto f = entry<decltype(&glfwSetWindowSizeLimits)>(kGlfw, "glfwSetWindowSizeLimits");
  f(window, minwidth, minheight, maxwidth, maxheight);
}

void glfwSwapBuffers(GLFWwindow* window) {
  static const auto f = entry<decltype(&glfwSwapBuffers)>(kGlfw, "glfwSwapBuffers");
  f(window);
}

void glfwSwapInterval(int interval) {
  static const auto f = entry<decltype(&glfwSwapInterval)>(kGlfw, "glfwSwapInterval");
  f(interval);
}

void glfwTerminate(void) {
  static const auto f = optional_entry<decltype(&glfwTerminate)>(kGlfw, "glfwTerminate");
  return f ? f() : void();
}

void glfwWaitEvents(void) {
  static const auto f = entry<decltype(&glfwWaitEvents)>(kGlfw, "glfwWaitEvents");
  f();
}

void glfwWaitEventsTimeout(double timeout) {
  static const auto f = entry<decltype(&glfwWaitEventsTimeout)>(kGlfw, "glfwWaitEventsTimeout");
  f(timeout);
}

void glfwWindowHint(int hint, int value) {
  static const auto f = entry<decltype(&glfwWindowHint)>(kGlfw, "glfwWindowHint");
  f(hint, value);
}

int glfwWindowShouldClose(GLFWwindow* window) {
  static const auto f = entry<decltype(&glfwWindowShouldClose)>(kGlfw, "glfwWindowShouldClose");
  return f(window);
}

void glBindTexture(GLenum target, GLuint texture) {
  static const auto f = entry<decltype(&glBindTexture)>(kGl, "glBindTexture");
  f(target, texture);
}

void glClear(GLbitfield mask) {
  static const auto f = entry<decltype(&glClear)>(kGl, "glClear");
  f(mask);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  static const auto f = entry<decltype(&glClearColor)>(kGl, "glClearColor");
  f(red, green, blue, alpha);
}

void glDeleteTextures(GLsizei n, const GLuint *textures) {
  static const auto f = entry<decltype(&glDeleteTextures)>(kGl, "glDeleteTextures");
  f(n, textures);
}

void glFinish(void) {
  static const auto f = entry<decltype(&glFinish)>(kGl, "glFinish");
  f();
}

void glGenTextures(GLsizei n, GLuint *textures) {
  static const auto f = entry<decltype(&glGenTextures)>(kGl, "glGenTextures");
  f(n, textures);
}

GLenum glGetError(void) {
  static const auto f = entry<decltype(&glGetError)>(kGl, "glGetError");
  return f();
}

void glGetIntegerv(GLenum pname, GLint *params) {
  static const auto f = entry<decltype(&glGetIntegerv)>(kGl, "glGetIntegerv");
  f(pname, params);
}

void glPixelStorei(GLenum pname, GLint param) {
  static const auto f = entry<decltype(&glPixelStorei)>(kGl, "glPixelStorei");
  f(pname, param);
}

void glReadBuffer(GLenum mode) {
  static const auto f = entry<decltype(&glReadBuffer)>(kGl, "glReadBuffer");
  f(mode);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid *pixels) {
  static const auto f = entry<decltype(&glReadPixels)>(kGl, "glReadPixels");
  f(x, y, width, height, format, type, pixels);
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid *pixels) {
  static const auto f = entry<decltype(&glTexImage2D)>(kGl, "glTexImage2D");
  f(target, level, internalFormat, width, height, border, format, type, pixels);
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  static const auto f = entry<decltype(&glTexParameteri)>(kGl, "glTexParameteri");
  f(target, pname, param);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  static const auto f = entry<decltype(&glViewport)>(kGl, "glViewport");
  f(x, y, width, height);
}
