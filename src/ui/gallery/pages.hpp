#pragma once
// The widget gallery's pages: every widget of the interface kit with sample
// values, drawn into two panels (widgets on the left, properties on the right).
#include <optional>
#include <vector>

#include "ui/colour.hpp"

namespace ui::gallery {

inline constexpr int WINDOW_W = 1180, WINDOW_H = 860;
inline constexpr float PANEL_W = 340;
// Content width of the left panel: its window less the window margins.
inline constexpr float LEFT_PANEL_W = PANEL_W + 120;
inline constexpr float RIGHT_PANEL_W = PANEL_W + 40;

enum class Units { Mm, Inch };
enum class Hoop { Round, Oval, Square };

struct State {
  double density = 0.4, mixed_width = 3, angle = 45, mixed_angle = 0, length = 12.7, count = 3;
  widgets::Rgb fabric{38, 84, 124};
  widgets::Rgb thread{224, 102, 79};
  bool trim = true, tie = false;
  Units units = Units::Mm;
  Hoop hoop = Hoop::Oval;
  std::optional<int> mixed;  // a multi-selection that disagrees
  int tool = 1;
};

using Page = void (*)(State&);

// Buttons, chips, swatches, progress, checkboxes, segmented controls.
void basic_page(State& s);
// Parameter rows, angle rows and plain fields.
void editors_page(State& s);
// Cards with their bodies and the pictograms.
void cards_page(State& s);
// A colour well and an open colour picker.
void colour_page(State& s);

struct Shot {
  const char* name;
  std::vector<Page> left, right;
};
// The gallery's pages, as drawn into the screenshots.
const std::vector<Shot>& shots();

// Both panels of a shot as two windows of the current frame; `focus_left`
// gives the left panel the keyboard focus.
void draw_panels(State& s, const Shot& shot, bool focus_left = false);

}  // namespace ui::gallery
