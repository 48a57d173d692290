#pragma once
// Editable path nodes and the cubic Bézier geometry of node lists.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/geom.hpp"

namespace design::geometry {

enum class NodeKind : std::uint8_t { Corner = 0, Smooth = 1 };

struct Node {
  geom::Pt p;                      // anchor, mm
  NodeKind kind = NodeKind::Corner;
  std::optional<geom::Pt> h_in;    // incoming handle, offset from p
  std::optional<geom::Pt> h_out;   // outgoing handle, offset from p

  static Node corner(geom::Pt at) { return Node{at, NodeKind::Corner, std::nullopt, std::nullopt}; }
  bool operator==(const Node&) const = default;
};

using Nodes = std::vector<Node>;

// The four control points of one cubic segment.
struct Cubic {
  geom::Pt p0, c1, c2, p3;
  bool operator==(const Cubic&) const = default;
};

struct NearestHit {
  std::size_t segment = 0;
  double t = 0.0;
  double dist = 0.0;
  bool operator==(const NearestHit&) const = default;
};

// Control points of segment i; the end index wraps modulo n (an empty list gives zeros).
Cubic segment(const Nodes& nodes, bool closed, std::size_t i);

// Point of a cubic at parameter t (Bernstein form).
geom::Pt eval(const Cubic& c, double t);

// Polyline of the list; a closed list gives a ring without a repeated first point.
geom::Polyline flatten(const Nodes& nodes, bool closed);

// Inserts a node at parameter t of segment i and returns its index (i + 1).
// An index past the list changes nothing and returns the list's size.
std::size_t split_segment(Nodes& nodes, std::size_t i, bool closed, double t);

// Nearest of 33 samples per segment; none for fewer than two nodes.
std::optional<NearestHit> nearest_segment(const Nodes& nodes, bool closed, geom::Pt p);

// Stores the automatic tangents of a smooth node as handles.
void freeze_handles(Nodes& nodes, std::size_t i, bool closed);

// Points the other handle of a smooth node opposite the moved one, keeping its length.
void align_handles(Node& node, bool out_moved);

// Corner nodes without handles, one per point.
Nodes corners(const std::vector<geom::Pt>& pts);

// Reverses the list; the curve is traced backwards.
void reverse(Nodes& nodes);

}  // namespace design::geometry
