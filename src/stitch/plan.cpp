#include "stitch/plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "autodigitize/color/color.hpp"
#include "polyops/polyops.hpp"
#include "stitch/branch.hpp"
#include "stitch/pieces.hpp"

namespace stitch::plan {
namespace {

using design::params::Style;
using design::params::Tie;
using design::params::Trim;
using geom::Pt;

std::int32_t round_units(double v) { return static_cast<std::int32_t>(std::lround(v)); }

double unit_dist(std::array<std::int32_t, 2> a, std::int32_t x, std::int32_t y) {
  return std::hypot(static_cast<double>(x) - a[0], static_cast<double>(y) - a[1]);
}

std::array<std::int32_t, 2> units_of(Pt p) { return {to_units(p.x), to_units(p.y)}; }

// Index of the distinct ring point nearest the target (lowest index on ties;
// a NaN distance never wins).
std::size_t nearest_distinct(const std::vector<Pt>& pts, std::size_t distinct, Pt target) {
  std::size_t best = 0;
  double best_d = pts[0].dist(target);
  for (std::size_t i = 1; i < distinct; ++i) {
    double d = pts[i].dist(target);
    // Total order: NaN sorts after every number.
    const bool better = !std::isnan(d) && (std::isnan(best_d) || d < best_d);
    if (better) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

bool explicitly_closed(const std::vector<Pt>& pts) { return pts.front().dist(pts.back()) < 1e-6; }

bool is_area_style(Style s) { return static_cast<int>(s) >= static_cast<int>(Style::Tatami); }

bool top_or_underlay(Stage s) { return s == Stage::Top || s == Stage::Underlay; }

bool is_cover_candidate(const design::EmbObject& obj) {
  const Style s = obj.style;
  if (obj.shape.is<design::Column>()) return s == Style::Zigzag || s == Style::Satin;
  if (s != Style::Tatami && s != Style::SatinFill && s != Style::Guided) return false;
  if (obj.params.blend) return true;
  const double spacing =
      obj.params.gradient ? std::max(obj.params.gradient->from, obj.params.gradient->to) : obj.params.spacing;
  return spacing <= 0.8;
}

bool is_satin_column(const design::EmbObject& obj) {
  return obj.shape.is<design::Column>() && (obj.style == Style::Zigzag || obj.style == Style::Satin);
}

// Per-assembly lazily computed geometry of the objects.
struct ObjectCache {
  const design::Design& design;
  std::vector<std::optional<geom::RingSet>> area;
  std::vector<std::optional<geom::RingSet>> cover;
  std::vector<std::optional<geom::RingSet>> column;

  explicit ObjectCache(const design::Design& d)
      : design(d), area(d.objects.size()), cover(d.objects.size()), column(d.objects.size()) {}

  const geom::RingSet& area_rings(std::size_t i) {
    if (!area[i]) area[i] = design::area_rings(design.objects[i]).value_or(geom::RingSet{});
    return *area[i];
  }
  const geom::RingSet& cover_rings(std::size_t i) {
    if (!cover[i]) {
      const auto& obj = design.objects[i];
      const bool takes = (is_area_style(obj.style) && obj.style != Style::Applique) ||
                         (obj.style == Style::Applique && obj.shape.is<design::Text>());
      cover[i] = takes ? polyops::offset(obj.rings(), 0.3) : geom::RingSet{};
    }
    return *cover[i];
  }
  const geom::RingSet& column_rings(std::size_t i) {
    if (!column[i]) column[i] = polyops::offset(design.objects[i].rings(), 0.5);
    return *column[i];
  }
};

double lightness(const design::Design& d, std::size_t thread) {
  return autodigitize::color::cielab(d.thread(thread).rgb)[0];
}

// First point of the block lying more than 0.3 mm from P, searched from the first.
std::optional<Pt> tie_in_target(const std::vector<Pt>& pts, Pt P) {
  for (const Pt& q : pts) {
    if (q.dist(P) > 0.3) return q;
  }
  return std::nullopt;
}

}  // namespace

Asm Asm::for_sewing(const design::params::Sewing& sewing) {
  Asm a;
  const double mm = std::isnan(sewing.max_move) ? 12.0 : std::clamp(sewing.max_move, 1.0, 12.1);
  a.split = mm * 10.0;
  return a;
}

void Asm::append(std::int32_t x, std::int32_t y, Cmd cmd, std::int32_t object, Stage stage) {
  stitches.push_back({x, y, cmd});
  meta.push_back({object, stage});
  cur = {x, y};
}

void Asm::push(std::int32_t x, std::int32_t y, Cmd cmd, std::int32_t object, Stage stage) {
  const double d = unit_dist(cur, x, y);
  if (cmd == Cmd::Stitch && d < 0.5) return;
  const double nf = piece_count(d / split);
  const auto n = static_cast<std::int64_t>(nf);
  const double dx = static_cast<double>(x) - cur[0];
  const double dy = static_cast<double>(y) - cur[1];
  const std::array<std::int32_t, 2> from = cur;
  for (std::int64_t i = 1; i <= n; ++i) {
    // Multiply before dividing so that exact halves stay exact.
    const double fi = static_cast<double>(i);
    stitches.push_back({from[0] + round_units(dx * fi / nf), from[1] + round_units(dy * fi / nf), cmd});
    meta.push_back({object, stage});
  }
  cur = {x, y};
}

void Asm::tie(std::optional<Pt> q, Tie kind, std::int32_t object, Pt p) {
  if (!q) return;
  const Pt d = *q - p;
  const double l = d.len();
  const Pt u = l < 1e-12 ? Pt{} : d / l;
  if (kind == Tie::Off || u.len() < 0.5) return;
  const auto out = units_of(p + u * 0.6);
  const auto home = units_of(p);
  const int pairs = kind == Tie::Lock ? 3 : 2;
  for (int i = 0; i < pairs; ++i) {
    push(out[0], out[1], Cmd::Stitch, object, Stage::Tie);
    push(home[0], home[1], Cmd::Stitch, object, Stage::Tie);
  }
}

void Asm::finish_thread(Tie kind, bool ties, std::int32_t object) {
  if (!open) return;
  if (ties) tie(prev, kind, object, cur_mm());
  append(cur[0], cur[1], Cmd::Trim, object, Stage::Tie);
  open = false;
}

void Asm::travel_along(const std::vector<Pt>& path, std::int32_t object) {
  if (path.size() < 2) return;
  Pt f = cur_mm();
  for (std::size_t k = 1; k < path.size(); ++k) {
    const Pt q = path[k];
    const double mf = piece_count(q.dist(f) / 2.5);
    const auto m = static_cast<std::int64_t>(mf);
    for (std::int64_t i = 1; i <= m; ++i) {
      const auto t = units_of(f + (q - f) * static_cast<double>(i) / mf);
      if (unit_dist(cur, t[0], t[1]) >= 0.5) push(t[0], t[1], Cmd::Stitch, object, Stage::Travel);
    }
    f = q;
  }
}

void rotate_to(std::vector<Pt>& points, Pt target) {
  if (points.size() <= 2) return;
  const bool closed = explicitly_closed(points);
  const std::size_t distinct = closed ? points.size() - 1 : points.size();
  const std::size_t g = nearest_distinct(points, distinct, target);
  if (g == 0) return;
  std::vector<Pt> out;
  out.reserve(points.size());
  out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(g),
             points.begin() + static_cast<std::ptrdiff_t>(distinct));
  out.insert(out.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(g));
  if (closed) out.push_back(out.front());
  points = std::move(out);
}

std::pair<Pt, Pt> block_ends(const Block& block, std::optional<Pt> arrival) {
  const auto& pts = block.points;
  Pt start = pts.front(), end = pts.back();
  if (!arrival) return {start, end};
  if (block.closed) {
    // A closed block is only ever rotated, never reversed (as in orient).
    if (pts.size() <= 2) return {start, end};
    const bool closed = explicitly_closed(pts);
    const std::size_t distinct = closed ? pts.size() - 1 : pts.size();
    const std::size_t g = nearest_distinct(pts, distinct, *arrival);
    if (g != 0) {
      start = pts[g];
      end = closed ? pts[g] : pts[g - 1];
    }
  } else if (block.reversible && pts.size() > 1) {
    if (pts.back().dist(*arrival) < pts.front().dist(*arrival)) std::swap(start, end);
  }
  return {start, end};
}

std::vector<Block> orient(const std::vector<Block>& blocks, std::optional<Pt> arrival, std::optional<Pt> exit) {
  std::vector<Block> out;
  out.reserve(blocks.size());
  for (const Block& b : blocks) {
    if (!b.points.empty()) out.push_back(b);
  }
  std::optional<Pt> c = arrival;
  for (Block& b : out) {
    if (c) {
      if (b.closed) {
        rotate_to(b.points, *c);
      } else if (b.reversible && b.points.size() >= 2 && b.points.back().dist(*c) < b.points.front().dist(*c)) {
        std::reverse(b.points.begin(), b.points.end());
      }
    }
    c = b.points.back();
  }
  if (out.size() == 1 && exit) {
    Block& b = out.front();
    if (b.closed) {
      // The rotation toward the exit replaces the one toward the arrival, so it
      // starts from the block as generated (ties go to the lowest original index).
      for (const Block& src : blocks) {
        if (!src.points.empty()) b.points = src.points;
      }
      rotate_to(b.points, *exit);
    } else if (b.reversible && b.points.size() >= 2 &&
               b.points.front().dist(*exit) < b.points.back().dist(*exit)) {
      std::reverse(b.points.begin(), b.points.end());
    }
  }
  return out;
}

bool covered(const geom::RingSet& rings, Pt a, Pt b) {
  if (rings.empty()) return false;
  const double mf = piece_count(a.dist(b) / 0.8);
  const auto m = static_cast<std::int64_t>(mf);
  for (std::int64_t i = 0; i <= m; ++i) {
    if (!geom::point_in_rings(rings, a + (b - a) * static_cast<double>(i) / mf)) return false;
  }
  return true;
}

Pattern assemble(const design::Design& design, const design::params::Sewing& sewing) {
  Asm a = Asm::for_sewing(sewing);
  Pattern out;
  ObjectCache cache(design);

  const double trim_dist = sewing.trim_len * 10.0;
  const double sew_gap = std::max(std::min(sewing.sew_gap, sewing.trim_len), 0.0) * 10.0;
  const bool ties = sewing.ties;
  const bool hidden = sewing.hidden_travel;

  std::optional<std::size_t> cur_thread;
  std::int32_t last_obj = -1;
  Tie last_tie_off = Tie::Small;
  Trim carried = Trim::Auto;
  bool pending = false;
  std::optional<std::size_t> branching;

  auto open_color = [&](std::size_t thread) {
    const design::Thread t = design.thread(thread);
    out.colors.push_back({t.rgb, t.name});
    out.threads.push_back(thread);
    cur_thread = thread;
  };

  // CIELAB lightness per palette thread, computed once.
  std::vector<std::optional<double>> light(design.threads.size());
  auto lightness_of = [&](std::size_t thread) {
    if (thread >= light.size()) return lightness(design, thread);
    if (!light[thread]) light[thread] = lightness(design, thread);
    return *light[thread];
  };

  // Area rings of later cover objects usable to hide travel of a given thread.
  auto later_covers = [&](std::size_t from, std::size_t thread) {
    std::vector<geom::RingSet> covers;
    const double L = lightness_of(thread);
    for (std::size_t j = from; j < design.objects.size(); ++j) {
      const auto& o = design.objects[j];
      if (!o.visible || !is_cover_candidate(o)) continue;
      if (o.color != thread && !(lightness_of(o.color) <= L + 10.0)) continue;
      const auto& r = cache.area_rings(j);
      if (!r.empty()) covers.push_back(r);
    }
    return covers;
  };

  const auto n_objects = design.objects.size();
  for (std::size_t oi = 0; oi < n_objects; ++oi) {
    const design::EmbObject& obj = design.objects[oi];
    if (!obj.visible || !obj.blocks) continue;
    const auto idx = static_cast<std::int32_t>(oi);

    std::optional<Pt> arrival;
    if (!a.stitches.empty()) arrival = a.cur_mm();
    if (obj.seq.entry) arrival = obj.seq.entry;
    const std::vector<Block> blocks = orient(*obj.blocks, arrival, obj.seq.exit);

    const bool same_colour = branching && design.objects[*branching].color == obj.color;
    bool top_seen = false;
    const bool satin_column = is_satin_column(obj);

    for (std::size_t k = 0; k < blocks.size(); ++k) {
      const Block& blk = blocks[k];
      const std::size_t thread = blk.thread.value_or(obj.color);
      const Trim trim_mode = k == 0 ? carried : obj.seq.trim;

      // Colour.
      if (!cur_thread) {
        open_color(thread);
      } else if (thread != *cur_thread) {
        a.finish_thread(last_tie_off, ties, last_obj);
        a.append(a.cur[0], a.cur[1], Cmd::ColorChange, idx, Stage::Tie);
        open_color(thread);
      }

      // Operator stop before the block.
      if (blk.stop) {
        a.finish_thread(last_tie_off, ties, last_obj);
        const auto& ap = obj.params.applique;
        if (obj.style == Style::Applique && ap.frame_out && !a.stitches.empty() &&
            std::isfinite(ap.frame_out_mm)) {
          const double y = std::max(a.cur_mm().y - ap.frame_out_mm, 2.0 - design.hoop.height / 2.0);
          if (std::isfinite(y)) a.push(a.cur[0], to_units(y), Cmd::Jump, idx, Stage::Travel);
        }
        out.stops.push_back({a.stitches.size(), obj.name + ": " + *blk.stop});
        a.append(a.cur[0], a.cur[1], Cmd::Stop, idx, blk.stage);
        a.open = false;
      }

      if (!pending) pending = blk.trim;

      // Move to the block's first point.
      const Pt P = blk.points.front();
      const auto p = units_of(P);
      const double d = unit_dist(a.cur, p[0], p[1]);
      auto start_thread_at_p = [&] {
        a.append(p[0], p[1], Cmd::Stitch, idx, blk.stage);
        a.open = true;
        if (ties) a.tie(tie_in_target(blk.points, P), obj.seq.tie_in, idx, P);
      };
      auto straight_travel = [&] {
        const Pt c = a.cur_mm();
        const double nf = piece_count(P.dist(c) * 0.5);
        const auto n = static_cast<std::int64_t>(nf);
        for (std::int64_t i = 1; i <= n; ++i) {
          const auto t = units_of(c + (P - c) * static_cast<double>(i) / nf);
          a.push(t[0], t[1], Cmd::Stitch, idx, Stage::Travel);
        }
      };

      if (!a.open) {
        if (d > 0.5 || a.stitches.empty()) a.push(p[0], p[1], Cmd::Jump, idx, Stage::Travel);
        start_thread_at_p();
      } else if (d >= 0.5 || pending) {
        // A pending trim is kept even when the block starts where the needle is.
        const bool travel_auto = obj.seq.travel == design::params::Travel::Auto;
        const bool would_trim = trim_mode != Trim::Never && !pending && d > trim_dist;
        const Pt c = a.cur_mm();
        const auto& cover = cache.cover_rings(oi);
        bool done = false;

        // 1: precomputed walk inside the fill.
        if (!cover.empty() && k > 0 && d <= trim_dist && !pending && !obj.params.blend && hidden &&
            travel_auto && top_seen && blk.stage == Stage::Top && blk.walk_in) {
          a.travel_along(*blk.walk_in, idx);
          done = true;
        }
        // 2: stitch over a short gap.
        if (!done && d <= sew_gap && !pending) {
          a.push(p[0], p[1], Cmd::Stitch, idx, Stage::Travel);
          done = true;
        }
        // 3: straight travel under the object's own cover.
        if (!done && !pending && hidden && travel_auto && !top_seen && top_or_underlay(blk.stage) &&
            covered(cover, c, P)) {
          straight_travel();
          done = true;
        }
        // 4: continue a branched run of the same colour.
        if (!done && k == 0 && !pending && same_colour) {
          std::vector<geom::RingSet> candidates{cache.area_rings(oi)};
          if (!obj.seq.stop_after) {
            for (std::size_t j = oi + 1; j < n_objects; ++j) {
              const auto& o = design.objects[j];
              if (!o.visible) continue;
              if (o.color != obj.color) break;
              if (is_cover_candidate(o)) candidates.push_back(cache.area_rings(j));
              if (o.seq.stop_after) break;
            }
          }
          const geom::RingSet& from_rings = cache.area_rings(*branching);
          const geom::RingSet U = branch::union_all(branch::reachable(std::move(candidates), {c, P}, {from_rings}));
          if (auto route = branch::route_cached(branch::Cover{U, from_rings}, c, P)) {
            a.travel_along(*route, idx);
            done = true;
          }
        }
        // 5: hidden under later objects.
        bool to_jump = false;
        if (!done && k == 0 && would_trim && hidden) {
          if (travel_auto && top_or_underlay(blk.stage)) {
            const geom::RingSet R = branch::union_all(branch::reachable(later_covers(oi, thread), {c, P}, {}));
            if (auto route = branch::route_cached(branch::Cover{R, {}}, c, P)) {
              if (branch::shown_length(*route, R) <= 1.0) {
                a.travel_along(*route, idx);
                done = true;
              }
            }
          }
          if (!done) to_jump = true;
        }
        // 6: hidden inside the object between its blocks.
        if (!done && !to_jump && k > 0 && would_trim && !cover.empty() && hidden) {
          std::optional<std::vector<Pt>> path;
          if (travel_auto && !top_seen && top_or_underlay(blk.stage)) {
            path = branch::route_cached(branch::Cover{obj.rings(), {}}, c, P);
          }
          if (!path && travel_auto && top_seen && blk.stage == Stage::Top && blk.walk_in) path = blk.walk_in;
          if (!path && travel_auto && top_seen && blk.stage == Stage::Top && blk.walk_alt &&
              is_cover_candidate(obj)) {
            geom::RingSet S;
            if (blocks[k - 1].walk_alt) S.push_back(*blocks[k - 1].walk_alt);
            std::vector<geom::RingSet> sections;
            for (std::size_t j = k; j < blocks.size(); ++j) {
              if (blocks[j].walk_alt) sections.push_back({*blocks[j].walk_alt});
            }
            std::vector<geom::RingSet> targets = sections;
            targets.push_back(S);
            const geom::RingSet R = branch::union_all(branch::reachable(later_covers(oi + 1, thread), {c, P}, targets));
            std::vector<geom::RingSet> parts = sections;
            parts.push_back(R);
            const geom::RingSet U = branch::union_all(parts);
            if (auto route = branch::route_cached(branch::Cover{U, S}, c, P)) {
              if (branch::shown_length(*route, U) <= 1.0) path = std::move(route);
            }
          }
          if (path) {
            a.travel_along(*path, idx);
            done = true;
          }
        }
        // 7: straight travel inside a satin column.
        if (!done && !to_jump && k > 0 && would_trim && satin_column && hidden && travel_auto && !top_seen &&
            top_or_underlay(blk.stage) && covered(cache.column_rings(oi), c, P)) {
          straight_travel();
          done = true;
        }
        // 9: jump, trimming first when the move is long or a trim is pending.
        if (!done) {
          if ((d > trim_dist && trim_mode != Trim::Never) || pending) {
            a.finish_thread(last_tie_off, ties, last_obj);
            if (d >= 0.5) a.push(p[0], p[1], Cmd::Jump, idx, Stage::Travel);
            start_thread_at_p();
          } else {
            a.push(p[0], p[1], Cmd::Jump, idx, Stage::Travel);
            a.append(p[0], p[1], Cmd::Stitch, idx, blk.stage);
          }
        }
      }

      // Rest of the block.
      for (std::size_t i = 1; i < blk.points.size(); ++i) {
        const auto q = units_of(blk.points[i]);
        if (unit_dist(a.cur, q[0], q[1]) >= 0.5) a.push(q[0], q[1], Cmd::Stitch, idx, blk.stage);
      }

      // After the block.
      const auto& pts = blk.points;
      if (pts.size() >= 2) {
        a.prev.reset();
        const Pt last = pts.back();
        for (std::size_t i = pts.size() - 1; i-- > 1;) {
          if (pts[i].dist(last) > 0.3) {
            a.prev = pts[i];
            break;
          }
        }
      }
      pending = false;
      if (blk.stage == Stage::Top) top_seen = true;
      last_tie_off = obj.seq.tie_off;
      last_obj = idx;
    }

    // After the object.
    carried = obj.seq.trim;
    if (carried == Trim::Always) pending = true;
    if (!blocks.empty()) {
      if (obj.seq.stop_after) {
        a.finish_thread(last_tie_off, ties, idx);
        out.stops.push_back({a.stitches.size(), obj.name + ": stop after this object"});
        a.append(a.cur[0], a.cur[1], Cmd::Stop, idx, Stage::Tie);
        a.open = false;
        branching.reset();
      } else if (obj.seq.branch) {
        branching = oi;
      } else {
        branching.reset();
      }
    } else {
      branching.reset();
    }
  }

  // End.
  a.finish_thread(last_tie_off, ties, last_obj);
  for (;;) {
    std::size_t i = a.stitches.size();
    while (i > 0 && a.stitches[i - 1].cmd == Cmd::Trim) --i;
    if (i == 0 || a.stitches[i - 1].cmd != Cmd::Stop) break;
    const std::size_t at = i - 1;
    a.stitches.erase(a.stitches.begin() + static_cast<std::ptrdiff_t>(at));
    a.meta.erase(a.meta.begin() + static_cast<std::ptrdiff_t>(at));
    std::erase_if(out.stops, [&](const StopEntry& s) { return s.index == at; });
    for (auto& s : out.stops) {
      if (s.index > at) --s.index;
    }
  }
  if (sewing.return_to_start && !a.stitches.empty() && (a.cur[0] != 0 || a.cur[1] != 0)) {
    a.push(0, 0, Cmd::Jump, -1, Stage::Travel);
  }
  a.append(a.cur[0], a.cur[1], Cmd::End, -1, Stage::Tie);

  out.stitches = std::move(a.stitches);
  out.meta = std::move(a.meta);
  return out;
}

}  // namespace stitch::plan
