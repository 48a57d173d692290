#include "formats/exp.hpp"

#include <bit>

#include "files/huge_pages.hpp"

namespace formats::exp {

namespace {

using stitch::Cmd;

// Both kinds of record take up to ±127 per axis (a stitch's x may not be -128).
constexpr std::int64_t LIMIT = 127;
// The buffer is sized once for two bytes a stitch and two more for one stitch
// in this many: jumps, trims, colour changes and split moves are far rarer.
constexpr std::size_t LONG_RECORD_EVERY = 8;

std::uint8_t low8(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
int signed8(std::uint8_t b) { return static_cast<std::int8_t>(b); }

}  // namespace

Bytes write(const stitch::Pattern& plan) {
  const std::size_t n = plan.stitches.size();
  Bytes out = files::huge_vector(2 * n + 2 * (n / LONG_RECORD_EVERY) + 16);
  auto moves = [&](std::int64_t dx, std::int64_t dy, bool jump) {
    split_move(dx, -dy, LIMIT, [&](Step s) {
      if (jump) {
        out.push_back(0x80);
        out.push_back(0x04);
      }
      out.push_back(low8(s.dx));
      out.push_back(low8(s.dy));
    });
  };
  walk_moves(plan, moves, [&](Cmd cmd) {
    if (cmd == Cmd::ColorChange || cmd == Cmd::Stop) out.insert(out.end(), {0x80, 0x01, 0x00, 0x00});
    if (cmd == Cmd::Trim) out.insert(out.end(), {0x80, 0x80, 0x07, 0x00});
  });
  return out;
}

std::expected<stitch::Pattern, std::string> read(ByteView bytes) {
  stitch::Pattern plan;
  files::reserve_huge(plan.stitches, bytes.size() / 2 + 1);
  Pen p;
  const std::size_t len = bytes.size();
  std::size_t i = 0;
  auto step = [&](int dx, int dy, Cmd cmd) {
    if (!p.move(dx, dy)) return false;
    plan.stitches.push_back(p.at(cmd));
    return true;
  };
  while (i + 1 < len) {
    const std::uint8_t a = bytes[i], b = bytes[i + 1];
    if (a == 0x80) {
      if (len - i < 4 || std::popcount(b) != 1) break;
      const int g = signed8(bytes[i + 2]);
      const int c = signed8(bytes[i + 3]);
      i += 4;
      bool ok = true;
      if (b == 0x01) {
        plan.stitches.push_back(p.at(Cmd::ColorChange));
        if (g != 0 || c != 0) ok = step(g, -c, Cmd::Jump);
      } else if (b == 0x04 || b == 0x02) {
        // 0x02 is written by other programs where their DST twins jump; sewn,
        // it would lay a long stitch across the design.
        ok = step(g, -c, Cmd::Jump);
      } else if (b == 0x80) {
        plan.stitches.push_back(p.at(Cmd::Trim));
      } else {
        break;
      }
      if (!ok) return std::unexpected(std::string(OUT_OF_RANGE));
    } else {
      if (!step(signed8(a), -signed8(b), Cmd::Stitch)) return std::unexpected(std::string(OUT_OF_RANGE));
      i += 2;
    }
  }
  return plan;
}

}  // namespace formats::exp
