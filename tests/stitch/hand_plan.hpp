#pragma once
// Stitch plans written entry by entry, with their meta records, for the
// analyses that read an assembled plan.
#include <cstdint>

#include "stitch/types/types.hpp"

namespace stitch_test {

struct HandPlan {
  stitch::Pattern plan;

  // A move to (x, y) in millimetres.
  HandPlan& move(double x, double y, stitch::Cmd cmd, std::int32_t object, stitch::Stage stage) {
    plan.stitches.push_back({stitch::to_units(x), stitch::to_units(y), cmd});
    plan.meta.push_back({object, stage});
    return *this;
  }
  HandPlan& stitch(double x, double y, std::int32_t object, stitch::Stage stage = stitch::Stage::Top) {
    return move(x, y, stitch::Cmd::Stitch, object, stage);
  }
  HandPlan& travel(double x, double y, std::int32_t object) {
    return move(x, y, stitch::Cmd::Stitch, object, stitch::Stage::Travel);
  }
  HandPlan& jump(double x, double y, std::int32_t object = -1) {
    return move(x, y, stitch::Cmd::Jump, object, stitch::Stage::Travel);
  }
  // Commands that stay where the needle is.
  HandPlan& in_place(stitch::Cmd cmd, std::int32_t object = -1) {
    const stitch::Stitch last = plan.stitches.empty() ? stitch::Stitch{} : plan.stitches.back();
    plan.stitches.push_back({last.x, last.y, cmd});
    plan.meta.push_back({object, stitch::Stage::Tie});
    return *this;
  }
  HandPlan& trim(std::int32_t object = -1) { return in_place(stitch::Cmd::Trim, object); }
  HandPlan& color_change(std::int32_t object = -1) { return in_place(stitch::Cmd::ColorChange, object); }
  HandPlan& stop(std::int32_t object = -1) { return in_place(stitch::Cmd::Stop, object); }
  HandPlan& end() { return in_place(stitch::Cmd::End); }
};

}  // namespace stitch_test
