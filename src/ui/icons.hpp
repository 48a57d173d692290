#pragma once
// Pictograms: small line drawings of stitch types, underlays, stitch tools and
// the stitch direction, built as shapes and painted into a rectangle.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/theme.hpp"

struct ImDrawList;

namespace ui::icons {

struct Pt {
  float x = 0, y = 0;
};
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A polyline stroked centred on its path.
struct Stroke {
  std::vector<Pt> points;
  bool closed = false;
  float width = 1;
  theme::Rgba colour;
};
// A filled convex polygon.
struct Fill {
  std::vector<Pt> points;
  theme::Rgba colour;
};
// A rounded rectangle, filled or outlined.
struct RoundRect {
  Rect rect;
  float radius = 0;
  bool filled = false;
  float width = 0;  // stroke width when outlined
  theme::Rgba colour;
};
using Shape = std::variant<Stroke, Fill, RoundRect>;
using Shapes = std::vector<Shape>;

// Stitch tool kinds: 0 running stitch, 1 satin, 2 fill.
Shapes stitch_icon(Rect r, int kind, theme::Rgba c);
// Stitch types by their order (0 Run ... 10 Applique); others draw Run.
Shapes style_icon(Rect r, int style, theme::Rgba c);
// Underlay kinds by their order (0 Center, 1 Edge, 2 Zigzag, 3 Fill); 3 and above draw Fill.
Shapes underlay_icon(Rect r, int kind, theme::Rgba c);
Shapes direction_icon(Rect r, theme::Rgba c);

void paint(ImDrawList* painter, const Shapes& shapes);
void paint_stitch_icon(ImDrawList* painter, Rect r, int kind, theme::Rgba c);
void paint_style(ImDrawList* painter, Rect r, int style, theme::Rgba c);
void paint_underlay(ImDrawList* painter, Rect r, int kind, theme::Rgba c);
void paint_direction(ImDrawList* painter, Rect r, theme::Rgba c);

// The UTF-8 text of one code point (an icon glyph).
std::string glyph(char32_t code_point);

// A glyph caption: the glyph, two spaces, the caption.
std::string label(std::string_view glyph, std::string_view caption);

}  // namespace ui::icons
