// The Stitches tool: selecting needle points of one object by click and
// marquee, dragging them, inserting new ones on a stitch line, and painting
// the editable list with its selection.
#include <algorithm>
#include <cmath>

#include "app/canvas/cache.hpp"
#include "app/canvas/rules.hpp"
#include "app/canvas/tools.hpp"
#include "stitch/convert/convert.hpp"
#include "ui/cursor.hpp"
#include "ui/icons.hpp"

namespace app {
namespace {

using canvas::packed;
using design::ManualCmd;
using design::ManualStitch;
using ui::theme::hex;
using ui::theme::Rgba;

// Needle points are picked within this many screen points.
constexpr float NEEDLE_PICK = 8;
// A double-click inserts a point up to this many pick tolerances from a stitch line.
constexpr double INSERT_REACH = 2;
// Lines shorter than this count as their start point, mm.
constexpr double TINY_LINE = 1e-6;

bool chosen(const std::vector<std::size_t>& sel, std::size_t i) { return std::ranges::find(sel, i) != sel.end(); }

}  // namespace

namespace canvas {

std::vector<ManualStitch>* edited_list(design::EmbObject& o) {
  if (auto* s = o.shape.get_if<design::Stitches>()) return &s->pts;
  if (!o.manual) {
    if (!o.blocks || o.blocks->empty()) return nullptr;
    o.manual = stitch::blocks_to_manual(*o.blocks);
  }
  return &*o.manual;
}

EditableList editable_list(const design::EmbObject& o) {
  EditableList out;
  if (const auto* s = o.shape.get_if<design::Stitches>()) {
    out.stored = &s->pts;
  } else if (o.manual) {
    out.stored = &*o.manual;
  } else if (o.blocks) {
    out.made = stitch::blocks_to_manual(*o.blocks);
  }
  return out;
}

std::optional<std::size_t> nearest_needle(const std::vector<ManualStitch>& list, geom::Pt p, double radius) {
  std::optional<std::size_t> best;
  double best_d2 = radius * radius;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double dx = list[i].p.x - p.x, dy = list[i].p.y - p.y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < best_d2 || (!best && d2 == best_d2)) {
      best_d2 = d2;
      best = i;
    }
  }
  return best;
}

std::optional<LineHit> nearest_stitch_line(const std::vector<ManualStitch>& list, geom::Pt p) {
  std::optional<LineHit> best;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (list[i].cmd != ManualCmd::Stitch) continue;
    const geom::Pt a = list[i - 1].p, b = list[i].p;
    const geom::Pt ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    double d = 0;
    if (len2 < TINY_LINE * TINY_LINE) {
      d = p.dist(a);
    } else {
      const double t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0);
      d = p.dist(a + ab * t);
    }
    if (!best || d < best->dist) best = LineHit{i, d};
  }
  return best;
}

}  // namespace canvas

void App::stitches_input(const canvas::Gesture& g, const canvas::View& v, bool shift, double tol) {
  const std::optional<geom::Pt> pointer = g.pointer ? std::optional(v.to_design(*g.pointer)) : std::nullopt;
  design::EmbObject* o = selection.empty() ? nullptr : design.find(selection[0]);
  if (!o) {
    // Nothing to edit: a click picks the object.
    if (g.clicked && pointer) {
      if (const auto hit = hit_test(*pointer, tol)) {
        selection = {*hit};
        stitch_selection.clear();
      }
    }
    return;
  }
  const double pick = NEEDLE_PICK / v.zoom;
  const canvas::EditableList shown = canvas::editable_list(*o);
  const std::vector<ManualStitch>& list = shown.list();
  // Hover.
  if (g.hovered && pointer && !drag_state && canvas::nearest_needle(list, *pointer, pick)) {
    ui::cursor::set(ui::cursor::Shape::PointingHand);
  }
  // Press.
  if (g.drag_started && g.press) {
    const geom::Pt p = v.to_design(*g.press);
    if (const auto i = canvas::nearest_needle(list, p, pick)) {
      if (!chosen(stitch_selection, *i)) {
        if (!shift) stitch_selection.clear();
        stitch_selection.push_back(*i);
      }
      drag_state = Drag{drag::Stitches{o->id, p}};
    } else {
      drag_state = Drag{drag::StitchMarquee{p, p}};
    }
  }
  // Drag.
  if (g.dragging && g.primary_down && pointer && drag_state) {
    if (auto* d = drag_state->get<drag::Stitches>()) {
      const geom::Pt step = *pointer - d->last;
      if (step.x != 0 || step.y != 0) move_stitches(step.x, step.y);
      d->last = *pointer;
    } else if (auto* m = drag_state->get<drag::StitchMarquee>()) {
      m->current = *pointer;
    }
  }
  // Release.
  if (g.drag_stopped && drag_state) {
    if (const auto* m = drag_state->get<drag::StitchMarquee>()) {
      const geom::BBox box = geom::BBox::spanning(m->start, m->current);
      if (!shift) stitch_selection.clear();
      // Read again: a marquee changes nothing, but the list may have been remade.
      const canvas::EditableList now = canvas::editable_list(*o);
      const std::vector<ManualStitch>& pts = now.list();
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const geom::Pt q = pts[i].p;
        if (q.x >= box.min_x && q.x <= box.max_x && q.y >= box.min_y && q.y <= box.max_y && !chosen(stitch_selection, i)) {
          stitch_selection.push_back(i);
        }
      }
    }
    if (drag_state->is<drag::Stitches>() || drag_state->is<drag::StitchMarquee>()) drag_state.reset();
  }
  // Double click: a new point at the pointer before the nearest stitch line's end.
  if (g.double_clicked && pointer && list.size() >= 2) {
    const auto line = canvas::nearest_stitch_line(list, *pointer);
    if (!line || line->dist >= INSERT_REACH * tol) return;
    std::vector<ManualStitch>* edited = canvas::edited_list(*o);
    if (!edited || line->end > edited->size()) return;
    edited->insert(edited->begin() + static_cast<std::ptrdiff_t>(line->end), ManualStitch{*pointer, ManualCmd::Stitch});
    o->invalidate();
    mark_edited();
    stitch_selection = {line->end};
    return;
  }
  // Single click.
  if (g.clicked && pointer) {
    if (const auto i = canvas::nearest_needle(list, *pointer, pick)) {
      if (!shift) {
        stitch_selection = {*i};
      } else if (chosen(stitch_selection, *i)) {
        std::erase(stitch_selection, *i);
      } else {
        stitch_selection.push_back(*i);
      }
      return;
    }
    if (const auto hit = hit_test(*pointer, tol); hit && *hit != o->id) selection = {*hit};
    stitch_selection.clear();
  }
}

namespace canvas {

void paint_stitch_list(ImDrawList* dl, const View& v, const std::vector<ManualStitch>& list,
                       const std::vector<std::size_t>& stitch_selection) {
  if (list.empty()) return;
  const auto& pal = ui::theme::palette();
  constexpr Rgba WHITE = hex(0xffffff), INK = hex(0x151a24), JUMP = hex(0xe63c78), LINE{0x8c, 0x8c, 0x8c, 0x8c};
  // Dense lists and far views get small dots.
  constexpr std::size_t MANY = 3000;
  constexpr float SMALL = 3.5f, LARGE = 6, FAR_ZOOM = 3, SEL_GROW = 3, BORDER = 1.2f, JUMP_RING = 1.5f, DASH = 4,
                  GAP = 3;
  constexpr int SEGMENTS = 16;
  const float d = list.size() > MANY || v.zoom < FAR_ZOOM ? SMALL : LARGE;
  // Reused between frames for their capacity only.
  static std::vector<bool> selected;
  static std::vector<ImVec2> screen;
  static Mesh mesh;
  selected.assign(list.size(), false);
  for (std::size_t i : stitch_selection) {
    if (i < selected.size()) selected[i] = true;
  }
  // Stitch lines and the plain dots go into one mesh; dots are squares inside
  // an ink square when small, where a disc would not show its roundness.
  const bool small = d == SMALL;
  mesh.clear();
  const ImU32 line_col = packed(LINE), ink = packed(INK), white = packed(WHITE);
  screen.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) screen[i] = v.to_screen(list[i].p);
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    if (list[i + 1].cmd == ManualCmd::Stitch) add_segment(mesh, screen[i], screen[i + 1], 1, line_col, v.min, v.max);
  }
  const auto inside = [&](ImVec2 p) {
    constexpr float MARGIN = 20;
    return p.x >= v.min.x - MARGIN && p.x <= v.max.x + MARGIN && p.y >= v.min.y - MARGIN && p.y <= v.max.y + MARGIN;
  };
  if (small) {
    static ScreenPixels drawn;
    drawn.reset(v.min, v.max);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].cmd != ManualCmd::Stitch || selected[i] || !inside(screen[i])) continue;
      if (!drawn.first(screen[i])) continue;
      add_square(mesh, screen[i], d / 2 + BORDER / 2, ink);
      add_square(mesh, screen[i], d / 2 - BORDER / 2, white);
    }
  }
  draw_mesh(dl, mesh);
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    if (list[i + 1].cmd == ManualCmd::Jump) {
      dashed_polyline(dl, {screen[i], screen[i + 1]}, false, packed(JUMP), 1, DASH, GAP);
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ImVec2 p = screen[i];
    if (!inside(p)) continue;
    const bool sel = selected[i];
    switch (list[i].cmd) {
      case ManualCmd::Stitch: {
        if (small && !sel) break;
        const float r = (sel ? d + SEL_GROW : d) / 2;
        dl->AddCircleFilled(p, r, packed(sel ? pal.accent : WHITE), SEGMENTS);
        dl->AddCircle(p, r, ink, SEGMENTS, BORDER);
        break;
      }
      case ManualCmd::Jump: dl->AddCircle(p, d / 2 + 1, packed(sel ? pal.accent : JUMP), SEGMENTS, JUMP_RING); break;
      case ManualCmd::Trim:
        marker(dl, p, sel ? pal.accent_soft : hex(0x343e52), ui::icons::glyph(0xEAE0),
                       sel ? pal.strong_text : hex(0xe9e6df));
        break;
      case ManualCmd::Stop: marker(dl, p, pal.accent, ui::icons::glyph(0xE57E), pal.on_accent); break;
    }
  }
}

}  // namespace canvas

namespace {

// The Stitches tool's marks of the last frame and what they were painted from.
struct StitchMarks {
  std::vector<ManualStitch> list;
  std::vector<std::size_t> selection;
  canvas::View view;
  const ui::theme::ThemePalette* palette = nullptr;
  canvas::ListState state;
  int held = 0;  // frames the inputs held still
  canvas::PaintRecord record;
};

}  // namespace

void App::paint_stitch_marks(ImDrawList* dl, const canvas::View& v) {
  if (selection.empty()) return;
  const design::EmbObject* o = design.find(selection[0]);
  if (!o) return;
  const canvas::EditableList shown = canvas::editable_list(*o);
  const std::vector<ManualStitch>& list = shown.list();
  if (list.empty()) return;
  // Marks that held still for a few frames are recorded, and replayed while
  // they hold; changing ones (a pan, a drag) are painted directly. The cheap
  // inputs are compared first.
  static StitchMarks last;
  const canvas::ListState state = canvas::list_state(dl);
  const ui::theme::ThemePalette* pal = &ui::theme::palette();
  const bool same_view = canvas::same_view(last.view, v);
  const bool held = same_view && last.palette == pal && last.state == state && last.selection == stitch_selection &&
                    last.list == list;
  if (held && last.record.ready()) {
    last.record.replay(dl);
    return;
  }
  last.held = held ? last.held + 1 : 0;
  if (last.held < canvas::RECORD_AFTER) {
    last.view = v;
    last.palette = pal;
    last.state = state;
    last.selection = stitch_selection;
    if (same_view && last.list != list) last.list = list;
    last.record.clear();
    canvas::paint_stitch_list(dl, v, list, stitch_selection);
    return;
  }
  last.record.start(dl);
  canvas::paint_stitch_list(dl, v, list, stitch_selection);
  last.record.finish(dl);
}

}  // namespace app
