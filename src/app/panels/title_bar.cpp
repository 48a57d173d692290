// The title band across the top of the editor. The window manager keeps its
// own title bar here, so the band shows the logo and name, the in-window
// menus, the tab strip, and the four most used commands at the right.
#include "app/panels/title_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "ui/textures.hpp"
#include "app/panels/status_bar.hpp"
#include "ui/appicon/app_icon.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace title {
namespace {

constexpr char32_t EXPORT_GLYPH = 0xEAF0;

}  // namespace

std::uint32_t logo_pixels(float pixels_per_point) {
  return static_cast<std::uint32_t>(std::max(1.0f, std::round(LOGO_POINTS * pixels_per_point)));
}

float menu_width_after(float menus_right, float menus_left) {
  return std::clamp(menus_right - menus_left + 1, MENU_MIN, MENU_MAX);
}

std::string export_caption(formats::Format format) {
  return ui::icons::label(ui::icons::glyph(EXPORT_GLYPH), "Export " + format.ext_caps());
}

bool undo_enabled(const history::History& h) { return !h.undo_stack.empty() || h.dirty; }
bool redo_enabled(const history::History& h) { return !h.redo_stack.empty() && !h.dirty; }

}  // namespace title

namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;

// The band's row: as high as the undo and redo buttons.
constexpr float ROW_H = 32, HISTORY_BUTTON = 32;
constexpr float AUTO_MIN_H = 28, AUTO_RADIUS = 7;
constexpr float HISTORY_GAP = 8;  // between "Auto-digitize" and Redo
constexpr float NAME_PT = 15, NAME_GAP = 6, MENUS_GAP = 10;
// Below the band's drawing area: the band's own margin, down to its edge.
constexpr float BAND_MARGIN_Y = 6;
constexpr char32_t AUTO_GLYPH = 0xE6B6, REDO_GLYPH = 0xE08C, UNDO_GLYPH = 0xE08A;
constexpr const char* EXPORT_TIP = "Machine file, worksheet and cutting lines  (Ctrl+E)";

float auto_width(std::string_view caption) {
  return ImGui::CalcTextSize(caption.data(), caption.data() + caption.size()).x + 2 * ImGui::GetStyle().FramePadding.x;
}

float primary_width(std::string_view caption) {
  const auto& s = ui::theme::DARK_MODE ? ui::theme::dark_style() : ui::theme::light_style();
  return w::text_size(Family::Semibold, 13, caption).x + 2 * s.button_padding_x;
}

}  // namespace

void App::title_logo() {
  const std::uint32_t pixels = title::logo_pixels(ImGui::GetIO().DisplayFramebufferScale.x);
  if (!logo_texture || logo_texture->pixels != pixels) {
    if (logo_texture && logo_texture->texture) ui::textures::free_gl(*logo_texture->texture);
    logo_texture = Logo{ui::textures::make_gl(ui::theme::app_icon_sized(pixels)), pixels};
  }
  const w::Response r = w::allocate(ImVec2(title::LOGO_POINTS, title::LOGO_POINTS), w::Sense::Hover);
  if (logo_texture->texture) ImGui::GetWindowDrawList()->AddImage(*logo_texture->texture, r.min, r.max);
}

void App::title_band() {
  const auto& p = palette();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  panels::RightToLeft rtl{origin.x + width, origin.y, ROW_H, spacing};

  // The commands at the right, from the far right.
  const std::string export_caption = title::export_caption(export_format);
  rtl.place(ImVec2(primary_width(export_caption), AUTO_MIN_H));
  const w::Response exp = w::primary_button(export_caption);
  w::hover_text(exp, EXPORT_TIP);
  if (exp.clicked) forms.dialog = Dialog::Export;

  const std::string auto_caption = ui::icons::label(ui::icons::glyph(AUTO_GLYPH), "Auto-digitize");
  rtl.place(ImVec2(auto_width(auto_caption), AUTO_MIN_H));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, AUTO_RADIUS);
  const bool auto_clicked = w::button(auto_caption.c_str(), ImVec2(0, AUTO_MIN_H));
  ImGui::PopStyleVar();
  w::Response auto_hover;
  auto_hover.tip_hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  w::hover_text(auto_hover, "Turn artwork into stitches");
  rtl.right -= HISTORY_GAP;

  rtl.place(ImVec2(HISTORY_BUTTON, HISTORY_BUTTON));
  ImGui::BeginDisabled(!title::redo_enabled(history));
  const bool redo_clicked =
      w::icon_button_sized(ui::icons::glyph(REDO_GLYPH), "Redo  (Shift+Ctrl+Z)", false, HISTORY_BUTTON).clicked;
  ImGui::EndDisabled();
  rtl.place(ImVec2(HISTORY_BUTTON, HISTORY_BUTTON));
  ImGui::BeginDisabled(!title::undo_enabled(history));
  const bool undo_clicked = w::icon_button_sized(ui::icons::glyph(UNDO_GLYPH), "Undo  (Ctrl+Z)", false, HISTORY_BUTTON).clicked;
  ImGui::EndDisabled();
  const float left_end = rtl.right;

  // The logo and the name, then the menus and the tabs.
  float x = origin.x;
  // Puts the cursor at x for an item of that height, centred on the row.
  auto place = [&](float h) { ImGui::SetCursorScreenPos(ImVec2(x, origin.y + std::round((ROW_H - h) / 2))); };
  place(title::LOGO_POINTS);
  title_logo();
  x += title::LOGO_POINTS + spacing;
  const ImVec2 name_size = w::text_size(Family::Semibold, NAME_PT, "Velmora");
  place(name_size.y);
  const w::Response name = w::allocate(name_size, w::Sense::Hover);
  w::paint_text(name.min, Family::Semibold, NAME_PT, p.strong_text, "Velmora");
  w::describe(name, w::Role::Label, "Velmora");
  x += name_size.x + NAME_GAP;
  if (!native_menus) {
    place(ImGui::GetFrameHeight());
    menu_bar_width = title::menu_width_after(menus(), x);
    x += menu_bar_width + MENUS_GAP;
  }
  const float band_bottom = ImGui::GetWindowPos().y + ImGui::GetWindowHeight() - BAND_MARGIN_Y;
  ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
  ImGui::BeginChild("tabs", ImVec2(std::max(left_end - x, 1.0f), ROW_H), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  tab_strip(band_bottom + (title_bar ? 0 : BAND_MARGIN_Y));
  ImGui::EndChild();

  // The band's height for the panel.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(0, ROW_H));
  if (exp.clicked) return;
  if (auto_clicked) {
    if (design.backdrop) {
      forms.dialog = Dialog::Auto;
    } else {
      App::pick_artwork();
    }
  }
  if (redo_clicked) redo();
  if (undo_clicked) undo();
}

}  // namespace app
