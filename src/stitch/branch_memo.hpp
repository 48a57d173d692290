#pragma once
// Thread-local memo tables of the hidden travel module (internal).
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom/geom.hpp"
#include "stitch/branch.hpp"

namespace stitch::branch::memo {

struct PairHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
    return static_cast<std::size_t>(k.first ^ (k.second * 0x9e3779b97f4a7c15ULL));
  }
};

// Keys are already uniform hashes: use them as they are.
struct KeyHash {
  std::size_t operator()(std::uint64_t k) const { return static_cast<std::size_t>(k); }
};

// Heap bytes of the values a table keeps, counted when they are stored.
inline std::size_t bytes_of(const geom::Ring& r) { return sizeof(geom::Ring) + r.capacity() * sizeof(geom::Pt); }
inline std::size_t bytes_of(const geom::RingSet& set) {
  std::size_t n = sizeof(geom::RingSet);
  for (const auto& r : set) n += bytes_of(r);
  return n;
}
// Bookkeeping of one hash-table entry beyond its value: node, links and bucket.
inline constexpr std::size_t kEntryOverhead = 64;

// One table: key -> (check, value). The check is a second hash of the inputs,
// independent of the key, so a hit is trusted only when 128 bits agree and no
// copy of the inputs is kept. Both a count and a byte limit bound the table: an
// insert that would pass either first empties it.
template <class Key, class Check, class Value, class Hash = KeyHash>
class Table {
 public:
  Table(std::size_t limit, std::size_t byte_limit) : limit_(limit), byte_limit_(byte_limit) {}

  // The stored value when the key is present with the same check.
  std::optional<Value> lookup(const Key& key, const Check& check) {
    Borrow b(*this);
    const auto it = map_.find(key);
    if (it == map_.end() || !(it->second.check == check)) return std::nullopt;
    return it->second.value;
  }

  // Stores the value with its heap size in bytes.
  void insert(const Key& key, const Check& check, Value value, std::size_t value_bytes) {
    Borrow b(*this);
    const std::size_t bytes = value_bytes + kEntryOverhead + sizeof(Entry);
    if (auto it = map_.find(key); it != map_.end()) {
      bytes_ -= it->second.bytes;
      map_.erase(it);
    }
    if (map_.size() > limit_ || bytes_ + bytes > byte_limit_) {
      map_.clear();  // unordered_map::clear keeps its buckets
      bytes_ = 0;
    }
    map_.emplace(key, Entry{check, std::move(value), bytes});
    bytes_ += bytes;
  }

  void erase(const Key& key) {
    Borrow b(*this);
    if (auto it = map_.find(key); it != map_.end()) {
      bytes_ -= it->second.bytes;
      map_.erase(it);
    }
  }

  void clear() {
    Borrow b(*this);
    map_.clear();
    bytes_ = 0;
  }

  std::size_t size() const { return map_.size(); }
  // Bytes held by the entries (the bucket array aside).
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    Check check;
    Value value;
    std::size_t bytes;
  };
  // Guards against a table being reentered while it is in use.
  struct Borrow {
    explicit Borrow(Table& t) : t_(t) {
      assert(!t_.borrowed_);
      t_.borrowed_ = true;
    }
    ~Borrow() { t_.borrowed_ = false; }
    Table& t_;
  };

  std::unordered_map<Key, Entry, Hash> map_;
  std::size_t limit_;
  std::size_t byte_limit_;
  std::size_t bytes_ = 0;
  bool borrowed_ = false;
};

using SharedRings = std::shared_ptr<const geom::RingSet>;
using Route = std::optional<std::vector<geom::Pt>>;

inline std::size_t bytes_of(const SharedRings& rings) { return rings ? bytes_of(*rings) : 0; }
inline std::size_t bytes_of(const Route& route) { return route ? route->capacity() * sizeof(geom::Pt) : 0; }

// A table every thread reaches, behind a lock: a route or shape one thread
// made (a worker searching an object's travel ahead of the assembly, a
// generation thread that has since ended) another finds. Its values are
// shared read-only or copied out.
template <class Value>
class CommonTable {
 public:
  CommonTable(std::size_t limit, std::size_t byte_limit) : table_(limit, byte_limit) {}
  std::optional<Value> lookup(std::uint64_t key, std::uint64_t check) {
    const std::lock_guard lock(mutex_);
    return table_.lookup(key, check);
  }
  void insert(std::uint64_t key, std::uint64_t check, const Value& value, std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    table_.insert(key, check, value, bytes);
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    table_.clear();
  }

  // The value remembered under the key, else the one `make` returns, which
  // is then remembered. Trial assemblies of one design on several threads
  // meet the same large shapes at about the same time: a thread asking for a
  // value another thread is making waits for it rather than make it again
  // beside it (a failure to make it reaches the waiters too).
  template <class Make>
  Value find_or_make(std::uint64_t key, std::uint64_t check, Make&& make) {
    std::unique_lock lock(mutex_);
    if (auto hit = table_.lookup(key, check)) return std::move(*hit);
    const auto it = making_.find(key);
    if (it != making_.end()) {
      if (it->second.check != check) {
        // Another value with the same key: made here, remembered by its maker.
        lock.unlock();
        return make();
      }
      const std::shared_future<Value> pending = it->second.value;
      lock.unlock();
      return pending.get();
    }
    std::promise<Value> promise;
    making_.emplace(key, Making{check, promise.get_future().share()});
    lock.unlock();
    try {
      Value value = make();
      lock.lock();
      table_.insert(key, check, value, bytes_of(value));
      making_.erase(key);
      lock.unlock();
      promise.set_value(value);
      return value;
    } catch (...) {
      lock.lock();
      making_.erase(key);
      lock.unlock();
      promise.set_exception(std::current_exception());
      throw;
    }
  }

 private:
  // A value one thread is making, for the threads that ask for it meanwhile.
  struct Making {
    std::uint64_t check;
    std::shared_future<Value> value;
  };

  std::mutex mutex_;
  Table<std::uint64_t, std::uint64_t, Value> table_;
  std::unordered_map<std::uint64_t, Making, KeyHash> making_;
};

// This thread's table first, then the common one; a common hit is kept here too.
template <class Value>
std::optional<Value> lookup_both(Table<std::uint64_t, std::uint64_t, Value>& own, CommonTable<Value>& common,
                                 std::uint64_t key, std::uint64_t check) {
  if (auto hit = own.lookup(key, check)) return hit;
  auto hit = common.lookup(key, check);
  if (hit) own.insert(key, check, *hit, bytes_of(*hit));
  return hit;
}

// Stored in both.
template <class Value>
void insert_both(Table<std::uint64_t, std::uint64_t, Value>& own, CommonTable<Value>& common, std::uint64_t key,
                 std::uint64_t check, const Value& value) {
  const std::size_t bytes = bytes_of(value);
  common.insert(key, check, value, bytes);
  own.insert(key, check, value, bytes);
}
// What the route searches within one cover share (branch_route.cpp).
struct Prepared;
using PairKey = std::pair<std::uint64_t, std::uint64_t>;

using JoinedTable = Table<PairKey, PairKey, bool, PairHash>;
using RoutesTable = Table<std::uint64_t, std::uint64_t, Route>;
using UnionsTable = Table<std::uint64_t, std::uint64_t, SharedRings>;
using OutlinesTable = Table<std::uint64_t, std::uint64_t, std::shared_ptr<const Outline>>;
using CoversTable = Table<std::uint64_t, std::uint64_t, SharedRings>;
using NormalsTable = Table<std::uint64_t, std::uint64_t, SharedRings>;
using MovesTable = Table<std::uint64_t, std::uint64_t, Route>;
using RegionsTable = Table<std::uint64_t, std::uint64_t, std::shared_ptr<Prepared>>;
using InsetsTable = Table<std::uint64_t, std::uint64_t, SharedRings>;

JoinedTable& joined_table();
RoutesTable& routes_table();
UnionsTable& unions_table();
OutlinesTable& outlines_table();
CoversTable& covers_table();
NormalsTable& normals_table();
MovesTable& moves_table();
RegionsTable& regions_table();
InsetsTable& insets_table();
// The common tables of routes, routes under connected covers, unions, grown
// or shrunk covers and exact insets.
struct CommonTables {
  CommonTable<Route> routes{kCommonRoutesLimit, kCommonRoutesBytes};
  CommonTable<Route> moves{kCommonMovesLimit, kCommonMovesBytes};
  CommonTable<SharedRings> unions{kCommonUnionsLimit, kCommonUnionsBytes};
  CommonTable<SharedRings> covers{kCommonCoversLimit, kCommonCoversBytes};
  CommonTable<SharedRings> insets{kCommonInsetsLimit, kCommonInsetsBytes};
};
CommonTables& common();
std::uint64_t& search_count();

// Shapes are remembered relative to their lowest x and y, so that a shape met
// again elsewhere (each copy of a letter in a word) is worked on once.
// The lowest x and y of the finite points of the sets; the origin when none.
geom::Pt low_corner(std::initializer_list<const geom::RingSet*> sets);
geom::Pt low_corner(std::span<const geom::RingSet* const> sets);
// A point moved by -corner and snapped to the polygon library's grid, which
// the library would round it to anyway; the snap also absorbs the rounding of
// the move, so copies of one shape meet as equal.
geom::Pt placed(geom::Pt p, geom::Pt corner);
geom::RingSet placed_at_origin(const geom::RingSet& set, geom::Pt corner);
// The words KeyHasher::ring_set would hash for placed_at_origin(set, corner),
// without making that copy: a hit never needs it.
void hash_placed(KeyHasher& h, const geom::RingSet& set, geom::Pt corner);
// A remembered shape put back at its corner: a copy moved by `corner`, shared
// with the last requests for the same shape at the same place.
SharedRings put_back(const SharedRings& relative, geom::Pt corner);

// What `work` makes of the set, worked out with the set moved by -corner and
// remembered in `table` by the placed shape (and the distances or tolerances
// the work takes), then put back at the corner: a copy of the shape elsewhere
// is worked on once, and the answer never depends on what the table held before.
template <class Work>
SharedRings placed_memo_at(Table<std::uint64_t, std::uint64_t, SharedRings>& table, const geom::RingSet& set,
                           geom::Pt corner, std::initializer_list<double> params, Work&& work,
                           CommonTable<SharedRings>* common = nullptr) {
  KeyHasher h;
  hash_placed(h, set, corner);
  for (const double v : params) h.coord(v);
  const std::uint64_t key = h.finish(), check = h.check();
  if (auto hit = table.lookup(key, check)) return put_back(*hit, corner);
  const auto make = [&] { return std::make_shared<const geom::RingSet>(work(placed_at_origin(set, corner))); };
  const SharedRings made = common ? common->find_or_make(key, check, make) : make();
  table.insert(key, check, made, bytes_of(*made));
  return put_back(made, corner);
}

// The same at the set's own low corner.
template <class Work>
SharedRings placed_memo(Table<std::uint64_t, std::uint64_t, SharedRings>& table, const geom::RingSet& set,
                        std::initializer_list<double> params, Work&& work) {
  return placed_memo_at(table, set, low_corner({&set}), params, std::forward<Work>(work));
}

// offset_cached of some rings of a larger set, placed at that set's corner:
// each ring keeps the coordinates it has when the whole set is placed.
SharedRings offset_cached_at(const geom::RingSet& set, double d, geom::Pt corner);
// offset_cached's rings each simplified at `tol` (geom::simplify_ring) where
// the offset is worked out, at the origin, then put back with it.
SharedRings offset_simplified_cached(const geom::RingSet& set, double d, double tol);

// union_all as a shared set, put in place from the remembered union.
SharedRings union_shared(std::span<const geom::RingSet* const> sets);

}  // namespace stitch::branch::memo
