#pragma once
// The measurable rules of the window, kept apart from drawing so they can be
// checked without a display.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/app.hpp"

namespace app {

// Interface zoom: a step of 0 resets to 1; otherwise factor + step rounded to
// one decimal and held within ZOOM_MIN..ZOOM_MAX.
inline constexpr float ZOOM_MIN = 0.8f, ZOOM_MAX = 1.6f;
float zoom_after(float factor, float step);

// The session tag: milliseconds since the epoch in 13 digits, then a
// per-process counter modulo 1000 in 3 digits.
std::string make_session_tag(std::uint64_t epoch_ms, std::uint64_t counter);
// The next tag of this process (counts the application objects made).
std::string new_session_tag();

// Default width and width range of a resizable side panel.
struct SideWidth {
  float initial = 0, min = 0, max = 0;
};
// The left "order" panel and the right "props" panel for a content width w.
SideWidth order_panel_width(float w);
SideWidth props_panel_width(float w);

// Toasts.
inline constexpr double TOAST_LIFE = 3.6, TOAST_ERROR_LIFE = 6.0;
inline constexpr double TOAST_FADE_IN = 0.15, TOAST_FADE_OUT = 0.6;
inline constexpr std::size_t TOASTS_SHOWN = 3;
// A toast shows at most this many characters, a few lines of its card: the
// rest of a message quoting data (a path, a list of files) is cut.
inline constexpr std::size_t TOAST_CHARS = 400;
// A name from data (a file or an object) within a message.
inline constexpr std::size_t SHOWN_NAME_CHARS = 80;
// A path from data: two lines of a dialog, its head and its file name kept.
inline constexpr std::size_t SHOWN_PATH_CHARS = 160;
double toast_life(const Toast& t);
// Opacity at an age for a life.
float toast_opacity(double age, double life);
// Text wrap width on a canvas of that width.
float toast_wrap(float canvas_width);
// Stamps toasts first seen now, drops expired ones; false when none is left.
bool expire_toasts(std::vector<Toast>& toasts, double now);
// One card to paint, newest first.
struct ToastCard {
  std::size_t index = 0;  // into the toast list
  Rect rect;
  float opacity = 1;
  float wrap = 0;
  float text_height = 0;
};
// Lays out the cards over the bottom of the canvas; `measure` gives the text
// size of a text wrapped at a width.
using Measure = std::function<std::pair<float, float>(const std::string& text, float wrap)>;
std::vector<ToastCard> layout_toasts(const std::vector<Toast>& toasts, double now, const Rect& canvas,
                                     const Measure& measure);

// Advances the sew-out simulation by one frame's time step.
inline constexpr float SIM_MAX_STEP = 0.1f;  // seconds: a slow frame moves no further
void advance_simulation(Doc& doc, float dt);

// The view that shows the hoop and the design around the hoop centre.
struct View {
  float zoom = 4.0f;
  std::pair<float, float> pan{0, 8};
};
View fitted_view(const design::Design& design, float canvas_width, float canvas_height);

}  // namespace app
