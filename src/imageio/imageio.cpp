/*
 * Turns image bytes into RGBA pixels and back, resizes pixel buffers, and reads and writes whole
 * files. Decoding runs from cheap to costly: the leading bytes pick the format, JPEG tables are
 * checked, the header gives the size, the size is held against the limits, and only then are
 * pixels allocated. That order must stay, since the later steps allocate by what the earlier ones
 * accepted. Saving checks the buffer against its stated size, encodes in memory and hands the
 * finished bytes to the atomic writer. Failures come back as message strings in std::expected.
 */
#include "imageio/imageio.hpp"

#include "files/huge_pages.hpp"
#include "imageio/file_bytes.hpp"

// The decoder is compiled here, private to this file, so its large buffers come
// from the huge-page allocator, and only the formats Velmora reads are built in.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
// Whatever these two allocators return must be releasable with std::free, because STBI_FREE below
// and the deleter of FileBytes both release with it.
#define STBI_MALLOC(n) files::huge_malloc(n)
#define STBI_REALLOC(p, n) files::huge_realloc(p, n)
#define STBI_FREE(p) std::free(p)
#include <stb_image.h>
// The resizer is compiled here too, without its internal assertions: the
// packaged build aborts on a check of its own weights that fails for many
// reducing ratios (1000 to 700 pixels with the triangle filter), although it
// normalises those weights just after the check.
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_ASSERT(x) ((void)0)
#include <stb_image_resize.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/files.hpp"
#include "imageio/jpeg_tables.hpp"
#include "imageio/png.hpp"
#include "imageio/sniff.hpp"
#include "text/path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imageio {

namespace {

// Longest side resize takes: a row of this many RGBA pixels still fits stb's int strides.
constexpr std::uint32_t MAX_RESIZE_SIDE = std::uint32_t{1} << 24;

// Smallest buffer read_file starts with when the size is unknown (a pipe).
constexpr std::size_t kFirstReadBytes = std::size_t{1} << 16;

// Callback for the stb writers, which deliver a file in pieces: ctx is the output vector of
// encode, and the pieces are appended in the order they arrive.
void append_bytes(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// Guards the encoders and resize_grey, which get a bare pointer and trust the sizes given with it.
// Only the sides are limited here, not the pixel count, so 20000 by 20000 passes although decode
// would refuse it.
std::expected<void, std::string> check_size(std::uint32_t w, std::uint32_t h, std::size_t have, int channels) {
  if (w == 0 || h == 0) return std::unexpected(std::string("image has no pixels"));
  if (w > MAX_SIDE || h > MAX_SIDE) return std::unexpected(std::string("image is too large"));
  // A longer buffer is accepted and its tail ignored; only a short one would be read past its end.
  // The product is taken in size_t, as 20000 * 20000 * 4 is 1,600,000,000.
  if (have < std::size_t{w} * h * static_cast<std::size_t>(channels)) {
    return std::unexpected(std::string("image buffer has the wrong size"));
  }
  return {};
}

// Encodes pixels with the encoder of the extension into bytes.
std::expected<std::vector<std::uint8_t>, std::string> encode(const std::string& ext, std::uint32_t w, std::uint32_t h,
                                                             int channels, const std::uint8_t* px) {
  // Expects ext in lower case with its dot, and sizes already passed by check_size, so the casts
  // to int keep their values.
  std::vector<std::uint8_t> out;
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  int ok = 0;
  if (ext == ".png") {
    return png::write(w, h, channels, px);
  } else if (ext == ".bmp") {
    ok = stbi_write_bmp_to_func(append_bytes, &out, iw, ih, channels, px);
  } else if (ext == ".tga") {
    ok = stbi_write_tga_to_func(append_bytes, &out, iw, ih, channels, px);
  } else if (ext == ".jpg" || ext == ".jpeg") {
    // The last argument is the quality, on a scale of 1 to 100. JPEG has no alpha, so the fourth
    // channel of an RGBA image is lost.
    ok = stbi_write_jpg_to_func(append_bytes, &out, iw, ih, channels, px, 92);
  } else {
    return std::unexpected("unsupported image format " + (ext.empty() ? std::string("(no extension)") : ext));
  }
  // The stb writers report failure as 0; out may then hold part of a file and is dropped.
  if (!ok) return std::unexpected(std::string("image encoding failed"));
  return out;
}

}  // namespace

std::optional<Kind> sniff(std::span<const std::uint8_t> bytes) {
  auto at = [&](std::size_t offset, std::string_view magic) {
    // The length is tested first, so empty or short input matches nothing. The bytes are compared
    // as unsigned because char may be signed, where \x89 would be -119 and never equal 137.
    return bytes.size() >= offset + magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
  };
  if (at(0, "\x89PNG\r\n\x1A\n")) return Kind::Png;
  if (at(0, "\xFF\xD8\xFF")) return Kind::Jpeg;
  // RIFF also starts other kinds of file, so the form name at offset 8 is needed too; the four
  // bytes between them hold a length and are not compared.
  if (at(0, "RIFF") && at(8, "WEBP")) return Kind::WebP;
  if (at(0, "BM")) return Kind::Bmp;
  if (at(0, "GIF87a") || at(0, "GIF89a")) return Kind::Gif;
  return std::nullopt;
}

namespace {

// Bytes per pixel a decoder holds besides the RGBA result: its samples, and for
// JPEG its coefficients, counted generously at four per channel.
constexpr std::uint64_t DECODER_BYTES_PER_CHANNEL = 4;
constexpr std::uint64_t RGBA_BYTES = 4;

// Must run on the header's size before anything is allocated from it. The caller states how many
// bytes a pixel costs while decoding, so the same picture may pass for one format and fail for
// another.
std::expected<void, std::string> check_dimensions(int w, int h, std::uint64_t bytes_per_pixel) {
  if (w <= 0 || h <= 0) return std::unexpected(std::string("image has no pixels"));
  const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  // The sides alone are not enough: 20000 by 20000 meets MAX_SIDE but has 400,000,000 pixels,
  // above the 104,857,600 of MAX_PIXELS. The byte product comes last, when the pixel count is
  // known to be small enough to multiply.
  if (static_cast<std::uint64_t>(w) > MAX_SIDE || static_cast<std::uint64_t>(h) > MAX_SIDE || pixels > MAX_PIXELS ||
      pixels * bytes_per_pixel > MAX_DECODE_BYTES) {
    return std::unexpected(std::string("image is too large"));
  }
  return {};
}

// The header's size read by the decoder of the sniffed kind alone, so a
// failure's reason is that decoder's and not the last one tried.
bool header_info(Kind kind, const stbi_uc* data, int len, int* w, int* h, int* comp) {
  // These are internal functions of stb_image, reachable only because its implementation is
  // compiled into this file. WebP falls to the default, so callers send it to WebPGetInfo instead.
  stbi__context s;
  stbi__start_mem(&s, data, len);
  switch (kind) {
    case Kind::Png: return stbi__png_info(&s, w, h, comp) != 0;
    case Kind::Jpeg: return stbi__jpeg_info(&s, w, h, comp) != 0;
    case Kind::Gif: return stbi__gif_info(&s, w, h, comp) != 0;
    case Kind::Bmp: return stbi__bmp_info(&s, w, h, comp) != 0;
    default: return false;
  }
}

// Why the decoder could not read a header: its own refusal of a size it cannot
// hold is a size the program cannot hold either.
std::string header_failure() {
  // Gives the reason stb_image recorded last, so this must be called straight after the
  // header_info that failed. The comparison needs stb_image's exact short text; a different
  // wording would give the general message.
  const char* why = stbi_failure_reason();
  if (why && std::string_view(why) == "too large") return "image is too large";
  return "unsupported or damaged image";
}

// What the decoders cannot be trusted to refuse themselves, checked first.
std::expected<void, std::string> check_for_decoder(Kind kind, std::span<const std::uint8_t> bytes) {
  if (kind == Kind::Jpeg) return jpeg::check_huffman_tables(bytes);
  return {};
}

// WebP has its own path because libwebp decodes it, straight into the result's buffer. No second
// pixel buffer is made here, so only the RGBA bytes are counted against the limit.
std::expected<Image, std::string> decode_webp(std::span<const std::uint8_t> bytes) {
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) {
    return std::unexpected(std::string("unsupported or damaged image"));
  }
  if (auto ok = check_dimensions(w, h, RGBA_BYTES); !ok) return std::unexpected(ok.error());
  Image img;
  img.width = static_cast<std::uint32_t>(w);
  img.height = static_cast<std::uint32_t>(h);
  const std::size_t n = std::size_t{img.width} * img.height * RGBA_BYTES;
  img.rgba = files::huge_vector(n);
  // The length must be set before decoding, since libwebp writes through the raw pointer and is
  // told size() as the room it has.
  img.rgba.resize(n);
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), img.rgba.data(), img.rgba.size(),
                          static_cast<int>(img.width * RGBA_BYTES))) {
    return std::unexpected(std::string("could not decode the image"));
  }
  return img;
}

}  // namespace

// The sizes in the result are those of the decoder, and the pixels are always four channels,
// whatever the file holds.
std::expected<Image, std::string> decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > MAX_FILE_BYTES) return std::unexpected(std::string("image file is too large"));
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(std::string("image file is too large"));
  // Only the named formats reach a decoder; others (HDR, PIC, PNM …) are refused unread.
  const auto kind = sniff(bytes);
  if (!kind) return std::unexpected(std::string("unsupported or damaged image"));
  if (*kind == Kind::WebP) return decode_webp(bytes);
  if (auto ok = check_for_decoder(*kind, bytes); !ok) return std::unexpected(ok.error());
  const auto* data = bytes.data();
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!header_info(*kind, data, len, &w, &h, &comp)) return std::unexpected(header_failure());
  // Samples of 16 bits take twice the memory while decoding, even though the result has 8 bits.
  const std::uint64_t sample_scale = stbi_is_16_bit_from_memory(data, len) ? 2 : 1;
  // An 8-bit RGB picture counts 4 + 4 * 1 * 3 = 16 bytes per pixel, a 16-bit RGBA one 4 + 4 * 2 *
  // 4 = 36. The max keeps the decoder's share in the sum if the header gives no channel count.
  const std::uint64_t per_pixel =
      RGBA_BYTES + DECODER_BYTES_PER_CHANNEL * sample_scale * static_cast<std::uint64_t>(std::max(comp, 1));
  if (auto ok = check_dimensions(w, h, per_pixel); !ok) return std::unexpected(ok.error());
  // The final 4 asks for RGBA; comp still receives the file's own channel count. The pointer frees
  // the decoder's buffer on every return below.
  std::unique_ptr<stbi_uc, void (*)(void*)> px(stbi_load_from_memory(data, len, &w, &h, &comp, 4), stbi_image_free);
  if (!px) {
    const char* why = stbi_failure_reason();
    return std::unexpected(std::string("could not decode the image") + (why ? std::string(": ") + why : ""));
  }
  Image img;
  img.width = static_cast<std::uint32_t>(w);
  img.height = static_cast<std::uint32_t>(h);
  const std::size_t n = std::size_t{img.width} * img.height * RGBA_BYTES;
  img.rgba = files::huge_vector(n);
  // Copies the pixels out, so the decoder's buffer and the result exist together until the return.
  img.rgba.assign(px.get(), px.get() + n);
  return img;
}

std::expected<Size, std::string> size_of(std::span<const std::uint8_t> bytes) {
  // The stb functions take the length as an int. MAX_FILE_BYTES is not applied here, nor are
  // MAX_SIDE and MAX_PIXELS below, so a size returned here may still be refused by decode.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(std::string("image file is too large"));
  const auto kind = sniff(bytes);
  if (!kind) return std::unexpected(std::string("unsupported or damaged image"));
  if (auto ok = check_for_decoder(*kind, bytes); !ok) return std::unexpected(ok.error());
  int w = 0, h = 0, comp = 0;
  const bool known = *kind == Kind::WebP
                         ? WebPGetInfo(bytes.data(), bytes.size(), &w, &h) != 0
                         : header_info(*kind, bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp);
  // header_failure reads stb_image's last reason, which a WebP failure does not set, so WebP gets
  // its message directly.
  if (!known) return std::unexpected(*kind == Kind::WebP ? std::string("unsupported or damaged image") : header_failure());
  if (w <= 0 || h <= 0) return std::unexpected(std::string("image has no pixels"));
  return Size{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

std::expected<Image, std::string> load(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  // The view points into bytes, which lives until decode has returned an image with its own
  // pixels.
  return decode(bytes->view());
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Image& image) {
  if (auto ok = check_size(image.width, image.height, image.rgba.size(), 4); !ok) return std::unexpected(ok.error());
  return encode(".png", image.width, image.height, 4, image.rgba.data());
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png_grey(std::uint32_t width, std::uint32_t height,
                                                                      std::span<const std::uint8_t> grey) {
  if (auto ok = check_size(width, height, grey.size(), 1); !ok) return std::unexpected(ok.error());
  return encode(".png", width, height, 1, grey.data());
}

std::expected<std::vector<std::uint8_t>, std::string> resize_grey(std::uint32_t width, std::uint32_t height,
                                                                 std::span<const std::uint8_t> grey,
                                                                 std::uint32_t new_width, std::uint32_t new_height) {
  if (auto ok = check_size(width, height, grey.size(), 1); !ok) return std::unexpected(ok.error());
  // The buffer size passed is the product itself, so this call tests only the new sides, before
  // the output is allocated.
  if (auto ok = check_size(new_width, new_height, std::size_t{new_width} * new_height, 1); !ok)
    return std::unexpected(ok.error());
  std::vector<std::uint8_t> out(std::size_t{new_width} * new_height);
  if (out.empty()) return out;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const int nw = static_cast<int>(new_width), nh = static_cast<int>(new_height);
  // The strides equal the widths because rows are packed one byte per pixel. The linear colour
  // space means the values are averaged as stored, with no sRGB conversion.
  if (!stbir_resize_uint8_generic(grey.data(), w, h, w, out.data(), nw, nh, nw, 1, STBIR_ALPHA_CHANNEL_NONE, 0,
                                  STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr))
    return std::unexpected("the image couldn't be resized");
  return out;
}

std::expected<Image, std::string> resize(const Image& image, std::uint32_t new_width, std::uint32_t new_height,
                                         Filter filter) {
  // Working images may be long and thin, so only the pixel count is limited here.
  const auto fits = [](std::uint32_t w, std::uint32_t h) {
    // A strip of 16,777,216 by 6 has 100,663,296 pixels and passes; by 7 it has 117,440,512 and
    // fails. At the longest side a row takes 67,108,864 bytes, which an int stride holds.
    return w > 0 && h > 0 && w <= MAX_RESIZE_SIDE && h <= MAX_RESIZE_SIDE && std::uint64_t{w} * h <= MAX_PIXELS;
  };
  if (!fits(image.width, image.height) || !fits(new_width, new_height))
    return std::unexpected(std::string("image is too large"));
  // Here the buffer must match exactly, while check_size lets a longer one through. It follows the
  // limits above so the product cannot overflow.
  if (image.rgba.size() != std::size_t{image.width} * image.height * 4)
    return std::unexpected(std::string("image buffer has the wrong size"));
  Image out{new_width, new_height, std::vector<std::uint8_t>(std::size_t{new_width} * new_height * 4)};
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  const int nw = static_cast<int>(new_width), nh = static_cast<int>(new_height);
  const stbir_filter f = filter == Filter::CatmullRom ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_TRIANGLE;
  // Channel 3 is named as alpha and the flags are 0, so the resizer does the alpha weighting
  // itself; the input must therefore have straight, not premultiplied, colours.
  if (!stbir_resize_uint8_generic(image.rgba.data(), w, h, w * 4, out.rgba.data(), nw, nh, nw * 4, 4, 3, 0,
                                  STBIR_EDGE_CLAMP, f, STBIR_COLORSPACE_LINEAR, nullptr))
    return std::unexpected("the image couldn't be resized");
  return out;
}

std::expected<void, std::string> save(const std::filesystem::path& path, const Image& image) {
  if (auto ok = check_size(image.width, image.height, image.rgba.size(), 4); !ok) return std::unexpected(ok.error());
  // Encoding finishes in memory before the file is touched, so an unknown extension or a failed
  // encoder leaves an existing file as it was.
  auto bytes = encode("." + text::lower_ext(path.string()), image.width, image.height, 4, image.rgba.data());
  if (!bytes) return std::unexpected(bytes.error());
  return write_file(path, *bytes);
}

std::expected<void, std::string> save_grey(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height, std::span<const std::uint8_t> grey) {
  if (auto ok = check_size(width, height, grey.size(), 1); !ok) return std::unexpected(ok.error());
  auto bytes = encode("." + text::lower_ext(path.string()), width, height, 1, grey.data());
  if (!bytes) return std::unexpected(bytes.error());
  return write_file(path, *bytes);
}

std::expected<FileBytes, std::string> read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes) {
  // Opened without blocking, so a FIFO cannot hold the caller; only regular
  // files are read (a device such as /dev/zero never ends).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  // From here f owns the descriptor and closes it on every return, so fd must not be closed
  // separately.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(::fdopen(fd, "rb"), std::fclose);
  if (!f) {
    // With no stream the deleter does not run, so the descriptor is closed by hand; errno is saved
    // first because close may change it.
    const int err = errno;
    ::close(fd);
    return std::unexpected(std::string(std::strerror(err)));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(std::string(std::strerror(errno)));
  // Opening a directory for reading succeeds, so the system's message for it has to be given here.
  if (S_ISDIR(info.st_mode)) return std::unexpected(std::string(std::strerror(EISDIR)));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
  // Read straight into a buffer of the file's size (plus one byte that shows
  // the file grew meanwhile); files that report no size (/proc) grow by doubling.
  const std::size_t expected = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  if (expected > max_bytes) return std::unexpected(std::string("file is too large"));
  // A file of 100,000 bytes gets room for 100,001: the read stops one short of full, which shows
  // the end without growing the buffer.
  std::size_t room = std::max(expected + 1, kFirstReadBytes);
  FileBytes out;
  out.data.reset(static_cast<std::uint8_t*>(files::huge_malloc(room)));
  if (!out.data) return std::unexpected(std::string(std::strerror(ENOMEM)));
  // A reference to out.size, so the view covers exactly the bytes read; the buffer itself may be
  // larger.
  std::size_t& have = out.size;
  for (;;) {
    if (have == room) {
      if (have > max_bytes) return std::unexpected(std::string("file is too large"));
      // The cap is one byte above the limit, so a file of exactly max_bytes can still reach its
      // end, while one byte more fills the buffer and is refused on the next pass.
      room = std::min(room * 2, max_bytes + 1);
      auto* grown = static_cast<std::uint8_t*>(files::huge_realloc(out.data.get(), room));
      // On failure out.data still holds the old block and frees it. On success the old pointer is
      // released, not reset, because the reallocation has already dealt with that block and
      // freeing it again would corrupt the heap.
      if (grown == nullptr) return std::unexpected(std::string(std::strerror(ENOMEM)));
      (void)out.data.release();
      out.data.reset(grown);
    }
    const std::size_t n = std::fread(out.data.get() + have, 1, room - have, f.get());
    have += n;
    // A full buffer says nothing about the end of the file, so the loop goes on to grow it; only a
    // short or empty read is tested for an error or the end.
    if (n == 0 || have < room) {
      if (std::ferror(f.get())) return std::unexpected(std::string(std::strerror(errno)));
      if (std::feof(f.get())) break;
    }
  }
  // Still needed after the loop, because the first buffer may exceed a small limit: with max_bytes
  // 1000, a file that reports no size but yields 5000 bytes fits in the first 65,536.
  if (have > max_bytes) return std::unexpected(std::string("file is too large"));
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path,
                                                                std::size_t max_bytes) {
  auto bytes = read_file_bytes(path, max_bytes);
  if (!bytes) return std::unexpected(bytes.error());
  // Copies the bytes into an ordinary vector, so both copies exist for a moment; read_file_bytes
  // avoids that for large files.
  return std::vector<std::uint8_t>(bytes->view().begin(), bytes->view().end());
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return files::write_atomic(path, bytes);
}

}  // namespace imageio
