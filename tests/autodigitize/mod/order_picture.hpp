#pragma once
// A candidate sewing order as a picture: every object's outline (fills and
// columns lightly filled) in its thread colour, a line through the object
// centres in sewing order with the sewing number at each centre, a red cross
// on every move the stitch plan trims and a blue frame round the number of
// every object reached by a colour change (other numbers have a dark frame);
// numbers that would cover earlier ones are moved right.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "design/design.hpp"
#include "imageio/imageio.hpp"
#include "stitch/arrivals.hpp"
#include "stitch/plan.hpp"

namespace order_picture {

class Canvas {
 public:
  Canvas(std::uint32_t w, std::uint32_t h) : img_{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255)} {}

  void blend(long x, long y, design::Rgb c, double alpha) {
    if (x < 0 || y < 0 || x >= static_cast<long>(img_.width) || y >= static_cast<long>(img_.height)) return;
    std::uint8_t* p = &img_.rgba[4 * (static_cast<std::size_t>(y) * img_.width + static_cast<std::size_t>(x))];
    for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::lround(p[i] * (1.0 - alpha) + c[i] * alpha));
  }

  void disc(double cx, double cy, double r, design::Rgb c) {
    for (long y = std::lround(cy - r); y <= std::lround(cy + r); ++y) {
      for (long x = std::lround(cx - r); x <= std::lround(cx + r); ++x) {
        if (std::hypot(static_cast<double>(x) - cx, static_cast<double>(y) - cy) <= r) blend(x, y, c, 1.0);
      }
    }
  }

  void line(geom::Pt a, geom::Pt b, double width, design::Rgb c) {
    const double len = a.dist(b);
    const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.5)));
    for (int i = 0; i <= steps; ++i) {
      const geom::Pt p = a + (b - a) * (static_cast<double>(i) / steps);
      disc(p.x, p.y, width / 2, c);
    }
  }

  // Even-odd fill of the rings by scanlines.
  void fill(const geom::RingSet& rings, design::Rgb c, double alpha) {
    geom::BBox box;
    for (const auto& r : rings) box.extend(geom::BBox::of(r));
    if (box.is_empty()) return;
    for (long y = std::lround(box.min_y); y <= std::lround(box.max_y); ++y) {
      const double sy = static_cast<double>(y) + 0.5;
      std::vector<double> xs;
      for (const auto& r : rings) {
        for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
          if ((r[i].y > sy) != (r[j].y > sy)) xs.push_back(r[i].x + (sy - r[i].y) * (r[j].x - r[i].x) / (r[j].y - r[i].y));
        }
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        for (long x = std::lround(xs[k]); x < std::lround(xs[k + 1]); ++x) blend(x, y, c, alpha);
      }
    }
  }

  // A number in a 3 × 5 pixel font scaled by `s`, centred on (cx, cy).
  void number(std::size_t n, double cx, double cy, int s, design::Rgb c) {
    static constexpr std::array<const char*, 10> DIGITS = {
        "111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
        "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"};
    const std::string text = std::to_string(n);
    const long w = static_cast<long>(text.size()) * 4 * s - s;
    long x0 = std::lround(cx) - w / 2;
    const long y0 = std::lround(cy) - 5 * s / 2;
    for (const char ch : text) {
      const char* bits = DIGITS[static_cast<std::size_t>(ch - '0')];
      for (int r = 0; r < 5; ++r) {
        for (int q = 0; q < 3; ++q) {
          if (bits[r * 3 + q] != '1') continue;
          for (int dy = 0; dy < s; ++dy) {
            for (int dx = 0; dx < s; ++dx) blend(x0 + q * s + dx, y0 + r * s + dy, c, 1.0);
          }
        }
      }
      x0 += 4 * s;
    }
  }

  const imageio::Image& image() const { return img_; }

 private:
  imageio::Image img_;
};

// How each object of the candidate is reached when it is sewn with the palette
// and sewing settings given (none for an object that sews nothing).
inline std::vector<std::optional<stitch::plan::Arrival>> arrivals_of(const std::vector<design::EmbObject>& candidate,
                                                                     const std::vector<design::Thread>& threads,
                                                                     const design::params::Sewing& sewing) {
  design::Design d;
  d.threads = threads;
  d.objects = candidate;
  d.sewing = sewing;
  const auto plan = stitch::plan::assemble(d, sewing);
  return plan ? stitch::plan::arrivals(*plan, candidate.size())
              : std::vector<std::optional<stitch::plan::Arrival>>(candidate.size());
}

// Draws the candidate, sewn with the palette and sewing settings given, about `width` pixels wide.
inline imageio::Image candidate_picture(const std::vector<design::EmbObject>& candidate,
                                        const std::vector<design::Thread>& threads,
                                        const design::params::Sewing& sewing, std::uint32_t width = 1000) {
  constexpr double MARGIN = 40.0;       // pixels round the drawing
  constexpr double FILL_ALPHA = 0.35;  // fills and columns show what lies under them
  constexpr double OUTLINE = 2.0, LINE = 4.0, PATH = 2.0, TIE = 1.0;  // stroke widths, pixels
  constexpr double FRAME = 17.0, DISC = 14.0;                         // number frame and disc radii
  constexpr double CROSS = 9.0;                                       // half a trim cross
  constexpr int DIGIT_SCALE = 3;                                      // pixels per font pixel
  constexpr design::Rgb INK{40, 40, 40}, TRIM{220, 30, 30}, CHANGE{30, 80, 220}, WHITE{255, 255, 255};
  const auto arrivals = arrivals_of(candidate, threads, sewing);
  geom::BBox box;
  for (const auto& o : candidate) box.extend(design::object_bbox(o));
  if (box.is_empty()) box = geom::BBox{0, 0, 1, 1};
  const double scale = (width - 2 * MARGIN) / std::max(box.width(), 1e-6);
  const auto h = static_cast<std::uint32_t>(std::ceil(box.height() * scale + 2 * MARGIN));
  const auto px = [&](geom::Pt p) { return geom::Pt{MARGIN + (p.x - box.min_x) * scale, MARGIN + (p.y - box.min_y) * scale}; };
  Canvas cv(width, h);

  for (const auto& o : candidate) {
    const design::Rgb c = o.color < threads.size() ? threads[o.color].rgb : design::Rgb{128, 128, 128};
    if (const auto rings = design::area_rings(o); rings && !o.shape.is<design::Path>()) {
      geom::RingSet scaled;
      for (const auto& r : *rings) {
        geom::Ring sr;
        for (const auto p : r) sr.push_back(px(p));
        scaled.push_back(std::move(sr));
      }
      cv.fill(scaled, c, FILL_ALPHA);
      for (const auto& r : scaled) {
        for (std::size_t i = 0; i < r.size(); ++i) cv.line(r[i], r[(i + 1) % r.size()], OUTLINE, c);
      }
    } else {
      for (const auto& path : o.paths()) {
        for (std::size_t i = 1; i < path.pts.size(); ++i) cv.line(px(path.pts[i - 1]), px(path.pts[i]), LINE, c);
      }
    }
  }
  std::vector<geom::Pt> centres;
  for (const auto& o : candidate) centres.push_back(px(design::outline_bbox(o).centre()));
  for (std::size_t i = 1; i < centres.size(); ++i) cv.line(centres[i - 1], centres[i], PATH, INK);
  // Numbers that would cover earlier ones move right, tied to their centre by a thin line.
  constexpr double LABEL_GAP = 32.0;  // pixels between stacked numbers
  std::vector<geom::Pt> labels;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    geom::Pt c = centres[i];
    while (std::any_of(labels.begin(), labels.end(), [&](geom::Pt l) { return l.dist(c) < LABEL_GAP; })) {
      c.x += LABEL_GAP;
    }
    labels.push_back(c);
    if (c.x != centres[i].x) cv.line(centres[i], c, TIE, INK);
  }
  // A trim's cross sits on its move, away from the numbers.
  constexpr double CLEAR = 24.0;  // pixels between a cross and a number
  for (std::size_t i = 1; i < centres.size(); ++i) {
    const auto& a = arrivals[i];
    if (!a || a->color_change || a->trims == 0) continue;
    geom::Pt mark = (centres[i - 1] + centres[i]) * 0.5;
    for (const double t : {0.5, 0.35, 0.65, 0.2, 0.8}) {
      mark = centres[i - 1] + (centres[i] - centres[i - 1]) * t;
      if (std::none_of(labels.begin(), labels.end(), [&](geom::Pt l) { return l.dist(mark) < CLEAR; })) break;
    }
    cv.line(mark + geom::Pt{-CROSS, -CROSS}, mark + geom::Pt{CROSS, CROSS}, LINE, TRIM);
    cv.line(mark + geom::Pt{-CROSS, CROSS}, mark + geom::Pt{CROSS, -CROSS}, LINE, TRIM);
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const geom::Pt c = labels[i];
    cv.disc(c.x, c.y, FRAME, arrivals[i] && arrivals[i]->color_change ? CHANGE : INK);
    cv.disc(c.x, c.y, DISC, WHITE);
    cv.number(i + 1, c.x, c.y, DIGIT_SCALE, INK);
  }
  return cv.image();
}

// Writes the picture when VELMORA_LOOK_DIR names a folder; returns the path written, or empty.
inline std::filesystem::path save_for_look(const imageio::Image& img, const std::string& name) {
  const char* dir = std::getenv("VELMORA_LOOK_DIR");
  if (!dir || !*dir) return {};
  std::filesystem::create_directories(dir);
  const auto path = std::filesystem::path(dir) / (name + ".png");
  if (!imageio::save(path, img)) return {};
  return path;
}

}  // namespace order_picture
