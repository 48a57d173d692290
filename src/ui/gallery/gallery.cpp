// Widget gallery: every widget of the interface kit in the light and the dark
// theme, side by side, in a real window. With --out DIR it draws each page in
// both themes, writes DIR/<page>-<theme>.png and exits.
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/appicon/app_icon.hpp"
#include "ui/cards.hpp"
#include "ui/colour.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/frame.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"
#include "ui/window.hpp"

namespace {

namespace w = ui::widgets;
using ui::theme::palette;

// Frames drawn before a screenshot so layout, popups and tooltips settle.
constexpr int SETTLE_FRAMES = 6;
constexpr int WINDOW_W = 1180, WINDOW_H = 860;
constexpr float PANEL_W = 340;

enum class Units { Mm, Inch };
enum class Hoop { Round, Oval, Square };

struct State {
  double density = 0.4, mixed_width = 3, angle = 45, mixed_angle = 0, length = 12.7, count = 3;
  w::Rgb fabric{38, 84, 124};
  w::Rgb thread{224, 102, 79};
  bool trim = true, tie = false;
  Units units = Units::Mm;
  Hoop hoop = Hoop::Oval;
  std::optional<int> mixed;  // a multi-selection that disagrees
  int tool = 1;
};

// Icon glyphs.
const std::string G_CROSSHAIR = ui::icons::glyph(0xE1D6);
const std::string G_PEN = ui::icons::glyph(0xE3AC);
const std::string G_SCISSORS = ui::icons::glyph(0xEAE0);
const std::string G_EYE = ui::icons::glyph(0xE220);

void section(const char* title) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, 15));
  ImGui::TextUnformatted(title);
  ImGui::PopFont();
}

void basic_page(State& s) {
  section("Buttons");
  w::primary_button("Export design");
  ImGui::SameLine();
  w::icon_button_sized(G_CROSSHAIR, "Select and transform  (V)", s.tool == 0, 30);
  ImGui::SameLine();
  w::icon_button_sized(G_PEN, "Draw a run  (R)", s.tool == 1, 30);
  ImGui::SameLine();
  w::icon_button_sized(G_SCISSORS, "Cut  (Cmd+X)", false, 30);
  ImGui::SameLine();
  ImGui::BeginDisabled();
  w::icon_button_sized(G_EYE, "Preview sew-out", false, 30);
  ImGui::EndDisabled();
  ImGui::Spacing();
  section("Chips and swatches");
  w::chip("12,480 stitches");
  ImGui::SameLine();
  w::pill("Ready", palette().on_accent, palette().accent);
  ImGui::SameLine();
  w::needle_chip(3);
  ImGui::SameLine();
  w::swatch(ui::theme::hex(0xc8102e), true, "Poppy red", 22);
  ImGui::SameLine();
  w::swatch(ui::theme::hex(0x1b5e9b), false, "Royal blue", 22);
  ImGui::SameLine();
  w::swatch_mark(ui::theme::hex(0xf2c200), 16);
  w::faint("Secondary text explains a setting in a quieter voice.");
  w::hairline();
  section("Progress and checks");
  w::progress("Stitching", 0.62);
  w::checkbox(s.trim, "Trim after each colour");
  w::checkbox(s.tie, "Tie in and tie off");
  ImGui::Spacing();
  section("Segmented controls");
  w::segmented("Units", s.units, {{Units::Mm, "Millimetres"}, {Units::Inch, "Inches"}});
  w::segmented_of<int>("Corners", s.mixed, {{0, "Sharp", ""}, {1, "Round", ""}, {2, "Mitre", ""}});
  w::choice("Hoop", s.hoop, {{Hoop::Round, "Round"}, {Hoop::Oval, "Oval"}, {Hoop::Square, "Square"}});
  ImGui::PushItemWidth(160);
  w::choice_of<int>("Travel", s.mixed,
                    {{0, "Hidden under fill", ""}, {1, "Jump and trim", ""}, {2, "Along the edge", ""}});
  ImGui::PopItemWidth();
}

w::Param density_param() {
  w::Param p;
  p.label = "Row spacing";
  p.help = "Distance between rows of stitches. Smaller spacing adds stitches.";
  p.hard = {0.15, 5};
  p.typical = {0.2, 1.5};
  p.step = 0.01;
  p.default_value = 0.4;
  p.ends = {{"Denser", "Lighter"}};
  return p;
}

w::Param width_param() {
  w::Param p;
  p.label = "Column width";
  p.hard = {0.5, 12};
  p.typical = {1, 8};
  p.step = 0.1;
  p.default_value = 3.5;
  return p;
}

w::Param angle_param_desc(const char* label) {
  w::Param p;
  p.label = label;
  p.unit = w::Unit::Angle;
  p.hard = {-360, 360};
  p.typical = {-90, 90};
  p.step = 1;
  p.default_value = 45;
  return p;
}

void editors_page(State& s) {
  section("Parameter rows");
  w::param(s.density, density_param(), false, false);
  w::param(s.mixed_width, width_param(), false, true);
  w::Param count;
  count.label = "Repeats of the outline run";
  count.unit = w::Unit::Count;
  count.hard = {1, 9};
  count.typical = {1, 5};
  count.step = 1;
  count.default_value = 2;
  w::param(s.count, count, false, false);
  ImGui::Spacing();
  section("Angles");
  w::angle_param(s.angle, angle_param_desc("Stitch angle"), false);
  w::angle_param(s.mixed_angle, angle_param_desc("Underlay angle"), true);
  section("Fields");
  ImGui::PushItemWidth(120);
  w::length(s.length, {0, 500}, true, 0.1);
  ImGui::SameLine();
  w::value(s.count, {0, 100}, " %", 0.5);
  ImGui::PopItemWidth();
}

void colour_page() {
  static w::Rgb fabric{38, 84, 124};
  section("Colours");
  w::row_label("Fabric colour", 112);
  ImGui::SameLine();
  w::colour_well(fabric, "Fabric colour");
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetCursorScreenPos().x + 120, ImGui::GetCursorScreenPos().y + 4));
  ImGui::OpenPopup("picker-shown");
  if (ImGui::BeginPopup("picker-shown")) {
    static w::Rgb thread{224, 102, 79};
    w::colour_picker(thread, 99);
    ImGui::EndPopup();
  }
}

void cards_page() {
  w::card("card_shape", "Shape", true, [] {
    w::row_label("Width", 112);
    ImGui::SameLine();
    w::chip("48.20 mm");
    w::row_label("A caption far too long for its column", 112);
  });
  w::card_with("card_thread", "Thread", false, "Madeira Classic 1147, poppy red", [] {});
  w::card_showing("card_seq", "Sequence", false, "14 objects", [] {});
  w::card("card_style", "Stitch type", true, [] {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* d = ImGui::GetWindowDrawList();
    const auto ink = palette().text;
    for (int i = 0; i <= 10; ++i) {
      const float x = p.x + static_cast<float>(i % 6) * 46, y = p.y + static_cast<float>(i / 6) * 46;
      ui::icons::paint_style(d, {x, y, x + 40, y + 40}, i, i == 3 ? palette().accent : ink);
    }
    ImGui::Dummy(ImVec2(6 * 46, 92));
    const ImVec2 q = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 4; ++i) {
      const float x = q.x + static_cast<float>(i) * 46;
      ui::icons::paint_underlay(d, {x, q.y, x + 40, q.y + 40}, i, ink);
    }
    ui::icons::paint_direction(d, {q.x + 4 * 46, q.y, q.x + 4 * 46 + 40, q.y + 40}, ink);
    ImGui::Dummy(ImVec2(6 * 46, 44));
  });
}

using Page = void (*)(State&);

void draw_panels(State& s, const std::vector<Page>& left, const std::vector<void (*)()>& right, const char* title) {
  ImGui::SetNextWindowPos(ImVec2(24, 24));
  ImGui::SetNextWindowSize(ImVec2(PANEL_W + 120, WINDOW_H - 48));
  ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  for (Page p : left) p(s);
  ImGui::End();
  ImGui::SetNextWindowPos(ImVec2(PANEL_W + 168, 24));
  ImGui::SetNextWindowSize(ImVec2(PANEL_W + 40, WINDOW_H - 48));
  ImGui::Begin("Properties", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  for (auto p : right) p();
  ImGui::End();
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  }
  ImGui::CreateContext();
  ui::setup({}, ui::theme::Preference::Light);
  auto win = ui::window::open({"Velmora widgets", WINDOW_W, WINDOW_H, out.empty()});
  if (!win) {
    std::fprintf(stderr, "%s\n", win.error().c_str());
    return 1;
  }
  ui::window::set_icon(*win, ui::theme::app_icon_sized(256));
  State state;
  struct Shot {
    const char* name;
    std::vector<Page> left;
    std::vector<void (*)()> right;
  };
  const std::vector<Shot> shots{{"basic", {basic_page}, {cards_page}}, {"editors", {editors_page}, {colour_page}}};
  auto frame = [&](const Shot& shot, bool dark) {
    ui::window::new_frame(*win);
    ui::theme::refresh(dark ? ui::theme::Preference::Dark : ui::theme::Preference::Light,
                       ui::theme::SystemAppearance::Unknown);
    ui::begin_frame();
    draw_panels(state, shot.left, shot.right, "Widgets");
    ui::end_frame();
    const auto bg = palette().backdrop;
    ui::window::render(*win, bg.r, bg.g, bg.b);
  };
  if (!out.empty()) {
    std::filesystem::create_directories(out);
    for (const Shot& shot : shots) {
      for (bool dark : {false, true}) {
        for (int i = 0; i < SETTLE_FRAMES; ++i) {
          frame(shot, dark);
          if (i + 1 < SETTLE_FRAMES) ui::window::present(*win);
        }
        const auto img = ui::window::screenshot(*win);
        ui::window::present(*win);
        const auto path = out / (std::string(shot.name) + (dark ? "-dark.png" : "-light.png"));
        if (auto saved = imageio::save(path, img); !saved) {
          std::fprintf(stderr, "%s\n", saved.error().c_str());
          return 1;
        }
      }
    }
  } else {
    std::size_t page = 0;
    bool dark = true;
    while (!ui::window::should_close(*win)) {
      frame(shots[page], dark);
      ui::window::present(*win);
    }
  }
  ui::window::close(*win);
  ImGui::DestroyContext();
  return 0;
}
