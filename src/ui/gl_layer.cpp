#include "ui/layer.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace ui::layer {
namespace {

// Colour blended "over" in premultiplied form: the painting's own blend for
// colour with the alpha kept as coverage, so the picture can be laid over
// the screen as it would have been painted there.
void paint_blend(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Forgets names made in another context, which are not this one's to free.
void forget_stale(Picture& p) {
  if (p.framebuffer == 0 ? p.context == glfwGetCurrentContext() : holds(p)) return;
  p = Picture{};
  p.context = glfwGetCurrentContext();
}

// Makes the picture's texture and framebuffer hold width x height pixels.
bool fit(Picture& p, int width, int height) {
  forget_stale(p);
  if (p.framebuffer != 0 && p.width == width && p.height == height) return true;
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  if (width <= 0 || height <= 0 || width > max_side || height > max_side) return false;
  if (p.texture == 0) glGenTextures(1, &p.texture);
  if (p.framebuffer == 0) glGenFramebuffers(1, &p.framebuffer);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, p.texture);
  // Drawn one texel to a pixel once painted; scaled only while a zoom moves.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  GLint bound_fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound_fb);
  glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound_fb));
  p.width = complete ? width : 0;
  p.height = complete ? height : 0;
  return complete;
}

// The draw list that sets the painting's blend before the painted list, made
// again for each toolkit context.
ImDrawList& prologue() {
  static std::unique_ptr<ImDrawList> list;
  if (!list || list->_Data != ImGui::GetDrawListSharedData()) {
    list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    list->_ResetForNewFrame();
    list->AddCallback(paint_blend, nullptr);
  }
  return *list;
}

// Renders the list into the picture's framebuffer, on a cleared picture
// when `clear`.
bool render(Picture& p, ImDrawList& list, ImVec2 top_left, ImVec2 size, bool clear) {
  if (!available()) return false;
  const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
  const int width = static_cast<int>(std::lround(size.x * scale.x));
  const int height = static_cast<int>(std::lround(size.y * scale.y));
  // A picture of another size holds nothing to paint over.
  if (!clear && (p.width != width || p.height != height || !holds(p))) return false;
  if (!fit(p, width, height)) return false;
  GLint bound_fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound_fb);
  glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
  glViewport(0, 0, width, height);
  if (clear) {
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
  }
  ImDrawList* lists[] = {&prologue(), &list};
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists;
  data.CmdListsCount = 2;
  for (const ImDrawList* l : lists) {
    data.TotalVtxCount += l->VtxBuffer.Size;
    data.TotalIdxCount += l->IdxBuffer.Size;
  }
  data.DisplayPos = top_left;
  data.DisplaySize = size;
  data.FramebufferScale = scale;
  ImGui_ImplOpenGL3_RenderDrawData(&data);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound_fb));
  return true;
}

}  // namespace

// The renderer is asked first: headless frames never load the window's libraries.
bool available() { return ImGui::GetIO().BackendRendererUserData != nullptr && glfwGetCurrentContext() != nullptr; }

// A new context may take a closed one's address; its framebuffers are ours.
bool holds(const Picture& p) {
  return p.framebuffer != 0 && p.context == glfwGetCurrentContext() && glIsFramebuffer(p.framebuffer);
}

bool paint(Picture& p, ImDrawList& list, ImVec2 top_left, ImVec2 size) {
  return render(p, list, top_left, size, true);
}

bool paint_over(Picture& p, ImDrawList& list, ImVec2 top_left, ImVec2 size) {
  return render(p, list, top_left, size, false);
}

void draw(ImDrawList* dl, const Picture& p, ImVec2 min, ImVec2 max) {
  const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(p.texture));
  dl->AddCallback(premultiplied_blend, nullptr);
  // The framebuffer's first row is the picture's bottom.
  dl->AddImage(id, min, max, ImVec2(0, 1), ImVec2(1, 0));
  dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace ui::layer
