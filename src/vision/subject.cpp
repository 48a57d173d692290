/*
 * Makes a one-byte-per-pixel subject mask by flattening the image onto white RGB and passing it to
 * a C function found in a shared library beside the executable. The lookup runs once per process,
 * on first need, and its outcome is kept, so the availability check and the mask call share one
 * answer. Failures reach the caller as message text.
 */
#include "vision/subject.hpp"

#include <array>
#include <filesystem>
#include <mutex>

#include "files/loaded.hpp"
#include "vision/subject_module.hpp"

namespace vision::subject {

namespace {

constexpr const char* NO_MODULE =
    "background removal needs Velmora's subject-mask module (" VELMORA_SUBJECT_MODULE ") beside the program";
// Room for the module's one-sentence message.
constexpr std::size_t MESSAGE_BYTES = 256;

// The module beside the running executable.
VelmoraSubjectMask open_module() {
  // The error_code overload reports a failed link read without throwing; it then counts as having
  // no module.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return nullptr;
  const std::filesystem::path module = exe.parent_path() / VELMORA_SUBJECT_MODULE;
  // The module stays mapped for the life of the process once loaded.
  void* lib = files::loaded::open(module.c_str());
  VelmoraSubjectMask fn = nullptr;
  if (lib) files::loaded::find(lib, VELMORA_SUBJECT_ENTRY, fn);
  return fn;
}

VelmoraSubjectMask entry() {
  // Concurrent first callers wait for a single load. A null result is kept too, so a module added
  // later is not noticed until restart.
  static std::once_flag once;
  static VelmoraSubjectMask fn = nullptr;
  std::call_once(once, [] { fn = open_module(); });
  return fn;
}

// RGBA over white as RGB rows.
std::vector<unsigned char> over_white(const imageio::Image& image) {
  const std::size_t n = std::size_t{image.width} * image.height;
  std::vector<unsigned char> rgb(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned a = image.rgba[i * 4 + 3];
    // Adding 127 before dividing rounds to nearest: black at alpha 128 gives (0 + 32385 + 127) /
    // 255 = 127.
    for (std::size_t c = 0; c < 3; ++c)
      rgb[i * 3 + c] = static_cast<unsigned char>((image.rgba[i * 4 + c] * a + 255u * (255u - a) + 127u) / 255u);
  }
  return rgb;
}

}  // namespace

bool available() { return entry() != nullptr; }

std::expected<std::vector<std::uint8_t>, std::string> mask(const imageio::Image& image) {
  const VelmoraSubjectMask fn = entry();
  if (!fn) return std::unexpected(std::string(NO_MODULE));
  std::vector<std::uint8_t> out(std::size_t{image.width} * image.height, 0);
  // An image without pixels never reaches the module, but it still fails above when the module is
  // absent.
  if (out.empty()) return out;
  const std::vector<unsigned char> rgb = over_white(image);
  std::array<char, MESSAGE_BYTES> message{};
  if (fn(rgb.data(), static_cast<int>(image.width), static_cast<int>(image.height), out.data(), message.data(),
         message.size()) != 0)
    return std::unexpected("background removal failed (" + std::string(message.data()) + ")");
  return out;
}

}  // namespace vision::subject
