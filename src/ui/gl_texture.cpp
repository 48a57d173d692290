/*
 * Turns a decoded RGBA image into an OpenGL texture wrapped as an ImGui texture id, and deletes it
 * again. Both directions need a current GLFW context; creating gives nullopt without one, and
 * freeing does nothing. The caller owns the id and must free it with the same context, or one
 * sharing its objects, current.
 */
#include "ui/textures.hpp"

#include <GLFW/glfw3.h>

#include <cstdint>

namespace ui::textures {
namespace {

// The driver keeps a handful of error flags at most; clear them all.
constexpr int MAX_STALE_ERRORS = 8;

}  // namespace

std::optional<ImTextureID> make_gl(const imageio::Image& image) {
  if (glfwGetCurrentContext() == nullptr) return std::nullopt;
  // Widening to size_t first keeps the byte count from wrapping at 32 bits on 64-bit builds.
  if (image.width == 0 || image.height == 0 || image.rgba.size() < std::size_t{image.width} * image.height * 4) {
    return std::nullopt;
  }
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  if (image.width > static_cast<std::uint32_t>(max_side) || image.height > static_cast<std::uint32_t>(max_side)) {
    return std::nullopt;
  }
  // Errors left by earlier calls would otherwise make the check after the upload reject a good
  // texture.
  for (int i = 0; i < MAX_STALE_ERRORS && glGetError() != GL_NO_ERROR; ++i) {
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id == 0) return std::nullopt;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows of four bytes per pixel are always aligned; say so for any width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  const bool ok = glGetError() == GL_NO_ERROR;
  // Restores the caller's binding on success and failure alike.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  if (!ok) {
    glDeleteTextures(1, &id);
    return std::nullopt;
  }
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

void free_gl(ImTextureID id) {
  if (glfwGetCurrentContext() == nullptr) return;
  const auto name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
  glDeleteTextures(1, &name);
}

}  // namespace ui::textures
