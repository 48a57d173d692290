#include "vision/vision.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

#include "vision/tesseract.hpp"

namespace vision {

namespace {

// Subject masks need an engine this platform does not have.
constexpr const char* NO_SUBJECT_ENGINE = "background removal isn't available on Linux";

std::string unreadable_format(std::uint32_t format) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(format));
  return std::string("the mask came in a form Velmora can't read (") + hex + ")";
}

}  // namespace

Abilities abilities() { return {tesseract::available(), false}; }

std::expected<std::vector<FoundText>, std::string> recognize_text(const imageio::Image& image) {
  if (image.rgba.size() < std::size_t{image.width} * image.height * 4)
    return std::unexpected(std::string("image buffer has the wrong size"));
  if (image.width == 0 || image.height == 0) return std::vector<FoundText>{};
  auto lines = tesseract::recognize(image);
  if (!lines) return std::unexpected(lines.error());
  std::vector<FoundText> out;
  for (tesseract::Line& l : *lines) {
    // Boxes in pixels become the normalised bottom-left-origin corners that
    // recognition engines report, then the shared conversion applies.
    const double w = image.width, h = image.height;
    auto norm = [&](double x, double y) { return geom::Pt{x / w, 1.0 - y / h}; };
    const std::array<geom::Pt, 4> corners = {norm(l.left, l.top), norm(l.right, l.top), norm(l.right, l.bottom),
                                             norm(l.left, l.bottom)};
    out.push_back(from_normalised(std::move(l.text), corners, l.confidence, image.width, image.height));
  }
  return out;
}

std::expected<Mask, std::string> foreground(const imageio::Image&) { return std::unexpected(std::string(NO_SUBJECT_ENGINE)); }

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
