#include "formats/pes.hpp"

#include <algorithm>
#include <cassert>
#include <bit>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "files/huge_pages.hpp"
#include "formats/charts.hpp"
#include "formats/pec.hpp"

namespace formats::pes {

namespace {

constexpr std::size_t MAX_COUNT = 0xFFFF;  // 16-bit counts of segments and points

using Point = std::array<std::int64_t, 2>;

// A run of stitches or one jump. Stitch segments take their points straight
// from the plan: `from` is the first stitch, `count` the number of points.
struct Segment {
  std::uint16_t kind = 0;  // 0 stitches, 1 jump
  std::uint16_t color = 1;
  std::size_t from = 0;
  std::size_t count = 0;
  std::array<Point, 2> jump{};  // a jump's two points, from the origin
};

// Appends little-endian values to a buffer.
struct Cursor {
  Bytes& out;
  void u16(std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void str(std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
  void zeros(std::size_t n) { out.insert(out.end(), n, std::uint8_t{0}); }
  void point(std::int64_t x, std::int64_t y) {
    u16(static_cast<std::uint16_t>(x));
    u16(static_cast<std::uint16_t>(y));
  }
};

bool is_change(stitch::Cmd c) { return c == stitch::Cmd::ColorChange || c == stitch::Cmd::Stop; }

// Runs of equal commands (stops count as colour changes) as segments measured
// from the origin (smallest x, largest y).
std::vector<Segment> segments(const stitch::Pattern& plan, std::int64_t ox, std::int64_t oy) {
  std::map<stitch::Rgb, std::uint16_t> known;  // plans often repeat a few colours
  auto pes_color = [&](std::size_t k) -> std::uint16_t {
    if (k >= plan.colors.size()) return 1;
    const stitch::Rgb rgb = plan.colors[k].rgb;
    auto [it, fresh] = known.try_emplace(rgb, 0);
    if (fresh) it->second = static_cast<std::uint16_t>(charts::nearest(charts::PEC, rgb) + 1);
    return it->second;
  };
  std::vector<Segment> out;
  std::uint16_t color = pes_color(0);
  std::int64_t lx = 0, ly = 0;
  std::size_t block = 0;
  const auto& st = plan.stitches;
  for (std::size_t i = 0; i < st.size();) {
    const bool change = is_change(st[i].cmd);
    std::size_t j = i + 1;
    while (j < st.size() && (change ? is_change(st[j].cmd) : st[j].cmd == st[i].cmd)) ++j;
    if (st[i].cmd == stitch::Cmd::Stitch) {
      // A segment holds at most 65535 points; a longer run continues in a new
      // segment that starts again at the last point so no stitch goes missing.
      out.push_back(Segment{0, color, i, std::min(j - i, MAX_COUNT), {}});
      for (std::size_t k = i + MAX_COUNT; k < j; k += MAX_COUNT - 1) {
        out.push_back(Segment{0, color, k - 1, std::min(j - k + 1, MAX_COUNT), {}});
      }
      lx = st[j - 1].x;
      ly = st[j - 1].y;
    } else if (st[i].cmd == stitch::Cmd::Jump) {
      out.push_back(Segment{1, color, 0, 2, {{{lx - ox, ly - oy}, {st[j - 1].x - ox, st[j - 1].y - oy}}}});
    } else if (change) {
      block += j - i;
      color = pes_color(block);
    }
    i = j;
  }
  return out;
}

// Bytes of the PES part before the PEC block: header, the embroidery object and
// its segments with their colour list.
constexpr std::size_t HEAD_BYTES = 8 + 4 + 6 * 2 + 7 + 16 + 6 * 4 + 3 * 2 + 2 * 2 + 8 + 4 * 2 + 7;

// The PEC block's own refusal when it has one, else `refusal`: a plan the
// block cannot hold is refused as the block refuses it.
std::expected<Bytes, std::string> refuse(const stitch::Pattern& plan, std::string_view label, std::string refusal) {
  auto block = pec::pec_block(plan, label);
  if (!block) return block;
  return std::unexpected(std::move(refusal));
}

}  // namespace

std::expected<Bytes, std::string> write(const stitch::Pattern& plan, std::string_view label) {
  constexpr std::string_view MAGIC = "#PES0001";
  const bool sews = std::any_of(plan.stitches.begin(), plan.stitches.end(),
                                [](const stitch::Stitch& s) { return s.cmd == stitch::Cmd::Stitch; });
  if (!sews) {
    Bytes out;
    Cursor c{out};
    c.str(MAGIC);
    c.u32(22);
    for (std::uint32_t v : {1u, 1u, 0u, 0u, 0u}) c.u16(v);
    if (auto made = pec::append_block(out, plan, label); !made) return std::unexpected(made.error());
    return out;
  }

  const Extents e = extents(plan);
  const std::int64_t w = static_cast<std::int64_t>(e.max_x) - e.min_x;
  const std::int64_t h = static_cast<std::int64_t>(e.max_y) - e.min_y;
  const std::int64_t ox = e.min_x, oy = e.max_y;
  if (w > pec::MAX_SPAN || h > pec::MAX_SPAN) return refuse(plan, label, std::string(pec::TOO_LARGE));
  const std::vector<Segment> segs = segments(plan, ox, oy);
  if (segs.size() > MAX_COUNT) {
    return refuse(plan, label, "the design has too many jumps and colour changes for a PES file");
  }
  // Stitch points lie within the extents, bounded above to what a signed
  // 16-bit value holds; a jump may start at the origin.
  for (const Segment& s : segs) {
    for (const Point& p : s.jump) {
      if (p[0] < INT16_MIN || p[0] > INT16_MAX || p[1] < INT16_MIN || p[1] > INT16_MAX) {
        return refuse(plan, label, std::string(pec::TOO_LARGE));
      }
    }
  }

  std::vector<std::array<std::uint16_t, 2>> log;
  std::size_t segment_bytes = 0;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    segment_bytes += (i > 0 ? 2 : 0) + 3 * 2 + 4 * segs[i].count;
    if (log.empty() || log.back()[1] != segs[i].color) {
      log.push_back({static_cast<std::uint16_t>(i), segs[i].color});
    }
  }
  const std::size_t pec_offset = HEAD_BYTES + segment_bytes + 2 + 4 * log.size() + 4;
  // One buffer for the PES part and the PEC block after it.
  Bytes out = files::huge_vector(pec_offset + pec::block_room(plan));
  Cursor c{out};
  c.str(MAGIC);
  c.u32(static_cast<std::uint32_t>(pec_offset));
  for (std::uint32_t v : {1u, 1u, 1u, 0xFFFFu, 0u, 7u}) c.u16(v);
  c.str("CEmbOne");
  c.zeros(16);
  const float affine[6] = {1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(1000.0 - static_cast<double>(w) / 2.0),
                           static_cast<float>(1000.0 + static_cast<double>(h) / 2.0)};
  for (float f : affine) c.u32(std::bit_cast<std::uint32_t>(f));
  for (std::uint32_t v : {1u, 0u, 0u}) c.u16(v);
  c.u16(static_cast<std::uint32_t>(std::min<std::int64_t>(w, 0xFFFF)));
  c.u16(static_cast<std::uint32_t>(std::min<std::int64_t>(h, 0xFFFF)));
  c.zeros(8);
  c.u16(static_cast<std::uint32_t>(segs.size()));
  for (std::uint32_t v : {0xFFFFu, 0u, 7u}) c.u16(v);
  c.str("CSewSeg");
  assert(out.size() == HEAD_BYTES);

  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Segment& s = segs[i];
    if (i > 0) c.u16(0x8003);
    c.u16(s.kind);
    c.u16(s.color);
    c.u16(static_cast<std::uint32_t>(s.count));
    if (s.kind == 1) {
      for (const Point& p : s.jump) c.point(p[0], p[1]);
    } else {
      for (std::size_t k = s.from; k < s.from + s.count; ++k) {
        c.point(plan.stitches[k].x - ox, plan.stitches[k].y - oy);
      }
    }
  }
  c.u16(static_cast<std::uint32_t>(log.size()));
  for (const auto& l : log) {
    c.u16(l[0]);
    c.u16(l[1]);
  }
  c.u16(0);
  c.u16(0);
  assert(out.size() == pec_offset);
  if (auto made = pec::append_block(out, plan, label); !made) return std::unexpected(made.error());
  return out;
}

std::expected<stitch::Pattern, std::string> read(ByteView bytes) {
  if (bytes.size() < 12 || !std::equal(bytes.begin(), bytes.begin() + 4, "#PES")) {
    return std::unexpected(std::string("not a PES file"));
  }
  const std::uint64_t offset = static_cast<std::uint64_t>(bytes[8]) | static_cast<std::uint64_t>(bytes[9]) << 8 |
                               static_cast<std::uint64_t>(bytes[10]) << 16 |
                               static_cast<std::uint64_t>(bytes[11]) << 24;
  // A block too short to hold its mark is reported as cut short by the PEC reader.
  constexpr std::string_view MARK = "LA:";
  if (offset <= bytes.size() && bytes.size() - offset >= MARK.size() &&
      !std::equal(MARK.begin(), MARK.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset))) {
    return std::unexpected(std::string("the PES file has no PEC block where its header points"));
  }
  return pec::read_pec_at(bytes, offset);
}

}  // namespace formats::pes
