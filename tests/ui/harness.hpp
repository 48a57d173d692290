#pragma once
// A headless toolkit context with the kit's theme and fonts: frames run with
// synthetic input and no window.
#include <imgui.h>

#include <filesystem>
#include <functional>

#include "ui/frame.hpp"
#include "ui/input.hpp"

namespace uitest {

// Frame step of the headless clock, in seconds.
inline constexpr float FRAME_SECONDS = 1.0f / 60;

struct Harness {
  ImGuiContext* ctx = nullptr;
  ui::input::Queue input;

  explicit Harness(const std::filesystem::path& state_dir = {}, bool dark = false) {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1000, 800);
    io.DeltaTime = FRAME_SECONDS;
    ui::input::use_identity_keymap(io);
    ui::setup(state_dir, dark ? ui::theme::Preference::Dark : ui::theme::Preference::Light);
  }
  ~Harness() { ImGui::DestroyContext(ctx); }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // One frame with `body` drawn in a borderless window at the origin whose
  // content region is `width` wide.
  void frame(const std::function<void()>& body, float width = 600) {
    ui::begin_frame(&input);
    const float pad = ImGui::GetStyle().WindowPadding.x;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width + 2 * pad, 700));
    ImGui::Begin("test", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    body();
    ImGui::End();
    ui::end_frame();
  }

  // Frames until the input queue is empty, then one more.
  void run(const std::function<void()>& body, float width = 600) {
    do {
      frame(body, width);
    } while (!input.empty());
    frame(body, width);
  }
};

}  // namespace uitest
