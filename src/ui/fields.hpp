#pragma once
// Row label: the fixed-width caption at the left of every labelled row.
#include <string>
#include <string_view>

#include "ui/widgets.hpp"

namespace ui::widgets {

inline constexpr float ROW_LABEL_HEIGHT = 22;

// The caption in a box `width` wide, cut with "…" (and the whole caption as
// hover text) when it does not fit.
Response row_label(std::string_view caption, float width);

// The longest start of `text` that, followed by "…", fits `width`; the text
// itself when it fits.
std::string fit_text(theme::Family family, float size, std::string_view text, float width);

}  // namespace ui::widgets
