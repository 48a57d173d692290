#pragma once
// Stitch-font folders written by the lettering tests.
#include <string>
#include <vector>

#include "design/project/temp_dir.hpp"
#include "formats/format.hpp"
#include "support/plans.hpp"

namespace lettering_test {

using design::project::testing::TempDir;

// A DST file stitching through the points (0.1 mm), as machine files are written:
// the needle starts at the origin.
inline std::string dst_bytes(const std::vector<std::pair<int, int>>& pts) {
  stitch::Pattern p;
  p.stitches.push_back({pts[0].first, pts[0].second, stitch::Cmd::Jump});
  for (const auto& [x, y] : pts) p.stitches.push_back({x, y, stitch::Cmd::Stitch});
  p.stitches.push_back({pts.back().first, pts.back().second, stitch::Cmd::End});
  p.colors = {{{0, 0, 0}, "Black"}};
  auto bytes = formats::write(formats::Format::Dst, p, "U+0041");
  return std::string(bytes->begin(), bytes->end());
}

inline std::string meta_json(const std::string& extra = "") {
  return R"({"name":"Test","cap_height_mm":10)" + extra + "}";
}

// One run piece through the points, as a vector letter file.
inline std::string run_letter(const std::string& pts) {
  return R"({"pieces":[{"shape":{"Run":{"pts":)" + pts + R"(}},"style":"Run","params":{}}]})";
}

}  // namespace lettering_test
