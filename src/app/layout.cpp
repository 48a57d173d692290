// The panels of the window around the canvas.
#include "app/layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "app/app.hpp"
#include "app/rules.hpp"
#include "app/sequence/list.hpp"
#include "ui/frame.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
using ui::theme::palette;

constexpr const char* SETTINGS_TYPE = "VelmoraPanels";
PanelMemory g_memory;

// A width that is no number (nan) would pass the clamp to the panel's range
// untouched: only finite widths are kept.
void read_width(std::string_view line) {
  // sscanf needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string text(line);
  float v = 0;
  // The literal prefix has to match before a number is read, so a line for the other panel leaves
  // this width alone. The range is not checked here, because it depends on the window's width;
  // panels() clamps on use.
  if (std::sscanf(text.c_str(), "order=%f", &v) == 1 && std::isfinite(v)) g_memory.order = v;
  if (std::sscanf(text.c_str(), "props=%f", &v) == 1 && std::isfinite(v)) g_memory.props = v;
}

// A width the user never set writes no row, so after a restart that panel still follows its
// initial width. One decimal is kept: 240.26 is stored as 240.3.
std::string write_widths() {
  std::string out;
  char row[48];
  if (g_memory.order) {
    std::snprintf(row, sizeof row, "order=%.1f\n", static_cast<double>(*g_memory.order));
    out += row;
  }
  if (g_memory.props) {
    std::snprintf(row, sizeof row, "props=%.1f\n", static_cast<double>(*g_memory.props));
    out += row;
  }
  return out;
}

constexpr ui::SavedSection PANEL_SECTION{SETTINGS_TYPE, "widths", read_width, write_widths, [] { g_memory = {}; }};

// Heights of the content-sized panels in the last frame, by panel.
struct Heights {
  // Zero means not measured yet; panels() then assumes one row of controls plus the margins.
  float title = 0, options = 0, timeline = 0;
};
Heights g_heights;

struct Margins {
  float x, y;  // left and right, top and bottom
};

constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

// Draws one panel window over the rectangle; returns the height its content
// asked for, margins included.
template <class F>
float panel(const char* name, const Rect& r, Margins m, ui::theme::Rgba fill, ImGuiWindowFlags extra, F&& content) {
  // Position and size are set again in each frame, so a panel follows the window and its
  // neighbours without any state of its own.
  ImGui::SetNextWindowPos(ImVec2(r.x0, r.y0));
  ImGui::SetNextWindowSize(ImVec2(r.width(), r.height()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(m.x, m.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, w::col(fill));
  ImGui::Begin(name, nullptr, PANEL_FLAGS | extra);
  // Begin has already read the colour and the three style values. Popping them before the content
  // runs keeps popups and child windows opened there on the normal style.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  content();
  // The cursor stands below the last item plus one item spacing and already includes the top
  // margin. Taking the spacing off and adding the bottom margin gives the full height: margin 6,
  // one row of 20 and spacing 4 put the cursor at 30, so 30 - 4 + 6 = 32.
  const float wanted = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + m.y;
  ImGui::End();
  return wanted;
}

// A drag handle on a side panel's inner edge; returns the new width.
float resize_handle(const char* id, float edge_x, float y0, float y1, float width, float sign, const SideWidth& range) {
  constexpr float GRIP = 6;  // points either side of the edge a drag can start in
  ImGui::SetNextWindowPos(ImVec2(edge_x - GRIP / 2, y0));
  ImGui::SetNextWindowSize(ImVec2(GRIP, y1 - y0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // The toolkit's default minimum window size is larger than the grip and would widen this strip
  // over the panel and the canvas.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::Begin(id, nullptr, PANEL_FLAGS | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
  ImGui::PopStyleVar(2);
  // The button stays active while the mouse is held, even when the pointer leaves the strip, so a
  // fast drag is not lost.
  ImGui::InvisibleButton("grip", ImVec2(GRIP, y1 - y0));
  float out = width;
  if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(edge_x, y0), ImVec2(edge_x, y1), w::col(palette().accent), 2);
  }
  // The sign turns mouse movement into growth: 1 for a panel whose right edge is dragged, -1 for
  // one whose left edge is. With width 300, sign -1 and a move of 5 to the left, 300 + (-1)(-5) =
  // 305.
  if (ImGui::IsItemActive()) out = std::clamp(width + sign * ImGui::GetIO().MouseDelta.x, range.min, range.max);
  ImGui::End();
  return out;
}

struct ThemeFills {
  ui::theme::Rgba panel, extreme;
};

// A 1-point hairline along one edge of a panel, between it and its neighbour.
enum class Edge { Top, Bottom, Left, Right };
void edge_line(const Rect& r, Edge e) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The window's own clip rectangle could cut off a line on the panel's outermost edge. The
  // matching pop below restores it.
  dl->PushClipRectFullScreen();
  const ImU32 c = w::col(palette().hairline);
  switch (e) {
    // Half a point inwards puts the centre of the 1-point line in the middle of the outermost row,
    // so it stays inside the rectangle.
    case Edge::Top: dl->AddLine(ImVec2(r.x0, r.y0 + 0.5f), ImVec2(r.x1, r.y0 + 0.5f), c, 1); break;
    case Edge::Bottom: dl->AddLine(ImVec2(r.x0, r.y1 - 0.5f), ImVec2(r.x1, r.y1 - 0.5f), c, 1); break;
    case Edge::Left: dl->AddLine(ImVec2(r.x0 + 0.5f, r.y0), ImVec2(r.x0 + 0.5f, r.y1), c, 1); break;
    case Edge::Right: dl->AddLine(ImVec2(r.x1 - 0.5f, r.y0), ImVec2(r.x1 - 0.5f, r.y1), c, 1); break;
  }
  dl->PopClipRect();
}

}  // namespace

PanelMemory& panel_memory() { return g_memory; }

void install_panel_memory() {
  // Widths and heights left from an earlier window state are dropped before the section is
  // registered, so whatever is loaded afterwards starts from nothing.
  g_memory = {};
  g_heights = {};
  ui::install_saved_section(&PANEL_SECTION);
}

// Lays the window out from the outside in: title and options take their height from the top, the
// timeline from the bottom, then the rail and the side panels take their widths, and the canvas
// gets what remains. Content heights are those measured in the previous frame, so a change in
// content height moves the neighbours one frame later.
void App::panels() {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float W = vp->Size.x, H = vp->Size.y;
  const ThemeFills fills{palette().panel_fill, palette().extreme_bg};
  const float row = ImGui::GetFrameHeight();
  float top = vp->Pos.y, bottom = vp->Pos.y + H;
  const float left0 = vp->Pos.x, right0 = vp->Pos.x + W;

  // Title band: the window manager keeps its own title bar, so the band takes
  // its content's height and default margins.
  constexpr Margins TITLE_M{10, 6}, OPTIONS_M{12, 6}, TIMELINE_M{12, 8}, RAIL_M{6, 10}, ORDER_M{10, 10},
      PROPS_M{12, 10};
  constexpr float TITLE_MIN = 36, RAIL_W = 64;
  float title_h = g_heights.title > 0 ? g_heights.title : row + 2 * TITLE_M.y;
  Rect title_rect{left0, top, right0, top + title_h};
  // A given title bar height replaces the measured one but never goes below the minimum: 28
  // becomes 36.
  if (title_bar) title_rect.y1 = top + std::max(title_bar->first, TITLE_MIN);
  const Margins tm = title_bar ? Margins{10, 0} : TITLE_M;
  g_heights.title = panel("title", title_rect, tm, fills.panel, ImGuiWindowFlags_NoScrollbar, [&] {
    title_band();
    // The hairline along the band's bottom edge, broken under the front tab.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRectFullScreen();
    const float y = title_rect.y1 - 0.5f;
    const ImU32 line = w::col(palette().hairline);
    // The pair holds the x where the line stops and the x where it goes on.
    if (tab_gap) {
      dl->AddLine(ImVec2(title_rect.x0, y), ImVec2(tab_gap->first, y), line, 1);
      dl->AddLine(ImVec2(tab_gap->second, y), ImVec2(title_rect.x1, y), line, 1);
    } else {
      dl->AddLine(ImVec2(title_rect.x0, y), ImVec2(title_rect.x1, y), line, 1);
    }
    dl->PopClipRect();
  });
  // With a given height the measured content height does not count; the height actually used is
  // remembered instead.
  if (title_bar) g_heights.title = title_rect.height();
  top = title_rect.y1;

  const float options_h = g_heights.options > 0 ? g_heights.options : row + 2 * OPTIONS_M.y;
  const Rect options_rect{left0, top, right0, top + options_h};
  g_heights.options = panel("options", options_rect, OPTIONS_M, fills.extreme, ImGuiWindowFlags_NoScrollbar, [&] {
    options_bar();
    edge_line(options_rect, Edge::Bottom);
  });
  top = options_rect.y1;

  const float timeline_h = g_heights.timeline > 0 ? g_heights.timeline : row + 2 * TIMELINE_M.y;
  const Rect timeline_rect{left0, bottom - timeline_h, right0, bottom};
  g_heights.timeline =
      panel("timeline", timeline_rect, TIMELINE_M, fills.panel, ImGuiWindowFlags_NoScrollbar, [&] {
    timeline();
    edge_line(timeline_rect, Edge::Top);
  });
  bottom = timeline_rect.y0;
  panel_rects = {title_rect, options_rect, timeline_rect};

  float left = left0, right = right0;
  const Rect rail_rect{left, top, left + RAIL_W, bottom};
  panel("rail", rail_rect, RAIL_M, fills.panel, ImGuiWindowFlags_NoScrollbar, [&] {
    tool_rail();
    edge_line(rail_rect, Edge::Right);
  });
  left = rail_rect.x1;

  // This runs before the widths are read, so the initial widths apply in this same frame.
  if (reset_panels) {
    reset_panels = false;
    g_memory = {};
    ImGui::MarkIniSettingsDirty();
  }
  const SideWidth order_range = order_panel_width(W), props_range = props_panel_width(W);
  // The range depends on the window's width, so the remembered value is clamped anew in each frame
  // and not overwritten. A panel squeezed by a narrow window gets its old width back when the
  // window grows.
  order_width = std::clamp(g_memory.order.value_or(order_range.initial), order_range.min, order_range.max);
  props_width = std::clamp(g_memory.props.value_or(props_range.initial), props_range.min, props_range.max);
  const Rect order_rect{left, top, left + order_width, bottom};
  panel("order", order_rect, ORDER_M, fills.panel, 0,
        [&] {
          sequence::left_panel(*this);
          edge_line(order_rect, Edge::Right);
        });
  const Rect props_rect{right - props_width, top, right, bottom};
  panel("props", props_rect, PROPS_M, fills.panel, 0,
        [&] {
          properties_panel();
          edge_line(props_rect, Edge::Left);
        });
  const float new_order = resize_handle("order-edge", order_rect.x1, top, bottom, order_width, 1, order_range);
  const float new_props = resize_handle("props-edge", props_rect.x0, top, bottom, props_width, -1, props_range);
  // The handle returns the width unchanged unless it is dragged, so comparing with the clamped
  // width stores a new value only after a drag, not after a mere window resize.
  if (new_order != order_width) {
    g_memory.order = new_order;
    ImGui::MarkIniSettingsDirty();
  }
  if (new_props != props_width) {
    g_memory.props = new_props;
    ImGui::MarkIniSettingsDirty();
  }
  // The canvas uses the edges the panels were drawn with; a width dragged in this frame takes
  // effect in the next one.
  canvas({order_rect.x1, top, props_rect.x0, bottom});
}

}  // namespace app
