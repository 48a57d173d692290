/*
 * Maps names to texture ids and pixel sizes in one shared store. Loading and releasing go through
 * the installed backend, and changing the backend empties the store, so an id goes back to the
 * backend that made it.
 */
#include "ui/textures.hpp"

#include <map>

namespace ui::textures {
namespace {

struct Entry {
  ImTextureID id = nullptr;
  ImVec2 size{0, 0};
};

std::optional<Backend> g_backend;
std::map<std::string, Entry, std::less<>> g_store;
// Ids handed out without a window: distinct, never drawn.
std::uintptr_t g_next_fake = 1;

}  // namespace

void set_backend(std::optional<Backend> backend) {
  // Textures of the old backend cannot outlive it.
  if (g_backend) {
    for (auto& [name, e] : g_store) g_backend->free(e.id);
  }
  g_store.clear();
  g_backend = std::move(backend);
}

ImTextureID load(std::string_view name, const imageio::Image& image) {
  // Emplace leaves an existing entry as it is, so without this release a second load under the
  // name would lose the new id and keep the old one.
  release(name);
  const ImTextureID id =
      g_backend ? g_backend->upload(image) : reinterpret_cast<ImTextureID>(g_next_fake++);  // NOLINT
  g_store.emplace(std::string(name),
                  Entry{id, ImVec2(static_cast<float>(image.width), static_cast<float>(image.height))});
  return id;
}

void release(std::string_view name) {
  const auto it = g_store.find(name);
  if (it == g_store.end()) return;
  if (g_backend) g_backend->free(it->second.id);
  g_store.erase(it);
}

std::optional<ImVec2> size(std::string_view name) {
  const auto it = g_store.find(name);
  if (it == g_store.end()) return std::nullopt;
  return it->second.size;
}

std::size_t count() { return g_store.size(); }

}  // namespace ui::textures
