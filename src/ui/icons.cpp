/*
 * Builds small pictograms as lists of strokes, fills and rounded rectangles, then draws them
 * through an ImGui draw list. The icon functions only compute geometry inside the rectangle they
 * are given, and paint turns the result into draw calls in list order. Each builder first insets
 * its rectangle, and many share the same wavy outline. Styles without a drawing of their own fall
 * back to the stitch icons. Nothing is kept between calls. The last two functions make text for
 * icon-font glyphs instead.
 */
#include "ui/icons.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "text/utf8.hpp"
#include "ui/widgets.hpp"

namespace ui::icons {
namespace {

using theme::Rgba;
using theme::scaled;
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TAU = 2 * PI;

// Insets of the inner rectangle, as fractions of the rectangle's width.
constexpr float INSET_STYLE = 0.16f, INSET_TOOL = 0.18f, INSET_DIRECTION = 0.2f;
// The blob outline: 24 points, radius varying by 12 % with three lobes.
constexpr int BLOB_POINTS = 24;
// The radius swings between 0.76 and 1.0 times the requested one, so the outline never reaches
// beyond it.
constexpr float BLOB_BASE = 0.88f, BLOB_WAVE = 0.12f, BLOB_PHASE = 0.6f;
// Faded outline strengths.
constexpr double OUTLINE_FADE = 0.75, UNDERLAY_FADE = 0.45, GUIDE_FADE = 0.7, APPLIQUE_FILL = 0.22;

struct Inner {
  float x0, y0, x1, y1, w, h, cx, cy;
};

Inner inner(Rect r, float fraction) {
  const float d = (r.x1 - r.x0) * fraction;
  Inner i{r.x0 + d, r.y0 + d, r.x1 - d, r.y1 - d, 0, 0, 0, 0};
  i.w = i.x1 - i.x0;
  i.h = i.y1 - i.y0;
  i.cx = (i.x0 + i.x1) / 2;
  i.cy = (i.y0 + i.y1) / 2;
  return i;
}

// Paint skips strokes of width 0, so a transparent one costs no draw call.
Stroke stroke(std::vector<Pt> pts, float width, Rgba c, bool closed = false) {
  // A fully transparent stroke has no width.
  if (c == Rgba{0, 0, 0, 0}) width = 0;
  return Stroke{std::move(pts), closed, width, c};
}

// The points lie 15 degrees apart and the first isn't repeated at the end. Callers have to close
// the stroke or append the first point themselves.
std::vector<Pt> blob(const Inner& i, float radius) {
  std::vector<Pt> pts;
  for (int k = 0; k < BLOB_POINTS; ++k) {
    const float t = TAU * static_cast<float>(k) / BLOB_POINTS;
    const float r = radius * (BLOB_BASE + BLOB_WAVE * std::sin(3 * t + BLOB_PHASE));
    pts.push_back({i.cx + r * std::cos(t), i.cy + r * std::sin(t)});
  }
  return pts;
}

// Cuts a polyline into dashes along its length.
void dashed(Shapes& out, const std::vector<Pt>& line, float dash, float gap, float width, Rgba c) {
  // Walks the line with `left` as the length remaining in the current dash or gap. It carries over
  // from one segment to the next, so a dash can bend round a corner. With dash 2.5 and gap 2, a
  // line of 10 gives 0 to 2.5, 4.5 to 7 and a shortened 9 to 10. Dash and gap must not both be 0,
  // or the walk would never advance.
  bool on = true;
  float left = dash;
  std::vector<Pt> cur{line.empty() ? Pt{} : line[0]};
  for (std::size_t k = 1; k < line.size(); ++k) {
    Pt a = line[k - 1];
    const Pt b = line[k];
    float seg = std::hypot(b.x - a.x, b.y - a.y);
    while (seg > 0) {
      const float take = std::min(seg, left);
      const float f = take / seg;
      const Pt m{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
      if (on) cur.push_back(m);
      seg -= take;
      left -= take;
      a = m;
      // The tolerance ends a dash that rounding left a hair short, instead of carrying a sliver
      // into the next segment.
      if (left <= 1e-6f) {
        if (on && cur.size() > 1) out.push_back(stroke(cur, width, c));
        on = !on;
        left = on ? dash : gap;
        cur = {m};
      }
    }
  }
  // The line may end in the middle of a dash, which is still pending here. An empty line has just
  // the placeholder point and draws nothing.
  if (on && cur.size() > 1) out.push_back(stroke(cur, width, c));
}

// Half the length of a circle's chord at the given distance from the centre: radius 5 and offset 3
// give 4. Beyond the circle the clamp gives 0 rather than the root of a negative number.
float chord(float radius, float offset) { return std::sqrt(std::max(0.f, radius * radius - offset * offset)); }

// One full sine wave cut into 24 pieces. Two pieces are drawn and two skipped in turn, which
// leaves six dashes.
void running(Shapes& out, const Inner& i, Rgba c) {
  constexpr int N = 24;
  std::vector<Pt> p;
  for (int k = 0; k <= N; ++k) {
    const float t = static_cast<float>(k) / N;
    p.push_back({i.x0 + i.w * t, i.cy + 0.32f * i.h * std::sin(TAU * t)});
  }
  for (int n = 0; n < N; ++n) {
    if ((n / 2) % 2 == 0) out.push_back(stroke({p[n], p[n + 1]}, 1.6f, c));
  }
}

// Ten points climb from the bottom edge, switching between 22 % and 78 % of the width. The added
// sine is 0 at both ends and largest in the middle, so the column bows to the right; its outermost
// point, k = 5, lies at about 96 % of the width.
void satin(Shapes& out, const Inner& i, Rgba c) {
  std::vector<Pt> p;
  for (int k = 0; k <= 9; ++k) {
    const float x = (k % 2 == 0 ? i.x0 + 0.22f * i.w : i.x1 - 0.22f * i.w) +
                    0.18f * i.w * std::sin(20.f * static_cast<float>(k) * PI / 180);
    p.push_back({x, i.y1 - i.h * static_cast<float>(k) / 9});
  }
  out.push_back(stroke(p, 1.6f, c));
}

void fill_tool(Shapes& out, const Inner& i, Rgba c) {
  std::vector<Pt> ring;
  for (int k = 0; k < 20; ++k) {
    const float t = 18.f * static_cast<float>(k) * PI / 180;
    const float r = (i.w / 2) * (0.86f + 0.14f * std::sin(3 * t));
    ring.push_back({i.cx + r * std::cos(t), i.cy + r * std::sin(t)});
  }
  out.push_back(stroke(ring, 1.3f, c, true));
  // Five rows, the middle one exactly at the centre. Each row's half length s comes from an
  // ellipse, so rows get shorter towards the top and bottom.
  for (int j = 0; j < 5; ++j) {
    const float y = i.y0 + i.h * (static_cast<float>(j) + 0.75f) / 5.5f;
    const float q = (y - i.cy) / (0.55f * i.h);
    const float s = 0.43f * i.w * std::sqrt(std::max(0.f, 1 - q * q));
    const float end = i.cx + s;
    // Dashes are 3 long at a pitch of 4.5 and odd rows start 2 further in, like bricks. These are
    // fixed lengths, so a larger icon gets more dashes, not longer ones. The last dash may be
    // clipped, but the loop condition keeps it longer than 2.5.
    for (float a = i.cx - s + (j % 2 ? 2.f : 0.f); a + 2.5f < end; a += 4.5f) {
      out.push_back(stroke({{a, y}, {std::min(a + 3, end), y}}, 1.2f, c));
    }
  }
}

}  // namespace

// Any kind other than 1 or 2 gives the running stitch, which style_icon relies on for its own
// default.
Shapes stitch_icon(Rect r, int kind, Rgba c) {
  const Inner i = inner(r, INSET_TOOL);
  Shapes out;
  if (kind == 1) {
    satin(out, i, c);
  } else if (kind == 2) {
    fill_tool(out, i, c);
  } else {
    running(out, i, c);
  }
  return out;
}

Shapes style_icon(Rect r, int style, Rgba c) {
  const Inner i = inner(r, INSET_STYLE);
  Shapes out;
  switch (style) {
    case 1: {  // bean
      std::vector<Pt> p;
      for (int k = 0; k <= 18; ++k) {
        const float t = static_cast<float>(k) / 18;
        p.push_back({i.x0 + i.w * t, i.cy + 0.3f * i.h * std::sin(TAU * t)});
      }
      // Leaves out every third of the 18 pieces, so six thick dashes of two pieces remain.
      for (int n = 0; n < 18; ++n) {
        if (n % 3 != 2) out.push_back(stroke({p[n], p[n + 1]}, 2.6f, c));
      }
      return out;
    }
    case 2: {  // zigzag
      std::vector<Pt> p;
      for (int k = 0; k <= 7; ++k) {
        p.push_back({i.x0 + i.w * static_cast<float>(k) / 7, i.cy + (k % 2 == 0 ? 0.22f : -0.22f) * i.h});
      }
      out.push_back(stroke(p, 1.4f, c));
      return out;
    }
    // Passes the full rectangle r, not the inner one, because stitch_icon applies its own inset.
    case 3: return stitch_icon(r, 1, c);
    case 4: return stitch_icon(r, 2, c);
    case 5: {  // satin fill
      out.push_back(stroke(blob(i, i.w / 2), 1.1f, scaled(c, OUTLINE_FADE), true));
      const float lim = 0.44f * i.w;
      // Offsets start at w/11 - 0.44w, about -0.35w, and grow by w/5.5, which gives five lines.
      // Each offset moves the midpoint down the falling diagonal (0.7071 is the cosine of 45
      // degrees), and the line itself runs along the rising one, cut to 96 % of the chord.
      for (float e = i.w / 11 - lim; e < lim; e += i.w / 5.5f) {
        const Pt m{i.cx + 0.7071f * e, i.cy + 0.7071f * e};
        const float half = 0.96f * chord(lim, e);
        out.push_back(stroke({{m.x - 0.7071f * half, m.y + 0.7071f * half}, {m.x + 0.7071f * half, m.y - 0.7071f * half}},
                             1.2f, c));
      }
      return out;
    }
    case 6:  // contour
      for (float f : {1.f, 0.68f, 0.36f}) out.push_back(stroke(blob(i, f * i.w / 2), 1.2f, c, true));
      return out;
    case 7: {  // guided
      out.push_back(stroke(blob(i, i.w / 2), 1.1f, scaled(c, OUTLINE_FADE), true));
      // Four rows, 0.19 of the height apart, that arch upwards because y grows downwards and the
      // sine is negative. Points outside the ellipse are dropped, which trims each row to the
      // shape; a row needs two points left to be drawn.
      for (float t : {-1.5f, -0.5f, 0.5f, 1.5f}) {
        const float off = t * 0.19f * i.h;
        std::vector<Pt> row;
        for (int k = 0; k <= 12; ++k) {
          const float x = i.x0 + (0.08f + 0.84f * static_cast<float>(k) / 12) * i.w;
          const float y = i.cy + off + 0.16f * i.h * std::sin(-PI * static_cast<float>(k) / 12);
          const float q = (y - i.cy) / (0.5f * i.h);
          if (std::abs(x - i.cx) < 0.44f * i.w * std::sqrt(std::max(0.f, 1 - q * q))) row.push_back({x, y});
        }
        if (row.size() > 1) out.push_back(stroke(row, 1.2f, c));
      }
      return out;
    }
    case 8: {  // motif
      out.push_back(stroke(blob(i, i.w / 2), 1.1f, scaled(c, OUTLINE_FADE), true));
      for (float f : {0.28f, 0.5f, 0.72f}) {
        const float y = i.y0 + f * i.h;
        const float q = std::clamp((y - i.cy) / (0.5f * i.h), -1.f, 1.f);
        const float half = 0.44f * i.w * std::sqrt(std::max(0.f, 1 - q * q));
        // Diamonds 4 wide at a pitch of 5. The condition tests the right tip, so none sticks out
        // past the row's end.
        for (float a = i.cx - half + 2; a + 4 < i.cx + half; a += 5) {
          out.push_back(stroke({{a, y}, {a + 2, y - 2}, {a + 4, y}, {a + 2, y + 2}}, 1.0f, c, true));
        }
      }
      return out;
    }
    case 9: {  // stipple
      out.push_back(stroke(blob(i, i.w / 2), 1.1f, scaled(c, OUTLINE_FADE), true));
      std::vector<Pt> p;
      // One and a half turns with unequal frequencies, so the curve wanders and crosses itself
      // instead of closing. Its radius stays between 0.03 and 0.3 of the width, inside the
      // outline, whose smallest radius is 0.38.
      for (int k = 0; k <= 60; ++k) {
        const float t = 1.5f * TAU * static_cast<float>(k) / 60;
        const float rr = 0.3f * i.w * (0.55f + 0.45f * std::sin(2.3f * t));
        p.push_back({i.cx + rr * std::cos(1.7f * t), i.cy + rr * std::sin(2.1f * t)});
      }
      out.push_back(stroke(p, 1.1f, c));
      return out;
    }
    case 10: {  // applique
      const float hw = 0.46f * i.w, hh = 0.46f * i.h;
      const Rect box{i.cx - hw, i.cy - hh, i.cx + hw, i.cy + hh};
      // The faint fill goes in first because shapes are painted in order; the border and the
      // dashes must lie on top of it.
      out.push_back(RoundRect{box, 4, true, 0, scaled(c, APPLIQUE_FILL)});
      out.push_back(RoundRect{box, 4, false, 2.2f, c});
      const float d = 3.5f;
      const Rect in{box.x0 + d, box.y0 + d, box.x1 - d, box.y1 - d};
      // The first corner is repeated at the end because dashed treats its line as open.
      dashed(out, {{in.x0, in.y0}, {in.x1, in.y0}, {in.x1, in.y1}, {in.x0, in.y1}, {in.x0, in.y0}}, 2, 2, 1.0f, c);
      return out;
    }
    default: return stitch_icon(r, 0, c);
  }
}

Shapes underlay_icon(Rect r, int kind, Rgba c) {
  const Inner i = inner(r, INSET_STYLE);
  Shapes out;
  out.push_back(stroke(blob(i, i.w / 2), 1.0f, scaled(c, UNDERLAY_FADE), true));
  constexpr float W = 1.3f;
  switch (kind) {
    case 0: dashed(out, {{i.cx, i.y0 + 3}, {i.cx, i.y1 - 3}}, 2.5f, 2, W, c); break;
    case 1: {
      auto p = blob(i, 0.72f * i.w / 2);
      // Without the repeated first point the dashes would leave the outline's last side empty.
      p.push_back(p.front());
      dashed(out, p, 2.5f, 2, W, c);
      break;
    }
    case 2: {
      std::vector<Pt> p;
      for (int k = 0; k <= 6; ++k) {
        // Seven points from 3 below the top to 3 above the bottom, alternating left and right. The
        // swing is widest at the centre, where k = 3 lies 0.308 of the width to the right.
        const float y = i.y0 + 3 + (i.h - 6) * static_cast<float>(k) / 6;
        const float u = std::clamp((y - i.cy) / (i.h / 2), -1.f, 1.f);
        const float dx = 0.7f * 0.44f * i.w * std::sqrt(std::max(0.f, 1 - u * u));
        p.push_back({k % 2 == 0 ? i.cx - dx : i.cx + dx, y});
      }
      out.push_back(stroke(p, W, c));
      break;
    }
    default: {
      const float lim = 0.44f * i.w;
      const float step = i.w / 3.5f;
      // Kind 3 and unknown kinds get upright lines. Offsets start near -0.3w and grow by w/3.5,
      // which gives three lines, each cut to 96 % of its chord.
      for (float cc = step / 2 - lim; cc < lim; cc += step) {
        const float e = 0.96f * chord(lim, cc);
        out.push_back(stroke({{i.cx - cc, i.cy - e}, {i.cx - cc, i.cy + e}}, W, c));
      }
    }
  }
  return out;
}

Shapes direction_icon(Rect r, Rgba c) {
  const Inner i = inner(r, INSET_DIRECTION);
  // The arrow covers k on each axis, so its diagonal length is the inner width: a 40-pixel
  // rectangle has an inner width of 24, k is about 17 and the arrow is 24 long. The two guides are
  // 0.6 of that length.
  const float k = 0.7071f * i.w;
  Shapes out;
  const Rgba guide = scaled(c, GUIDE_FADE);
  for (float s : {-1.f, 1.f}) {
    const Pt m{i.cx + s * 0.26f * k, i.cy + s * 0.26f * k};
    out.push_back(stroke({{m.x - 0.3f * k, m.y + 0.3f * k}, {m.x + 0.3f * k, m.y - 0.3f * k}}, 1.2f, guide));
  }
  const Pt tip{i.cx + k / 2, i.cy - k / 2};
  out.push_back(stroke({{i.cx - k / 2, i.cy + k / 2}, tip}, 1.6f, c));
  constexpr float HEAD = 3.6f;
  // A diamond centred on the tip. Its points run clockwise on screen, the order ImGui expects for
  // smooth edges on filled shapes.
  out.push_back(Fill{{{tip.x, tip.y - HEAD}, {tip.x + HEAD, tip.y}, {tip.x, tip.y + HEAD}, {tip.x - HEAD, tip.y}}, c});
  return out;
}

void paint(ImDrawList* d, const Shapes& shapes) {
  for (const Shape& s : shapes) {
    if (const auto* st = std::get_if<Stroke>(&s)) {
      // Drops strokes that would show nothing: those that stroke() gave no width and those with
      // fewer than two points.
      if (st->width <= 0 || st->points.size() < 2) continue;
      std::vector<ImVec2> pts;
      for (const Pt& p : st->points) pts.emplace_back(p.x, p.y);
      d->AddPolyline(pts.data(), static_cast<int>(pts.size()), widgets::col(st->colour),
                     st->closed ? ImDrawFlags_Closed : ImDrawFlags_None, st->width);
    } else if (const auto* f = std::get_if<Fill>(&s)) {
      std::vector<ImVec2> pts;
      for (const Pt& p : f->points) pts.emplace_back(p.x, p.y);
      // Handles convex outlines only; a concave Fill would be drawn wrongly.
      d->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), widgets::col(f->colour));
    } else if (const auto* rr = std::get_if<RoundRect>(&s)) {
      const ImVec2 a(rr->rect.x0, rr->rect.y0), b(rr->rect.x1, rr->rect.y1);
      // A filled rectangle ignores its width, so the 0 given for the applique fill doesn't hide
      // it.
      if (rr->filled) {
        d->AddRectFilled(a, b, widgets::col(rr->colour), rr->radius);
      } else if (rr->width > 0) {
        d->AddRect(a, b, widgets::col(rr->colour), rr->radius, 0, rr->width);
      }
    }
  }
}

void paint_stitch_icon(ImDrawList* d, Rect r, int kind, Rgba c) { paint(d, stitch_icon(r, kind, c)); }
void paint_style(ImDrawList* d, Rect r, int style, Rgba c) { paint(d, style_icon(r, style, c)); }
void paint_underlay(ImDrawList* d, Rect r, int kind, Rgba c) { paint(d, underlay_icon(r, kind, c)); }
void paint_direction(ImDrawList* d, Rect r, Rgba c) { paint(d, direction_icon(r, c)); }

std::string glyph(char32_t c) {
  std::string out;
  text::utf8::append(out, c);
  return out;
}

// The two spaces separate icon and caption, and they stay even when the caption is empty.
std::string label(std::string_view glyph, std::string_view caption) {
  return std::string(glyph) + "  " + std::string(caption);
}

}  // namespace ui::icons
