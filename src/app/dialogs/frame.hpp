#pragma once
// The dialogs' shared frame: its measures as pure functions, and the text
// routines every dialog body uses.
#include <optional>
#include <string_view>

#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace app::dialogs {

// The card's width for a window content width and the dialog's maximum.
float dialog_width(float window_width, float max_width);
// The card's offset below the window top: under the title band when it has a
// height this frame, else a fixed margin.
float dialog_top(float title_bottom, float title_height);
// The height the card may take: the window bottom less the offset and margins.
float height_budget(float window_bottom, float top);
// The body's height limit: the budget less the title row and the footer (the
// footer height remembered from the last frame, or a first guess).
float body_limit(float budget, float title_used, std::optional<float> footer_height);

// Icon-font glyphs the dialogs use.
inline constexpr char32_t GLYPH_INFO = 0xE2CE, GLYPH_WARNING = 0xE4E0, GLYPH_CLOSE = 0xE4F6, GLYPH_JOB = 0xE2B2,
                          GLYPH_TRASH = 0xE4A6, GLYPH_EXPORT = 0xEAF0, GLYPH_FOLDER = 0xE256, GLYPH_CHECK = 0xE182,
                          GLYPH_PAUSE = 0xE57E, GLYPH_SEARCH = 0xE30C;

// A section heading inside a body.
void heading(std::string_view text);
// A heading followed by an info glyph explaining it.
void heading_with_note(std::string_view text, std::string_view note);
// An info glyph whose hover text and accessible name are the text.
ui::widgets::Response info(std::string_view text);
// An icon and a wrapping line of text in one colour.
void note(char32_t glyph, ui::theme::Rgba colour, std::string_view text);
// Faint secondary text that scripts can read.
ui::widgets::Response faint(std::string_view text);
// A wrapping label in the semibold family.
void semibold(std::string_view text, float size, ui::theme::Rgba colour, float wrap_width);
// A one-line text field `width` wide showing the hint while empty.
bool hinted_field(const char* id, std::string_view name, std::string& value, float width, const char* hint);
// A plain footer button at least 28 points high.
bool plain_button(const char* caption);
// The width a plain button of this caption takes.
float plain_width(std::string_view caption);
// The width the primary button of this caption takes.
float primary_width(std::string_view caption);
// The last drawn widget as a response, for naming it to the accessibility tree.
ui::widgets::Response last_item();
// Gives the widget's accessible node another name (an icon button is named by its hover text).
void rename(const ui::widgets::Response& r, std::string_view name);
// "s" unless the count is one.
inline const char* plural(std::size_t n) { return n == 1 ? "" : "s"; }

}  // namespace app::dialogs
