#pragma once
// The kit's own widgets: free functions that allocate in the toolkit's current
// layout, paint with its painter and return the interaction of their rectangle.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/access.hpp"
#include "ui/theme.hpp"

namespace ui::widgets {

using access::Role;

// The interaction record of one allocated rectangle.
struct Response {
  ImGuiID id = 0;
  ImVec2 min{0, 0}, max{0, 0};
  bool hovered = false;      // pointer over it and the widget enabled
  bool tip_hovered = false;  // pointer over it, enabled or not
  bool clicked = false;      // primary click (or keyboard activation) this frame
  bool pressed = false;      // primary button went down on it this frame
  bool held = false;         // primary button held since pressing on it
  bool focused = false;      // has keyboard focus
  bool focus_visible = false;  // focus shown (keyboard navigation in use)
  bool enabled = true;
  bool changed = false;
  bool clickable = false;    // senses clicks
  std::optional<ImVec2> pointer;  // pointer position while hovered or held

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  ImVec2 centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
  // Union: rectangle bounds, any flag of either.
  Response& operator|=(const Response& o);
};

// What a widget senses.
enum class Sense : std::uint8_t { Hover, Click, Drag };

// Allocates `size` at the cursor of the current layout and reads its interaction.
// Click and Drag widgets are stops of the Tab order and take keyboard focus,
// unless `tab_stop` is false (a caption that forwards its clicks to a control).
// A focused Click widget is clicked by Space or Return.
Response allocate(ImVec2 size, Sense sense, ImGuiID id = 0, bool tab_stop = true);
// Interaction of a rectangle placed by the caller (no layout advance).
Response interact(ImVec2 min, ImVec2 max, ImGuiID id, Sense sense, bool tab_stop = true);

// A palette colour as the toolkit's packed colour (straight alpha).
ImU32 col(theme::Rgba c);
// Painting helpers on the pixel grid (corners rounded to whole pixels):
// rectangle fill, stroke inside or outside the edge, a line centred on the
// points given, focus ring.
void fill_rect(ImVec2 min, ImVec2 max, float radius, theme::Rgba c);
void line(ImVec2 from, ImVec2 to, float width, theme::Rgba c);
void stroke_inside(ImVec2 min, ImVec2 max, float radius, float width, theme::Rgba c);
void stroke_outside(ImVec2 min, ImVec2 max, float radius, float width, theme::Rgba c);
void focus_ring(const Response& r, float grow, float radius);
// Text in a family at a size.
ImVec2 text_size(theme::Family family, float size, std::string_view text);
void paint_text(ImVec2 pos, theme::Family family, float size, theme::Rgba c, std::string_view text);
void paint_text_centred(ImVec2 min, ImVec2 max, theme::Family family, float size, theme::Rgba c, std::string_view text);

// The accessible name of a tooltip: the part before its first two spaces and
// opening parenthesis (a shortcut), or the whole text.
std::string_view tooltip_name(std::string_view tooltip);

// Registers a response's accessible description; the node can be given a value.
access::Node& describe(const Response& r, Role role, std::string_view name,
                       std::optional<bool> selected = std::nullopt);
// Accessibility helpers.
void name(const Response& r, Role role, std::string_view name, std::optional<bool> selected = std::nullopt);
void name_value(const Response& r, std::string_view name, double value);
void name_choice(const Response& r, std::string_view name, std::string_view value);

// Toolkit widgets the shell uses, registered with the accessibility registry:
// a line of text (a Label), a button, a selectable row and text fields. A
// click asked of a button or row clicks it; a focus asked of a field starts
// editing it.
void text(std::string_view text);
bool button(const char* caption, ImVec2 size = ImVec2(0, 0));
bool selectable(const char* label, bool selected);
// A one-line field, named and showing its text to scripts; the hint shows
// while it is empty.
bool text_field(const char* id, std::string_view accessible_name, std::string& value, const char* hint = nullptr);
// The resize callback of a toolkit text field editing a std::string (its user data).
int grow_string(ImGuiInputTextCallbackData* data);
// A multi-line field; the hint shows while it is empty.
bool text_area(const char* id, std::string_view accessible_name, std::string& value, ImVec2 size,
               const char* hint = nullptr);
// Registers the last toolkit item under a role and name, with its hover state
// and the actions asked of it; returns whether a click was asked of it.
bool register_item(Role role, std::string_view name, std::optional<bool> selected = std::nullopt);

// Attaches hover text (also while disabled) and names the response a button with it.
Response tip(const Response& r, std::string_view text);
// Hover text only (also while disabled).
void hover_text(const Response& r, std::string_view text);

Response primary_button(std::string_view caption);
Response icon_button_sized(std::string_view glyph, std::string_view tooltip, bool selected, float size);
void paint_button_bg(ImVec2 min, ImVec2 max, const Response& r, bool selected);
void paint_tool_bg(ImVec2 min, ImVec2 max, const Response& r, bool selected);
Response chip(std::string_view text);
Response pill(std::string_view text, theme::Rgba text_colour, theme::Rgba fill);
Response needle_chip(std::uint8_t needle);
// A clickable colour dot; colour is RGB.
Response swatch(theme::Rgba colour, bool selected, std::string_view accessible_name, float size);
Response swatch_mark(theme::Rgba colour, float size);
Response faint(std::string_view text);
void hairline();
Response progress(std::string_view label, double fraction);
Response checkbox(bool& value, std::string_view caption);

// Shortens a path to at most `budget` characters (not bytes), keeping its last
// component where it fits.
std::string short_path(std::string_view path, std::size_t budget);

// Clamped fraction and whole percentage shown by the progress row.
double progress_fraction(double fraction);
int progress_percent(double fraction);

}  // namespace ui::widgets
