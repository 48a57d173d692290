// Painting over the stitches: outlines, hover and selection, the marks of a
// single selected object, the tools' handles, marquees, and the lines of the
// stitch-direction and measure tools.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/canvas/cache.hpp"
#include "app/canvas/rules.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"
#include "ui/degrees.hpp"

namespace app {
namespace {

using canvas::black;
using canvas::packed;
using ui::theme::hex;
using ui::theme::palette;
using ui::theme::Rgba;
using ui::theme::scaled;

constexpr Rgba WHITE = hex(0xffffff);
constexpr Rgba INK = hex(0x151a24);  // the dark edge of handles
constexpr int CIRCLE_SEGMENTS = 24;

void outline_rect(ImDrawList* dl, ImVec2 a, ImVec2 b, float width, ImU32 c) {
  dl->AddRect(a, b, c, 0, 0, width);
}

// Corners run round the rectangle without repeating the first, so callers draw them as a closed
// line.
std::vector<ImVec2> rect_points(ImVec2 a, ImVec2 b) { return {a, ImVec2(b.x, a.y), b, ImVec2(a.x, b.y)}; }

// h is the distance from the centre to each corner, so the diamond is 2h across. The corners go
// right, bottom, left, top, which is clockwise with screen y pointing down, the order ImGui needs
// for a smooth edge on a filled polygon.
void diamond(ImDrawList* dl, ImVec2 p, float h, Rgba fill, float border, Rgba edge) {
  const ImVec2 pts[4] = {ImVec2(p.x + h, p.y), ImVec2(p.x, p.y + h), ImVec2(p.x - h, p.y), ImVec2(p.x, p.y - h)};
  dl->AddConvexPolyFilled(pts, 4, packed(fill));
  dl->AddPolyline(pts, 4, packed(edge), ImDrawFlags_Closed, border);
}

// One pass over a path. The width is in screen pixels, and a width of zero or less or an alpha of
// zero means the pass is skipped.
struct Stroke {
  float width;
  Rgba colour;
};

// Strokes paths once per stroke, in order, walking each path only once.
void stroke_flat(ImDrawList* dl, const canvas::View& v, const std::vector<design::FlatPath>& paths,
                 std::initializer_list<Stroke> strokes) {
  std::vector<ImVec2> pts;
  for (const design::FlatPath& fp : paths) {
    pts.clear();
    pts.reserve(fp.pts.size() + 1);
    for (const geom::Pt& p : fp.pts) pts.push_back(v.to_screen(p));
    // The pieces below are drawn as open polylines, since a path may be split, so a closed path
    // gets its closing side by repeating its first point.
    if (fp.closed && !pts.empty()) pts.push_back(pts.front());
    const auto runs = canvas::strokeable_runs(pts);
    for (const Stroke& s : strokes) {
      if (s.width <= 0 || s.colour.a == 0) continue;
      for (const auto& run : runs) {
        // Long runs go in pieces sharing their end points: one polyline's
        // vertices must stay within what 16-bit indices address.
        for (std::size_t from = 0; from + 1 < run.size(); from += canvas::POLYLINE_POINTS - 1) {
          // With a limit of 5 points, a run of 9 is drawn as points 0 to 4 and then 4 to 8. The
          // next start, 8, has no point after it, so the loop ends. Stepping by the full limit
          // instead would leave a gap between pieces.
          const std::size_t n = std::min(canvas::POLYLINE_POINTS, run.size() - from);
          dl->AddPolyline(run.data() + from, static_cast<int>(n), packed(s.colour), 0, s.width);
        }
      }
    }
  }
}

// The strokes of one large object as last painted, with what they were
// painted from.
struct KeptStrokes {
  // The id and the strokes together pick out an entry, so one object stroked as both hovered and
  // selected has two entries.
  std::uint64_t id = 0;
  std::vector<Stroke> strokes;
  design::Shape shape;
  // Compared by pointer, not by contents. Holding a share keeps the old list alive, so a new list
  // cannot turn up at the same address and pass for it.
  std::shared_ptr<const design::OutlineList> outline;
  canvas::View view;
  canvas::ListState state;
  // In frame 100 an entry last painted in frame 99 stays and one from frame 98 is dropped.
  // Replaying has to update this too, or a recorded entry would be lost.
  int frame = 0;  // the frame it was last painted in
  int held = 0;   // frames the inputs held still
  canvas::PaintRecord record;
};

// Widths and colours must match exactly and in the same order. A change of theme colour therefore
// starts a new entry, and the old one drops out once it is no longer painted.
bool same_strokes(const std::vector<Stroke>& a, std::initializer_list<Stroke> b) {
  return std::ranges::equal(a, b, [](const Stroke& x, const Stroke& y) {
    return x.width == y.width && x.colour.r == y.colour.r && x.colour.g == y.colour.g && x.colour.b == y.colour.b &&
           x.colour.a == y.colour.a;
  });
}

// Strokes an object's outline once per stroke, in order. Objects of many
// points are kept and painted again unchanged while the object and the view
// stay the same.
void stroke_object(ImDrawList* dl, const canvas::View& v, const design::EmbObject& o,
                   std::initializer_list<Stroke> strokes) {
  const auto drawn = [](const Stroke& s) { return s.width > 0 && s.colour.a != 0; };
  if (std::ranges::none_of(strokes, drawn)) return;
  // Objects with fewer outline points are cheaper to stroke than to keep.
  constexpr std::size_t KEEP_FROM = 2000;
  // Shared by all calls and kept between frames, with no locking, so stroking must stay on one
  // thread.
  static std::vector<KeptStrokes> kept;
  const int frame = ImGui::GetFrameCount();
  // Strokes not painted in the last frame are let go.
  std::erase_if(kept, [&](const KeptStrokes& k) { return k.frame < frame - 1; });
  // Part of what must match before a replay, along with the view, the outline and the shape.
  const canvas::ListState state = canvas::list_state(dl);
  const auto it = std::ranges::find_if(kept, [&](const KeptStrokes& k) { return k.id == o.id && same_strokes(k.strokes, strokes); });
  // Strokes that held still for a few frames are recorded, and replayed while
  // they hold; changing ones (a pan, an edit) are stroked directly.
  const bool same_view = it != kept.end() && canvas::same_view(it->view, v);
  // The shape is compared last because the cheaper checks can rule out a match first. same_view is
  // false when no entry was found, which also keeps the iterator from being read at the end of the
  // list.
  const bool held = same_view && it->state == state && it->outline == o.outline && it->shape == o.shape;
  if (held && it->record.ready()) {
    it->frame = frame;
    it->record.replay(dl);
    return;
  }
  // Paths are built after the replay check, so a frame that replays does not pay for them.
  const std::vector<design::FlatPath> paths = o.paths();
  std::size_t points = 0;
  for (const design::FlatPath& fp : paths) points += fp.pts.size();
  // Points are summed over all the object's paths: 1999 are stroked directly, 2000 are kept. An
  // object that has shrunk below the limit gives up its entry here.
  if (points < KEEP_FROM) {
    if (it != kept.end()) kept.erase(it);
    stroke_flat(dl, v, paths, strokes);
    return;
  }
  // Adding an entry may move the others and invalidate the iterator, so from here on only k is
  // used. The comparisons above were already reduced to plain flags.
  KeptStrokes& k = it != kept.end() ? *it : kept.emplace_back();
  k.frame = frame;
  // A new entry normally stores its view in the first frame and its shape in the second, and
  // counts 1 in the third. If RECORD_AFTER were 3, the fifth still frame would record and the
  // sixth could replay. A changed input puts the count back to 0.
  k.held = held ? k.held + 1 : 0;
  if (k.held < canvas::RECORD_AFTER) {
    // Empty strokes mark an entry just added, as a call without strokes has already returned. A
    // found entry matches on id and strokes, so neither needs storing again.
    if (k.strokes.empty()) {
      k.id = o.id;
      k.strokes.assign(strokes.begin(), strokes.end());
    }
    // The shape is compared and copied only once the view holds.
    if (same_view && !(k.shape == o.shape)) k.shape = o.shape;
    k.outline = o.outline;
    k.view = v;
    k.state = state;
    // The stored inputs have just been brought up to date, so an older record must go. Otherwise
    // the next still frame would match them and replay strokes made from the previous view or
    // shape.
    k.record.clear();
    stroke_flat(dl, v, paths, strokes);
    return;
  }
  // Only what is added between start and finish belongs to the record, and it is painted in this
  // frame as well. If the record is still not ready next frame, the count stays high enough to
  // record again.
  k.record.start(dl);
  stroke_flat(dl, v, paths, strokes);
  k.record.finish(dl);
}

}  // namespace

// An id that is not in the design paints nothing.
void App::stroke_paths(ImDrawList* dl, const canvas::View& v, std::uint64_t id, float width, Rgba c) const {
  if (const design::EmbObject* o = design.find(id)) stroke_object(dl, v, *o, {{width, c}});
}

// Later marks cover earlier ones, so the order of the steps is the stacking order: plain outlines,
// hover, selection, the single object's marks, the tool's marks, and the marquee on top.
void App::paint_marks(ImDrawList* dl, const canvas::View& v) {
  const auto& pal = palette();
  // Outlines, hover (the whole group, never a selected object or during a
  // drag) and selection: kept as pictures where the window keeps them.
  const auto outlines = [&](canvas::Outlines kind, const std::vector<const design::EmbObject*>& objects,
                            std::initializer_list<Stroke> strokes) {
    // The list and the view are parameters because the outline layer chooses what to paint into
    // and at which view. It strokes flat, so these strokes do not go through the entries that
    // stroke_object keeps.
    const auto stroke_all = [&](ImDrawList* to, const canvas::View& at) {
      for (const design::EmbObject* o : objects) stroke_flat(to, at, o->paths(), strokes);
    };
    bool lagging = false;
    if (canvas::paint_outline_layer(dl, kind, objects, v, stroke_all, lagging)) {
      // The layer reports that its picture is behind, so another frame is requested. Without it
      // the outlines could stay out of date until something else caused a repaint.
      if (lagging) tk.request_repaint();
      return;
    }
    // Reached when the layer did not paint; each object is then stroked straight into the window's
    // list.
    for (const design::EmbObject* o : objects) stroke_object(dl, v, *o, strokes);
  };
  // Ids no longer in the design are left out. The pointers lead into the design's own objects, so
  // they must not outlive a change to it.
  const auto found = [&](const std::vector<std::uint64_t>& ids) {
    std::vector<const design::EmbObject*> out;
    for (std::uint64_t id : ids) {
      if (const design::EmbObject* o = design.find(id)) out.push_back(o);
    }
    return out;
  };
  if (show_outlines) {
    std::vector<const design::EmbObject*> shown;
    for (const design::EmbObject& o : design.objects) {
      if (o.visible) shown.push_back(&o);
    }
    outlines(canvas::Outlines::Plain, shown, {{1, Rgba{0x0b, 0x0e, 0x15, 0x5a}}});
  }
  // The dark stroke goes first and shows as an edge on both sides of the bright one: (3.5 - 2) / 2
  // = 0.75 pixels here, and (2.5 - 1) / 2 = 0.75 for the selection.
  outlines(canvas::Outlines::Hover, found(canvas::hover_highlight(*this)), {{3.5f, black(90)}, {2, pal.accent}});
  outlines(canvas::Outlines::Selection, found(selection), {{2.5f, black(110)}, {1, WHITE}});
  // A single selected object: first and last stitch, entry and exit, guide.
  if (selection.size() == 1) {
    const auto it = std::ranges::find_if(design.objects, [&](const auto& o) { return o.id == selection[0]; });
    if (it != design.objects.end()) {
      // Stitches name their object by its position in the design, not by its id, which is why the
      // search above needs an iterator.
      const auto index = static_cast<std::int32_t>(it - design.objects.begin());
      std::optional<std::size_t> first, last;
      // Stops at the shorter of the two lists, since stitches and their meta are read by the same
      // index.
      for (std::size_t i = 0; i < pattern.stitches.size() && i < pattern.meta.size(); ++i) {
        const stitch::Meta& m = pattern.meta[i];
        if (pattern.stitches[i].cmd != stitch::Cmd::Stitch || m.object != index || m.stage == stitch::Stage::Travel) {
          continue;
        }
        // Set once, while last moves on with every match. Both stay empty when the object has no
        // stitches besides travel, and then neither mark is drawn.
        if (!first) first = i;
        last = i;
      }
      auto at = [&](std::size_t i) {
        // Stitch coordinates are tenths of the design's unit: 125 becomes 12.5.
        return v.to_screen({pattern.stitches[i].x / 10.0, pattern.stitches[i].y / 10.0});
      };
      constexpr float FIRST_R = 4.5f, LAST_H = 4, RING = 1.2f;
      if (first) {
        dl->AddCircleFilled(at(*first), FIRST_R, packed(hex(0x46be6e)), CIRCLE_SEGMENTS);
        dl->AddCircle(at(*first), FIRST_R, packed(WHITE), CIRCLE_SEGMENTS, RING);
      }
      // With a single matching stitch both marks fall on the same point, and the square is painted
      // over the circle.
      if (last) {
        const ImVec2 p = at(*last);
        dl->AddRectFilled(ImVec2(p.x - LAST_H, p.y - LAST_H), ImVec2(p.x + LAST_H, p.y + LAST_H), packed(hex(0xe05446)), 1);
        dl->AddRect(ImVec2(p.x - LAST_H, p.y - LAST_H), ImVec2(p.x + LAST_H, p.y + LAST_H), packed(WHITE), 1, 0, RING);
      }
      if (it->seq.entry) canvas::marker(dl, v.to_screen(*it->seq.entry), pal.accent, ui::icons::glyph(0xE244), pal.on_accent);
      if (it->seq.exit) canvas::marker(dl, v.to_screen(*it->seq.exit), pal.accent, ui::icons::glyph(0xEA38), pal.on_accent);
      if (it->style == design::params::Style::Guided && it->guide && !it->guide->empty()) {
        std::vector<ImVec2> pts;
        for (const geom::Pt& p : design::geometry::flatten(*it->guide, false)) pts.push_back(v.to_screen(p));
        constexpr float GUIDE_W = 1.8f, DASH = 6, GAP = 4, END_R = 3.5f;
        canvas::dashed_polyline(dl, pts, false, packed(pal.accent), GUIDE_W, DASH, GAP);
        // The dot sits on the guide's last point, so it shows which way the guide runs.
        if (!pts.empty()) dl->AddCircleFilled(pts.back(), END_R, packed(pal.accent), CIRCLE_SEGMENTS);
      }
    }
  }
  // The tool's own marks.
  paint_tool_marks(dl, v);
  // Marquees.
  std::optional<std::pair<geom::Pt, geom::Pt>> box;
  if (drag_state) {
    if (const auto* m = drag_state->get<drag::Marquee>()) box = std::pair{m->start, m->current};
    if (const auto* m = drag_state->get<drag::StitchMarquee>()) box = std::pair{m->start, m->current};
  }
  if (box) {
    const ImVec2 a = v.to_screen(box->first), b = v.to_screen(box->second);
    // A drag can go in any direction, so the corners are sorted: from (50, 80) to (20, 30) gives
    // lo (20, 30) and hi (50, 80).
    const ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
    constexpr float FILL = 0.08f, RADIUS = 2;
    dl->AddRectFilled(lo, hi, packed(scaled(pal.accent, FILL)), RADIUS);
    dl->AddRect(lo, hi, packed(pal.accent), RADIUS, 0, 1);
  }
}

// The Select tool works on the box round the whole selection. The other tools here need an object
// and use the first selected one.
void App::paint_tool_marks(ImDrawList* dl, const canvas::View& v) {
  const auto& pal = palette();
  if (tool == Tool::Select) {
    const geom::BBox box = selection_bbox();
    if (box.is_empty()) return;
    const canvas::SelectionGeometry g = canvas::selection_geometry(box, v);
    constexpr float BACK_W = 3, DASH_W = 1.2f, DASH = 5, GAP = 4;
    outline_rect(dl, g.min, g.max, BACK_W, packed(black(90)));
    canvas::dashed_polyline(dl, rect_points(g.min, g.max), true, packed(WHITE), DASH_W, DASH, GAP);
    constexpr float ROT_R = 8, HANDLE_H = 4, HANDLE_RADIUS = 2;
    const float cx = (g.min.x + g.max.x) / 2;
    dl->AddLine(ImVec2(cx, g.min.y), g.rotate, packed(WHITE), 1);
    dl->AddCircleFilled(g.rotate, ROT_R, packed(WHITE), CIRCLE_SEGMENTS);
    dl->AddCircle(g.rotate, ROT_R, packed(INK), CIRCLE_SEGMENTS, 1);
    constexpr float GLYPH_SIZE = 11;
    ui::widgets::paint_text_centred(ImVec2(g.rotate.x - ROT_R, g.rotate.y - ROT_R), ImVec2(g.rotate.x + ROT_R, g.rotate.y + ROT_R),
                                    ui::theme::Family::Proportional, GLYPH_SIZE, INK, ui::icons::glyph(0xE036));
    for (const ImVec2& h : g.scale) {
      const ImVec2 a(h.x - HANDLE_H, h.y - HANDLE_H), b(h.x + HANDLE_H, h.y + HANDLE_H);
      dl->AddRectFilled(a, b, packed(WHITE), HANDLE_RADIUS);
      dl->AddRect(a, b, packed(INK), HANDLE_RADIUS, 0, 1);
    }
    if (!sim_active) {
      constexpr float LABEL_SIZE = 11, LABEL_GAP = 10, PAD_W = 10;
      const std::string label =
          canvas::size_label(box.width(), box.height(), library.units == production::Units::Inches);
      const ImVec2 ts = ui::widgets::text_size(ui::theme::Family::Proportional, LABEL_SIZE, label);
      // Right-aligned under the box: with its right side at 300 and a text 40 wide, the label
      // starts at 300 - 40 - 10 = 250.
      canvas::widget_label(dl, label, ImVec2(g.max.x - ts.x - PAD_W, g.max.y + LABEL_GAP));
    }
    return;
  }
  if (selection.empty()) return;
  const design::EmbObject* o = design.find(selection[0]);
  if (!o) return;
  if (tool == Tool::Points) {
    const design::ShapeKind kind = o->shape.kind();
    if (kind == design::ShapeKind::Path || kind == design::ShapeKind::Area || kind == design::ShapeKind::Column) {
      const design::geometry::Nodes nodes = o->shape.nodes();
      // Dense shapes and far views get small nodes.
      constexpr std::size_t MANY_NODES = 120;
      constexpr float SMALL = 5, LARGE = 8, SELECTED_GROW = 3, FAR_ZOOM = 4, BORDER = 1.2f, SQUARE_RADIUS = 2;
      // 121 nodes are small at any zoom, 2 to 120 are small below zoom 4, and a lone node is large
      // at any zoom.
      const float d = nodes.size() > MANY_NODES || (v.zoom < FAR_ZOOM && nodes.size() >= 2) ? SMALL : LARGE;
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        const bool sel = selected_node == i;
        const float size = sel ? d + SELECTED_GROW : d;
        const design::geometry::Node& n = nodes[i];
        // A node with a handle on either side is drawn round even if its kind is not Smooth.
        const bool round = n.kind == design::geometry::NodeKind::Smooth || n.h_in || n.h_out;
        const ImVec2 p = v.to_screen(n.p);
        const ImVec2 a(p.x - size / 2, p.y - size / 2), b(p.x + size / 2, p.y + size / 2);
        // A corner radius of half the size turns the square into a circle, so one pair of calls
        // draws both forms.
        const float r = round ? size / 2 : SQUARE_RADIUS;
        dl->AddRectFilled(a, b, packed(sel ? pal.accent : WHITE), r);
        dl->AddRect(a, b, packed(INK), r, 0, BORDER);
      }
    }
    if (kind == design::ShapeKind::Text) {
      constexpr float GROW = 2, DASH = 4, GAP = 3, PLAIN_W = 1, CHOSEN_W = 1.8f;
      for (const LetterBox& lb : letter_boxes) {
        const ImVec2 a = v.to_screen(lb.min), b = v.to_screen(lb.max);
        const bool chosen = selected_letter == lb.letter;
        canvas::dashed_polyline(dl, rect_points(ImVec2(a.x - GROW, a.y - GROW), ImVec2(b.x + GROW, b.y + GROW)), true,
                                packed(chosen ? pal.accent : Rgba{0xb3, 0xb3, 0xb3, 0xb3}), chosen ? CHOSEN_W : PLAIN_W,
                                DASH, GAP);
      }
    }
    if (selected_node) {
      const design::Handles h = o->shape.handles(*selected_node);
      const auto nodes = o->shape.points();
      // The selected index is stored apart from the shape, so it is checked against the point
      // count before a point is read.
      if (*selected_node < nodes.size()) {
        const ImVec2 at = v.to_screen(nodes[*selected_node]);
        constexpr float HANDLE_R = 4, RING_W = 1.5f, LINE_OPACITY = 0.8f;
        for (const auto& hp : {h.in, h.out}) {
          if (!hp) continue;
          const ImVec2 p = v.to_screen(*hp);
          dl->AddLine(at, p, packed(scaled(pal.accent, LINE_OPACITY)), 1);
          dl->AddCircleFilled(p, HANDLE_R, packed(INK), CIRCLE_SEGMENTS);
          dl->AddCircle(p, HANDLE_R, packed(pal.accent), CIRCLE_SEGMENTS, RING_W);
        }
      }
    }
    return;
  }
  if (tool == Tool::Stitches) paint_stitch_marks(dl, v);
}

void App::paint_tool_lines(ImDrawList* dl, const canvas::View& v) {
  const auto& pal = palette();
  if (drag_state) {
    if (const auto* d = drag_state->get<drag::DirectionLine>()) {
      const ImVec2 s = v.to_screen(d->start), e = v.to_screen(d->end);
      constexpr float BACK_W = 3.5f, LINE_W = 1.6f, END_H = 6, BORDER = 1.5f, START_R = 3, MIN_MM = 0.01f;
      dl->AddLine(s, e, packed(black(110)), BACK_W);
      dl->AddLine(s, e, packed(pal.strong_text), LINE_W);
      diamond(dl, e, END_H, pal.accent, BORDER, INK);
      dl->AddCircleFilled(s, START_R, packed(pal.strong_text), CIRCLE_SEGMENTS);
      const geom::Pt dd = d->end - d->start;
      // A line this short has no useful direction, so it gets no angle label.
      if (dd.len() > MIN_MM) {
        const std::string angle = ui::widgets::degrees_text(std::atan2(dd.y, dd.x) * 180 / std::numbers::pi);
        canvas::widget_label(dl, angle.c_str(), ImVec2(e.x + 12, e.y + 10));
      }
    }
  }
  if (tool == Tool::Measure && measurement) {
    const auto [sp, ep] = *measurement;
    const ImVec2 s = v.to_screen(sp), e = v.to_screen(ep);
    const float dx = e.x - s.x, dy = e.y - s.y, len = std::sqrt(dx * dx + dy * dy);
    constexpr float TICK = 6, TICK_W = 1.6f, BACK_W = 3, DASH_W = 1.5f, DASH = 6, GAP = 3;
    if (len > 0) {
      // The line's direction turned by 90 degrees and scaled to TICK: dx 30 and dy 40 give len 50
      // and n (-4.8, 3.6), which is 6 long. A tick reaches that far to both sides. The check on
      // len avoids dividing by zero.
      const ImVec2 n(-dy / len * TICK, dx / len * TICK);
      for (const ImVec2& p : {s, e}) {
        dl->AddLine(ImVec2(p.x - n.x, p.y - n.y), ImVec2(p.x + n.x, p.y + n.y), packed(pal.accent), TICK_W);
      }
    }
    dl->AddLine(s, e, packed(black(100)), BACK_W);
    canvas::dashed_polyline(dl, {s, e}, false, packed(pal.accent), DASH_W, DASH, GAP);
    const bool inches = library.units == production::Units::Inches;
    // Measured in design coordinates, so zooming does not change the figures, while the ticks
    // above use screen distances.
    const geom::Pt d = ep - sp;
    // y is negated so that a line going right and towards smaller y reads as positive: d of (10,
    // -10) gives 45 degrees.
    const std::string angle = ui::widgets::degrees_text(std::atan2(-d.y, d.x) * 180 / std::numbers::pi);
    const std::string text = canvas::length_text(d.len(), inches) + " at " + angle + "\n" +
                             canvas::length_text(std::abs(d.x), inches) + " across, " +
                             canvas::length_text(std::abs(d.y), inches) + " down";
    canvas::widget_label(dl, text, ImVec2(e.x + 12, e.y + 10));
  }
}

namespace canvas {

// An object hovered on the canvas wins over one hovered in the list. The result is empty during a
// drag or when the hovered object is itself selected; its group mates are not checked against the
// selection.
std::vector<std::uint64_t> hover_highlight(const App& a) {
  const std::optional<std::uint64_t> hover = a.hovered ? a.hovered : a.list_hovered;
  if (!hover || a.drag_state || std::ranges::find(a.selection, *hover) != a.selection.end()) return {};
  const design::EmbObject* h = a.design.find(*hover);
  if (!h) return {};
  // Ungrouped objects must leave here. In the loop below their empty group would equal that of
  // every other ungrouped object and highlight them all.
  if (!h->group) return {h->id};
  std::vector<std::uint64_t> ids;
  for (const design::EmbObject& o : a.design.objects) {
    if (o.group == h->group) ids.push_back(o.id);
  }
  return ids;
}

void paint_direction_handle(ImDrawList* dl, const Dial& d, bool active, bool dragging, bool shift) {
  constexpr float RING_R = 46, TICK_IN = 42, TICK_OUT = 50, RAIL_OFF = 9, RAIL_HALF = 0.55f * RING_R, BACK_W = 3.5f,
                  DIAM_W = 1.6f, CENTRE_R = 2.5f, NEAR_ACTIVE = 8, NEAR_IDLE = 7, FAR = 5.5f, BORDER = 1.5f;
  constexpr int TICKS = 24;
  const ImVec2 c = d.centre;
  // The floor on the length avoids dividing by zero when d.a lies on the centre. The direction is
  // then (0, 0) and the rails shrink to the centre point.
  const float ux0 = d.a.x - c.x, uy0 = d.a.y - c.y, ul = std::max(std::sqrt(ux0 * ux0 + uy0 * uy0), 1e-6f);
  const ImVec2 u(ux0 / ul, uy0 / ul), n(-u.y, u.x);
  if (dragging) {
    dl->AddCircle(c, RING_R, packed(Rgba{0x46, 0x46, 0x46, 0x46}), 64, 1);
    if (shift) {
      for (int i = 0; i < TICKS; ++i) {
        // Steps of 15 degrees, so 24 ticks go once round the ring; i = 6 is at 90 degrees.
        const double a = i * std::numbers::pi / 12;
        const ImVec2 r(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
        dl->AddLine(ImVec2(c.x + r.x * TICK_IN, c.y + r.y * TICK_IN), ImVec2(c.x + r.x * TICK_OUT, c.y + r.y * TICK_OUT),
                    packed(Rgba{0x6e, 0x6e, 0x6e, 0x6e}), 1);
      }
    }
  }
  for (const float side : {1.0f, -1.0f}) {
    // The two rails lie 9 pixels to either side of the centre, parallel to the handle. Each
    // reaches 0.55 * 46 = 25.3 pixels both ways, 50.6 in all.
    const ImVec2 o(c.x + side * RAIL_OFF * n.x, c.y + side * RAIL_OFF * n.y);
    const ImVec2 a(o.x - u.x * RAIL_HALF, o.y - u.y * RAIL_HALF), b(o.x + u.x * RAIL_HALF, o.y + u.y * RAIL_HALF);
    dl->AddLine(a, b, packed(black(120)), BACK_W);
    dl->AddLine(a, b, packed(active ? Rgba{0xc8, 0xc8, 0xc8, 0xc8} : Rgba{0x8c, 0x8c, 0x8c, 0x8c}), 1);
  }
  dl->AddLine(d.b, d.a, packed(black(120)), BACK_W);
  dl->AddLine(d.b, d.a, packed(active ? WHITE : Rgba{0xdc, 0xdc, 0xdc, 0xdc}), DIAM_W);
  dl->AddCircleFilled(c, CENTRE_R, packed(WHITE), 12);
  diamond(dl, d.a, active ? NEAR_ACTIVE : NEAR_IDLE, active ? palette().accent : WHITE, BORDER, INK);
  diamond(dl, d.b, FAR, INK, BORDER, WHITE);
  constexpr float LABEL_OUT = 12;
  // The label is pushed 12 pixels past the near end along the handle's direction, so it moves
  // round with the handle.
  const ImVec2 at(d.a.x + LABEL_OUT * u.x + 4, d.a.y + LABEL_OUT * u.y - 8);
  // Mixed takes the place of the angle and shows even when the handle is idle; an angle is shown
  // only while it is active.
  if (d.mixed) {
    widget_label(dl, "Mixed", at);
  } else if (active) {
    widget_label(dl, ui::widgets::degrees_text(d.angle).c_str(), at);
  }
}

}  // namespace canvas

}  // namespace app
