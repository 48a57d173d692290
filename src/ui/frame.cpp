#include "ui/frame.hpp"

#include <imgui.h>

#include <vector>

#include "ui/access.hpp"
#include "ui/cards.hpp"
#include "ui/focus.hpp"

namespace ui {
namespace {
std::string g_state_file;  // the toolkit keeps a pointer to it
std::string g_tooltip;
std::vector<std::function<void()>> g_frame_end;
}  // namespace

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
