// The sewing loop of the plan assembly: the assembler's stitches, ties and
// travel, the blocks turned toward their arrival, and the steps that sew
// every visible object's blocks into one stitch list.
#include "stitch/plan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "stitch/branch.hpp"
#include "stitch/plan_assembly.hpp"
#include "stitch/types/pieces.hpp"

namespace stitch::plan {

using namespace detail;

namespace {

// A tie is laid toward the first point farther than this from the tie point.
constexpr double kTieTargetMm = 0.3;
// Ties are this long: short enough to hide under the next stitches.
constexpr double kTieLengthMm = 0.6;
// Hidden travel stitches are at most this long, short enough to be covered.
constexpr double kTravelStitchMm = 2.5;
// `covered` samples a segment at least this often, finer than the narrowest
// gap a travel could slip out through.
constexpr double kCoverSampleMm = 0.8;
// Longest move: the default, and the range machines accept (12.1 mm is the
// longest a one-record DST move reaches).
constexpr double kDefaultMaxMoveMm = 12.0;
constexpr double kMinMaxMoveMm = 1.0;
constexpr double kMaxMaxMoveMm = 12.1;

// The frame-out move keeps the needle this far inside the hoop's top edge.
constexpr double kFrameOutMarginMm = 2.0;

std::int32_t round_units(double v) { return static_cast<std::int32_t>(std::lround(v)); }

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

// 5000000 as "5,000,000".
std::string with_thousands(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// First point of the block lying more than kTieTargetMm from P, searched from the first.
std::optional<Pt> tie_in_target(const std::vector<Pt>& pts, Pt P) {
  for (const Pt& q : pts) {
    if (q.dist(P) > kTieTargetMm) return q;
  }
  return std::nullopt;
}

}  // namespace

Asm Asm::for_sewing(const design::params::Sewing& sewing) {
  Asm a;
  const double mm = std::isnan(sewing.max_move) ? kDefaultMaxMoveMm
                                             : std::clamp(sewing.max_move, kMinMaxMoveMm, kMaxMaxMoveMm);
  a.split = mm * kTenthsPerMm;
  return a;
}

void Asm::append(std::int32_t x, std::int32_t y, Cmd cmd, std::int32_t object, Stage stage) {
  if (stitches.size() >= budget) {
    over_budget = true;
    return;
  }
  stitches.push_back({x, y, cmd});
  meta.push_back({object, stage});
  cur = {x, y};
}

void Asm::push(std::int32_t x, std::int32_t y, Cmd cmd, std::int32_t object, Stage stage) {
  const double d = unit_dist(cur, x, y);
  if (cmd == Cmd::Stitch && d < kSamePositionTenths) return;
  const double nf = piece_count(d / split);
  const auto n = static_cast<std::int64_t>(nf);
  const double dx = static_cast<double>(x) - cur[0];
  const double dy = static_cast<double>(y) - cur[1];
  const std::array<std::int32_t, 2> from = cur;
  if (stitches.size() + static_cast<std::size_t>(n) > budget) {
    over_budget = true;
    return;
  }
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
  const auto out = units_of(p + u * kTieLengthMm);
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
    const double mf = piece_count(q.dist(f) / kTravelStitchMm);
    const auto m = static_cast<std::int64_t>(mf);
    for (std::int64_t i = 1; i <= m; ++i) {
      const auto t = units_of(f + (q - f) * static_cast<double>(i) / mf);
      if (unit_dist(cur, t[0], t[1]) >= kSamePositionTenths) push(t[0], t[1], Cmd::Stitch, object, Stage::Travel);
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

namespace {

// Whether every sample of the segment from a to b, kCoverSampleMm apart and
// both ends among them, passes `holds`.
template <class Holds>
bool all_samples(Pt a, Pt b, Holds&& holds) {
  const double mf = piece_count(a.dist(b) / kCoverSampleMm);
  const auto m = static_cast<std::int64_t>(mf);
  for (std::int64_t i = 0; i <= m; ++i) {
    if (!holds(a + (b - a) * static_cast<double>(i) / mf)) return false;
  }
  return true;
}

}  // namespace

bool covered_within(const geom::RingSet& rings, double grow, Pt a, Pt b) {
  return !rings.empty() && all_samples(a, b, [&](Pt p) { return branch::in_grown(rings, p, grow); });
}

bool covered(const geom::RingSet& rings, Pt a, Pt b) {
  return !rings.empty() && all_samples(a, b, [&](Pt p) { return geom::point_in_rings(rings, p); });
}

namespace detail {

void Assembly::open_color(std::size_t thread) {
  const design::Thread t = design_.thread(thread);
  out_.colors.push_back({t.rgb, t.name});
  out_.threads.push_back(thread);
  cur_thread_ = thread;
}

void Assembly::change_thread(std::size_t thread, std::int32_t idx) {
  if (!cur_thread_) {
    open_color(thread);
  } else if (thread != *cur_thread_) {
    tie_off_and_trim();
    a_.append(a_.cur[0], a_.cur[1], Cmd::ColorChange, idx, Stage::Tie);
    open_color(thread);
  }
}

void Assembly::operator_stop(const Block& blk, std::size_t oi) {
  if (!blk.stop) return;
  const auto& o = design_.objects[oi];
  const auto idx = static_cast<std::int32_t>(oi);
  tie_off_and_trim();
  const auto& ap = o.params.applique;
  if (o.style == Style::Applique && ap.frame_out && !a_.stitches.empty() && std::isfinite(ap.frame_out_mm)) {
    const double y = std::max(a_.cur_mm().y - ap.frame_out_mm, kFrameOutMarginMm - design_.hoop.height / 2.0);
    if (std::isfinite(y)) a_.push(a_.cur[0], to_units(y), Cmd::Jump, idx, Stage::Travel);
  }
  out_.stops.push_back({a_.stitches.size(), o.name + ": " + *blk.stop});
  a_.append(a_.cur[0], a_.cur[1], Cmd::Stop, idx, blk.stage);
  a_.open = false;
}

void Assembly::start_thread_at(const Move& m) {
  const Block& blk = m.block();
  a_.append(m.p[0], m.p[1], Cmd::Stitch, m.idx, blk.stage);
  a_.open = true;
  if (settings_.ties) a_.tie(tie_in_target(blk.points, m.to), obj(m.object).seq.tie_in, m.idx, m.to);
}


void Assembly::sew_rest(const Block& blk, std::int32_t idx) {
  for (std::size_t i = 1; i < blk.points.size(); ++i) {
    const auto q = units_of(blk.points[i]);
    if (tenths_between(a_.cur, q) >= kSamePosition) a_.push(q[0], q[1], Cmd::Stitch, idx, blk.stage);
  }
}

void Assembly::after_block(const Block& blk, std::size_t oi) {
  const auto& pts = blk.points;
  if (pts.size() >= 2) {
    // The tie-off is laid back toward the last point clearly apart from the end.
    a_.prev.reset();
    const Pt last = pts.back();
    for (std::size_t i = pts.size() - 1; i-- > 1;) {
      if (pts[i].dist(last) > kTieTargetMm) {
        a_.prev = pts[i];
        break;
      }
    }
  }
  pending_ = false;
  if (blk.stage == Stage::Top) top_seen_ = true;
  last_tie_off_ = design_.objects[oi].seq.tie_off;
  last_obj_ = static_cast<std::int32_t>(oi);
}

void Assembly::sew_block(std::size_t oi, std::size_t k, const std::vector<Block>& blocks) {
  const Block& blk = blocks[k];
  const design::EmbObject& o = design_.objects[oi];
  const auto idx = static_cast<std::int32_t>(oi);
  const std::size_t thread = blk.thread.value_or(o.color);
  change_thread(thread, idx);
  operator_stop(blk, oi);
  if (!pending_) pending_ = blk.trim;
  const Pt P = blk.points.front();
  const auto p = units_of(P);
  const Move m{oi, idx, k, blocks, thread, k == 0 ? carried_ : o.seq.trim, a_.cur_mm(), P, p,
               tenths_between(a_.cur, p)};
  move_to_block(m);
  sew_rest(blk, m.idx);
  after_block(blk, m.object);
}

void Assembly::after_object(std::size_t oi, bool had_blocks) {
  const auto& o = design_.objects[oi];
  const auto idx = static_cast<std::int32_t>(oi);
  carried_ = o.seq.trim;
  if (carried_ == Trim::Always) pending_ = true;
  branching_.reset();
  if (!had_blocks) return;
  if (o.seq.stop_after) {
    a_.finish_thread(last_tie_off_, settings_.ties, idx);
    out_.stops.push_back({a_.stitches.size(), o.name + ": stop after this object"});
    a_.append(a_.cur[0], a_.cur[1], Cmd::Stop, idx, Stage::Tie);
    a_.open = false;
  } else if (o.seq.branch) {
    branching_ = oi;
  }
}

void Assembly::sew_object(std::size_t oi) {
  const design::EmbObject& o = design_.objects[oi];
  std::optional<Pt> arrival;
  if (!a_.stitches.empty()) arrival = a_.cur_mm();
  if (o.seq.entry) arrival = o.seq.entry;
  const std::vector<Block> blocks = orient(*o.blocks, arrival, o.seq.exit);
  top_seen_ = false;
  section_blocks_ = nullptr;  // the section boxes belong to the previous object
  for (std::size_t k = 0; k < blocks.size(); ++k) sew_block(oi, k, blocks);
  after_object(oi, !blocks.empty());
}

// A stop at the very end is dropped (with its entry); the trims before it stay.
void Assembly::drop_trailing_stops() {
  for (;;) {
    std::size_t i = a_.stitches.size();
    while (i > 0 && a_.stitches[i - 1].cmd == Cmd::Trim) --i;
    if (i == 0 || a_.stitches[i - 1].cmd != Cmd::Stop) break;
    const std::size_t at = i - 1;
    a_.stitches.erase(a_.stitches.begin() + static_cast<std::ptrdiff_t>(at));
    a_.meta.erase(a_.meta.begin() + static_cast<std::ptrdiff_t>(at));
    std::erase_if(out_.stops, [&](const StopEntry& s) { return s.index == at; });
    for (auto& s : out_.stops) {
      if (s.index > at) --s.index;
    }
  }
}

void Assembly::finish() {
  tie_off_and_trim();
  drop_trailing_stops();
  if (settings_.return_to_start && !a_.stitches.empty() && (a_.cur[0] != 0 || a_.cur[1] != 0)) {
    a_.push(0, 0, Cmd::Jump, -1, Stage::Travel);
  }
  a_.append(a_.cur[0], a_.cur[1], Cmd::End, -1, Stage::Tie);
}

// Room for a stitch per block point, as far as the budget allows, in the
// power of two the lists would double their way up to: they grow once
// instead, where for millions of stitches each doubling copies and first
// touches the whole list again.
void Assembly::reserve_stitches() {
  std::size_t points = 0;
  for (const design::EmbObject& o : design_.objects) {
    if (!o.visible || !o.blocks) continue;
    for (const Block& b : *o.blocks) points += b.points.size();
    if (points >= a_.budget) break;
  }
  const std::size_t room = std::bit_ceil(std::min(points, a_.budget));
  a_.stitches.reserve(room);
  a_.meta.reserve(room);
}


std::expected<Pattern, std::string> Assembly::run() {
  const std::size_t n = design_.objects.size();
  before_.assign(n + 1, {});
  reach_.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) reach_[i].until = i;
  std::size_t oi = resume();
  // Objects after the changed ones are taken from the kept plan: none is sewn ahead.
  SewAhead ahead(design_, sewing_, oi, n - same_tail_);
  while (oi < n && !a_.over_budget) {
    if (const auto next = splice(oi)) {
      oi = *next;
      continue;
    }
    ahead.reached(oi);
    before_[oi] = checkpoint();
    current_ = oi;
    const design::EmbObject& o = design_.objects[oi];
    if (o.visible && o.blocks) sew_object(oi);
    ++oi;
  }
  if (!a_.over_budget && keeping_) {
    before_[n] = checkpoint();
    keep();
  }
  finish();
  if (a_.over_budget) {
    kept_.reset();
    return std::unexpected("the design needs more than " + with_thousands(a_.budget) +
                           " stitches, the most a stitch plan may hold");
  }
  out_.stitches = std::move(a_.stitches);
  out_.meta = std::move(a_.meta);
  return std::move(out_);
}

}  // namespace detail

std::expected<Pattern, std::string> assemble(const design::Design& design, const design::params::Sewing& sewing) {
  return Assembly(design, sewing).run();
}

std::expected<Pattern, std::string> assemble(const design::Design& design, const design::params::Sewing& sewing,
                                             Memory& memory) {
  Assembly as(design, sewing, memory.kept.get());
  as.keep_for_next();
  auto plan = as.run();
  memory.kept = plan ? as.kept() : nullptr;
  return plan;
}

}  // namespace stitch::plan
