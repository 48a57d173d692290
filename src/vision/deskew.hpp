#pragma once
// Turned text: the angle its lines run at, the image turned level for the
// recogniser, and the corners of a turned line.
#include <array>

#include "geom/geom.hpp"
#include "imageio/imageio.hpp"

namespace vision {

// The angle in degrees (y down, so positive turns clockwise on screen) at which
// the image's ink lines up best into rows, from −MAX_SKEW_DEG to MAX_SKEW_DEG;
// 0 for an image without ink.
inline constexpr double MAX_SKEW_DEG = 40.0;
double text_angle(const imageio::Image& image);

// An image turned by −angle about its centre onto a canvas that holds all of it;
// uncovered pixels are transparent. `to_source` maps its pixels back.
struct Levelled {
  imageio::Image image;
  double angle_deg = 0.0;
  geom::Pt source_centre;
  geom::Pt centre;
  geom::Pt to_source(geom::Pt p) const;
};
Levelled level(const imageio::Image& image, double angle_deg);

// Corners (top-left, top-right, bottom-right, bottom-left) of the rectangle
// turned by angle_deg whose axis-aligned bounds are the box; the box itself when
// no such rectangle fits it.
std::array<geom::Pt, 4> turned_box(double left, double top, double right, double bottom, double angle_deg);

}  // namespace vision
