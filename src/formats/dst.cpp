/*
 * Converts stitch plans to and from DST and DSB byte streams. The writers reserve space for the
 * header, append three-byte records from the callbacks they hand to walk_moves, and fill in the
 * header last, when the record count is known. The readers skip the header and add up the relative
 * moves in a Pen, whose absolute position goes into each stitch. DST spreads a move over signed
 * powers of three, with one compile-time table for encoding and one for decoding, and its y axis
 * runs opposite to the plan's. DSB stores a control byte and two plain magnitudes.
 */
#include "formats/dst.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "files/huge_pages.hpp"

namespace formats::dst {

namespace {

using stitch::Cmd;

constexpr std::size_t HEADER_SIZE = 512;
// The largest move the five weights can express: 81 + 27 + 9 + 3 + 1.
constexpr std::int64_t DST_LIMIT = 121;
// DSB keeps each magnitude in one unsigned byte, with the signs in the control byte.
constexpr std::int64_t DSB_LIMIT = 255;

// Keeps ASCII 32 to 126. This drops the carriage return that ends a header field, and all bytes of
// a multi-byte UTF-8 character, so a later cut cannot split one.
std::string printable(std::string_view text, bool drop_commas) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126) continue;
    if (drop_commas && c == ',') continue;
    out.push_back(ch);
  }
  return out;
}

// Works in 64 bits so that the magnitude of the lowest 32-bit coordinate still fits.
std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

// Decimal number right-aligned in a field of `width` (wider numbers in full).
std::string rjust(std::int64_t v, std::size_t width) {
  std::string s = std::to_string(v);
  // Without the test, width - s.size() would wrap around for a number wider than its field.
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

char hex_digit(unsigned v) { return "0123456789abcdef"[v & 15]; }

// The bits one axis value (within ±121) sets in the three record bytes.
struct AxisBits {
  // Indexed by value + 121, which gives 243 slots for -121 to 121. The bytes start at zero because
  // the bits are ORed in.
  std::array<std::array<std::uint8_t, 3>, 243> x{}, y{};
};

// Writes each value as a sum of signed weights, largest first. For 50: +81 leaves -31, -27 leaves
// -4, 9 is not used, -3 leaves -1, and -1 leaves 0. The x bytes for 50 are therefore 0x02, 0x0A,
// 0x04.
constexpr AxisBits make_axis_bits() {
  constexpr int WEIGHT[5] = {81, 27, 9, 3, 1};
  // Each threshold is the sum of the smaller weights (27 + 9 + 3 + 1 = 40). A remainder beyond it
  // cannot be reached without the current weight, and one within it can.
  constexpr int THRESHOLD[5] = {40, 13, 4, 1, 0};
  // Byte and bit masks of +w and -w for each weight, x then y.
  constexpr int BYTE[5] = {2, 1, 0, 1, 0};
  constexpr std::uint8_t XP[5] = {0x04, 0x04, 0x04, 0x01, 0x01}, XM[5] = {0x08, 0x08, 0x08, 0x02, 0x02};
  constexpr std::uint8_t YP[5] = {0x20, 0x20, 0x20, 0x80, 0x80}, YM[5] = {0x10, 0x10, 0x10, 0x40, 0x40};
  AxisBits t;
  for (int v = -121; v <= 121; ++v) {
    int r = v;
    for (int k = 0; k < 5; ++k) {
      auto& xb = t.x[static_cast<std::size_t>(v + 121)][BYTE[k]];
      auto& yb = t.y[static_cast<std::size_t>(v + 121)][BYTE[k]];
      if (r > THRESHOLD[k]) {
        xb = static_cast<std::uint8_t>(xb | XP[k]);
        yb = static_cast<std::uint8_t>(yb | YP[k]);
        r -= WEIGHT[k];
      } else if (r < -THRESHOLD[k]) {
        xb = static_cast<std::uint8_t>(xb | XM[k]);
        yb = static_cast<std::uint8_t>(yb | YM[k]);
        r += WEIGHT[k];
      }
    }
  }
  return t;
}

constexpr AxisBits AXIS_BITS = make_axis_bits();

// One DST move record; x and y in file axes (y up), each within ±121.
std::array<std::uint8_t, 3> dst_record(std::int32_t x, std::int32_t y, bool jump) {
  // A value outside ±121 would index past the table; split_move is given DST_LIMIT to keep steps
  // in range.
  const auto& bx = AXIS_BITS.x[static_cast<std::size_t>(x + 121)];
  const auto& by = AXIS_BITS.y[static_cast<std::size_t>(y + 121)];
  // The x and y masks share no bits, so OR combines them. Bits 0x03 are set in each move record,
  // and 0x40 stays clear, which keeps a move distinct from a colour change or the end.
  return {static_cast<std::uint8_t>(bx[0] | by[0]), static_cast<std::uint8_t>(bx[1] | by[1]),
          static_cast<std::uint8_t>(bx[2] | by[2] | 0x03 | (jump ? 0x80 : 0x00))};
}

// Per-byte contributions of a DST record to (x, file y).
struct Delta {
  std::int8_t x = 0;
  std::int8_t y = 0;
};
// Indexed by the raw byte; the sum of the three lookups is the whole move. One byte contributes at
// most 81 per axis, which fits in int8_t.
struct DstTables {
  std::array<Delta, 256> b0{}, b1{}, b2{};
};

constexpr DstTables make_tables() {
  DstTables t;
  for (int v = 0; v < 256; ++v) {
    // Opposite bits cancel if both are set, so each of the 256 byte values has a defined result.
    auto fill = [v](int w_small, int w_big) {
      // bits 0..3: x +s, x -s, x +b, x -b; bits 4..7: y -b, y +b, y -s, y +s
      int x = 0, y = 0;
      if (v & 0x01) x += w_small;
      if (v & 0x02) x -= w_small;
      if (v & 0x04) x += w_big;
      if (v & 0x08) x -= w_big;
      if (v & 0x10) y -= w_big;
      if (v & 0x20) y += w_big;
      if (v & 0x40) y -= w_small;
      if (v & 0x80) y += w_small;
      return Delta{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y)};
    };
    t.b0[v] = fill(1, 9);
    t.b1[v] = fill(3, 27);
    // The third byte carries only the weight 81; its other four bits are flags and add nothing to
    // the move.
    int x = 0, y = 0;
    if (v & 0x04) x += 81;
    if (v & 0x08) x -= 81;
    if (v & 0x10) y -= 81;
    if (v & 0x20) y += 81;
    t.b2[v] = Delta{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y)};
  }
  return t;
}

constexpr DstTables TABLES = make_tables();

void put3(Bytes& out, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
}

// Needles 1 to 15 become 0xE9 to 0xF7. Clamping 0 to the first and larger numbers to the last
// keeps the byte clear of 0xE7 (trim) and 0xF8 (end).
std::uint8_t needle_byte(std::size_t n) {
  if (n == 0) return 0xE9;
  if (n >= 15) return 0xF7;
  return static_cast<std::uint8_t>(0xE8 + n);
}

}  // namespace

Bytes header(const stitch::Pattern& plan, std::string_view label, bool thread_lines, std::size_t records) {
  const Extents e = extents(plan);
  std::int32_t ax = 0, ay = 0;
  // Finds the last position before the End, searching backwards; a plan without one leaves 0, 0.
  for (std::size_t i = plan.stitches.size(); i-- > 0;) {
    if (plan.stitches[i].cmd == Cmd::End) continue;
    ax = plan.stitches[i].x;
    ay = plan.stitches[i].y;
    break;
  }
  const std::int64_t ay_up = -static_cast<std::int64_t>(ay);
  const auto colour_changes = std::count_if(plan.stitches.begin(), plan.stitches.end(),
                                            [](const stitch::Stitch& s) { return s.cmd == Cmd::ColorChange; });

  std::string la = printable(label, false);
  if (la.size() > 16) la.resize(16);
  std::string text;
  text.reserve(600);
  la.resize(16, ' ');
  text += "LA:" + la + "\r";
  text += "ST:" + rjust(static_cast<std::int64_t>(records), 7) + "\r";
  text += "CO:" + rjust(colour_changes, 3) + "\r";
  text += "+X:" + rjust(abs64(e.max_x), 5) + "\r";
  text += "-X:" + rjust(abs64(e.min_x), 5) + "\r";
  // File y points up, so the upward extent comes from the plan's smallest y.
  text += "+Y:" + rjust(abs64(e.min_y), 5) + "\r";
  text += "-Y:" + rjust(abs64(e.max_y), 5) + "\r";
  text += std::string("AX:") + (ax < 0 ? '-' : '+') + rjust(abs64(ax), 5) + "\r";
  text += std::string("AY:") + (ay_up < 0 ? '-' : '+') + rjust(abs64(ay_up), 5) + "\r";
  text += "MX:+    0\rMY:+    0\rPD:******\r";
  if (thread_lines) {
    for (const stitch::ColorEntry& c : plan.colors) {
      text += "TC:#";
      for (std::uint8_t v : c.rgb) {
        text.push_back(hex_digit(v >> 4));
        text.push_back(hex_digit(v));
      }
      text += "," + printable(c.label, true) + ",\r";
    }
  }
  // Keeps one byte free for the 0x1A mark that follows the text. Thread lines that do not fit are
  // cut off, possibly in the middle of a line.
  if (text.size() > HEADER_SIZE - 1) text.resize(HEADER_SIZE - 1);
  Bytes out(HEADER_SIZE, ' ');
  std::copy(text.begin(), text.end(), out.begin());
  out[text.size()] = 0x1A;
  return out;
}

Bytes write_dst(const stitch::Pattern& plan, std::string_view label, bool thread_lines) {
  // Records go after room for the header, which is filled in at the end.
  Bytes body = files::huge_vector(HEADER_SIZE + plan.stitches.size() * 3 + 16);
  body.insert(body.end(), HEADER_SIZE, ' ');
  auto moves = [&](std::int64_t dx, std::int64_t dy, bool jump) {
    split_move(dx, -dy, DST_LIMIT, [&](Step s) {
      const auto r = dst_record(s.dx, s.dy, jump);
      put3(body, r[0], r[1], r[2]);
    });
  };
  walk_moves(plan, moves, [&](Cmd cmd) {
    switch (cmd) {
      case Cmd::Trim:
        // Three jumps of (+2, -2), (-4, +4) and (+2, -2) in file axes, which end where they began.
        // read_dst recognises a trim by three jumps in a row.
        put3(body, 0x82, 0x41, 0x83);
        put3(body, 0x82, 0x82, 0x83);
        put3(body, 0x82, 0x41, 0x83);
        break;
      case Cmd::ColorChange:
      case Cmd::Stop:
        put3(body, 0x00, 0x00, 0xC3);
        break;
      case Cmd::End:
        put3(body, 0x00, 0x00, 0xF3);
        break;
      default:
        break;
    }
  });
  // Counted from the bytes written, since split moves and trims make the number of records differ
  // from the number of stitches.
  const Bytes head = header(plan, label, thread_lines, (body.size() - HEADER_SIZE) / 3);
  std::copy(head.begin(), head.end(), body.begin());
  return body;
}

Bytes write_dsb(const stitch::Pattern& plan, std::string_view label, std::span<const std::uint8_t> needles) {
  // Blocks beyond the given list take needles by position, cycling from 1 to 15: block 14 gets 15
  // and block 15 gets 1.
  auto needle_of = [&](std::size_t k) -> std::size_t { return k < needles.size() ? needles[k] : (k % 15) + 1; };
  Bytes body = files::huge_vector(HEADER_SIZE + plan.stitches.size() * 3 + 16);
  body.insert(body.end(), HEADER_SIZE, ' ');
  std::size_t block = 0;
  put3(body, needle_byte(needle_of(0)), 0, 0);
  auto moves = [&](std::int64_t dx, std::int64_t dy, bool jump) {
    split_move(dx, dy, DSB_LIMIT, [&](Step s) {
      // A stitch of dx = -5, dy = 7 becomes 0xE0, 7, 5: y comes before x, and 0x40 marks a
      // positive dy in plan axes. The largest move byte is 0xE1, below the command codes.
      std::uint8_t c = jump ? 0x81 : 0x80;
      if (s.dy > 0) c |= 0x40;
      if (s.dx < 0) c |= 0x20;
      put3(body, c, static_cast<std::uint8_t>(std::abs(s.dy)), static_cast<std::uint8_t>(std::abs(s.dx)));
    });
  };
  walk_moves(plan, moves, [&](Cmd cmd) {
    switch (cmd) {
      case Cmd::Trim:
        put3(body, 0xE7, 0, 0);
        break;
      case Cmd::ColorChange:
      case Cmd::Stop:
        ++block;
        put3(body, needle_byte(needle_of(block)), 0, 0);
        break;
      case Cmd::End:
        put3(body, 0xF8, 0, 0);
        break;
      default:
        break;
    }
  });
  const Bytes head = header(plan, label, false, (body.size() - HEADER_SIZE) / 3);
  std::copy(head.begin(), head.end(), body.begin());
  return body;
}

std::expected<stitch::Pattern, std::string> read_dst(ByteView bytes) {
  stitch::Pattern plan;
  if (bytes.size() < HEADER_SIZE) return plan;
  const std::size_t n = (bytes.size() - HEADER_SIZE) / 3;
  files::reserve_huge(plan.stitches, n + 1);
  Pen p;
  int jumps = 0;
  const std::uint8_t* r = bytes.data() + HEADER_SIZE;
  for (std::size_t i = 0; i < n; ++i, r += 3) {
    const std::uint8_t b0 = r[0], b1 = r[1], b2 = r[2];
    // Must be tested first, because an end byte also matches the colour change and jump masks
    // below.
    if ((b2 & 0xF3) == 0xF3) break;
    const int dx = TABLES.b0[b0].x + TABLES.b1[b1].x + TABLES.b2[b2].x;
    const int dy = -(TABLES.b0[b0].y + TABLES.b1[b1].y + TABLES.b2[b2].y);
    Cmd cmd = Cmd::Stitch;
    if ((b2 & 0xC3) == 0xC3) {
      cmd = Cmd::ColorChange;
      jumps = 0;
    } else if ((b2 & 0x83) == 0x83) {
      cmd = Cmd::Jump;
      // The Trim goes in before the third jump, at the position reached by the second. Testing for
      // exactly 3 gives one Trim per run, however long the run is.
      if (++jumps == 3) plan.stitches.push_back(p.at(Cmd::Trim));
    } else {
      jumps = 0;
    }
    if (!p.move(dx, dy)) return std::unexpected(std::string(OUT_OF_RANGE));
    plan.stitches.push_back(p.at(cmd));
  }
  return plan;
}

std::expected<stitch::Pattern, std::string> read_dsb(ByteView bytes) {
  stitch::Pattern plan;
  if (bytes.size() < HEADER_SIZE) return plan;
  const std::size_t n = (bytes.size() - HEADER_SIZE) / 3;
  files::reserve_huge(plan.stitches, n + 1);
  Pen p;
  // Needle selects before the first stitch or jump only pick the starting
  // needle; once the machine has moved, each one starts a new colour block.
  bool moved = false;
  const std::uint8_t* r = bytes.data() + HEADER_SIZE;
  for (std::size_t i = 0; i < n; ++i, r += 3) {
    const std::uint8_t c = r[0];
    const int dy = (c & 0x40) ? r[1] : -static_cast<int>(r[1]);
    const int dx = (c & 0x20) ? -static_cast<int>(r[2]) : r[2];
    // Commands are matched as whole bytes before the low bits are read as a move kind; 0xE7 has
    // low bits 7 and would otherwise end the decoding below.
    if (c == 0xE7) {
      plan.stitches.push_back(p.at(Cmd::Trim));
    } else if (c == 0xF8) {
      break;
    } else if (c >= 0xE8 && c <= 0xF7) {
      if (moved) plan.stitches.push_back(p.at(Cmd::ColorChange));
    } else {
      const int kind = c & 0x1F;
      // An unknown kind ends the decoding but keeps what was read so far, without an error.
      if (kind != 0 && kind != 1) break;
      if (!p.move(dx, dy)) return std::unexpected(std::string(OUT_OF_RANGE));
      plan.stitches.push_back(p.at(kind == 0 ? Cmd::Stitch : Cmd::Jump));
      moved = true;
    }
  }
  return plan;
}

}  // namespace formats::dst
