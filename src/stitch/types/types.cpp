/*
 * Copies a plan with its stops turned into colour changes, and measures the box around a plan's
 * stitches and jumps.
 */
#include "stitch/types/types.hpp"

#include <algorithm>

namespace stitch {

Pattern Pattern::stops_as_color_changes() const {
  Pattern out;
  out.stitches = stitches;
  out.meta = meta;
  out.stops = stops;
  std::size_t c = 0;
  auto add_block = [&](std::size_t k) {
    if (k < colors.size()) out.colors.push_back(colors[k]);
    if (k < threads.size()) out.threads.push_back(threads[k]);
  };
  add_block(0);
  for (auto& s : out.stitches) {
    if (s.cmd == Cmd::Stop) {
      s.cmd = Cmd::ColorChange;
      // The same block goes on after a stop, so c stays: colours A, B with a stop, then a colour
      // change, become A, A, B.
      add_block(c);
    } else if (s.cmd == Cmd::ColorChange) {
      ++c;
      add_block(c);
    }
  }
  return out;
}

Extents extents(const Pattern& plan) {
  Extents e;
  bool any = false;
  for (const Stitch& s : plan.stitches) {
    if (s.cmd != Cmd::Stitch && s.cmd != Cmd::Jump) continue;
    // The first position replaces the default extents, which would otherwise stretch the box.
    if (!any) {
      e = {s.x, s.y, s.x, s.y};
      any = true;
    } else {
      e.min_x = std::min(e.min_x, s.x);
      e.min_y = std::min(e.min_y, s.y);
      e.max_x = std::max(e.max_x, s.x);
      e.max_y = std::max(e.max_y, s.y);
    }
  }
  return e;
}

}  // namespace stitch
