#include "formats/pec.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

#include "files/huge_pages.hpp"
#include "formats/charts.hpp"

namespace formats::pec {

namespace {

constexpr std::int64_t MAX_LONG = 2047;  // the long form's 12-bit range is -2048 to 2047
constexpr std::size_t COLOR_AREA = 463;
constexpr std::uint64_t MAX_DATA = 0xFFFFFF;  // 24-bit length field
// Offsets inside a block: the stitch-data length field, the offset it counts
// from, and the first byte of the stitch data.
constexpr std::uint64_t LENGTH_AT = 514;
constexpr std::uint64_t LENGTH_FROM = 512;
constexpr std::uint64_t DATA_START = 528;

bool is_change(stitch::Cmd c) { return c == stitch::Cmd::ColorChange || c == stitch::Cmd::Stop; }

void set_pixel(Icon& icon, std::int64_t col, std::int64_t row) {
  if (col < 0 || col > 47 || row < 0 || row > 37) return;
  icon[static_cast<std::size_t>(row * 6 + col / 8)] |= static_cast<std::uint8_t>(1u << (col % 8));
}

// Colour bytes: equal colours share a byte; distinct colours take distinct
// chart entries while free ones remain.
std::vector<std::uint8_t> color_bytes(const stitch::Pattern& plan) {
  std::vector<std::uint8_t> out;
  std::array<bool, charts::PEC.size()> taken{};
  for (std::size_t i = 0; i < plan.colors.size(); ++i) {
    const stitch::Rgb rgb = plan.colors[i].rgb;
    std::size_t same = 0;
    while (same < i && plan.colors[same].rgb != rgb) ++same;
    if (same < i) {
      out.push_back(out[same]);
      continue;
    }
    const std::size_t idx = charts::nearest(charts::PEC, rgb, taken);
    taken[idx] = true;
    out.push_back(static_cast<std::uint8_t>(idx + 1));
  }
  return out;
}

// First bytes of the long form: 0x80 with the jump flag (0x10) or the trim flag
// (0x20), which readers take as cut, then jump.
constexpr std::uint8_t JUMP = 0x90;
constexpr std::uint8_t CUT = 0xA0;

// Appends the stitch data of the move list, ending with 0xFF. Moves are taken
// from the last written position, so a skipped trim never loses a displacement;
// moves beyond the long form are split into several records of the same kind.
// A trim cuts on the first jump record after it; with none before the next
// stitch or the end, a jump of zero carries the cut where the needle stands.
void append_stitch_data(Bytes& out, const stitch::Pattern& plan) {
  bool restart = true;
  bool cut = false;
  unsigned changes = 0;
  std::int64_t wx = 0, wy = 0;
  auto put_long = [&](std::int32_t v, std::uint8_t flags) {
    out.push_back(static_cast<std::uint8_t>(flags | ((v >> 8) & 0x0F)));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  };
  auto put_value = [&](std::int32_t v) {
    if (v >= -63 && v <= 62) {
      out.push_back(static_cast<std::uint8_t>(v & 0x7F));
    } else {
      put_long(v, 0x80);
    }
  };
  auto jump = [&](Step st) {
    const std::uint8_t flags = cut ? CUT : JUMP;
    put_long(st.dx, flags);
    put_long(st.dy, flags);
    restart = true;
    cut = false;
  };
  auto cut_in_place = [&] {
    if (cut) jump(Step{0, 0});
  };
  for (const stitch::Stitch& s : plan.stitches) {
    if (s.cmd == stitch::Cmd::End) break;
    if (s.cmd == stitch::Cmd::Trim) {
      cut = true;
      continue;
    }
    const std::int64_t dx = s.x - wx, dy = s.y - wy;
    if (s.cmd == stitch::Cmd::Stitch) {
      cut_in_place();
      split_move(dx, dy, MAX_LONG, [&](Step st) {
        if (restart && st.dx != 0 && st.dy != 0) out.insert(out.end(), {0x00, 0x00});
        put_value(st.dx);
        put_value(st.dy);
        restart = false;
      });
    } else if (s.cmd == stitch::Cmd::Jump) {
      split_move(dx, dy, MAX_LONG, jump);
    } else {
      // A colour change carries no move: reach its position by jumping first.
      // A cut still waiting goes on to the first jump after the change.
      if (dx != 0 || dy != 0) split_move(dx, dy, MAX_LONG, jump);
      if (restart) out.insert(out.end(), {0x00, 0x00});
      out.insert(out.end(), {0xFE, 0xB0, static_cast<std::uint8_t>(changes % 2 == 0 ? 0x02 : 0x01)});
      ++changes;
      restart = false;
    }
    wx = s.x;
    wy = s.y;
  }
  cut_in_place();
  out.push_back(0xFF);
}

// floor(v) as an integer, without a call into the maths library: v is a pixel
// position of a thumbnail drawn from 32-bit stitch positions, far inside the
// 64-bit range.
std::int64_t floor_int(double v) {
  const auto t = static_cast<std::int64_t>(v);
  return static_cast<double>(t) > v ? t - 1 : t;
}

// Appends the design thumbnail followed by one per colour block (`blocks` of
// them), drawn in one pass over the stitches.
void append_thumbnails(Bytes& out, const stitch::Pattern& plan, const Extents& e, std::size_t blocks) {
  const double w = static_cast<double>(static_cast<std::int64_t>(e.max_x) - e.min_x);
  const double h = static_cast<double>(static_cast<std::int64_t>(e.max_y) - e.min_y);
  const double cx = (static_cast<double>(e.min_x) + e.max_x) / 2.0;
  const double cy = (static_cast<double>(e.min_y) + e.max_y) / 2.0;
  // The design thumbnail fills 44 by 34 pixels of the frame, a block one 43 by 33.
  auto scale = [&](double sw, double sh) { return std::min(sw / std::max(w, 1.0), sh / std::max(h, 1.0)); };
  const double whole = scale(44.0, 34.0), one = scale(43.0, 33.0);
  auto draw = [&](Icon& icon, double s, const stitch::Stitch& p) {
    set_pixel(icon, floor_int(s * (p.x - cx) + 24.0), floor_int(s * (p.y - cy) + 19.0));
  };
  std::vector<Icon> icons(1 + blocks, blank_icon());
  std::size_t block = 0;
  for (const stitch::Stitch& s : plan.stitches) {
    if (is_change(s.cmd)) {
      ++block;
    } else if (s.cmd == stitch::Cmd::Stitch) {
      draw(icons[0], whole, s);
      draw(icons[1 + block], one, s);
    }
  }
  for (const Icon& icon : icons) out.insert(out.end(), icon.begin(), icon.end());
}

void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Short form when bit 6 of the 7-bit value is clear, else negative.
std::int32_t short_value(std::uint8_t a) { return (a & 0x40) ? static_cast<std::int32_t>(a) - 128 : a; }

// Where the stitch data of the block at `offset` ends: the 24-bit length at 514
// counts from 512, and no stitch lies past it or past the file. Blank designs
// end their data before it starts, with the end byte after width and height.
std::uint64_t stitch_data_end(ByteView bytes, std::uint64_t offset) {
  const std::uint64_t size = bytes.size();
  if (size - offset < LENGTH_AT + 3) return size;
  const std::uint8_t* l = bytes.data() + offset + LENGTH_AT;
  const std::uint64_t length = std::uint64_t{l[0]} | std::uint64_t{l[1]} << 8 | std::uint64_t{l[2]} << 16;
  return std::min(size, offset + LENGTH_FROM + length);
}

std::int32_t long_value(std::uint8_t hi, std::uint8_t lo) {
  const std::int32_t v = (hi & 0x0F) << 8 | lo;
  return v >= 0x800 ? v - 0x1000 : v;
}

// The block's buffer is sized once for two bytes a stitch and two more for
// one stitch in this many: long moves, jumps and colour changes are far rarer.
constexpr std::size_t LONG_RECORD_EVERY = 8;

// Room for the block of a plan with `blocks` colour blocks.
std::size_t room_for(const stitch::Pattern& plan, std::size_t blocks) {
  const std::size_t n = plan.stitches.size();
  return DATA_START + 2 * n + 2 * (n / LONG_RECORD_EVERY) + 1 + ICON_BYTES * (1 + blocks);
}

// Colour blocks of a plan: one more than its colour changes and stops.
std::size_t colour_blocks(const stitch::Pattern& plan) {
  return 1 + static_cast<std::size_t>(std::count_if(plan.stitches.begin(), plan.stitches.end(),
                                                    [](const stitch::Stitch& s) { return is_change(s.cmd); }));
}

}  // namespace

Icon blank_icon() {
  Icon icon{};
  for (int c = 4; c <= 43; ++c) {
    set_pixel(icon, c, 1);
    set_pixel(icon, c, 36);
  }
  for (int r = 4; r <= 33; ++r) {
    set_pixel(icon, 1, r);
    set_pixel(icon, 46, r);
  }
  constexpr int corners[8][2] = {{3, 2}, {2, 3}, {44, 2}, {45, 3}, {3, 35}, {2, 34}, {44, 35}, {45, 34}};
  for (const auto& p : corners) set_pixel(icon, p[0], p[1]);
  return icon;
}

std::size_t block_room(const stitch::Pattern& plan) { return room_for(plan, colour_blocks(plan)); }

std::expected<void, std::string> append_block(Bytes& out, const stitch::Pattern& plan, std::string_view label) {
  const std::size_t blocks = colour_blocks(plan);
  const std::size_t n_colors = std::max(blocks, plan.colors.size());
  if (n_colors > MAX_COLORS) {
    return std::unexpected("the design has " + std::to_string(n_colors) + " colour blocks, more than the " +
                           std::to_string(MAX_COLORS) + " a PES or PEC file can hold");
  }
  const Extents e = extents(plan);
  if (static_cast<std::int64_t>(e.max_x) - e.min_x > MAX_SPAN ||
      static_cast<std::int64_t>(e.max_y) - e.min_y > MAX_SPAN) {
    return std::unexpected(std::string(TOO_LARGE));
  }

  const std::size_t room = room_for(plan, blocks);
  if (out.capacity() - out.size() < room) files::reserve_huge(out, room);
  const std::size_t base = out.size();
  out.insert(out.end(), {'L', 'A', ':'});
  std::size_t kept = 0;
  for (char ch : label) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126) continue;
    out.push_back(c);
    if (++kept == 8) break;
  }
  out.insert(out.end(), 16 - kept, ' ');
  out.push_back(13);
  out.insert(out.end(), 12, ' ');
  out.insert(out.end(), {0xFF, 0x00, 0x06, 0x26});
  if (plan.colors.empty()) {
    out.insert(out.end(), {0x20, 0x20, 0x20, 0x20, 0x64, 0x20, 0x00, 0x20, 0x00, 0x20, 0x20, 0x20});
    out.push_back(0xFF);
  } else {
    out.insert(out.end(), 12, ' ');
    out.push_back(static_cast<std::uint8_t>(plan.colors.size() - 1));
  }
  const std::vector<std::uint8_t> colors = color_bytes(plan);
  out.insert(out.end(), colors.begin(), colors.end());
  out.insert(out.end(), COLOR_AREA - colors.size(), ' ');
  out.insert(out.end(), {0x00, 0x00});
  out.insert(out.end(), 3, 0);  // the stitch data length, filled in below
  out.insert(out.end(), {0x31, 0xFF, 0xF0});
  put16(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(e.max_x) - e.min_x));
  put16(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(e.max_y) - e.min_y));
  put16(out, 480);
  put16(out, 432);
  assert(out.size() - base == DATA_START);
  append_stitch_data(out, plan);
  const std::size_t length = out.size() - base - LENGTH_FROM;
  if (length > MAX_DATA) {
    return std::unexpected(std::string("the design has too many stitches for a PES or PEC file"));
  }
  for (std::size_t i = 0; i < 3; ++i) out[base + LENGTH_AT + i] = static_cast<std::uint8_t>(length >> (8 * i));
  append_thumbnails(out, plan, e, blocks);
  return {};
}

std::expected<Bytes, std::string> pec_block(const stitch::Pattern& plan, std::string_view label) {
  Bytes out;
  if (auto made = append_block(out, plan, label); !made) return std::unexpected(made.error());
  return out;
}

std::expected<stitch::Pattern, std::string> read_pec_at(ByteView bytes, std::uint64_t offset) {
  const std::string truncated = "truncated PEC block";
  const std::uint64_t size = bytes.size();
  // All offsets in 64 bits: a 32-bit offset from the file plus the block's own never wraps.
  if (offset > size || size - offset <= 48) return std::unexpected(truncated);
  stitch::Pattern plan;
  const std::uint8_t count = bytes[offset + 48];
  const std::uint64_t n = count == 0xFF ? 0 : std::uint64_t{count} + 1;  // 0xFF: no colours
  if (size - offset - 49 < n) return std::unexpected(truncated);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[offset + 49 + i];
    const charts::ChartThread& t = charts::PEC[b == 0 ? 0 : (b - 1u) % charts::PEC.size()];
    plan.colors.push_back({t.rgb, std::string(t.name)});
  }

  const std::uint64_t end = stitch_data_end(bytes, offset);
  // Every record takes two bytes or more and gives at most two stitches (a
  // trim and its jump take four).
  if (end > offset + DATA_START) files::reserve_huge(plan.stitches, (end - offset - DATA_START) / 2 + 1);
  Pen p;
  for (std::uint64_t k = offset + DATA_START; k + 2 <= end;) {
    const std::uint8_t a = bytes[k], b = bytes[k + 1];
    if (a == 0xFE && b == 0xB0) {
      plan.stitches.push_back(p.at(stitch::Cmd::ColorChange));
      k += 3;
      continue;
    }
    if (a == 0xFF) break;
    std::int32_t x, y;
    std::uint8_t flags = 0;
    std::uint64_t yk;
    if (a & 0x80) {
      x = long_value(a, b);
      flags = a & 0x30;
      yk = k + 2;
    } else {
      x = short_value(a);
      yk = k + 1;
    }
    if (yk >= end) break;
    const std::uint8_t c = bytes[yk];
    if (c & 0x80) {
      if (yk + 1 >= end) break;
      y = long_value(c, bytes[yk + 1]);
      flags |= c & 0x30;
      k = yk + 2;
    } else {
      y = short_value(c);
      k = yk + 1;
    }
    const bool trim = (flags & 0x20) != 0;
    if (trim) plan.stitches.push_back(p.at(stitch::Cmd::Trim));
    if (trim && x == 0 && y == 0) continue;  // a cut where the needle stands moves nowhere
    if (!p.move(x, y)) return std::unexpected(std::string(OUT_OF_RANGE));
    plan.stitches.push_back(p.at(trim || (flags & 0x10) ? stitch::Cmd::Jump : stitch::Cmd::Stitch));
  }
  return plan;
}

std::expected<Bytes, std::string> write(const stitch::Pattern& plan, std::string_view label) {
  constexpr std::string_view MAGIC = "#PEC0001";
  Bytes out(MAGIC.begin(), MAGIC.end());
  if (auto made = append_block(out, plan, label); !made) return std::unexpected(made.error());
  return out;
}

std::expected<stitch::Pattern, std::string> read(ByteView bytes) {
  if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "#PEC")) {
    return std::unexpected(std::string("not a PEC file"));
  }
  return read_pec_at(bytes, 8);
}

}  // namespace formats::pec
