/*
 * Looks up the kerning of a glyph pair in the raw GPOS and kern tables. PairKerning::adjustment
 * answers from its cache or calls pair_adjustment, which tries gpos_pair and then kern_pair; these
 * find the subtables and hand each to the function for its format. Reads go through Reader, whose
 * empty results travel up as "no value". One Budget is passed by reference through the whole
 * search, so work spent on GPOS is no longer there for kern. Apart from that, a list of notes
 * guarded by a mutex is shared by the whole process.
 */
#include "lettering/kerning.hpp"

#include <algorithm>
#include <bit>
#include <mutex>
#include <utility>

namespace lettering::kerning {
namespace {

// Big-endian reads that fail instead of leaving the table.
struct Reader {
  // Only a view: the bytes belong to the caller and must outlive the Reader.
  Table t;

  std::optional<std::uint8_t> u8(std::size_t at) const {
    if (at >= t.size()) return std::nullopt;
    return t[at];
  }
  std::optional<std::uint16_t> u16(std::size_t at) const {
    // Comparing `at` with the size first keeps the unsigned subtraction from wrapping round.
    if (at > t.size() || t.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>((t[at] << 8) | t[at + 1]);
  }
  std::optional<std::int16_t> i16(std::size_t at) const {
    auto v = u16(at);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
  }
  std::optional<std::uint32_t> u32(std::size_t at) const {
    auto hi = u16(at), lo = u16(at + 2);
    if (!hi || !lo) return std::nullopt;
    return (static_cast<std::uint32_t>(*hi) << 16) | *lo;
  }
  // The part of the table from `at` on; empty when `at` lies outside.
  Reader from(std::size_t at) const {
    // With an empty view the reads that follow fail by themselves, so callers need not check an
    // offset before using it.
    if (at > t.size()) return {{}};
    return {t.subspan(at)};
  }
};

constexpr std::uint16_t kPairAdjustment = 2;
constexpr std::uint16_t kExtension = 9;

// Value-record fields: x placement, y placement, x advance, y advance, then
// four device offsets; every present field takes two bytes.
constexpr std::uint16_t kXPlacement = 0x0001;
constexpr std::uint16_t kYPlacement = 0x0002;
constexpr std::uint16_t kXAdvance = 0x0004;

std::size_t value_record_size(std::uint16_t format) {
  // Each set bit among the low eight stands for one two-byte field: format 0x0005 gives 4 bytes,
  // format 0 gives none.
  return 2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(format & 0xFF)));
}

// The x advance of a value record; 0 when the format has none.
std::optional<std::int32_t> x_advance(const Reader& r, std::size_t at, std::uint16_t format) {
  if (at > r.t.size() || r.t.size() - at < value_record_size(format)) return std::nullopt;
  if (!(format & kXAdvance)) return 0;
  // Fields that are absent take no room, so the advance moves with the format: at offset 0 for
  // 0x0004, at 2 for 0x0005 and at 4 for 0x0007.
  std::size_t off = 0;
  if (format & kXPlacement) off += 2;
  if (format & kYPlacement) off += 2;
  auto v = r.i16(at + off);
  if (!v) return std::nullopt;
  return *v;
}

// Index of the record whose key range holds the glyph, by binary search over
// `count` records sorted by key (as OpenType requires). `key` gives a record's
// first and last glyph; none when a record cannot be read.
template <class Key>
std::optional<std::size_t> search(std::size_t count, std::uint16_t glyph, Budget& budget, Key key) {
  // The candidates are always lo up to but not including hi. A 16-bit count needs at most 16
  // steps.
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    if (!budget.spend()) return std::nullopt;
    const std::size_t mid = lo + (hi - lo) / 2;
    const auto range = key(mid);
    if (!range) return std::nullopt;
    if (glyph < range->first) hi = mid;
    else if (glyph > range->second) lo = mid + 1;
    else return mid;
  }
  // A plain miss looks the same to the caller as an unreadable record or a spent budget; class_of
  // has to tell them apart itself.
  return std::nullopt;
}

using Range = std::optional<std::pair<std::uint16_t, std::uint16_t>>;

// Gives the glyph's position in coverage order, which pair_format1 uses to pick a pair set. None
// means the glyph is not covered or the table cannot be read.
std::optional<std::size_t> coverage_index(const Reader& cov, std::uint16_t glyph, Budget& budget) {
  auto format = cov.u16(0);
  auto count = cov.u16(2);
  if (!format || !count) return std::nullopt;
  if (*format == 1) {
    return search(*count, glyph, budget, [&](std::size_t i) -> Range {
      auto g = cov.u16(4 + 2 * i);
      if (!g) return std::nullopt;
      return std::pair{*g, *g};
    });
  }
  if (*format == 2) {
    const auto i = search(*count, glyph, budget, [&](std::size_t k) -> Range {
      auto start = cov.u16(4 + 6 * k), end = cov.u16(4 + 6 * k + 2);
      if (!start || !end) return std::nullopt;
      return std::pair{*start, *end};
    });
    if (!i) return std::nullopt;
    auto start = cov.u16(4 + 6 * *i), first = cov.u16(4 + 6 * *i + 4);
    if (!start || !first) return std::nullopt;
    // Each range stores the index of its first glyph: in a range from 10 to 20 with first index 5,
    // glyph 12 has index 7.
    return static_cast<std::size_t>(*first) + (glyph - *start);
  }
  return std::nullopt;
}

// Glyphs a class definition does not list are in class 0.
std::optional<std::uint16_t> class_of(const Reader& cd, std::uint16_t glyph, Budget& budget) {
  auto format = cd.u16(0);
  if (!format) return std::nullopt;
  if (*format == 1) {
    auto start = cd.u16(2), count = cd.u16(4);
    if (!start || !count) return std::nullopt;
    // Class values are stored only for `count` glyphs from `start` on; the check also keeps the
    // subtraction below from going negative.
    if (glyph < *start || glyph - *start >= *count) return 0;
    return cd.u16(6 + 2 * static_cast<std::size_t>(glyph - *start));
  }
  if (*format == 2) {
    auto count = cd.u16(2);
    if (!count) return std::nullopt;
    // Set from inside the search callback, because an unreadable record must not pass for a glyph
    // that is merely unlisted and so in class 0.
    bool unreadable = false;
    const auto i = search(*count, glyph, budget, [&](std::size_t k) -> Range {
      auto start = cd.u16(4 + 6 * k), end = cd.u16(4 + 6 * k + 2);
      if (!start || !end) {
        unreadable = true;
        return std::nullopt;
      }
      return std::pair{*start, *end};
    });
    // A search stopped by the budget also returns none, so it is ruled out before a miss is read
    // as class 0. A search that used the very last step is dropped as well.
    if (unreadable || budget.left == 0) return std::nullopt;
    if (!i) return 0;
    return cd.u16(4 + 6 * *i + 4);
  }
  return std::nullopt;
}

// Format 1 lists single pairs: the left glyph's coverage index selects a pair set, and the right
// glyph is searched for within it.
std::optional<std::int32_t> pair_format1(const Reader& st, std::uint16_t left, std::uint16_t right,
                                         Budget& budget) {
  auto cov = st.u16(2), vf1 = st.u16(4), vf2 = st.u16(6), sets = st.u16(8);
  if (!cov || !vf1 || !vf2 || !sets) return std::nullopt;
  auto idx = coverage_index(st.from(*cov), left, budget);
  if (!idx || *idx >= *sets) return std::nullopt;
  auto set_off = st.u16(10 + 2 * *idx);
  if (!set_off) return std::nullopt;
  const Reader set = st.from(*set_off);
  auto count = set.u16(0);
  if (!count) return std::nullopt;
  // A record is the second glyph followed by both value records. With formats 4 and 0 it takes 2 +
  // 2 + 0 = 4 bytes. The second value record counts for the size only; its content is not used.
  const std::size_t rec_size = 2 + value_record_size(*vf1) + value_record_size(*vf2);
  // Pair records are sorted by their second glyph.
  const auto i = search(*count, right, budget, [&](std::size_t k) -> Range {
    auto second = set.u16(2 + rec_size * k);
    if (!second) return std::nullopt;
    return std::pair{*second, *second};
  });
  if (!i) return std::nullopt;
  return x_advance(set, 2 + rec_size * *i + 2, *vf1);
}

std::optional<std::int32_t> pair_format2(const Reader& st, std::uint16_t left, std::uint16_t right,
                                         Budget& budget) {
  auto cov = st.u16(2), vf1 = st.u16(4), vf2 = st.u16(6), cd1 = st.u16(8), cd2 = st.u16(10);
  auto n1 = st.u16(12), n2 = st.u16(14);
  if (!cov || !vf1 || !vf2 || !cd1 || !cd2 || !n1 || !n2) return std::nullopt;
  // The index itself is not needed, but the test is: class 0 takes in unlisted glyphs, so without
  // it a left glyph outside the coverage could pick up class 0's kerning.
  if (!coverage_index(st.from(*cov), left, budget)) return std::nullopt;
  auto c1 = class_of(st.from(*cd1), left, budget), c2 = class_of(st.from(*cd2), right, budget);
  if (!c1 || !c2 || *c1 >= *n1 || *c2 >= *n2) return std::nullopt;
  const std::size_t s1 = value_record_size(*vf1), s2 = value_record_size(*vf2);
  // The records form a matrix after the 16-byte header, one row per left class. With 3 right
  // classes, 2 bytes per cell, left class 1 and right class 2, the record is at 16 + (1 * 3 + 2) *
  // 2 = 26.
  const std::size_t rec = 16 + (static_cast<std::size_t>(*c1) * *n2 + *c2) * (s1 + s2);
  // Both records must be readable.
  if (rec > st.t.size() || st.t.size() - rec < s1 + s2) return std::nullopt;
  return x_advance(st, rec, *vf1);
}

std::optional<std::int32_t> pair_subtable(const Reader& st, std::uint16_t left, std::uint16_t right,
                                          Budget& budget) {
  auto format = st.u16(0);
  if (!format) return std::nullopt;
  if (*format == 1) return pair_format1(st, left, right, budget);
  if (*format == 2) return pair_format2(st, left, right, budget);
  return std::nullopt;
}

// GPOS header: version (4 bytes), script list, feature list, lookup list offsets.
constexpr std::size_t kLookupListOffset = 8;

// The kern table's two headers: the OpenType one (version 0, 16-bit fields) and
// the Apple one (version 1.0 in 32 bits).
struct KernSubtable {
  // Kept from the header on, not from `body`, because format 2 stores offsets counted from the
  // subtable's start.
  Reader data;         // from the subtable's start
  std::size_t body;    // where the format's own fields begin
  std::uint8_t format;
  bool horizontal;
  bool variation;
};

std::optional<std::int32_t> kern_format0(const KernSubtable& s, std::uint16_t left, std::uint16_t right,
                                         Budget& budget) {
  auto count = s.data.u16(s.body);
  if (!count) return std::nullopt;
  // Left glyph in the high half, so that comparing two keys as numbers orders them by left and
  // then by right, just as the records are sorted. The pair 3, 5 becomes 0x00030005.
  const std::uint32_t key = (static_cast<std::uint32_t>(left) << 16) | right;
  // Pairs are sorted by (left, right).
  std::size_t lo = 0, hi = *count;
  while (lo < hi) {
    if (!budget.spend()) return std::nullopt;
    const std::size_t mid = lo + (hi - lo) / 2;
    // Eight bytes come before the first record: the count and three search fields that this loop
    // does not need. A record is two glyphs and a signed value, 6 bytes.
    const std::size_t rec = s.body + 8 + 6 * mid;
    auto pair = s.data.u32(rec);
    if (!pair) return std::nullopt;
    if (*pair == key) return s.data.i16(rec + 4);
    if (*pair < key) lo = mid + 1;
    else hi = mid;
  }
  return std::nullopt;
}

// A class table: first glyph, glyph count, then one 16-bit value per glyph.
std::optional<std::uint16_t> kern_class(const Reader& sub, std::uint16_t table, std::uint16_t glyph) {
  auto first = sub.u16(table), count = sub.u16(table + 2u);
  // Unlike class_of, a glyph outside the table gives none here, so the pair has no value in this
  // subtable.
  if (!first || !count || glyph < *first || glyph - *first >= *count) return std::nullopt;
  return sub.u16(table + 4u + 2u * static_cast<std::size_t>(glyph - *first));
}

std::optional<std::int32_t> kern_format2(const KernSubtable& s, std::uint16_t left, std::uint16_t right) {
  auto left_table = s.data.u16(s.body + 2), right_table = s.data.u16(s.body + 4), array = s.data.u16(s.body + 6);
  if (!left_table || !right_table || !array) return std::nullopt;
  auto l = kern_class(s.data, *left_table, left), r = kern_class(s.data, *right_table, right);
  if (!l || !r) return std::nullopt;
  // The class values are byte offsets from the subtable's start; their sum lands in the array.
  const std::size_t at = static_cast<std::size_t>(*l) + *r;
  // A sum that points before the array would read header or class data as a kerning value.
  if (at < *array) return std::nullopt;
  return s.data.i16(at);
}

std::optional<std::int32_t> kern_format3(const KernSubtable& s, std::uint16_t left, std::uint16_t right) {
  auto glyphs = s.data.u16(s.body);
  auto values = s.data.u8(s.body + 2), lefts = s.data.u8(s.body + 3), rights = s.data.u8(s.body + 4);
  if (!glyphs || !values || !lefts || !rights || left >= *glyphs || right >= *glyphs) return std::nullopt;
  // Four arrays follow the 6-byte header: values, left classes, right classes and the index
  // matrix. With body 8, 4 glyphs and 3 values they start at 14, 20, 24 and 28. The matrix cell
  // does not hold the kerning itself but the number of an entry in the values.
  const std::size_t value_at = s.body + 6;
  const std::size_t left_at = value_at + 2u * *values;
  const std::size_t right_at = left_at + *glyphs;
  const std::size_t index_at = right_at + *glyphs;
  auto lc = s.data.u8(left_at + left), rc = s.data.u8(right_at + right);
  if (!lc || !rc || *lc >= *lefts || *rc >= *rights) return std::nullopt;
  auto ki = s.data.u8(index_at + static_cast<std::size_t>(*lc) * *rights + *rc);
  if (!ki || *ki >= *values) return std::nullopt;
  return s.data.i16(value_at + 2u * *ki);
}

std::optional<std::int32_t> kern_value(const KernSubtable& s, std::uint16_t left, std::uint16_t right,
                                       Budget& budget) {
  switch (s.format) {
    case 0: return kern_format0(s, left, right, budget);
    case 2: return kern_format2(s, left, right);
    case 3: return kern_format3(s, left, right);
    default: return std::nullopt;  // state machines kern nothing here
  }
}

// Apple coverage bits.
constexpr std::uint16_t kAppleVertical = 0x8000;
constexpr std::uint16_t kAppleVariation = 0x2000;
// OpenType coverage bit: horizontal data.
constexpr std::uint16_t kOpenTypeHorizontal = 0x0001;

}  // namespace

// Walks the lookup list directly, without consulting the script and feature lists. Offsets are
// relative at each level: the list to the table, a lookup to the list, a subtable to its lookup.
std::optional<std::int32_t> gpos_pair(Table gpos, std::uint16_t left, std::uint16_t right, Budget& budget) {
  const Reader g{gpos};
  auto list_off = g.u16(kLookupListOffset);
  if (!list_off) return std::nullopt;
  const Reader list = g.from(*list_off);
  auto lookups = list.u16(0);
  if (!lookups) return std::nullopt;
  for (std::size_t i = 0; i < *lookups; ++i) {
    if (!budget.spend()) return std::nullopt;
    auto lookup_off = list.u16(2 + 2 * i);
    if (!lookup_off) return std::nullopt;
    const Reader lookup = list.from(*lookup_off);
    auto type = lookup.u16(0), count = lookup.u16(4);
    // A lookup with an unreadable header is skipped and the next one tried, whereas an unreadable
    // subtable offset below ends its lookup, since later offsets lie even further on.
    if (!type || !count) continue;
    for (std::size_t k = 0; k < *count; ++k) {
      if (!budget.spend()) return std::nullopt;
      auto sub_off = lookup.u16(6 + 2 * k);
      if (!sub_off) break;
      Reader sub = lookup.from(*sub_off);
      std::uint16_t kind = *type;
      // An extension subtable wraps another one: it holds the real type and a 32-bit offset
      // counted from its own start. Only one level is unwrapped; an extension inside an extension
      // fails the type test that follows.
      if (kind == kExtension) {
        auto ext_type = sub.u16(2);
        auto ext_off = sub.u32(4);
        if (!ext_type || !ext_off) continue;
        kind = *ext_type;
        sub = sub.from(*ext_off);
      }
      if (kind != kPairAdjustment) continue;
      // A zero does not settle the pair, so a later subtable can still supply an adjustment.
      if (auto v = pair_subtable(sub, left, right, budget); v && *v != 0) return v;
    }
  }
  return std::nullopt;
}

std::optional<std::int32_t> kern_pair(Table kern, std::uint16_t left, std::uint16_t right, Budget& budget) {
  const Reader k{kern};
  auto version = k.u16(0);
  if (!version) return std::nullopt;
  // Apple's version 1.0 is 0x00010000, so its first 16 bits read 1. Its table header takes 8 bytes
  // with a 32-bit count, the other one 4 bytes with a 16-bit count.
  const bool apple = *version == 1;
  std::size_t at = apple ? 8 : 4;
  std::size_t count = 0;
  if (apple) {
    auto n = k.u32(4);
    if (!n) return std::nullopt;
    count = *n;
  } else {
    auto n = k.u16(2);
    if (!n) return std::nullopt;
    count = *n;
  }
  // An Apple count can be any 32-bit number; the budget and the header reads that fail at the
  // table's end keep the loop bounded.
  for (std::size_t i = 0; i < count; ++i) {
    if (!budget.spend()) return std::nullopt;
    KernSubtable s{};
    std::size_t length = 0;
    if (apple) {
      auto len = k.u32(at);
      auto cov = k.u16(at + 4);
      if (!len || !cov) return std::nullopt;
      length = *len;
      // The two coverage fields are mirror images: Apple has the format in the low byte and a bit
      // that marks vertical data, OpenType has the format in the high byte and a bit that marks
      // horizontal data.
      s = {k.from(at), 8, static_cast<std::uint8_t>(*cov & 0xFF), !(*cov & kAppleVertical),
           (*cov & kAppleVariation) != 0};
    } else {
      auto len = k.u16(at + 2), cov = k.u16(at + 4);
      if (!len || !cov) return std::nullopt;
      length = *len;
      s = {k.from(at), 6, static_cast<std::uint8_t>(*cov >> 8), (*cov & kOpenTypeHorizontal) != 0, false};
    }
    // A subtable too short for its own header ends the table.
    if (length < s.body) return std::nullopt;
    if (s.horizontal && !s.variation) {
      if (auto v = kern_value(s, left, right, budget)) return v;
    }
    // The length is at least the 6 or 8 bytes of the header by now, so `at` moves forward in each
    // round.
    at += length;
  }
  return std::nullopt;
}

std::optional<std::int32_t> gpos_pair(Table gpos, std::uint16_t left, std::uint16_t right) {
  Budget budget;
  return gpos_pair(gpos, left, right, budget);
}

std::optional<std::int32_t> kern_pair(Table kern, std::uint16_t left, std::uint16_t right) {
  Budget budget;
  return kern_pair(kern, left, right, budget);
}

// If GPOS uses up the budget, kern_pair stops at its first subtable and the result is 0.
std::int32_t pair_adjustment(Table gpos, Table kern, std::uint16_t left, std::uint16_t right, Budget& budget) {
  if (auto v = gpos_pair(gpos, left, right, budget); v && *v != 0) return *v;
  return kern_pair(kern, left, right, budget).value_or(0);
}

std::int32_t pair_adjustment(Table gpos, Table kern, std::uint16_t left, std::uint16_t right) {
  Budget budget;
  return pair_adjustment(gpos, kern, left, right, budget);
}

namespace {
struct DroppedNotes {
  std::mutex lock;
  std::vector<std::string> notes;
};
// A static local is built on first use, and the language makes that safe when several threads
// arrive at once.
DroppedNotes& dropped() {
  static DroppedNotes d;
  return d;
}
}  // namespace

void note_dropped(const std::string& note) {
  DroppedNotes& d = dropped();
  const std::lock_guard hold(d.lock);
  // Search and insertion happen under the same lock; otherwise two threads could both miss the
  // note and add it twice.
  if (std::find(d.notes.begin(), d.notes.end(), note) == d.notes.end()) d.notes.push_back(note);
}

std::vector<std::string> take_dropped_notes() {
  DroppedNotes& d = dropped();
  const std::lock_guard hold(d.lock);
  // Once the list has been taken, a note handed out before can be recorded again.
  return std::exchange(d.notes, {});
}

std::int32_t PairKerning::adjustment(std::uint16_t left, std::uint16_t right) {
  // This comes before the cache, so after the budget runs out even pairs found earlier give 0.
  // cache_ and budget_ have no lock, so calls on one object must not overlap.
  if (budget_.left == 0) return 0;
  const std::uint32_t key = (static_cast<std::uint32_t>(left) << 16) | right;
  if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
  const std::int32_t v = pair_adjustment(gpos_, kern_, left, right, budget_);
  // A search cut short by the budget found nothing it can vouch for.
  if (budget_.left == 0) return 0;
  // Zeros are stored too, so a pair without kerning is not searched again.
  cache_.emplace(key, v);
  return v;
}

}  // namespace lettering::kerning
