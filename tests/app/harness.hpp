#pragma once
// A headless toolkit context with an application object in a data folder of
// its own: frames run with raw input and no window.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/input.hpp"
#include "design/design.hpp"
#include "production/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/access.hpp"
#include "ui/frame.hpp"

namespace apptest {

inline constexpr float FRAME_SECONDS = 1.0f / 60;

struct Harness {
  test_support::TempDir data{"velmora-app"};
  ImGuiContext* ctx = nullptr;
  std::unique_ptr<app::App> app;
  ui::input::Queue queue;
  app::platform::Mods held;

  // `prepare` runs on the data folder before the application object is made.
  explicit Harness(float width = 1600, float height = 1000,
                   const std::function<void(const std::filesystem::path&)>& prepare = {}) {
    ::setenv("VELMORA_DATA_DIR", data.path.c_str(), 1);
    // Tests never start the dialog tool: a dialog no test answers fails.
    app::platform::set_dialog_runner([](const app::platform::FileDialog&) {
      return std::expected<std::optional<std::filesystem::path>, std::string>(
          std::unexpect, "no dialog tool in tests");
    });
    if (prepare) prepare(data.path);
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = FRAME_SECONDS;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ui::input::use_identity_keymap(io);
    ui::setup({});
    app = std::make_unique<app::App>();
  }
  ~Harness() {
    app.reset();
    ImGui::DestroyContext(ctx);
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // One frame with this raw input.
  void frame(app::platform::RawInput raw = {}, float dt = FRAME_SECONDS) {
    ImGui::GetIO().DeltaTime = dt;
    app->tk.repaint_after.reset();
    app->raw_input_hook(raw);
    app::take_input(app->tk, raw, queue, held);
    ui::begin_frame(&queue);
    app->ui();
    ui::end_frame();
  }
  // Clicks the first control of that name through the accessibility layer,
  // then runs that many frames.
  void click(std::string_view name, int frames = 1) {
    const ui::access::Node* n = ui::access::find(name);
    ASSERT_NE(n, nullptr) << name;
    ui::access::request(n->id, ui::access::Action::Click);
    for (int i = 0; i < frames; ++i) frame();
  }
  // Frames until the toolkit's queue is empty, then one more.
  void settle() {
    do {
      frame();
    } while (!queue.empty());
    frame();
  }
};

// Writes a library that says the first-run setup is done; false when it could
// not be written. Benchmarks prepare their data folder with it.
inline bool write_setup_done(const std::filesystem::path& dir) {
  production::Library lib;
  lib.setup_done = true;
  return production::save_to(lib, dir).has_value();
}

// A data folder whose library says the first-run setup is done.
inline void setup_done(const std::filesystem::path& dir) { ASSERT_TRUE(write_setup_done(dir)); }

// A design of one run object under the given name.
inline design::Design named(std::string name) {
  design::Design d;
  d.name = std::move(name);
  d.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  return d;
}

}  // namespace apptest
