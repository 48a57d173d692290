#include "formats/format.hpp"

#include <algorithm>
#include <string>
#include <limits>

#include "formats/dst.hpp"
#include "formats/exp.hpp"
#include "formats/jef.hpp"
#include "formats/pec.hpp"
#include "formats/pes.hpp"
#include "formats/svg.hpp"

namespace formats {

namespace {

struct FormatInfo {
  std::string_view ext;
  std::string_view label;
};

constexpr std::array<FormatInfo, 7> INFO{{
    {"dst", "Tajima DST (Poolin EOX/EOC, most commercial machines)"},
    {"dsb", "Barudan DSB (Poolin EOX; untested on hardware)"},
    {"pes", "Brother / Babylock / Deco PES"},
    {"pec", "Brother PEC"},
    {"exp", "Melco / Bernina EXP"},
    {"jef", "Janome / Elna JEF"},
    {"svg", "SVG preview image"},
}};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<Format> Format::from_ext(std::string_view ext) {
  if (ext.size() != 3) return std::nullopt;
  char low[3];
  for (std::size_t i = 0; i < 3; ++i) low[i] = ascii_lower(ext[i]);
  const std::string_view l(low, 3);
  for (Format f : ALL_FORMATS) {
    if (INFO[f.kind].ext == l) return f;
  }
  return std::nullopt;
}

std::string_view Format::ext() const { return INFO[kind].ext; }
std::string_view Format::label() const { return INFO[kind].label; }

stitch::Rgb default_color(std::size_t i) {
  static constexpr std::array<stitch::Rgb, 6> COLORS{{
      {20, 20, 20},
      {200, 30, 40},
      {30, 90, 200},
      {240, 180, 20},
      {40, 150, 60},
      {140, 60, 160},
  }};
  return COLORS[i % 6];
}

void finish_read(stitch::Pattern& plan) {
  if (plan.stitches.empty() || plan.stitches.back().cmd != stitch::Cmd::End) {
    stitch::Stitch end{0, 0, stitch::Cmd::End};
    if (!plan.stitches.empty()) {
      end.x = plan.stitches.back().x;
      end.y = plan.stitches.back().y;
    }
    plan.stitches.push_back(end);
  }
  const auto changes = static_cast<std::size_t>(
      std::count_if(plan.stitches.begin(), plan.stitches.end(),
                    [](const stitch::Stitch& s) { return s.cmd == stitch::Cmd::ColorChange; }));
  for (std::size_t i = plan.colors.size(); i < changes + 1; ++i) {
    plan.colors.push_back({default_color(i), "Color " + std::to_string(i + 1)});
  }
}

bool Pen::move(std::int64_t dx, std::int64_t dy) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  const std::int64_t nx = x + dx;
  const std::int64_t ny = y + dy;
  if (nx < lo || nx > hi || ny < lo || ny > hi) return false;
  x = nx;
  y = ny;
  return true;
}

std::expected<stitch::Pattern, std::string> read(Format format, ByteView bytes) {
  std::expected<stitch::Pattern, std::string> plan;
  switch (format.kind) {
    case Format::Dst:
      if (bytes.size() < 512) return std::unexpected(std::string("file too short for a DST header"));
      plan = dst::read_dst(bytes);
      break;
    case Format::Dsb:
      if (bytes.size() < 512) return std::unexpected(std::string("file too short for a DSB header"));
      plan = dst::read_dsb(bytes);
      break;
    case Format::Exp:
      plan = exp::read(bytes);
      break;
    case Format::Pes:
      plan = pes::read(bytes);
      break;
    case Format::Pec:
      plan = pec::read(bytes);
      break;
    case Format::Jef:
      plan = jef::read(bytes);
      break;
    case Format::Svg:
      return std::unexpected(std::string("SVG import is not supported"));
  }
  if (!plan) return plan;
  finish_read(*plan);
  return plan;
}

std::expected<Bytes, std::string> write(Format format, const stitch::Pattern& plan, std::string_view label,
                                        const ExportOptions& options) {
  // Converting copies the whole plan; skip it when it would change nothing.
  std::size_t changes = 0;
  bool stops = false;
  for (const stitch::Stitch& s : plan.stitches) {
    changes += s.cmd == stitch::Cmd::ColorChange;
    stops = stops || s.cmd == stitch::Cmd::Stop;
  }
  std::optional<stitch::Pattern> converted;
  if (stops || plan.colors.size() > changes + 1) converted = plan.stops_as_color_changes();
  const stitch::Pattern& p = converted ? *converted : plan;
  switch (format.kind) {
    case Format::Dst:
      return dst::write_dst(p, label, (options.flags & FLAG_TC_LINES) != 0);
    case Format::Dsb:
      return dst::write_dsb(p, label, options.needles);
    case Format::Exp:
      return exp::write(p);
    case Format::Svg:
      return svg::stitch_drawing(p);
    case Format::Pes:
      return pes::write(p, label);
    case Format::Pec:
      return pec::write(p, label);
    case Format::Jef:
      return jef::write(p);
  }
  return {};
}

}  // namespace formats
