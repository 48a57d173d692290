#include <array>
#include <cstdint>
#include <optional>

#include "autodigitize/trace/trace.hpp"

namespace autodigitize::trace {

namespace {

// Directions of boundary edges between pixel corners (y grows downward).
enum Dir : std::uint8_t { Right = 0, Down = 1, Left = 2, Up = 3 };
constexpr std::array<std::array<int, 2>, 4> STEP = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
constexpr Dir turn_right(Dir d) { return static_cast<Dir>((d + 1) % 4); }

// Outgoing boundary edges of every pixel corner as bits 1 << Dir. Each set
// pixel contributes the edges it shares with unset pixels, running clockwise
// round it on screen, so the set side always lies to the right.
struct EdgeMap {
  std::size_t cw = 0;  // corners per row
  std::vector<std::uint8_t> out;
  std::size_t edges = 0;

  explicit EdgeMap(const raster::Mask& m) : cw(m.w + 1), out((m.w + 1) * (m.h + 1), 0) {
    auto set = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
      return x >= 0 && y >= 0 && static_cast<std::size_t>(x) < m.w && static_cast<std::size_t>(y) < m.h &&
             m.data[static_cast<std::size_t>(y) * m.w + static_cast<std::size_t>(x)] != 0;
    };
    for (std::size_t y = 0; y < m.h; ++y) {
      for (std::size_t x = 0; x < m.w; ++x) {
        if (!m.data[y * m.w + x]) continue;
        const auto sx = static_cast<std::ptrdiff_t>(x);
        const auto sy = static_cast<std::ptrdiff_t>(y);
        if (!set(sx, sy - 1)) add(x, y, Right);
        if (!set(sx + 1, sy)) add(x + 1, y, Down);
        if (!set(sx, sy + 1)) add(x + 1, y + 1, Left);
        if (!set(sx - 1, sy)) add(x, y + 1, Up);
      }
    }
  }
  void add(std::size_t x, std::size_t y, Dir d) {
    out[y * cw + x] |= static_cast<std::uint8_t>(1u << d);
    ++edges;
  }
};

std::int64_t cross(CornerPt o, CornerPt a, CornerPt b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Drops vertices in the middle of straight runs; the ring keeps its first corner.
PixelRing corners_only(const PixelRing& ring) {
  PixelRing out;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const CornerPt prev = ring[(i + n - 1) % n];
    const CornerPt next = ring[(i + 1) % n];
    if (cross(prev, ring[i], next) != 0) out.push_back(ring[i]);
  }
  return out;
}

std::int64_t twice_area(const PixelRing& ring) {
  std::int64_t a = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const CornerPt p = ring[i];
    const CornerPt q = ring[(i + 1) % ring.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

// The edge leaving a corner that continues an edge arriving along d: a right
// turn first, so at a corner where two boundaries meet the walk stays round
// the set pixel it follows; then straight on, then a left turn.
std::optional<Dir> next_dir(std::uint8_t edges, Dir d) {
  for (Dir c : {turn_right(d), d, turn_right(turn_right(turn_right(d)))})
    if (edges & (1u << c)) return c;
  return std::nullopt;
}

// Walks the boundary from corner (x, y) along d until the start edge comes round again.
PixelRing follow(EdgeMap& map, const std::vector<std::uint8_t>& all, std::size_t x, std::size_t y, Dir d) {
  PixelRing ring;
  const std::size_t sx = x, sy = y;
  const Dir sd = d;
  for (std::size_t steps = 0; steps < map.edges; ++steps) {
    ring.push_back({static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)});
    map.out[y * map.cw + x] &= static_cast<std::uint8_t>(~(1u << d));
    x = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(x) + STEP[d][0]);
    y = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(y) + STEP[d][1]);
    const auto next = next_dir(all[y * map.cw + x], d);
    if (!next || (x == sx && y == sy && *next == sd)) break;
    d = *next;
  }
  return ring;
}

}  // namespace

std::vector<PixelRing> pixel_boundaries(const raster::Mask& mask) {
  raster::require_valid(mask);
  EdgeMap map(mask);
  const std::vector<std::uint8_t> all = map.out;
  std::vector<PixelRing> outer, holes;
  for (std::size_t y = 0; y <= mask.h; ++y) {
    for (std::size_t x = 0; x <= mask.w; ++x) {
      for (Dir d : {Right, Down, Left, Up}) {
        if (!(map.out[y * map.cw + x] & (1u << d))) continue;
        PixelRing ring = corners_only(follow(map, all, x, y, d));
        if (ring.size() < 4) continue;
        (twice_area(ring) > 0 ? outer : holes).push_back(std::move(ring));
      }
    }
  }
  outer.insert(outer.end(), std::make_move_iterator(holes.begin()), std::make_move_iterator(holes.end()));
  return outer;
}

}  // namespace autodigitize::trace
