#include "ui/frame.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include <vector>

#include "ui/access.hpp"
#include "ui/cards.hpp"
#include "ui/cursor.hpp"
#include "ui/focus.hpp"

namespace ui {
namespace {
std::string g_state_file;  // the toolkit keeps a pointer to it
std::string g_tooltip;
std::vector<std::function<void()>> g_frame_end;

const SavedSection& section_of(const ImGuiSettingsHandler* h) { return *static_cast<const SavedSection*>(h->UserData); }

void* section_open(ImGuiContext*, ImGuiSettingsHandler* h, const char* name) {
  return std::strcmp(name, section_of(h).entry) == 0 ? h->UserData : nullptr;
}

void section_line(ImGuiContext*, ImGuiSettingsHandler* h, void*, const char* line) { section_of(h).read_line(line); }

void section_write(ImGuiContext*, ImGuiSettingsHandler* h, ImGuiTextBuffer* buf) {
  buf->appendf("[%s][%s]\n", h->TypeName, section_of(h).entry);
  const std::string body = section_of(h).write();
  buf->append(body.c_str());
  buf->append("\n");
}

void section_clear(ImGuiContext*, ImGuiSettingsHandler* h) { section_of(h).clear(); }
}  // namespace

void install_saved_section(const SavedSection* section) {
  if (ImGui::FindSettingsHandler(section->type)) return;
  ImGuiSettingsHandler h;
  h.TypeName = section->type;
  h.TypeHash = ImHashStr(section->type);
  h.ClearAllFn = section_clear;
  h.ReadOpenFn = section_open;
  h.ReadLineFn = section_line;
  h.WriteAllFn = section_write;
  h.UserData = const_cast<SavedSection*>(section);  // read only through section_of
  GImGui->SettingsHandlers.push_back(h);
}

namespace widgets {
void record_tooltip(std::string_view text) { g_tooltip = std::string(text); }
}  // namespace widgets

void setup(const std::filesystem::path& state_dir, theme::Preference pref, theme::SystemAppearance system) {
  ImGuiIO& io = ImGui::GetIO();
  if (state_dir.empty()) {
    io.IniFilename = nullptr;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(state_dir, ec);
    g_state_file = (state_dir / STATE_FILE).string();
    io.IniFilename = g_state_file.c_str();
  }
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  widgets::install_card_memory();
  g_frame_end.clear();
  focus::reset();
  theme::install(pref, system);
}

void begin_frame(input::Queue* queue) {
  if (queue) input::feed(*queue, ImGui::GetIO());
  access::clear();
  cursor::clear();
  g_tooltip.clear();
  ImGui::NewFrame();
  focus::handle_tab();
}

void end_frame() {
  focus::end_frame();
  ImGui::Render();
  access::drop_requests();
  for (const auto& hook : g_frame_end) hook();
}

void on_frame_end(std::function<void()> hook) { g_frame_end.push_back(std::move(hook)); }

const std::string& shown_tooltip() { return g_tooltip; }

}  // namespace ui
