// The Points tool: dragging the nodes and Bézier handles of one line, area or
// column, switching and inserting nodes by double-click, and moving single
// letters of a lettering object.
#include <algorithm>
#include <cmath>

#include "app/canvas/rules.hpp"
#include "app/canvas/tools.hpp"
#include "ui/cursor.hpp"

namespace app {
namespace {

using design::geometry::NodeKind;
using ui::cursor::Shape;

// Pick radii, screen points: nodes, and the handles of the selected node.
constexpr float NODE_PICK = 8, HANDLE_PICK = 7;
// A double-click inserts a node up to this many pick tolerances from an edge.
constexpr double INSERT_REACH = 3;
// An adjustment this close to the identity is dropped.
constexpr double IDENTITY = 1e-9;

float dist(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool has_nodes(const design::EmbObject& o) {
  const design::ShapeKind k = o.shape.kind();
  return k == design::ShapeKind::Path || k == design::ShapeKind::Area || k == design::ShapeKind::Column;
}

// What the tool sees of the edited object this frame.
struct NodeView {
  std::vector<geom::Pt> points;
  design::Handles handles;  // of the selected node
};

std::optional<std::size_t> node_at(const NodeView& nv, const canvas::View& v, ImVec2 s) {
  for (std::size_t i = 0; i < nv.points.size(); ++i) {
    if (dist(v.to_screen(nv.points[i]), s) <= NODE_PICK) return i;
  }
  return std::nullopt;
}

// Which handle of the selected node lies under s: 0 incoming, 1 outgoing.
std::optional<std::uint8_t> handle_at(const NodeView& nv, const canvas::View& v, ImVec2 s) {
  if (nv.handles.in && dist(v.to_screen(*nv.handles.in), s) <= HANDLE_PICK) return 0;
  if (nv.handles.out && dist(v.to_screen(*nv.handles.out), s) <= HANDLE_PICK) return 1;
  return std::nullopt;
}

const LetterBox* letter_at(const std::vector<LetterBox>& boxes, geom::Pt p, double tol) {
  for (const LetterBox& b : boxes) {
    if (p.x >= b.min.x - tol && p.x <= b.max.x + tol && p.y >= b.min.y - tol && p.y <= b.max.y + tol) return &b;
  }
  return nullptr;
}

// A click that found no node or letter: the object under it, another object
// alone, or nothing at all.
void click_away(App& a, std::uint64_t edited, std::optional<std::uint64_t> hit) {
  if (hit && *hit == edited) return;
  if (hit) {
    a.selection = {*hit};
  } else {
    a.selection.clear();
  }
  a.selected_node.reset();
  a.selected_letter.reset();
  a.stitch_selection.clear();
}

// The nearest edge of the object's node lists: which list, where, how far.
struct EdgeHit {
  std::size_t list = 0;
  design::geometry::NearestHit at;
};
std::optional<EdgeHit> nearest_edge_hit(const design::EmbObject& o, geom::Pt p) {
  std::optional<EdgeHit> best;
  const std::vector<design::NodeListRef> lists = o.shape.node_lists();
  for (std::size_t li = 0; li < lists.size(); ++li) {
    const auto hit = design::geometry::nearest_segment(*lists[li].nodes, lists[li].closed, p);
    // An equal distance keeps the earlier list.
    if (hit && (!best || hit->dist < best->at.dist)) best = EdgeHit{li, *hit};
  }
  return best;
}
double nearest_edge(const design::EmbObject& o, geom::Pt p) {
  const auto hit = nearest_edge_hit(o, p);
  return hit ? hit->at.dist : INFINITY;
}

// The release ends this tool's drags.
void end_drag(App& a) {
  if (a.drag_state && (a.drag_state->is<drag::Node>() || a.drag_state->is<drag::Handle>() ||
                       a.drag_state->is<drag::Letter>())) {
    a.drag_state.reset();
  }
}

// Moves a letter by d along and across its baseline direction u.
void shift_letter(design::Lettering& l, std::size_t letter, geom::Pt d, geom::Pt u) {
  auto it = std::ranges::find(l.glyphs, static_cast<std::uint64_t>(letter), &design::GlyphAdjust::index);
  if (it == l.glyphs.end()) {
    l.glyphs.push_back({static_cast<std::uint64_t>(letter), 0, 0, 1, 0});
    it = l.glyphs.end() - 1;
  }
  it->dx += d.x * u.x + d.y * u.y;
  it->dy += d.y * u.x - d.x * u.y;
  if (std::abs(it->dx) < IDENTITY && std::abs(it->dy) < IDENTITY && std::abs(it->scale - 1) < IDENTITY &&
      std::abs(it->rotate) < IDENTITY) {
    l.glyphs.erase(it);
  }
}

}  // namespace

void App::points_input(const canvas::Gesture& g, const canvas::View& v, double tol) {
  design::EmbObject* o = selection.empty() ? nullptr : design.find(selection[0]);
  const std::optional<geom::Pt> pointer = g.pointer ? std::optional(v.to_design(*g.pointer)) : std::nullopt;
  // Lettering mode.
  if (o && o->shape.is<design::Text>()) {
    if (g.hovered && pointer && !drag_state && letter_at(letter_boxes, *pointer, tol)) ui::cursor::set(Shape::Move);
    if (g.drag_started && (g.press || g.pointer)) {
      const geom::Pt p = v.to_design(g.press.value_or(*g.pointer));
      if (const LetterBox* b = letter_at(letter_boxes, p, tol)) {
        selected_letter = b->letter;
        drag_state = Drag{drag::Letter{o->id, b->letter, p}};
      }
    }
    if (g.dragging && g.primary_down && pointer && drag_state) {
      if (auto* d = drag_state->get<drag::Letter>()) {
        design::EmbObject* target = design.find(d->object);
        auto* text = target ? target->shape.get_if<design::Text>() : nullptr;
        const auto box = std::ranges::find(letter_boxes, d->letter, &LetterBox::letter);
        if (text && box != letter_boxes.end()) {
          shift_letter(text->lettering, d->letter, *pointer - d->last, box->dir);
          target->invalidate();
          mark_edited();
          d->last = *pointer;
        }
      }
    }
    if (g.drag_stopped) end_drag(*this);
    if ((g.clicked || g.double_clicked) && pointer) {
      if (const LetterBox* b = letter_at(letter_boxes, *pointer, tol)) {
        selected_letter = b->letter;
      } else {
        click_away(*this, o->id, hit_test(*pointer, tol));
      }
    }
    return;
  }
  // Node mode: the anchors and, for a selected node, its handles. A node
  // number out of range (a hand-made file) leaves the frame alone.
  NodeView nv;
  if (o && has_nodes(*o)) {
    nv.points = o->shape.points();
    if (selected_node) {
      if (*selected_node >= nv.points.size()) return;
      nv.handles = o->shape.handles(*selected_node);
    }
  }
  // Hover.
  if (g.hovered && g.pointer && !drag_state && (node_at(nv, v, *g.pointer) || handle_at(nv, v, *g.pointer))) {
    ui::cursor::set(Shape::PointingHand);
  }
  // Press.
  if (o && g.drag_started && (g.press || g.pointer)) {
    const ImVec2 s = g.press.value_or(*g.pointer);
    if (const auto which = selected_node ? handle_at(nv, v, s) : std::nullopt) {
      drag_state = Drag{drag::Handle{*which, o->id, *selected_node}};
    } else if (const auto i = node_at(nv, v, s)) {
      selected_node = *i;
      drag_state = Drag{drag::Node{o->id, *i, nv.points[*i]}};
    }
  }
  // Drag.
  if (g.dragging && g.primary_down && pointer && drag_state) {
    if (const auto* d = drag_state->get<drag::Node>()) {
      design::EmbObject* target = design.find(d->object);
      if (target && target->shape.locate(d->node)) {
        geom::Pt q = snap_target(*pointer, std::pair{d->object, d->node}, v.zoom).p;
        if (shift_held) {
          // The axis of the larger move of the unsnapped pointer is kept.
          if (std::abs(pointer->x - d->origin.x) < std::abs(pointer->y - d->origin.y)) {
            q.x = d->origin.x;
          } else {
            q.y = d->origin.y;
          }
        }
        target->shape.set_point(d->node, q);
        target->invalidate();
        mark_edited();
      }
    } else if (const auto* h = drag_state->get<drag::Handle>()) {
      design::EmbObject* target = design.find(h->object);
      const auto loc = target ? target->shape.locate(h->node) : std::nullopt;
      if (loc) {
        const geom::Pt q = snap_target(*pointer, std::pair{h->object, h->node}, v.zoom).p;
        design::geometry::Nodes& list = *target->shape.node_lists_mut()[loc->list].nodes;
        design::geometry::freeze_handles(list, loc->index, loc->closed);
        design::geometry::Node& n = list[loc->index];
        (h->which == 0 ? n.h_in : n.h_out) = q - n.p;
        if (alt_held) {
          n.kind = NodeKind::Corner;
        } else {
          design::geometry::align_handles(n, h->which == 1);
        }
        target->invalidate();
        mark_edited();
      }
    }
  }
  if (g.drag_stopped) end_drag(*this);
  // Double click: switch a node's kind, or insert one on the nearest edge.
  if (o && g.double_clicked && pointer) {
    if (const auto i = node_at(nv, v, *g.pointer)) {
      if (design::geometry::Node* n = o->shape.node_mut(*i)) {
        n->kind = n->kind == NodeKind::Corner ? NodeKind::Smooth : NodeKind::Corner;
        n->h_in.reset();
        n->h_out.reset();
        o->invalidate();
        mark_edited();
      }
      return;
    }
    const auto best = nearest_edge_hit(*o, *pointer);
    if (!best || best->at.dist > INSERT_REACH * tol) return;
    const std::vector<design::NodeListMut> lists = o->shape.node_lists_mut();
    std::size_t before = 0;
    for (std::size_t li = 0; li < best->list; ++li) before += lists[li].nodes->size();
    const design::NodeListMut list = lists[best->list];
    const std::size_t at = design::geometry::split_segment(*list.nodes, best->at.segment, list.closed, best->at.t);
    selected_node = before + at;
    o->invalidate();
    mark_edited();
    return;
  }
  // Single click.
  if (g.clicked && pointer) {
    if (selected_node && handle_at(nv, v, *g.pointer)) return;
    if (const auto i = node_at(nv, v, *g.pointer)) {
      selected_node = *i;
      return;
    }
    const auto hit = hit_test(*pointer, tol);
    if (o && hit == o->id) {
      selected_node.reset();
    } else if (o && nearest_edge(*o, *pointer) <= INSERT_REACH * tol) {
      // The first click of a double-click that inserts a node keeps the object.
      selected_node.reset();
    } else {
      click_away(*this, o ? o->id : 0, hit);
    }
  }
}

void App::paint_node_snap(ImDrawList* dl, const canvas::View& v, std::optional<ImVec2> pointer) {
  if (!pointer || !drag_state) return;
  const auto* d = drag_state->get<drag::Node>();
  if (!d) return;
  const canvas::Snap s = snap_target(v.to_design(*pointer), std::pair{d->object, d->node}, v.zoom);
  if (!s.snapped) return;
  constexpr float RADIUS = 8, WIDTH = 1.5f;
  dl->AddCircle(v.to_screen(s.p), RADIUS, canvas::packed(ui::theme::palette().accent), 24, WIDTH);
}

}  // namespace app
