/*
 * Turns blocks and stitch plans into lists of hand-placed stitches and adjusts the spacing in such
 * lists. Block conversion and plan conversion are separate paths, and neither calls the two
 * spacing passes. Those passes build a new list and move it over the caller's, so references into
 * the old one do not survive.
 */
#include "stitch/convert/convert.hpp"

#include <algorithm>
#include <cmath>

#include "stitch/types/pieces.hpp"

namespace stitch {

using design::ManualCmd;
using design::ManualStitch;

std::vector<ManualStitch> blocks_to_manual(const std::vector<Block>& blocks) {
  std::vector<ManualStitch> out;
  for (const Block& b : blocks) {
    if (b.points.empty()) continue;
    if (b.stop) {
      out.push_back({b.points.front(), ManualCmd::Stop});
    } else if (b.trim) {
      out.push_back({b.points.front(), ManualCmd::Trim});
    }
    out.push_back({b.points.front(), ManualCmd::Jump});
    for (std::size_t i = 1; i < b.points.size(); ++i) out.push_back({b.points[i], ManualCmd::Stitch});
  }
  return out;
}

std::size_t split_long_stitches(std::vector<ManualStitch>& list, double max) {
  if (list.empty()) return 0;
  // std::max(NaN, 0.5) would return NaN, and no distance compares greater than that, so NaN is
  // mapped to 0.5 first.
  const double limit = std::isnan(max) ? 0.5 : std::max(max, 0.5);
  std::vector<ManualStitch> out;
  out.reserve(list.size());
  out.push_back(list[0]);
  std::size_t count = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const ManualStitch& s = list[i];
    const geom::Pt q = list[i - 1].p;
    const double d = s.p.dist(q);
    if (s.cmd == ManualCmd::Stitch && d > limit && std::isfinite(d)) {
      const double nf = piece_count(d / limit);
      const auto n = static_cast<std::size_t>(nf);
      // Adds only the inner points: with nf = 3 they fall at 1/3 and 2/3 of the way, and the
      // stitch's own end point follows below.
      for (std::size_t j = 1; j < n; ++j) {
        out.push_back({q + (s.p - q) * static_cast<double>(j) / nf, ManualCmd::Stitch});
      }
      ++count;
    }
    out.push_back(s);
  }
  list = std::move(out);
  return count;
}

std::size_t remove_short_stitches(std::vector<ManualStitch>& list, double min) {
  std::vector<ManualStitch> out;
  out.reserve(list.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ManualStitch& s = list[i];
    // Distance runs from the last kept point, so tiny steps add up: with min 0.5 and stitches at
    // 0.2, 0.4 and 0.6 from it, the first two go and the third stays. A stitch before another
    // command or the list's end is kept, so runs still end in place.
    const bool drop = i + 1 < list.size() && s.cmd == ManualCmd::Stitch && list[i + 1].cmd == ManualCmd::Stitch &&
                      !out.empty() && s.p.dist(out.back().p) < min;
    if (drop) {
      ++count;
    } else {
      out.push_back(s);
    }
  }
  list = std::move(out);
  return count;
}

void pattern_to_objects(const Pattern& plan, design::Design& design) {
  std::vector<ManualStitch> list;
  bool new_run = true;
  std::size_t b = 0;
  auto finish = [&] {
    const bool any = std::any_of(list.begin(), list.end(), [](const ManualStitch& s) {
      return s.cmd == ManualCmd::Stitch;
    });
    // A colour holding only markers adds no object, yet b still advances at its colour change,
    // keeping later colours matched.
    if (any) {
      design::Rgb rgb{80, 80, 80};
      std::string name = "Thread";
      if (b < plan.colors.size()) {
        rgb = plan.colors[b].rgb;
        name = plan.colors[b].label;
      }
      const std::size_t color = design.thread_for_rgb(rgb, name);
      design.add_with(design::Stitches{std::move(list)}, design::params::Style::Run,
                      design::params::Params::for_style(design::params::Style::Run), color);
    }
    list.clear();
  };
  for (const Stitch& s : plan.stitches) {
    const geom::Pt p{s.x / 10.0, s.y / 10.0};
    bool end = false;
    switch (s.cmd) {
      case Cmd::Stitch:
        if (new_run) list.push_back({p, ManualCmd::Jump});
        list.push_back({p, ManualCmd::Stitch});
        new_run = false;
        break;
      case Cmd::Jump:
        // The jump's position is dropped; the next stitch supplies the Jump point.
        new_run = true;
        break;
      case Cmd::Trim:
        list.push_back({p, ManualCmd::Trim});
        new_run = true;
        break;
      case Cmd::Stop:
        list.push_back({p, ManualCmd::Stop});
        new_run = true;
        break;
      case Cmd::ColorChange:
        finish();
        ++b;
        new_run = true;
        break;
      case Cmd::End:
        end = true;
        break;
    }
    // The break inside the switch leaves only the switch.
    if (end) break;
  }
  finish();
}

}  // namespace stitch
