#pragma once
// Fixed-seed xorshift generator: fuzz-style tests feed the same inputs every run.
#include <cstddef>
#include <cstdint>

namespace test_support {

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

}  // namespace test_support
