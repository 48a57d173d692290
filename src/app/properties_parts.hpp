#pragma once
// Small drawing helpers shared by the properties panel's files.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace app::properties {

// Point sizes of the panel's texts.
inline constexpr float NOTE_PT = 11, BODY_PT = 13;

// The pattern with each "{}" replaced by the next argument, in order.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args);
// A whole number as text.
std::string num(std::uint64_t n);

// A wrapping text in a colour and size, reported as a label.
void note(std::string_view text, ui::theme::Rgba colour, float size = NOTE_PT);
// The faint wrapping note.
void faint_note(std::string_view text);
// The row label of a labelled row; the content follows on the same line.
void row_caption(std::string_view label);
// Starts the next item on the same line when `width` still fits, else on a new line.
void wrap_next(float width, bool first);
// A small push button registered by its caption, with optional hover text
// (shown also while disabled); true when clicked.
bool small_button(std::string_view caption, bool enabled = true, std::string_view tooltip = {});
// The width a small button of the caption takes.
float small_button_width(std::string_view caption);

// The warning row: the warning glyph and the wrapping text, in the warning colour.
void warn(std::string_view text);
// The result row: a faint arrow glyph and the wrapping text at the note size.
void outcome(std::string_view text);

}  // namespace app::properties
