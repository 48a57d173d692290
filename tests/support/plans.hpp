#pragma once
// Small stitch-plan builders shared by the stitch, format and preview tests.
#include <initializer_list>
#include <utility>
#include <vector>

#include "stitch/types/types.hpp"

namespace test_support {

inline stitch::Pattern plan_of(std::initializer_list<stitch::Stitch> stitches,
                               std::vector<stitch::ColorEntry> colors = {}) {
  stitch::Pattern p;
  p.stitches = stitches;
  p.colors = std::move(colors);
  return p;
}

inline std::vector<stitch::Cmd> cmds(const stitch::Pattern& p) {
  std::vector<stitch::Cmd> out;
  for (const auto& s : p.stitches) out.push_back(s.cmd);
  return out;
}

}  // namespace test_support
