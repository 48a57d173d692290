#pragma once
// The image formats the program reads, told apart by their first bytes before
// any decoder sees them.
#include <cstdint>
#include <optional>
#include <span>

namespace imageio {

enum class Kind : std::uint8_t { Png, Jpeg, WebP, Bmp, Gif };

// The format the bytes begin with; none for any other (HDR, TGA, PSD, PNM …).
std::optional<Kind> sniff(std::span<const std::uint8_t> bytes);

// Memory a decode may take, estimated from the header before anything is
// allocated: the RGBA result plus the decoder's own copies of the samples.
inline constexpr std::uint64_t MAX_DECODE_BYTES = std::uint64_t{1} << 30;

}  // namespace imageio
