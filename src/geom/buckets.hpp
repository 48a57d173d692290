#pragma once
// Items grouped by bucket in one list, counted first and then placed: no list
// per bucket, one allocation for them all.
#include <cstddef>
#include <vector>

namespace geom {

// Bucket b's items are items[start[b]] up to items[start[b + 1]], in the
// order they were listed.
template <class T>
struct Buckets {
  std::vector<std::size_t> start;
  std::vector<T> items;
};

// Groups the items `each` lists into `count` buckets. `each(put)` calls
// put(bucket, item) for every item in every bucket it goes in, with buckets
// below `count`; it is called twice (counting, then placing) and must list the
// same both times.
template <class T, class Each>
Buckets<T> bucketed(std::size_t count, Each&& each) {
  Buckets<T> out;
  out.start.assign(count + 1, 0);
  each([&](std::size_t b, const T&) { ++out.start[b + 1]; });
  for (std::size_t b = 1; b <= count; ++b) out.start[b] += out.start[b - 1];
  out.items.resize(out.start[count]);
  std::vector<std::size_t> next(out.start.begin(), out.start.end() - 1);
  each([&](std::size_t b, const T& item) { out.items[next[b]++] = item; });
  return out;
}

}  // namespace geom
