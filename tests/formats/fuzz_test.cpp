// Damaged files of every machine format, fed to every reader: a reader may
// refuse a file, but never crash, and what it accepts is a well-formed plan
// that every writer can take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/rng.hpp"
#include "formats/format.hpp"
#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Bytes;
using formats::Format;

namespace {

constexpr Format READERS[] = {Format::Dst, Format::Dsb, Format::Pes, Format::Pec,
                              Format::Exp, Format::Jef, Format::Svg};
constexpr Format WRITERS[] = {Format::Dst, Format::Dsb, Format::Pes, Format::Pec, Format::Exp, Format::Jef};

using test_support::Rng;

stitch::Pattern sample_plan() {
  stitch::Pattern p;
  p.colors = {{{237, 23, 31}, "Red"}, {{10, 85, 163}, "Blue"}, {{255, 255, 0}, "Yellow"}};
  std::int32_t x = 0, y = 0;
  Rng rng{42};
  auto add = [&](std::int32_t dx, std::int32_t dy, Cmd c) {
    x += dx;
    y += dy;
    p.stitches.push_back({x, y, c});
  };
  for (int block = 0; block < 3; ++block) {
    if (block > 0) add(0, 0, Cmd::ColorChange);
    add(static_cast<std::int32_t>(rng.below(400)) - 200, static_cast<std::int32_t>(rng.below(400)) - 200, Cmd::Jump);
    for (int i = 0; i < 40; ++i) {
      add(static_cast<std::int32_t>(rng.below(120)) - 60, static_cast<std::int32_t>(rng.below(120)) - 60, Cmd::Stitch);
    }
    add(0, 0, Cmd::Trim);
  }
  add(0, 0, Cmd::Stop);
  add(30, 30, Cmd::Stitch);
  add(0, 0, Cmd::End);
  return p;
}

// What formats::read promises of every plan it returns.
void expect_well_formed(const stitch::Pattern& p, Format f) {
  ASSERT_FALSE(p.stitches.empty()) << f.ext();
  EXPECT_EQ(p.stitches.back().cmd, Cmd::End) << f.ext();
  const auto changes = static_cast<std::size_t>(std::count_if(
      p.stitches.begin(), p.stitches.end(), [](const stitch::Stitch& s) { return s.cmd == Cmd::ColorChange; }));
  // A blank design keeps the thread list of a file that gives one, even an empty one.
  const bool blank = changes == 0 && std::none_of(p.stitches.begin(), p.stitches.end(),
                                                  [](const stitch::Stitch& s) { return s.cmd == Cmd::Stitch; });
  const bool listed = f == Format::Pes || f == Format::Pec || f == Format::Jef;
  EXPECT_GE(p.colors.size(), blank && listed ? 0 : changes + 1) << f.ext();
  EXPECT_TRUE(p.meta.empty());
}

// Feeds one file to every reader; every 8th plan that comes back is also
// written in every format (writing is the slow part under the sanitizers).
void feed(const Bytes& file, std::size_t& accepted) {
  // An exact-size copy so that AddressSanitizer sees any read past the end.
  const Bytes exact(file.begin(), file.end());
  for (Format r : READERS) {
    auto plan = formats::read(r, view(exact));
    if (!plan) {
      EXPECT_FALSE(plan.error().empty());
      continue;
    }
    expect_well_formed(*plan, r);
    if (accepted++ % 8 != 0) continue;
    for (Format w : WRITERS) {
      auto out = formats::write(w, *plan, "fuzz");
      if (out) {
        EXPECT_FALSE(out->empty() && w != Format::Exp) << w.ext();
      }
    }
  }
}

}  // namespace

TEST(FormatFuzz, TruncatedFilesOfEveryFormat) {
  const stitch::Pattern plan = sample_plan();
  std::size_t accepted = 0;
  for (Format f : WRITERS) {
    auto file = formats::write(f, plan, "fuzz");
    ASSERT_TRUE(file) << f.ext();
    // Every length through the headers, then every 5th byte.
    for (std::size_t len = 0; len <= file->size(); len += len < 600 ? 1 : 5) {
      feed(Bytes(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(len)), accepted);
    }
  }
  EXPECT_GT(accepted, 0u);
}

TEST(FormatFuzz, BitFlippedAndCorruptedFilesOfEveryFormat) {
  const stitch::Pattern plan = sample_plan();
  Rng rng{0x5EED};
  std::size_t accepted = 0;
  for (Format f : WRITERS) {
    auto file = formats::write(f, plan, "fuzz");
    ASSERT_TRUE(file) << f.ext();
    const Bytes& good = *file;
    // A few bits flipped anywhere, mostly in the first kilobyte where the headers are.
    for (int round = 0; round < 150; ++round) {
      Bytes b = good;
      const std::size_t flips = 1 + rng.below(8);
      for (std::size_t i = 0; i < flips; ++i) {
        const std::size_t span = rng.below(4) == 0 ? b.size() : std::min<std::size_t>(b.size(), 1024);
        b[rng.below(span)] ^= static_cast<std::uint8_t>(1u << rng.below(8));
      }
      // Every third damaged file is also cut short.
      if (round % 3 == 0) b.resize(rng.below(b.size() + 1));
      feed(b, accepted);
    }
    // Extreme 32-bit values over every aligned header word (offsets, counts, lengths).
    const std::uint32_t extremes[] = {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000};
    for (std::size_t at = 0; at + 4 <= std::min<std::size_t>(good.size(), 600); at += 4) {
      for (std::uint32_t v : extremes) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        feed(b, accepted);
      }
    }
  }
  // Noise of every short length, and noise behind each format's magic.
  for (std::size_t len = 0; len < 64; ++len) {
    Bytes b(len);
    for (auto& c : b) c = static_cast<std::uint8_t>(rng.next());
    feed(b, accepted);
  }
  for (const char* magic : {"#PES0001", "#PEC0001"}) {
    for (int round = 0; round < 100; ++round) {
      Bytes b(8 + rng.below(2000));
      for (auto& c : b) c = static_cast<std::uint8_t>(rng.next());
      std::copy(magic, magic + 8, b.begin());
      feed(b, accepted);
    }
  }
  EXPECT_GT(accepted, 0u);
}
