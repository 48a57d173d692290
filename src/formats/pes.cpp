#include "formats/pes.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "formats/charts.hpp"
#include "formats/pec.hpp"

namespace formats::pes {

namespace {

constexpr std::size_t MAX_COUNT = 0xFFFF;  // 16-bit counts of segments and points

struct Segment {
  std::uint16_t kind = 0;  // 0 stitches, 1 jump
  std::uint16_t color = 1;
  std::vector<std::array<std::int64_t, 2>> points;
};

void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void put_str(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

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
      Segment seg{0, color, {}};
      // A segment holds at most 65535 points; a longer run continues in a new
      // segment that starts again at the last point so no stitch goes missing.
      for (std::size_t k = i; k < j; ++k) {
        if (seg.points.size() == MAX_COUNT) {
          const auto join = seg.points.back();
          out.push_back(std::move(seg));
          seg = Segment{0, color, {join}};
        }
        seg.points.push_back({st[k].x - ox, st[k].y - oy});
      }
      out.push_back(std::move(seg));
      lx = st[j - 1].x;
      ly = st[j - 1].y;
    } else if (st[i].cmd == stitch::Cmd::Jump) {
      out.push_back({1, color, {{lx - ox, ly - oy}, {st[j - 1].x - ox, st[j - 1].y - oy}}});
    } else if (change) {
      block += j - i;
      color = pes_color(block);
    }
    i = j;
  }
  return out;
}

}  // namespace

std::expected<Bytes, std::string> write(const stitch::Pattern& plan, std::string_view label) {
  auto block = pec::pec_block(plan, label);
  if (!block) return block;

  Bytes out;
  put_str(out, "#PES0001");
  const bool sews = std::any_of(plan.stitches.begin(), plan.stitches.end(),
                                [](const stitch::Stitch& s) { return s.cmd == stitch::Cmd::Stitch; });
  if (!sews) {
    put32(out, 22);
    for (std::uint32_t v : {1u, 1u, 0u, 0u, 0u}) put16(out, v);
    out.insert(out.end(), block->begin(), block->end());
    return out;
  }

  const Extents e = extents(plan);
  const std::int64_t w = static_cast<std::int64_t>(e.max_x) - e.min_x;
  const std::int64_t h = static_cast<std::int64_t>(e.max_y) - e.min_y;
  const std::vector<Segment> segs = segments(plan, e.min_x, e.max_y);
  if (segs.size() > MAX_COUNT) {
    return std::unexpected(std::string("the design has too many jumps and colour changes for a PES file"));
  }
  for (const Segment& s : segs) {
    for (const auto& p : s.points) {
      if (p[0] < INT16_MIN || p[0] > INT16_MAX || p[1] < INT16_MIN || p[1] > INT16_MAX) {
        return std::unexpected(std::string(pec::TOO_LARGE));
      }
    }
  }

  put32(out, 0);  // PEC offset, patched below
  for (std::uint32_t v : {1u, 1u, 1u, 0xFFFFu, 0u, 7u}) put16(out, v);
  put_str(out, "CEmbOne");
  out.insert(out.end(), 16, 0);
  const float affine[6] = {1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(1000.0 - static_cast<double>(w) / 2.0),
                           static_cast<float>(1000.0 + static_cast<double>(h) / 2.0)};
  for (float f : affine) put32(out, std::bit_cast<std::uint32_t>(f));
  for (std::uint32_t v : {1u, 0u, 0u}) put16(out, v);
  put16(out, static_cast<std::uint32_t>(std::min<std::int64_t>(w, 0xFFFF)));
  put16(out, static_cast<std::uint32_t>(std::min<std::int64_t>(h, 0xFFFF)));
  out.insert(out.end(), 8, 0);
  put16(out, static_cast<std::uint32_t>(segs.size()));
  for (std::uint32_t v : {0xFFFFu, 0u, 7u}) put16(out, v);
  put_str(out, "CSewSeg");

  std::vector<std::array<std::uint16_t, 2>> log;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Segment& s = segs[i];
    if (i > 0) put16(out, 0x8003);
    put16(out, s.kind);
    put16(out, s.color);
    put16(out, static_cast<std::uint32_t>(s.points.size()));
    for (const auto& p : s.points) {
      put16(out, static_cast<std::uint16_t>(p[0]));
      put16(out, static_cast<std::uint16_t>(p[1]));
    }
    if (log.empty() || log.back()[1] != s.color) log.push_back({static_cast<std::uint16_t>(i), s.color});
  }
  put16(out, static_cast<std::uint32_t>(log.size()));
  for (const auto& l : log) {
    put16(out, l[0]);
    put16(out, l[1]);
  }
  put16(out, 0);
  put16(out, 0);

  const auto pec_offset = static_cast<std::uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(pec_offset >> (8 * i));
  out.insert(out.end(), block->begin(), block->end());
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
