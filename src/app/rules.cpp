/*
 * Works out the window's numbers from plain inputs: zoom, session tags, panel widths, toast timing
 * and placement, simulation steps and the fitted view. expire_toasts and advance_simulation change
 * what they are given and new_session_tag advances a static counter; the rest just return a
 * result. In a frame, expire_toasts has to run before layout_toasts, since a toast with a negative
 * start has no valid age until it is stamped. Both take the lifetime from toast_life, so a card
 * has faded out by the time it is dropped.
 */
#include "app/rules.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace app {

float zoom_after(float factor, float step) {
  if (step == 0.0f) return 1.0f;
  // Rounded to one decimal, half away from zero.
  const float rounded = std::round((factor + step) * 10.0f) / 10.0f;
  return std::clamp(rounded, ZOOM_MIN, ZOOM_MAX);
}

std::string make_session_tag(std::uint64_t epoch_ms, std::uint64_t counter) {
  // Widths in the format are minimums: a 64-bit time can take 20 digits, plus 3 for the counter
  // and the terminator, which still fits.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%013llu%03llu", static_cast<unsigned long long>(epoch_ms),
                static_cast<unsigned long long>(counter % 1000));
  return buf;
}

std::string new_session_tag() {
  static std::atomic<std::uint64_t> made{0};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // The counter keeps tags made within one millisecond apart; it is atomic, so two threads never
  // draw the same value. A clock set before 1970 counts as 0.
  return make_session_tag(static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0)), made++);
}

// Side panels: a share of the content width within fixed bounds, and a
// resizing range up to a larger share.
SideWidth order_panel_width(float w) {
  // At w = 1000 the share of 190 is raised to 200 and the upper limit is 300. The 220 floor keeps
  // the limit above the minimum on narrow windows.
  return {std::clamp(0.19f * w, 200.0f, 300.0f), 200.0f, std::max(0.3f * w, 220.0f)};
}

SideWidth props_panel_width(float w) {
  return {std::clamp(0.25f * w, 260.0f, 380.0f), 260.0f, std::max(0.36f * w, 280.0f)};
}

double toast_life(const Toast& t) { return t.error ? TOAST_ERROR_LIFE : TOAST_LIFE; }

float toast_opacity(double age, double life) {
  // With a life of 3.6 the fade starts at age 3.0, and age 3.3 gives 0.3 / 0.6 = 0.5.
  if (age > life - TOAST_FADE_OUT) return static_cast<float>(std::max(0.0, (life - age) / TOAST_FADE_OUT));
  return static_cast<float>(std::min(age / TOAST_FADE_IN, 1.0));
}

float toast_wrap(float canvas_width) {
  // Room for the card's icon and margins; never narrower or wider than reads well.
  constexpr float SIDE_ROOM = 120, MIN_WRAP = 240, MAX_WRAP = 640;
  return std::clamp(canvas_width - SIDE_ROOM, MIN_WRAP, MAX_WRAP);
}

bool expire_toasts(std::vector<Toast>& toasts, double now) {
  for (Toast& t : toasts) {
    if (t.start < 0) t.start = now;
  }
  std::erase_if(toasts, [&](const Toast& t) { return now - t.start >= toast_life(t); });
  return !toasts.empty();
}

std::vector<ToastCard> layout_toasts(const std::vector<Toast>& toasts, double now, const Rect& canvas,
                                     const Measure& measure) {
  constexpr float BOTTOM_GAP = 70, CARD_GAP = 8, EXTRA_W = 52, EXTRA_H = 18;
  std::vector<ToastCard> cards;
  const float wrap = toast_wrap(canvas.width());
  const float mid_x = (canvas.x0 + canvas.x1) / 2;
  float y = canvas.y1 - BOTTOM_GAP;
  // Newest first, from the bottom up: y is the lower edge of the next card. The test before the
  // decrement keeps the unsigned k from wrapping, also for an empty list.
  for (std::size_t k = toasts.size(); k-- > 0 && cards.size() < TOASTS_SHOWN;) {
    const Toast& t = toasts[k];
    const auto [tw, th] = measure(t.text, wrap);
    ToastCard c;
    c.index = k;
    c.opacity = toast_opacity(now - t.start, toast_life(t));
    c.wrap = wrap;
    c.text_height = th;
    const float w = tw + EXTRA_W, h = th + EXTRA_H;
    c.rect = {mid_x - w / 2, y - h, mid_x + w / 2, y};
    cards.push_back(c);
    y -= h + CARD_GAP;
  }
  return cards;
}

void advance_simulation(Doc& doc, float dt) {
  if (!doc.sim_playing) return;
  // A time step that is not a number counts as the longest one.
  const float step = std::isnan(dt) ? SIM_MAX_STEP : std::min(dt, SIM_MAX_STEP);
  // sim_frac carries the part of a stitch left over: 0.1 s at speed 25 gives 2.5, so 2 stitches
  // now and 0.5 towards the next frame.
  const float acc = step * doc.sim_speed + doc.sim_frac;
  const float n = acc > 0 ? std::floor(acc) : 0.0f;
  doc.sim_frac = acc - n;
  const std::size_t total = doc.pattern.stitches.size();
  const std::size_t target = doc.sim_pos + static_cast<std::size_t>(n);
  doc.sim_pos = std::min(target, total);
  if (target >= total) {
    doc.sim_playing = false;
    doc.sim_active = false;
  }
}

View fitted_view(const design::Design& design, float canvas_width, float canvas_height) {
  // Shares of the canvas the fitted extent takes, and the zoom bounds.
  constexpr double SHARE_W = 0.84, SHARE_H = 0.80, ZOOM_LO = 0.3, ZOOM_HI = 120;
  geom::BBox box;
  for (const design::EmbObject& o : design.objects) box.extend(design::object_bbox(o));
  const double half_w = design.hoop.width / 2, half_h = design.hoop.height / 2;
  double ext_w = design.hoop.width, ext_h = design.hoop.height;
  if (!box.is_empty() && box.width() >= 1.0) {
    // The view centres on the origin, so the extent is twice the farthest reach: a box from -20 to
    // 70 in a hoop 100 wide needs 140, not 90.
    ext_w = 2 * std::max({std::abs(box.min_x), std::abs(box.max_x), half_w});
    ext_h = 2 * std::max({std::abs(box.min_y), std::abs(box.max_y), half_h});
  }
  // The smaller ratio lets both directions fit; the tiny floor avoids dividing by a zero-sized
  // hoop.
  double z = std::min(canvas_width * SHARE_W / std::max(ext_w, 1e-6), canvas_height * SHARE_H / std::max(ext_h, 1e-6));
  z = std::clamp(z, ZOOM_LO, ZOOM_HI);
  return {static_cast<float>(z), {0.0f, 8.0f}};
}

}  // namespace app
