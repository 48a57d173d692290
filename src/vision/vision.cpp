#include "vision/vision.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

#include "vision/deskew.hpp"
#include "vision/subject.hpp"
#include "vision/tesseract.hpp"

namespace vision {

namespace {

std::string unreadable_format(std::uint32_t format) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(format));
  return std::string("the mask came in a form Velmora can't read (") + hex + ")";
}

// Texts turned less than this are read as they are: the recogniser follows
// slightly sloping lines itself.
constexpr double MIN_TURN_DEG = 1.0;
// A baseline sloping less than this is taken as level: its ends are whole
// pixels, so a short line's slope is only known to about this much.
constexpr double MIN_SLOPE_DEG = 1.0;
// The share of the level reading's confident text a turned reading must reach.
constexpr double TURNED_SHARE = 0.9;
constexpr double DEG_PER_RAD = 180.0 / 3.14159265358979323846;

// The line's corners in its own image: its box, turned by its baseline's slope.
std::array<geom::Pt, 4> line_corners(const tesseract::Line& l) {
  double slope = 0.0;
  if (l.base_x2 > l.base_x1) slope = std::atan2(l.base_y2 - l.base_y1, l.base_x2 - l.base_x1) * DEG_PER_RAD;
  if (std::fabs(slope) < MIN_SLOPE_DEG) slope = 0.0;
  return turned_box(l.left, l.top, l.right, l.bottom, slope);
}

// The recogniser's lines as found texts; corners of a levelled image are
// mapped back to the source image.
std::expected<std::vector<FoundText>, std::string> read_lines(const imageio::Image& image, const Levelled* from) {
  auto lines = tesseract::recognize(image);
  if (!lines) return std::unexpected(lines.error());
  std::vector<FoundText> out;
  for (tesseract::Line& l : *lines) {
    FoundText f{std::move(l.text), line_corners(l), l.confidence};
    if (from)
      for (geom::Pt& c : f.corners) c = from->to_source(c);
    out.push_back(std::move(f));
  }
  return out;
}

// How much confident text a reading holds: confidence times length in bytes.
double weight(const std::vector<FoundText>& texts) {
  double w = 0.0;
  for (const FoundText& t : texts) w += double(t.confidence) * double(t.text.size());
  return w;
}

}  // namespace

Abilities abilities() { return {tesseract::available(), subject::available()}; }

std::expected<std::vector<FoundText>, std::string> recognize_text(const imageio::Image& image) {
  if (image.rgba.size() < std::size_t{image.width} * image.height * 4)
    return std::unexpected(std::string("image buffer has the wrong size"));
  if (image.width == 0 || image.height == 0) return std::vector<FoundText>{};
  auto level_read = read_lines(image, nullptr);
  if (!level_read) return std::unexpected(level_read.error());
  // Turned text is read again on the image turned level. That reading wins
  // unless it holds clearly less confident text: the recogniser reads slightly
  // sloping words as they are, but their baselines come out poorly.
  const double angle = text_angle(image);
  if (std::fabs(angle) < MIN_TURN_DEG) return std::move(*level_read);
  const Levelled turned = level(image, angle);
  auto turned_read = read_lines(turned.image, &turned);
  if (!turned_read) return std::unexpected(turned_read.error());
  return weight(*turned_read) >= TURNED_SHARE * weight(*level_read) ? std::move(*turned_read)
                                                                     : std::move(*level_read);
}

std::expected<Mask, std::string> foreground(const imageio::Image& image) {
  if (image.rgba.size() < std::size_t{image.width} * image.height * 4)
    return std::unexpected(std::string("image buffer has the wrong size"));
  auto grey = subject::mask(image);
  if (!grey) return std::unexpected(grey.error());
  return Mask{image.width, image.height, std::move(*grey)};
}

FoundText from_normalised(std::string text, const std::array<geom::Pt, 4>& corners, float confidence,
                          std::uint32_t width, std::uint32_t height) {
  FoundText f{std::move(text), {}, confidence};
  for (std::size_t i = 0; i < 4; ++i)
    f.corners[i] = {corners[i].x * double(width), (1.0 - corners[i].y) * double(height)};
  return f;
}

imageio::Image cut_out(const imageio::Image& image, const Mask& mask) {
  imageio::Image out = image;
  if (mask.width == 0 || mask.height == 0 || mask.grey.size() < std::size_t{mask.width} * mask.height) return out;
  const std::size_t pixels = std::min(out.rgba.size() / 4, std::size_t{image.width} * image.height);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint32_t x = std::min(static_cast<std::uint32_t>(i % image.width), mask.width - 1);
    const std::uint32_t y = std::min(static_cast<std::uint32_t>(i / image.width), mask.height - 1);
    const unsigned m = mask.grey[std::size_t{y} * mask.width + x];
    std::uint8_t& alpha = out.rgba[i * 4 + 3];
    alpha = static_cast<std::uint8_t>(unsigned{alpha} * m / 255u);
  }
  return out;
}

std::uint8_t mask_byte(float v) {
  const double scaled = std::round(std::clamp(static_cast<double>(v), 0.0, 1.0) * 255.0);
  return static_cast<std::uint8_t>(std::min(scaled, 255.0));
}

std::expected<Mask, std::string> read_mask(const MaskBuffer& b, std::uint32_t width, std::uint32_t height) {
  const bool bytes = b.format == FORMAT_ONE_COMPONENT_8;
  const bool floats = b.format == FORMAT_ONE_COMPONENT_FLOAT;
  if (!b.base || (!bytes && !floats))
    return std::unexpected(unreadable_format(b.format));
  const std::size_t row_bytes = std::size_t{b.width} * (bytes ? 1 : sizeof(float));
  if (b.bytes_per_row < row_bytes) return std::unexpected(std::string("couldn't read the mask"));
  Mask m{b.width, b.height, std::vector<std::uint8_t>(std::size_t{b.width} * b.height, 0)};
  for (std::uint32_t y = 0; y < b.height; ++y) {
    const std::uint8_t* row = b.base + std::size_t{y} * b.bytes_per_row;
    for (std::uint32_t x = 0; x < b.width; ++x) {
      if (bytes) {
        m.grey[std::size_t{y} * b.width + x] = row[x];
      } else {
        float v = 0.0f;
        std::memcpy(&v, row + std::size_t{x} * sizeof(float), sizeof(float));
        m.grey[std::size_t{y} * b.width + x] = mask_byte(v);
      }
    }
  }
  if (m.width == width && m.height == height) return m;
  if (width == 0 || height == 0 || m.width == 0 || m.height == 0)
    return Mask{width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 0)};
  auto resized = imageio::resize_grey(m.width, m.height, m.grey, width, height);
  if (!resized) return std::unexpected(resized.error());
  return Mask{width, height, std::move(*resized)};
}

}  // namespace vision
