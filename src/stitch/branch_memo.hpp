#pragma once
// Thread-local memo tables of the hidden travel module (internal).
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom/geom.hpp"
#include "stitch/branch.hpp"

namespace stitch::branch::memo {

static_assert(sizeof(geom::Pt) == 2 * sizeof(double), "points are compared as raw bits");

// Bit-for-bit equality: -0.0 differs from 0.0 and a NaN equals itself, as in the keys.
inline bool same_bits(const geom::Ring& a, const geom::Ring& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(geom::Pt)) == 0);
}
inline bool same_bits(const geom::RingSet& a, const geom::RingSet& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_bits(a[i], b[i])) return false;
  }
  return true;
}
inline bool same_bits(geom::Pt a, geom::Pt b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct PairHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
    return static_cast<std::size_t>(k.first ^ (k.second * 0x9e3779b97f4a7c15ULL));
  }
};

// Keys are already uniform hashes: use them as they are.
struct KeyHash {
  std::size_t operator()(std::uint64_t k) const { return static_cast<std::size_t>(k); }
};

// One table: key -> (the inputs that produced the value, the value).
template <class Key, class Input, class Value, class Hash = KeyHash>
class Table {
 public:
  explicit Table(std::size_t limit) : limit_(limit) {}

  // The stored value when the key is present and `same(stored input)` holds.
  template <class Same>
  std::optional<Value> lookup(const Key& key, Same same) {
    Borrow b(*this);
    const auto it = map_.find(key);
    if (it == map_.end() || !same(it->second.first)) return std::nullopt;
    return it->second.second;
  }

  // Stores the value, first emptying a table that already holds more than its limit.
  void insert(const Key& key, Input input, Value value) {
    Borrow b(*this);
    if (map_.size() > limit_) map_.clear();  // unordered_map::clear keeps its buckets
    map_.insert_or_assign(key, std::pair<Input, Value>{std::move(input), std::move(value)});
  }

  std::size_t size() const { return map_.size(); }

 private:
  // Guards against a table being reentered while it is in use.
  struct Borrow {
    explicit Borrow(Table& t) : t_(t) {
      assert(!t_.borrowed_);
      t_.borrowed_ = true;
    }
    ~Borrow() { t_.borrowed_ = false; }
    Table& t_;
  };

  std::unordered_map<Key, std::pair<Input, Value>, Hash> map_;
  std::size_t limit_;
  bool borrowed_ = false;
};

using SharedRings = std::shared_ptr<const geom::RingSet>;

struct RouteInput {
  geom::Pt from;
  geom::Pt to;
  geom::RingSet hidden;
  geom::RingSet extra;
};

using JoinedTable = Table<std::pair<std::uint64_t, std::uint64_t>, std::pair<SharedRings, SharedRings>, bool, PairHash>;
using RoutesTable = Table<std::uint64_t, RouteInput, std::optional<std::vector<geom::Pt>>>;
using UnionsTable = Table<std::uint64_t, std::vector<geom::RingSet>, geom::RingSet>;
using OutlinesTable = Table<std::uint64_t, SharedRings, std::shared_ptr<const Outline>>;

JoinedTable& joined_table();
RoutesTable& routes_table();
UnionsTable& unions_table();
OutlinesTable& outlines_table();
std::uint64_t& search_count();

}  // namespace stitch::branch::memo
