/*
 * Implements the numeric editors: drag-or-type fields, sliders, an angle dial, reset buttons and
 * the parameter rows that combine them. Each editor changes the caller's double in place and
 * reports this through the changed flag of its Response. The fields share one drag field, which
 * hands typed text to the parser and clamps the result. In a row the controls run one after
 * another on the same value, so a later control already works with what an earlier one wrote. A
 * mixed value is shown as a placeholder until an edit replaces it.
 */
#include "ui/editors.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "text/case.hpp"
#include "ui/fields.hpp"
#include "ui/focus.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace ui::widgets {
namespace {

using theme::Family;
using theme::palette;
using theme::scaled;

constexpr float FIELD_HEIGHT = 26;
constexpr float FIELD_RADIUS = 6;
constexpr double COUNT_DRAG_SPEED = 0.05;  // counts drag slowly: one whole per 20 points
constexpr int FREE_DECIMALS = 2;            // plain length and value fields
constexpr float RESET_SIDE = 22, RESET_RADIUS = 6, RESET_PT = 13;
constexpr double RESET_TOLERANCE = 0.01;  // of a step
constexpr char32_t RESET_GLYPH = 0xE096;
// Sliders.
constexpr float SLIDER_HEIGHT = 22, SLIDER_MIN_WIDTH = 40, TRACK_END = 7, TRACK_HEIGHT = 4, TRACK_RADIUS = 2;
constexpr float THUMB_HOT = 7.5f, THUMB_IDLE = 6.5f, THUMB_RING_GAP = 2.5f;
constexpr double TRACK_ALPHA = 0.55, FILLED_ENABLED = 0.9, FILLED_DISABLED = 0.35;
constexpr double SLIDER_EPSILON = 0.001;  // of a step: a pointer event this close writes nothing
constexpr int SHIFT_STEPS = 10;
constexpr float ENDS_PT = 11, ENDS_PAD_X = 4, ENDS_PAD_Y = 1, ENDS_RADIUS = 4;
// Dial.
constexpr float DIAL_FACE_INSET = 3, DIAL_DEAD_ZONE = 2, DIAL_DIAMOND = 3.8f;
constexpr double DIAL_SHIFT_SNAP = 15, DIAL_EPSILON = 1e-9;
constexpr double PRESET_TOLERANCE = 0.05;
constexpr float DIAL_SIZE = 30, PRESET_GAP = 4;
// Rows.
constexpr float ROW_HEIGHT = 26, CAPTION_WIDTH = 112, ONE_LINE_MIN = 292;
constexpr float FIELD_WIDTH = 76, ANGLE_FIELD_WIDTH = 88, ROW_GAP = 4, ROW_AFTER = 2;

ImDrawList* painter() { return ImGui::GetWindowDrawList(); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Navigation focus has to be in this very window; keyboard edits elsewhere in the code depend on
// it.
bool window_focused() { return GImGui->NavWindow == ImGui::GetCurrentWindow(); }

// Repeat is on, so holding a key keeps stepping the value.
bool pressed(ImGuiKey k) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), true); }

// The drag field shared by the numeric editors: drags with DragBehavior, is
// typed into after a double click (or Enter), shows `shown`.
struct FieldSpec {
  // Value change per pixel dragged; 0 turns dragging off but leaves typing available.
  double speed;
  // Applied to dragged and typed values alike; low must not exceed high.
  Range clamp;
  int decimals;
  std::string shown;
  Unit unit;
  // Counts only for Unit::Length, where typed numbers are then read as inches.
  bool inches;
  std::string_view free_suffix;  // for plain fields: suffix removed from typed text
  ImVec2 size;
};

// `label` gives the field its id; the typing mode needs the same label.
Response drag_field(const char* label, double& v, const FieldSpec& f) {
  // One frame runs in order: lay out, register for focus, decide between typing and dragging,
  // edit, paint, report. The text input replaces the painted field while typing.
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = window->GetID(label);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + f.size.x, pos.y + f.size.y));
  // Space is taken before the visibility test below, so a clipped field still keeps its place in
  // the layout.
  ImGui::ItemSize(bb);
  Response r;
  r.id = id;
  r.min = bb.Min;
  r.max = bb.Max;
  r.enabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
  r.clickable = true;
  // Focus and scroll requests are handled ahead of the clipping return, so a field scrolled out of
  // view can still be reached.
  focus::stop(id, bb.Min, bb.Max, focus::Kind::TextEntry);
  if (access::take(id, access::Action::ScrollIntoView)) ImGui::ScrollToRect(window, bb);
  if (!ImGui::ItemAdd(bb, id, nullptr, ImGuiItemFlags_Inputable)) return r;
  // Disabled fields count here too, so they can still show a tooltip; r.hovered below leaves them
  // out.
  r.tip_hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  if (r.tip_hovered) access::hovered(id);
  const bool hovered = ImGui::ItemHoverable(bb, id);
  r.hovered = hovered && r.enabled;
  bool typing = ImGui::TempInputIsActive(id);
  // A click or focus asked by a script types into the field, as a click does.
  const bool asked = access::take(id, access::Action::Click) | access::take(id, access::Action::Focus);
  // The two requests are joined with | rather than ||, so both are taken even when the first is
  // present.
  if (!typing && asked && r.enabled) {
    g.NavActivateInputId = id;
    typing = true;
  }
  // A press released without dragging types into the field, as a double click does.
  if (!typing && r.enabled && g.ActiveId == id && g.ActiveIdSource == ImGuiInputSource_Mouse &&
      ImGui::IsMouseReleased(0) && !ImGui::IsMouseDragPastThreshold(0)) {
    g.NavActivateInputId = id;  // the text input takes the field as a keyboard activation would
    typing = true;
  }
  if (!typing && r.enabled) {
    const bool clicked = hovered && ImGui::IsMouseClicked(0);
    const bool double_clicked = hovered && ImGui::IsMouseDoubleClicked(0);
    const bool activate = clicked || double_clicked || g.NavActivateId == id || g.NavActivateInputId == id;
    // A plain click makes the field active for dragging; a double click, Ctrl+click or keyboard
    // activation starts typing.
    if (activate && (double_clicked || g.NavActivateInputId == id || (clicked && g.IO.KeyCtrl))) typing = true;
    if (activate && !typing) {
      ImGui::SetActiveID(id, window);
      ImGui::SetFocusID(id, window);
      ImGui::FocusWindow(window);
      // Claims Left and Right for the active field, so they do not move keyboard focus away during
      // a drag.
      g.ActiveIdUsingNavDirMask = (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
    }
  }
  const double before = v;
  if (typing) {
    char buf[128];
    const std::size_t n = std::min(f.shown.size(), sizeof(buf) - 1);
    std::memcpy(buf, f.shown.data(), n);
    buf[n] = 0;
    // True whenever the text was edited, so the value follows the typing. Text that does not parse
    // yet, such as a lone "-", leaves the value as it was.
    if (ImGui::TempInputText(bb, id, label, buf, sizeof(buf), ImGuiInputTextFlags_AutoSelectAll)) {
      std::optional<double> typed;
      // Plain fields lose their own suffix here and are parsed as bare numbers: with the suffix
      // "%", "12.5 %" becomes 12.5.
      if (!f.free_suffix.empty() || f.unit == Unit::Count) {
        std::string_view t = trim(buf);
        const std::string_view suf = trim(f.free_suffix);
        while (!suf.empty() && t.size() >= suf.size() && t.substr(t.size() - suf.size()) == suf) {
          t = trim(t.substr(0, t.size() - suf.size()));
        }
        typed = parse_typed(t, Unit::Count, false);
      } else {
        typed = parse_typed(buf, f.unit, f.inches);
      }
      if (typed) v = clamp_to(*typed, f.clamp);
    }
  } else {
    // Indexed by the number of decimals. ImGui rounds a dragged value to its format, so drags land
    // on values the field can show.
    const char* fmt_table[] = {"%.0f", "%.1f", "%.2f", "%.3f"};
    const double lo = f.clamp.low, hi = f.clamp.high;
    // ImGui would replace a zero speed by one derived from the range, so the drag code is not
    // called at all for it.
    if (f.speed > 0) {
      ImGui::DragBehavior(id, ImGuiDataType_Double, &v, static_cast<float>(f.speed), &lo, &hi,
                          fmt_table[std::clamp(f.decimals, 0, 3)], ImGuiSliderFlags_AlwaysClamp);
    } else if (g.ActiveId == id && !ImGui::IsMouseDown(0)) {
      // Without the drag code nothing else here ends the press, so the field gives up its active
      // state once the button is up.
      ImGui::ClearActiveID();
    }
    const auto& s = theme::DARK_MODE ? theme::dark_style() : theme::light_style();
    const auto& vis = !r.enabled ? s.noninteractive : g.ActiveId == id ? s.active : hovered ? s.hovered : s.inactive;
    fill_rect(bb.Min, bb.Max, FIELD_RADIUS, palette().extreme_bg);
    stroke_inside(bb.Min, bb.Max, FIELD_RADIUS, vis.bg_stroke_width, vis.bg_stroke);
    const ImVec2 ts = text_size(Family::Proportional, 13, f.shown);
    paint_text(ImVec2(bb.Min.x + (f.size.x - ts.x) / 2, bb.Min.y + (f.size.y - ts.y) / 2), Family::Proportional, 13,
               r.enabled ? palette().strong_text : palette().faint_text, f.shown);
  }
  r.held = g.ActiveId == id;
  r.focused = g.NavId == id && g.NavWindow == window;
  r.focus_visible = r.focused && !g.NavDisableHighlight;
  // Compares the values themselves, so typing the same number again is not a change.
  r.changed = v != before;
  if (r.hovered || r.held) r.pointer = g.IO.MousePos;
  return r;
}

}  // namespace

// Strips spaces and repeated unit suffixes, then needs the whole rest to be one number: "12abc"
// and "1,5" give nothing. With inches on, "2 in" returns 2 * MM_PER_INCH, as lengths are held in
// millimetres. "inf" is accepted and left to the caller's clamp.
std::optional<double> parse_typed(std::string_view text, Unit unit, bool inches) {
  std::string_view t = trim(text);
  const bool in = unit == Unit::Length && inches;
  const std::string_view suffix = in ? std::string_view("in") : trim(unit_suffix(unit));
  while (!suffix.empty() && t.size() >= suffix.size() && t.substr(t.size() - suffix.size()) == suffix) {
    t = trim(t.substr(0, t.size() - suffix.size()));
  }
  // std::from_chars does not accept a leading plus sign.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // NaN is refused because clamping would let it through.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || std::isnan(v)) return std::nullopt;
  return in ? v * MM_PER_INCH : v;
}

// std::clamp needs low <= high; NaN passes through unchanged.
double clamp_to(double v, Range r) { return std::clamp(v, r.low, r.high); }

std::string field_text(double v, const Param& p, bool inches, bool mixed) {
  if (mixed) return std::string(MIXED);
  if (p.unit == Unit::Length && inches) return fixed(v / MM_PER_INCH, 3) + " in";
  return fixed(v, p.decimals()) + std::string(unit_suffix(p.unit));
}

// With mixed values the field edits a placeholder, so drawing it leaves the caller's value alone
// until a number is typed. Otherwise a value outside the hard range is pulled in at once and
// reported as a change, even without input.
Response param_field(double& value, const Param& p, bool inches, bool mixed, float width) {
  const std::string label = "##" + p.label;
  Response r;
  double placeholder = MIXED_PLACEHOLDER;
  double& edited = mixed ? placeholder : value;
  bool clamped_on_draw = false;
  if (!mixed && (value < p.hard.low || value > p.hard.high)) {
    value = clamp_to(value, p.hard);
    clamped_on_draw = true;
  }
  const double speed = mixed ? 0 : p.unit == Unit::Count ? COUNT_DRAG_SPEED : p.step;
  r = drag_field(label.c_str(), edited, {speed, p.hard, p.decimals(), field_text(value, p, inches, mixed), p.unit, inches, {},
                              ImVec2(width, FIELD_HEIGHT)});
  // The placeholder's own change flag is dropped; only a number that differs from it is copied to
  // the caller.
  if (mixed) {
    r.changed = false;
    if (placeholder != MIXED_PLACEHOLDER) {
      value = placeholder;
      r.changed = true;
    }
  }
  // drag_field starts comparing after the clamp above, so that change has to be added here.
  r.changed |= clamped_on_draw;
  name_value(r, p.label, value);
  focus_ring(r, 2, FIELD_RADIUS + 2);
  return r;
}

// The address serves as the id, so a variable must stay in place between frames to keep its field
// active, and two fields on one variable would collide. "##" keeps the label invisible.
std::string pointer_label(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "##%p", p);
  return buf;
}

// The value stays in millimetres and only the text is converted, so range and drag speed are in
// millimetres in inch mode too.
Response length(double& mm, Range range, bool inches, double speed) {
  const std::string id = pointer_label(&mm);
  const std::string shown = inches ? fixed(mm / MM_PER_INCH, 3) + " in" : fixed(mm, FREE_DECIMALS) + " mm";
  Response r = drag_field(id.c_str(), mm, {speed, range, FREE_DECIMALS, shown, Unit::Length, inches, {},
                                   ImVec2(ImGui::CalcItemWidth(), ImGui::GetFrameHeight())});
  focus_ring(r, 2, FIELD_RADIUS + 2);
  return r;
}

Response value(double& v, Range range, std::string_view suffix, double speed) {
  return value(v, range, suffix, speed, FREE_DECIMALS);
}

// The suffix serves twice: it is appended for display and handed on so that it can be stripped
// from typed text.
Response value(double& v, Range range, std::string_view suffix, double speed, int decimals) {
  const std::string id = pointer_label(&v);
  const std::string shown = fixed(v, decimals) + std::string(suffix);
  Response r = drag_field(id.c_str(), v, {speed, range, decimals, shown, Unit::Count, false, suffix,
                                  ImVec2(ImGui::CalcItemWidth(), ImGui::GetFrameHeight())});
  focus_ring(r, 2, FIELD_RADIUS + 2);
  return r;
}

// With a step of 0.5 the button appears once the value is more than 0.005 off the default. Mixed
// values show it regardless of the number, provided a default exists.
bool reset_visible(double value, const Param& p, bool mixed) {
  if (!p.default_value) return false;
  return mixed || std::abs(*p.default_value - value) > p.step * RESET_TOLERANCE;
}

Response reset_button(double& value, const Param& p, bool inches, bool mixed) {
  const bool shown = reset_visible(value, p, mixed);
  ImGui::PushID(p.label.c_str());
  // The space is taken even when the button is hidden, so the row does not shift when it appears.
  Response r = allocate(ImVec2(RESET_SIDE, RESET_SIDE), shown ? Sense::Click : Sense::Hover, ImGui::GetID("reset"));
  ImGui::PopID();
  // A hidden button leaves before it is named, so it gets no button name or tooltip.
  if (!shown) return r;
  const std::string tip_text = "Back to the default, " + p.format(*p.default_value, inches);
  name(r, Role::Button, tip_text);
  hover_text(r, tip_text);
  if (r.clicked) {
    value = *p.default_value;
    r.changed = true;
  }
  const auto& pal = palette();
  if (r.hovered) fill_rect(r.min, r.max, RESET_RADIUS, pal.hover_fill);
  focus_ring(r, 2, RESET_RADIUS + 2);
  paint_text_centred(r.min, r.max, Family::Proportional, RESET_PT, r.hovered ? pal.strong_text : pal.text,
                     icons::glyph(RESET_GLYPH));
  return r;
}

// Cancels the focus move that ImGui submitted for an arrow key, so the key adjusts the focused
// widget instead of leaving it.
void keep_arrows(const Response& r) {
  if (!r.focused || !window_focused()) return;
  ImGuiContext& g = *GImGui;
  if (g.NavMoveSubmitted && g.NavMoveDir != ImGuiDir_None) ImGui::NavMoveRequestCancel();
}

// Down counts as decrease and Up as increase, matching Left and Right for editors with one axis.
ArrowPresses arrow_presses() {
  return {pressed(ImGuiKey_LeftArrow) || pressed(ImGuiKey_DownArrow),
          pressed(ImGuiKey_RightArrow) || pressed(ImGuiKey_UpArrow), ImGui::GetIO().KeyShift};
}

// Opposite keys cancel out. y grows downwards, as on screen.
ImVec2 arrows() {
  const float x = (pressed(ImGuiKey_RightArrow) ? 1.f : 0.f) - (pressed(ImGuiKey_LeftArrow) ? 1.f : 0.f);
  const float y = (pressed(ImGuiKey_DownArrow) ? 1.f : 0.f) - (pressed(ImGuiKey_UpArrow) ? 1.f : 0.f);
  return ImVec2(x, y);
}

// Steps are counted from zero, not from the low end, and the clamp comes last so the ends stay
// reachable. With step 0.5 and range 0.2..3, 1.3 snaps to 1.5, while 0.2 rounds to 0 and is
// clamped back to 0.2.
double slider_snap(double c, double step, Range r) { return clamp_to(std::round(c / step) * step, r); }

Response slider(double& v, Range range, std::string_view label, bool mixed, double step, float width) {
  // std::max would return a NaN width unchanged, so it is replaced first.
  const float w = std::isnan(width) ? SLIDER_MIN_WIDTH : std::max(width, SLIDER_MIN_WIDTH);
  ImGui::PushID(label.data(), label.data() + label.size());
  Response r = allocate(ImVec2(w, SLIDER_HEIGHT), Sense::Drag, ImGui::GetID("slider"));
  ImGui::PopID();
  return slider_at(r.min, r.max, r, v, range, label, mixed, step);
}

// Expects a Response already hit-tested for the same rectangle, which lets a row place the slider
// itself. Input is applied before the node and the thumb are made, so both show the new value.
Response slider_at(ImVec2 min, ImVec2 max, Response r, double& v, Range range, std::string_view label, bool mixed,
                   double step) {
  const auto& p = palette();
  const float left = min.x + TRACK_END, right = max.x - TRACK_END;
  const float cy = (min.y + max.y) / 2;
  // An empty or reversed range (or a bad step) gives an inert slider: nothing
  // to place a thumb on and no value to write.
  const bool inert = !(range.low < range.high) || !(step > 0) || !(right > left);
  // The negated comparisons above also catch NaN, and a track without width would divide by zero
  // here. For a rectangle from 0 to 114 the track runs from 7 to 107, so a pointer at 57 gives t =
  // 0.5.
  if (!inert && r.pointer && (r.clicked || r.held)) {
    const double t = std::clamp(static_cast<double>((r.pointer->x - left) / (right - left)), 0.0, 1.0);
    const double snapped = slider_snap(range.low + (range.high - range.low) * t, step, range);
    // Mixed values are written even if the number matches, since the click has to settle them all
    // on one.
    if (mixed || std::abs(snapped - v) > step * SLIDER_EPSILON) {
      v = snapped;
      r.changed = true;
    }
  }
  if (!inert && r.focused && window_focused()) {
    keep_arrows(r);
    const ArrowPresses a = arrow_presses();
    const double amount = step * (a.shift ? SHIFT_STEPS : 1);
    if (a.decrease || a.increase) {
      // Snapping after the step brings an odd value onto the grid: 1.3 plus 0.5 is 1.8, which
      // becomes 2.0. If both directions are pressed, decrease wins.
      v = slider_snap(a.decrease ? v - amount : v + amount, step, range);
      r.changed = true;
    }
  }
  access::Node& node = describe(r, Role::Slider, label);
  node.numeric = v;
  node.value = shortest(v);
  fill_rect(ImVec2(left, cy - TRACK_HEIGHT / 2), ImVec2(right, cy + TRACK_HEIGHT / 2), TRACK_RADIUS,
            scaled(p.weak_text, TRACK_ALPHA));
  // The inert slider is still described and keeps its bare track.
  if (inert) return r;
  const float radius = (r.hovered || r.held) ? THUMB_HOT : THUMB_IDLE;
  // The value may lie outside the slider's range, as a row's field accepts the wider hard range;
  // the thumb then rests at the nearer end. NaN survives the clamp and is placed at the left
  // below.
  const double t = std::clamp((v - range.low) / (range.high - range.low), 0.0, 1.0);
  const ImVec2 thumb(left + (right - left) * static_cast<float>(std::isnan(t) ? 0.0 : t), cy);
  if (!mixed) {
    fill_rect(ImVec2(left, cy - TRACK_HEIGHT / 2), ImVec2(thumb.x, cy + TRACK_HEIGHT / 2), TRACK_RADIUS,
              scaled(p.text, r.enabled ? FILLED_ENABLED : FILLED_DISABLED));
    painter()->AddCircleFilled(thumb, radius, col(r.enabled ? p.thumb_fill : p.faint_text), 0);
    painter()->AddCircle(thumb, radius, col(theme::DARK_MODE ? p.extreme_bg : p.weak_text), 0, 1);
  } else {
    // A hollow ring with no filled track marks a mixed value, as no single position would be true.
    painter()->AddCircle(thumb, radius - 0.5f, col(p.text), 0, 1.5f);
  }
  if (r.held || r.focus_visible) painter()->AddCircle(thumb, radius + THUMB_RING_GAP, col(p.accent), 0, 1.5f);
  return r;
}

void slider_ends(const Response& r, const Param& prm) {
  if (!prm.ends || !(r.held || r.focused)) return;
  const auto& p = palette();
  // Drawn in the foreground list, the captions lie over the content below and take no layout
  // space.
  ImDrawList* d = ImGui::GetForegroundDrawList();
  auto caption = [&](const std::string& text, bool at_right) {
    const ImVec2 ts = text_size(Family::Proportional, ENDS_PT, text);
    const float x = at_right ? r.max.x - 2 - ts.x : r.min.x + 2;
    const ImVec2 pos(x, r.max.y + 1);
    d->AddRectFilled(ImVec2(pos.x - ENDS_PAD_X, pos.y - ENDS_PAD_Y),
                     ImVec2(pos.x + ts.x + ENDS_PAD_X, pos.y + ts.y + ENDS_PAD_Y), col(p.panel_fill), ENDS_RADIUS);
    d->AddText(theme::font(Family::Proportional, ENDS_PT), theme::text_px(ENDS_PT), pos, col(p.text), text.c_str());
  };
  caption(prm.ends->first, false);
  caption(prm.ends->second, true);
}

// fmod keeps the sign and stays within a turn, so one correction is enough: 540 gives 180, -190
// gives 170, and -180 becomes 180.
double normalise_angle(double d) {
  double x = std::fmod(d, 360.0);
  if (x <= -180) {
    x += 360;
  } else if (x > 180) {
    x -= 360;
  }
  return x;
}

std::optional<std::size_t> preset_index(double value, bool mixed) {
  if (mixed) return std::nullopt;
  // Normalised first, so 405 is compared as 45.
  const double x = normalise_angle(value);
  for (std::size_t i = 0; i < std::size(PRESET_ANGLES); ++i) {
    if (std::abs(PRESET_ANGLES[i] - x) <= PRESET_TOLERANCE) return i;
  }
  return std::nullopt;
}

std::vector<std::string> angle_captions(const std::vector<double>& angles) {
  std::vector<std::string> out;
  for (double a : angles) {
    std::string s;
    // Swaps the ASCII hyphen for the true minus sign, so -45 reads "−45°".
    for (char c : shortest(a)) s += c == '-' ? std::string("\u2212") : std::string(1, c);
    out.push_back(s + "\u00B0");
  }
  return out;
}

// Angles start at the right and grow clockwise, because screen y points down: a pointer straight
// below the centre gives 90.
Response dial(double& v, std::string_view label, bool mixed, float size) {
  const auto& p = palette();
  ImGui::PushID(label.data(), label.data() + label.size());
  Response r = allocate(ImVec2(size, size), Sense::Drag, ImGui::GetID("dial"));
  ImGui::PopID();
  const ImVec2 c = r.centre();
  if (r.pointer && (r.clicked || r.held)) {
    const float dx = r.pointer->x - c.x, dy = r.pointer->y - c.y;
    // So close to the centre a tiny movement would swing the angle widely, so the pointer is
    // ignored there.
    if (std::hypot(dx, dy) > DIAL_DEAD_ZONE) {
      double d = std::atan2(dy, dx) * 180 / std::numbers::pi;
      // Without Shift the angle is a whole degree. With it, 37 / 15 = 2.47 rounds to 2 and gives
      // 30.
      d = ImGui::GetIO().KeyShift ? std::round(d / DIAL_SHIFT_SNAP) * DIAL_SHIFT_SNAP : std::round(d);
      if (mixed || std::abs(d - v) > DIAL_EPSILON) {
        v = normalise_angle(d);
        r.changed = true;
      }
    }
  }
  if (r.focused && window_focused()) {
    keep_arrows(r);
    const ArrowPresses a = arrow_presses();
    const double amount = a.shift ? DIAL_SHIFT_SNAP : 1;
    if (a.decrease || a.increase) {
      // Shift adds 15 here rather than snapping, so 37 goes to 52. Past half a turn the angle
      // wraps: 175 + 15 = 190 becomes -170.
      v = normalise_angle(a.increase ? v + amount : v - amount);
      r.changed = true;
    }
  }
  access::Node& node = describe(r, Role::Slider, label);
  node.numeric = v;
  node.value = shortest(v);
  const float R = size / 2 - DIAL_FACE_INSET;
  painter()->AddCircleFilled(c, R + 2, col(p.extreme_bg), 0);
  painter()->AddCircle(c, R + 2, col(p.weak_text), 0, 1);
  if (mixed) {
    paint_text_centred(r.min, r.max, Family::Proportional, 12, p.text, "\u2013");
  } else {
    const float a = static_cast<float>(v * std::numbers::pi / 180);
    // k points along the angle and pp at right angles to it, both R long. At 0 degrees the two
    // faint lines lie level, 0.42 R above and below the main one.
    const ImVec2 k(R * std::cos(a), R * std::sin(a)), pp(R * std::sin(a), -R * std::cos(a));
    for (float s : {0.42f, -0.42f}) {
      const ImVec2 base(c.x + s * pp.x, c.y + s * pp.y);
      line(ImVec2(base.x - 0.55f * k.x, base.y - 0.55f * k.y), ImVec2(base.x + 0.55f * k.x, base.y + 0.55f * k.y), 1,
           p.faint_text);
    }
    line(ImVec2(c.x - k.x, c.y - k.y), ImVec2(c.x + k.x, c.y + k.y), 1.6f, p.strong_text);
    const ImVec2 diamond[4] = {{c.x, c.y - DIAL_DIAMOND}, {c.x + DIAL_DIAMOND, c.y}, {c.x, c.y + DIAL_DIAMOND},
                               {c.x - DIAL_DIAMOND, c.y}};
    painter()->AddConvexPolyFilled(diamond, 4, col(p.extreme_bg));
    painter()->AddPolyline(diamond, 4, col(r.held ? p.accent : p.strong_text), ImDrawFlags_Closed, 1);
  }
  // At size 30 this gives 15 + 2 = 17, a circle round the dial.
  focus_ring(r, 2, std::min(255.f, std::round(size / 2 + 2)));
  return r;
}

Response angle_param(double& v, const Param& p, bool mixed) {
  const std::string tooltip = p.tooltip(false);
  Response out;
  ImGui::PushID(p.label.c_str());
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  // First line: caption, field and reset button at the right edge.
  const float a = ImGui::GetContentRegionAvail().x;
  const float line_x = ImGui::GetCursorPosX();
  // Both positions are saved because the row's controls differ in height and are each placed from
  // this common top.
  const float y = ImGui::GetCursorPosY();
  ImGui::SetCursorPosY(y + (ROW_HEIGHT - ROW_LABEL_HEIGHT) / 2);
  hover_text(row_label(p.label, std::max(a - 120, 60.f)), tooltip);
  ImGui::SameLine();
  // Measured back from the right edge: with 300 available the field starts at 300 - 22 - 4 - 88 =
  // 186, leaving room for the gap and the reset button.
  ImGui::SetCursorPos(ImVec2(line_x + a - RESET_SIDE - ROW_GAP - ANGLE_FIELD_WIDTH, y));
  Response field = param_field(v, p, false, mixed, ANGLE_FIELD_WIDTH);
  hover_text(field, tooltip);
  ImGui::SameLine(0, ROW_GAP);
  ImGui::SetCursorPosY(y + (ROW_HEIGHT - RESET_SIDE) / 2);
  Response reset = reset_button(v, p, false, mixed);
  ImGui::SetCursorPosY(y + ROW_HEIGHT + 2);
  // Second line, wrapping: the dial, and the presets beside it when they fit
  // there, else on the next row.
  const std::vector<double> presets(std::begin(PRESET_ANGLES), std::end(PRESET_ANGLES));
  const auto captions = angle_captions(presets);
  std::vector<std::string> names;
  for (const auto& c : captions) names.push_back(p.label + " " + c);
  const float beside_dial = ImGui::GetContentRegionAvail().x - DIAL_SIZE - PRESET_GAP;
  Response d = dial(v, p.label, mixed, DIAL_SIZE);
  hover_text(d, "Drag round to turn the stitches. Shift snaps to 15\u00B0.\n\n" + tooltip);
  if (track_fits(track_width(captions, SEGMENT_PAD_COMPACT), beside_dial)) {
    ImGui::SameLine(0, PRESET_GAP);
    // The dial is 30 high and a row 26, so the presets move down 2 to sit centred beside it.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (DIAL_SIZE - ROW_HEIGHT) / 2);
  }
  // The highlighted preset is found after the field, reset button and dial have run, so it matches
  // an edit made this frame.
  TrackResult t = segment_track(p.label, captions, names, {}, preset_index(v, mixed));
  if (t.clicked) {
    v = PRESET_ANGLES[*t.clicked];
    t.response.changed = true;
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
  ImGui::Dummy(ImVec2(0, 4));
  out = field;
  out |= reset;
  out |= d;
  out |= t.response;
  // Set outright from the four controls, so a change in one of them reports the whole row as
  // changed.
  out.changed = field.changed || reset.changed || d.changed || t.response.changed;
  return out;
}

std::string row_tooltip(const Param& p, bool inches) {
  std::string t = p.tooltip(inches);
  if (p.ends) t += "\nThe slider runs from " + text::lower(p.ends->first) + " to " + text::lower(p.ends->second) + ".";
  return t;
}

// Both limits are inclusive: 292 available with a caption of 112 still fits one line, while a
// longer caption or a narrower panel gives two.
RowLayout param_layout(float caption_width, float available) {
  return available >= ONE_LINE_MIN && caption_width <= CAPTION_WIDTH ? RowLayout::OneLine : RowLayout::TwoLines;
}

// The field accepts the hard range and the slider covers only the typical one. Both layouts run
// field, reset and slider in that order, so the slider draws the value they leave behind.
Response param(double& v, const Param& p, bool inches, bool mixed) {
  const std::string tooltip = row_tooltip(p, inches);
  const float w = text_size(Family::Proportional, 13, p.label).x;
  const float a = ImGui::GetContentRegionAvail().x;
  Response out;
  bool changed = false;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (param_layout(w, a) == RowLayout::OneLine) {
    // The single line is placed in screen coordinates from this origin, to which the cursor
    // returns at the end.
    const ImVec2 origin = window->DC.CursorPos;
    const float L = origin.x, T = origin.y, R = origin.x + a, B = origin.y + ROW_HEIGHT, cy = (T + B) / 2;
    ImGui::PushID("param");
    ImGui::PushID(p.label.c_str());
    // Caption.
    ImGui::SetCursorScreenPos(ImVec2(L, cy - ROW_LABEL_HEIGHT / 2));
    hover_text(row_label(p.label, CAPTION_WIDTH), tooltip);
    // Field.
    ImGui::SetCursorScreenPos(ImVec2(R - 102, T));
    Response field = param_field(v, p, inches, mixed, FIELD_WIDTH);
    hover_text(field, tooltip);
    // Reset button.
    ImGui::SetCursorScreenPos(ImVec2(R - RESET_SIDE, cy - RESET_SIDE / 2));
    Response reset = reset_button(v, p, inches, mixed);
    ImGui::PopID();
    ImGui::PopID();
    // Slider, its track from 6 points right of the caption to 6 left of the
    // field. Drawn after the field, so the field is the first entry after the
    // caption for anything that looks a row up by its caption.
    const ImVec2 s0(L + 111, T + 2), s1(R - 101, B - 2);
    const std::string salt = "param slider" + p.label;
    Response sr = interact(s0, s1, window->GetID(salt.c_str()), Sense::Drag);
    sr = slider_at(s0, s1, sr, v, p.typical, p.label, mixed, p.step);
    hover_text(sr, tooltip);
    slider_ends(sr, p);
    ImGui::SetCursorScreenPos(origin);
    // The pieces were placed by hand, so this one item claims the row's full size for the layout.
    ImGui::Dummy(ImVec2(a, ROW_HEIGHT));
    out = field;
    out |= reset;
    out |= sr;
    changed = field.changed || reset.changed || sr.changed;
  } else {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    ImGui::PushID("param");
    ImGui::PushID(p.label.c_str());
    const float line_x = ImGui::GetCursorPosX(), y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + (ROW_HEIGHT - ROW_LABEL_HEIGHT) / 2);
    hover_text(row_label(p.label, std::max(a - 110, 60.f)), tooltip);
    ImGui::SameLine();
    // Right-aligned, but pushed along by a caption that reaches further, so the two do not
    // overlap.
    ImGui::SetCursorPos(ImVec2(std::max(ImGui::GetCursorPosX(), line_x + a - RESET_SIDE - ROW_GAP - FIELD_WIDTH), y));
    Response field = param_field(v, p, inches, mixed, FIELD_WIDTH);
    hover_text(field, tooltip);
    ImGui::SameLine(0, ROW_GAP);
    ImGui::SetCursorPosY(y + (ROW_HEIGHT - RESET_SIDE) / 2);
    Response reset = reset_button(v, p, inches, mixed);
    ImGui::SetCursorPos(ImVec2(line_x, y + ROW_HEIGHT + 2));
    ImGui::PopID();
    ImGui::PopID();
    const float a2 = ImGui::GetContentRegionAvail().x;
    // 26 is the reset button plus its gap, so the slider ends level with the right edge of a
    // right-aligned field.
    Response sr = slider(v, p.typical, p.label, mixed, p.step, a2 - 26);
    hover_text(sr, tooltip);
    slider_ends(sr, p);
    // Popped only after the slider, so the tighter line spacing holds for both lines.
    ImGui::PopStyleVar();
    out = field;
    out |= reset;
    out |= sr;
    changed = field.changed || reset.changed || sr.changed;
  }
  ImGui::Dummy(ImVec2(0, ROW_AFTER));
  out.changed = changed;
  return out;
}

}  // namespace ui::widgets
