// One row of the sequence list: number, thumbnail, name with its badge, and
// the stitch count or the visibility and lock toggles.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "app/panels/status_bar.hpp"
#include "app/sequence/list.hpp"
#include "design/params.hpp"
#include "ui/icons.hpp"

namespace app::sequence {

namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;
using ui::theme::Rgba;

constexpr float ROW_H = 28;
constexpr float ROW_RADIUS = 6;
constexpr float FOCUS_GROW = 2, FOCUS_RADIUS = 8;
// Left edge to: the row number's right edge, the thumbnail's centre, the name.
constexpr float NUMBER_RIGHT = 18, THUMB_CENTRE = 32, NAME_LEFT = 46;
// The name line is never narrower than up to this far from the left edge.
constexpr float NAME_MIN_RIGHT = 60;
constexpr float THUMB_SIZE = 20;
// The drawing inside the thumbnail leaves 2 points each side.
constexpr float THUMB_INSET = 4;
// Outlines smaller than this (mm) draw the kind pictogram instead.
constexpr double THUMB_MIN_MM = 0.01;
// Luminance below which a thread is lightened in the dark theme, and above
// which it is outlined in the light theme.
constexpr double DARK_THREAD = 70, PALE_THREAD = 200;
constexpr double LIGHTEN = 0.45;
constexpr float PALE_OUTLINE = 1, PALE_UNDERLINE = 3.2f, LINE_WIDTH = 1.8f;
// Right side: the count's inset from the right edge, the step of each glyph
// before it and its centre offset, the gap before the name, and the room kept
// for the toggles.
constexpr float COUNT_INSET = 4, GLYPH_STEP = 18, GLYPH_CENTRE = 8, NAME_GAP = 6, RIGHT_ROOM = 48;
constexpr float LOCK_X = 35, EYE_X = 13, TOGGLE = 20;
constexpr float NUMBER_PT = 11, NAME_PT = 13, GLYPH_PT = 13, EYE_PT = 14, BADGE_PT = 11;
// The badge needs the name plus this much of the line, and sits this far after it.
constexpr float BADGE_ROOM = 22, BADGE_GAP = 6;

constexpr char32_t HIDDEN = 0xE224, LOCKED = 0xE2FA, UNLOCKED = 0xE306, VISIBLE = 0xE220;

// A glyph of the icon font centred on a point.
void glyph_at(ImDrawList* dl, ImVec2 centre, char32_t code, float size, Rgba c) {
  const std::string g = ui::icons::glyph(code);
  const ImVec2 ts = w::text_size(Family::Proportional, size, g);
  dl->AddText(ui::theme::font(Family::Proportional, size), ui::theme::text_px(size),
              ImVec2(std::round(centre.x - ts.x / 2), std::round(centre.y - ts.y / 2)), w::col(c), g.c_str());
}

bool inside(ImVec2 p, ImVec2 min, ImVec2 max) { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }

// Whether the pointer is over a toggle square centred at (x, cy), within the clip.
bool hot(const std::optional<ImVec2>& pointer, float x, float cy, const ImRect& clip) {
  if (!pointer || !clip.Contains(*pointer)) return false;
  const float h = TOGGLE / 2;
  return inside(*pointer, ImVec2(x - h, cy - h), ImVec2(x + h, cy + h));
}

// Whether this frame's primary release completes a double-click.
bool double_click_released() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.MouseReleased[ImGuiMouseButton_Left] && io.MouseClickedLastCount[ImGuiMouseButton_Left] == 2;
}

}  // namespace

Action row_action(const RowInput& in) {
  if (!in.clicked) return Action::None;
  if (in.double_click && !in.eye_hot && !in.lock_hot) return Action::Rename;
  if (in.eye_hot) return Action::ToggleVisible;
  if (in.lock_hot) return Action::ToggleLocked;
  return Action::Select;
}

std::string_view kind_word(const design::EmbObject& object) {
  switch (object.shape.kind()) {
    case design::ShapeKind::Path: return object.shape.get_if<design::Path>()->closed ? "Outline" : "Line";
    case design::ShapeKind::Area: return "Shape";
    case design::ShapeKind::Column: return "Column";
    case design::ShapeKind::Text: return "Lettering";
    case design::ShapeKind::Stitches: return "Stitches";
  }
  return "";
}

std::string row_tip(const design::EmbObject& object) {
  std::string kind(kind_word(object));
  std::ranges::transform(kind, kind.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  std::string out = object.name + ": " + std::string(design::params::style_label(object.style)) + ", " + kind;
  const std::pair<bool, std::string_view> flags[] = {
      {object.seq.locked, "kept in place when optimizing"},
      {object.seq.stop_after, "machine stops after it"},
      {object.manual.has_value(), "stitches edited by hand"},
      {object.group.has_value(), "in a group"},
      {object.seq.branch, "branches into the next object without a trim"},
  };
  for (const auto& [on, text] : flags) {
    if (on) (out += "; ") += text;
  }
  return out;
}

Badge badge_of(const design::EmbObject& object) {
  if (object.seq.stop_after) return Badge::Stop;
  if (object.manual) return Badge::HandEdits;
  if (object.group) return Badge::Group;
  if (object.seq.branch) return Badge::Branch;
  return Badge::None;
}

std::string_view badge_glyph(Badge b) {
  // UTF-8 of U+E57E, U+E82E, U+E2E2 and U+E278.
  switch (b) {
    case Badge::Stop: return "\xee\x95\xbe";
    case Badge::HandEdits: return "\xee\xa0\xae";
    case Badge::Group: return "\xee\x8b\xa2";
    case Badge::Branch: return "\xee\x89\xb8";
    case Badge::None: break;
  }
  return "";
}

bool badge_fits(bool name_cut, float name_width, float room) { return !name_cut && name_width + BADGE_ROOM <= room; }

std::uint64_t stitch_count(const design::EmbObject& object) {
  if (!object.blocks) return 0;
  std::uint64_t n = 0;
  for (const stitch::Block& b : *object.blocks) n += b.points.size();
  return n;
}

double luminance(design::Rgb c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

ThumbColour thumb_colour(design::Rgb thread, bool dark) {
  const double l = luminance(thread);
  ThumbColour out{ui::theme::opaque(thread), false};
  if (dark && l < DARK_THREAD) {
    auto up = [](std::uint8_t c) {
      return static_cast<std::uint8_t>(std::min(255.0, std::round(c + (255 - c) * LIGHTEN)));
    };
    out.colour = Rgba{up(thread[0]), up(thread[1]), up(thread[2]), 255};
  }
  if (!dark && l > PALE_THREAD) out.pale = true;
  return out;
}

std::size_t thin_step(std::size_t n) {
  constexpr std::size_t KEEP = 64;  // about this many survive
  return std::max<std::size_t>(n / KEEP, 1);
}

std::vector<ImVec2> thin(const std::vector<ImVec2>& points) {
  const std::size_t k = thin_step(points.size());
  std::vector<ImVec2> out;
  for (std::size_t i = 0; i < points.size(); i += k) out.push_back(points[i]);
  return out;
}

std::vector<Span> scan_fill(const std::vector<std::vector<ImVec2>>& rings, float step) {
  std::vector<Span> out;
  if (rings.empty() || step <= 0) return out;
  float top = FLT_MAX, bottom = -FLT_MAX;
  for (const auto& r : rings) {
    for (const ImVec2& p : r) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  std::vector<float> xs;
  for (float y = top + step / 2; y < bottom; y += step) {
    xs.clear();
    for (const auto& r : rings) {
      for (std::size_t i = 0; i < r.size(); ++i) {
        const ImVec2 a = r[i], b = r[(i + 1) % r.size()];
        if ((a.y <= y) == (b.y <= y)) continue;
        xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
      }
    }
    std::ranges::sort(xs);
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) out.push_back({y, xs[i], xs[i + 1]});
  }
  return out;
}

namespace {

// A thumbnail's lines and fill in screen points, worked out from the object.
struct ThumbLines {
  struct Mapped {
    std::vector<ImVec2> pts;
    bool closed;
  };
  bool icon = false;  // too small to draw: the kind pictogram instead
  std::vector<Mapped> mapped;
  std::vector<Span> spans;
};

ThumbLines thumb_lines(ImVec2 min, ImVec2 max, const design::EmbObject& object, float pixel) {
  const std::vector<design::FlatPath> paths = object.paths();
  geom::BBox box;
  for (const design::FlatPath& p : paths) {
    for (const geom::Pt& q : p.pts) box.extend(q);
  }
  ThumbLines out;
  const double side = box.is_empty() ? 0 : std::max(box.width(), box.height());
  if (box.is_empty() || side < THUMB_MIN_MM) {
    out.icon = true;
    return out;
  }
  const float s = static_cast<float>(((max.x - min.x) - THUMB_INSET) / side);
  const ImVec2 mid((min.x + max.x) / 2, (min.y + max.y) / 2);
  const geom::Pt c = box.centre();
  std::vector<std::vector<ImVec2>> rings;
  // A hand-placed list of a thousand runs would otherwise draw every needle
  // point into a 20-point picture: about 64 polylines are drawn too.
  for (std::size_t i = 0; i < paths.size(); i += thin_step(paths.size())) {
    const design::FlatPath& p = paths[i];
    std::vector<ImVec2> all;
    all.reserve(p.pts.size());
    for (const geom::Pt& q : p.pts) {
      all.emplace_back(mid.x + static_cast<float>(q.x - c.x) * s, mid.y + static_cast<float>(q.y - c.y) * s);
    }
    std::vector<ImVec2> kept = thin(all);
    if (kept.size() < 2) continue;
    if (p.closed && kept.size() > 2) rings.push_back(kept);
    out.mapped.push_back({std::move(kept), p.closed});
  }
  out.spans = scan_fill(rings, pixel);
  return out;
}

// Thumbnail lines as last worked out, by object id, while the object's
// generated blocks and outline stay the ones they were made with: an edit of
// the shape drops them.
struct KeptThumb {
  std::weak_ptr<const design::BlockList> blocks;
  std::weak_ptr<const design::OutlineList> outline;
  ImVec2 min, max;
  float pixel = 0;
  ThumbLines lines;
  std::uint64_t used = 0;  // the frame it was last shown in
};

template <class T>
bool same_owner(const std::weak_ptr<T>& a, const std::shared_ptr<T>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

const ThumbLines& kept_thumb(ImVec2 min, ImVec2 max, const design::EmbObject& object, float pixel) {
  static std::unordered_map<std::uint64_t, KeptThumb> kept;  // the interface thread's alone
  static int frame = -1;
  // Thumbnails not shown in the frame before are let go.
  if (ImGui::GetFrameCount() != frame) {
    frame = ImGui::GetFrameCount();
    std::erase_if(kept, [](const auto& e) { return e.second.used + 1 < static_cast<std::uint64_t>(frame); });
  }
  KeptThumb& k = kept[object.id];
  k.used = static_cast<std::uint64_t>(frame);
  const bool same = !k.blocks.expired() && same_owner(k.blocks, object.blocks) &&
                    same_owner(k.outline, object.outline) && k.min.x == min.x && k.min.y == min.y &&
                    k.max.x == max.x && k.max.y == max.y && k.pixel == pixel;
  if (!same) {
    k.lines = thumb_lines(min, max, object, pixel);
    // Without generated blocks nothing tells an edit: worked out every time.
    k.blocks = object.blocks;
    k.outline = object.outline;
    k.min = min;
    k.max = max;
    k.pixel = pixel;
  }
  return k.lines;
}

}  // namespace

void paint_thumb(ImDrawList* dl, ImVec2 min, ImVec2 max, const design::EmbObject& object, design::Rgb thread,
                 Rgba text) {
  const float pixel = 1.0f / std::max(ImGui::GetIO().DisplayFramebufferScale.y, 1.0f);
  const ThumbLines& lines = kept_thumb(min, max, object, pixel);
  if (lines.icon) {
    panels::kind_icon(dl, min, max, object, text);
    return;
  }
  const ThumbColour tc = thumb_colour(thread, ui::theme::DARK_MODE);
  const ImU32 fill = w::col(tc.colour);
  for (const Span& sp : lines.spans) {
    dl->AddRectFilled(ImVec2(sp.x0, sp.y - pixel / 2), ImVec2(sp.x1, sp.y + pixel / 2), fill);
  }
  const ImU32 weak = w::col(palette().weak_text);
  std::vector<ImVec2> ring;
  for (const ThumbLines::Mapped& m : lines.mapped) {
    if (m.closed && m.pts.size() > 2) {
      if (!tc.pale) continue;
      ring.assign(m.pts.begin(), m.pts.end());
      ring.push_back(m.pts.front());
      dl->AddPolyline(ring.data(), static_cast<int>(ring.size()), weak, 0, PALE_OUTLINE);
      continue;
    }
    const int n = static_cast<int>(m.pts.size());
    if (tc.pale) dl->AddPolyline(m.pts.data(), n, weak, 0, PALE_UNDERLINE);
    dl->AddPolyline(m.pts.data(), n, fill, 0, LINE_WIDTH);
  }
}

RowResult object_row(const design::EmbObject& object, std::size_t number, design::Rgb colour, bool selected,
                     bool hovered_on_canvas) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = ImHashData(&object.id, sizeof object.id, window->IDStack.back());
  const float width = ImGui::GetContentRegionAvail().x;
  RowResult out;
  out.response = w::allocate(ImVec2(width, ROW_H), w::Sense::Click, id);
  const w::Response& r = out.response;
  if (window->SkipItems || !ImGui::IsRectVisible(r.min, r.max)) return out;
  w::name(r, w::Role::Button, object.name, selected);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const auto& p = palette();
  const float L = r.min.x, R = r.max.x, cy = (r.min.y + r.max.y) / 2;

  if (selected) {
    w::fill_rect(r.min, r.max, ROW_RADIUS, p.accent_soft);
  } else if (hovered_on_canvas || r.hovered) {
    w::fill_rect(r.min, r.max, ROW_RADIUS, p.raised_fill);
  }
  w::focus_ring(r, FOCUS_GROW, FOCUS_RADIUS);
  const Rgba name_colour = !object.visible ? p.faint_text : selected ? p.strong_text : p.text;

  const std::string num = std::to_string(number);
  const ImVec2 ns = w::text_size(Family::Proportional, NUMBER_PT, num);
  w::paint_text(ImVec2(L + NUMBER_RIGHT - ns.x, cy - ns.y / 2), Family::Proportional, NUMBER_PT, p.faint_text, num);

  const float h = THUMB_SIZE / 2;
  paint_thumb(dl, ImVec2(L + THUMB_CENTRE - h, cy - h), ImVec2(L + THUMB_CENTRE + h, cy + h), object, colour,
              name_colour);

  float bound = R - RIGHT_ROOM;
  RowInput in;
  in.clicked = r.clicked;
  if (!selected && !r.hovered) {
    const std::string count = panels::format_thousands(stitch_count(object));
    const ImVec2 cs = w::text_size(Family::Proportional, NUMBER_PT, count);
    float x = R - COUNT_INSET - cs.x;
    w::paint_text(ImVec2(x, cy - cs.y / 2), Family::Proportional, NUMBER_PT, p.faint_text, count);
    if (!object.visible) {
      x -= GLYPH_STEP;
      glyph_at(dl, ImVec2(x + GLYPH_CENTRE, cy), HIDDEN, GLYPH_PT, p.text);
    }
    if (object.seq.locked) {
      x -= GLYPH_STEP;
      glyph_at(dl, ImVec2(x + GLYPH_CENTRE, cy), LOCKED, GLYPH_PT, p.text);
    }
    bound = std::min(R - RIGHT_ROOM, x - NAME_GAP);
  } else {
    const ImRect clip(dl->GetClipRectMin(), dl->GetClipRectMax());
    in.lock_hot = hot(r.pointer, R - LOCK_X, cy, clip);
    in.eye_hot = hot(r.pointer, R - EYE_X, cy, clip);
    const Rgba lock_colour = in.lock_hot ? p.strong_text : object.seq.locked ? p.text : p.faint_text;
    glyph_at(dl, ImVec2(R - LOCK_X, cy), object.seq.locked ? LOCKED : UNLOCKED, GLYPH_PT, lock_colour);
    glyph_at(dl, ImVec2(R - EYE_X, cy), object.visible ? VISIBLE : HIDDEN, EYE_PT,
             in.eye_hot ? p.strong_text : p.faint_text);
  }

  // The name on one line, cut with an ellipsis when longer.
  const float room = std::max(bound, L + NAME_MIN_RIGHT) - (L + NAME_LEFT);
  const ImVec2 name_size = w::text_size(Family::Proportional, NAME_PT, object.name);
  const bool cut = name_size.x > room;
  const ImVec2 name_pos(std::round(L + NAME_LEFT), std::round(cy - name_size.y / 2));
  ImGui::PushFont(ui::theme::font(Family::Proportional, NAME_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(name_colour));
  const float right = name_pos.x + room;
  ImGui::RenderTextEllipsis(dl, name_pos, ImVec2(right, name_pos.y + name_size.y), right, right, object.name.data(),
                            object.name.data() + object.name.size(), &name_size);
  ImGui::PopStyleColor();
  ImGui::PopFont();

  const Badge badge = badge_of(object);
  if (badge != Badge::None && badge_fits(cut, name_size.x, room)) {
    const std::string_view g = badge_glyph(badge);
    const ImVec2 gs = w::text_size(Family::Proportional, BADGE_PT, g);
    w::paint_text(ImVec2(name_pos.x + name_size.x + BADGE_GAP, cy - gs.y / 2), Family::Proportional, BADGE_PT,
                  p.faint_text, g);
  }

  in.double_click = double_click_released();
  out.action = row_action(in);
  return out;
}

}  // namespace app::sequence
