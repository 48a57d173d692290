// The tab strip: one tab per open design in the title band, a menu of every
// tab when they do not all fit, and the "+" button.
#include "app/panels/tab_strip.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/app.hpp"
#include "text/utf8.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace tabs {

// Tries three forms in turn: every tab side by side, a run of tabs plus the overflow button, and
// the menu button alone. The results only fit together when taken from one call, since first and
// tab_width both depend on shown. With no tabs the result stays all zero.
StripLayout strip_layout(float available, std::size_t n, std::size_t front) {
  StripLayout l;
  if (n == 0) return l;
  const float W = available - PLUS_ROOM;
  if (W / static_cast<float>(n) >= MIN_TAB) {
    l.shown = n;
  } else {
    // The overflow button's room comes off before counting. For 828 points and 10 tabs, W is 800
    // and 80 points a tab is below MIN_TAB, so floor(716 / 96) = 7 tabs are shown. The max with 0
    // comes before the cast because converting a negative float to an unsigned type is undefined.
    l.shown = std::min(n, static_cast<std::size_t>(std::max(0.0f, std::floor((W - OVERFLOW_ROOM) / MIN_TAB))));
    l.overflow = true;
  }
  if (l.shown == 0) {
    // The narrowest menu button still shows a few characters.
    constexpr float MENU_INSET = 4, MENU_MIN = 40;
    l.menu_width = std::max(W - MENU_INSET, MENU_MIN);
    // The lone menu button stands for all tabs, so there is no separate overflow button to draw
    // beside it. The early return also keeps shown = 0 out of the division below.
    l.overflow = false;
    return l;
  }
  const float reserved = l.overflow ? OVERFLOW_ROOM : 0;
  // In the example of 10 tabs, (800 - 84) / 7 gives about 102 points each. Two tabs in the same
  // strip would get 400 each and are cut to MAX_TAB. With front at 9, first becomes 9 - 7 + 1 = 3,
  // so positions 3 to 9 are shown.
  l.tab_width = std::min((W - reserved) / static_cast<float>(l.shown), MAX_TAB);
  // The active tab always shows, at the right end when the strip is scrolled.
  l.first = front >= l.shown ? front - l.shown + 1 : 0;
  return l;
}

// A slot is a gap between tabs, counted before the dragged tab is taken out. Removing a tab that
// lies left of the gap shifts the target down by one: d = 1 dropped on gap 3 lands at 2, while d =
// 4 dropped on gap 1 lands at 1. Both gaps beside the tab itself, d and d + 1, give d again.
std::size_t drop_position(std::size_t d, std::size_t first, std::size_t slot) {
  const std::size_t at = first + slot;
  return d < at ? at - 1 : at;
}

// Tries ever fewer kept characters, from all but one downwards, and returns the first candidate
// that fits. Each try measures the whole candidate, so the cost is up to one call of width per
// character. The lone "…" is returned without a check that it fits, as happens when max_width is
// negative.
std::string elide_middle(std::string_view text, float max_width, const std::function<float(std::string_view)>& width) {
  static const std::string ELLIPSIS = "\u2026";
  if (width(text) <= max_width) return std::string(text);
  // Byte offsets where each character starts, and the end.
  std::vector<std::size_t> starts;
  // The step is at least one byte, so the loop ends even if a sequence length of 0 is reported.
  for (std::size_t i = 0; i < text.size(); i += std::max<std::size_t>(1, text::utf8::sequence_length(text, i))) {
    starts.push_back(i);
  }
  const std::size_t chars = starts.size();
  // The end offset serves as a sentinel: with an empty tail, starts[chars] is the text's size and
  // substr yields an empty view.
  starts.push_back(text.size());
  // Only ASCII white space is tested, byte by byte. No byte of a longer UTF-8 character has such a
  // value, so trimming cannot cut into one.
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (std::size_t k = chars > 0 ? chars - 1 : 0; k >= 1; --k) {
    // The head gets the extra character when k is odd: "abcdef" with k = 3 keeps two and one,
    // giving "ab…f".
    const std::size_t head_n = (k + 1) / 2, tail_n = k - head_n;
    std::string_view head = text.substr(0, starts[head_n]);
    std::string_view tail = text.substr(starts[chars - tail_n]);
    while (!head.empty() && is_space(head.back())) head.remove_suffix(1);
    while (!tail.empty() && is_space(tail.front())) tail.remove_prefix(1);
    std::string candidate = std::string(head) + ELLIPSIS + std::string(tail);
    if (width(candidate) <= max_width) return candidate;
  }
  return ELLIPSIS;
}

void progress_ring(ImDrawList* dl, float cx, float cy, float radius, float fraction) {
  using ui::widgets::col;
  const auto& p = ui::theme::palette();
  constexpr float RING = 1.6f, ARC = 1.8f;
  constexpr int ARC_STEPS = 32;
  dl->AddCircle(ImVec2(cx, cy), radius, col(p.hairline), 0, RING);
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  if (f <= 0) return;
  const float sweep = f * 2 * std::numbers::pi_v<float>;
  ImVec2 pts[ARC_STEPS + 1];
  for (int i = 0; i <= ARC_STEPS; ++i) {
    // Angle 0 points right and y grows downwards, so starting at minus a quarter turn begins at
    // the top and increasing angles run clockwise. A fraction of 0.25 sweeps from -π/2 to 0 and
    // ends at the right.
    const float a = -std::numbers::pi_v<float> / 2 + static_cast<float>(i) * sweep / ARC_STEPS;
    pts[i] = ImVec2(cx + radius * std::cos(a), cy + radius * std::sin(a));
  }
  dl->AddPolyline(pts, ARC_STEPS + 1, col(p.accent), ImDrawFlags_None, ARC);
}

std::pair<float, float> paint_front_tab(ImDrawList* dl, float left, float top, float right, float bottom) {
  using ui::widgets::col;
  const auto& p = ui::theme::palette();
  constexpr float RADIUS = 7;
  dl->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), col(p.extreme_bg), RADIUS, ImDrawFlags_RoundCornersTop);
  dl->AddRect(ImVec2(left, top), ImVec2(right, bottom + 0.5f), col(p.hairline), RADIUS, ImDrawFlags_RoundCornersTop, 1);
  // The bottom edge stays open into the content below.
  dl->AddRectFilled(ImVec2(left + 1, bottom - 1.5f), ImVec2(right - 1, bottom + 0.5f), col(p.extreme_bg));
  return {left, right};
}

}  // namespace tabs

namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;

constexpr float TAB_MIN_H = 26, LABEL_PT = 13, GLYPH_PT = 11;
constexpr float SLOT_INSET = 2, LABEL_LEFT = 11, CLOSE_FROM_RIGHT = 15, CLOSE_SIZE = 18;
constexpr float RING_RADIUS = 6, RING_ROOM = 18, SEPARATOR_H = 14;
// OVERFLOW_W and PLUS_SIZE plus the gaps put before them in tab_strip (80 + 4 and 26 + 2) add up
// to OVERFLOW_ROOM and PLUS_ROOM. Change them together, or the row no longer matches the width
// strip_layout reckoned with.
constexpr float MENU_H = 26, MENU_MIN_W = 220, OVERFLOW_W = 80, PLUS_SIZE = 26;
constexpr char32_t GLYPH_PLUS = 0xE3D4, GLYPH_CLOSE = 0xE4F6, GLYPH_MENU = 0xE136;
// A job's progress counter counts thousandths.
constexpr double PROGRESS_SCALE = 1000.0;
// Menu entries with a number shortcut.
constexpr std::size_t NUMBERED = 9;

// The measure given to elide_middle for tab labels; it has to use the same family and size the
// label is painted with.
float label_width(std::string_view s) { return w::text_size(Family::Proportional, LABEL_PT, s).x; }

// No value means no job, which differs from 0: a job that has just started still gets its ring and
// its "0%".
std::optional<double> job_fraction(const Doc& d) {
  if (!d.job) return std::nullopt;
  return static_cast<double>(d.job->progress->load()) / PROGRESS_SCALE;
}

// Rounds to whole percents, so 0.256 reads "26%" and 0.996 already reads "100%".
std::string percent(double fraction) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f%%", fraction * 100);
  return buf;
}

}  // namespace

// Draws one tab, appends its slot for the separators, and reports a click as an action instead of
// carrying it out. The caller is still walking the tabs by position, and d refers to one of them,
// so the list must not change here.
std::optional<TabAction> App::tab_widget(std::size_t p, std::vector<tabs::TabSlot>& slots, float width, float height,
                                         float bottom) {
  const Doc& d = tab_at(p);
  const bool active = p == front;
  const std::string label = d.tab_name();
  std::string hover = d.path ? d.path->string() : std::string("Not saved yet");
  if (d.unsaved) hover += "\nUnsaved changes";
  ImGui::PushID("design-tab");
  // The scope is keyed by the tab's id, not its position, so the widget state stays with the tab
  // when the order changes.
  ImGui::PushID(static_cast<int>(d.tab_id));
  const w::Response r = w::allocate(ImVec2(width, height), w::Sense::Drag, ImGui::GetID("tab"));
  // Dragging counts only once the mouse has passed ImGui's drag threshold, so a plain click starts
  // none. The id is kept because positions may change before the drop.
  if (r.held && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !dragged_tab) dragged_tab = d.tab_id;
  std::string access_name = label;
  if (d.unsaved) access_name += ", edited";
  if (auto f = job_fraction(d)) access_name += ", digitizing " + percent(*f);
  w::name(r, ui::access::Role::Button, access_name, active);
  w::hover_text(r, hover);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const auto& pal = palette();
  // The backgrounds reach down to the band's edge, below the strip's own area.
  dl->PushClipRectFullScreen();
  if (active) {
    tab_gap = tabs::paint_front_tab(dl, r.min.x + SLOT_INSET, r.min.y, r.max.x - SLOT_INSET, bottom);
  } else if (r.hovered) {
    constexpr float HOVER_RADIUS = 6;
    w::fill_rect(ImVec2(r.min.x + SLOT_INSET, r.min.y + 2), ImVec2(r.max.x - SLOT_INSET, bottom - 3), HOVER_RADIUS,
                 pal.hover_fill);
  }
  dl->PopClipRect();
  const tabs::TabSlot slot{r.min.x + SLOT_INSET, r.min.y, r.max.x - SLOT_INSET, r.max.y, active, r.hovered};
  slots.push_back(slot);
  if (r.focus_visible) {
    constexpr float RING_GROW = 2, RING_R = 8;
    w::stroke_outside(ImVec2(slot.x0 - RING_GROW, slot.y0), ImVec2(slot.x1 + RING_GROW, slot.y1), RING_R, 2, pal.accent);
  }
  const float mid = (r.min.y + r.max.y) / 2;
  float x = slot.x0 + LABEL_LEFT;
  if (auto f = job_fraction(d)) {
    tabs::progress_ring(dl, x + RING_RADIUS, mid, RING_RADIUS, static_cast<float>(*f));
    x += RING_ROOM;
  }
  // The close button.
  const float cx = slot.x1 - CLOSE_FROM_RIGHT;
  const ImVec2 cmin(cx - CLOSE_SIZE / 2, mid - CLOSE_SIZE / 2), cmax(cx + CLOSE_SIZE / 2, mid + CLOSE_SIZE / 2);
  // The close area lies on top of the tab's own area, so both can respond to the pointer; the
  // order of the tests at the end settles which one counts.
  const w::Response c = w::interact(cmin, cmax, ImGui::GetID("close"), w::Sense::Click);
  w::name(c, ui::access::Role::Button, "Close " + label);
  w::hover_text(c, "Close  (Ctrl+W)");
  // The label, elided to the room before the close button.
  constexpr float LABEL_GAP = 4;
  // A 96 point tab without a ring has 53 points for its label: the slot runs from 2 to 94, the
  // text starts at 13, and the close area at 70 less the gap ends it at 66. A ring takes another
  // 18.
  const std::string shown = tabs::elide_middle(label, cmin.x - LABEL_GAP - x, label_width);
  const float th = w::text_size(Family::Proportional, LABEL_PT, shown).y;
  w::paint_text(ImVec2(x, mid - th / 2), Family::Proportional, LABEL_PT, active || r.hovered ? pal.strong_text : pal.text,
                shown);
  const std::string close_glyph = ui::icons::glyph(GLYPH_CLOSE);
  // One spot shows one of several states: a highlighted cross under the pointer, a dot for unsaved
  // changes at rest, or a plain cross when the tab is hovered, active and saved, or the button has
  // focus. An inactive saved tab at rest shows nothing there.
  if (c.hovered) {
    constexpr float HOVER_DOT = 9;
    dl->AddCircleFilled(ImVec2(cx, mid), HOVER_DOT, w::col(pal.hover_fill));
    w::paint_text_centred(cmin, cmax, Family::Proportional, GLYPH_PT, pal.strong_text, close_glyph);
  } else if (d.unsaved && !r.hovered && !c.focused) {
    constexpr float UNSAVED_DOT = 3.5f;
    dl->AddCircleFilled(ImVec2(cx, mid), UNSAVED_DOT, w::col(pal.text));
  } else if (r.hovered || (active && !d.unsaved) || c.focused) {
    w::paint_text_centred(cmin, cmax, Family::Proportional, GLYPH_PT, pal.text, close_glyph);
  }
  if (c.focus_visible) {
    constexpr float CLOSE_RING_R = 11;
    w::stroke_outside(ImVec2(cmin.x - 2, cmin.y - 2), ImVec2(cmax.x + 2, cmax.y + 2), CLOSE_RING_R, 2, pal.accent);
  }
  ImGui::PopID();
  ImGui::PopID();
  // Close is tested before activate, so a click that reaches both areas closes the tab. A middle
  // click anywhere on the tab closes it too.
  if (c.clicked || (r.tip_hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Middle))) return TabAction{TabAction::Kind::Close, p};
  if (r.clicked) return TabAction{TabAction::Kind::Activate, p};
  return std::nullopt;
}

// Serves both as the overflow button and as the lone button that replaces the strip. The list
// holds every tab in either case, not just the hidden ones; count only feeds the overflow caption.
// Without a pick, action keeps what a tab may have put there.
void App::tab_menu(bool overflow, std::size_t count, float width, std::optional<TabAction>& action, float bottom) {
  const auto& pal = palette();
  const std::string caret = ui::icons::glyph(GLYPH_MENU);
  std::string caption, access_name;
  if (overflow) {
    caption = std::to_string(count) + " more " + caret;
    access_name = std::to_string(count) + " more designs";
  } else {
    caption = tab_name() + (unsaved ? " \u2022" : "") + " " + caret;
    access_name = "Open designs: " + tab_name();
  }
  const w::Response r = w::allocate(ImVec2(width, MENU_H), w::Sense::Click, ImGui::GetID("tab-menu"));
  w::name(r, ui::access::Role::Menu, access_name);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (!overflow) {
    dl->PushClipRectFullScreen();
    // The lone button takes the front tab's shape and so records tab_gap in its place.
    tab_gap = tabs::paint_front_tab(dl, r.min.x + SLOT_INSET, r.min.y, r.max.x - SLOT_INSET, bottom);
    dl->PopClipRect();
  } else if (r.hovered) {
    constexpr float HOVER_RADIUS = 6;
    w::fill_rect(r.min, r.max, HOVER_RADIUS, pal.hover_fill);
  }
  constexpr float CAPTION_ROOM = 12;
  const Family family = overflow ? Family::Proportional : Family::Semibold;
  // The measure follows the chosen family, since label_width knows only the proportional one.
  // Cutting the middle keeps the caret at the caption's end as long as any tail is left.
  const std::string shown = tabs::elide_middle(caption, width - CAPTION_ROOM, [&](std::string_view s) {
    return w::text_size(family, LABEL_PT, s).x;
  });
  w::paint_text_centred(r.min, r.max, family, LABEL_PT, overflow ? pal.text : pal.strong_text, shown);
  if (r.clicked) ImGui::OpenPopup("tab-menu-list");
  ImGui::SetNextWindowSizeConstraints(ImVec2(MENU_MIN_W, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup("tab-menu-list")) return;
  for (std::size_t p = 0; p < tab_count(); ++p) {
    const Doc& d = tab_at(p);
    std::string text = d.tab_name();
    if (d.unsaved) text += "  \u2022";
    if (auto f = job_fraction(d)) text += "  " + percent(*f);
    // ImGui only displays this text; MenuItem does not act on the keys. Position 8 shows "Ctrl+9",
    // and later entries show none.
    const std::string shortcut = p < NUMBERED ? "Ctrl+" + std::to_string(p + 1) : std::string();
    // Two designs can share a name, and ImGui derives an entry's id from its text, so the position
    // keeps them apart.
    ImGui::PushID(static_cast<int>(p));
    const bool picked = ImGui::MenuItem(text.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), p == front);
    const bool asked = w::register_item(ui::access::Role::MenuItem, text, p == front);
    ImGui::PopID();
    if (picked || asked) {
      action = TabAction{TabAction::Kind::Activate, p};
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::Separator();
  const bool picked = ImGui::MenuItem("New design", "Ctrl+N");
  // register_item stands first so that it also runs when picked is true; the other order would
  // skip it by short circuit.
  if (w::register_item(ui::access::Role::MenuItem, "New design") || picked) {
    action = TabAction{TabAction::Kind::New, 0};
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Lays out, draws, and only then acts: tabs, menu and "+" each leave at most one wish in action,
// and a later one replaces an earlier one. Switching, closing or creating waits until drawing is
// done, because it changes the tabs and the front position the layout was made from.
void App::tab_strip(float bottom) {
  tab_gap.reset();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float height = std::max(avail.y, TAB_MIN_H);
  const std::size_t n = tab_count();
  const tabs::StripLayout l = tabs::strip_layout(avail.x, n, front);
  std::optional<TabAction> action;
  bool plus = false;
  if (l.shown == 0) {
    tab_menu(false, n, l.menu_width, action, bottom);
  } else {
    std::vector<tabs::TabSlot> slots;
    const float strip_w = l.tab_width * static_cast<float>(l.shown);
    ImGui::BeginChild("Open designs", ImVec2(strip_w, height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    // Taken before the first tab moves the cursor; drag_marker turns the pointer's x into a gap
    // from this edge.
    const float left = ImGui::GetCursorScreenPos().x;
    const float top = ImGui::GetCursorScreenPos().y;
    for (std::size_t p = l.first; p < l.first + l.shown; ++p) {
      if (auto a = tab_widget(p, slots, l.tab_width, height, bottom)) action = a;
      ImGui::SameLine(0, 0);
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRectFullScreen();
    // Needs the slots of all drawn tabs, hence a second pass. A separator is left out beside an
    // active or hovered tab, whose background already marks the edge. Each slot is inset by 2, so
    // the midpoint falls on the boundary between the two tabs.
    for (std::size_t i = 1; i < slots.size(); ++i) {
      const auto &a = slots[i - 1], &b = slots[i];
      if (a.active || a.hovered || b.active || b.hovered) continue;
      const float x = std::round((a.x1 + b.x0) / 2), y = (a.y0 + a.y1) / 2;
      w::line(ImVec2(x, y - SEPARATOR_H / 2), ImVec2(x, y + SEPARATOR_H / 2), 1, palette().hairline);
    }
    drag_marker(l, left, top, height, strip_w, action);
    dl->PopClipRect();
    ImGui::EndChild();
    if (l.overflow) {
      constexpr float OVERFLOW_GAP = 4;
      ImGui::SameLine(0, OVERFLOW_GAP);
      tab_menu(true, n - l.shown, OVERFLOW_W, action, bottom);
    }
  }
  constexpr float PLUS_GAP = 2;
  ImGui::SameLine(0, PLUS_GAP);
  plus = w::icon_button_sized(ui::icons::glyph(GLYPH_PLUS), "New design  (Ctrl+N)", false, PLUS_SIZE).clicked;
  ImGui::PopStyleVar();
  if (plus) action = TabAction{TabAction::Kind::New, 0};
  if (!action) return;
  switch (action->kind) {
    case TabAction::Kind::Activate: switch_tab(action->position); break;
    case TabAction::Kind::Close: close_tab(action->position); break;
    case TabAction::Kind::New: new_design(); break;
  }
}

// Runs each frame while dragged_tab is set: with the button down it marks the gap under the
// pointer, and once the button is up it ends the drag and moves the tab.
void App::drag_marker(const tabs::StripLayout& l, float left, float top, float height, float strip_w,
                      std::optional<TabAction>&) {
  if (!dragged_tab) return;
  std::optional<std::size_t> d;
  for (std::size_t p = 0; p < tab_count(); ++p) {
    // The position is looked up anew from the id each frame; if the tab has gone, the drag is
    // dropped.
    if (tab_at(p).tab_id == *dragged_tab) d = p;
  }
  if (!d) {
    dragged_tab.reset();
    return;
  }
  const ImGuiIO& io = ImGui::GetIO();
  // Without a valid pointer position the drag stays pending rather than landing at a meaningless
  // gap.
  if (!ImGui::IsMousePosValid(&io.MousePos)) return;
  // The gap is the left edge of the tab under the pointer: with left = 100 and tabs 100 wide, x =
  // 350 gives 2 and a marker at 300. The last gap, l.shown, is reached only beyond the strip's
  // right edge. Clamping before the cast keeps negative values out of the unsigned type.
  const float s_f = std::floor((io.MousePos.x - left) / l.tab_width);
  const std::size_t s = static_cast<std::size_t>(std::clamp(s_f, 0.0f, static_cast<float>(l.shown)));
  if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    // Held 1 point inside the strip so the 2 point line is not centred on its very edge.
    const float x = std::clamp(left + l.tab_width * static_cast<float>(s), left + 1, left + strip_w - 1);
    constexpr float MARKER_REACH = 2;
    w::line(ImVec2(x, top - MARKER_REACH), ImVec2(x, top + height + MARKER_REACH), 2, palette().accent);
    // No grabbing cursor in the window system's set: the hand stands in.
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return;
  }
  dragged_tab.reset();
  // The gap counts from the first shown tab, so l.first is added: with first = 3, tab 3 dropped on
  // gap 2 goes to position 4.
  move_tab(*d, tabs::drop_position(*d, l.first, s));
}

}  // namespace app
