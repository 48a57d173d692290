#include "stitch/travel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <span>

namespace stitch::plan {
namespace {

// Cells of 0.1 mm, with a margin that holds the discs around the samples.
constexpr std::int64_t kMargin = 3;
constexpr std::int64_t kDiscRadius = 2;
// a² + b² at most this: a 5 × 5 square without its corners.
constexpr std::int64_t kDiscLimit = 6;
constexpr double kOnSameColour = 0.25;
// Cells per grid above which the grid is coarsened: the largest hoop (500 ×
// 320 mm) still gets full resolution. Imported machine files can span metres.
constexpr std::int64_t kMaxCells = std::int64_t{1} << 24;
// Buckets of the move index are 2^4 = 16 cells (1.6 mm) square: about a
// stitch long, so a move lands in few buckets and a bucket holds few moves.
constexpr std::int64_t kBucketShift = 4;
constexpr std::int64_t kBucketSide = std::int64_t{1} << kBucketShift;
// Samples a piece of a move steps over: its discs then span at most a
// bucket's side, so a piece lies under at most 2 × 2 buckets.
constexpr std::int64_t kPieceSteps = kBucketSide - 2 * kDiscRadius - 1;

// A grid over the stitch box; a cell covers `scale` × `scale` units.
struct Frame {
  std::int64_t min_x = 0, min_y = 0;
  std::int64_t scale = 1;
  std::int64_t cols = 0, rows = 0;

  // Grid coordinates of a plan position (dividing only a coarsened grid's:
  // division is slow, and no design that fits a hoop is coarsened).
  std::int64_t gx(std::int32_t x) const { return cells(x - min_x) + kMargin; }
  std::int64_t gy(std::int32_t y) const { return cells(y - min_y) + kMargin; }
  std::int64_t cells(std::int64_t units) const { return scale == 1 ? units : units / scale; }
};

// Cells of a grid coarsened by `scale`; in floating point, since the product
// of two absurd sides overflows 64 bits.
double cells_at(const Extents& e, std::int64_t scale) {
  return static_cast<double>(e.width() / scale + 2 * kMargin + 1) *
         static_cast<double>(e.height() / scale + 2 * kMargin + 1);
}

Frame make_frame(const Pattern& plan) {
  const Extents e = extents(plan);
  // The smallest coarsening that keeps the grid within bounds (1 for any
  // design that fits a hoop).
  std::int64_t lo = 1, hi = std::max(e.width(), e.height()) + 1;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (cells_at(e, mid) <= static_cast<double>(kMaxCells)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  Frame f;
  f.min_x = e.min_x;
  f.min_y = e.min_y;
  f.scale = lo;
  f.cols = e.width() / f.scale + 2 * kMargin + 1;
  f.rows = e.height() / f.scale + 2 * kMargin + 1;
  return f;
}

// Jumps between two stitches with no trim: the thread lies across the fabric.
std::vector<bool> carried_jumps(const Pattern& plan) {
  const auto& s = plan.stitches;
  std::vector<bool> carried(s.size(), false);
  std::size_t k = 1;
  while (k < s.size()) {
    if (s[k].cmd != Cmd::Jump || s[k - 1].cmd != Cmd::Stitch) {
      ++k;
      continue;
    }
    std::size_t r = k;
    while (r < s.size() && s[r].cmd == Cmd::Jump) ++r;
    if (r == s.size()) break;
    if (s[r].cmd == Cmd::Stitch) std::fill(carried.begin() + static_cast<std::ptrdiff_t>(k),
                                           carried.begin() + static_cast<std::ptrdiff_t>(r), true);
    k = r;
  }
  return carried;
}

// The move from plan entry k − 1 to k in grid cells, sampled at steps + 1
// cells: sample i lies at (x + i·dx / steps, y + i·dy / steps), rounded toward
// zero. Along the longer axis that is a cell a sample; across it, the move
// spreads over `spread` cells, i·spread / steps of them by sample i, rounded
// down. A disc around each sample covers the cells the thread lies on. Grid
// coordinates stay below 2^24 (the cells of a grid), so 32 bits hold them.
struct Move {
  std::uint32_t k = 0;
  bool sewn = false;
  std::int8_t ux = 0, uy = 0, vx = 0, vy = 0;  // a cell along the longer axis, and across it
  std::int32_t x = 0, y = 0, steps = 1, spread = 0;
};

Move make_move(const Frame& f, const Pattern& plan, std::size_t k, bool sewn) {
  const std::int64_t x = f.gx(plan.stitches[k - 1].x), y = f.gy(plan.stitches[k - 1].y);
  const std::int64_t dx = f.gx(plan.stitches[k].x) - x, dy = f.gy(plan.stitches[k].y) - y;
  const bool along_x = std::abs(dx) >= std::abs(dy);
  auto sign = [](std::int64_t v) { return static_cast<std::int8_t>((v > 0) - (v < 0)); };
  Move m{static_cast<std::uint32_t>(k), sewn, 0, 0, 0, 0, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
         static_cast<std::int32_t>(std::max({std::abs(dx), std::abs(dy), std::int64_t{1}})),
         static_cast<std::int32_t>(std::abs(along_x ? dy : dx))};
  (along_x ? m.ux : m.uy) = sign(along_x ? dx : dy);
  (along_x ? m.vy : m.vx) = sign(along_x ? dy : dx);
  return m;
}

// The samples of a move in order from sample `first`, with no division a
// sample: the remainder of i·spread / steps carries the fraction.
struct SampleWalk {
  const Move& m;
  std::int64_t i = 0, across = 0, rest = 0;

  SampleWalk(const Move& move, std::int64_t first) : m(move) { skip_to(first); }
  std::int64_t col() const { return m.x + m.ux * i + m.vx * across; }
  std::int64_t row() const { return m.y + m.uy * i + m.vy * across; }
  void next() {
    ++i;
    rest += m.spread;
    if (rest >= m.steps) {
      rest -= m.steps;
      ++across;
    }
  }
  // Sample `to`, dividing only between the ends of a slanting move.
  void skip_to(std::int64_t to) {
    i = to;
    rest = 0;
    if (m.spread == m.steps) {
      across = to;
    } else if (to == m.steps) {
      across = m.spread;
    } else if (to == 0 || m.spread == 0) {
      across = 0;
    } else {
      across = std::int64_t{m.spread} * to / m.steps;
      rest = std::int64_t{m.spread} * to % m.steps;
    }
  }
};

// Half the width of the disc in the row `b` rows from its centre.
constexpr std::int64_t disc_half_width(std::int64_t b) {
  std::int64_t a = 0;
  while (a < kDiscRadius && (a + 1) * (a + 1) + b * b <= kDiscLimit) ++a;
  return a;
}

// Whether the disc around some sample of the move covers the cell. Along the
// move's longer axis the samples step exactly one cell at a time, so only the
// few within a disc radius of the cell along that axis can reach it.
bool covers(const Move& m, std::int64_t c, std::int64_t r) {
  // The sample level with the cell; all of a move of length 0 lies on its first.
  const std::int64_t level = (c - m.x) * m.ux + (r - m.y) * m.uy;
  const std::int64_t first = std::max(level - kDiscRadius, std::int64_t{0});
  const std::int64_t last = std::min(level + kDiscRadius, std::int64_t{m.steps});
  if (first > last) return false;
  for (SampleWalk s(m, first); s.i <= last; s.next()) {
    const std::int64_t b = r - s.row();
    if (std::abs(b) <= kDiscRadius && std::abs(c - s.col()) <= disc_half_width(b)) return true;
  }
  return false;
}

struct Box {
  std::int64_t left = 0, top = 0, right = -1, bottom = -1;
};

// The box of the discs around two samples and those between them.
Box disc_box(std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1) {
  return {std::min(c0, c1) - kDiscRadius, std::min(r0, r1) - kDiscRadius, std::max(c0, c1) + kDiscRadius,
          std::max(r0, r1) + kDiscRadius};
}

// Calls f(box) with the discs' box of each piece of the move, pieces of
// kPieceSteps steps that share their end samples.
template <class F>
void for_pieces(const Move& m, F&& f) {
  if (m.steps <= kPieceSteps) {
    const SampleWalk end(m, m.steps);
    f(disc_box(m.x, m.y, end.col(), end.row()));
    return;
  }
  for (SampleWalk s(m, 0); s.i < m.steps;) {
    const std::int64_t c = s.col(), r = s.row();
    s.skip_to(std::min(s.i + kPieceSteps, std::int64_t{m.steps}));
    f(disc_box(c, r, s.col(), s.row()));
  }
}

// Cells from a bucket's corner, within it.
struct LocalBox {
  std::uint8_t left, top, right, bottom;

  bool has(std::int64_t c, std::int64_t r) const {
    const auto u = static_cast<std::uint8_t>(c & (kBucketSide - 1));
    const auto v = static_cast<std::uint8_t>(r & (kBucketSide - 1));
    return u >= left && u <= right && v >= top && v <= bottom;
  }
  bool meets(const LocalBox& o) const {
    return (left <= o.right) & (o.left <= right) & (top <= o.bottom) & (o.top <= bottom);
  }
};

// The part within bucket (bc, br) of a box that reaches into it.
LocalBox clip(const Box& box, std::int64_t bc, std::int64_t br) {
  auto local = [](std::int64_t v, std::int64_t corner) {
    return static_cast<std::uint8_t>(std::clamp(v - corner, std::int64_t{0}, kBucketSide - 1));
  };
  const std::int64_t x0 = bc << kBucketShift, y0 = br << kBucketShift;
  return {local(box.left, x0), local(box.top, y0), local(box.right, x0), local(box.bottom, y0)};
}

// A piece of a move under a bucket: the move's position in the list of moves,
// whether it is sewn, and its discs' box within the bucket.
struct Entry {
  std::uint32_t move;
  bool sewn;
  LocalBox box;
};

// The pieces of moves under each bucket that travel passes through, in plan
// order. A margin bucket right and below keeps a piece's 2 × 2 in range.
struct MoveIndex {
  std::int64_t cols = 0;  // buckets in a row
  std::vector<std::uint32_t> start;  // bucket b holds entries[start[b], start[b + 1])
  std::vector<Entry> entries;

  std::size_t bucket(std::int64_t c, std::int64_t r) const {
    return static_cast<std::size_t>((c >> kBucketShift) + cols * (r >> kBucketShift));
  }
  std::span<const Entry> at(std::size_t b) const { return {entries.data() + start[b], entries.data() + start[b + 1]}; }
};

// Calls f(bucket, under, box) for the 2 × 2 buckets from the one holding
// the box's top left corner: whether the box reaches it, and the part in it.
template <class F>
void for_buckets(const MoveIndex& ix, const Box& box, F&& f) {
  constexpr std::int64_t kEdge = kBucketSide - 1;
  auto local = [](std::int64_t v) { return static_cast<std::uint8_t>(v & kEdge); };
  const bool wide = (box.right >> kBucketShift) != (box.left >> kBucketShift);
  const bool tall = (box.bottom >> kBucketShift) != (box.top >> kBucketShift);
  const std::uint8_t left = local(box.left), top = local(box.top), right = local(box.right), bottom = local(box.bottom);
  // The first bucket's part ends at its edge when the box goes on.
  const std::uint8_t first_right = wide ? kEdge : right, first_bottom = tall ? kEdge : bottom;
  const std::size_t b = ix.bucket(box.left, box.top);
  const auto cols = static_cast<std::size_t>(ix.cols);
  f(b, true, LocalBox{left, top, first_right, first_bottom});
  f(b + 1, wide, LocalBox{0, top, right, first_bottom});
  f(b + cols, tall, LocalBox{left, 0, first_right, bottom});
  f(b + cols + 1, wide && tall, LocalBox{0, 0, right, bottom});
}

// The buckets that measured travel passes through: the only ones ever read.
std::vector<std::uint8_t> travelled_buckets(const MoveIndex& ix, std::size_t buckets, const std::vector<Move>& moves,
                                            const std::vector<std::uint8_t>& measured) {
  std::vector<std::uint8_t> read(buckets, 0);
  for (std::size_t p = 0; p < moves.size(); ++p) {
    if (!measured[p]) continue;
    for_pieces(moves[p], [&](const Box& box) {
      for_buckets(ix, box, [&](std::size_t b, bool under, const LocalBox&) { read[b] |= under; });
    });
  }
  return read;
}

MoveIndex index_moves(const Frame& f, const std::vector<Move>& moves, const std::vector<std::uint8_t>& measured) {
  // Entries reserved a move: its pieces lie under about three buckets.
  constexpr std::size_t kEntriesPerMove = 3;
  MoveIndex ix;
  ix.cols = (f.cols >> kBucketShift) + 2;
  const auto buckets = static_cast<std::size_t>(ix.cols * ((f.rows >> kBucketShift) + 2));
  const std::vector<std::uint8_t> read = travelled_buckets(ix, buckets, moves, measured);
  // The pieces under read buckets in plan order, then sorted by bucket.
  struct Placed {
    std::uint32_t bucket;
    Entry entry;
  };
  std::vector<Placed> placed;
  placed.reserve(kEntriesPerMove * moves.size());
  for (std::uint32_t p = 0; p < moves.size(); ++p) {
    for_pieces(moves[p], [&](const Box& box) {
      for_buckets(ix, box, [&](std::size_t b, bool under, const LocalBox& part) {
        if (under && read[b]) placed.push_back({static_cast<std::uint32_t>(b), Entry{p, moves[p].sewn, part}});
      });
    });
  }
  ix.start.assign(buckets + 1, 0);
  for (const Placed& e : placed) ++ix.start[e.bucket + 1];
  std::partial_sum(ix.start.begin(), ix.start.end(), ix.start.begin());
  ix.entries.resize(placed.size());
  std::vector<std::uint32_t> next(ix.start.begin(), ix.start.end() - 1);
  for (const Placed& e : placed) ix.entries[next[e.bucket]++] = e.entry;
  return ix;
}

// The entries of bucket b that may decide what the samples of the move at
// position `me` within `box` lie under, latest first: pieces of later moves
// and of earlier sewn ones whose discs reach the box.
std::span<const Entry> gather(const MoveIndex& ix, std::size_t b, const LocalBox& box, std::uint32_t me,
                              std::vector<Entry>& near) {
  const auto all = ix.at(b);
  near.resize(all.size());
  std::size_t n = 0;
  for (auto e = all.rbegin(); e != all.rend(); ++e) {
    near[n] = *e;
    n += (e->move != me) & ((e->move > me) | e->sewn) & e->box.meets(box);
  }
  return {near.data(), n};
}

// What a cell that the move at position `me` passes over lies under: hidden
// when a later move covers it, else the last sewn move before it that does
// (none on bare fabric).
struct Under {
  const Move* hider = nullptr;  // a later move over it
  const Move* sewn = nullptr;
};

Under under(std::span<const Entry> near, const std::vector<Move>& moves, std::uint32_t me, std::int64_t c,
            std::int64_t r) {
  for (const Entry& e : near) {
    if (!e.box.has(c, r) || !covers(moves[e.move], c, r)) continue;
    if (e.move > me) return {&moves[e.move], nullptr};
    return {nullptr, &moves[e.move]};
  }
  return {};
}

// Travel of the move at position p left showing, each sample of `step` mm
// counted in full, a quarter on earlier stitching of its colour block and not
// at all under a later move; and the part on another colour block's stitching.
struct Showing {
  double shown = 0.0, on_other = 0.0;
};

Showing showing_along(const MoveIndex& index, const std::vector<Move>& moves, std::uint32_t p, double step,
                      const std::vector<std::uint32_t>& colour_block, std::vector<Entry>& buffer) {
  const Move& move = moves[p];
  const SampleWalk end(move, move.steps);
  const Box samples{std::min<std::int64_t>(move.x, end.col()), std::min<std::int64_t>(move.y, end.row()),
                    std::max<std::int64_t>(move.x, end.col()), std::max<std::int64_t>(move.y, end.row())};
  Showing out;
  // The samples pass from bucket to bucket; each bucket's entries are read once.
  std::size_t bucket = std::numeric_limits<std::size_t>::max();
  std::span<const Entry> near;
  const Move* hider = nullptr;
  for (SampleWalk sample(move, 0); sample.i <= move.steps; sample.next()) {
    const std::int64_t c = sample.col(), r = sample.row();
    if (index.bucket(c, r) != bucket) {
      bucket = index.bucket(c, r);
      near = gather(index, bucket, clip(samples, c >> kBucketShift, r >> kBucketShift), p, buffer);
    }
    // The move that hid the last sample mostly hides this one too.
    if (hider && covers(*hider, c, r)) continue;
    const Under u = under(near, moves, p, c, r);
    hider = u.hider;
    if (hider) continue;
    const bool on_stitching = u.sewn != nullptr;
    const bool on_same_colour = on_stitching && colour_block[u.sewn->k] == colour_block[move.k];
    out.shown += on_same_colour ? kOnSameColour * step : step;
    if (on_stitching && !on_same_colour) out.on_other += step;
  }
  return out;
}

// Per move: whether its object had sewn a move before it, or that the move
// names no object of the first `m`.
constexpr std::uint8_t kNotBegun = 0, kBegun = 1, kNoObject = 2;

std::vector<std::uint8_t> begun_at(const Pattern& plan, const std::vector<Move>& moves, std::size_t m) {
  std::vector<std::uint8_t> at(moves.size(), kNoObject);
  std::vector<bool> begun(m, false);
  for (std::size_t p = 0; p < moves.size(); ++p) {
    const std::size_t k = moves[p].k;
    if (k >= plan.meta.size()) continue;
    const std::int32_t o = plan.meta[k].object;
    if (o < 0 || static_cast<std::size_t>(o) >= m) continue;
    const auto obj = static_cast<std::size_t>(o);
    at[p] = begun[obj] ? kBegun : kNotBegun;
    if (moves[p].sewn) begun[obj] = true;
  }
  return at;
}

}  // namespace

std::vector<std::pair<double, double>> travel_showing(const Pattern& plan, std::size_t min_len) {
  return travel_shown(plan, min_len).showing;
}

TravelShown travel_shown(const Pattern& plan, std::size_t min_len, Measure measure) {
  std::size_t m = min_len;
  for (const Meta& meta : plan.meta) {
    if (meta.object >= 0) m = std::max(m, static_cast<std::size_t>(meta.object) + 1);
  }
  TravelShown result{std::vector<std::pair<double, double>>(m, {0.0, 0.0}), std::vector<double>(m, 0.0)};
  auto& out = result.showing;
  const auto& s = plan.stitches;
  if (s.empty()) return result;

  const std::vector<bool> carried = carried_jumps(plan);
  auto makes_move = [&](std::size_t k) {
    return carried[k] || (s[k - 1].cmd == Cmd::Stitch && s[k].cmd == Cmd::Stitch);
  };
  auto is_travel = [&](std::size_t k) {
    return carried[k] || (k < plan.meta.size() && plan.meta[k].stage == Stage::Travel);
  };
  std::vector<std::uint32_t> colour_block(s.size());
  std::uint32_t changes = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k].cmd == Cmd::ColorChange) ++changes;
    colour_block[k] = changes;
  }

  const Frame f = make_frame(plan);
  std::vector<Move> moves;
  moves.reserve(s.size());
  for (std::size_t k = 1; k < s.size(); ++k) {
    if (makes_move(k)) moves.push_back(make_move(f, plan, k, !is_travel(k)));
  }
  // Whether each move's object had begun when it was made, for travel of a
  // known object; and the moves whose travel is measured.
  const std::vector<std::uint8_t> begun = begun_at(plan, moves, m);
  std::vector<std::uint8_t> measured(moves.size(), 0);
  for (std::size_t p = 0; p < moves.size(); ++p) {
    measured[p] = !moves[p].sewn && (measure == Measure::All || begun[p] == kNotBegun);
  }
  const MoveIndex index = index_moves(f, moves, measured);

  std::vector<Entry> buffer;
  for (std::uint32_t p = 0; p < moves.size(); ++p) {
    if (!measured[p] || begun[p] == kNoObject) continue;
    const std::size_t k = moves[p].k;
    const auto obj = static_cast<std::size_t>(plan.meta[k].object);
    const double len = std::hypot(static_cast<double>(s[k].x) - s[k - 1].x, static_cast<double>(s[k].y) - s[k - 1].y) / 10.0;
    const Showing along = showing_along(index, moves, p, len / static_cast<double>(moves[p].steps), colour_block, buffer);
    if (begun[p] == kBegun) {
      out[obj].second += along.shown;
    } else {
      out[obj].first += along.shown;
      result.on_other_colours[obj] += along.on_other;
    }
  }
  return result;
}

}  // namespace stitch::plan
