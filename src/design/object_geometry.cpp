// Node lists, flat point numbering, outlines, boxes and transforms of shapes
// and objects.
#include <algorithm>
#include <cmath>

#include "design/design.hpp"

namespace design {

using geometry::Node;
using geometry::Nodes;

namespace {

// Degrees in one radian; dividing by it turns degrees into radians.
constexpr double kDegPerRad = 57.29577951308232;

// The matrix is stored row by row and acts on the offset from the pivot, which itself stays fixed.
// With m = {0, -1, 1, 0} and pivot (1,1), the point (3,1) goes to (1,3).
geom::Pt apply(const Mat2& m, geom::Pt pivot, geom::Pt q) {
  const double dx = q.x - pivot.x;
  const double dy = q.y - pivot.y;
  return {pivot.x + m[0] * dx + m[1] * dy, pivot.y + m[2] * dx + m[3] * dy};
}

// Handles are offsets from their anchor, so they take the matrix without the pivot.
geom::Pt apply_linear(const Mat2& m, geom::Pt h) { return {m[0] * h.x + m[1] * h.y, m[2] * h.x + m[3] * h.y}; }

void transform_nodes(Nodes& nodes, const Mat2& m, geom::Pt pivot) {
  for (Node& n : nodes) {
    n.p = apply(m, pivot, n.p);
    if (n.h_in) n.h_in = apply_linear(m, *n.h_in);
    if (n.h_out) n.h_out = apply_linear(m, *n.h_out);
  }
}

void translate_nodes(Nodes& nodes, geom::Pt d) {
  // Handles follow their anchor by themselves, being offsets; adding d to them would bend the
  // curve.
  for (Node& n : nodes) n.p += d;
}

}  // namespace

// ---- Shape ----

std::vector<NodeListRef> Shape::node_lists() const {
  // The order of the lists defines the flat point numbering: rings in sequence, or the left side
  // before the right. Text and stitch shapes have no node lists and give an empty result. The
  // pointers refer to the shape's own lists and last only as long as those stay in place.
  std::vector<NodeListRef> out;
  if (const auto* p = get_if<Path>()) {
    out.push_back({&p->nodes, p->closed});
  } else if (const auto* a = get_if<Area>()) {
    for (const Nodes& ring : a->rings) out.push_back({&ring, true});
  } else if (const auto* c = get_if<Column>()) {
    out.push_back({&c->left, false});
    out.push_back({&c->right, false});
  }
  return out;
}

std::vector<NodeListMut> Shape::node_lists_mut() {
  // This must list the same nodes in the same order as node_lists(), because node_mut() uses a
  // position found there to index the result here.
  std::vector<NodeListMut> out;
  if (auto* p = get_if<Path>()) {
    out.push_back({&p->nodes, p->closed});
  } else if (auto* a = get_if<Area>()) {
    for (Nodes& ring : a->rings) out.push_back({&ring, true});
  } else if (auto* c = get_if<Column>()) {
    out.push_back({&c->left, false});
    out.push_back({&c->right, false});
  }
  return out;
}

Nodes Shape::nodes() const {
  Nodes out;
  // Text is represented by a single corner at its origin, and manual stitches by one corner each.
  if (const auto* t = get_if<Text>()) {
    out.push_back(Node::corner(t->lettering.origin));
  } else if (const auto* s = get_if<Stitches>()) {
    out.reserve(s->pts.size());
    for (const ManualStitch& m : s->pts) out.push_back(Node::corner(m.p));
  } else {
    for (const NodeListRef& l : node_lists()) out.insert(out.end(), l.nodes->begin(), l.nodes->end());
  }
  return out;
}

std::vector<geom::Pt> Shape::points() const {
  std::vector<geom::Pt> out;
  if (const auto* t = get_if<Text>()) {
    out.push_back(t->lettering.origin);
  } else if (const auto* s = get_if<Stitches>()) {
    out.reserve(s->pts.size());
    for (const ManualStitch& m : s->pts) out.push_back(m.p);
  } else {
    // Points follow in the order of the lists, so an index into this result is also the flat index
    // that locate() and set_point() take.
    for (const NodeListRef& l : node_lists()) {
      for (const Node& n : *l.nodes) out.push_back(n.p);
    }
  }
  return out;
}

std::optional<PointLoc> Shape::locate(std::size_t i) const {
  const auto lists = node_lists();
  for (std::size_t li = 0; li < lists.size(); ++li) {
    const std::size_t n = lists[li].nodes->size();
    if (i < n) return PointLoc{li, i, lists[li].closed};
    // The index is reduced by each list passed over. With lists of 4 and 3 nodes, flat index 5
    // becomes index 1 in list 1.
    i -= n;
  }
  return std::nullopt;
}

Handles Shape::handles(std::size_t i) const {
  Handles h;
  const auto loc = locate(i);
  if (!loc) return h;
  // The vector of references is temporary, but its pointers lead to nodes owned by the shape, so
  // this reference stays valid.
  const Nodes& nodes = *node_lists()[loc->list].nodes;
  const std::size_t n = nodes.size();
  const std::size_t k = loc->index;
  const bool closed = loc->closed;
  const geom::Pt anchor = nodes[k].p;
  if (closed || k > 0) {
    // Asking segment() for the control point also covers automatic tangents, so a smooth node
    // shows handles it does not store. The results are absolute positions, unlike the offsets in
    // Node.
    const geom::Pt c2 = geometry::segment(nodes, closed, (k + n - 1) % n).c2;
    if (c2.dist(anchor) > 1e-6) h.in = c2;
  } else if (n < 2) {
    return h;
  }
  // The last node of an open list has no outgoing segment; segment() would wrap round to the first
  // node.
  if (!closed && k + 1 == n) return h;
  const geom::Pt c1 = geometry::segment(nodes, closed, k).c1;
  if (c1.dist(anchor) > 1e-6) h.out = c1;
  return h;
}

Node* Shape::node_mut(std::size_t i) {
  const auto loc = locate(i);
  if (!loc) return nullptr;
  // The pointer is good only until the list it points into is resized. Text and stitch shapes give
  // null, since locate() finds nothing in them.
  return &(*node_lists_mut()[loc->list].nodes)[loc->index];
}

// An index out of range changes nothing. Moving a node carries its handles along, while the rungs
// of a column stay where they are.
void Shape::set_point(std::size_t i, geom::Pt q) {
  if (auto* t = get_if<Text>()) {
    if (i == 0) t->lettering.origin = q;
  } else if (auto* s = get_if<Stitches>()) {
    if (i < s->pts.size()) s->pts[i].p = q;
  } else if (Node* n = node_mut(i)) {
    n->p = q;
  }
}

void Shape::transform(const Mat2& m, geom::Pt pivot) {
  if (auto* t = get_if<Text>()) {
    Lettering& l = t->lettering;
    // Text takes one scale factor, the length the matrix gives to the unit x vector: {2, 0, 0, 3}
    // doubles the height and ignores the 3. The floor of 0.01 keeps a collapsing matrix from
    // reducing the height to zero.
    const double s = std::max(std::hypot(m[0], m[2]), 0.01);
    l.height *= s;
    // The turn is the direction in which the matrix sends the x axis.
    l.rotation += std::atan2(m[2], m[0]) * kDegPerRad;
    l.origin = apply(m, pivot, l.origin);
    if (auto* arc = std::get_if<BaselineArc>(&l.baseline)) arc->radius *= s;
    return;
  }
  if (auto* st = get_if<Stitches>()) {
    for (ManualStitch& ms : st->pts) ms.p = apply(m, pivot, ms.p);
    return;
  }
  for (NodeListMut& l : node_lists_mut()) transform_nodes(*l.nodes, m, pivot);
  // Rungs are plain point pairs outside the node lists, so they need the same mapping separately.
  if (auto* c = get_if<Column>()) {
    for (Rung& r : c->rungs) {
      r[0] = apply(m, pivot, r[0]);
      r[1] = apply(m, pivot, r[1]);
    }
  }
}

void Shape::translate(geom::Pt d) {
  if (auto* t = get_if<Text>()) {
    t->lettering.origin += d;
    return;
  }
  if (auto* st = get_if<Stitches>()) {
    for (ManualStitch& ms : st->pts) ms.p += d;
    return;
  }
  for (NodeListMut& l : node_lists_mut()) translate_nodes(*l.nodes, d);
  if (auto* c = get_if<Column>()) {
    for (Rung& r : c->rungs) {
      r[0] += d;
      r[1] += d;
    }
  }
}

// ---- EmbObject ----

std::vector<FlatPath> EmbObject::paths() const {
  std::vector<FlatPath> out;
  if (const auto* p = shape.get_if<Path>()) {
    out.push_back({geometry::flatten(p->nodes, p->closed), p->closed});
  } else if (const auto* a = shape.get_if<Area>()) {
    for (const Nodes& ring : a->rings) out.push_back({geometry::flatten(ring, true), true});
  } else if (const auto* c = shape.get_if<Column>()) {
    // The left side runs forwards and the right side backwards, so the two join into one ring:
    // left A, B and right C, D give A, B, D, C.
    geom::Polyline pts = geometry::flatten(c->left, false);
    geom::Polyline right = geometry::flatten(c->right, false);
    pts.insert(pts.end(), right.rbegin(), right.rend());
    out.push_back({std::move(pts), true});
  } else if (shape.is<Text>()) {
    if (outline) {
      for (const geom::Polyline& pl : *outline) out.push_back({pl, true});
    }
  } else if (const auto* s = shape.get_if<Stitches>()) {
    geom::Polyline run;
    // Ends the current run. A lone point makes no line and is dropped; clear() then gives the
    // moved-from vector a known empty state.
    auto flush = [&] {
      if (run.size() >= 2) out.push_back({std::move(run), false});
      run.clear();
    };
    for (const ManualStitch& m : s->pts) {
      // The point of any command other than a stitch closes the run before it and is itself the
      // first point of the next.
      if (m.cmd != ManualCmd::Stitch) flush();
      run.push_back(m.p);
    }
    flush();
  }
  return out;
}

geom::RingSet EmbObject::rings() const {
  geom::RingSet out;
  // Lines give no rings here, not even closed ones; area_rings() handles closed paths itself.
  if (shape.is<Path>() || shape.is<Stitches>()) return out;
  for (FlatPath& fp : paths()) out.push_back(std::move(fp.pts));
  return out;
}

void EmbObject::transform(const Mat2& m, geom::Pt pivot) {
  using params::Style;
  // Scaling along the axes without mirroring leaves the fill angle as it is; a turn, shear or
  // mirror has to be carried into it.
  const bool pure_scale = !(std::abs(m[1]) > 1e-12 || std::abs(m[2]) > 1e-12 || m[0] < 0 || m[3] < 0);
  const bool directed =
      style == Style::Tatami || style == Style::SatinFill || style == Style::Guided || style == Style::Motif;
  if (!pure_scale && directed) {
    double a = params.angle;
    if (shape.is<Text>()) {
      // The lettering is turned by the same amount in Shape::transform(), so the fill keeps its
      // direction relative to the letters.
      a += std::atan2(m[2], m[0]) * kDegPerRad;
    } else {
      const double c = std::cos(a / kDegPerRad);
      const double s = std::sin(a / kDegPerRad);
      // The fill direction is mapped as a vector and its new angle read back. A quarter turn {0,
      // -1, 1, 0} takes 45 degrees to 135.
      a = std::atan2(m[2] * c + m[3] * s, m[0] * c + m[1] * s) * kDegPerRad;
    }
    // Rounding to a millionth of a degree removes trigonometric noise. One full turn is then added
    // or taken off where needed: text at 170 degrees turned by 90 gives 260, stored as -100.
    a = std::round(a * 1e6) / 1e6;
    if (a <= -180.0) {
      a += 360.0;
    } else if (a > 180.0) {
      a -= 360.0;
    }
    params.angle = a;
  }
  shape.transform(m, pivot);
  if (guide) transform_nodes(*guide, m, pivot);
  if (manual) {
    for (ManualStitch& ms : *manual) ms.p = apply(m, pivot, ms.p);
  }
  if (seq.entry) seq.entry = apply(m, pivot, *seq.entry);
  if (seq.exit) seq.exit = apply(m, pivot, *seq.exit);
  if (shape.is<Path>()) {
    // The root of the area factor serves as a single scale for the line width and stays positive
    // under mirroring. For {2, 0, 0, 8} it is 4, so a width of 3 becomes 12.
    const double s = std::sqrt(std::abs(m[0] * m[3] - m[1] * m[2]));
    params.width *= s;
    if (params.width_end) *params.width_end *= s;
  }
  invalidate();
}

void EmbObject::translate(geom::Pt d) {
  // Guide, manual stitches, entry and exit hold their own coordinates and must move with the
  // shape. Angle and widths do not depend on position.
  shape.translate(d);
  if (guide) translate_nodes(*guide, d);
  if (manual) {
    for (ManualStitch& ms : *manual) ms.p += d;
  }
  if (seq.entry) *seq.entry += d;
  if (seq.exit) *seq.exit += d;
  invalidate();
}

// ---- Boxes ----

namespace {

// The box of the runs `paths()` makes of a stitch list (two points or more
// between jumps), without copying a list that may hold 100,000 points.
geom::BBox runs_box(const Stitches& s) {
  // The box of the current run is kept apart and joins the total only in flush(), once the run is
  // known to have two points.
  geom::BBox all, run;
  std::size_t in_run = 0;
  auto flush = [&] {
    if (in_run >= 2) {
      // Field by field, as extending by each point would, even where one
      // coordinate of a point is not a number.
      all.min_x = std::fmin(all.min_x, run.min_x);
      all.min_y = std::fmin(all.min_y, run.min_y);
      all.max_x = std::fmax(all.max_x, run.max_x);
      all.max_y = std::fmax(all.max_y, run.max_y);
    }
    run = {};
    in_run = 0;
  };
  for (const ManualStitch& m : s.pts) {
    if (m.cmd != ManualCmd::Stitch) flush();
    run.extend(m.p);
    ++in_run;
  }
  // No jump follows the last run, so it has to be added here.
  flush();
  return all;
}

geom::BBox paths_box(const EmbObject& obj) {
  if (const auto* s = obj.shape.get_if<Stitches>()) return runs_box(*s);
  geom::BBox b;
  for (const FlatPath& fp : obj.paths()) {
    for (geom::Pt p : fp.pts) b.extend(p);
  }
  return b;
}

}  // namespace

std::optional<geom::RingSet> area_rings(const EmbObject& obj) {
  switch (obj.shape.kind()) {
    case ShapeKind::Area:
    case ShapeKind::Column:
    case ShapeKind::Text: {
      geom::RingSet rs = obj.rings();
      // Text without an outline has no rings, which is reported as no area rather than as an empty
      // set.
      if (rs.empty()) return std::nullopt;
      return rs;
    }
    case ShapeKind::Path: {
      const auto* p = obj.shape.get_if<Path>();
      // Two nodes or fewer do not count as an area, even when the path is closed.
      if (!p->closed || p->nodes.size() <= 2) return std::nullopt;
      return geom::RingSet{geometry::flatten(p->nodes, true)};
    }
    case ShapeKind::Stitches: return std::nullopt;
  }
  return std::nullopt;
}

geom::BBox object_bbox(const EmbObject& obj) {
  // Sources are tried in order: the points of the stitch blocks, then the flattened paths, then
  // the bare points. The last step still gives a place to text without an outline or to a single
  // stitch.
  if (obj.blocks) {
    geom::BBox b;
    for (const stitch::Block& blk : *obj.blocks) {
      for (geom::Pt p : blk.points) b.extend(p);
    }
    if (!b.is_empty()) return b;
  }
  geom::BBox b = paths_box(obj);
  if (!b.is_empty()) return b;
  return geom::BBox::of(obj.shape.points());
}

geom::BBox outline_bbox(const EmbObject& obj) {
  const geom::BBox b = paths_box(obj);
  // Written as a negation so that a NaN bound also falls back to object_bbox().
  if (!(b.min_x <= b.max_x)) return object_bbox(obj);
  if (obj.shape.is<Path>() && (obj.style == params::Style::Zigzag || obj.style == params::Style::Satin)) {
    // The stitches reach half the width to each side of the line, and the wider end decides:
    // widths 3 and 5 grow the box by 2.5.
    return b.grown(std::max(obj.params.width, obj.params.width_end.value_or(0.0)) / 2.0);
  }
  return b;
}

}  // namespace design
