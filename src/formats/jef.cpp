#include "formats/jef.hpp"

#include <array>
#include <chrono>
#include <map>

#include "files/huge_pages.hpp"
#include "formats/charts.hpp"

namespace formats::jef {

namespace {

constexpr std::int64_t MAX_STEP = 127;  // -128 would start a control record
// The buffer is sized once for two bytes a stitch and two more for one stitch
// in this many: jumps, colour changes and split moves are far rarer.
constexpr std::size_t LONG_RECORD_EVERY = 8;

void put32(Bytes& out, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

std::uint32_t get32(ByteView b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// "YYYYMMDDhhmmss" in UTC; times before 1970 give 1 January 1970 at midnight.
std::array<char, 15> timestamp(std::int64_t unix_seconds) {
  using namespace std::chrono;
  if (unix_seconds < 0) unix_seconds = 0;
  const sys_seconds t{seconds{unix_seconds}};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  std::array<char, 15> s{};
  std::size_t at = 0;
  auto digits = [&](long v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) s[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    at += static_cast<std::size_t>(width);
  };
  digits(static_cast<int>(ymd.year()), 4);
  digits(static_cast<unsigned>(ymd.month()), 2);
  digits(static_cast<unsigned>(ymd.day()), 2);
  digits(hms.hours().count(), 2);
  digits(hms.minutes().count(), 2);
  digits(hms.seconds().count(), 2);
  return s;
}

// The four half extents, or -1 four times when they do not fit the field.
void put_fit(Bytes& out, std::int64_t fw, std::int64_t fh, std::int64_t hw, std::int64_t hh) {
  const bool fits = fw - hw >= 0 && fh - hh >= 0;
  for (int i = 0; i < 2; ++i) {
    put32(out, fits ? fw - hw : -1);
    put32(out, fits ? fh - hh : -1);
  }
}

std::int32_t hoop_code(std::int64_t w, std::int64_t h) {
  if (w < 500 && h < 500) return 1;
  if (w < 1260 && h < 1100) return 3;
  if (w < 1400 && h < 2000) return 2;
  if (w < 2000 && h < 2000) return 4;
  return 0;
}

// Janome codes per colour entry: the nearest chart entry, but never the code of
// the entry just before.
std::vector<std::int32_t> thread_codes(const stitch::Pattern& plan) {
  std::vector<std::int32_t> codes;
  if (plan.colors.empty()) return {1};
  std::map<stitch::Rgb, std::size_t> known;  // plans often repeat a few colours
  for (const stitch::ColorEntry& c : plan.colors) {
    auto [it, fresh] = known.try_emplace(c.rgb, 0);
    if (fresh) it->second = charts::nearest(charts::JEF, c.rgb);
    std::size_t idx = it->second;
    if (!codes.empty() && static_cast<std::int32_t>(idx + 1) == codes.back()) {
      std::array<bool, charts::JEF.size()> skip{};
      skip[idx] = true;
      idx = charts::nearest(charts::JEF, c.rgb, skip);
    }
    codes.push_back(static_cast<std::int32_t>(idx + 1));
  }
  return codes;
}

// Appends the stitch records of the move list. Moves are taken from the last
// written position, so a skipped trim never loses a displacement; moves longer
// than a record carries are split into several records.
void append_records(Bytes& out, const stitch::Pattern& plan) {
  std::int64_t wx = 0, wy = 0;
  auto b = [](std::int32_t v) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(v)); };
  for (const stitch::Stitch& s : plan.stitches) {
    if (s.cmd == stitch::Cmd::End) break;
    if (s.cmd == stitch::Cmd::Trim) continue;
    const std::int64_t dx = s.x - wx, dy = s.y - wy;
    std::size_t pieces = 0;
    split_move(dx, dy, MAX_STEP, [&](Step) { ++pieces; });
    std::size_t i = 0;
    split_move(dx, dy, MAX_STEP, [&](Step st) {
      const bool last = ++i == pieces;
      if (s.cmd == stitch::Cmd::Stitch) {
        out.insert(out.end(), {b(st.dx), b(-st.dy)});
      } else {
        const bool change = last && (s.cmd == stitch::Cmd::ColorChange || s.cmd == stitch::Cmd::Stop);
        out.insert(out.end(), {0x80, static_cast<std::uint8_t>(change ? 0x01 : 0x02), b(st.dx), b(-st.dy)});
      }
    });
    wx = s.x;
    wy = s.y;
  }
}

}  // namespace

Bytes write(const stitch::Pattern& plan) {
  const auto now = std::chrono::system_clock::now();
  return write_at(plan, std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count());
}

Bytes write_at(const stitch::Pattern& plan, std::int64_t unix_seconds) {
  const std::vector<std::int32_t> codes = thread_codes(plan);
  const auto n = static_cast<std::int64_t>(codes.size());

  const Extents e = extents(plan);
  const std::int64_t w = static_cast<std::int64_t>(e.max_x) - e.min_x;
  const std::int64_t h = static_cast<std::int64_t>(e.max_y) - e.min_y;
  const std::int64_t hw = (w + 1) / 2;  // halves away from zero; w >= 0
  const std::int64_t hh = (h + 1) / 2;

  // The record count in the header is filled in once the records are written.
  const std::size_t stitches = plan.stitches.size();
  Bytes out = files::huge_vector(static_cast<std::size_t>(116 + 8 * n) + 2 * stitches +
                                 2 * (stitches / LONG_RECORD_EVERY) + 2);
  put32(out, 116 + 8 * n);
  put32(out, 20);
  const auto stamp = timestamp(unix_seconds);
  out.insert(out.end(), stamp.begin(), stamp.begin() + 14);
  out.insert(out.end(), {0, 0});
  put32(out, n);
  const std::size_t count_at = out.size();
  put32(out, 0);
  put32(out, hoop_code(w, h));
  for (int i = 0; i < 2; ++i) {
    put32(out, hw);
    put32(out, hh);
  }
  put_fit(out, 550, 550, hw, hh);
  put_fit(out, 250, 250, hw, hh);
  put_fit(out, 700, 1000, hw, hh);
  put_fit(out, 700, 1000, hw, hh);
  for (std::int32_t c : codes) put32(out, c);
  for (std::int64_t i = 0; i < n; ++i) put32(out, 13);
  const std::size_t data_at = out.size();
  append_records(out, plan);
  const auto count = static_cast<std::uint32_t>(1 + (out.size() - data_at) / 2);
  for (std::size_t i = 0; i < 4; ++i) out[count_at + i] = static_cast<std::uint8_t>(count >> (8 * i));
  out.insert(out.end(), {0x80, 0x10});
  return out;
}

std::expected<stitch::Pattern, std::string> read(ByteView bytes) {
  const std::string truncated = "truncated JEF header";
  if (bytes.size() < 28) return std::unexpected(truncated);
  const std::uint64_t start = get32(bytes, 0);
  const auto n = static_cast<std::int32_t>(get32(bytes, 24));

  // Every colour takes 4 bytes of the file: a count the file cannot hold is
  // refused before any list is made.
  if (n > 0 && bytes.size() < 116 + 4 * static_cast<std::uint64_t>(n)) return std::unexpected(truncated);
  stitch::Pattern plan;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint64_t at = 116 + 4 * static_cast<std::uint64_t>(i);
    // 64-bit: the magnitude of the smallest 32-bit code does not fit 32 bits.
    const std::int64_t code = static_cast<std::int32_t>(get32(bytes, at));
    const std::int64_t mag = code < 0 ? -code : code;
    const std::size_t entry = code == 0 ? 0 : static_cast<std::size_t>((mag - 1) % std::int64_t{charts::JEF.size()});
    const charts::ChartThread& t = charts::JEF[entry];
    plan.colors.push_back({t.rgb, std::string(t.name)});
  }

  // Every record takes two bytes or more and gives one stitch.
  if (start < bytes.size()) files::reserve_huge(plan.stitches, (bytes.size() - start) / 2 + 1);
  Pen p;
  auto sb = [&](std::uint64_t at) { return static_cast<std::int64_t>(static_cast<std::int8_t>(bytes[at])); };
  for (std::uint64_t k = start; k + 2 <= bytes.size();) {
    const std::int64_t a = sb(k), b = sb(k + 1);
    if (a == -128) {
      if (bytes[k + 1] == 0x10 || k + 4 > bytes.size()) break;
      stitch::Cmd cmd;
      if (bytes[k + 1] == 0x02) {
        cmd = stitch::Cmd::Jump;
      } else if (bytes[k + 1] == 0x01) {
        cmd = stitch::Cmd::ColorChange;
      } else {
        break;
      }
      if (!p.move(sb(k + 2), -sb(k + 3))) return std::unexpected(std::string(OUT_OF_RANGE));
      plan.stitches.push_back(p.at(cmd));
      k += 4;
    } else {
      if (!p.move(a, -b)) return std::unexpected(std::string(OUT_OF_RANGE));
      plan.stitches.push_back(p.at(stitch::Cmd::Stitch));
      k += 2;
    }
  }
  return plan;
}

}  // namespace formats::jef
