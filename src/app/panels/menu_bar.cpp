// The in-window menu bar: the menu model drawn as a row of menus in the title
// band, with drop-down menus; a picked command runs after the whole bar.
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.hpp"
#include "ui/access.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
using ui::access::Role;

// Notes are secondary text.
constexpr float NOTE_PT = 11;

// The open menu to the accessibility registry: a container over its window.
void open_menu_container(std::string_view title) {
  const ImGuiWindow* popup = ImGui::GetCurrentWindow();
  ui::access::Node node;
  node.role = Role::Menu;
  node.name = std::string(title);
  node.x0 = popup->Pos.x;
  node.y0 = popup->Pos.y;
  node.x1 = popup->Pos.x + popup->Size.x;
  node.y1 = popup->Pos.y + popup->Size.y;
  ui::access::open_container(std::move(node));
}

// A radio item's mark: a dot where a check item has its tick.
void paint_radio_dot() {
  const ImGuiContext& g = *GImGui;
  const ImVec2 max = ImGui::GetItemRectMax(), min = ImGui::GetItemRectMin();
  // The tick column's centre: 0.37 font sizes in from the item's text edge.
  constexpr float MARK_INSET = 0.37f;
  const float x = max.x - g.Style.ItemSpacing.x * 0.5f - g.FontSize * MARK_INSET;
  // A dot about as heavy as the tick beside a check item.
  constexpr float DOT_RADIUS = 0.27f;
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(x, (min.y + max.y) * 0.5f), g.FontSize * DOT_RADIUS,
                                              ImGui::GetColorU32(ImGuiCol_Text));
}

// One item; true when it was clicked or a click was asked of it.
bool show_item(const menu::Item& item) {
  using K = menu::Mark::Kind;
  const char* label = item.label.c_str();
  switch (item.mark.kind) {
    case K::None: {
      const std::string keys = menu::key_text(item.keys);
      const bool clicked = ImGui::MenuItem(label, keys.empty() ? nullptr : keys.c_str(), false, item.enabled);
      const bool asked = w::register_item(Role::MenuItem, item.label);
      if (asked) ImGui::CloseCurrentPopup();
      return clicked || asked;
    }
    case K::Check: {
      // The menu stays open so that several settings can be changed in a row;
      // the tick shows the setting, which the command flips.
      ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
      const bool clicked = ImGui::MenuItem(label, nullptr, item.mark.on, item.enabled);
      ImGui::PopItemFlag();
      return w::register_item(Role::Checkbox, item.label, item.mark.on) || clicked;
    }
    case K::Radio: {
      const bool clicked = ImGui::MenuItem(label, nullptr, false, item.enabled);
      if (item.mark.on) paint_radio_dot();
      const bool asked = w::register_item(Role::RadioButton, item.label, item.mark.on);
      if (asked) ImGui::CloseCurrentPopup();
      return clicked || asked;
    }
  }
  return false;
}

void show_note(const std::string& text) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, NOTE_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(ui::theme::palette().faint_text));
  w::text(text);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// A submenu button registered with the accessibility registry: the toolkit's
// menu button gives no item record once its menu window has begun.
void describe_menu_button(std::string_view title, ImGuiID id, ImVec2 min, ImVec2 max, bool open) {
  ui::access::Node node;
  node.id = id;
  node.role = Role::Menu;
  node.name = std::string(title);
  node.selected = open;
  node.x0 = min.x;
  node.y0 = min.y;
  node.x1 = max.x;
  node.y1 = max.y;
  node.clickable = true;
  ui::access::add(std::move(node));
  if (GImGui->HoveredId == id) ui::access::hovered(id);
}

// A menu's button and, when open, its entries; the command picked inside.
menu::Cmd show_menu(std::string_view title, const menu::Entries& entries, bool top) {
  const std::string label(title);
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = ImGui::GetID(label.c_str());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const bool open = ImGui::BeginMenu(label.c_str());
  if (!open) {
    describe_menu_button(title, id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), false);
    return {};
  }
  // The button's rectangle, as the toolkit lays it out: a row in a menu, a
  // label with half the item spacing around it in the bar.
  const ImGuiWindow* parent = ImGui::GetCurrentWindow()->ParentWindow;
  const float text_w = ImGui::CalcTextSize(label.c_str(), nullptr, true).x;
  const ImVec2 half(style.ItemSpacing.x * 0.5f, style.ItemSpacing.y * 0.5f);
  const float right = top ? pos.x + half.x + text_w + style.ItemSpacing.x
                          : (parent ? parent->WorkRect.Max.x + half.x : pos.x + text_w);
  describe_menu_button(title, id, ImVec2(pos.x - half.x, pos.y - half.y),
                       ImVec2(right, pos.y + ImGui::GetFontSize() + half.y), true);
  open_menu_container(title);
  const menu::Cmd picked = menu::show_entries(entries);
  ui::access::close_container();
  ImGui::EndMenu();
  return picked;
}

}  // namespace

menu::Cmd menu::show_entries(const Entries& entries) {
  Cmd picked;
  for (const Entry& e : entries) {
    if (const auto* item = std::get_if<Item>(&e.v)) {
      if (show_item(*item) && item->enabled) picked = item->cmd;
    } else if (const auto* sub = std::get_if<Submenu>(&e.v)) {
      if (Cmd c = show_menu(sub->title, sub->entries, false)) picked = c;
    } else if (std::holds_alternative<Separator>(e.v)) {
      ImGui::Separator();
    } else if (const auto* note = std::get_if<Note>(&e.v)) {
      show_note(note->text);
    }
  }
  return picked;
}

float App::menus() {
  const menu::Model model = menu_model();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Laid out as the toolkit lays out a menu bar: in a row, each menu opening
  // below the band.
  const ImGuiLayoutType layout = window->DC.LayoutType;
  window->DC.LayoutType = ImGuiLayoutType_Horizontal;
  window->DC.MenuBarAppending = true;
  ImGui::AlignTextToFramePadding();
  menu::Cmd picked;
  for (const menu::Menu& m : model) {
    if (menu::Cmd c = show_menu(m.title, m.entries, true)) picked = c;
  }
  window->DC.MenuBarAppending = false;
  window->DC.LayoutType = layout;
  ImGui::SameLine();
  // At most one command a frame, after the whole bar.
  if (picked) run(picked);
  return ImGui::GetCursorScreenPos().x - ImGui::GetStyle().ItemSpacing.x;
}

}  // namespace app
