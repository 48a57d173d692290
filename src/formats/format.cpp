/*
 * Routes reading and writing to the code for each file format through one table indexed by format
 * kind. Small adapters give the format modules a common signature, so the table can hold plain
 * function pointers. On reading, the decoded plan is checked against the stitch budget and then
 * completed by finish_read. On writing, a plan with stops or surplus colours is first converted,
 * and the format's writer gets the result.
 */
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
#include "text/path.hpp"

namespace formats {

namespace {

// A DST or DSB file starts with a 512-byte text header.
constexpr std::size_t kDstHeaderBytes = 512;

using Reader = std::expected<stitch::Pattern, std::string> (*)(ByteView);
using Writer = std::expected<Bytes, std::string> (*)(const stitch::Pattern&, std::string_view label,
                                                       const ExportOptions&);

// The decoder itself returns an empty plan for input this short; checking here turns that into an
// error the caller can show.
std::expected<stitch::Pattern, std::string> read_dst(ByteView bytes) {
  if (bytes.size() < kDstHeaderBytes) return std::unexpected(std::string("file too short for a DST header"));
  return dst::read_dst(bytes);
}
std::expected<stitch::Pattern, std::string> read_dsb(ByteView bytes) {
  if (bytes.size() < kDstHeaderBytes) return std::unexpected(std::string("file too short for a DSB header"));
  return dst::read_dsb(bytes);
}
// Fills the reader slot of the SVG row, so that read can call through the table without testing
// for a missing function.
std::expected<stitch::Pattern, std::string> read_svg(ByteView) {
  return std::unexpected(std::string("SVG import is not supported"));
}

std::expected<Bytes, std::string> write_dst(const stitch::Pattern& p, std::string_view label,
                                            const ExportOptions& o) {
  return dst::write_dst(p, label, (o.flags & FLAG_TC_LINES) != 0);
}
// The one adapter that passes on the needle list from the options.
std::expected<Bytes, std::string> write_dsb(const stitch::Pattern& p, std::string_view label,
                                            const ExportOptions& o) {
  return dst::write_dsb(p, label, o.needles);
}
std::expected<Bytes, std::string> write_exp(const stitch::Pattern& p, std::string_view, const ExportOptions&) {
  return exp::write(p);
}
std::expected<Bytes, std::string> write_jef(const stitch::Pattern& p, std::string_view, const ExportOptions&) {
  return jef::write(p);
}
std::expected<Bytes, std::string> write_pes(const stitch::Pattern& p, std::string_view label,
                                            const ExportOptions&) {
  return pes::write(p, label);
}
std::expected<Bytes, std::string> write_pec(const stitch::Pattern& p, std::string_view label,
                                            const ExportOptions&) {
  return pec::write(p, label);
}
std::expected<Bytes, std::string> write_svg(const stitch::Pattern& p, std::string_view, const ExportOptions&) {
  return svg::stitch_drawing(p);
}

struct FormatInfo {
  // Three lower-case letters; from_ext compares against them and ext_caps does its arithmetic on
  // them.
  std::string_view ext;
  std::string_view label;
  Reader read;
  Writer write;
  Capabilities caps;
  bool lists_threads;  // the file names its thread colours
};

// Every file kind the program reads or writes as a stitch plan, in Format::Kind order.
constexpr std::array<FormatInfo, 7> INFO{{
    {"dst", "Tajima DST (Poolin EOX/EOC, most commercial machines)", read_dst, write_dst, {true, true, false}, false},
    {"dsb", "Barudan DSB (Poolin EOX; untested on hardware)", read_dsb, write_dsb, {true, true, true}, false},
    {"pes", "Brother / Babylock / Deco PES", pes::read, write_pes, {true, true, false}, true},
    {"pec", "Brother PEC", pec::read, write_pec, {true, true, false}, true},
    {"exp", "Melco / Bernina EXP", exp::read, write_exp, {true, true, false}, false},
    {"jef", "Janome / Elna JEF", jef::read, write_jef, {true, false, false}, true},
    {"svg", "SVG preview image", read_svg, write_svg, {false, false, false}, false},
}};
static_assert(INFO.size() == ALL_FORMATS.size());
// These checks fix the enumerator values and the row count, not the rows themselves: a row moved
// within INFO still compiles, so its place has to be kept by hand.
static_assert(Format::Dst == 0 && Format::Dsb == 1 && Format::Pes == 2 && Format::Pec == 3 && Format::Exp == 4 &&
                  Format::Jef == 5 && Format::Svg == 6,
              "INFO is indexed by Format::Kind");

}  // namespace

// Takes the extension without its dot, in upper or lower case: "DST" matches, ".dst" has four
// characters and gives nullopt.
std::optional<Format> Format::from_ext(std::string_view ext) {
  if (ext.size() != 3) return std::nullopt;
  char low[3];
  for (std::size_t i = 0; i < 3; ++i) low[i] = text::ascii_lower(ext[i]);
  const std::string_view l(low, 3);
  for (Format f : ALL_FORMATS) {
    if (INFO[f.kind].ext == l) return f;
  }
  return std::nullopt;
}

// The view points at a string literal in INFO, so it stays valid after the Format is gone.
std::string_view Format::ext() const { return INFO[kind].ext; }
std::string Format::ext_caps() const {
  std::string out(ext());
  for (char& c : out) c = static_cast<char>(c - 'a' + 'A');  // extensions are lower-case letters
  return out;
}
std::string_view Format::label() const { return INFO[kind].label; }
Capabilities Format::capabilities() const { return INFO[kind].caps; }

stitch::Rgb default_color(std::size_t i) {
  static constexpr std::array<stitch::Rgb, 6> COLORS{{
      {20, 20, 20},
      {200, 30, 40},
      {30, 90, 200},
      {240, 180, 20},
      {40, 150, 60},
      {140, 60, 160},
  }};
  // Repeats after six colours, so index 6 gives the first one again.
  return COLORS[i % 6];
}

// Makes a decoded plan complete: it ends with an End and has a colour for each block. A plan that
// already meets both is left unchanged.
void finish_read(stitch::Pattern& plan, bool lists_threads) {
  if (plan.stitches.empty() || plan.stitches.back().cmd != stitch::Cmd::End) {
    stitch::Stitch end{0, 0, stitch::Cmd::End};
    if (!plan.stitches.empty()) {
      // The End takes the last position so that it adds no move of its own.
      end.x = plan.stitches.back().x;
      end.y = plan.stitches.back().y;
    }
    plan.stitches.push_back(end);
  }
  std::size_t changes = 0, stitches = 0;
  for (const stitch::Stitch& s : plan.stitches) {
    changes += s.cmd == stitch::Cmd::ColorChange;
    stitches += s.cmd == stitch::Cmd::Stitch;
  }
  // Where the file lists its own threads and nothing is sewn, no colours are made up.
  if (lists_threads && changes == 0 && stitches == 0) return;
  // Changes separate blocks, so n changes need n + 1 colours. Listed colours stay and the missing
  // ones are added at the end: two changes with one listed colour add "Color 2" and "Color 3".
  for (std::size_t i = plan.colors.size(); i < changes + 1; ++i) {
    plan.colors.push_back({default_color(i), "Color " + std::to_string(i + 1)});
  }
}

std::expected<stitch::Pattern, std::string> read(Format format, ByteView bytes) {
  auto plan = INFO[format.kind].read(bytes);
  if (!plan) return plan;
  // The same budget as assembly: nothing downstream has to handle more.
  if (plan->stitches.size() >= stitch::kStitchBudget) {
    static_assert(stitch::kStitchBudget == 5'000'000, "the message names the budget");
    return std::unexpected(std::string("the file holds more than 5,000,000 stitches, the most a stitch plan may hold"));
  }
  finish_read(*plan, INFO[format.kind].lists_threads);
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
  // Besides stops, more colours than blocks also call for the conversion: with two changes, three
  // colours pass through and four do not.
  if (stops || plan.colors.size() > changes + 1) converted = plan.stops_as_color_changes();
  // Refers to the converted copy or to the caller's plan; converted is declared outside the
  // condition so that the copy lives until the writer returns.
  const stitch::Pattern& p = converted ? *converted : plan;
  return INFO[format.kind].write(p, label, options);
}

}  // namespace formats
