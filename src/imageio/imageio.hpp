#pragma once
// Raster images: the program's only gateway to the image decoders and encoders.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace imageio {

// 8-bit RGBA pixels, rows from the top.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  bool operator==(const Image&) const = default;
};

// Limits on what is decoded: untrusted files never reach the decoder beyond these.
inline constexpr std::size_t MAX_FILE_BYTES = std::size_t{256} << 20;
inline constexpr std::uint32_t MAX_SIDE = 20000;
inline constexpr std::uint64_t MAX_PIXELS = std::uint64_t{100} << 20;

// Decodes PNG, JPEG, WebP, BMP or GIF (first frame) bytes into RGBA (sniff.hpp).
std::expected<Image, std::string> decode(std::span<const std::uint8_t> bytes);
std::expected<Image, std::string> load(const std::filesystem::path& path);

// Width and height of PNG, JPEG, WebP, BMP or GIF bytes, read from the header
// alone, so a caller can refuse a picture before anything is decoded.
struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};
std::expected<Size, std::string> size_of(std::span<const std::uint8_t> bytes);

// PNG bytes of an RGBA image.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Image& image);
// PNG bytes of a one-channel 8-bit image.
std::expected<std::vector<std::uint8_t>, std::string> encode_png_grey(std::uint32_t width, std::uint32_t height,
                                                                      std::span<const std::uint8_t> grey);

// A one-channel 8-bit image resized with the linear (triangle) filter, edges clamped.
std::expected<std::vector<std::uint8_t>, std::string> resize_grey(std::uint32_t width, std::uint32_t height,
                                                                 std::span<const std::uint8_t> grey,
                                                                 std::uint32_t new_width, std::uint32_t new_height);

// Resampling filters: Catmull-Rom for enlarging, triangle (bilinear) for reducing.
enum class Filter : std::uint8_t { Triangle, CatmullRom };

// An RGBA image resized with the filter, edges clamped; colours are weighted
// by alpha so transparent pixels lend no colour to their neighbours.
std::expected<Image, std::string> resize(const Image& image, std::uint32_t new_width, std::uint32_t new_height,
                                         Filter filter);

// Writes an RGBA image with the encoder the extension names (.png, .bmp, .tga,
// .jpg/.jpeg), any case.
std::expected<void, std::string> save(const std::filesystem::path& path, const Image& image);
// Writes a one-channel 8-bit image, encoder chosen as for save.
std::expected<void, std::string> save_grey(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height, std::span<const std::uint8_t> grey);

// Reads a whole file; the message is the system's text.
std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path,
                                                                std::size_t max_bytes = MAX_FILE_BYTES);
// Writes bytes to a file through a unique temporary sibling renamed into place, so a failed
// write leaves an existing file untouched and a link is replaced; the message is the system's text.
std::expected<void, std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace imageio
