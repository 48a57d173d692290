#pragma once
// Small builders for stitch plans in format tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "formats/format.hpp"
#include "stitch/types/types.hpp"
#include "support/plans.hpp"

namespace test_plans {

using stitch::Cmd;
using test_support::cmds;
using test_support::plan_of;

inline formats::ByteView view(const formats::Bytes& b) { return {b.data(), b.size()}; }

inline formats::Bytes with_header(std::initializer_list<std::uint8_t> records) {
  formats::Bytes b(512, ' ');
  b.insert(b.end(), records);
  return b;
}

// Positions of the Stitch and Jump commands, the ones a machine sews or moves to.
inline std::vector<std::pair<std::int32_t, std::int32_t>> needle_points(const stitch::Pattern& p) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (const auto& s : p.stitches) {
    if (s.cmd == Cmd::Stitch) out.emplace_back(s.x, s.y);
  }
  return out;
}

}  // namespace test_plans

namespace test_plans {

template <class R>
formats::Bytes unwrap_bytes(R b) {
  if constexpr (std::is_same_v<R, formats::Bytes>) {
    return b;
  } else {
    EXPECT_TRUE(b.has_value()) << (b ? "" : b.error());
    return b ? *b : formats::Bytes{};
  }
}

// Writes and unwraps; the formats under test always succeed.
inline formats::Bytes write_ok(formats::Format f, const stitch::Pattern& p, std::string_view label = "",
                               const formats::ExportOptions& o = {}) {
  return unwrap_bytes(formats::write(f, p, label, o));
}

}  // namespace test_plans
