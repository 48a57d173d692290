#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "autodigitize/raster/skeleton.hpp"

namespace autodigitize::raster {

namespace {

// Neighbour bits of a Zhang–Suen code: bit k-2 holds P_k, P2 = N clockwise to P9 = NW.
enum : unsigned { P2 = 1u << 0, P3 = 1u << 1, P4 = 1u << 2, P5 = 1u << 3, P6 = 1u << 4, P7 = 1u << 5,
                  P8 = 1u << 6, P9 = 1u << 7 };

bool deletable(unsigned code, bool first_subpass) {
  const int b = std::popcount(code);
  if (b < 2 || b > 6) return false;
  int a = 0;
  for (unsigned k = 0; k < 8; ++k) {
    const bool here = (code >> k) & 1u;
    const bool next = (code >> ((k + 1) % 8)) & 1u;
    if (!here && next) ++a;
  }
  if (a != 1) return false;
  auto all = [code](unsigned bits) { return (code & bits) == bits; };
  if (first_subpass) return !all(P2 | P4 | P6) && !all(P4 | P6 | P8);
  return !all(P2 | P4 | P8) && !all(P2 | P6 | P8);
}

struct Tables {
  std::array<std::array<bool, 256>, 2> del{};
  Tables() {
    for (unsigned c = 0; c < 256; ++c) {
      del[0][c] = deletable(c, true);
      del[1][c] = deletable(c, false);
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// A mask with a one-pixel unset margin, so neighbour reads need no bounds checks.
struct Padded {
  PixelVector<std::uint8_t> px;
  std::size_t stride = 0;
  std::array<std::ptrdiff_t, 8> off{};  // P2 … P9

  explicit Padded(const Mask& m) : px((m.w + 2) * (m.h + 2), 0), stride(m.w + 2) {
    for (std::size_t y = 0; y < m.h; ++y)
      for (std::size_t x = 0; x < m.w; ++x) px[(y + 1) * stride + x + 1] = m.data[y * m.w + x];
    const auto s = static_cast<std::ptrdiff_t>(stride);
    off = {-s, -s + 1, 1, s + 1, s, s - 1, -1, -s - 1};
  }
  unsigned code(std::size_t i) const {
    unsigned c = 0;
    for (unsigned k = 0; k < 8; ++k) c |= unsigned{px[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + off[k])] != 0} << k;
    return c;
  }
};

}  // namespace

// Only pixels with an unset neighbour can ever be deleted (B ≤ 6), and a
// pixel's verdict in a sub-pass depends on its eight neighbours alone. So each
// kind of sub-pass keeps a list of the border pixels not tested by it since
// their neighbourhood last changed, and tests only those; the outcome is that
// of full scans, because every test reads the grid as it was before the sub-pass.
Mask thin(const Mask& mask) {
  require_valid(mask);
  if (mask.empty()) return mask;
  Padded g(mask);
  // Bit s set: the pixel waits in the list of sub-pass s.
  PixelVector<std::uint8_t> listed(g.px.size(), 0);
  std::array<std::vector<std::size_t>, 2> pending;
  for (std::size_t i = 0; i < g.px.size(); ++i) {
    if (g.px[i] && g.code(i) != 0xFFu) {
      pending[0].push_back(i);
      pending[1].push_back(i);
      listed[i] = 3;
    }
  }
  const Tables& t = tables();
  std::vector<std::size_t> marked;
  std::vector<std::size_t> testing;
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t sub = 0; sub < 2; ++sub) {
      const auto bit = static_cast<std::uint8_t>(1u << sub);
      testing.swap(pending[sub]);
      pending[sub].clear();
      marked.clear();
      for (std::size_t i : testing) {
        listed[i] = static_cast<std::uint8_t>(listed[i] & ~bit);
        if (g.px[i] && t.del[sub][g.code(i)]) marked.push_back(i);
      }
      if (marked.empty()) continue;
      changed = true;
      for (std::size_t i : marked) g.px[i] = 0;
      for (std::size_t i : marked) {
        for (std::ptrdiff_t o : g.off) {
          const auto n = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + o);
          if (!g.px[n]) continue;
          for (std::size_t s2 = 0; s2 < 2; ++s2) {
            const auto b2 = static_cast<std::uint8_t>(1u << s2);
            if (!(listed[n] & b2)) {
              listed[n] = static_cast<std::uint8_t>(listed[n] | b2);
              pending[s2].push_back(n);
            }
          }
        }
      }
    }
  }
  Mask out = Mask::like(mask);
  for (std::size_t y = 0; y < mask.h; ++y)
    for (std::size_t x = 0; x < mask.w; ++x) out.data[y * mask.w + x] = g.px[(y + 1) * g.stride + x + 1];
  return out;
}

}  // namespace autodigitize::raster
