/*
 * Makes 16 by 16 pixel pointer images in memory, from text art or by testing pixel centres against
 * line segments and triangles. picture() chooses by shape: the hands go through from_art(), while
 * the arrows gather their parts in segs and tris for drawn(). Both start from the clear image of
 * blank() and set pixels with put(), so an untouched pixel stays transparent. Coordinates are in
 * pixels from the top left corner, y downwards.
 */
#include "app/cursor_images.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace app::cursors {
namespace {

using Shape = ui::cursor::Shape;

// The hands as pictures: '.' white, '#' black, anything else clear.
constexpr std::array<std::string_view, SIZE> OPEN_HAND{
    "       ##       ",
    "   ## #..###    ",
    "  #..##..#..#   ",
    "  #..##..#..# # ",
    "   #..#..#..##.#",
    "   #..#..#..#..#",
    " ## #.......#..#",
    "#..##..........#",
    "#...#.........# ",
    " #............# ",
    "  #...........# ",
    "  #..........#  ",
    "   #.........#  ",
    "    #.......#   ",
    "     #......#   ",
    "     ########   ",
};
constexpr std::array<std::string_view, SIZE> GRABBING{
    "                ",
    "                ",
    "                ",
    "                ",
    "    ## ## ##    ",
    "   #..#..#..##  ",
    "   #........#.# ",
    "    #..........#",
    "   ##..........#",
    "  #...........# ",
    "  #...........# ",
    "   #..........# ",
    "    #........#  ",
    "     #.......#  ",
    "     #.......#  ",
    "     #########  ",
};

// Four bytes a pixel, row after row: x 2, y 1 starts at (16 + 2) * 4 = 72. The range isn't
// checked, so x and y must be below SIZE.
void put(imageio::Image& img, std::uint32_t x, std::uint32_t y, std::uint8_t v, std::uint8_t a) {
  const std::size_t i = (static_cast<std::size_t>(y) * SIZE + x) * 4;
  img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = v;
  img.rgba[i + 3] = a;
}

imageio::Image blank() {
  imageio::Image img;
  img.width = img.height = SIZE;
  img.rgba.assign(static_cast<std::size_t>(SIZE) * SIZE * 4, 0);
  return img;
}

imageio::Image from_art(const std::array<std::string_view, SIZE>& art) {
  imageio::Image img = blank();
  for (std::uint32_t y = 0; y < SIZE; ++y) {
    // The test on the row's length lets a row be shorter than SIZE; the rest of it stays clear.
    for (std::uint32_t x = 0; x < SIZE && x < art[y].size(); ++x) {
      if (art[y][x] == '.') put(img, x, y, 255, 255);
      if (art[y][x] == '#') put(img, x, y, 0, 255);
    }
  }
  return img;
}

// Drawn arrows: a white body of segments and arrowheads, with a one-pixel
// black edge around it.
struct Seg {
  float ax, ay, bx, by;
};
struct Tri {
  float x0, y0, x1, y1, x2, y2;
};

float seg_dist(float px, float py, const Seg& s) {
  const float dx = s.bx - s.ax, dy = s.by - s.ay;
  const float l2 = dx * dx + dy * dy;
  // t is the place of the nearest point along the segment; the clamp below makes it an end point
  // when the projection falls outside. A segment of no length takes t = 0, which avoids dividing
  // by zero.
  float t = l2 > 0 ? ((px - s.ax) * dx + (py - s.ay) * dy) / l2 : 0;
  t = std::fmax(0.0f, std::fmin(1.0f, t));
  return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
}

bool in_tri(float px, float py, const Tri& t) {
  auto side = [&](float ax, float ay, float bx, float by) { return (bx - ax) * (py - ay) - (by - ay) * (px - ax); };
  const float a = side(t.x0, t.y0, t.x1, t.y1), b = side(t.x1, t.y1, t.x2, t.y2), c = side(t.x2, t.y2, t.x0, t.y0);
  // Inside, the point is on the same side of all three edges. Both signs pass, so corners may be
  // listed in either turn, and a point on an edge counts as inside.
  return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

imageio::Image drawn(const std::vector<Seg>& segs, const std::vector<Tri>& tris, float half_width) {
  constexpr float EDGE = 1.0f;
  imageio::Image img = blank();
  auto inside = [&](float px, float py, float grow) {
    for (const Seg& s : segs) {
      if (seg_dist(px, py, s) <= half_width + grow) return true;
    }
    for (const Tri& t : tris) {
      if (in_tri(px, py, t)) return true;
      if (grow > 0) {
        for (const Seg& e : {Seg{t.x0, t.y0, t.x1, t.y1}, Seg{t.x1, t.y1, t.x2, t.y2}, Seg{t.x2, t.y2, t.x0, t.y0}}) {
          if (seg_dist(px, py, e) <= grow) return true;
        }
      }
    }
    return false;
  };
  for (std::uint32_t y = 0; y < SIZE; ++y) {
    for (std::uint32_t x = 0; x < SIZE; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // The body is tested first, so black only goes outside it. For an upright shaft at x = 8
      // with half width 0.6, centres 7.5 and 8.5 are 0.5 away and turn white; 6.5 and 9.5 are 1.5
      // away, within 1.6, and turn black.
      if (inside(px, py, 0)) {
        put(img, x, y, 255, 255);
      } else if (inside(px, py, EDGE)) {
        put(img, x, y, 0, 255);
      }
    }
  }
  return img;
}

// A double arrow from a to b with heads of the given length and half width.
void double_arrow(std::vector<Seg>& segs, std::vector<Tri>& tris, float ax, float ay, float bx, float by) {
  constexpr float HEAD = 4.0f, HALF = 3.0f;
  // Divides by the length, so a and b must differ. From 8, 1 to 8, 15 the direction is 0, 1: the
  // shaft runs from y 5 to 11, and the first head's base lies at y 5 from x 5 to 11.
  const float l = std::hypot(bx - ax, by - ay), ux = (bx - ax) / l, uy = (by - ay) / l, nx = -uy, ny = ux;
  segs.push_back({ax + ux * HEAD, ay + uy * HEAD, bx - ux * HEAD, by - uy * HEAD});
  tris.push_back({ax, ay, ax + ux * HEAD + nx * HALF, ay + uy * HEAD + ny * HALF, ax + ux * HEAD - nx * HALF,
                  ay + uy * HEAD - ny * HALF});
  tris.push_back({bx, by, bx - ux * HEAD + nx * HALF, by - uy * HEAD + ny * HALF, bx - ux * HEAD - nx * HALF,
                  by - uy * HEAD - ny * HALF});
}

}  // namespace

std::optional<Picture> picture(Shape shape) {
  constexpr float STEM = 0.6f;  // half width of the arrows' shafts, pixels
  constexpr float LO = 2.0f, HI = 14.0f, MID = 8.0f;
  std::vector<Seg> segs;
  std::vector<Tri> tris;
  switch (shape) {
    case Shape::OpenHand: return Picture{from_art(OPEN_HAND), 8, 8};
    case Shape::Grabbing: return Picture{from_art(GRABBING), 8, 8};
    case Shape::ResizeNWSE:
      double_arrow(segs, tris, LO, LO, HI, HI);
      return Picture{drawn(segs, tris, STEM), 8, 8};
    case Shape::ResizeNESW:
      double_arrow(segs, tris, HI, LO, LO, HI);
      return Picture{drawn(segs, tris, STEM), 8, 8};
    case Shape::Move:
      double_arrow(segs, tris, MID, 1, MID, 15);
      double_arrow(segs, tris, 1, MID, 15, MID);
      return Picture{drawn(segs, tris, STEM), 8, 8};
    case Shape::Alias: {
      // The arrow pointer with a small bent arrow beside its tail.
      tris.push_back({1, 1, 1, 12, 8.5f, 8.5f});
      segs.push_back({4, 9, 6.5f, 13.5f});
      segs.push_back({10, 13, 13, 13});
      segs.push_back({13, 13, 13, 10});
      tris.push_back({11, 10, 15, 10, 13, 7});
      // The hot spot is the tip of the large arrow, where the other shapes use the middle.
      return Picture{drawn(segs, tris, STEM), 1, 1};
    }
    default: return std::nullopt;
  }
}

}  // namespace app::cursors
