/*
 * Lays out, reads and paints the interface's widgets, and reports them as nodes for accessibility.
 * A custom widget reserves its space with allocate, which calls interact to register it with the
 * toolkit and gather input into a Response; the widget then names that response and paints over
 * its rectangle with the current palette. Widgets drawn by the toolkit itself are followed by
 * register_item, which builds the same kind of node from the last item. Requests from the
 * accessibility side, such as click, focus or scroll, are picked up while the widget concerned is
 * being run, so a widget must be run for them to take effect.
 */
#include "ui/widgets.hpp"

#include "ui/focus.hpp"
#include "ui/param.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "text/shorten.hpp"

namespace ui::widgets {
namespace {

using theme::Family;
using theme::palette;
using theme::Rgba;

// Shared sizes of the basic widgets, in points.
constexpr float BODY_PT = 13;
constexpr float SMALL_PT = 11;
constexpr float BUTTON_RADIUS = 7;         // button and tool backgrounds
constexpr float FOCUS_GROW = 2;            // focus outlines sit this far outside
constexpr float FOCUS_WIDTH = 2;
constexpr float ICON_GLYPH_SCALE = 0.58f;  // glyph size per icon-button side
constexpr double DISABLED_ALPHA = 0.6;     // disabled glyphs: alpha 153
constexpr double TOOL_BORDER_ALPHA = 0.8;  // selected tool border: alpha 204
constexpr float PRIMARY_MIN_HEIGHT = 28;
constexpr float CHIP_HEIGHT = 18, CHIP_PAD = 10, CHIP_RADIUS = 5;
constexpr float PILL_PAD_X = 12, PILL_PAD_Y = 5;
constexpr std::uint8_t SWATCH_OUTLINE_ALPHA = 90;
constexpr float SWATCH_SELECTION_GAP = 1.5f, SWATCH_SELECTION_WIDTH = 1.5f;
constexpr float PROGRESS_LABEL_WIDTH = 40, PROGRESS_MIN_BAR = 40, PROGRESS_BAR_HEIGHT = 8;
// The drawn square is 14 on a side and sits centred in a 16 by 17 area that takes the clicks.
// CHECK_GAP separates that area from the caption.
constexpr float CHECK_BOX_W = 16, CHECK_BOX_H = 17, CHECK_SIDE = 14, CHECK_RADIUS = 4, CHECK_GAP = 7;
constexpr float CHECK_TICK_WIDTH = 1.8f;
// The tick through three points given as fractions of the box.
constexpr float TICK[3][2] = {{0.24f, 0.53f}, {0.43f, 0.72f}, {0.77f, 0.30f}};
constexpr std::string_view NEEDLE_GLYPH = "\xEE\xA0\xAE";  // U+E82E

// The toolkit draws rectangle outlines and lines half a pixel in from the
// points it is given (towards the centres of the pixels they name).
constexpr float STROKE_PATH_INSET = 0.5f;
// One text draws at most this many characters: at four vertices a glyph even a
// wrapped text, whose glyphs are all drawn, stays far inside the 65,536
// vertices a draw list's 16-bit indices reach.
constexpr std::size_t DRAWN_CHARS = 4000;

// The text cut to what one draw may hold; `store` keeps a cut copy.
std::string_view drawable(std::string_view t, std::string& store) {
  if (t.size() <= DRAWN_CHARS) return t;  // no more characters than bytes
  // The returned view points into store, so the caller must keep store alive until the text has
  // been drawn.
  store = text::shorten(t, DRAWN_CHARS);
  return store;
}

ImDrawList* painter() { return ImGui::GetWindowDrawList(); }

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes C3 A9 count
// as one character.
std::size_t utf8_len(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Byte offset of the character with index `chars`.
std::size_t utf8_offset(std::string_view s, std::size_t chars) {
  // Stops at the lead byte of the wanted character, so a cut there does not split a sequence. For
  // a two-byte character between two letters, index 2 gives offset 3. An index at or past the end
  // gives the full size.
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == 0) return i;
      --chars;
    }
  }
  return s.size();
}

}  // namespace

Response& Response::operator|=(const Response& o) {
  // A response still at its zero rectangle counts as empty and is replaced whole; a union with it
  // would stretch the result to the window origin.
  if (id == 0 && min.x == 0 && max.x == 0) {
    *this = o;
    return *this;
  }
  // The rectangle grows to cover both parts and the flags are joined, but id and clickable stay
  // those of the left side.
  min = ImVec2(std::min(min.x, o.min.x), std::min(min.y, o.min.y));
  max = ImVec2(std::max(max.x, o.max.x), std::max(max.y, o.max.y));
  hovered |= o.hovered;
  tip_hovered |= o.tip_hovered;
  clicked |= o.clicked;
  pressed |= o.pressed;
  held |= o.held;
  focused |= o.focused;
  focus_visible |= o.focus_visible;
  enabled |= o.enabled;
  changed |= o.changed;
  if (!pointer) pointer = o.pointer;
  return *this;
}

// Registers a rectangle as a toolkit item and turns the frame's input into a Response. The order
// matters: the id is kept alive, the Tab stop registered and a scroll request served before
// ItemAdd, because a clipped item returns there with its rectangle, id and enabled state but no
// input.
Response interact(ImVec2 min, ImVec2 max, ImGuiID id, Sense sense, bool tab_stop) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  Response r;
  r.min = min;
  r.max = max;
  const ImRect bb(min, max);
  // An id derived from the rectangle changes when the control moves or is resized within its
  // window, which would drop a press or the focus. Controls whose place can change need an id of
  // their own.
  if (sense != Sense::Hover && id == 0) id = window->GetIDFromRectangle(bb);
  // A hover item is registered with id 0, so it cannot be pressed or focused. An id passed by the
  // caller still serves for the scroll request and the hover report.
  r.id = sense == Sense::Hover ? 0 : id;
  r.enabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
  r.clickable = sense != Sense::Hover;
  // The toolkit keeps a pressed control pressed only while its id is seen each
  // frame, which its own id stack does; an id made by the caller is seen here.
  if (r.id != 0) ImGui::KeepAliveID(r.id);
  const bool focusable = sense != Sense::Hover && tab_stop;
  // Registered before the visibility test, so Tab reaches controls scrolled out of view.
  if (focusable) focus::stop(r.id, min, max);
  if (id != 0 && access::take(id, access::Action::ScrollIntoView)) ImGui::ScrollToRect(window, bb);
  if (!ImGui::ItemAdd(bb, r.id, nullptr, focusable ? 0 : ImGuiItemFlags_NoNav)) return r;
  // This also holds for disabled controls, so their tooltips can explain them, while hovered needs
  // an enabled control.
  r.tip_hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  if (r.tip_hovered && id != 0) access::hovered(id);
  if (sense == Sense::Hover) {
    r.hovered = r.tip_hovered && r.enabled;
  } else {
    // A drag control reacts as the button goes down; the others use the toolkit's default and
    // react on release over the control.
    ImGuiButtonFlags flags =
        sense == Sense::Drag ? static_cast<ImGuiButtonFlags>(ImGuiButtonFlags_PressedOnClick) : 0;
    if (!focusable) flags |= ImGuiButtonFlags_NoNavFocus;
    bool hovered = false, held = false;
    const bool activated = ImGui::ButtonBehavior(bb, r.id, &hovered, &held, flags);
    r.hovered = hovered && r.enabled;
    r.held = held;
    // Held lasts as long as the press, so the mouse test narrows it to the frame in which the
    // button went down.
    r.pressed = held && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    // For a drag control the press itself counts as the click. Activation with the mouse button up
    // comes from the keyboard and counts too.
    r.clicked = sense == Sense::Drag ? r.pressed || (activated && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) : activated;
    r.focused = g.NavId == r.id && g.NavWindow == window;
    // Focus gained with the mouse hides the toolkit's navigation highlight, and the focus ring
    // follows that.
    r.focus_visible = r.focused && !g.NavDisableHighlight;
    // Space clicks through the toolkit's navigation; Return is handled here.
    if (sense == Sense::Click && r.enabled && g.NavActivateInputId == r.id) r.clicked = true;
    // The request is asked for before the enabled test, so a disabled control asks for it as well
    // but does not click.
    if (access::take(r.id, access::Action::Click) && r.enabled) r.clicked = true;
    if (access::take(r.id, access::Action::Focus) && focusable) ImGui::SetFocusID(r.id, window);
  }
  // A control held down from the keyboard has no pointer position.
  if (r.hovered || (r.held && g.ActiveIdSource == ImGuiInputSource_Mouse)) r.pointer = ImGui::GetIO().MousePos;
  return r;
}

// The cursor is read first because ItemSize moves it on to the next item. The space is used up
// even when interact finds the item clipped, so the layout does not depend on scrolling.
Response allocate(ImVec2 size, Sense sense, ImGuiID id, bool tab_stop) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 pos = window->DC.CursorPos;
  ImGui::ItemSize(size);
  return interact(pos, ImVec2(pos.x + size.x, pos.y + size.y), id, sense, tab_stop);
}

// Divides alpha back out of the channels with rounding: a channel of 174 at alpha 204 becomes (174
// * 255 + 102) / 204 = 218. The limit of 255 covers a channel larger than its alpha, and the early
// return for alpha 0 avoids dividing by zero.
ImU32 col(Rgba c) {
  if (c.a == 0) return 0;
  // Palette colours are premultiplied; the toolkit blends straight alpha.
  auto un = [&](std::uint8_t v) { return static_cast<int>(std::min(255, (v * 255 + c.a / 2) / c.a)); };
  return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

// Rounded corners keep fills and one-pixel borders from being smeared over two pixel rows.
ImVec2 on_grid(ImVec2 p) { return ImVec2(std::round(p.x), std::round(p.y)); }

void fill_rect(ImVec2 min, ImVec2 max, float radius, Rgba c) {
  painter()->AddRectFilled(on_grid(min), on_grid(max), col(c), radius);
}

// The toolkit strokes a rectangle on a path half a pixel inside the corners it
// is given, so a stroke centred `d` inside the edge is asked for at d - 0.5:
// with the edge on the pixel grid, a 1-pixel border then covers exactly one
// row of pixels at full strength.
void stroke_inside(ImVec2 min, ImVec2 max, float radius, float width, Rgba c) {
  // A width of 1 gives h 0.5 and d 0; a width of 1.5 gives 0.75 and 0.25. The radius shrinks by h
  // because it is the middle of the stroke that is drawn, and so the outer curve keeps the radius
  // asked for.
  const float h = width / 2;
  const float d = h - STROKE_PATH_INSET;
  const ImVec2 a = on_grid(min), b = on_grid(max);
  painter()->AddRect(ImVec2(a.x + d, a.y + d), ImVec2(b.x - d, b.y - d), col(c), std::max(0.f, radius - h), 0, width);
}

// Mirrors stroke_inside, with the inner side of the stroke on the given edge. For width 2, d is
// 1.5; the toolkit draws half a pixel further in, so the middle lies 1 outside the edge and the
// stroke covers the 2 pixels next to it.
void stroke_outside(ImVec2 min, ImVec2 max, float radius, float width, Rgba c) {
  const float h = width / 2;
  const float d = h + STROKE_PATH_INSET;
  const ImVec2 a = on_grid(min), b = on_grid(max);
  painter()->AddRect(ImVec2(a.x - d, a.y - d), ImVec2(b.x + d, b.y + d), col(c), radius + h, 0, width);
}

// Takes the offset off both ends beforehand, so the line's centre runs exactly through the
// coordinates given.
void line(ImVec2 from, ImVec2 to, float width, Rgba c) {
  painter()->AddLine(ImVec2(from.x - STROKE_PATH_INSET, from.y - STROKE_PATH_INSET),
                     ImVec2(to.x - STROKE_PATH_INSET, to.y - STROKE_PATH_INSET), col(c), width);
}

// The radius is that of the grown rectangle, so callers add the growth themselves: a button with
// radius 7 grown by 2 passes 9.
void focus_ring(const Response& r, float grow, float radius) {
  if (!r.focus_visible) return;
  stroke_outside(ImVec2(r.min.x - grow, r.min.y - grow), ImVec2(r.max.x + grow, r.max.y + grow), radius, FOCUS_WIDTH,
                 palette().accent);
}

// Uses the same face and pixel size as paint_text, which centring relies on. There is no wrapping:
// the width limit is FLT_MAX and the wrap width 0.
ImVec2 text_size(Family family, float size, std::string_view text) {
  return theme::font(family, size)->CalcTextSizeA(theme::text_px(size), FLT_MAX, 0, text.data(),
                                                  text.data() + text.size());
}

void paint_text(ImVec2 pos, Family family, float size, Rgba c, std::string_view whole) {
  std::string store;
  const std::string_view text = drawable(whole, store);
  painter()->AddText(theme::font(family, size), theme::text_px(size), ImVec2(std::round(pos.x), std::round(pos.y)), col(c),
                     text.data(), text.data() + text.size());
}

void paint_text_centred(ImVec2 min, ImVec2 max, Family family, float size, Rgba c, std::string_view text) {
  const ImVec2 ts = text_size(family, size, text);
  paint_text(ImVec2((min.x + max.x - ts.x) / 2, (min.y + max.y - ts.y) / 2), family, size, c, text);
}

// Cuts at two spaces followed by an opening bracket, so "Zoom in  (Ctrl +)" is announced as "Zoom
// in". A bracket after a single space stays in the name.
std::string_view tooltip_name(std::string_view tooltip) {
  const auto cut = tooltip.find("  (");
  return cut == std::string_view::npos ? tooltip : tooltip.substr(0, cut);
}

// Builds the node from the response. Items without an id, such as chips, get one from
// next_text_id. Callers that need a value or number fill it in through the returned reference at
// once, before another node is added.
access::Node& describe(const Response& r, Role role, std::string_view n, std::optional<bool> selected) {
  access::Node node;
  node.id = r.id != 0 ? r.id : access::next_text_id();
  node.role = role;
  node.name = std::string(n);
  node.enabled = r.enabled;
  node.selected = selected;
  node.focused = r.focused;
  node.x0 = r.min.x;
  node.y0 = r.min.y;
  node.x1 = r.max.x;
  node.y1 = r.max.y;
  node.clickable = r.clickable;
  return access::add(std::move(node));
}

void name(const Response& r, Role role, std::string_view n, std::optional<bool> selected) {
  describe(r, role, n, selected);
}

void name_value(const Response& r, std::string_view n, double value) {
  access::Node& node = describe(r, Role::NumericField, n);
  node.numeric = value;
  node.value = shortest(value);
}

void name_choice(const Response& r, std::string_view n, std::string_view value) {
  describe(r, Role::ComboBox, n).value = std::string(value);
}

void record_tooltip(std::string_view text);

// Reads the toolkit's last item, so it must follow the widget directly, with no other item
// between. The result is true when a click was requested and the item is enabled; button and
// selectable join it with the toolkit's own click.
bool register_item(Role role, std::string_view n, std::optional<bool> selected) {
  ImGuiContext& g = *GImGui;
  const ImGuiID id = ImGui::GetItemID();
  Response r;
  r.id = id;
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  r.enabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
  r.focused = id != 0 && g.NavId == id;
  r.clickable = id != 0 && role != Role::Label;
  if (id != 0 && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) access::hovered(id);
  describe(r, role, n, selected);
  // Plain text has no id, so no request can be addressed to it.
  if (id == 0) return false;
  if (access::take(id, access::Action::ScrollIntoView)) ImGui::ScrollToRect(g.CurrentWindow, ImRect(r.min, r.max));
  if (access::take(id, access::Action::Focus)) {
    ImGui::ActivateItem(id);
    // A text or number field asked for focus takes typed text from the next
    // frame, whether the last input came from the keys or the pointer.
    if (role == Role::TextField || role == Role::MultilineTextField || role == Role::NumericField) {
      g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
    }
  }
  return access::take(id, access::Action::Click) && r.enabled;
}

void text(std::string_view whole) {
  std::string store;
  const std::string_view t = drawable(whole, store);
  ImGui::TextUnformatted(t.data(), t.data() + t.size());
  register_item(Role::Label, t);
}

bool button(const char* caption, ImVec2 size) {
  const bool clicked = ImGui::Button(caption, size);
  // Register_item stands on the left of the || so that it runs, and adds the node, in frames with
  // a click too. The name leaves out the part of the caption from "##" on, which only serves the
  // id.
  return register_item(Role::Button, std::string_view(caption, ImGui::FindRenderedTextEnd(caption))) || clicked;
}

bool selectable(const char* label, bool selected) {
  const bool clicked = ImGui::Selectable(label, selected);
  // The selected state reported is the one passed in; a click in this frame shows once the caller
  // has changed it.
  return register_item(Role::Button, std::string_view(label, ImGui::FindRenderedTextEnd(label)), selected) || clicked;
}

// Lets an input field edit a std::string directly. When the text outgrows the buffer the toolkit
// calls this with the new length; resizing may move the characters, so the buffer pointer has to
// be handed back.
int grow_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(data->UserData);
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
  }
  return 0;
}

// A focus asked of a text field starts editing it: asked before the field is drawn.
static void focus_if_asked(const char* id) {
  // SetKeyboardFocusHere acts on the next widget, so this must come directly before the field, in
  // the same id scope, for GetID to give the field's own id.
  if (access::take(ImGui::GetID(id), access::Action::Focus)) ImGui::SetKeyboardFocusHere();
}

bool text_field(const char* id, std::string_view accessible_name, std::string& value, const char* hint) {
  focus_if_asked(id);
  // The buffer size counts the terminating null, hence the extra 1: a capacity of 15 is offered as
  // 16 bytes. Longer text goes through grow_string.
  const bool edited = ImGui::InputTextEx(id, hint, value.data(), static_cast<int>(value.capacity() + 1), ImVec2(0, 0),
                                         ImGuiInputTextFlags_CallbackResize, grow_string, &value);
  register_item(Role::TextField, accessible_name);
  // Register_item returns no node, but the one it has just added is the last in the list. The
  // value is copied after the edit, so it includes this frame's typing.
  access::at(access::nodes().size() - 1).value = value;
  return edited;
}

// Works as text_field does, with a size and line breaks, and needs the same order: focus request,
// field, registration, value.
bool text_area(const char* id, std::string_view accessible_name, std::string& value, ImVec2 size, const char* hint) {
  focus_if_asked(id);
  const bool edited =
      ImGui::InputTextEx(id, hint, value.data(), static_cast<int>(value.capacity() + 1), size,
                         static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_Multiline) | ImGuiInputTextFlags_CallbackResize,
                         grow_string, &value);
  register_item(Role::MultilineTextField, accessible_name);
  access::at(access::nodes().size() - 1).value = value;
  return edited;
}

void hover_text(const Response& r, std::string_view text) {
  if (!r.tip_hovered || text.empty()) return;
  // The text goes in as an argument with its length, because a view need not end in a null and a
  // percent sign in it must not be read as a format.
  ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
  record_tooltip(text);
}

// Adds a node of its own through name. A widget that has already named itself calls hover_text
// alone, as icon_button_sized does.
Response tip(const Response& r, std::string_view text) {
  name(r, Role::Button, text);
  hover_text(r, text);
  return r;
}

// Selection takes precedence over hover, so a selected button looks the same under the pointer.
// The outline's radius grows with its distance, 7 + 2 = 9, which keeps its corners concentric with
// the button's.
void paint_button_bg(ImVec2 min, ImVec2 max, const Response& r, bool selected) {
  const auto& p = palette();
  if (selected) {
    fill_rect(min, max, BUTTON_RADIUS, p.raised_fill);
    stroke_inside(min, max, BUTTON_RADIUS, 1, p.hairline);
  } else if (r.enabled && r.hovered) {
    fill_rect(min, max, BUTTON_RADIUS, p.hover_fill);
  }
  if (r.focus_visible) {
    stroke_outside(ImVec2(min.x - FOCUS_GROW, min.y - FOCUS_GROW), ImVec2(max.x + FOCUS_GROW, max.y + FOCUS_GROW),
                   BUTTON_RADIUS + FOCUS_GROW, FOCUS_WIDTH, p.accent);
  }
}

// Follows the same precedence as paint_button_bg and differs in the selected look, which uses the
// accent colours.
void paint_tool_bg(ImVec2 min, ImVec2 max, const Response& r, bool selected) {
  const auto& p = palette();
  if (selected) {
    fill_rect(min, max, BUTTON_RADIUS, p.accent_soft);
    stroke_inside(min, max, BUTTON_RADIUS, 1, theme::scaled(p.accent, TOOL_BORDER_ALPHA));
  } else if (r.enabled && r.hovered) {
    fill_rect(min, max, BUTTON_RADIUS, p.hover_fill);
  }
  if (r.focus_visible) {
    stroke_outside(ImVec2(min.x - FOCUS_GROW, min.y - FOCUS_GROW), ImVec2(max.x + FOCUS_GROW, max.y + FOCUS_GROW),
                   BUTTON_RADIUS + FOCUS_GROW, FOCUS_WIDTH, p.accent);
  }
}

Response primary_button(std::string_view caption) {
  const auto& p = palette();
  const auto& s = theme::DARK_MODE ? theme::dark_style() : theme::light_style();
  const ImVec2 ts = text_size(Family::Semibold, BODY_PT, caption);
  // Body text is 16.9 high, and with a padding of 4 above and below comes to 24.9, so the minimum
  // of 28 decides the height.
  const ImVec2 size(ts.x + 2 * s.button_padding_x, std::max(PRIMARY_MIN_HEIGHT, ts.y + 2 * s.button_padding_y));
  // The caption makes the id, so two buttons with the same caption need different id scopes around
  // them.
  Response r = allocate(size, Sense::Click, ImGui::GetID(caption.data(), caption.data() + caption.size()));
  name(r, Role::Button, caption);
  // Only the border comes from this state; the fill stays the accent colour. Disabled is tested
  // first, and held before hovered, since a control being pressed is usually hovered as well.
  const theme::WidgetVisuals& v = !r.enabled ? s.noninteractive : r.held ? s.active : r.hovered ? s.hovered : s.inactive;
  fill_rect(r.min, r.max, BUTTON_RADIUS, r.enabled ? p.accent : theme::scaled(p.accent, DISABLED_ALPHA));
  stroke_inside(r.min, r.max, BUTTON_RADIUS, v.bg_stroke_width, v.bg_stroke);
  paint_text_centred(r.min, r.max, Family::Semibold, BODY_PT, p.on_accent, caption);
  focus_ring(r, FOCUS_GROW, BUTTON_RADIUS + FOCUS_GROW);
  return r;
}

Response icon_button_sized(std::string_view glyph, std::string_view tooltip, bool selected, float size) {
  const auto& p = palette();
  // The tooltip scopes the id, so one glyph can serve several buttons with different tooltips. A
  // tooltip whose text changes gives the button a new id and loses its focus or press.
  ImGui::PushID(tooltip.data(), tooltip.data() + tooltip.size());
  Response r = allocate(ImVec2(size, size), Sense::Click, ImGui::GetID(glyph.data(), glyph.data() + glyph.size()));
  ImGui::PopID();
  name(r, Role::Button, tooltip_name(tooltip), selected);
  paint_button_bg(r.min, r.max, r, selected);
  const Rgba c = !r.enabled                  ? theme::scaled(p.faint_text, DISABLED_ALPHA)
                 : (r.hovered || selected) ? p.strong_text
                                           : p.text;
  // A 32 point button draws its glyph at 0.58 * 32 = 18.56 points.
  paint_text_centred(r.min, r.max, Family::Proportional, ICON_GLYPH_SCALE * size, c, glyph);
  hover_text(r, tooltip);
  return r;
}

// Paints only and adds no node, so a caller that wants the chip announced names the response, as
// needle_chip does. CHIP_PAD is the total for both sides, 5 on each.
Response chip(std::string_view text) {
  const auto& p = palette();
  const ImVec2 ts = text_size(Family::Proportional, SMALL_PT, text);
  Response r = allocate(ImVec2(ts.x + CHIP_PAD, CHIP_HEIGHT), Sense::Hover);
  fill_rect(r.min, r.max, CHIP_RADIUS, p.stripe_fill);
  stroke_inside(r.min, r.max, CHIP_RADIUS, 1, p.hairline);
  paint_text_centred(r.min, r.max, Family::Proportional, SMALL_PT, p.text, text);
  return r;
}

Response pill(std::string_view text, Rgba text_colour, Rgba fill) {
  const ImVec2 ts = text_size(Family::Proportional, SMALL_PT, text);
  Response r = allocate(ImVec2(ts.x + PILL_PAD_X, ts.y + PILL_PAD_Y), Sense::Hover);
  // Half the height as radius makes the ends round: small text is 14.3 high, plus 5 gives 19.3, so
  // the radius rounds to 10.
  fill_rect(r.min, r.max, std::round(r.height() / 2), fill);
  paint_text_centred(r.min, r.max, Family::Proportional, SMALL_PT, text_colour, text);
  return r;
}

Response needle_chip(std::uint8_t needle) {
  // To_string widens the byte to an int, so the number is written out rather than a character with
  // that code.
  Response r = chip(std::string(NEEDLE_GLYPH) + " " + std::to_string(needle));
  const std::string n = "Needle " + std::to_string(needle);
  name(r, Role::Label, n);
  hover_text(r, n);
  return r;
}

namespace {
void paint_dot(const Response& r, Rgba colour, float size) {
  const ImVec2 c = r.centre();
  // With full alpha the colour's channels are drawn as given, whatever alpha came in.
  colour.a = 255;
  // The radius is one less than half the size, which leaves room for the outline inside the
  // allocated square.
  painter()->AddCircleFilled(c, size / 2 - 1, col(colour), 0);
  painter()->AddCircle(c, size / 2 - 1, IM_COL32(0, 0, 0, SWATCH_OUTLINE_ALPHA), 0, 1);
}
}  // namespace

Response swatch(Rgba colour, bool selected, std::string_view accessible_name, float size) {
  // Each swatch uses the same inner id, so the accessible name has to tell neighbours apart.
  ImGui::PushID(accessible_name.data(), accessible_name.data() + accessible_name.size());
  Response r = allocate(ImVec2(size, size), Sense::Click, ImGui::GetID("swatch"));
  ImGui::PopID();
  name(r, Role::Button, accessible_name, selected);
  paint_dot(r, colour, size);
  if (selected || r.hovered) {
    // This ring lies outside the allocated square: at size 20 the dot has radius 9 and the ring
    // 11.5. Callers need some spacing between swatches.
    painter()->AddCircle(r.centre(), size / 2 + SWATCH_SELECTION_GAP, col(palette().strong_text), 0,
                         SWATCH_SELECTION_WIDTH);
  }
  // The ring's rectangle is 2 larger on each side, so half the size plus 2 as radius turns it into
  // a circle: 12 for a size of 20.
  focus_ring(r, FOCUS_GROW, std::min(255.f, std::round(size / 2 + FOCUS_GROW)));
  return r;
}

Response swatch_mark(Rgba colour, float size) {
  Response r = allocate(ImVec2(size, size), Sense::Hover);
  paint_dot(r, colour, size);
  return r;
}

// Goes through the toolkit's own text item and adds no accessibility node. Only the rectangle and
// the hover flags are filled in; the other fields keep their defaults.
Response faint(std::string_view text) {
  ImGui::PushFont(theme::font(Family::Proportional, SMALL_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(palette().faint_text)));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  Response r;
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  r.hovered = r.tip_hovered = ImGui::IsItemHovered();
  return r;
}

// Takes the full remaining width and one unit of height. A top edge at 10.3 has its middle at
// 10.8, so the line is drawn at 10.5 and fills pixel row 10 alone.
void hairline() {
  Response r = allocate(ImVec2(ImGui::GetContentRegionAvail().x, 1), Sense::Hover);
  // Centred on the middle of the pixel row at the allocation's vertical centre.
  const float y = std::floor((r.min.y + r.max.y) / 2) + 0.5f;
  line(ImVec2(std::round(r.min.x), y), ImVec2(std::round(r.max.x), y), 1, palette().hairline);
}

// Clamp lets NaN through, and casting NaN to int in progress_percent would be undefined, so NaN
// counts as no progress.
double progress_fraction(double fraction) { return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0); }

// Rounds down, so 0.999 shows 99 and 100 appears only when the work is complete.
int progress_percent(double fraction) { return static_cast<int>(std::floor(progress_fraction(fraction) * 100)); }

Response progress(std::string_view label, double fraction) {
  const auto& p = palette();
  const double f = progress_fraction(fraction);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // With 300 available and a spacing of 8 the bar gets 300 - 40 - 8 = 252. In a very narrow space
  // the bar keeps its minimum of 40 and the row runs past the edge.
  const float bar_w = std::max(ImGui::GetContentRegionAvail().x - PROGRESS_LABEL_WIDTH - spacing, PROGRESS_MIN_BAR);
  const float row_h = ImGui::GetFrameHeight();
  // The group makes bar and percentage one item for the surrounding layout.
  ImGui::BeginGroup();
  Response bar = allocate(ImVec2(bar_w, row_h), Sense::Hover);
  const float cy = bar.centre().y;
  const ImVec2 t0(bar.min.x, cy - PROGRESS_BAR_HEIGHT / 2), t1(bar.max.x, cy + PROGRESS_BAR_HEIGHT / 2);
  fill_rect(t0, t1, PROGRESS_BAR_HEIGHT / 2, p.hover_fill);
  if (f > 0) {
    fill_rect(t0, ImVec2(t0.x + static_cast<float>(f) * bar_w, t1.y), PROGRESS_BAR_HEIGHT / 2, p.accent);
  }
  // The node carries the clamped fraction, from 0 to 1, and not the percentage.
  describe(bar, Role::ProgressIndicator, label).numeric = f;
  ImGui::SameLine();
  const std::string pct = std::to_string(progress_percent(fraction)) + "%";
  Response text = allocate(ImVec2(PROGRESS_LABEL_WIDTH, row_h), Sense::Hover);
  paint_text(ImVec2(text.min.x, text.centre().y - text_size(Family::Proportional, BODY_PT, pct).y / 2),
             Family::Proportional, BODY_PT, p.text, pct);
  ImGui::EndGroup();
  Response row = bar;
  row |= text;
  return row;
}

// Box and caption are two click areas that switch the same value. The box's response is returned,
// so after a click on the caption changed is true but clicked is not; callers should test changed.
Response checkbox(bool& value, std::string_view caption) {
  const auto& p = palette();
  ImGui::PushID(caption.data(), caption.data() + caption.size());
  ImGui::BeginGroup();
  Response box = allocate(ImVec2(CHECK_BOX_W, CHECK_BOX_H), Sense::Click, ImGui::GetID("box"));
  ImGui::SameLine(0, CHECK_GAP);
  const ImVec2 ts = text_size(Family::Proportional, BODY_PT, caption);
  // The caption is no Tab stop, so the keyboard reaches each checkbox once, through its box.
  Response cap = allocate(ImVec2(ts.x, std::max(ts.y, CHECK_BOX_H)), Sense::Click, ImGui::GetID("caption"), false);
  ImGui::EndGroup();
  ImGui::PopID();
  if (box.clicked || cap.clicked) {
    value = !value;
    box.changed = true;
  }
  // Named after the toggle, so the node reports the new value in the same frame.
  name(box, Role::Checkbox, caption, value);
  const ImVec2 c = box.centre();
  // The corner is rounded before the tick and outline are placed from it, so they move together
  // with the square. The tick's first point lies at 0.24 * 14 = 3.36 across and 0.53 * 14 = 7.42
  // down.
  const ImVec2 s0(std::round(c.x - CHECK_SIDE / 2), std::round(c.y - CHECK_SIDE / 2));
  const ImVec2 s1(s0.x + CHECK_SIDE, s0.y + CHECK_SIDE);
  const bool hot = box.hovered || cap.hovered;
  if (value) {
    fill_rect(s0, s1, CHECK_RADIUS, box.enabled ? p.strong_text : p.faint_text);
    ImVec2 pts[3];
    for (int i = 0; i < 3; ++i) pts[i] = ImVec2(s0.x + TICK[i][0] * CHECK_SIDE, s0.y + TICK[i][1] * CHECK_SIDE);
    painter()->AddPolyline(pts, 3, col(p.panel_fill), ImDrawFlags_None, CHECK_TICK_WIDTH);
  } else {
    fill_rect(s0, s1, CHECK_RADIUS, p.extreme_bg);
    stroke_inside(s0, s1, CHECK_RADIUS, 1, hot ? p.text : p.weak_text);
  }
  // The radius 6 is the square's own 4 plus the 2 by which the outline is grown.
  if (box.focus_visible) stroke_outside(ImVec2(s0.x - 2, s0.y - 2), ImVec2(s1.x + 2, s1.y + 2), 6, FOCUS_WIDTH, p.accent);
  paint_text(ImVec2(cap.min.x, cap.centre().y - ts.y / 2), Family::Proportional, BODY_PT, hot ? p.strong_text : p.text,
             caption);
  return box;
}

// Shortens a path to a budget counted in characters, keeping the file name when it fits. With a
// budget of 20, "/data/projects/demo.txt" (23 characters) keeps a head of 20 - 9 - 1 = 10 and
// becomes "/data/proj…/demo.txt". With 12 it keeps only the end: "…ts/demo.txt".
std::string short_path(std::string_view path, std::size_t budget) {
  static constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";
  const std::size_t len = utf8_len(path);
  if (budget >= len) return std::string(path);
  const auto slash = path.rfind('/');
  // With no slash, or only a leading one, the tail is the whole path. That is longer than the
  // budget here, so such a path falls through to the cut from the left.
  const std::string_view tail = (slash == std::string_view::npos || slash == 0) ? path : path.substr(slash);
  const std::size_t tail_len = utf8_len(tail);
  // The margin leaves at least 4 characters of head before the ellipsis; a shorter head would say
  // little about the place.
  if (tail_len + 4 < budget) {
    const std::size_t head = budget - tail_len - 1;
    return std::string(path.substr(0, utf8_offset(path, head))) + std::string(ELLIPSIS) + std::string(tail);
  }
  // Must come before the last line, where budget - 1 would wrap around for 0.
  if (budget == 0) return std::string(ELLIPSIS);
  return std::string(ELLIPSIS) + std::string(path.substr(utf8_offset(path, len - (budget - 1))));
}

}  // namespace ui::widgets
