#pragma once
// The bridge to the system's text recognition and subject masks, and the
// platform-neutral conversions around them.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "geom/geom.hpp"
#include "imageio/imageio.hpp"

namespace vision {

// One recognised text.
struct FoundText {
  std::string text;                 // UTF-8
  std::array<geom::Pt, 4> corners;  // top-left, top-right, bottom-right, bottom-left; image pixels, y down
  float confidence = 0.0f;          // 0 … 1
  bool operator==(const FoundText&) const = default;
};

// A grey mask: one byte per pixel, 0 = background, 255 = subject.
struct Mask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> grey;
  bool operator==(const Mask&) const = default;
};

struct Abilities {
  bool text = false;     // text recognition can run
  bool subject = false;  // subject masks can be made
};

Abilities abilities();
std::expected<std::vector<FoundText>, std::string> recognize_text(const imageio::Image& image);
std::expected<Mask, std::string> foreground(const imageio::Image& image);

// The image with its alpha scaled by the mask (the mask's last row and column
// extend to the image's edges). An empty mask leaves the image unchanged.
imageio::Image cut_out(const imageio::Image& image, const Mask& mask);

// A recognised text whose corners come normalised with the origin at the
// bottom-left (top-left, top-right, bottom-right, bottom-left), in image pixels.
FoundText from_normalised(std::string text, const std::array<geom::Pt, 4>& corners, float confidence,
                          std::uint32_t width, std::uint32_t height);

// Pixel formats of mask buffers: one 8-bit channel, one 32-bit float channel.
inline constexpr std::uint32_t FORMAT_ONE_COMPONENT_8 = 0x4C303038;      // 'L008'
inline constexpr std::uint32_t FORMAT_ONE_COMPONENT_FLOAT = 0x4C303066;  // 'L00f'

// A mask buffer handed back by a subject-mask engine.
struct MaskBuffer {
  std::uint32_t format = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t bytes_per_row = 0;
  const std::uint8_t* base = nullptr;  // none when the engine gave no pixels
};

// A float mask value in 0 … 1 as a byte: clamped, scaled by 255, halves away from zero.
std::uint8_t mask_byte(float v);

// The buffer as a grey mask of the wanted size (resized with the linear filter when it differs).
std::expected<Mask, std::string> read_mask(const MaskBuffer& buffer, std::uint32_t width, std::uint32_t height);

}  // namespace vision
