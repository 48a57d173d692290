// Label-image operations of the classic pipeline: the 3 × 3 majority filter,
// 4-connected components and the outline tracer.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "autodigitize/classic/classic.hpp"

namespace autodigitize::classic {

namespace {

// Cells of a 3 × 3 window that make a strict majority.
constexpr std::uint8_t MAJORITY = 5;
// Boundary edges that can leave one vertex: one per pixel around it.
constexpr std::size_t MAX_OUT = 4;

// Outgoing boundary edges of the vertices of one component's bounding box.
struct EdgeMap {
  std::int32_t x0 = 0, y0 = 0;  // vertex of slot 0
  std::size_t cols = 0;         // vertices per row of the box
  std::vector<std::array<Vertex, MAX_OUT>> ends;
  std::vector<std::uint8_t> count;

  // Valid only for vertices inside the box, since the subtraction is converted to unsigned without
  // a check. With x0 = 3, y0 = 2 and cols = 4, vertex (5, 3) gets slot 1 * 4 + 2 = 6.
  std::size_t slot(Vertex v) const { return std::size_t(v.y - y0) * cols + std::size_t(v.x - x0); }
  void add(Vertex from, Vertex to) {
    const std::size_t s = slot(from);
    ends[s][count[s]++] = to;
  }
  // Removes edge i of a vertex; the list's last edge takes its place.
  Vertex take(std::size_t s, std::size_t i) {
    const Vertex v = ends[s][i];
    // The order of the remaining edges can change here, so an index into a vertex's list is stale
    // after a take. The index must be below the vertex's count.
    ends[s][i] = ends[s][--count[s]];
    return v;
  }
};

struct Box {
  std::uint32_t x0, y0, x1, y1;  // inclusive pixel bounds
};

Box bounding_box(std::span<const std::uint32_t> pixels, std::uint32_t w) {
  // The inverted start values are replaced by the first pixel. An empty list would return them as
  // they are, so boundary_walks returns before calling this with no pixels.
  Box b{UINT32_MAX, UINT32_MAX, 0, 0};
  for (std::uint32_t i : pixels) {
    const std::uint32_t x = i % w, y = i / w;
    b.x0 = std::min(b.x0, x);
    b.y0 = std::min(b.y0, y);
    b.x1 = std::max(b.x1, x);
    b.y1 = std::max(b.y1, y);
  }
  return b;
}

// Directed boundary edges of the component, each pixel's sides clockwise on
// screen: top, right, bottom, left. Gives the map and the edge count.
std::size_t collect_edges(std::span<const std::uint32_t> ids, std::uint32_t w, std::uint32_t h, std::uint32_t id,
                          const Box& b, EdgeMap& map) {
  map.x0 = std::int32_t(b.x0);
  map.y0 = std::int32_t(b.y0);
  // A run of n pixels has n + 1 vertices, hence the 2: pixels 3 to 5 give 5 - 3 + 2 = 4 vertex
  // columns, 3 to 6.
  map.cols = std::size_t(b.x1 - b.x0) + 2;
  const std::size_t rows = std::size_t(b.y1 - b.y0) + 2;
  map.ends.assign(map.cols * rows, {});
  map.count.assign(map.cols * rows, 0);
  const auto other = [&](std::int64_t x, std::int64_t y) {
    // Outside the image counts as another component, so regions touching the border still get
    // closed outlines. The range tests must come before the lookup in ids, and the signed
    // coordinates let x - 1 reach -1.
    return x < 0 || y < 0 || x >= std::int64_t(w) || y >= std::int64_t(h) || ids[std::size_t(y) * w + std::size_t(x)] != id;
  };
  std::size_t edges = 0;
  for (std::uint32_t y = b.y0; y <= b.y1; ++y) {
    for (std::uint32_t x = b.x0; x <= b.x1; ++x) {
      if (ids[std::size_t(y) * w + x] != id) continue;
      const std::int32_t xi = std::int32_t(x), yi = std::int32_t(y);
      const auto edge = [&](Vertex a, Vertex c) {
        map.add(a, c);
        ++edges;
      };
      // Each edge keeps its own pixel on the right, which makes outer boundaries clockwise and
      // holes counter-clockwise. A side shared by two pixels of the component gives no edge. As
      // many edges therefore enter a vertex as leave it, and a walk can always get back to its
      // start.
      if (other(xi, yi - 1)) edge({xi, yi}, {xi + 1, yi});
      if (other(xi + 1, yi)) edge({xi + 1, yi}, {xi + 1, yi + 1});
      if (other(xi, yi + 1)) edge({xi + 1, yi + 1}, {xi, yi + 1});
      if (other(xi - 1, yi)) edge({xi, yi + 1}, {xi, yi});
    }
  }
  return edges;
}

// Walks one ring from s, turning right wherever the boundary allows.
VertexRing walk(EdgeMap& map, Vertex s, std::size_t edge_total) {
  const std::size_t ss = map.slot(s);
  Vertex p = s;
  Vertex c = map.take(ss, map.count[ss] - 1u);
  VertexRing ring{s};
  std::size_t steps = 0;
  while (true) {
    ring.push_back(c);
    const std::size_t cs = map.slot(c);
    if (map.count[cs] == 0) break;
    // The step p to c turned a quarter right, with y pointing down: going from (1, 0) to (1, 1)
    // wants (0, 1). Where two pixels of the component touch only at a corner, this stays on the
    // same pixel instead of crossing to the diagonal one, in keeping with 4-connectivity.
    const Vertex want{c.x - (c.y - p.y), c.y + (c.x - p.x)};
    std::size_t pick = map.count[cs] - 1u;
    for (std::size_t i = 0; i < map.count[cs]; ++i) {
      if (map.ends[cs][i] == want) {
        pick = i;
        break;
      }
    }
    p = c;
    c = map.take(cs, pick);
    ++steps;
    // Stops before the start is pushed a second time, so the ring lists it once and closes
    // implicitly, as the wrap-around in corner_filter expects. The step limit only bounds the
    // loop.
    if (c == s || steps > edge_total) break;
  }
  return ring;
}

}  // namespace

void majority(std::vector<std::uint16_t>& labels, std::uint32_t w, std::uint32_t h) {
  if (labels.size() < std::size_t{w} * h) return;
  // Votes are read from this copy, so pixels already changed in this pass don't influence their
  // neighbours.
  const std::vector<std::uint16_t> before = labels;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::array<std::uint16_t, 9> seen{};
      std::array<std::uint8_t, 9> counts{};
      std::size_t kinds = 0;
      for (std::uint32_t yy = y > 0 ? y - 1 : 0; yy <= std::min(y + 1, h - 1); ++yy) {
        for (std::uint32_t xx = x > 0 ? x - 1 : 0; xx <= std::min(x + 1, w - 1); ++xx) {
          const std::uint16_t l = before[std::size_t(yy) * w + xx];
          std::size_t k = 0;
          while (k < kinds && seen[k] != l) ++k;
          if (k == kinds) seen[kinds++] = l;
          ++counts[k];
        }
      }
      for (std::size_t k = 0; k < kinds; ++k) {
        // At most one label can reach 5 of 9 cells, so the order of the kinds doesn't matter. A
        // corner pixel of a larger image sees only 4 cells and keeps its label. EMPTY votes like
        // any other label, so a pixel can become empty or be filled.
        if (counts[k] >= MAJORITY) labels[std::size_t(y) * w + x] = seen[k];
      }
    }
  }
}

Components components(std::span<const std::uint16_t> labels, std::uint32_t w, std::uint32_t h) {
  const std::size_t n = std::size_t{w} * h;
  Components out;
  out.ids.assign(n, NO_COMPONENT);
  // Too short a label buffer gives no components, with every id left at NO_COMPONENT.
  if (labels.size() < n) return out;
  std::vector<std::uint32_t> stack;
  for (std::size_t start = 0; start < n; ++start) {
    // The scan meets the smallest index of each region first, which gives the numbering in raster
    // order. That pixel is also the first one popped, so it leads its list; the others follow in
    // fill order, unsorted.
    if (out.ids[start] != NO_COMPONENT || labels[start] == EMPTY) continue;
    const auto id = static_cast<std::uint32_t>(out.list.size());
    const std::uint16_t l = labels[start];
    std::vector<std::uint32_t> pixels;
    out.ids[start] = id;
    stack.push_back(static_cast<std::uint32_t>(start));
    while (!stack.empty()) {
      const std::uint32_t i = stack.back();
      stack.pop_back();
      pixels.push_back(i);
      const std::uint32_t x = i % w, y = i / w;
      const auto visit = [&](std::uint32_t j) {
        if (out.ids[j] == NO_COMPONENT && labels[j] == l) {
          // Marked when pushed rather than when popped, so no pixel enters the stack or the list
          // twice.
          out.ids[j] = id;
          stack.push_back(j);
        }
      };
      if (x > 0) visit(i - 1);
      if (x + 1 < w) visit(i + 1);
      if (y > 0) visit(i - w);
      if (y + 1 < h) visit(i + w);
    }
    out.list.push_back(std::move(pixels));
  }
  return out;
}

VertexRing corner_filter(const VertexRing& ring) {
  const std::size_t n = ring.size();
  VertexRing out;
  for (std::size_t i = 0; i < n; ++i) {
    const Vertex& a = ring[(i + n - 1) % n];
    const Vertex& c = ring[(i + 1) % n];
    const Vertex& v = ring[i];
    // The midpoint test relies on the unit steps of a walked ring: (0, 0), (1, 0), (2, 0) drops
    // (1, 0) because 0 + 2 = 2 * 1. On a ring with uneven spacing, points on a straight line could
    // stay. Neighbours wrap around, so the start vertex can be dropped too.
    if (a.x + c.x == 2 * v.x && a.y + c.y == 2 * v.y) continue;
    out.push_back(v);
  }
  return out;
}

std::vector<VertexRing> boundary_walks(std::span<const std::uint32_t> ids, std::uint32_t w, std::uint32_t h,
                                       std::uint32_t id, std::span<const std::uint32_t> pixels) {
  if (pixels.empty() || ids.size() < std::size_t{w} * h) return {};
  const Box box = bounding_box(pixels, w);
  EdgeMap map;
  const std::size_t edge_total = collect_edges(ids, w, h, id, box, map);
  std::vector<VertexRing> rings;
  // Start vertices by x, then y: the box's vertex columns in turn.
  for (std::size_t col = 0; col < map.cols; ++col) {
    for (std::size_t row = 0; row * map.cols + col < map.count.size(); ++row) {
      // The first vertex with an edge lies in the leftmost column, which only the outer boundary
      // touches, so that ring comes out first and trace keeps the order. Walks use up their edges,
      // and a vertex where two rings meet can start more than one.
      const Vertex s{map.x0 + std::int32_t(col), map.y0 + std::int32_t(row)};
      const std::size_t ss = map.slot(s);
      while (map.count[ss] > 0) rings.push_back(walk(map, s, edge_total));
    }
  }
  return rings;
}

std::vector<VertexRing> trace(std::span<const std::uint32_t> ids, std::uint32_t w, std::uint32_t h,
                              std::uint32_t id, std::span<const std::uint32_t> pixels) {
  std::vector<VertexRing> rings;
  for (const VertexRing& walked : boundary_walks(ids, w, h, id, pixels)) {
    VertexRing ring = corner_filter(walked);
    if (ring.size() > 2) rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace autodigitize::classic
