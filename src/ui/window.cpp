/*
 * Opens a GLFW window with an OpenGL 3.3 core context, ties the ImGui backends to it and reads
 * finished frames back as images. After open, a frame runs new_frame, the toolkit's own drawing,
 * render, optionally screenshot, then present. The handle owns the GLFW window; the texture
 * backend is shared state that open sets and close clears.
 */
#include "ui/window.hpp"

#include <imgui.h>

#include <cstdint>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#define GL_GLEXT_PROTOTYPES
#include <GLFW/glfw3.h>

#include "ui/textures.hpp"

ui::textures::Backend ui::textures::opengl() {
  return {[](const imageio::Image& image) { return make_gl(image).value_or(ImTextureID{}); }, free_gl};
}

namespace ui::window {

struct Window {
  GLFWwindow* glfw = nullptr;
};

// The order matters: hints apply to the next window created, and the swap interval and backends
// need a current context. A failed glfwInit leaves nothing to undo, but a failed window creation
// must shut GLFW down again.
std::expected<Window*, std::string> open(const Options& o) {
  if (!glfwInit()) return std::unexpected("the window system could not be started");
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
  GLFWwindow* g = glfwCreateWindow(o.width, o.height, o.title.c_str(), nullptr, nullptr);
  if (!g) {
    glfwTerminate();
    return std::unexpected("the window could not be opened with OpenGL 3.3");
  }
  glfwMakeContextCurrent(g);
  glfwSwapInterval(1);
  ImGui_ImplGlfw_InitForOpenGL(g, true);
  ImGui_ImplOpenGL3_Init("#version 330");
  textures::set_backend(textures::opengl());
  return new Window{g};
}

// Undoes open in reverse, dropping the texture backend and the GL objects while the context still
// exists. w is freed here and must not be used again.
void close(Window* w) {
  textures::set_backend(std::nullopt);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  glfwDestroyWindow(w->glfw);
  glfwTerminate();
  delete w;
}

bool should_close(Window* w) { return glfwWindowShouldClose(w->glfw); }

void new_frame(Window*) {
  glfwPollEvents();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
}

void render(Window* w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(w->glfw, &fw, &fh);
  glViewport(0, 0, fw, fh);
  glClearColor(r / 255.f, g / 255.f, b / 255.f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

imageio::Image screenshot(Window* w) {
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(w->glfw, &fw, &fh);
  imageio::Image img{static_cast<std::uint32_t>(fw), static_cast<std::uint32_t>(fh), {}};
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  img.rgba.resize(rows.size());
  const std::size_t stride = static_cast<std::size_t>(fw) * 4;
  // OpenGL returns the bottom row first, so rows are flipped: with fh = 3, output row 0 comes from
  // row 2.
  for (int y = 0; y < fh; ++y) {
    std::copy_n(rows.data() + static_cast<std::size_t>(fh - 1 - y) * stride, stride,
                img.rgba.data() + static_cast<std::size_t>(y) * stride);
  }
  // Blending can leave alpha below 255 in the back buffer; the image is made opaque.
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

void present(Window* w) { glfwSwapBuffers(w->glfw); }

// GLFW only reads the pixels, despite the non-const pointer, and copies them before returning, so
// icon need not outlive the call.
void set_icon(Window* w, const imageio::Image& icon) {
  GLFWimage image{static_cast<int>(icon.width), static_cast<int>(icon.height),
                  const_cast<unsigned char*>(icon.rgba.data())};
  glfwSetWindowIcon(w->glfw, 1, &image);
}

}  // namespace ui::window
