#pragma once
// Pair kerning read from the raw bytes of a font's GPOS and kern tables. Every
// offset and count is checked against the table's size; unreadable data gives
// no value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lettering::kerning {

using Table = std::span<const std::uint8_t>;

// Work one face's kerning may take: every lookup, subtable, kern subtable and
// search step counts one. Lookup and subtable offsets may all point at one
// table, so a small hostile GPOS could otherwise ask for billions of visits; a
// real font needs a few hundred per pair.
inline constexpr std::size_t FACE_BUDGET = 4'000'000;

struct Budget {
  std::size_t left = FACE_BUDGET;
  bool spend() {
    if (left == 0) return false;
    --left;
    return true;
  }
};

// The first non-zero x-advance adjustment of a pair-adjustment subtable (also
// inside extension lookups), lookups and subtables in order.
std::optional<std::int32_t> gpos_pair(Table gpos, std::uint16_t left, std::uint16_t right, Budget& budget);
std::optional<std::int32_t> gpos_pair(Table gpos, std::uint16_t left, std::uint16_t right);

// The value of the first horizontal kern subtable without variation data that
// has one for the pair, even 0.
std::optional<std::int32_t> kern_pair(Table kern, std::uint16_t left, std::uint16_t right, Budget& budget);
std::optional<std::int32_t> kern_pair(Table kern, std::uint16_t left, std::uint16_t right);

// GPOS first; the kern table when GPOS gives no non-zero value; else 0.
// Subtables are searched in binary steps over their sorted records. Work past
// the budget ends the search with nothing found.
std::int32_t pair_adjustment(Table gpos, Table kern, std::uint16_t left, std::uint16_t right, Budget& budget);
std::int32_t pair_adjustment(Table gpos, Table kern, std::uint16_t left, std::uint16_t right);

// The pair adjustments of one face, each pair looked up once, all within one
// budget. Once the budget is spent every pair gives 0 and exhausted() says so.
class PairKerning {
 public:
  PairKerning(Table gpos, Table kern, std::size_t budget = FACE_BUDGET) : gpos_(gpos), kern_(kern), budget_{budget} {}
  std::int32_t adjustment(std::uint16_t left, std::uint16_t right);
  bool exhausted() const { return budget_.left == 0; }

 private:
  Table gpos_, kern_;
  Budget budget_;
  std::unordered_map<std::uint32_t, std::int32_t> cache_;
};

// One face's kerning tables with its pair results and its budget, kept for the
// face across layouts: a document of many lettering objects in one hostile
// font spends the budget once, not once per object.
struct FaceKerning {
  FaceKerning(std::vector<std::uint8_t> gpos_table, std::vector<std::uint8_t> kern_table)
      : gpos(std::move(gpos_table)), kern(std::move(kern_table)), pairs(gpos, kern) {}
  FaceKerning(const FaceKerning&) = delete;  // `pairs` looks into the tables
  FaceKerning& operator=(const FaceKerning&) = delete;

  const std::vector<std::uint8_t> gpos, kern;
  PairKerning pairs;
};

// Notes on fonts laid out without their kerning because it needed more work
// than its budget. Any thread may add one; each is kept once, in the order met.
void note_dropped(const std::string& note);
// The notes kept so far, in order; the list is then empty again.
std::vector<std::string> take_dropped_notes();

}  // namespace lettering::kerning
