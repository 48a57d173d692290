// Widget gallery: every widget of the interface kit in the light and the dark
// theme, in a real window. With --out DIR it draws each page in both themes,
// writes DIR/<page>-<theme>.png, checks a few pixels of what it drew and exits
// with status 1 when one is off.
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ui/access.hpp"
#include "ui/appicon/app_icon.hpp"
#include "ui/frame.hpp"
#include "ui/gallery/pages.hpp"
#include "ui/window.hpp"

namespace {

using ui::theme::Rgba;
using ui::access::Role;

// Frames drawn before a screenshot so layout, popups and tooltips settle.
constexpr int SETTLE_FRAMES = 6;
// The focus ring: 2 pixels wide, 2 pixels outside the control.
constexpr int RING_GAP = 2, RING_WIDTH = 2;
// The checkbox square: 14 pixels centred in its allocation.
constexpr float CHECK_SIDE = 14;

struct Probe {
  std::string what;
  int x, y;
  Rgba expected;
};

const ui::access::Node* find(std::string_view name, Role role) {
  for (const auto& n : ui::access::nodes()) {
    if (n.name == name && n.role == role) return &n;
  }
  return nullptr;
}

// Probes across one edge: the pixel outside, the border pixel and the pixel inside.
void across_edge(std::vector<Probe>& out, const std::string& what, int x, int y, int dx, int dy, Rgba outside,
                 Rgba border, Rgba inside) {
  out.push_back({what + ", outside", x - dx, y - dy, outside});
  out.push_back({what + ", border", x, y, border});
  out.push_back({what + ", inside", x + dx, y + dy, inside});
}

// A parameter field's 1-pixel border in the idle state, on its top and left edges.
std::vector<Probe> field_border_probes() {
  const auto& p = ui::theme::palette();
  const auto* n = find("Row spacing", Role::NumericField);
  if (!n) return {{"the field \"Row spacing\" was not drawn", 0, 0, {}}};
  const int x0 = static_cast<int>(std::round(n->x0)), y0 = static_cast<int>(std::round(n->y0));
  const int cx = static_cast<int>(std::round((n->x0 + n->x1) / 2)), cy = static_cast<int>(std::round((n->y0 + n->y1) / 2));
  std::vector<Probe> out;
  across_edge(out, "field top edge", cx, y0, 0, 1, p.panel_fill, p.weak_text, p.extreme_bg);
  across_edge(out, "field left edge", x0, cy, 1, 0, p.panel_fill, p.weak_text, p.extreme_bg);
  return out;
}

// The unchecked checkbox's border and the focus ring of the primary button.
std::vector<Probe> basic_probes() {
  const auto& p = ui::theme::palette();
  std::vector<Probe> out;
  if (const auto* box = find("Tie in and tie off", Role::Checkbox)) {
    const float cx = (box->x0 + box->x1) / 2, cy = (box->y0 + box->y1) / 2;
    const int sx = static_cast<int>(std::round(cx - CHECK_SIDE / 2)), sy = static_cast<int>(std::round(cy - CHECK_SIDE / 2));
    across_edge(out, "unchecked box left edge", sx, sy + static_cast<int>(CHECK_SIDE / 2), 1, 0, p.panel_fill, p.weak_text,
                p.extreme_bg);
  } else {
    out.push_back({"the checkbox \"Tie in and tie off\" was not drawn", 0, 0, {}});
  }
  if (const auto* b = find("Export design", Role::Button)) {
    const int cx = static_cast<int>(std::round((b->x0 + b->x1) / 2)), y0 = static_cast<int>(std::round(b->y0));
    const int ring_top = y0 - RING_GAP - RING_WIDTH;
    out.push_back({"above the focus ring", cx, ring_top - 1, p.panel_fill});
    for (int k = 0; k < RING_WIDTH; ++k) out.push_back({"focus ring", cx, ring_top + k, p.accent});
    out.push_back({"between the focus ring and the button", cx, y0 - 1, p.panel_fill});
  } else {
    out.push_back({"the button \"Export design\" was not drawn", 0, 0, {}});
  }
  return out;
}

Rgba pixel(const imageio::Image& img, int x, int y) {
  if (x < 0 || y < 0 || x >= static_cast<int>(img.width) || y >= static_cast<int>(img.height)) return {0, 0, 0, 0};
  const std::size_t o = (static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4;
  return {img.rgba[o], img.rgba[o + 1], img.rgba[o + 2], 255};
}

// Prints every probe that does not match; true when all match.
bool check(const imageio::Image& img, const std::vector<Probe>& probes, const std::string& shot) {
  bool ok = true;
  for (const Probe& pr : probes) {
    const Rgba got = pixel(img, pr.x, pr.y);
    if (got == pr.expected) continue;
    ok = false;
    std::fprintf(stderr, "%s: %s at (%d, %d) is #%02x%02x%02x, expected #%02x%02x%02x\n", shot.c_str(), pr.what.c_str(),
                 pr.x, pr.y, got.r, got.g, got.b, pr.expected.r, pr.expected.g, pr.expected.b);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  namespace gallery = ui::gallery;
  std::filesystem::path out;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  }
  ImGui::CreateContext();
  ui::setup({}, ui::theme::Preference::Light);
  auto win = ui::window::open({"Velmora widgets", gallery::WINDOW_W, gallery::WINDOW_H, out.empty()});
  if (!win) {
    std::fprintf(stderr, "%s\n", win.error().c_str());
    return 1;
  }
  ui::window::set_icon(*win, ui::theme::app_icon_sized(256));
  gallery::State state;
  ui::input::Queue input;
  auto frame = [&](const gallery::Shot& shot, bool dark, bool focus_left) {
    ui::window::new_frame(*win);
    ui::theme::refresh(dark ? ui::theme::Preference::Dark : ui::theme::Preference::Light,
                       ui::theme::SystemAppearance::Unknown);
    ui::begin_frame(&input);
    gallery::draw_panels(state, shot, focus_left);
    ui::end_frame();
    const auto bg = ui::theme::palette().backdrop;
    ui::window::render(*win, bg.r, bg.g, bg.b);
  };
  int status = 0;
  if (!out.empty()) {
    std::filesystem::create_directories(out);
    for (const gallery::Shot& shot : gallery::shots()) {
      const bool basic = std::string(shot.name) == "basic";
      for (bool dark : {false, true}) {
        for (int i = 0; i < SETTLE_FRAMES; ++i) {
          // The basic page shows keyboard focus: the left panel takes it in
          // the first frame, and one Tab reaches its first control.
          const bool first = basic && !dark && i == 0;
          frame(shot, dark, first);
          if (first) input.tap(ImGuiKey_Tab);
          if (i + 1 < SETTLE_FRAMES) ui::window::present(*win);
        }
        const auto img = ui::window::screenshot(*win);
        const std::string name = std::string(shot.name) + (dark ? "-dark" : "-light");
        if (!check(img, basic ? basic_probes() : field_border_probes(), name)) status = 1;
        ui::window::present(*win);
        if (auto saved = imageio::save(out / (name + ".png"), img); !saved) {
          std::fprintf(stderr, "%s\n", saved.error().c_str());
          return 1;
        }
      }
    }
  } else {
    while (!ui::window::should_close(*win)) {
      frame(gallery::shots()[0], true, false);
      ui::window::present(*win);
    }
  }
  ui::window::close(*win);
  ImGui::DestroyContext();
  return status;
}
