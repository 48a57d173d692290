#pragma once
// Figures of the Updates dialog's download row.
#include <cstdint>
#include <string>

namespace app::updates {

// Bytes done of the release's size, capped at 1; 0 when the size is 0.
float fraction(std::uint64_t done, std::uint64_t size);

// Bytes in MiB with one decimal: "3.2 MB".
std::string megabytes(std::uint64_t bytes);

}  // namespace app::updates
