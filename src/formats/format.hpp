#pragma once
// Machine-file formats: choice by extension, reading bytes into a stitch plan
// and writing a stitch plan as bytes.
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stitch/types/types.hpp"

namespace formats {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// What a file kind can carry.
struct Capabilities {
  bool readable;  // read back as a stitch plan
  bool trims;     // trims are written
  bool needles;   // colour blocks name machine needles
};

struct Format {
  enum Kind : std::uint8_t { Dst = 0, Dsb = 1, Pes = 2, Pec = 3, Exp = 4, Jef = 5, Svg = 6 };
  Kind kind = Dst;

  constexpr Format() = default;
  constexpr Format(Kind k) : kind(k) {}
  constexpr operator Kind() const { return kind; }

  // Exactly three ASCII letters, any case: "dst", "DSB", "Pes" …; anything else gives none.
  static std::optional<Format> from_ext(std::string_view ext);
  // Fixed lower-case extension without the dot.
  std::string_view ext() const;
  // The extension in capitals, as captions show it: "DST".
  std::string ext_caps() const;
  // Text shown by the export dialog.
  std::string_view label() const;
  Capabilities capabilities() const;
};

inline constexpr std::array<Format, 7> ALL_FORMATS{Format::Dst, Format::Dsb, Format::Pes, Format::Pec,
                                                    Format::Exp, Format::Jef, Format::Svg};

struct ExportOptions {
  std::vector<std::uint8_t> needles;  // machine needle of colour block k (DSB only)
  std::uint8_t flags = 0;             // bit 0: thread-colour lines in the DST header
};

inline constexpr std::uint8_t FLAG_TC_LINES = 0x01;

// Decodes a machine file. Plans come back with a final End, one colour entry per
// colour block at least, and empty meta, threads and stops.
std::expected<stitch::Pattern, std::string> read(Format format, ByteView bytes);

// Encodes a plan; stops become colour changes first. Fails only when the plan
// cannot be carried by the format (PES and PEC limits), with the reason.
std::expected<Bytes, std::string> write(Format format, const stitch::Pattern& plan, std::string_view label,
                                        const ExportOptions& options = {});

// ---- Helpers shared by the format encoders and decoders ----

// Smallest and largest x and y over Stitch and Jump stitches.
using stitch::Extents;
using stitch::extents;

// Default colour of appended colour entry i (i mod 6).
stitch::Rgb default_color(std::size_t i);

// Appends the final End (at the last position, or the origin) when the list does
// not end with one, then appends "Color {n}" entries until every colour block has
// an entry. A file that lists its own threads keeps its list as it is when it
// holds no stitch and no colour change: blank designs list no thread at all.
void finish_read(stitch::Pattern& plan, bool lists_threads = false);

inline constexpr std::string_view OUT_OF_RANGE = "the file's stitches lie outside the coordinate range";

// Reader position in 0.1 mm, accumulated in 64 bits so that crafted files cannot
// wrap around; `move` fails once the position leaves the 32-bit range.
struct Pen {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool move(std::int64_t dx, std::int64_t dy) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    const std::int64_t nx = x + dx;
    const std::int64_t ny = y + dy;
    if (nx < lo || nx > hi || ny < lo || ny > hi) return false;
    x = nx;
    y = ny;
    return true;
  }
  stitch::Stitch at(stitch::Cmd cmd) const {
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), cmd};
  }
};

// One record's worth of a move. A move longer than `limit` on either axis is cut
// into the fewest equal-ish steps that each fit; the steps add up exactly.
struct Step {
  std::int32_t dx;
  std::int32_t dy;
};
// Calls f(step) for every step of the move (dx, dy); a zero move gives one zero step.
template <class F>
void split_move(std::int64_t dx, std::int64_t dy, std::int64_t limit, F&& f) {
  const std::int64_t ax = dx < 0 ? -dx : dx;
  const std::int64_t ay = dy < 0 ? -dy : dy;
  const std::int64_t m = ax > ay ? ax : ay;
  const std::int64_t n = m <= limit ? 1 : (m + limit - 1) / limit;
  if (n == 1) {
    f(Step{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)});
    return;
  }
  auto part = [n](std::int64_t v, std::int64_t j) {
    // floor(v * j / n) without overflow concerns: |v| < 2^33, j <= n.
    const std::int64_t p = v * j;
    return p >= 0 ? p / n : -((-p + n - 1) / n);
  };
  for (std::int64_t j = 1; j <= n; ++j) {
    f(Step{static_cast<std::int32_t>(part(dx, j) - part(dx, j - 1)),
           static_cast<std::int32_t>(part(dy, j) - part(dy, j - 1))});
  }
}

// Walks the plan up to and including its End, each offset taken from the previous
// position (the origin at first). Stitch and Jump call move(dx, dy, jump); any
// other command first calls move(dx, dy, true) when its position moved, then
// command(cmd).
template <class Move, class Command>
void walk_moves(const stitch::Pattern& plan, Move&& move, Command&& command) {
  std::int64_t px = 0, py = 0;
  for (const stitch::Stitch& s : plan.stitches) {
    const std::int64_t dx = s.x - px, dy = s.y - py;
    if (s.cmd == stitch::Cmd::Stitch || s.cmd == stitch::Cmd::Jump) {
      move(dx, dy, s.cmd == stitch::Cmd::Jump);
    } else {
      if (dx != 0 || dy != 0) move(dx, dy, true);
      command(s.cmd);
    }
    px = s.x;
    py = s.y;
    if (s.cmd == stitch::Cmd::End) break;
  }
}


}  // namespace formats
