// Cubic Bézier geometry of node lists: automatic tangents, flattening, splitting, handles.
#include "design/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace design::geometry {

namespace {

// A length at or below this counts as having no direction, so no vector is divided by a length
// near zero.
constexpr double kTangentEps = 1e-9;
constexpr double kHandleEps = 1e-12;

// Whether node j gets an automatic tangent where a handle is missing.
bool has_auto_tangent(const Nodes& nodes, bool closed, std::size_t j) {
  // At least three nodes are needed: in a closed pair the previous and next neighbours are the
  // same node, which leaves no direction between them. The ends of an open list lack one
  // neighbour, so they get no automatic tangent either.
  const std::size_t n = nodes.size();
  return n >= 3 && nodes[j].kind == NodeKind::Smooth && (closed || (j != 0 && j != n - 1));
}

geom::Pt lerp(geom::Pt u, geom::Pt v, double t) { return u + (v - u) * t; }

// Number of pieces a segment is flattened into: 1 when straight, else Wang's bound
// for a flatness tolerance of 0.01 mm, clamped to 1..128.
std::size_t pieces(const Cubic& c) {
  // The comparison is exact because segment() starts both control points as copies of the anchors,
  // so a segment without tangents matches bit for bit.
  if (c.c1 == c.p0 && c.c2 == c.p3) return 1;
  // The larger second difference of the control points measures how far the curve bends. A value
  // of 1 gives sqrt(75) = 8.66, hence 9 pieces.
  const double m = std::fmax((c.p0 - c.c1 * 2.0 + c.c2).len(), (c.c1 - c.c2 * 2.0 + c.p3).len());
  const double root = std::ceil(std::sqrt(m * 0.75 / 0.01));
  // This test comes before the cast because converting infinity or a huge double to an integer is
  // undefined.
  if (root >= 128.0) return 128;
  if (root >= 1.0) return static_cast<std::size_t>(root);
  return 1;  // zero, negative or NaN
}

}  // namespace

Cubic segment(const Nodes& nodes, bool closed, std::size_t i) {
  const std::size_t n = nodes.size();
  if (n == 0) return {};
  const Node& a = nodes[i % n];
  const std::size_t j = (i + 1) % n;
  const Node& b = nodes[j];
  const double chord = a.p.dist(b.p);
  // Control points start on their anchors, which makes the segment a straight line unless a handle
  // or an automatic tangent moves them.
  Cubic c{a.p, a.p, b.p, b.p};

  if (a.h_out) {
    c.c1 = a.p + *a.h_out;
  } else if (has_auto_tangent(nodes, closed, i % n)) {
    const geom::Pt prev = nodes[(i % n + n - 1) % n].p;
    const geom::Pt d = b.p - prev;
    const double l = d.len();
    // The tangent runs parallel to the line from the previous to the next node. The cap of a third
    // of the chord keeps it short beside a far neighbour: with nodes at x = 0, 9 and 12, l / 6 is
    // 2 but chord / 3 is 1, so the handle is 1 long.
    if (l > kTangentEps) c.c1 = a.p + (d / l) * std::min(l / 6.0, chord / 3.0);
  }

  if (b.h_in) {
    c.c2 = b.p + *b.h_in;
  } else if (has_auto_tangent(nodes, closed, j)) {
    const geom::Pt prev = nodes[(j + n - 1) % n].p;
    const geom::Pt next = nodes[(j + 1) % n].p;
    const geom::Pt d = next - prev;
    const double l = d.len();
    if (l > kTangentEps) c.c2 = b.p - (d / l) * std::min(l / 6.0, chord / 3.0);
  }
  return c;
}

geom::Pt eval(const Cubic& c, double t) {
  const double u = 1.0 - t;
  return c.p0 * (u * u * u) + c.c1 * (3.0 * u * u * t) + c.c2 * (3.0 * u * t * t) + c.p3 * (t * t * t);
}

geom::Polyline flatten(const Nodes& nodes, bool closed) {
  const std::size_t n = nodes.size();
  const bool curved = std::any_of(nodes.begin(), nodes.end(), [](const Node& nd) {
    return nd.kind == NodeKind::Smooth || nd.h_in || nd.h_out;
  });
  geom::Polyline out;
  // Without smooth nodes or handles every segment is straight, so the anchors already are the
  // polyline.
  if (n < 2 || !curved) {
    out.reserve(n);
    for (const Node& nd : nodes) out.push_back(nd.p);
    return out;
  }
  const std::size_t segs = closed ? n : n - 1;
  std::size_t total = 1;
  for (std::size_t i = 0; i < segs; ++i) total += pieces(segment(nodes, closed, i));
  out.reserve(total);
  out.push_back(nodes[0].p);
  for (std::size_t i = 0; i < segs; ++i) {
    const Cubic c = segment(nodes, closed, i);
    const std::size_t k = pieces(c);
    for (std::size_t s = 1; s < k; ++s)
      out.push_back(eval(c, static_cast<double>(s) / static_cast<double>(k)));
    out.push_back(c.p3);
  }
  // The last segment of a closed list ends on node 0 again, which is already the first point.
  if (closed) out.pop_back();
  return out;
}

std::size_t split_segment(Nodes& nodes, std::size_t i, bool closed, double t) {
  const std::size_t n = nodes.size();
  if (i >= n) return n;  // no such segment: nothing to split
  const std::size_t j = (i + 1) % n;
  // Automatic tangents depend on the neighbours, and the new node becomes a neighbour of both
  // ends. Storing them first keeps the curve on either side of the split in shape.
  freeze_handles(nodes, i, closed);
  freeze_handles(nodes, j, closed);
  const Cubic c = segment(nodes, closed, i);
  // De Casteljau's construction: repeated interpolation yields the control points of both halves.
  // For (0,0), (0,4), (4,4), (4,0) at t = 0.5, q0 is (0,2), r0 is (1,3), r1 is (3,3) and s is
  // (2,3).
  const geom::Pt q0 = lerp(c.p0, c.c1, t);
  const geom::Pt q1 = lerp(c.c1, c.c2, t);
  const geom::Pt q2 = lerp(c.c2, c.p3, t);
  const geom::Pt r0 = lerp(q0, q1, t);
  const geom::Pt r1 = lerp(q1, q2, t);
  const geom::Pt s = lerp(r0, r1, t);
  Node fresh = Node::corner(s);
  // A straight segment stays straight: the new node remains a corner and no handles are written.
  if (c.c1 != c.p0 || c.c2 != c.p3) {
    nodes[i].h_out = q0 - c.p0;
    nodes[j].h_in = q2 - c.p3;
    fresh.kind = NodeKind::Smooth;
    fresh.h_in = r0 - s;
    fresh.h_out = r1 - s;
  }
  // Inserting comes last because it shifts the node at j when j is i + 1. For the closing segment
  // j is 0 and the new node goes at the end of the list.
  nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i + 1), fresh);
  return i + 1;
}

std::optional<NearestHit> nearest_segment(const Nodes& nodes, bool closed, geom::Pt p) {
  const std::size_t n = nodes.size();
  if (n < 2) return std::nullopt;
  const std::size_t segs = closed ? n : n - 1;
  NearestHit best{0, 0.0, std::numeric_limits<double>::infinity()};
  for (std::size_t i = 0; i < segs; ++i) {
    const Cubic c = segment(nodes, closed, i);
    for (int m = 0; m <= 32; ++m) {
      const double t = m / 32.0;
      const double d = eval(c, t).dist(p);
      // The strict comparison keeps the earliest of equal samples, and a NaN distance never
      // replaces the best hit.
      if (d < best.dist) best = {i, t, d};
    }
  }
  return best;
}

void freeze_handles(Nodes& nodes, std::size_t i, bool closed) {
  const std::size_t n = nodes.size();
  if (n < 2 || i >= n || nodes[i].kind != NodeKind::Smooth) return;
  const geom::Pt anchor = nodes[i].p;
  std::optional<geom::Pt> in, out;
  // The incoming tangent is the second control point of the segment that ends here. The first node
  // of an open list has no such segment.
  if ((closed || i > 0) && !nodes[i].h_in) in = segment(nodes, closed, (i + n - 1) % n).c2 - anchor;
  if ((closed || i + 1 < n) && !nodes[i].h_out) out = segment(nodes, closed, i).c1 - anchor;
  // A tangent of no length is not stored, so the handle stays unset.
  if (in && in->len() > kHandleEps) nodes[i].h_in = in;
  if (out && out->len() > kHandleEps) nodes[i].h_out = out;
}

void align_handles(Node& node, bool out_moved) {
  if (node.kind != NodeKind::Smooth || !node.h_in || !node.h_out) return;
  const geom::Pt m = out_moved ? *node.h_out : *node.h_in;
  geom::Pt& o = out_moved ? *node.h_in : *node.h_out;
  const double ml = m.len();
  // A moved handle of no length gives no direction to align with, so the other one is left alone.
  if (ml <= kTangentEps) return;
  // For a moved handle (3,4) and another of length 10, the other becomes (-6,-8).
  o = -(m / ml) * o.len();
}

Nodes corners(const std::vector<geom::Pt>& pts) {
  Nodes out;
  out.reserve(pts.size());
  for (const geom::Pt& p : pts) out.push_back(Node::corner(p));
  return out;
}

void reverse(Nodes& nodes) {
  std::reverse(nodes.begin(), nodes.end());
  // Travelling backwards, the handle that led into a node now leads out of it.
  for (Node& nd : nodes) std::swap(nd.h_in, nd.h_out);
}

}  // namespace design::geometry
