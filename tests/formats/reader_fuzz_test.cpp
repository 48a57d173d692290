// Truncated and bit-flipped machine files: readers must fail cleanly or decode,
// never read outside the buffer (run under AddressSanitizer by ./dev test).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "formats/format.hpp"
#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Format;

namespace {

// Builds a plan with stitches, jumps, trims and two colour changes, which gives three blocks for
// the three threads. Steps stay within 45 units on either axis.
stitch::Pattern sample_plan() {
  stitch::Pattern p;
  p.colors = {{{200, 10, 10}, "Red"}, {{10, 10, 200}, "Blue"}, {{10, 200, 10}, "Green"}};
  std::int32_t x = 0, y = 0;
  for (int i = 0; i < 120; ++i) {
    x += (i * 37) % 90 - 45;
    y += (i * 53) % 70 - 35;
    stitch::Cmd c = Cmd::Stitch;
    if (i % 17 == 5) c = Cmd::Jump;
    if (i == 40 || i == 80) c = Cmd::ColorChange;
    if (i % 29 == 9) c = Cmd::Trim;
    if (c == Cmd::ColorChange || c == Cmd::Trim) {
      // Trims and colour changes take the previous entry's position, so they never move the
      // needle. The step skipped here stays in x and y and joins the next move.
      p.stitches.push_back({p.stitches.empty() ? 0 : p.stitches.back().x, p.stitches.empty() ? 0 : p.stitches.back().y,
                            c});
      continue;
    }
    p.stitches.push_back({x, y, c});
  }
  p.stitches.push_back({p.stitches.back().x, p.stitches.back().y, Cmd::End});
  return p;
}

// Holds a read to its promise: a refusal carries a message, and a success ends with an End and has
// a colour for each block.
void check_read(Format f, const formats::Bytes& bytes) {
  // An exact-size copy so that AddressSanitizer sees any overread.
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  const auto r = formats::read(f, formats::ByteView(exact.data(), exact.size()));
  if (!r) {
    EXPECT_FALSE(r.error().empty());
    return;
  }
  // Fatal, because back() on an empty list is undefined.
  ASSERT_FALSE(r->stitches.empty());
  EXPECT_EQ(r->stitches.back().cmd, Cmd::End);
  std::size_t changes = 0;
  for (const auto& s : r->stitches) changes += s.cmd == Cmd::ColorChange;
  EXPECT_GE(r->colors.size(), changes + 1);
}

}  // namespace

TEST(ReaderFuzz, TruncatedFilesOfEveryFormat) {
  const stitch::Pattern plan = sample_plan();
  for (Format f : formats::ALL_FORMATS) {
    if (f == Format::Svg) continue;
    const formats::Bytes full = write_ok(f, plan, "Fuzz");
    ASSERT_FALSE(full.empty()) << f.ext();
    // Each length below 700 is tried, which covers the 536 bytes before the first record of a PEC
    // file. Longer cuts go in steps of 7 to save time.
    for (std::size_t n = 0; n <= full.size(); n += (n < 700 ? 1 : 7)) {
      check_read(f, formats::Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    }
  }
}

TEST(ReaderFuzz, BitFlippedFilesOfEveryFormat) {
  const stitch::Pattern plan = sample_plan();
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (Format f : formats::ALL_FORMATS) {
    if (f == Format::Svg) continue;
    const formats::Bytes written = write_ok(f, plan, "Fuzz");
    ASSERT_FALSE(written.empty()) << f.ext();
    for (int round = 0; round < 400; ++round) {
      formats::Bytes b = written;
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < flips; ++k) {
        const std::size_t at = rng() % b.size();
        b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      }
      // Every third round also cuts the file after the flips, to any length from nothing to the
      // whole.
      if (round % 3 == 0) b.resize(rng() % (b.size() + 1));
      check_read(f, b);
    }
  }
}

TEST(ReaderFuzz, RandomBytesOfEveryFormat) {
  std::mt19937 rng(777);
  for (Format f : formats::ALL_FORMATS) {
    for (int round = 0; round < 200; ++round) {
      formats::Bytes b(rng() % 2000);
      for (auto& v : b) v = static_cast<std::uint8_t>(rng());
      // Even rounds give PES and PEC data the right first four bytes, so that random content is
      // not turned away by its signature alone.
      if (b.size() >= 4 && round % 2 == 0) {
        const char* magic = f == Format::Pes ? "#PES" : f == Format::Pec ? "#PEC" : nullptr;
        if (magic) std::copy(magic, magic + 4, b.begin());
      }
      check_read(f, b);
    }
  }
}
