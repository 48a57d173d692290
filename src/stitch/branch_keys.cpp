// Content keys and the per-thread memo tables of hidden travel.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "polyops/polyops.hpp"
#include "stitch/branch.hpp"
#include "stitch/branch_memo.hpp"

namespace stitch::branch {
namespace {

constexpr std::uint64_t rotl(std::uint64_t v, int s) { return std::rotl(v, s); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m, unsigned c) {
    v3 ^= m;
    for (unsigned i = 0; i < c; ++i) round();
    v0 ^= m;
  }
  std::uint64_t finalise(unsigned d) {
    v2 ^= 0xff;
    for (unsigned i = 0; i < d; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

constexpr std::uint64_t kInit0 = 0x736f6d6570736575ULL;
constexpr std::uint64_t kInit1 = 0x646f72616e646f6dULL;
constexpr std::uint64_t kInit2 = 0x6c7967656e657261ULL;
constexpr std::uint64_t kInit3 = 0x7465646279746573ULL;

// The keys use SipHash-1-3: one compression and three finalisation rounds.
constexpr unsigned kCompressRounds = 1;
constexpr unsigned kFinalRounds = 3;

std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return m;
}

}  // namespace

std::uint64_t siphash(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1, unsigned c,
                      unsigned d) {
  SipState s{kInit0 ^ k0, kInit1 ^ k1, kInit2 ^ k0, kInit3 ^ k1};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(bytes.data() + i, 8), c);
  const std::uint64_t last =
      load_le(bytes.data() + whole, bytes.size() - whole) | (static_cast<std::uint64_t>(bytes.size()) << 56);
  s.compress(last, c);
  return s.finalise(d);
}

void KeyHasher::word(std::uint64_t m) {
  SipState s{v0_, v1_, v2_, v3_};
  s.compress(m, kCompressRounds);
  v0_ = s.v0;
  v1_ = s.v1;
  v2_ = s.v2;
  v3_ = s.v3;
  SipState c{c0_, c1_, c2_, c3_};
  c.compress(m, kCompressRounds);
  c0_ = c.v0;
  c1_ = c.v1;
  c2_ = c.v2;
  c3_ = c.v3;
  len_ += 8;
}

void KeyHasher::coord(double v) { word(std::bit_cast<std::uint64_t>(v)); }

void KeyHasher::point(geom::Pt p) {
  coord(p.x);
  coord(p.y);
}

void KeyHasher::ring(const geom::Ring& ring) {
  count(ring.size());
  for (const geom::Pt& p : ring) point(p);
}

void KeyHasher::ring_set(const geom::RingSet& set) {
  count(set.size());
  for (const geom::Ring& r : set) ring(r);
}

std::uint64_t KeyHasher::finish() const {
  // Every item is a whole word, so the final block holds only the length byte.
  SipState s{v0_, v1_, v2_, v3_};
  s.compress(len_ << 56, kCompressRounds);
  return s.finalise(kFinalRounds);
}

std::uint64_t KeyHasher::check() const {
  SipState s{c0_, c1_, c2_, c3_};
  s.compress(len_ << 56, kCompressRounds);
  return s.finalise(kFinalRounds);
}

std::uint64_t shape_key(const geom::RingSet& set) {
  KeyHasher h;
  h.ring_set(set);
  return h.finish();
}

ShapeId shape_id(const geom::RingSet& set) {
  KeyHasher h;
  h.ring_set(set);
  return {h.finish(), h.check()};
}

Keyed keyed(const geom::RingSet& set) {
  const ShapeId id = shape_id(set);
  return {&set, id.key, nullptr, id.check};
}

bool hash_keyed(KeyHasher& h, std::span<const Keyed> list) {
  h.count(list.size());
  bool whole = true;
  for (const Keyed& k : list) {
    whole = whole && k.check.has_value();
    h.word(k.key);
    h.word(k.check.value_or(0));
  }
  return whole;
}

namespace memo {

JoinedTable& joined_table() {
  thread_local JoinedTable t(kJoinedLimit, kJoinedBytes);
  return t;
}
RoutesTable& routes_table() {
  thread_local RoutesTable t(kRoutesLimit, kRoutesBytes);
  return t;
}
UnionsTable& unions_table() {
  thread_local UnionsTable t(kUnionsLimit, kUnionsBytes);
  return t;
}
OutlinesTable& outlines_table() {
  thread_local OutlinesTable t(kOutlinesLimit, kOutlinesBytes);
  return t;
}
CoversTable& covers_table() {
  thread_local CoversTable t(kCoversLimit, kCoversBytes);
  return t;
}
NormalsTable& normals_table() {
  thread_local NormalsTable t(kNormalsLimit, kNormalsBytes);
  return t;
}
MovesTable& moves_table() {
  thread_local MovesTable t(kMovesLimit, kMovesBytes);
  return t;
}
RegionsTable& regions_table() {
  thread_local RegionsTable t(kRegionsLimit, kRegionsBytes);
  return t;
}
InsetsTable& insets_table() {
  thread_local InsetsTable t(kInsetsLimit, kInsetsBytes);
  return t;
}
// Never destroyed: a worker still finishing a cancelled job while the
// process exits may look in them after static objects are torn down.
CommonTables& common() {
  static CommonTables* const tables = new CommonTables;
  return *tables;
}
std::uint64_t& search_count() {
  thread_local std::uint64_t n = 0;
  return n;
}

}  // namespace memo

void forget_common_memos() {
  memo::CommonTables& common = memo::common();
  common.routes.clear();
  common.moves.clear();
  common.unions.clear();
  common.covers.clear();
  common.insets.clear();
}

MemoStats memo_stats() {
  const auto& j = memo::joined_table();
  const auto& r = memo::routes_table();
  const auto& u = memo::unions_table();
  const auto& o = memo::outlines_table();
  const auto& c = memo::covers_table();
  const auto& n = memo::normals_table();
  const auto& v = memo::moves_table();
  const auto& g = memo::regions_table();
  const auto& s = memo::insets_table();
  return {j.size(),
          r.size(),
          u.size(),
          o.size(),
          c.size(),
          n.size(),
          v.size(),
          g.size(),
          s.size(),
          j.bytes() + r.bytes() + u.bytes() + o.bytes() + c.bytes() + n.bytes() + v.bytes() + g.bytes() + s.bytes(),
          memo::search_count()};
}

namespace memo {

geom::Pt low_corner(std::initializer_list<const geom::RingSet*> sets) {
  return low_corner(std::span<const geom::RingSet* const>(sets.begin(), sets.size()));
}

geom::Pt low_corner(std::span<const geom::RingSet* const> sets) {
  double x = std::numeric_limits<double>::infinity(), y = x;
  for (const geom::RingSet* set : sets) {
    for (const geom::Ring& r : *set) {
      for (const geom::Pt& p : r) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        x = std::min(x, p.x);
        y = std::min(y, p.y);
      }
    }
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return {0.0, 0.0};
  return {x, y};
}

geom::Pt placed(geom::Pt p, geom::Pt corner) {
  return {polyops::on_grid(p.x - corner.x), polyops::on_grid(p.y - corner.y)};
}

geom::RingSet placed_at_origin(const geom::RingSet& set, geom::Pt corner) {
  geom::RingSet out;
  out.reserve(set.size());
  for (const geom::Ring& r : set) {
    geom::Ring& o = out.emplace_back();
    o.reserve(r.size());
    for (const geom::Pt& p : r) o.push_back(placed(p, corner));
  }
  return out;
}

void hash_placed(KeyHasher& h, const geom::RingSet& set, geom::Pt corner) {
  h.count(set.size());
  for (const geom::Ring& r : set) {
    h.count(r.size());
    for (const geom::Pt& p : r) h.point(placed(p, corner));
  }
}

namespace {

// Remembered shapes are asked for again and again at one place (an object's
// cover, once per move inside it): the last few put back are shared instead
// of copied anew.
constexpr int kPutBackBits = 6;
constexpr std::size_t kPutBackSlots = std::size_t{1} << kPutBackBits;

struct PutBack {
  SharedRings relative;
  std::uint64_t x = 0, y = 0;  // the corner's bit patterns
  SharedRings placed;
};

}  // namespace

SharedRings put_back(const SharedRings& relative, geom::Pt corner) {
  thread_local std::array<PutBack, kPutBackSlots> slots;
  const auto x = std::bit_cast<std::uint64_t>(corner.x), y = std::bit_cast<std::uint64_t>(corner.y);
  // y rotated so that a corner with equal x and y does not cancel out.
  const auto mix = reinterpret_cast<std::uintptr_t>(relative.get()) ^ x ^ std::rotl(y, 29);
  // Fibonacci hashing: the top bits of the product pick the slot.
  PutBack& slot = slots[(mix * 0x9e3779b97f4a7c15ULL) >> (64 - kPutBackBits)];
  if (slot.relative == relative && slot.x == x && slot.y == y) return slot.placed;
  auto out = std::make_shared<geom::RingSet>(*relative);
  for (geom::Ring& r : *out) {
    for (geom::Pt& p : r) p = {p.x + corner.x, p.y + corner.y};
  }
  slot = {relative, x, y, out};
  return out;
}

}  // namespace memo

// Every shape is grown at the origin and moved back, so that a shape met again
// elsewhere (each copy of a letter in a word) is grown once, and the result
// never depends on what the table held before.
std::shared_ptr<const geom::RingSet> offset_cached(const geom::RingSet& set, double d) {
  return memo::offset_cached_at(set, d, memo::low_corner({&set}));
}

namespace {

// Sets reaching past this (mm) are offset where they lie: a kilometre is far
// beyond any hoop, and its grid steps stay well within the whole numbers a
// double holds exactly.
constexpr double kShiftLimit = 1e6;

struct GridShift {
  std::int64_t x = 0, y = 0;
};

// The whole grid steps from the origin to the set's low corner; none when a
// point is not a number or lies past the limit.
std::optional<GridShift> shift_of(const geom::RingSet& set) {
  const auto within = [](const geom::Pt& p) { return std::fabs(p.x) <= kShiftLimit && std::fabs(p.y) <= kShiftLimit; };
  for (const geom::Ring& r : set) {
    if (!std::ranges::all_of(r, within)) return std::nullopt;
  }
  const geom::Pt corner = memo::low_corner({&set});
  return GridShift{polyops::grid_step(corner.x), polyops::grid_step(corner.y)};
}

// A point on the grid step `sign` shifts away from its own.
geom::Pt shifted(geom::Pt p, GridShift s, std::int64_t sign) {
  return {polyops::from_grid(polyops::grid_step(p.x) + sign * s.x),
          polyops::from_grid(polyops::grid_step(p.y) + sign * s.y)};
}

geom::RingSet shifted(const geom::RingSet& set, GridShift s, std::int64_t sign) {
  geom::RingSet out = set;
  for (geom::Ring& r : out) {
    for (geom::Pt& p : r) p = shifted(p, s, sign);
  }
  return out;
}

// The words KeyHasher::ring_set would hash for the set shifted to the origin,
// without making it: a remembered inset is found without a copy of the set.
void hash_shifted(KeyHasher& h, const geom::RingSet& set, GridShift s) {
  h.count(set.size());
  for (const geom::Ring& r : set) {
    h.count(r.size());
    for (const geom::Pt& p : r) h.point(shifted(p, s, -1));
  }
}

}  // namespace

std::shared_ptr<const geom::RingSet> offset_exact_cached(const geom::RingSet& set, double d) {
  return offset_exact_cached(set, d, [&](const geom::RingSet& moved) { return polyops::offset(moved, d); });
}

// The library rounds every point to its grid before any arithmetic, so the set
// moved by whole steps to the origin is offset to the rings it makes where the
// set lies, moved by the same steps; moving them back gives its own answer.
// Only a point the library works out to lie exactly halfway between two steps
// (it rounds halves away from zero) or within its own rounding error of that
// may land one step (10 nm) over.
std::shared_ptr<const geom::RingSet> offset_exact_cached(
    const geom::RingSet& set, double d, const std::function<geom::RingSet(const geom::RingSet&)>& make) {
  const std::optional<GridShift> shift = shift_of(set);
  if (!shift) return std::make_shared<const geom::RingSet>(make(set));
  KeyHasher h;
  hash_shifted(h, set, *shift);
  h.coord(d);
  const std::uint64_t key = h.finish(), check = h.check();
  // The trials of one object on several threads inset the same shape: the
  // first to ask makes it, the others wait for it.
  auto& table = memo::insets_table();
  auto made = table.lookup(key, check);
  if (!made) {
    made = memo::common().insets.find_or_make(
        key, check, [&] { return std::make_shared<const geom::RingSet>(make(shifted(set, *shift, -1))); });
    table.insert(key, check, *made, memo::bytes_of(**made));
  }
  return std::make_shared<const geom::RingSet>(shifted(**made, *shift, 1));
}

// Round joins of remembered offsets lie within this of their arcs: far below
// the route raster's 0.25 mm cells and the 0.3 mm simplification of corner
// rings, with a fraction of the points of the library's fine arcs.
constexpr double kArcErrorMm = 0.01;

memo::SharedRings memo::offset_cached_at(const geom::RingSet& set, double d, geom::Pt corner) {
  return placed_memo_at(
      covers_table(), set, corner, {d},
      [d](const geom::RingSet& s) { return polyops::offset_coarse(s, d, kArcErrorMm); },
      &common().covers);
}

memo::SharedRings memo::offset_simplified_cached(const geom::RingSet& set, double d, double tol) {
  const auto simplify_offset = [d, tol](const geom::RingSet& placed) {
    // The set is already placed: the offset remembered for it is found at the
    // origin, and put back there unchanged (placed points are never -0.0).
    geom::RingSet out = *offset_cached_at(placed, d, geom::Pt{});
    for (geom::Ring& r : out) r = geom::simplify_ring(r, tol);
    return out;
  };
  return placed_memo_at(covers_table(), set, low_corner({&set}), {d, tol}, simplify_offset, &common().covers);
}

}  // namespace stitch::branch
