/*
 * Walks a plan once, comparing each entry with the one before it, and returns a failure that names
 * the first broken rule. The lengths and the final End are checked before the walk; stops and
 * colour changes are counted during it and compared with the plan's side lists afterwards.
 * Coordinates are whole units of 0.1 mm.
 */
#pragma once
// Checks the invariants every assembled stitch plan must keep. Use as
//   EXPECT_TRUE(stitch_test::check_plan(plan));
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <sstream>

#include "stitch/types/types.hpp"

namespace stitch_test {

// `max_move` (0.1 mm), when given, bounds every stitch and jump move.
inline ::testing::AssertionResult check_plan(const stitch::Pattern& p, std::optional<double> max_move = {}) {
  using stitch::Cmd;
  const auto& s = p.stitches;
  if (p.meta.size() != s.size()) {
    return ::testing::AssertionFailure() << "meta has " << p.meta.size() << " records for " << s.size()
                                         << " stitches";
  }
  if (s.empty() || s.back().cmd != Cmd::End) return ::testing::AssertionFailure() << "plan does not end in End";
  std::size_t changes = 0, stops = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned>(s[i].cmd);
    // The command is compared as a number so that a value outside the enumeration is caught too.
    if (c > 5) return ::testing::AssertionFailure() << "stitch " << i << " has command value " << c;
    if (s[i].cmd == Cmd::End && i + 1 != s.size()) {
      return ::testing::AssertionFailure() << "End at " << i << " before the last stitch";
    }
    // The needle starts at the origin, so the first entry is measured from (0, 0).
    const std::int32_t px = i == 0 ? 0 : s[i - 1].x;
    const std::int32_t py = i == 0 ? 0 : s[i - 1].y;
    const bool in_place = s[i].cmd == Cmd::Trim || s[i].cmd == Cmd::Stop || s[i].cmd == Cmd::ColorChange;
    if (in_place && (s[i].x != px || s[i].y != py)) {
      return ::testing::AssertionFailure() << "command " << c << " at " << i << " moves from (" << px << ", "
                                           << py << ") to (" << s[i].x << ", " << s[i].y << ")";
    }
    if (s[i].cmd == Cmd::Trim && i == 0) return ::testing::AssertionFailure() << "plan starts with a Trim";
    if (max_move && (s[i].cmd == Cmd::Stitch || s[i].cmd == Cmd::Jump)) {
      const double d = std::hypot(double(s[i].x - px), double(s[i].y - py));
      // Rounding both ends to whole units can change a move by up to 1 unit on each axis, about
      // 1.41 diagonally. The slack of 1.5 covers that.
      if (d > *max_move + 1.5) {
        return ::testing::AssertionFailure() << "move of " << d << " at " << i << " exceeds " << *max_move;
      }
    }
    if (s[i].cmd == Cmd::ColorChange) ++changes;
    if (s[i].cmd == Cmd::Stop) {
      // Stop entries must be in plan order, one for each Stop. The bound is tested first so that a
      // missing entry is not read.
      if (stops >= p.stops.size() || p.stops[stops].index != i) {
        return ::testing::AssertionFailure() << "Stop at " << i << " has no stop entry";
      }
      ++stops;
    }
  }
  if (stops != p.stops.size()) {
    return ::testing::AssertionFailure() << p.stops.size() << " stop entries for " << stops << " Stop stitches";
  }
  if (p.colors.size() != p.threads.size()) {
    return ::testing::AssertionFailure() << p.colors.size() << " colours but " << p.threads.size() << " threads";
  }
  // A plan holding only End has no colours. Otherwise each change adds one to the first, so two
  // changes need three entries.
  const std::size_t want = s.size() == 1 ? 0 : changes + 1;
  if (p.colors.size() != want) {
    return ::testing::AssertionFailure() << p.colors.size() << " colour entries, expected " << want;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace stitch_test
