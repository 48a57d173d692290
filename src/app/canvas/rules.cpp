// The canvas's rules: view arithmetic, the stitch mesh, outline runs, labels,
// steps of rulers and grids, the sew-out read-out and the Select geometry.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <span>

#include "app/canvas/rules.hpp"
#include "ui/widgets.hpp"
#include "ui/degrees.hpp"

namespace app::canvas {
namespace {

constexpr double MM_PER_INCH = 25.4;
// Stitch coordinates are tenths of a millimetre.
constexpr float STITCH_UNITS_PER_MM = 10.0f;

// The text is cut at 63 characters, as snprintf stops at the buffer's size. The format must take
// exactly one double.
std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// A channel scaled toward black or white.
std::uint8_t times(std::uint8_t c, float f) { return static_cast<std::uint8_t>(std::lround(c * f)); }
// Moves the channel a share f of its distance to 255, so an f within 0 to 1 cannot overflow the
// byte: 200 with f 0.35 gives 219.
std::uint8_t lighter(std::uint8_t c, float f) { return static_cast<std::uint8_t>(std::lround(c + (255 - c) * f)); }

}  // namespace

// Indexes by the enum's numeric value, so the rows of TOOLS must stay in the order of the Tool
// enumerators.
const ToolInfo& tool_info(Tool t) { return TOOLS[static_cast<std::size_t>(t)]; }

bool is_drawing_tool(Tool t) {
  return t == Tool::Run || t == Tool::Satin || t == Tool::Fill || t == Tool::Shape || t == Tool::Text;
}

// One notch is 50 * 0.0018 = 0.09, a factor of about 1.094. The exponential makes equal notches up
// and down cancel out.
float wheel_factor(float notches, float pinch) { return std::exp(notches * POINTS_PER_NOTCH * WHEEL_RATE) * pinch; }

std::optional<ZoomPan> zoom_about(float zoom, std::pair<float, float> pan, ImVec2 q, float factor) {
  // Written as a negated comparison so that a NaN factor also counts as no change.
  if (!(std::abs(factor - 1.0f) > ZOOM_DEADBAND)) return std::nullopt;
  // The pan below uses the clamped zoom, not zoom * factor, so pushing against a limit leaves the
  // pan still. With zoom 4, pan 10, pointer 50 and factor 2, z is 8 and the new pan is 50 - 40 / 4
  // * 8 = -30.
  const float z = std::clamp(zoom * factor, ZOOM_MIN, ZOOM_MAX);
  // The design point under the pointer stays under it.
  const float px = q.x - (q.x - pan.first) / zoom * z;
  const float py = q.y - (q.y - pan.second) / zoom * z;
  return ZoomPan{z, {px, py}};
}

float thread_width(float zoom) {
  constexpr float WIDTH_PER_ZOOM = 0.38f, MIN_W = 0.9f, MAX_W = 40.0f;
  // Zoom 4 gives 1.52 points. The lower bound holds below a zoom of about 2.4 and the upper one
  // above about 105.
  return std::clamp(WIDTH_PER_ZOOM * zoom, MIN_W, MAX_W);
}

ImU32 packed(Rgba c) { return ui::widgets::col(c); }

void add_segment(Mesh& m, ImVec2 a, ImVec2 b, float w, ImU32 c, ImVec2 clip_min, ImVec2 clip_max) {
  // Segments shorter than this draw nothing visible.
  constexpr float MIN_LEN = 0.01f;
  // Rejects by the bounding box of the centre line alone and ignores w, so callers with wide
  // threads must pass a clip rectangle already grown. A diagonal that only passes near a corner
  // may still be kept.
  if (std::max(a.x, b.x) < clip_min.x || std::min(a.x, b.x) > clip_max.x || std::max(a.y, b.y) < clip_min.y ||
      std::min(a.y, b.y) > clip_max.y) {
    return;
  }
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len < MIN_LEN) return;
  // Scales the perpendicular to half the width. From (0,0) to (10,0) with w 4, k is 0.2 and n is
  // (0,2), so the quad spans y from -2 to 2. The length check above also keeps this from dividing
  // by zero.
  const float k = w / 2 / len;
  const ImVec2 n(-dy * k, dx * k);
  // The corners go round the quad in order, as QUAD_TRIANGLES splits it along the diagonal from
  // corner 0 to corner 2.
  m.pos.insert(m.pos.end(), {ImVec2(a.x + n.x, a.y + n.y), ImVec2(b.x + n.x, b.y + n.y), ImVec2(b.x - n.x, b.y - n.y),
                             ImVec2(a.x - n.x, a.y - n.y)});
  // One colour for the four positions just added. quads() counts colours and draw_mesh reads pos
  // at four times the quad index, so the two vectors must grow together.
  m.col.push_back(c);
}

void add_square(Mesh& m, ImVec2 p, float h, ImU32 c) {
  m.pos.insert(m.pos.end(), {ImVec2(p.x - h, p.y - h), ImVec2(p.x + h, p.y - h), ImVec2(p.x + h, p.y + h),
                             ImVec2(p.x - h, p.y + h)});
  m.col.push_back(c);
}

namespace {

// Stage colours; the stages not listed keep the thread colour.
std::optional<Rgba> stage_colour(stitch::Stage s) {
  switch (s) {
    case stitch::Stage::Underlay: return ui::theme::hex(0x56aae6);
    case stitch::Stage::Travel: return ui::theme::hex(0xd650aa);
    case stitch::Stage::Tie: return ui::theme::hex(0xf29630);
    case stitch::Stage::Placement:
    case stitch::Stage::TackDown: return ui::theme::hex(0x40b69c);
    case stitch::Stage::FoamCap: return ui::theme::hex(0xa078dc);
    default: return std::nullopt;
  }
}

// Premultiplied like the other colours given to packed(): the channels already carry the alpha and
// stay at or below it, so a change of opacity has to scale them too.
constexpr Rgba UNSEWN{8, 9, 12, 34};
constexpr Rgba JUMP{0x87, 0x23, 0x47, 0x96};
// Used for blocks that have no entry in the pattern's colour list.
constexpr Rgba PAST_BLOCKS = ui::theme::hex(0xa0a0a0);
constexpr Rgba NEEDLE{0x11, 0x15, 0x1d, 0xdc};
// Widths of the plain and unsewn thread, points.
constexpr float PLAIN_MAX = 3.0f, UNSEWN_MAX = 2.0f, JUMP_W = 1.0f;
// Thread shading: below this width the thread is drawn plain.
constexpr float SHADE_FROM = 2.0f;
// The core is 0.45 of the width and is shifted by 0.12 of it on both axes. Its far edge lies at
// most about 0.40 widths off the centre line, so sideways it stays inside the body, whose edge is
// at 0.5.
constexpr float BODY_DARK = 0.62f, CORE_LIGHT = 0.35f, CORE_WIDTH = 0.45f, CORE_SHIFT = 0.12f;

}  // namespace

// Walks the plan once, carrying the pen position, the colour block and its shades from command to
// command. It appends to out without clearing it.
void stitch_mesh(const stitch::Pattern& p, const StitchView& v, Mesh& out) {
  const float w = thread_width(v.zoom);
  // add_segment tests only centre lines, so the clip rectangle is widened by two thread widths to
  // keep threads whose edge still reaches into the canvas.
  const ImVec2 cmin(v.canvas_min.x - 2 * w, v.canvas_min.y - 2 * w), cmax(v.canvas_max.x + 2 * w, v.canvas_max.y + 2 * w);
  const float k = v.zoom / STITCH_UNITS_PER_MM;
  ImVec2 pen{0, 0};
  // Until some command has placed the pen there is no start point, so the first stitch draws
  // nothing and only sets the pen.
  bool has_pen = false;
  std::size_t block = 0;
  const ImU32 unsewn = packed(UNSEWN), jump = packed(JUMP);
  // Zero marks a stage without its own colour; the drawing code below then falls back to the
  // thread colour. The table is indexed by the enum's value.
  std::array<ImU32, 9> stage_cols{};
  for (std::size_t s = 0; s < stage_cols.size(); ++s) {
    if (auto c = stage_colour(static_cast<stitch::Stage>(s))) stage_cols[s] = packed(*c);
  }
  Rgba t = p.colors.empty() ? PAST_BLOCKS : Rgba{p.colors[0].rgb[0], p.colors[0].rgb[1], p.colors[0].rgb[2], 255};
  ImU32 plain = packed(t), body = 0, core = 0;
  // Must run after each change of t, since the loop draws with these packed copies and not with t
  // itself.
  auto shades = [&] {
    plain = packed(t);
    body = packed({times(t.r, BODY_DARK), times(t.g, BODY_DARK), times(t.b, BODY_DARK), 255});
    core = packed({lighter(t.r, CORE_LIGHT), lighter(t.g, CORE_LIGHT), lighter(t.b, CORE_LIGHT), 255});
  };
  shades();
  const bool shaded = v.shading && w > SHADE_FROM;
  const float shift = -CORE_SHIFT * w;
  for (std::size_t i = 0; i < p.stitches.size(); ++i) {
    const stitch::Stitch& st = p.stitches[i];
    // At zoom 4, k is 0.4 points per stitch unit, so an x of 250 (25 mm) lands 100 points right of
    // the origin.
    const ImVec2 q(v.origin.x + static_cast<float>(st.x) * k, v.origin.y + static_cast<float>(st.y) * k);
    switch (st.cmd) {
      case stitch::Cmd::Stitch:
        if (has_pen) {
          const float dx = q.x - pen.x, dy = q.y - pen.y;
          // Short stitches add up because the distance is measured from the pen left behind: with
          // merge_below 1 and steps of 0.4 points along a line, nothing is drawn at 0.4 and 0.8,
          // then one segment of 1.2. With zero the test is never true.
          if (dx * dx + dy * dy < v.merge_below * v.merge_below) continue;  // the pen stays
          // The limit is compared with the index among all commands, not just stitches. A merged
          // segment takes its sewn state from the stitch that completes it.
          if (i >= v.limit) {
            add_segment(out, pen, q, std::min(w, UNSEWN_MAX), unsewn, cmin, cmax);
          } else if (v.stage_colours) {
            // The metadata may be shorter than the stitch list; stitches without an entry count as
            // Top.
            const auto stage = i < p.meta.size() ? p.meta[i].stage : stitch::Stage::Top;
            const ImU32 sc = stage_cols[static_cast<std::size_t>(stage) % stage_cols.size()];
            add_segment(out, pen, q, std::min(w, PLAIN_MAX), sc != 0 ? sc : plain, cmin, cmax);
          } else if (shaded) {
            // Body before core: the quads are painted in the order they are appended, so the light
            // core ends up on top.
            add_segment(out, pen, q, w, body, cmin, cmax);
            add_segment(out, ImVec2(pen.x + shift, pen.y + shift), ImVec2(q.x + shift, q.y + shift), CORE_WIDTH * w,
                        core, cmin, cmax);
          } else {
            add_segment(out, pen, q, std::min(w, PLAIN_MAX), plain, cmin, cmax);
          }
        }
        break;
      case stitch::Cmd::Jump:
        // A jump that is not drawn still moves the pen after the switch; otherwise the next stitch
        // would be drawn from where the jump began.
        if (v.show_jumps && i < v.limit && has_pen) add_segment(out, pen, q, JUMP_W, jump, cmin, cmax);
        break;
      case stitch::Cmd::Trim:
      case stitch::Cmd::Stop: break;
      case stitch::Cmd::ColorChange:
        // Only colour changes advance the colour index. A Stop keeps the current thread, although
        // readout() counts it as a new block.
        ++block;
        t = block < p.colors.size() ? Rgba{p.colors[block].rgb[0], p.colors[block].rgb[1], p.colors[block].rgb[2], 255}
                                    : PAST_BLOCKS;
        shades();
        continue;  // the pen stays
      case stitch::Cmd::End: return;
    }
    pen = q;
    has_pen = true;
  }
}

void needle_mesh(const stitch::Pattern& p, const StitchView& v, Mesh& out) {
  if (v.zoom < NEEDLE_ZOOM) return;
  constexpr float HALF_PER_ZOOM = 0.09f, HALF_MIN = 1.0f, HALF_MAX = 3.5f;
  // The half size stays at 1 point up to a zoom of about 11 and stops growing at 3.5 from about
  // 39.
  const float h = std::clamp(HALF_PER_ZOOM * v.zoom, HALF_MIN, HALF_MAX);
  const ImU32 c = packed(NEEDLE);
  const float k = v.zoom / STITCH_UNITS_PER_MM;
  const std::size_t n = std::min(p.stitches.size(), v.limit);
  for (std::size_t i = 0; i < n; ++i) {
    const stitch::Stitch& st = p.stitches[i];
    if (st.cmd != stitch::Cmd::Stitch) continue;
    const ImVec2 q(v.origin.x + static_cast<float>(st.x) * k, v.origin.y + static_cast<float>(st.y) * k);
    // Tests the centre only, so a square is dropped once its middle leaves the canvas.
    if (q.x < v.canvas_min.x || q.x > v.canvas_max.x || q.y < v.canvas_min.y || q.y > v.canvas_max.y) continue;
    add_square(out, q, h, c);
  }
}

void ScreenPixels::reset(ImVec2 min, ImVec2 max) {
  // Rounding outward covers pixels the rectangle only partly touches: x from 10.4 to 12.2 gives
  // x0_ 10 and w_ 3. An inverted rectangle becomes empty, and first() then reports every point as
  // new.
  x0_ = static_cast<int>(std::floor(min.x));
  y0_ = static_cast<int>(std::floor(min.y));
  w_ = std::max(static_cast<int>(std::ceil(max.x)) - x0_, 0);
  h_ = std::max(static_cast<int>(std::ceil(max.y)) - y0_, 0);
  marked_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), 0);
}

bool ScreenPixels::first(ImVec2 p) {
  // The range is checked in float before converting, because casting an out-of-range or NaN float
  // to int is undefined.
  const float fx = std::floor(p.x) - static_cast<float>(x0_), fy = std::floor(p.y) - static_cast<float>(y0_);
  // Written to hold for NaN too: anything not inside is new.
  if (!(fx >= 0 && fy >= 0 && fx < static_cast<float>(w_) && fy < static_cast<float>(h_))) return true;
  const int x = static_cast<int>(fx), y = static_cast<int>(fy);
  // Marks are stored row by row, w_ to a row, as reset() sized them.
  std::uint8_t& m = marked_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
  if (m) return false;
  m = 1;
  return true;
}

void draw_mesh(ImDrawList* dl, const Mesh& m, ImVec2 by, std::size_t first, std::size_t last) {
  // 16-bit indices address 65,536 vertices per draw command.
  constexpr std::size_t QUADS_PER_CHUNK = 16000;
  // Every vertex samples the font atlas's white pixel, so the texture leaves the vertex colour
  // unchanged.
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  // Lets the default SIZE_MAX mean all quads. When first is at or past last the loop does not run.
  last = std::min(last, m.quads());
  for (std::size_t start = first; start < last; start += QUADS_PER_CHUNK) {
    const std::size_t n = std::min(QUADS_PER_CHUNK, last - start);
    // Reserves six indices and four vertices per quad, and the loop must write exactly that many.
    // A full chunk is 64,000 vertices. The reserve may restart vertex numbering when the backend
    // supports vertex offsets, so base is read after it.
    dl->PrimReserve(static_cast<int>(n * 6), static_cast<int>(n * 4));
    for (std::size_t q = start; q < start + n; ++q) {
      const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
      for (int t : QUAD_TRIANGLES) *dl->_IdxWritePtr++ = static_cast<ImDrawIdx>(base + t);
      // The raw writes do not advance ImGui's vertex counter, so it is moved by hand; without this
      // the next quad would reuse these indices.
      dl->_VtxCurrentIdx += 4;
      for (int k = 0; k < 4; ++k) {
        const ImVec2 p = m.pos[q * 4 + static_cast<std::size_t>(k)];
        dl->_VtxWritePtr->pos = ImVec2(p.x + by.x, p.y + by.y);
        dl->_VtxWritePtr->uv = uv;
        dl->_VtxWritePtr->col = m.col[q];
        ++dl->_VtxWritePtr;
      }
    }
  }
}

std::vector<ImVec2> ellipse_points(ImVec2 c, float rx, float ry) {
  // About one vertex every 3 points of circumference, within bounds.
  constexpr float POINTS_PER_VERTEX = 3.0f;
  constexpr int MIN_N = 32, MAX_N = 512;
  rx = std::max(rx, 0.0f);
  ry = std::max(ry, 0.0f);
  const float around = 2 * std::numbers::pi_v<float> * std::max(rx, ry);
  // A radius of 50 has a circumference of about 314 and gets 104 vertices. A radius of 10 would
  // get 20 and is raised to 32. The first point is not repeated at the end, so the outline must be
  // closed by whoever draws it.
  const int n = std::clamp(static_cast<int>(around / POINTS_PER_VERTEX), MIN_N, MAX_N);
  std::vector<ImVec2> pts;
  pts.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    pts.emplace_back(c.x + rx * static_cast<float>(std::cos(a)), c.y + ry * static_cast<float>(std::sin(a)));
  }
  return pts;
}

std::vector<ImVec2> rounded_rect_points(ImVec2 a, ImVec2 b, float radius) {
  constexpr int CORNER_STEPS = 10;
  // The radius is held to half the shorter side so that opposite arcs cannot overlap: a 40 by 20
  // box with radius 15 uses 10. An inverted box gets 0.
  const float r = std::clamp(radius, 0.0f, std::max(0.0f, std::min(b.x - a.x, b.y - a.y) / 2));
  std::vector<ImVec2> pts;
  // Corner centres clockwise from top-left, each arc a quarter turn.
  const std::array<ImVec2, 4> centres{ImVec2(a.x + r, a.y + r), ImVec2(b.x - r, a.y + r), ImVec2(b.x - r, b.y - r),
                                      ImVec2(a.x + r, b.y - r)};
  for (int c = 0; c < 4; ++c) {
    // Corner 0 starts at pi, pointing left, and each next corner a quarter turn later. With y
    // growing downward, increasing angles run clockwise on the screen.
    const double from = std::numbers::pi * (1.0 + 0.5 * c);
    // A square corner yields one point instead of eleven identical ones.
    if (r <= 0) {
      pts.push_back(centres[static_cast<std::size_t>(c)]);
      continue;
    }
    // Both ends of the arc are included; the straight sides come from joining the last point of
    // one arc to the first of the next.
    for (int k = 0; k <= CORNER_STEPS; ++k) {
      const double t = from + std::numbers::pi / 2 * k / CORNER_STEPS;
      pts.emplace_back(centres[static_cast<std::size_t>(c)].x + r * static_cast<float>(std::cos(t)),
                       centres[static_cast<std::size_t>(c)].y + r * static_cast<float>(std::sin(t)));
    }
  }
  return pts;
}

void dashed_polyline(ImDrawList* dl, const std::vector<ImVec2>& pts, bool closed, ImU32 c, float width, float dash,
                     float gap) {
  if (pts.size() < 2 || dash <= 0) return;
  const float period = dash + gap;
  float phase = 0;  // distance into the current period
  // A closed line has one more segment, from the last point back to the first; the modulo below
  // supplies that end point.
  const std::size_t n = closed ? pts.size() : pts.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    const ImVec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    float at = 0;
    // A segment of zero length skips this loop, which also avoids dividing by len.
    while (at < len) {
      const float in_dash = phase < dash;
      // Each step ends at the next dash or gap boundary or at the segment's end. With dash 4, gap
      // 2 and a segment of 5, it draws 0 to 4, skips 4 to 5 and leaves phase 5, so the next
      // segment opens with the last point of the gap.
      const float room = in_dash ? dash - phase : period - phase;
      const float step = std::min(room, len - at);
      if (in_dash && step > 0) {
        const float t0 = at / len, t1 = (at + step) / len;
        dl->AddLine(ImVec2(a.x + dx * t0, a.y + dy * t0), ImVec2(a.x + dx * t1, a.y + dy * t1), c, width);
      }
      at += step;
      phase = std::fmod(phase + step, period);
    }
  }
}

void text_upward(ImDrawList* dl, ImFont* font, float size, ImVec2 corner, ImU32 c, std::string_view text) {
  // Must be read before AddText, as it marks where the new vertices begin; only those are turned.
  const int first = dl->VtxBuffer.Size;
  dl->AddText(font, size, corner, c, text.data(), text.data() + text.size());
  // A quarter turn counter-clockwise on the screen about the corner.
  for (int i = first; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    const float x = p.x - corner.x, y = p.y - corner.y;
    // A vertex 10 right of and 2 below the corner moves to 2 right of and 10 above it, so the text
    // runs upward from the corner and its height extends to the right.
    p = ImVec2(corner.x + y, corner.y - x);
  }
}

void marker(ImDrawList* dl, ImVec2 p, Rgba head, std::string_view label, Rgba text) {
  constexpr float STEM = 7, STEM_W = 1.2f, HEAD_UP = 14, HEAD_R = 8.5f, SIZE = 11;
  constexpr int SEGMENTS = 24;
  // The head's lower edge is 14 - 8.5 = 5.5 points above p and the stem reaches 7, so the two
  // overlap without a gap.
  const ImVec2 c(p.x, p.y - HEAD_UP);
  dl->AddLine(p, ImVec2(p.x, p.y - STEM), packed(head), STEM_W);
  dl->AddCircleFilled(c, HEAD_R, packed(head), SEGMENTS);
  dl->AddCircle(c, HEAD_R, packed(Rgba{0, 0, 0, 90}), SEGMENTS, 1);
  ImFont* font = ui::theme::font(ui::theme::Family::Proportional, SIZE);
  const float px = ui::theme::text_px(SIZE);
  const ImVec2 ts = font->CalcTextSizeA(px, FLT_MAX, 0, label.data(), label.data() + label.size());
  dl->AddText(font, px, ImVec2(std::round(c.x - ts.x / 2), std::round(c.y - ts.y / 2)), packed(text), label.data(),
              label.data() + label.size());
}

std::vector<std::vector<ImVec2>> strokeable_runs(const std::vector<ImVec2>& pts) {
  // Points nearer than 0.2 points to the last kept one are dropped; a turn
  // whose directions' dot product is below this goes straight back.
  constexpr float NEAR_SQ = 0.04f, BACK_DOT = -0.9999f;
  std::vector<std::vector<ImVec2>> runs;
  std::vector<ImVec2> cur;
  cur.reserve(pts.size());
  auto unit = [](ImVec2 a, ImVec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y, l = std::sqrt(dx * dx + dy * dy);
    return l > 0 ? ImVec2(dx / l, dy / l) : ImVec2(0, 0);
  };
  for (const ImVec2& p : pts) {
    if (!cur.empty()) {
      const float dx = p.x - cur.back().x, dy = p.y - cur.back().y;
      // Measured from the last kept point, not the previous input point, so a run of tiny steps
      // still gets a point once it has moved far enough.
      if (dx * dx + dy * dy < NEAR_SQ) continue;
    }
    if (cur.size() >= 2) {
      const ImVec2 d1 = unit(cur[cur.size() - 2], cur.back()), d2 = unit(cur.back(), p);
      if (d1.x * d2.x + d1.y * d2.y < BACK_DOT) {
        // Copied before cur is moved away. The turning point ends one run and begins the next, so
        // the strokes still meet: (0,0), (10,0), (5,0) becomes (0,0)-(10,0) and (10,0)-(5,0).
        const ImVec2 turn = cur.back();
        runs.push_back(std::move(cur));
        cur = {turn};
      }
    }
    cur.push_back(p);
  }
  runs.push_back(std::move(cur));
  // Single points cannot be stroked. This also removes the empty run left by empty input, so the
  // result can be empty.
  std::erase_if(runs, [](const auto& r) { return r.size() < 2; });
  return runs;
}

std::string thread_label(const design::Thread& t) {
  if (t.code.empty()) return t.name;
  // The trimming below removes the separators left at the ends by an empty brand or name: a code
  // of 1234 alone gives just "1234".
  std::string s = t.brand + " " + t.code + "  " + t.name;
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string length_text(double mm, bool inches) {
  return inches ? fmt("%.2f in", mm / MM_PER_INCH) : fmt("%.1f mm", mm);
}

// Cutting three characters works because " mm" and " in" are equally long. A new unit of another
// length would break it. 12 by 8.5 gives "12.0 × 8.5 mm".
std::string size_label(double w_mm, double h_mm, bool inches) {
  std::string w = length_text(w_mm, inches);
  w.resize(w.size() - 3);  // the unit, once, after the height
  return w + " \u00d7 " + length_text(h_mm, inches);
}

void widget_label(ImDrawList* dl, std::string_view text, ImVec2 pos) {
  constexpr float SIZE = 11, PAD_X = 5, PAD_Y = 2, RADIUS = 4;
  constexpr double OPACITY = 0.92;
  const auto& pal = ui::theme::palette();
  ImFont* font = ui::theme::font(ui::theme::Family::Proportional, SIZE);
  const float px = ui::theme::text_px(SIZE);
  // Measured with the same font and pixel size as the AddText below, so the padded backdrop fits
  // the text.
  const ImVec2 ts = font->CalcTextSizeA(px, FLT_MAX, 0, text.data(), text.data() + text.size());
  dl->AddRectFilled(pos, ImVec2(pos.x + ts.x + 2 * PAD_X, pos.y + ts.y + 2 * PAD_Y), packed(ui::theme::scaled(pal.panel_fill, OPACITY)),
                    RADIUS);
  dl->AddText(font, px, ImVec2(pos.x + PAD_X, pos.y + PAD_Y), packed(pal.strong_text), text.data(),
              text.data() + text.size());
}

RulerSteps ruler_steps(float zoom, bool inches) {
  // The first step at least this many points apart, for labelled and plain ticks.
  constexpr double MAJOR_POINTS = 60, MINOR_POINTS = 7;
  static constexpr std::array<double, 8> MM_STEPS{1, 2, 5, 10, 20, 50, 100, 200};
  static constexpr std::array<double, 7> INCH_STEPS{0.125, 0.25, 0.5, 1, 2, 5, 10};
  const double u = inches ? MM_PER_INCH : 1.0;
  const std::span<const double> steps = inches ? std::span<const double>(INCH_STEPS) : std::span<const double>(MM_STEPS);
  // The largest step stands when none is wide enough. At zoom 4 in millimetres, 10 covers 40
  // points and 20 covers 80, so major is 20; minor is 2, which covers 8. In inches the same zoom
  // gives 1 and 0.125.
  double major = steps.back();
  for (double m : steps) {
    if (m * u * zoom >= MAJOR_POINTS) {
      major = m;
      break;
    }
  }
  // Since the list ascends and the minor threshold is lower, the minor step never exceeds the
  // major one.
  double minor = major;
  for (double n : steps) {
    if (n * u * zoom >= MINOR_POINTS) {
      minor = n;
      break;
    }
  }
  return {major, minor, u};
}

std::string ruler_label(double value) {
  constexpr double WHOLE = 1e-6;
  // Values that round to zero print a positive 0, as a tiny negative would otherwise come out as
  // "-0".
  if (std::abs(value - std::round(value)) < WHOLE) return fmt("%.0f", std::round(value) == 0 ? 0.0 : value);
  std::string s = fmt("%.2f", value);
  while (s.back() == '0') s.pop_back();
  // A value such as 2.999 prints as "3.00" and is stripped to "3.", so the bare point has to go as
  // well.
  if (s.back() == '.') s.pop_back();
  return s;
}

double grid_step(float zoom) {
  constexpr float FINE_ABOVE = 9;
  return zoom > FINE_ABOVE ? 5.0 : 10.0;
}

bool weave_shows(float zoom) {
  constexpr float WEAVE_FROM = 7;
  return zoom >= WEAVE_FROM;
}

double snap_step(float zoom) {
  // The first step at least this many points apart.
  constexpr double MIN_POINTS = 10;
  for (double s : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0}) {
    // At zoom 4 a step of 2 covers 8 points and is too fine, so 5 is chosen; at zoom 120 the
    // finest, 0.1, covers 12. Below zoom 2 the loop finds none and 10 is returned.
    if (s * zoom >= MIN_POINTS) return s;
  }
  return 10.0;
}

std::optional<std::string> readout(const stitch::Pattern& p, const design::Design& d, std::size_t sim_pos) {
  // The position counts commands already run, so the one described is the one before it. Position
  // 0 shows the first command.
  const std::size_t idx = sim_pos == 0 ? 0 : sim_pos - 1;
  if (idx >= p.stitches.size()) return std::nullopt;
  const std::size_t upto = std::min(sim_pos, p.stitches.size());
  std::size_t block = 1;
  for (std::size_t i = 0; i < upto; ++i) {
    const auto c = p.stitches[i].cmd;
    // The bool adds 0 or 1. The command being described is included, so a colour change or stop
    // already reads as the block it opens.
    block += c == stitch::Cmd::Stop || c == stitch::Cmd::ColorChange;
  }
  // One block per colour plus one per Stop: three colours and one Stop make four blocks.
  std::size_t blocks = p.colors.size();
  for (const stitch::Stitch& s : p.stitches) blocks += s.cmd == stitch::Cmd::Stop;
  std::string stage, object;
  if (idx < p.meta.size()) {
    stage = stitch::stage_name(p.meta[idx].stage);
    const std::int32_t o = p.meta[idx].object;
    // The object index is checked at both ends; when it fits no object the name stays empty and
    // the separators remain.
    if (o >= 0 && static_cast<std::size_t>(o) < d.objects.size()) object = d.objects[static_cast<std::size_t>(o)].name;
  }
  std::string what;
  const stitch::Stitch& s = p.stitches[idx];
  switch (s.cmd) {
    case stitch::Cmd::Stitch: {
      what = "first stitch";
      // Searches backward for the last command that moved the needle, passing over trims, stops
      // and colour changes. If there is none, the text stays "first stitch".
      for (std::size_t j = idx; j-- > 0;) {
        const stitch::Stitch& e = p.stitches[j];
        if (e.cmd != stitch::Cmd::Stitch && e.cmd != stitch::Cmd::Jump) continue;
        const double dx = (s.x - e.x) / 10.0, dy = (s.y - e.y) / 10.0;
        // dy is negated because y grows downward, so an upward stitch reads as 90 degrees. Offsets
        // of 30 and -40 units are 3 and -4 mm, giving 5.0 mm at about 53 degrees.
        const double deg = std::atan2(-dy, dx) * 180 / std::numbers::pi;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f mm at ", std::hypot(dx, dy));
        what = buf + ui::widgets::degrees_text(deg);
        break;
      }
      break;
    }
    case stitch::Cmd::Jump: what = "jump"; break;
    case stitch::Cmd::Trim: what = "trim"; break;
    case stitch::Cmd::Stop: what = "stop"; break;
    case stitch::Cmd::ColorChange: what = "colour change"; break;
    case stitch::Cmd::End: what = "end"; break;
  }
  const char* dot = " \u00b7 ";
  return "Block " + std::to_string(block) + " of " + std::to_string(blocks) + dot + stage + dot + object + dot + what;
}

// ---- Select geometry ----

std::optional<std::uint64_t> hit_test(const std::vector<design::EmbObject>& objects, geom::Pt p, double tol) {
  // Segments shorter than this (squared, mm²) count as their first point.
  constexpr double TINY_SQ = 1e-12;
  // Goes from the end of the list to the front, so when objects overlap the later one wins.
  for (std::size_t k = objects.size(); k-- > 0;) {
    const design::EmbObject& o = objects[k];
    if (!o.visible) continue;
    const geom::BBox box = design::object_bbox(o);
    if (box.is_empty()) continue;
    // A cheap box test that spares most objects the building of their outlines. It is grown by the
    // width as well, since thread can reach beyond the outline.
    const geom::BBox grown = box.grown(tol + o.params.width);
    if (p.x < grown.min_x || p.x > grown.max_x || p.y < grown.min_y || p.y > grown.max_y) continue;
    bool hit = false;
    switch (o.shape.kind()) {
      case design::ShapeKind::Area:
      case design::ShapeKind::Column:
      case design::ShapeKind::Text: {
        const geom::RingSet rings = o.rings();
        // A point inside is a hit at once; otherwise one near a closed ring's edge also counts,
        // with twice the tolerance for text.
        if (geom::point_in_rings(rings, p)) {
          hit = true;
          break;
        }
        const double t = o.shape.kind() == design::ShapeKind::Text ? 2 * tol : tol;
        hit = std::ranges::any_of(rings, [&](const geom::Ring& r) { return geom::dist_to_polyline(r, true, p) < t; });
        break;
      }
      case design::ShapeKind::Path: {
        double allow = tol;
        if (o.style == design::params::Style::Zigzag || o.style == design::params::Style::Satin) {
          // Zigzag and satin spread to both sides of the path, so half the wider end is added:
          // tolerance 1 and width 4 allow 3 mm.
          allow += std::max(o.params.width, o.params.width_end.value_or(0.0)) / 2;
        }
        for (const design::FlatPath& fp : o.paths()) {
          if (!fp.pts.empty() && geom::dist_to_polyline(fp.pts, fp.closed, p) < allow) hit = true;
        }
        break;
      }
      case design::ShapeKind::Stitches: {
        // The stitch lines read in place: every line ends in a Stitch.
        const std::vector<design::ManualStitch>& q = o.shape.get_if<design::Stitches>()->pts;
        for (std::size_t i = 0; i + 1 < q.size() && !hit; ++i) {
          // The line from i to i + 1 takes its kind from its end point, so a move that ends in
          // another command cannot be picked.
          if (q[i + 1].cmd != design::ManualCmd::Stitch) continue;
          const geom::Pt a = q[i].p, b = q[i + 1].p, d = b - a;
          const double dist = d.dot(d) < TINY_SQ ? a.dist(p) : geom::dist_to_segment(p, a, b);
          hit = dist < tol;
        }
        break;
      }
    }
    if (hit) return o.id;
  }
  return std::nullopt;
}

double rotate_angle(geom::Pt p, geom::Pt centre, double start_angle, bool snap) {
  constexpr double STEP = std::numbers::pi / 12;  // 15°
  const double a = std::atan2(p.y - centre.y, p.x - centre.x) - start_angle;
  // Snaps the turn since the drag began, not the absolute direction: 0.5 rad is 1.91 steps, which
  // rounds to 2, or 30 degrees. The unsnapped difference is not wrapped and can be a full turn
  // off, which is the same rotation.
  return snap ? std::round(a / STEP) * STEP : a;
}

geom::Pt scale_pivot(const geom::BBox& b, ScaleHandle h) {
  const geom::Pt c = b.centre();
  // The pivot is the side opposite the handle, which therefore stays put: handle {1, -1} pivots on
  // min_x and max_y. An axis the handle does not move uses the centre.
  const double x = h.sx == 0 ? c.x : h.sx < 0 ? b.max_x : b.min_x;
  const double y = h.sy == 0 ? c.y : h.sy < 0 ? b.max_y : b.min_y;
  return {x, y};
}

std::pair<double, double> scale_factors(geom::Pt p, const geom::BBox& start, ScaleHandle h, geom::Pt pivot,
                                        bool proportional) {
  // Factors never shrink below this magnitude; degenerate handle vectors are
  // guarded by the floor; axes thinner than the Select fields' threshold keep
  // their size (a factor would divide by their zero extent).
  constexpr double MIN_FACTOR = 0.02, VEC_FLOOR = 1e-9, THIN_AXIS = 0.01;
  // Maps -1, 0 and 1 to 0, 0.5 and 1, the handle's place along each side of the starting box.
  const double tx = (h.sx + 1) / 2.0, ty = (h.sy + 1) / 2.0;
  const geom::Pt handle{(1 - tx) * start.min_x + tx * start.max_x, (1 - ty) * start.min_y + ty * start.max_y};
  const geom::Pt d = p - pivot, v = handle - pivot;
  double fx = 1, fy = 1;
  if (h.sx != 0 && h.sy != 0 && proportional) {
    // Projects the drag onto the line from pivot to handle. For a 10 by 10 box dragged from its
    // (10,10) corner to (20,10) with the pivot at (0,0), this is 300 / 200 = 1.5 on both axes.
    fx = fy = d.dot(v) / std::max(v.dot(v), VEC_FLOOR);
  } else {
    // The factor turns negative when the pointer crosses the pivot, which mirrors the box.
    // Dividing by a zero extent gives infinity or NaN, and settle() turns that into 1.
    if (h.sx != 0) fx = d.x / v.x;
    if (h.sy != 0) fy = d.y / v.y;
  }
  auto settle = [&](double f, double extent) {
    if (extent < THIN_AXIS || !std::isfinite(f)) return 1.0;
    // Keeps the sign, so a mirrored drag stays mirrored: -0.005 becomes -0.02. A factor of zero
    // would flatten the objects beyond recovery.
    if (std::abs(f) < MIN_FACTOR) return std::signbit(f) ? -MIN_FACTOR : MIN_FACTOR;
    return f;
  };
  return {settle(fx, start.width()), settle(fy, start.height())};
}

std::vector<std::uint64_t> marquee_pick(const design::Design& d, geom::Pt a, geom::Pt b,
                                        std::vector<std::uint64_t> selection, bool add) {
  if (!add) selection.clear();
  const geom::BBox r = geom::BBox::spanning(a, b);
  std::set<std::uint64_t> take;
  for (const design::EmbObject& o : d.objects) {
    if (!o.visible) continue;
    const geom::BBox bb = design::object_bbox(o);
    if (bb.is_empty()) continue;
    // An object must lie wholly inside, with touching edges allowed, but one such object brings in
    // the ids of its whole group.
    if (bb.min_x >= r.min_x && bb.max_x <= r.max_x && bb.min_y >= r.min_y && bb.max_y <= r.max_y) {
      for (std::uint64_t id : d.group_of(o.id)) take.insert(id);
    }
  }
  // A second pass, since the set is ordered by id and not by design order. Ids already selected
  // keep their place and are not added twice.
  for (const design::EmbObject& o : d.objects) {
    if (take.contains(o.id) && std::ranges::find(selection, o.id) == selection.end()) selection.push_back(o.id);
  }
  return selection;
}

SelectionGeometry selection_geometry(const geom::BBox& box, const View& v) {
  // The box stands off the objects by this much; the rotate handle sits above it.
  constexpr float GROW = 4, ROTATE_ABOVE = 26;
  const ImVec2 a = v.to_screen({box.min_x, box.min_y}), b = v.to_screen({box.max_x, box.max_y});
  SelectionGeometry g;
  g.min = ImVec2(a.x - GROW, a.y - GROW);
  g.max = ImVec2(b.x + GROW, b.y + GROW);
  const float cx = (g.min.x + g.max.x) / 2, cy = (g.min.y + g.max.y) / 2;
  // The handle sits 30 points above the objects' top edge: 4 for the grown box and 26 more.
  g.rotate = ImVec2(cx, g.min.y - ROTATE_ABOVE);
  for (std::size_t i = 0; i < SCALE_HANDLES.size(); ++i) {
    const ScaleHandle h = SCALE_HANDLES[i];
    // The sign on each axis picks the low side, the high side or the middle, so {0, -1} sits at
    // the centre of the top edge.
    g.scale[i] = ImVec2(h.sx < 0 ? g.min.x : h.sx > 0 ? g.max.x : cx, h.sy < 0 ? g.min.y : h.sy > 0 ? g.max.y : cy);
  }
  return g;
}

}  // namespace app::canvas
