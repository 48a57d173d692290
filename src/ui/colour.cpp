/*
 * Converts colours between bytes, HSV and hex text, and builds the picker and its popup button on
 * those conversions. The picker lets its square, hue strip, channel fields and hex field edit one
 * working colour in turn, then writes it back to the caller. HSV and half-typed hex text are kept
 * between frames in maps keyed by widget id, because bytes alone cannot hold the hue of a grey or
 * an unfinished entry. The well runs the picker inside its popup and passes on whether the colour
 * changed.
 */
#include "ui/colour.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "ui/editors.hpp"
#include "ui/focus.hpp"

namespace ui::widgets {
namespace {

using theme::palette;
using theme::scaled;

constexpr float WELL_W = 52, WELL_H = 26, WELL_RADIUS = 6, WELL_SWATCH_INSET = 4, WELL_ARROW_ROOM = 22;
constexpr float SWATCH_RADIUS = 3, ARROW_W = 9.8f, ARROW_H = 6.3f, ARROW_FROM_RIGHT = 12;
constexpr double OUTLINE_STRENGTH = 0.22;
constexpr float POPUP_GAP = 4;
constexpr float PICKER_W = 216, SQUARE_H = 148, STRIP_H = 14, FIELD_H = 26;
constexpr int SQUARE_CELLS = 24, STRIP_CELLS = 72;
constexpr float KEY_SV_STEP = 0.02f, KEY_HUE_STEP = 1.f / 120;
constexpr float SQUARE_MARK = 6, STRIP_MARK = 5, MARK_SHADOW_WIDTH = 3, MARK_WIDTH = 1.5f;
constexpr int MARK_SHADOW_ALPHA = 110;
constexpr float CHANNEL_DRAG_SPEED = 0.5f;

// Temporary per-widget memory of the picker: last HSV and half-typed hex.
std::unordered_map<ImGuiID, Hsv> g_hsv;
// An entry exists only while its hex field is active, so a partial "#12" survives redraws; without
// one the field shows the current colour.
std::unordered_map<ImGuiID, std::string> g_hex;
// Wells whose popup was open in the previous frame.
std::unordered_map<ImGuiID, bool> g_well_open;

ImU32 rgb_col(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

// Rounds to the nearest byte, halves upwards: 0.5 gives 127.5 and so 128. The clamp catches values
// outside 0..1.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.f), 0L, 255L)); }

// The wide translucent dark ring goes down first and the narrow white one on top, so the mark
// stands out on light and dark colours alike.
void marker(ImDrawList* d, ImVec2 at, float radius) {
  d->AddCircle(at, radius, IM_COL32(0, 0, 0, MARK_SHADOW_ALPHA), 0, MARK_SHADOW_WIDTH);
  d->AddCircle(at, radius, IM_COL32(255, 255, 255, 255), 0, MARK_WIDTH);
}

void outline(const Response& r) {
  stroke_inside(r.min, r.max, 0, 1, scaled(palette().strong_text, OUTLINE_STRENGTH));
  if (r.focus_visible) {
    stroke_outside(ImVec2(r.min.x - 2, r.min.y - 2), ImVec2(r.max.x + 2, r.max.y + 2), 2, 2, palette().accent);
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The largest channel picks the sector and the other two the position in it. For (255, 0, 128) red
// is largest, so h = (0 - 0.502) / 6 = -0.084, which wraps to 0.916. Greys have no spread and get
// hue and saturation 0; black skips the division by its zero maximum.
Hsv to_hsv(Rgb c) {
  const float r = c.r / 255.f, g = c.g / 255.f, b = c.b / 255.f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsv out{0, mx > 0 ? d / mx : 0, mx};
  if (d > 0) {
    float h = mx == r ? (g - b) / d : mx == g ? 2 + (b - r) / d : 4 + (r - g) / d;
    h /= 6;
    if (h < 0) h += 1;
    out.h = h;
  }
  return out;
}

// Hue wraps, so 1 gives the same red as 0. With h = 0.5, s = 1 and v = 1, the scaled hue is 3, f
// is 0 and case 3 gives (0, 1, 1), which is cyan.
Rgb to_rgb(Hsv c) {
  const float h = (c.h - std::floor(c.h)) * 6;
  // A tiny negative hue can round to a full 6 once wrapped; the remainder sends it back to sector
  // 0.
  const int i = static_cast<int>(h) % 6;
  const float f = h - std::floor(h);
  const float p = c.v * (1 - c.s), q = c.v * (1 - c.s * f), t = c.v * (1 - c.s * (1 - f));
  float r = 0, g = 0, b = 0;
  switch (i) {
    case 0: r = c.v, g = t, b = p; break;
    case 1: r = q, g = c.v, b = p; break;
    case 2: r = p, g = c.v, b = t; break;
    case 3: r = p, g = q, b = c.v; break;
    case 4: r = t, g = p, b = c.v; break;
    default: r = c.v, g = p, b = q; break;
  }
  return {to_byte(r), to_byte(g), to_byte(b)};
}

std::string hex_of(Rgb c) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string out = "#";
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    out += DIGITS[v >> 4];
    out += DIGITS[v & 15];
  }
  return out;
}

// " #ff8000 " gives (255, 128, 0). The three-digit short form fails the length test, as does a
// space between the "#" and the digits.
std::optional<Rgb> parse_hex(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  std::uint8_t bytes[3];
  for (int k = 0; k < 3; ++k) {
    const int hi = hex_digit(text[static_cast<std::size_t>(2 * k)]);
    const int lo = hex_digit(text[static_cast<std::size_t>(2 * k + 1)]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[k] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return Rgb{bytes[0], bytes[1], bytes[2]};
}

// Later controls see what earlier ones changed in the same frame. The result compares bytes with
// those at entry, so a move too small to alter a byte returns false, though its HSV is still
// remembered.
bool colour_picker(Rgb& colour, ImGuiID id) {
  const Rgb start = colour;
  Rgb working = colour;
  ImGui::PushID(static_cast<int>(id));
  const ImGuiID hsv_id = ImGui::GetID("hsv"), hex_id = ImGui::GetID("hex");
  Hsv hsv = to_hsv(working);
  // The remembered HSV is used only while it still converts to the caller's colour. That keeps the
  // hue of greys and black, and drops the memory when the colour was changed elsewhere.
  if (auto it = g_hsv.find(hsv_id); it != g_hsv.end() && to_rgb(it->second) == working) hsv = it->second;
  bool hsv_changed = false, rgb_changed = false;
  ImDrawList* d = ImGui::GetWindowDrawList();
  // Saturation and brightness.
  Response sq = allocate(ImVec2(PICKER_W, SQUARE_H), Sense::Drag, ImGui::GetID("square"));
  name(sq, Role::Slider, "Saturation and brightness");
  if (sq.held && sq.pointer) {
    hsv.s = std::clamp((sq.pointer->x - sq.min.x) / sq.width(), 0.f, 1.f);
    // Brightness falls downwards: a pointer 37 below the top of the 148 high square gives 1 - 0.25
    // = 0.75.
    hsv.v = 1 - std::clamp((sq.pointer->y - sq.min.y) / sq.height(), 0.f, 1.f);
    hsv_changed = true;
  }
  if (sq.focused) {
    keep_arrows(sq);
    const ImVec2 a = arrows();
    if (a.x != 0 || a.y != 0) {
      hsv.s = std::clamp(hsv.s + KEY_SV_STEP * a.x, 0.f, 1.f);
      // arrows() reports Down as positive, hence the subtraction: Up brightens.
      hsv.v = std::clamp(hsv.v - KEY_SV_STEP * a.y, 0.f, 1.f);
      hsv_changed = true;
    }
  }
  for (int j = 0; j < SQUARE_CELLS; ++j) {
    for (int i = 0; i < SQUARE_CELLS; ++i) {
      // Computes the colour at a grid corner. Neighbouring cells share corners, so the blended
      // quads meet without visible edges.
      auto vertex = [&](int ci, int cj) {
        return rgb_col(to_rgb({hsv.h, static_cast<float>(ci) / SQUARE_CELLS, 1 - static_cast<float>(cj) / SQUARE_CELLS}));
      };
      const ImVec2 a(sq.min.x + sq.width() * static_cast<float>(i) / SQUARE_CELLS,
                     sq.min.y + sq.height() * static_cast<float>(j) / SQUARE_CELLS);
      const ImVec2 b(sq.min.x + sq.width() * static_cast<float>(i + 1) / SQUARE_CELLS,
                     sq.min.y + sq.height() * static_cast<float>(j + 1) / SQUARE_CELLS);
      d->AddRectFilledMultiColor(a, b, vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1));
    }
  }
  outline(sq);
  marker(d, ImVec2(sq.min.x + sq.width() * hsv.s, sq.min.y + sq.height() * (1 - hsv.v)), SQUARE_MARK);
  ImGui::Dummy(ImVec2(0, 2 - ImGui::GetStyle().ItemSpacing.y));
  // Hue strip.
  Response hs = allocate(ImVec2(PICKER_W, STRIP_H), Sense::Drag, ImGui::GetID("hue"));
  name(hs, Role::Slider, "Hue");
  if (hs.held && hs.pointer) {
    hsv.h = std::clamp((hs.pointer->x - hs.min.x) / hs.width(), 0.f, 1.f);
    hsv_changed = true;
  }
  if (hs.focused) {
    keep_arrows(hs);
    const ImVec2 a = arrows();
    if (a.x != 0) {
      hsv.h += a.x * KEY_HUE_STEP;
      // Keyboard steps wrap past either end, while dragging stops at the ends.
      hsv.h -= std::floor(hsv.h);
      hsv_changed = true;
    }
  }
  for (int i = 0; i < STRIP_CELLS; ++i) {
    const ImU32 c0 = rgb_col(to_rgb({static_cast<float>(i) / STRIP_CELLS, 1, 1}));
    const ImU32 c1 = rgb_col(to_rgb({static_cast<float>(i + 1) / STRIP_CELLS, 1, 1}));
    const float x0 = hs.min.x + hs.width() * static_cast<float>(i) / STRIP_CELLS;
    const float x1 = hs.min.x + hs.width() * static_cast<float>(i + 1) / STRIP_CELLS;
    d->AddRectFilledMultiColor(ImVec2(x0, hs.min.y), ImVec2(x1, hs.max.y), c0, c1, c1, c0);
  }
  outline(hs);
  marker(d, ImVec2(hs.min.x + hs.width() * hsv.h, hs.centre().y), STRIP_MARK);
  // Converted before the fields below are built, so they show and edit the colour just picked.
  if (hsv_changed) working = to_rgb(hsv);
  ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
  // Channel fields.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float fw = (PICKER_W - 2 * spacing) / 3;
  std::uint8_t* channels[3] = {&working.r, &working.g, &working.b};
  const char* names[3] = {"Red", "Green", "Blue"};
  const char* formats[3] = {"R %d", "G %d", "B %d"};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) ImGui::SameLine();
    int v = *channels[k];
    ImGui::SetNextItemWidth(fw);
    ImGui::PushID(k);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::DragInt("##channel", &v, CHANNEL_DRAG_SPEED, 0, 255, formats[k], ImGuiSliderFlags_AlwaysClamp)) {
      *channels[k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      rgb_changed = true;
    }
    focus::stop(ImGui::GetItemID(), at, ImVec2(at.x + fw, at.y + ImGui::GetFrameHeight()), focus::Kind::TextEntry);
    register_item(Role::NumericField, names[k]);
    access::Node& node = access::at(access::nodes().size() - 1);
    // Written after the drag, so the node reports this frame's channel value.
    node.numeric = *channels[k];
    node.value = std::to_string(*channels[k]);
    ImGui::PopID();
  }
  // Hex field.
  auto hex_it = g_hex.find(hex_id);
  std::string text = hex_it != g_hex.end() ? hex_it->second : hex_of(working);
  char buf[64];
  std::strncpy(buf, text.c_str(), sizeof(buf) - 1);
  // strncpy leaves no terminator when the text fills the buffer.
  buf[sizeof(buf) - 1] = 0;
  ImGui::SetNextItemWidth(PICKER_W);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool edited = ImGui::InputTextWithHint("##hex", "#RRGGBB", buf, sizeof(buf));
  // Must be read straight after the text field, as it reports on the last item submitted.
  const bool hex_focused = ImGui::IsItemActive();
  focus::stop(ImGui::GetItemID(), at, ImVec2(at.x + PICKER_W, at.y + FIELD_H), focus::Kind::TextEntry);
  register_item(Role::TextField, "Hex colour");
  access::at(access::nodes().size() - 1).value = buf;
  if (hex_focused) {
    if (edited) {
      if (auto parsed = parse_hex(buf)) {
        working = *parsed;
        rgb_changed = true;
      }
    }
    // Text that does not parse is kept as typed and leaves the colour alone. Once the field is
    // inactive the entry goes, and the next frame shows the canonical hex.
    g_hex[hex_id] = buf;
  } else {
    g_hex.erase(hex_id);
  }
  if (rgb_changed) {
    // Channel and hex edits bypass HSV, so it is derived afresh. A grey or black result has no hue
    // of its own and keeps the previous one, so the square does not jump to red.
    const Hsv fresh = to_hsv(working);
    const float keep_hue = hsv.h;
    hsv = fresh;
    if (fresh.s == 0 || fresh.v == 0) hsv.h = keep_hue;
  }
  g_hsv[hsv_id] = hsv;
  ImGui::PopID();
  colour = working;
  return !(colour == start);
}

Response colour_well(Rgb& colour, std::string_view well_name) {
  const auto& p = palette();
  const std::string key = "colour well" + std::string(well_name);
  // Hashed from the name alone, outside the id stack, so wells with the same name share their
  // popup and picker memory even in different windows.
  const ImGuiID popup_id = ImHashStr(key.c_str());
  Response r = allocate(ImVec2(WELL_W, WELL_H), Sense::Click, popup_id);
  const std::string hex = hex_of(colour);
  describe(r, Role::ColourWell, well_name).value = hex;
  hover_text(r, hex);
  ImGui::PushOverrideID(popup_id);
  // Last frame's state tells a click that opens the popup from one that closes it.
  const bool was_open = g_well_open[popup_id];
  if (r.clicked && !was_open) {
    ImGui::OpenPopup("popup");
  }
  const bool open_now = ImGui::IsPopupOpen("popup");
  const float cy = r.centre().y;
  fill_rect(r.min, r.max, WELL_RADIUS, p.extreme_bg);
  stroke_inside(r.min, r.max, WELL_RADIUS, 1, (r.hovered || open_now) ? p.faint_text : p.weak_text);
  // In the 52 by 26 well the swatch spans x 4 to 30 and y 4 to 22, leaving the right side to the
  // arrow.
  const ImVec2 s0(r.min.x + WELL_SWATCH_INSET, r.min.y + WELL_SWATCH_INSET);
  const ImVec2 s1(r.max.x - WELL_ARROW_ROOM, r.max.y - WELL_SWATCH_INSET);
  ImGui::GetWindowDrawList()->AddRectFilled(s0, s1, rgb_col(colour), SWATCH_RADIUS);
  stroke_inside(s0, s1, SWATCH_RADIUS, 1, scaled(p.strong_text, OUTLINE_STRENGTH));
  const ImVec2 ac(r.max.x - ARROW_FROM_RIGHT, cy);
  ImGui::GetWindowDrawList()->AddTriangleFilled(ImVec2(ac.x - ARROW_W / 2, ac.y - ARROW_H / 2),
                                                ImVec2(ac.x + ARROW_W / 2, ac.y - ARROW_H / 2),
                                                ImVec2(ac.x, ac.y + ARROW_H / 2), col(p.strong_text));
  focus_ring(r, 2, WELL_RADIUS + 2);
  ImGui::SetNextWindowPos(ImVec2(r.min.x, r.max.y + POPUP_GAP));
  bool open = false;
  if (ImGui::BeginPopup("popup")) {
    open = true;
    if (colour_picker(colour, popup_id)) r.changed = true;
    // A second click on the well closes the popup.
    if (r.clicked && was_open) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  // A click that opens the popup counts as open already; the next line then lets a closing click
  // override the popup still drawn this frame.
  g_well_open[popup_id] = open || (r.clicked && !was_open);
  if (r.clicked && was_open) g_well_open[popup_id] = false;
  ImGui::PopID();
  return r;
}

}  // namespace ui::widgets
